// Maxwell distribution with b = 1/a^2, the reciprocal of the squared scale a;
// c is accepted by every operation and ignored.
//   f(x) = sqrt(2/pi) b^(3/2) x^2 exp(-b x^2/2)  for x >= 0,
//   F(x) = erf(sqrt(b/2) x) - sqrt(2b/pi) x exp(-b x^2/2).
// The distribution function is the one computed directly; the survival
// function and the interval probability are built from it.  A variate is a
// chi variate with three degrees of freedom divided by sqrt(b).
#include <cmath>

#include "fit_support.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "law_tails.h"
#include "scratch.h"
#include "velmora.h"

namespace {

constexpr double kSqrt2OverPi = 0.7978845608028654;      // sqrt(2/pi)
constexpr double kLnSqrtPiOver2 = 0.2257913526447274;    // ln sqrt(pi/2)
constexpr double kPi = 3.141592653589793;

// The distribution function erf(u) - sqrt(2b/pi) x exp(-u^2), u = sqrt(b/2) x,
// is a difference of two terms that agree to their first order in u, and
// keeps little more than the rounding of erf(u): measured against 90-digit
// values it is off by 6e-13 of F at u = 0.03, 1.6e-12 at 0.02, 1e-10 at
// 1e-3, 8e-7 at 1e-5, and further down negative or off by a factor 1e185.
// Where that passes 1e-12, below u = 0.025, F is taken as P(3/2, u^2), the
// regularised incomplete gamma function it equals, which keeps its relative
// accuracy down to the smallest doubles.
constexpr double kSeriesBelow = 0.025;

// The log density 1.5 ln b - ln sqrt(pi/2) + 2 ln x - 0.5 b x x, prepared for
// one b: the leading terms in b alone, and 0.5 b, are taken once.  At x =
// +infinity the density's limit, -infinity (the formula would give
// infinity - infinity).
struct MaxwellLogDensity {
    double head, half_b;
    explicit MaxwellLogDensity(double b) : head(1.5 * std::log(b) - kLnSqrtPiOver2), half_b(0.5 * b) {}
    double operator()(double x) const {
        if (x == INFINITY) return -INFINITY;
        return head + 2 * std::log(x) - half_b * x * x;
    }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double maxwell_dev(double b, double c, const gsl_rng *r) { return chi_dev(3.0, c, r) / std::sqrt(b); }

// Nothing lies at or below 0.  The written product is kept wherever its
// partial products and the exponential are normal doubles; elsewhere (x x
// overflowing against an exponential that underflows, b^1.5 out of range)
// the density is the exponential of the log density.
double maxwell_pdf(double x, double b, double c) {
    (void)c;
    if (x <= 0) return 0.0;
    const double head = std::pow(b, 1.5) * kSqrt2OverPi, hx = head * x, hxx = hx * x;
    const double tail = std::exp(-0.5 * b * x * x);
    if (std::isnormal(head) && std::isnormal(hx) && std::isnormal(hxx) && std::isnormal(tail)) return hxx * tail;
    return std::exp(MaxwellLogDensity(b)(x));
}

double maxwell_lnpdf(double x, double b, double c) {
    (void)c;
    return MaxwellLogDensity(b)(x);
}

double maxwell_cdf(double x, double b, double c) {
    (void)c;
    if (x <= 0) return 0.0;
    const double u = std::sqrt(0.5 * b) * x;
    if (u < kSeriesBelow) return velmora::sf_gamma_inc_P(1.5, 0.5 * b * x * x);
    const double tail = std::exp(-0.5 * b * x * x);
    // Where the exponential underflows the second term is 0 (its product
    // would be infinity times 0 at huge x).
    if (tail == 0) return std::erf(u);
    return std::erf(u) - std::sqrt(2 * b / kPi) * x * tail;
}

double maxwell_sdf(double x, double b, double c) {
    if (x <= 0) return 1.0;
    return 1.0 - maxwell_cdf(x, b, c);
}

double maxwell_int(double x, double y, double b, double c) {
    if (x <= 0) return maxwell_cdf(y, b, c);
    return maxwell_cdf(y, b, c) - maxwell_cdf(x, b, c);
}

// Minus the entropy 0.5 ln(2 pi/b) + gamma_E - 1/2.
double maxwell_logL(double b, double c) {
    (void)c;
    return -0.5 * std::log(6.283185307179586 / b) - 0.5772156649015329 + 0.5;
}

// ---- Fits -------------------------------------------------------------------

namespace {
const char kNegativeData[] = "\n ERROR345: maxwell data must be > 0.0 ";
}

// Maximum likelihood: b = 3 num / sum x^2.  Zeros are accepted; they add
// nothing to the sum and still count in num.
double maxwell_fit(const double *data, int num, double *b, double *c, double *logL) try {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) {
        const double x = data[i];
        if (x == 0) continue;
        if (x < 0) return velmora::report_invalid_data(kNegativeData);
        sum += x * x;
    }
    *b = 3.0 * num / sum;
    // The caller's *c is passed on; the family ignores it.
    return velmora::chi_sqr_adapt_fit(data, num, logL, *b, *c, maxwell_int, MaxwellLogDensity(*b));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// X sqrt(b) is chi distributed with 3 degrees of freedom: the tails are the
// regularised incomplete gamma functions of shape 3/2 at b x^2/2, each
// accurate in its own tail (unlike the difference maxwell_cdf forms, whose
// terms cancel for small x).
struct MaxwellTails : velmora::PositiveLaw {
    double b;
    MaxwellTails(double b_, double) : b(b_) {}
    bool valid() const { return velmora::positive_finite(b); }
    double z(double x) const { return 0.5 * b * x * x; }
    double P(double x) const { return velmora::sf_gamma_inc_P(1.5, z(x)); }
    double Q(double x) const { return velmora::sf_gamma_inc_Q(1.5, z(x)); }
    double guess(velmora::Tail which, double t) const {
        return std::sqrt(2 * velmora::gamma_inc_guess(1.5, t, which) / b);
    }
};

}  // namespace

double maxwell_P(double x, double b, double c) { return velmora::tail_P(MaxwellTails(b, c), x); }

double maxwell_Q(double x, double b, double c) { return velmora::tail_Q(MaxwellTails(b, c), x); }

double maxwell_quantile(double p, double b, double c) {
    return velmora::quantile_of(MaxwellTails(b, c), p, velmora::Tail::kLower);
}

double maxwell_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(MaxwellTails(b, c), q, velmora::Tail::kUpper);
}
