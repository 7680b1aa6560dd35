// Inverse gamma distribution with scale b and shape c:
//   f(x) = b^c / Gamma(c) x^(-c-1) exp(-b/x)  for x > 0,
//   F(x) = Q(c, b/x), the upper regularised incomplete gamma function.
// If T is gamma distributed with shape c and unit scale, b/T is inverse
// gamma; so Y < x exactly when b/Y > z = b/x, which is how the expectations
// below a threshold are formed.  The distribution function is the one
// computed directly; the survival function and the interval probability are
// built from it.
//
// The maximum-likelihood equations over the positive values are b = c H and
// ln(c H) - psi(c) - L = 0, with L the mean of ln x and H = n / sum 1/x the
// harmonic mean.  Several fits run a gamma fit on the reciprocals 1/x, whose
// shape is the same and whose scale is 1/b.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fit_support.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "invgamma_equations.h"
#include "numeric_support.h"
#include "scratch.h"
#include "sorting.h"
#include "velmora.h"

using velmora::evalinvgammaML;
using velmora::log_gamma;
using velmora::mysquare;

namespace {

// The log density c ln b - lgamma(c) - (c + 1) ln x - b/x, prepared for one
// (b, c): the terms in b and c alone are taken once, and the subtractions
// keep their order.
struct InvgammaLogDensity {
    double b, c_plus_1, head;
    InvgammaLogDensity(double b_, double c_)
        : b(b_), c_plus_1(c_ + 1), head(c_ * std::log(b_) - log_gamma(c_)) {}
    // The formula itself, for x > 0.
    double exponent(double x) const { return head - c_plus_1 * std::log(x) - b / x; }
    // 0 >= x fails for a NaN x, which goes on to the formula.
    double operator()(double x) const {
        if (0 >= x) return -INFINITY;
        return exponent(x);
    }
};

// The end of every fit: adaptive chi-square and log-likelihood.
double invgamma_goodness_of_fit(const double *data, int num, double *logL, double b, double c) {
    return velmora::chi_sqr_adapt_fit(data, num, logL, b, c, invgamma_int, InvgammaLogDensity(b, c));
}

// n - 1 as a double, formed without overflow for any int.
double minus_1(int n) { return static_cast<double>(static_cast<std::int64_t>(n) - 1); }

}  // namespace

// ---- Operation set ----------------------------------------------------------

double invgamma_dev(double b, double c, const gsl_rng *r) { return 1 / gamma_dev(1 / b, c, r); }

double invgamma_pdf(double x, double b, double c) {
    if (0 >= x) return 0.0;
    return std::exp(InvgammaLogDensity(b, c).exponent(x));
}

double invgamma_lnpdf(double x, double b, double c) { return InvgammaLogDensity(b, c)(x); }

// Below the support (x <= 0, where b/x is negative or infinite) the
// distribution function is 0; a NaN x fails the test and gives NaN.
double invgamma_cdf(double x, double b, double c) {
    if (x <= 0) return 0.0;
    return velmora::sf_gamma_inc_Q(c, b / x);
}

double invgamma_sdf(double x, double b, double c) { return 1.0 - invgamma_cdf(x, b, c); }

double invgamma_int(double x, double y, double b, double c) { return invgamma_cdf(y, b, c) - invgamma_cdf(x, b, c); }

double invgamma_ent(double b, double c) {
    return -(c + std::log(b) + log_gamma(c) - (1 + c) * velmora::sf_psi(c));
}

double invgamma_logL(const double *data, int num, double b, double c) {
    double sum_log = 0.0, sum_inv = 0.0;
    for (int i = 0; i < num; ++i) {
        sum_log += std::log(data[i]);
        sum_inv += 1 / data[i];
    }
    return -(1 + c) * sum_log - b * sum_inv + num * c * std::log(b) - num * log_gamma(c);
}

// ---- Expectations below a threshold x (z = b/x) ------------------------------

double ExpXn(double b, double c, double x) {
    return velmora::sf_gamma_inc(c - 1.0, b / x) * b / velmora::sf_gamma_inc(c, b / x);
}

double ExpLogXn(double b, double c, double x) {
    return std::log(x) - velmora::upper_log_moment(b, c, x) / velmora::sf_gamma_inc(c, b / x);
}

// E[1/Y given Y < x] for shape one half, whatever c is: b^-1 (1/2 + sqrt(z)
// e^-z / (sqrt(pi) erfc(sqrt(z)))), and its large-z limit 1/x + 1/b.
double ExpInvXn(double b, double c, double x) {
    (void)c;
    constexpr double kSqrtPi = 1.772453850880186;  // as the expectation has always used it
    const double z = b / x;
    if (z < 100) return std::sqrt(z) * std::exp(-z) / (b * kSqrtPi * std::erfc(std::sqrt(z))) + 0.5 / b;
    return 1 / x + 1 / b;
}
