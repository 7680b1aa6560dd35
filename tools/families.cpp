#include "families.h"

#include <cmath>

#include "velmora.h"

namespace vfit {

namespace {

// The degrees-of-freedom fits fall back to their moment estimate without a
// word; at a true solution the likelihood equation (the library's own
// evaluator) is 0 to within the fit's tolerance.
constexpr double kEquationTol = 1e-6;
constexpr double kLn2 = 0.6931471805599453;

bool equation_holds(void (*eval)(double, double, double *, double *), double a, double k) {
    double fx = NAN, dfx = NAN;
    eval(a, k, &fx, &dfx);
    return std::fabs(fx) < kEquationTol;
}

bool chi_converged(const SampleSummary &s, double b, double) {
    return equation_holds(evalchiML, 2 * s.mean_log - kLn2, b);
}
bool chisqr_converged(const SampleSummary &s, double b, double) {
    return equation_holds(evalchisqrML, s.mean_log - kLn2, b);
}
bool invchisqr_converged(const SampleSummary &s, double b, double) {
    return equation_holds(evalinvchisqrML, s.mean_log + kLn2, b);
}
// The scale follows the degrees of freedom (c = mean / b) at every step; the
// fallback resets b alone, which breaks b c = mean.
bool chisqrgen_converged(const SampleSummary &s, double b, double c) {
    return std::fabs(b * c - s.mean) <= 1e-9 * std::fabs(s.mean);
}

}  // namespace

// clang-format off
const Family kFamilies[] = {
    // name        description                          standard fit   b        c        k  pdf            cdf            converged
    {"exp",       "exponential",                        exp_fit,       "mean",  nullptr, 1, exp_pdf,       exp_cdf},
    {"gamma",     "gamma",                              gamma_fit,     "scale", "shape", 2, gamma_pdf,     gamma_cdf},
    {"chi",       "chi",                                chi_fit,       "dof",   nullptr, 1, chi_pdf,       chi_cdf,       chi_converged},
    {"chisqr",    "chi-square",                         chisqr_fit,    "dof",   nullptr, 1, chisqr_pdf,    chisqr_cdf,    chisqr_converged},
    {"chisqrgen", "chi-square variate times a scale",   chisqrgen_fit, "dof",   "scale", 2, chisqrgen_pdf, chisqrgen_cdf, chisqrgen_converged},
    {"invchisqr", "inverse chi-square",                 invchisqr_fit, "dof",   nullptr, 1, invchisqr_pdf, invchisqr_cdf, invchisqr_converged},
};
// clang-format on
const std::size_t kFamilyCount = sizeof kFamilies / sizeof kFamilies[0];

const double kRejectionResults[] = {
    -1.0,                     // every fit but gamma_fit
    1.7976931348623157e308,   // gamma_fit
};
const std::size_t kRejectionResultCount = sizeof kRejectionResults / sizeof kRejectionResults[0];

// clang-format off
const char *const kNoConvergenceTexts[] = {
    "WARNING02: Newton-Raphson failed to converge",  // gamma maximum-likelihood fits
    "Newton-Raphson in gamma_fit() bonked",          // gamma fit from a starting shape
};
// clang-format on
const std::size_t kNoConvergenceTextCount = sizeof kNoConvergenceTexts / sizeof kNoConvergenceTexts[0];

}  // namespace vfit
