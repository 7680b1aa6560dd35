// Lognormal distribution: b = mu, the mean of ln X, and c = sigma, the
// standard deviation of ln X (not its variance):
//   f(x) = exp(-(ln x - mu)^2 / (2 sigma^2)) / (sigma x sqrt(2 pi))  for x > 0.
// The distribution function is the one computed directly, from erf; the
// survival function and the interval probability are built from it.
#include <cmath>
#include <cstddef>

#include "fit_support.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "law_tails.h"
#include "numeric_support.h"
#include "scratch.h"
#include "velmora.h"

using velmora::mysquare;

namespace {

constexpr double kSqrt2Pi = 2.5066282746310002;     // sqrt(2 pi)
constexpr double kLogSqrt2Pi = 0.9189385332046727;  // ln sqrt(2 pi)
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kTwoPiE = 17.079468445347132;  // 2 pi e

// A working generator rejects a pair of the polar method with probability
// 1 - pi/4; this many rejections in a row only come from a generator that is
// stuck (one that always returns 0 or 0.5, say).
constexpr int kPolarAttempts = 1000;

// The log density -ln(|c| x) - ln sqrt(2 pi) - t^2/2 with t = (ln x - b)/c,
// prepared for one (b, c) (|c| is taken once).  No support test.  A fit that
// already holds ln x passes it in.
//
// Where |c| x is no normal double (tiny x, tiny sigma) its logarithm is taken
// by parts, ln |c| + ln x, instead of ln 0 = -infinity.
struct LognormalLogDensity {
    double b, c, abs_c;
    LognormalLogDensity(double b_, double c_) : b(b_), c(c_), abs_c(std::fabs(c_)) {}
    double operator()(double x, double log_x) const {
        const double t = (log_x - b) / c;
        const double cx = abs_c * x;
        const double log_cx = std::isnormal(cx) ? std::log(cx) : std::log(abs_c) + log_x;
        return -log_cx - kLogSqrt2Pi - mysquare(t) / 2.0;
    }
    double operator()(double x) const { return (*this)(x, std::log(x)); }
};

const char kNegativeData[] = "\n ERROR345: lognormal data must be > 0.0 ";

}  // namespace

// ---- Operation set ----------------------------------------------------------

double lognormal_dev(double b, double c, const gsl_rng *r) {
    // Polar method: a point drawn uniformly in the unit disc (its centre
    // excluded) gives the standard normal z.
    for (int attempt = 0; attempt < kPolarAttempts; ++attempt) {
        const double u = 2 * gsl_rng_uniform(r) - 1.0;
        const double v = 2 * gsl_rng_uniform(r) - 1.0;
        const double s = u * u + v * v;
        if (s > 1.0 || s == 0) continue;
        const double z = u * std::sqrt(-2.0 * std::log(s) / s);
        return std::exp(b + c * z);
    }
    return NAN;  // the generator never left the square's corners
}

// The written quotient is kept wherever its numerator and denominator are
// normal doubles; elsewhere (tiny x, where |c| x underflows and the quotient
// becomes 0/0) the density is the exponential of the log density.
double lognormal_pdf(double x, double b, double c) {
    if (x <= 0) return 0.0;
    const double t = (std::log(x) - b) / c;
    const double num = std::exp(-0.5 * t * t), cx = std::fabs(c) * x, den = cx * kSqrt2Pi;
    if (std::isnormal(num) && std::isnormal(cx) && std::isnormal(den)) return num / den;
    return std::exp(LognormalLogDensity(b, c)(x));
}

double lognormal_lnpdf(double x, double b, double c) { return LognormalLogDensity(b, c)(x); }

double lognormal_cdf(double x, double b, double c) {
    if (x <= 0) return 0.0;
    return (std::erf((std::log(x) - b) / (c * kSqrt2)) + 1.0) * 0.5;
}

double lognormal_sdf(double x, double b, double c) {
    if (x <= 0) return 1.0;
    return 1.0 - lognormal_cdf(x, b, c);
}

double lognormal_int(double x, double y, double b, double c) {
    if (x <= 0) return lognormal_cdf(y, b, c);
    return lognormal_cdf(y, b, c) - lognormal_cdf(x, b, c);
}

double lognormal_logL(double b, double c) { return -(b + 0.5 * std::log(mysquare(c) * kTwoPiE)); }

// ---- Fit --------------------------------------------------------------------

// The moments of the logarithms.  A datum of exactly 0 counts as one whose
// logarithm is 0: it adds nothing to the sum, still counts in num, and its
// squared deviation is mu^2.
double lognormal_fit(const double *data, int num, double *b, double *c, double *logL) try {
    // ln x_i, taken once for both sums and the log-likelihood.  A zero datum
    // holds 0 here, for the sums; the log density takes its own ln 0.
    velmora::Scratch<double> logs(num > 0 ? static_cast<std::size_t>(num) : 0);
    double sum = 0.0;
    for (int i = 0; i < num; ++i) {
        const double x = data[i];
        if (x == 0) {
            logs[i] = 0.0;
            continue;
        }
        if (x < 0) return velmora::report_invalid_data(kNegativeData);
        logs[i] = std::log(x);
        sum += logs[i];
    }
    const double mu = sum / num;
    double ss = 0.0;
    for (int i = 0; i < num; ++i) ss += mysquare(logs[i] - mu);
    const double var = ss / (num - 1.0);
    *b = mu;
    *c = std::sqrt(var);
    const double fb = *b, fc = *c;
    const double chi = velmora::adaptive_chi_square(data, num, 0, fb, fc, lognormal_int);
    const LognormalLogDensity lnpdf(fb, fc);
    *logL = velmora::log_likelihood_at(
        [&](int i) {
            const double x = data[i];
            return x == 0 ? lnpdf(x) : lnpdf(x, logs[i]);
        },
        num);
    return chi;
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// The standard normal tails at z = (ln x - b)/c, and the inverses
// exp(b + c z) from the standard normal quantiles.  Both ways the
// logarithmic scale is carried with the remainders of its roundings: an ulp
// of ln x would cost |ln x| |z|/c ulps of the tail, and an ulp of b + c z
// |b + c z| ulps of x.
struct LognormalTails : velmora::PositiveLaw {
    double b, c;
    LognormalTails(double b_, double c_) : b(b_), c(c_) {}
    bool valid() const { return std::isfinite(b) && velmora::positive_finite(c); }
    // z = (ln x - b)/c with its remainder.
    velmora::Split z(double x) const {
        double l_lo;
        const double l = velmora::log_split(x, &l_lo);
        const double d = l - b;
        const double z = d / c;
        return {z, (std::fma(-z, c, d) + (velmora::difference_error(l, b, d) + l_lo)) / c};
    }
    double P(double x) const { return velmora::std_normal_P(z(x)); }
    double Q(double x) const { return velmora::std_normal_Q(z(x)); }
    double at(double t, velmora::Tail which) const {
        double z_lo;
        const double z = velmora::std_normal_quantile(t, which, &z_lo);
        const double cz = c * z;
        const double s = b + cz;
        const double s_lo = velmora::difference_error(b, -cz, s) + (std::fma(c, z, -cz) + c * z_lo);
        const double x = std::exp(s);
        return std::isfinite(s_lo) ? x + x * s_lo : x;
    }
    double lower_inverse(double p) const { return at(p, velmora::Tail::kLower); }
    double upper_inverse(double q) const { return at(q, velmora::Tail::kUpper); }
};

}  // namespace

double lognormal_P(double x, double b, double c) { return velmora::tail_P(LognormalTails(b, c), x); }

double lognormal_Q(double x, double b, double c) { return velmora::tail_Q(LognormalTails(b, c), x); }

double lognormal_quantile(double p, double b, double c) {
    return velmora::quantile_of(LognormalTails(b, c), p, velmora::Tail::kLower);
}

double lognormal_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(LognormalTails(b, c), q, velmora::Tail::kUpper);
}
