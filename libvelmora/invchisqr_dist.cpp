// Inverse chi-square distribution: X = 1/Y with Y chi-square with b degrees
// of freedom k; c is accepted by every operation and ignored.  With h = k/2:
//   f(x) = 2^(-h) / Gamma(h) x^(-h-1) exp(-1/(2x))  for x > 0,
//   F(x) = Q(h, 1/(2x)), the upper regularised incomplete gamma function.
// The distribution function is the one computed directly; the survival
// function and the interval probability are built from it.  The family has
// no expected log-likelihood operation.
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

// The log density (-h - 1) ln x - 0.5/x - h ln 2 - lgamma(h), prepared for
// one k: the terms in k alone are taken once, the subtractions keep their
// order.
struct InvchisqrLogDensity {
    double power, h_ln2, lgamma_h;
    explicit InvchisqrLogDensity(double b) {
        const double h = 0.5 * b;
        power = -h - 1;
        h_ln2 = h * kLn2;
        lgamma_h = velmora::log_gamma(h);
    }
    double operator()(double x) const { return power * std::log(x) - 0.5 / x - h_ln2 - lgamma_h; }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

// The reciprocal of a chi-square variate, drawn as twice a unit-scale gamma.
double invchisqr_dev(double b, double c, const gsl_rng *r) {
    (void)c;
    return 0.5 / gamma_dev(1.0, 0.5 * b, r);
}

double invchisqr_pdf(double x, double b, double c) {
    (void)c;
    if (0 >= x) return 0.0;
    return std::exp(InvchisqrLogDensity(b)(x));
}

double invchisqr_lnpdf(double x, double b, double c) {
    (void)c;
    return InvchisqrLogDensity(b)(x);
}

// Below the support (x <= 0, where 1/(2x) is negative or infinite) the
// distribution function is 0; a NaN x fails the test and gives NaN.
double invchisqr_cdf(double x, double b, double c) {
    (void)c;
    if (x <= 0) return 0.0;
    return velmora::sf_gamma_inc_Q(0.5 * b, 0.5 / x);
}

double invchisqr_sdf(double x, double b, double c) { return 1.0 - invchisqr_cdf(x, b, c); }

double invchisqr_int(double x, double y, double b, double c) {
    return invchisqr_cdf(y, b, c) - invchisqr_cdf(x, b, c);
}

// ---- Fits -------------------------------------------------------------------

// Minus twice the derivative in k of the mean log-likelihood per datum, with
// a = mean ln x + ln 2, and its derivative in k.
void evalinvchisqrML(double a, double k, double *fx, double *dfx) {
    *fx = velmora::sf_psi(0.5 * k) + a;
    *dfx = 0.5 * velmora::sf_psi_1(0.5 * k);
}

namespace {
const char kNegativeData[] = "\n ERROR345: inverse chi^2 distributed data must be >= 0.0 ";
constexpr double kTol = 1e-8;
}  // namespace

// Maximum likelihood for k: psi(k/2) = -(mean ln x + ln 2), by Newton-Raphson
// from the mean (E[X] = 1/(k - 2)).  Zeros are accepted, left out of the
// logarithm sum and counted in the mean; without convergence k falls back to
// its moment estimate.
double invchisqr_fit(const double *data, int num, double *b, double *c, double *logL) try {
    (void)c;
    velmora::NonNegativeSums sums;
    if (!velmora::nonnegative_sums(data, num, &sums)) return velmora::report_invalid_data(kNegativeData);
    const double sum = sums.sum, sum_log = sums.log_sum;
    const double mean = sum / num;
    const double k0 = 1.0 / mean + 2.0;
    double k = k0;
    *b = k;
    const double a = sum_log / num + kLn2;
    if (!velmora::dof_newton(&k, kTol,
                             [a](double kk, double *fx, double *dfx) { evalinvchisqrML(a, kk, fx, dfx); }))
        k = k0;
    *b = k;
    // The value 0.0 stands in for the parameter the family does not have.
    return velmora::chi_sqr_adapt_fit(data, num, logL, k, 0.0, invchisqr_int, InvchisqrLogDensity(k));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// 1/X is chi-square distributed: P(X <= x) = Q(h, 1/(2x)) and
// P(X > x) = P(h, 1/(2x)), h = k/2, each computed directly.
struct InvchisqrTails : velmora::PositiveLaw {
    double b;
    InvchisqrTails(double b_, double) : b(b_) {}
    bool valid() const { return velmora::positive_finite(b); }
    double P(double x) const { return velmora::sf_gamma_inc_Q(0.5 * b, 0.5 / x); }
    double Q(double x) const { return velmora::sf_gamma_inc_P(0.5 * b, 0.5 / x); }
    double guess(velmora::Tail which, double t) const {
        return 0.5 / velmora::gamma_inc_guess(0.5 * b, t, velmora::other(which));
    }
};

}  // namespace

double invchisqr_P(double x, double b, double c) { return velmora::tail_P(InvchisqrTails(b, c), x); }

double invchisqr_Q(double x, double b, double c) { return velmora::tail_Q(InvchisqrTails(b, c), x); }

double invchisqr_quantile(double p, double b, double c) {
    return velmora::quantile_of(InvchisqrTails(b, c), p, velmora::Tail::kLower);
}

double invchisqr_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(InvchisqrTails(b, c), q, velmora::Tail::kUpper);
}
