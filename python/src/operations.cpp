/*
 * Ties each family's name to its library functions in one constant table, whose rows are pasted
 * together from the name's prefix, and looks a row up by linear scan. The table is static, so a
 * returned pointer stays valid and is not the caller's to free.
 */
#include "operations.h"

#include <cstring>

namespace vpy {

namespace {

// The initialiser is positional and must follow the field order of Operations; the last four
// fields share one type, so swapping two would still compile.
#define VPY_ROW(prefix, logl) \
    {#prefix, prefix##_int, logl, prefix##_cdf, prefix##_sdf, prefix##_quantile, prefix##_quantile_upper}

// clang-format off
const Operations kOperations[] = {
    VPY_ROW(exp, exp_logL),             VPY_ROW(gamma, gamma_logL),         VPY_ROW(chi, chi_logL),
    VPY_ROW(chisqr, chisqr_logL),       VPY_ROW(chisqrgen, chisqrgen_logL), VPY_ROW(invchisqr, nullptr),
    VPY_ROW(normal, normal_logL),       VPY_ROW(rice, rice_logL),           VPY_ROW(lognormal, lognormal_logL),
    VPY_ROW(laplace, laplace_logL),     VPY_ROW(uniform, uniform_logL),     VPY_ROW(rayleigh, rayleigh_logL),
    VPY_ROW(maxwell, maxwell_logL),     VPY_ROW(pareto, pareto_logL),       VPY_ROW(invgauss, nullptr),
    VPY_ROW(recinvgauss, nullptr),      VPY_ROW(cauchy, cauchy_logL),       VPY_ROW(logistic, logistic_logL),
    VPY_ROW(EVD, nullptr),              VPY_ROW(weibull, weibull_logL),     VPY_ROW(invgamma, invgamma_ent),
    VPY_ROW(beta, beta_logL),           VPY_ROW(betaprime, nullptr),        VPY_ROW(betasym, betasym_logL),
    VPY_ROW(binomial, binomial_logL),   VPY_ROW(negbinom, negbinom_logL),   VPY_ROW(vonmises, vonmises_logL),
};
// clang-format on

#undef VPY_ROW

}  // namespace

const Operations *operations_of(const char *name) {
    for (const Operations &o : kOperations)
        if (std::strcmp(o.name, name) == 0) return &o;
    // The registry's uniform_circle has no row above and ends here too, so callers must test for
    // nullptr.
    return nullptr;
}

}  // namespace vpy
