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
#include "law_tails.h"
#include "numeric_support.h"
#include "scratch.h"
#include "velmora.h"
#include "wald_exponent.h"

using velmora::mycube;
using velmora::mysquare;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kSqrtTwoPi = 2.5066282746310002;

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

// Below the mean (z1 < 0) F is small, and the written form keeps only its
// absolute accuracy there: each erf(z/sqrt 2) + 1 carries the rounding of erf
// near -1, up to 2^-54 after the halving, and the second term carries it
// times exp(2c/b) (in its logarithmic form below kTailBelow, the rounding of
// its exponent instead, a relative 2^-53 of 2c/b + |ln erfc|).  Measured
// against 90-digit values this costs 1e-13 of F at F = 1e-3 (b = c = 1),
// 5.7e-6 at 1e-12, half of F below 1e-18, and for c/b = 6 already 2.5e-11
// at F = 0.2.  Wherever that bound exceeds 1e-12 of the written value, F is
// taken from erfc instead (lower_tail), which keeps its relative accuracy
// down to the smallest doubles; elsewhere the written form is kept.
constexpr double kErfRounding = 0x1p-54;
constexpr double kRounding = 0x1p-53;
constexpr double kLowerTailError = 1e-12;

// erfcx(t) = exp(t^2) erfc(t) for t >= 26, from the continued fraction
// erfc(t) = exp(-t^2)/sqrt(pi) / (t + (1/2)/(t + 1/(t + (3/2)/(t + ...)))),
// evaluated from a fixed depth upwards: from 12 levels on the value no
// longer changes there.
double erfcx_large(double t) {
    constexpr double kInvSqrtPi = 0.5641895835477563;
    double f = t;
    for (int k = 16; k >= 1; --k) f = t + 0.5 * k / f;
    return kInvSqrtPi / f;
}

// Phi(z1) + exp(2c/b) Phi(z2) for z2 < z1 < 0 with Phi(z) = erfc(-z/sqrt 2)/2;
// e2 = exp(2c/b).  The second term is a product while exp(2c/b) and erfc are
// normal doubles.  Beyond, t = -z2/sqrt 2 >= 26.5 and the term is
// exp(2c/b - t^2) erfcx(t)/2, whose exponent 2c/b - t^2 is exactly
// -z1^2/2: the large parts cancel in the algebra, not in floating point.
double lower_tail(double z1, double z2, double e2) {
    const double first = 0.5 * std::erfc(-z1 / kSqrt2);
    const double t = -z2 / kSqrt2;
    const double q = std::erfc(t);
    const double second =
        std::isfinite(e2) && std::isnormal(q) ? 0.5 * e2 * q : 0.5 * erfcx_large(t) * std::exp(-0.5 * z1 * z1);
    return first + second;
}

// The two terms -c (x - b)^2/(2 b b x) and c/(x^3 2 pi) of the density.
//
// As written, each is a product and quotient of doubles whose intermediate
// values leave the double range long before the term does: x^3 underflows
// below x = 1e-103 and overflows above 5e102, (x - b)^2 overflows above
// 1.3e154, 2 b b x underflows for tiny b.  Each term keeps the written form
// wherever its intermediate values are normal doubles; elsewhere the exponent
// comes from wald_quotient and the second term from the mantissas and binary
// exponents of c and x (as a logarithm, or as a root formed with x^(-3/4)).
//
// With b, c and x all in [1e-50, 1e50] every intermediate value is a normal
// double (x^3 and 2 b b x within 1e+-151, (x - b)^2 between 1e-132 and 4e100
// unless 0, c/(x^3 2 pi) within 1e+-202), so there the written form is taken
// without looking further; the parameters' half of that test is made once.
struct InvGaussTerms {
    double b, c, two_b_b;
    bool moderate;
    InvGaussTerms(double b_, double c_)
        : b(b_),
          c(c_),
          two_b_b(2 * b_ * b_),
          moderate(velmora::in_moderate_range(b_) && velmora::in_moderate_range(c_)) {}
    bool plain(double x) const { return moderate && velmora::in_moderate_range(x); }

    double exponent(double x) const {
        if (plain(x)) return -c * mysquare(x - b) / (two_b_b * x);
        return -velmora::wald_quotient(c, x - b, b, x);
    }

    // c/(x^3 2 pi) as written, or 0 where its intermediate values leave
    // the range of normal doubles.
    double root_arg(double x) const {
        if (plain(x)) return c / (mycube(x) * kTwoPi);
        const double x3 = mycube(x), q = x3 * kTwoPi, r = c / q;
        return std::isnormal(x3) && std::isnormal(q) && std::isnormal(r) ? r : 0.0;
    }

    // ln(c/(x^3 2 pi)) without forming x^3: the mantissas' quotient and the
    // binary exponents apart, so that nothing cancels in the sum.
    double log_root_arg(double x) const {
        int ec, ex;
        const double mc = std::frexp(c, &ec), mx = std::frexp(x, &ex);
        return std::log(mc / (mycube(mx) * kTwoPi)) + (ec - 3 * ex) * kLn2;
    }

    // sqrt(c/(x^3 2 pi)) without forming x^3: never out of range before the
    // value itself is.
    double root(double x) const {
        const double q = std::pow(x, -0.75);
        return (std::sqrt(c) / kSqrtTwoPi * q) * q;
    }
};

// The log density, the exponent plus half the logarithm of the second term.
// At x = +infinity the density's limit, -infinity.
struct InvGaussLogDensity : InvGaussTerms {
    using InvGaussTerms::InvGaussTerms;
    double operator()(double x) const {
        if (x == INFINITY) return -INFINITY;
        const double r = root_arg(x);
        return exponent(x) + 0.5 * (r != 0 ? std::log(r) : log_root_arg(x));
    }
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

// Nothing lies at or below 0, nor at +infinity.  Where both factors of the
// written product are normal doubles it is kept; elsewhere (the exponential
// underflows while the root is huge, or the root leaves the range) the
// density is the exponential of its logarithm.
double invgauss_pdf(double x, double b, double c) {
    if (x <= 0 || x == INFINITY) return 0.0;
    const InvGaussTerms t(b, c);
    const double e = t.exponent(x), r = t.root_arg(x);
    const double ee = std::exp(e);
    if (std::isnormal(ee)) {
        if (r != 0) return ee * std::sqrt(r);
        const double s = t.root(x);
        if (std::isnormal(s)) return ee * s;
    }
    return std::exp(e + 0.5 * t.log_root_arg(x));
}

double invgauss_lnpdf(double x, double b, double c) { return InvGaussLogDensity(b, c)(x); }

double invgauss_cdf(double x, double b, double c) {
    if (x <= 0) return 0.0;
    if (x == INFINITY) return 1.0;
    const double root = std::sqrt(c / x);
    const double z1 = root * (x - b) / b;
    const double z2 = -(x + b) * root / b;
    const double e2 = std::exp(2 * c / b);
    const double first = 0.5 * (std::erf(z1 / kSqrt2) + 1.0);
    double p, rounding;
    if (z2 < kTailBelow) {
        const double log_erfc = velmora::sf_log_erfc(-z2 / kSqrt2);
        const double second = std::exp(2 * c / b + (log_erfc - kLn2));
        p = first + second;
        rounding = kErfRounding + second * (std::fabs(2 * c / b) + std::fabs(log_erfc) + 1) * kRounding;
    } else {
        p = first + 0.5 * e2 * (std::erf(z2 / kSqrt2) + 1.0);
        rounding = kErfRounding * (1 + e2);
    }
    if (z1 < 0 && !(rounding <= kLowerTailError * p)) return lower_tail(z1, z2, e2);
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

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// The exp-sinh rule for the upper tail below: nodes v = exp(pi/2 sinh tau),
// tau from kTauFrom in steps of kTauStep (the terms beyond tau = 0 fall
// quickly and are summed until negligible).
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTauFrom = -3.5;
constexpr double kTauStep = 1.0 / 24;
constexpr int kTauNodes = 200;

// The tails at x > 0 from a = sqrt(c/x), z1 = a (x - b)/b and w = a (x + b)/b:
//   P = Phi(z1) + phi(z1) M(w),   Q = Phi(-z1) - phi(z1) M(w),
// M the Mills ratio.  phi(z1) M(w) is the second term exp(2c/b) Phi(-w) of
// invgauss_cdf with its large factor taken out (exp(2c/b) phi(w) =
// phi(z1)), so that it neither overflows nor loses digits.  z1 is carried
// with the remainder z1_lo of its roundings: each ulp of z1 would cost
// z1^2 ulps of both terms.
struct InvGaussTailTerms {
    double a, z1, z1_lo, second;
    InvGaussTailTerms(double x, double b, double c) {
        const double r = c / x;
        const double r_lo = std::fma(-r, x, c) / x;
        a = std::sqrt(r);
        const double a_lo = (std::fma(-a, a, r) + r_lo) / (2 * a);
        const double d = x - b;
        const double t = a * d;
        const double t_lo = std::fma(a, d, -t) + (a * velmora::difference_error(x, b, d) + a_lo * d);
        z1 = t / b;
        z1_lo = (std::fma(-z1, b, t) + t_lo) / b;
        if (!std::isfinite(z1_lo)) z1_lo = 0.0;
        second = velmora::std_normal_density(z1, z1_lo) * velmora::mills_ratio(a * (x + b) / b);
    }
};

// Where phi(z1) M(w) is more than half of Phi(-z1) (far above b, or for a
// small c/b), Q is computed without the difference, as
//   Q = integral over v > 0 of phi(z1 + v) (1 - exp(-2 a v)) dv,
// with phi(z1) taken out and the rest by the exp-sinh rule.  Measured
// against 60-digit values for -1 <= z1 <= 37 its error stays below 4 ulps.
double upper_tail_integral(double z1, double z1_lo, double a) {
    double sum = 0.0;
    for (int j = 0; j < kTauNodes; ++j) {
        const double tau = kTauFrom + j * kTauStep;
        const double v = std::exp(kHalfPi * std::sinh(tau));
        const double term = kHalfPi * std::cosh(tau) * v * std::exp(-z1 * v - 0.5 * v * v) * -std::expm1(-2 * a * v);
        sum += term;
        if (tau > 0 && !(term > 1e-18 * sum)) break;
    }
    return velmora::std_normal_density(z1, z1_lo) * (kTauStep * sum);
}

// The inverse Gaussian's tails, each accurate in its own tail (unlike
// invgauss_sdf, which is 1 - invgauss_cdf), inverted by the root finder
// from the lognormal law with the same mean b and variance b^3/c.
struct InvGaussTails : velmora::PositiveLaw {
    double b, c;
    InvGaussTails(double b_, double c_) : b(b_), c(c_) {}
    bool valid() const { return velmora::positive_finite(b) && velmora::positive_finite(c); }
    double P(double x) const {
        const InvGaussTailTerms t(x, b, c);
        return velmora::std_normal_P(t.z1, t.z1_lo) + t.second;
    }
    double Q(double x) const {
        const InvGaussTailTerms t(x, b, c);
        const double first = velmora::std_normal_Q(t.z1, t.z1_lo);
        return t.second <= 0.5 * first ? first - t.second : upper_tail_integral(t.z1, t.z1_lo, t.a);
    }
    double guess(velmora::Tail which, double t) const {
        const double s2 = std::log1p(b / c);
        const double w = velmora::cdf_ugaussian_Qinv(t);
        return std::exp(std::log(b) - 0.5 * s2 + (which == velmora::Tail::kLower ? -w : w) * std::sqrt(s2));
    }
};

}  // namespace

double invgauss_P(double x, double b, double c) { return velmora::tail_P(InvGaussTails(b, c), x); }

double invgauss_Q(double x, double b, double c) { return velmora::tail_Q(InvGaussTails(b, c), x); }

double invgauss_quantile(double p, double b, double c) {
    return velmora::quantile_of(InvGaussTails(b, c), p, velmora::Tail::kLower);
}

double invgauss_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(InvGaussTails(b, c), q, velmora::Tail::kUpper);
}
