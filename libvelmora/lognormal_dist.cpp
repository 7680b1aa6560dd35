// Lognormal distribution: b = mu, the mean of ln X, and c = sigma, the
// standard deviation of ln X (not its variance):
//   f(x) = exp(-(ln x - mu)^2 / (2 sigma^2)) / (sigma x sqrt(2 pi))  for x > 0.
// The distribution function is the one computed directly, from erf; the
// survival function and the interval probability are built from it.
#include <cmath>
#include <cstddef>

#include "fit_support.h"
#include "goodness_of_fit.h"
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
struct LognormalLogDensity {
    double b, c, abs_c;
    LognormalLogDensity(double b_, double c_) : b(b_), c(c_), abs_c(std::fabs(c_)) {}
    double operator()(double x, double log_x) const {
        const double t = (log_x - b) / c;
        return -std::log(abs_c * x) - kLogSqrt2Pi - mysquare(t) / 2.0;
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

double lognormal_pdf(double x, double b, double c) {
    if (x <= 0) return 0.0;
    const double t = (std::log(x) - b) / c;
    return std::exp(-0.5 * t * t) / (std::fabs(c) * x * kSqrt2Pi);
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
