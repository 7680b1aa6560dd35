// Reciprocal inverse Gaussian distribution: the law of Y = 1/X for an inverse
// Gaussian X with mean b (mu) and shape c (lambda):
//   g(y) = sqrt(c/(2 pi y)) exp(c/b - c y/2 - c/(2 b^2 y))  for y > 0,
//   G(y) = P(X >= 1/y) = 1 - F_X(1/y).
// The distribution function comes from the inverse Gaussian one and the
// survival function is built from it; interval probabilities are the density
// integrated numerically.  The family has no expected log-likelihood.
#include <cmath>

#include "fit_support.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "law_tails.h"
#include "numeric_support.h"
#include "scratch.h"
#include "velmora.h"
#include "wald_exponent.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kSqrtTwoPi = 2.5066282746310002;

// The written exponent c/b - 0.5 c y - 0.5 c/(b b y) is a sum of three
// terms that cancel near the mode y = 1/b, losing about (c/b) 1e-16 of it;
// measured against 90-digit values the density is off by up to 6e-14 at
// c/b = 100, 3e-13 at 1e3 and 8e-11 at 1e6, where the rounding of the inputs
// explains sqrt(c/b) 1e-16.  At tiny or huge y its terms also overflow (to
// infinity - infinity) or divide by an underflowed b b y.  The written form is
// kept while c/b <= 100 and its terms are normal doubles; elsewhere the
// exponent is -c (b y - 1)^2/(2 b^2 y) (the inverse Gaussian exponent at
// 1/y), from wald_quotient.
constexpr double kExpandedExponentUpTo = 100;

// How far the quadrature of an interval may lie from the closed form: its
// own tolerance (1e-10 between successive estimates, with room for the error
// left after them) and the absolute error of the closed form.
constexpr double kQuadratureAgreement = 1e-9;
constexpr double kClosedFormError = 1e-14;

// The log density (c/b - 0.5 c y - 0.5 c/(b b y)) + 0.5 ln(0.5 c/(pi y)),
// prepared for one (b, c): c/b, 0.5 c and b b are taken once.  With b, c
// and y in [1e-50, 1e50] every term is a normal double, so there the written
// form needs no further test (the parameters' half of it is made once).
struct RecInvGaussLogDensity {
    double b, c, c_over_b, half_c, b_b;
    bool moderate;
    RecInvGaussLogDensity(double b_, double c_)
        : b(b_), c(c_), c_over_b(c_ / b_), half_c(0.5 * c_), b_b(b_ * b_),
          moderate(c_over_b <= kExpandedExponentUpTo && velmora::in_moderate_range(b_) &&
                   velmora::in_moderate_range(c_)) {}
    bool plain(double y) const { return moderate && velmora::in_moderate_range(y); }

    double exponent(double y) const {
        if (plain(y)) return c_over_b - half_c * y - half_c / (b_b * y);
        return exponent_at_the_edges(y);
    }

    double exponent_at_the_edges(double y) const {
        const double den = b_b * y, last = half_c / den, cy = half_c * y;
        if (c_over_b <= kExpandedExponentUpTo && std::isnormal(b_b) && std::isnormal(den) && std::isfinite(last) &&
            std::isfinite(cy))
            return c_over_b - cy - last;
        const double by = b * y;
        // Where b y overflows, (b y - 1)^2/(b b y) is y to within 2/(b y).
        if (!std::isfinite(by)) return -cy;
        // b y - 1 with one rounding: near the mode every digit of it counts.
        return -velmora::wald_quotient(c, std::fma(b, y, -1.0), b, y);
    }

    // 0.5 c/(pi y) as written, or 0 where it leaves the normal range.
    double root_arg(double y) const {
        const double r = half_c / (kPi * y);
        return plain(y) || std::isnormal(r) ? r : 0.0;
    }

    // ln(0.5 c/(pi y)) from the mantissas and binary exponents of c and y.
    double log_root_arg(double y) const {
        int ec, ey;
        const double mc = std::frexp(c, &ec), my = std::frexp(y, &ey);
        return std::log(0.5 * mc / (kPi * my)) + (ec - ey) * kLn2;
    }

    // At y = +infinity the density's limit, -infinity.
    double operator()(double y) const {
        if (y == INFINITY) return -INFINITY;
        const double r = root_arg(y);
        return exponent(y) + 0.5 * (r != 0 ? std::log(r) : log_root_arg(y));
    }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double recinvgauss_dev(double b, double c, const gsl_rng *r) { return 1.0 / invgauss_dev(b, c, r); }

// Nothing lies at or below 0, nor at +infinity.  The written product is kept
// where both its factors are normal doubles; elsewhere the root is
// sqrt(c/(2 pi)) / sqrt(y), which leaves the range only with the value, or
// the density is the exponential of its logarithm.
double recinvgauss_pdf(double x, double b, double c) {
    if (x <= 0 || x == INFINITY) return 0.0;
    const RecInvGaussLogDensity t(b, c);
    const double e = t.exponent(x), r = t.root_arg(x);
    const double ee = std::exp(e);
    if (std::isnormal(ee)) {
        if (r != 0) return std::sqrt(r) * ee;
        const double s = std::sqrt(c) / kSqrtTwoPi / std::sqrt(x);
        if (std::isnormal(s)) return s * ee;
    }
    return std::exp(e + 0.5 * t.log_root_arg(x));
}

double recinvgauss_lnpdf(double x, double b, double c) { return RecInvGaussLogDensity(b, c)(x); }

// P(Y <= y) = P(X >= 1/y) for y > 0; nothing lies at or below 0.  For the
// smallest subnormal y, 1/y overflows: there P(X >= infinity) = 0.
double recinvgauss_cdf(double x, double b, double c) {
    if (x <= 0) return 0.0;
    const double inv = 1.0 / x;
    if (std::isinf(inv)) return 0.0;
    return 1.0 - invgauss_cdf(inv, b, c);
}

double recinvgauss_sdf(double x, double b, double c) { return 1.0 - recinvgauss_cdf(x, b, c); }

// The density integrated from x to y.  Nothing lies below 0, so a lower
// limit below it is moved up to 0 (the quadrature would otherwise spend its
// points where the density is 0).  The quadrature cannot resolve an interval
// that is wide against the spread of the law (from 3 to 1e10 at b = c = 1 it
// returns 687): its value is checked against the closed form
// P(x < Y <= y) = F_X(1/x) - F_X(1/y), accurate to about 1e-15 absolute, and
// replaced by it where the two differ by more than the quadrature's
// tolerance allows.  Narrow intervals and those far in the lower tail, where
// the closed form keeps no relative precision, keep the quadrature.  An
// infinite upper limit leaves the closed form alone; an interval that lies
// below 0 has probability 0.
double recinvgauss_int(double x, double y, double b, double c) {
    const double lo = x <= 0 ? 0.0 : x;
    // P(Y > v) = P(X < 1/v), with 1/0 = +infinity.
    const auto above = [b, c](double v) { return invgauss_cdf(1.0 / v, b, c); };
    if (y == INFINITY) return above(lo);
    if (!(y > lo)) {
        // An empty or reversed interval: the density integrated from x down
        // to y, which is 0 below 0.
        if (x <= 0 && y <= 0) return 0.0;
        return velmora::integrate_romberg(recinvgauss_pdf, b, c, x, y < 0 ? 0.0 : y);
    }
    const double q = velmora::integrate_romberg(recinvgauss_pdf, b, c, lo, y);
    const double closed = above(lo) - above(y);
    if (std::fabs(q - closed) <= kQuadratureAgreement * closed + kClosedFormError) return q;
    return closed;
}

// ---- Fits -------------------------------------------------------------------

namespace {
const char kNotPositive[] = "\n ERROR234: reciprocal inverse gaussian distributed data must be > 0 ";
}

// The inverse Gaussian estimates for the reciprocals of the data: b = the
// mean of 1/y, c = num / (sum (y + 1/(b b y)) - 2 num/b).
double recinvgauss_fit(const double *data, int num, double *b, double *c, double *logL) try {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) {
        if (data[i] <= 0) return velmora::report_invalid_data(kNotPositive);
        sum += 1.0 / data[i];
    }
    const double mu = sum / num;
    *b = mu;
    const double mu_mu = mu * mu;
    double t = 0.0;
    for (int i = 0; i < num; ++i) t += data[i] + 1.0 / (mu_mu * data[i]);
    *c = num / (t - 2.0 * num / mu);
    // Equal values leave t - 2 num/mu at 0 (or a rounding error of either
    // sign): an infinite shape, or one whose log-likelihood is NaN.  An
    // infinite datum makes the shape 0, which is no law at all.
    if (*c == 0.0) return velmora::report_unfitted("recinvgauss_fit");
    return velmora::checked_chi_sqr_adapt_fit("recinvgauss_fit", data, num, logL, *b, *c, recinvgauss_int,
                                              RecInvGaussLogDensity(*b, *c));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// Y = 1/X for an inverse Gaussian X: P(Y <= y) = P(X >= 1/y) and
// P(Y > y) = P(X < 1/y), each accurate in its own tail; inverted by the
// root finder from the reciprocal of the lognormal law with the mean and
// variance of X.
struct RecInvGaussTails : velmora::PositiveLaw {
    double b, c;
    RecInvGaussTails(double b_, double c_) : b(b_), c(c_) {}
    bool valid() const { return velmora::positive_finite(b) && velmora::positive_finite(c); }
    double P(double x) const { return invgauss_Q(1 / x, b, c); }
    double Q(double x) const { return invgauss_P(1 / x, b, c); }
    double guess(velmora::Tail which, double t) const {
        const double s2 = std::log1p(b / c);
        const double w = velmora::cdf_ugaussian_Qinv(t);
        return std::exp(-std::log(b) + 0.5 * s2 + (which == velmora::Tail::kLower ? -w : w) * std::sqrt(s2));
    }
};

}  // namespace

double recinvgauss_P(double x, double b, double c) { return velmora::tail_P(RecInvGaussTails(b, c), x); }

double recinvgauss_Q(double x, double b, double c) { return velmora::tail_Q(RecInvGaussTails(b, c), x); }

double recinvgauss_quantile(double p, double b, double c) {
    return velmora::quantile_of(RecInvGaussTails(b, c), p, velmora::Tail::kLower);
}

double recinvgauss_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(RecInvGaussTails(b, c), q, velmora::Tail::kUpper);
}
