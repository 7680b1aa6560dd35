// Laplace (double-exponential) distribution with location b and scale c:
//   f(x) = exp(-|x - b| / c) / (2 c)  for every real x.
// The distribution and survival functions are both computed directly, each
// from the exponential of the nearer tail; the interval probability is the
// difference of distribution functions.
#include <cmath>
#include <cstddef>

#include "fit_support.h"
#include "goodness_of_fit.h"
#include "scratch.h"
#include "sorting.h"
#include "tail_inverse.h"
#include "velmora.h"

namespace {

// The log density -|x - b|/c - ln(2c), prepared for one (b, c).
struct LaplaceLogDensity {
    double b, c, log_2c;
    LaplaceLogDensity(double b_, double c_) : b(b_), c(c_), log_2c(std::log(2 * c_)) {}
    double operator()(double x) const { return -std::fabs(x - b) / c - log_2c; }
};

// Both fits: the centre (mean or median) goes to *b, the mean absolute
// deviation from it to *c, then the goodness of fit.
double fit_about(const double *data, int num, double centre, double *b, double *c, double *logL) {
    double dev = 0.0;
    for (int i = 0; i < num; ++i) dev += std::fabs(data[i] - centre);
    dev /= num;
    *b = centre;
    *c = dev;
    const double fb = *b, fc = *c;
    return velmora::chi_sqr_adapt_fit(data, num, logL, fb, fc, laplace_int, LaplaceLogDensity(fb, fc));
}

// The sample median: the middle value of the sorted sample, or the mean of
// the two middle values for an even count.  Only those two order statistics
// are selected; the sample is not sorted whole.  An empty sample has only
// the end marker of the sorted copy, the largest finite double, to offer, and
// the mean of two of those overflows to +infinity.
double median(const double *data, int num) {
    constexpr double kEndMarker = 1.7976931348623157e308;
    if (num <= 0) return (kEndMarker + kEndMarker) / 2.0;
    const std::size_t ranks[2] = {static_cast<std::size_t>((num - 1) / 2), static_cast<std::size_t>(num / 2)};
    double mid[2];
    velmora::order_statistics(data, static_cast<std::size_t>(num), ranks, 2, mid);
    if (num % 2 == 0) return (mid[1] + mid[0]) / 2.0;
    return mid[0];
}

}  // namespace

// ---- Operation set ----------------------------------------------------------

double laplace_dev(double b, double c, const gsl_rng *r) {
    // The difference of two standard exponential variates, ln U1 - ln U2.
    const double u1 = gsl_rng_uniform(r);
    const double u2 = gsl_rng_uniform(r);
    return b + c * std::log(u1 / u2);
}

double laplace_pdf(double x, double b, double c) { return std::exp(-std::fabs(x - b) / c) / (2 * c); }

double laplace_lnpdf(double x, double b, double c) { return LaplaceLogDensity(b, c)(x); }

double laplace_cdf(double x, double b, double c) {
    if (b > x) return 0.5 * std::exp(-(b - x) / c);
    return 1.0 - 0.5 * std::exp(-(x - b) / c);
}

double laplace_sdf(double x, double b, double c) {
    if (b > x) return 1.0 - 0.5 * std::exp(-(b - x) / c);
    return 0.5 * std::exp(-(x - b) / c);
}

double laplace_int(double x, double y, double b, double c) { return laplace_cdf(y, b, c) - laplace_cdf(x, b, c); }

double laplace_logL(double b, double c) {
    (void)b;
    return -std::log(2 * c) - 1.0;
}

// ---- Fits -------------------------------------------------------------------

// Moments about the mean.
double laplace_MMfit(const double *data, int num, double *b, double *c, double *logL) try {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) sum += data[i];
    return fit_about(data, num, sum / num, b, c, logL);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// Maximum likelihood: the location is the median, the scale the mean
// absolute deviation from it.
double laplace_fit(const double *data, int num, double *b, double *c, double *logL) try {
    return fit_about(data, num, median(data, num), b, c, logL);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// The tail away from b is half an exponential one, 0.5 exp(-|x - b|/c); the
// tail across b is 1 minus that.  The inverses take the logarithm of twice
// the smaller probability (1 - p is exact for p > 1/2).
struct LaplaceTails : velmora::LineLaw {
    double b, c;
    LaplaceTails(double b_, double c_) : b(b_), c(c_) {}
    bool valid() const { return std::isfinite(b) && velmora::positive_finite(c); }
    double P(double x) const { return b > x ? 0.5 * std::exp((x - b) / c) : 1.0 - 0.5 * std::exp((b - x) / c); }
    double Q(double x) const { return x > b ? 0.5 * std::exp((b - x) / c) : 1.0 - 0.5 * std::exp((x - b) / c); }
    double lower_inverse(double p) const { return p <= 0.5 ? b + c * std::log(2 * p) : b - c * std::log(2 * (1 - p)); }
    double upper_inverse(double q) const { return q <= 0.5 ? b - c * std::log(2 * q) : b + c * std::log(2 * (1 - q)); }
};

}  // namespace

double laplace_P(double x, double b, double c) { return velmora::tail_P(LaplaceTails(b, c), x); }

double laplace_Q(double x, double b, double c) { return velmora::tail_Q(LaplaceTails(b, c), x); }

double laplace_quantile(double p, double b, double c) {
    return velmora::quantile_of(LaplaceTails(b, c), p, velmora::Tail::kLower);
}

double laplace_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(LaplaceTails(b, c), q, velmora::Tail::kUpper);
}
