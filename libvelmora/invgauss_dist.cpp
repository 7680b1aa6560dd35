// Inverse Gaussian (Wald) distribution with mean b (mu) and shape c (lambda):
//   f(x) = sqrt(c/(2 pi x^3)) exp(-c (x - b)^2/(2 b^2 x))  for x > 0,
//   F(x) = Phi(sqrt(c/x) (x/b - 1)) + exp(2c/b) Phi(-sqrt(c/x) (x/b + 1)),
// with Phi(z) = (erf(z/sqrt 2) + 1)/2 (far in the tail of the second Phi its
// logarithm from erfc is used, see below).  The distribution function is the one
// computed directly; the survival function and the interval probability are
// built from it.  The family has no expected log-likelihood.
#include <cmath>

#include <gsl/gsl_randist.h>

#include "fit_support.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "numeric_support.h"
#include "scratch.h"
#include "velmora.h"

using velmora::mycube;
using velmora::mysquare;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kLn2 = 0.6931471805599453;

// The second term of F is exp(2c/b) Phi(z2), where z2 <= -2 sqrt(c/b).  Formed
// as erf(z2/sqrt 2) + 1 it keeps only the digits of Phi(z2) above the rounding
// of erf near -1 (relative error about 1e-16/(2 Phi(z2)): 2e-12 at z2 = -4,
// 3e-9 at -5.5, 1e-7 at -6, nothing left below -8.3), and exp(2c/b)
// overflows for c/b beyond about 355.  Below this z2 the term is taken as
// exp(2c/b + log(erfc(-z2/sqrt 2)/2)) instead, whose exponent stays finite.
// The cut is where, at the worst c/b for a given z2 (x = b, c/b = z2^2/4),
// the direct form's error in F passes about 1e-9.  Above it the direct form is
// kept: for c/b up to about 2 its absolute error, exp(2c/b) times the rounding
// of erf, stays within a few units of 1e-15 wherever z2 lies.
constexpr double kTailBelow = -5.5;

// The two terms -c (x - b)^2/(2 b b x) and c/(x^3 2 pi) of the density,
// prepared for one (b, c): 2 b b is taken once.
struct InvGaussTerms {
    double b, c, two_b_b;
    InvGaussTerms(double b_, double c_) : b(b_), c(c_), two_b_b(2 * b_ * b_) {}
    double exponent(double x) const { return -c * mysquare(x - b) / (two_b_b * x); }
    double root_arg(double x) const { return c / (mycube(x) * kTwoPi); }
};

// The log density, the exponent plus half the logarithm of the second term.
struct InvGaussLogDensity : InvGaussTerms {
    using InvGaussTerms::InvGaussTerms;
    double operator()(double x) const { return exponent(x) + 0.5 * std::log(root_arg(x)); }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

// The transformation with one uniform decision (Michael, Schucany and Haas,
// 1976): x is the smaller root of the quadratic the chi-square variate
// c (x - b)^2/(b^2 x) = v^2 gives; it is kept with probability b/(b + x),
// otherwise the larger root b^2/x is returned.
double invgauss_dev(double b, double c, const gsl_rng *r) {
    const double v = gsl_ran_ugaussian(r);
    const double w = v * v;
    const double m = b * w;
    const double x = b + (b / (2 * c)) * (m - std::sqrt((4 * c + m) * m));
    const double u = gsl_rng_uniform(r);
    if (b / (b + x) > u) return x;
    return b * b / x;
}

// No test for x < 0: only an exact 0 gives 0.
double invgauss_pdf(double x, double b, double c) {
    if (x == 0) return 0.0;
    const InvGaussTerms t(b, c);
    return std::exp(t.exponent(x)) * std::sqrt(t.root_arg(x));
}

double invgauss_lnpdf(double x, double b, double c) { return InvGaussLogDensity(b, c)(x); }

double invgauss_cdf(double x, double b, double c) {
    if (x == 0) return 0.0;
    const double root = std::sqrt(c / x);
    const double z1 = root * (x - b) / b;
    const double z2 = -(x + b) * root / b;
    const double first = 0.5 * (std::erf(z1 / kSqrt2) + 1.0);
    const double p = z2 < kTailBelow ? first + std::exp(2 * c / b + (velmora::sf_log_erfc(-z2 / kSqrt2) - kLn2))
                                     : first + 0.5 * std::exp(2 * c / b) * (std::erf(z2 / kSqrt2) + 1.0);
    if (p < 0) return 0.0;
    return p;
}

double invgauss_sdf(double x, double b, double c) { return 1.0 - invgauss_cdf(x, b, c); }

double invgauss_int(double x, double y, double b, double c) {
    if (x == 0) return invgauss_cdf(y, b, c);
    return invgauss_cdf(y, b, c) - invgauss_cdf(x, b, c);
}

// ---- Fits -------------------------------------------------------------------

namespace {
const char kNotPositive[] = "\n ERROR345: inverse gaussian distributed data must be > 0.0 ";
}

// Maximum likelihood: b = the sample mean, c = num / sum (1/x - 1/b).
double invgauss_fit(const double *data, int num, double *b, double *c, double *logL) try {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) {
        if (data[i] <= 0) return velmora::report_invalid_data(kNotPositive);
        sum += data[i];
    }
    const double mu = sum / num;
    *b = mu;
    const double inv_mu = 1.0 / mu;
    double s = 0.0;
    for (int i = 0; i < num; ++i) s += 1.0 / data[i] - inv_mu;
    *c = num / s;
    return velmora::chi_sqr_adapt_fit(data, num, logL, *b, *c, invgauss_int, InvGaussLogDensity(*b, *c));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)
