// Chi-square distribution with b degrees of freedom k; c is accepted by every
// operation and ignored.  With h = k/2:
//   f(x) = x^(h-1) exp(-x/2) / (2^h Gamma(h))  for x > 0,
//   F(x) = P(h, x/2), the lower regularised incomplete gamma function.
// The distribution function is the one computed directly; the survival
// function and the interval probability are built from it.  A variate is
// twice a unit-scale gamma variate of shape h.
#include <cmath>

#include "dof_newton.h"
#include "fit_support.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "law_tails.h"
#include "scratch.h"
#include "velmora.h"

namespace {

constexpr double kLn2 = 0.6931471805599453;

// The log density (h - 1) ln x - 0.5 x - h ln 2 - lgamma(h), prepared for one
// k: the terms in k alone are taken once, the subtractions keep their order.
struct ChisqrLogDensity {
    double h_minus_1, h_ln2, lgamma_h;
    explicit ChisqrLogDensity(double b) {
        const double h = 0.5 * b;
        h_minus_1 = h - 1;
        h_ln2 = h * kLn2;
        lgamma_h = velmora::log_gamma(h);
    }
    // At x = +infinity the density's limit, -infinity (the formula would
    // give infinity - infinity).
    double operator()(double x) const {
        if (x == INFINITY) return -INFINITY;
        return h_minus_1 * std::log(x) - 0.5 * x - h_ln2 - lgamma_h;
    }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double chisqr_dev(double b, double c, const gsl_rng *r) {
    (void)c;
    return 2 * gamma_dev(1.0, 0.5 * b, r);
}

double chisqr_pdf(double x, double b, double c) {
    (void)c;
    if (0 >= x) return 0.0;
    return std::exp(ChisqrLogDensity(b)(x));
}

double chisqr_lnpdf(double x, double b, double c) {
    (void)c;
    return ChisqrLogDensity(b)(x);
}

double chisqr_cdf(double x, double b, double c) {
    (void)c;
    if (0 >= x) return 0.0;
    return velmora::sf_gamma_inc_P(0.5 * b, 0.5 * x);
}

double chisqr_sdf(double x, double b, double c) {
    if (0 >= x) return 1.0;
    return 1.0 - chisqr_cdf(x, b, c);
}

double chisqr_int(double x, double y, double b, double c) {
    if (0 >= x) return chisqr_cdf(y, b, c);
    return chisqr_cdf(y, b, c) - chisqr_cdf(x, b, c);
}

// Minus the entropy h + ln(2 Gamma(h)) + (1 - h) psi(h).
double chisqr_logL(double b, double c) {
    (void)c;
    const double h = 0.5 * b;
    return (h - 1) * velmora::sf_psi(h) - kLn2 - h - velmora::log_gamma(h);
}

// ---- Fits -------------------------------------------------------------------

// Twice the derivative in k of the mean log-likelihood per datum, with a =
// mean ln x - ln 2, and its derivative in k.
void evalchisqrML(double a, double k, double *fx, double *dfx) {
    *fx = a - velmora::sf_psi(0.5 * k);
    *dfx = -0.5 * velmora::sf_psi_1(0.5 * k);
}

namespace {
const char kNegativeData[] = "\n ERROR345: chi^2 distributed data must be >= 0.0 ";
constexpr double kTol = 1e-8;
}  // namespace

// Maximum likelihood for k: psi(k/2) = mean ln x - ln 2, by Newton-Raphson
// from the mean (E[X] = k).  Zeros are accepted and left out of the logarithm
// sum; without convergence k falls back to the mean.
double chisqr_fit(const double *data, int num, double *b, double *c, double *logL) try {
    (void)c;
    velmora::NonNegativeSums sums;
    if (!velmora::nonnegative_sums(data, num, &sums)) return velmora::report_invalid_data(kNegativeData);
    const double sum = sums.sum, sum_log = sums.log_sum;
    const double k0 = sum / num;
    const double a = sum_log / num - kLn2;
    double k = k0;
    *b = k;
    if (!velmora::dof_newton(&k, kTol, [a](double kk, double *fx, double *dfx) { evalchisqrML(a, kk, fx, dfx); }))
        k = k0;
    *b = k;
    // The value 0.0 stands in for the parameter the family does not have.
    return velmora::chi_sqr_adapt_fit(data, num, logL, k, 0.0, chisqr_int, ChisqrLogDensity(k));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// P(h, x/2) and Q(h, x/2), h = k/2, each computed directly.
struct ChisqrTails : velmora::PositiveLaw {
    double b;
    ChisqrTails(double b_, double) : b(b_) {}
    bool valid() const { return velmora::positive_finite(b); }
    double P(double x) const { return velmora::sf_gamma_inc_P(0.5 * b, 0.5 * x); }
    double Q(double x) const { return velmora::sf_gamma_inc_Q(0.5 * b, 0.5 * x); }
    double guess(velmora::Tail which, double t) const { return 2 * velmora::gamma_inc_guess(0.5 * b, t, which); }
};

}  // namespace

double chisqr_P(double x, double b, double c) { return velmora::tail_P(ChisqrTails(b, c), x); }

double chisqr_Q(double x, double b, double c) { return velmora::tail_Q(ChisqrTails(b, c), x); }

double chisqr_quantile(double p, double b, double c) {
    return velmora::quantile_of(ChisqrTails(b, c), p, velmora::Tail::kLower);
}

double chisqr_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(ChisqrTails(b, c), q, velmora::Tail::kUpper);
}
