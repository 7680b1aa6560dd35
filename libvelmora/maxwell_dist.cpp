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
#include "scratch.h"
#include "velmora.h"

namespace {

constexpr double kSqrt2OverPi = 0.7978845608028654;      // sqrt(2/pi)
constexpr double kLnSqrtPiOver2 = 0.2257913526447274;    // ln sqrt(pi/2)
constexpr double kPi = 3.141592653589793;

// The log density 1.5 ln b - ln sqrt(pi/2) + 2 ln x - 0.5 b x x, prepared for
// one b: the leading terms in b alone, and 0.5 b, are taken once.
struct MaxwellLogDensity {
    double head, half_b;
    explicit MaxwellLogDensity(double b) : head(1.5 * std::log(b) - kLnSqrtPiOver2), half_b(0.5 * b) {}
    double operator()(double x) const { return head + 2 * std::log(x) - half_b * x * x; }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double maxwell_dev(double b, double c, const gsl_rng *r) { return chi_dev(3.0, c, r) / std::sqrt(b); }

double maxwell_pdf(double x, double b, double c) {
    (void)c;
    if (x <= 0) return 0.0;
    return std::pow(b, 1.5) * kSqrt2OverPi * x * x * std::exp(-0.5 * b * x * x);
}

double maxwell_lnpdf(double x, double b, double c) {
    (void)c;
    return MaxwellLogDensity(b)(x);
}

double maxwell_cdf(double x, double b, double c) {
    (void)c;
    if (x <= 0) return 0.0;
    return std::erf(std::sqrt(0.5 * b) * x) - std::sqrt(2 * b / kPi) * x * std::exp(-0.5 * b * x * x);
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
