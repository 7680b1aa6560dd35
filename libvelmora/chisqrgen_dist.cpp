// Generalised (scaled) chi-square distribution: X = c Y with Y chi-square
// with b degrees of freedom k, c > 0 the scale.  With h = k/2:
//   f(x) = g(x/c) / c, g the chi-square density,
//   F(x) = P(h, x/(2c)), the lower regularised incomplete gamma function.
// The distribution function is the one computed directly; the survival
// function and the interval probability are built from it.  A variate is a
// unit-scale gamma variate of shape h times 2c.
#include <cmath>

#include "dof_newton.h"
#include "fit_support.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "scratch.h"
#include "velmora.h"

namespace {

constexpr double kLn2 = 0.6931471805599453;

// The exponent (h - 1) ln(x/c) - 0.5 x/c - h ln 2 - lgamma(h) of the density,
// and the log density, that exponent minus ln c, prepared for one k and c:
// the terms in k and c alone are taken once, the subtractions keep their
// order.
struct ChisqrgenLogDensity {
    double c, h_minus_1, h_ln2, lgamma_h, log_c;
    ChisqrgenLogDensity(double b, double c_) : c(c_) {
        const double h = 0.5 * b;
        h_minus_1 = h - 1;
        h_ln2 = h * kLn2;
        lgamma_h = velmora::log_gamma(h);
        log_c = std::log(c_);
    }
    double exponent(double x) const { return h_minus_1 * std::log(x / c) - 0.5 * x / c - h_ln2 - lgamma_h; }
    double operator()(double x) const { return exponent(x) - log_c; }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double chisqrgen_dev(double b, double c, const gsl_rng *r) { return gamma_dev(1.0, 0.5 * b, r) * (c + c); }

double chisqrgen_pdf(double x, double b, double c) {
    if (0 >= x) return 0.0;
    return std::exp(ChisqrgenLogDensity(b, c).exponent(x)) / c;
}

double chisqrgen_lnpdf(double x, double b, double c) { return ChisqrgenLogDensity(b, c)(x); }

double chisqrgen_cdf(double x, double b, double c) {
    if (0 >= x) return 0.0;
    return velmora::sf_gamma_inc_P(0.5 * b, 0.5 * x / c);
}

double chisqrgen_sdf(double x, double b, double c) {
    if (0 >= x) return 1.0;
    return 1.0 - chisqrgen_cdf(x, b, c);
}

double chisqrgen_int(double x, double y, double b, double c) {
    if (0 >= x) return chisqrgen_cdf(y, b, c);
    return chisqrgen_cdf(y, b, c) - chisqrgen_cdf(x, b, c);
}

// Minus the entropy: that of the unscaled chi-square less ln c.
double chisqrgen_logL(double b, double c) { return chisqr_logL(b, c) - std::log(c); }

// ---- Fits -------------------------------------------------------------------

namespace {

// Twice the derivative in k of the mean log-likelihood per datum at scale c,
// with a = mean ln x, and its derivative in k.
void evalchisqrgenML(double a, double k, double c, double *fx, double *dfx) {
    *fx = a - velmora::sf_psi(0.5 * k) - std::log(c + c);
    *dfx = -0.5 * velmora::sf_psi_1(0.5 * k);
}

const char kNegativeData[] = "\n ERROR345: chi^2 distributed data must be >= 0.0 ";
constexpr double kTol = 1e-8;

}  // namespace

// Maximum likelihood for k and c: psi(k/2) = mean ln x - ln(2c) together with
// c = mean/k, solved by alternating one Newton step in k at the current c
// with the update of c, from the moment estimates (E[X] = k c, Var X =
// 2 k c^2).  Zeros are accepted and left out of the logarithm sum.  Without
// convergence k falls back to its moment estimate while c keeps the value of
// the last pass.
double chisqrgen_fit(const double *data, int num, double *b, double *c, double *logL) try {
    velmora::NonNegativeSums sums;
    if (!velmora::nonnegative_sums(data, num, &sums)) return velmora::report_invalid_data(kNegativeData);
    const double sum = sums.sum, sum_log = sums.log_sum;
    const double mean = sum / num;
    double sum_dev2 = 0.0;
    for (int i = 0; i < num; ++i) sum_dev2 += (data[i] - mean) * (data[i] - mean);
    const double v = sum_dev2 / num;
    const double k0 = 2 * mean * mean / v;
    double scale = 0.5 * v / mean;
    const double a = sum_log / num;
    double k = k0;
    *b = k;
    *c = scale;
    const bool converged = velmora::dof_newton(
        &k, kTol, [a, &scale](double kk, double *fx, double *dfx) { evalchisqrgenML(a, kk, scale, fx, dfx); },
        [mean, &scale](double kk) { scale = mean / kk; });
    if (!converged) k = k0;
    *b = k;
    *c = scale;
    return velmora::chi_sqr_adapt_fit(data, num, logL, k, scale, chisqrgen_int, ChisqrgenLogDensity(k, scale));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)
