// Gamma distribution with scale b and shape c:
//   f(x) = x^(c-1) exp(-x/b) / (b^c Gamma(c))  for x > 0,
// mean b c, variance c b^2.  The survival function Q(c, x/b) is the one
// computed directly; the distribution function and the interval probability
// are built from it.  The library's one source of gamma variates.
//
// The fits use the sample mean m, the mean logarithm L and logterm = L - ln m
// (<= 0, and 0 only for a sample of equal values).  The maximum-likelihood
// shape solves ln c - psi(c) + logterm = 0; the scale is then b = m / c.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <gsl/gsl_randist.h>

#include "console.h"
#include "fit_support.h"
#include "gamma_equations.h"
#include "gamma_fits.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "law_tails.h"
#include "numeric_support.h"
#include "scratch.h"
#include "velmora.h"

using velmora::evalgammaML;
using velmora::evalgammaML_bayes;
using velmora::evalgammaML_bayes_ref;
using velmora::evalgammaML_minc_opt;
using velmora::log_gamma;
using velmora::mysquare;
using velmora::sf_psi;
using velmora::sf_psi_1;

namespace {

// Shape floor (2^-52, the double epsilon) and ceiling (the largest finite
// float) of the starting values; the largest finite double is the failure
// value of gamma_fit.
constexpr double kShapeFloor = 0x1p-52;
constexpr double kShapeCeiling = 3.4028234663852886e38;
constexpr double kFailure = 1.7976931348623157e308;

// The relative step and equation tolerance (2^-23) and the pass cap of the
// maximum-likelihood and posterior-mode fits.
constexpr double kNewtonTol = 0x1p-23;
constexpr int kNewtonPasses = 500;

// Near-constant sample test factors: gamma_fit (2^-53) and the fits without
// goodness of fit (2^-24).
constexpr double kSimilarFit = 0x1p-53;
constexpr double kSimilarNoStats = 0x1p-24;
static_assert(kShapeFloor == 2.220446049250313e-16 && kNewtonTol == 1.1920928955078125e-07 &&
                  kSimilarFit == 1.1102230246251565e-16 && kSimilarNoStats == 5.960464477539063e-08,
              "powers of two in decimal");

const char kNotPositive[] = "\n ERROR345: gamma distributed data must be > 0.0 ";
const char kNotPositiveFit[] = "\n ERROR345: gamma distributed data must be > 0.0 \n\n";
const char kTooSimilar[] = "\n ERROR349: data are too similar to fit to a gamma distribution \n\n";

// The log density (c - 1) ln(x/b) - x/b - ln b - lgamma(c), prepared for one
// (b, c): ln b and lgamma(c) (or ln(1/b) for c = 1) are taken once.  Below
// the support it is 0.0; at c = 1 it is the exponential's -x/b - ln b, and
// ln(1/b) at x = 0.
struct GammaLogDensity {
    double b, c, c_minus_1, log_b, log_inv_b, lgamma_c;
    GammaLogDensity(double b_, double c_)
        : b(b_), c(c_), c_minus_1(c_ - 1), log_b(std::log(b_)), log_inv_b(c_ == 1 ? std::log(1 / b_) : 0.0),
          lgamma_c(c_ == 1 ? 0.0 : log_gamma(c_)) {}
    double operator()(double x) const {
        if (0 > x) return 0.0;
        if (c == 1) {
            if (x == 0) return log_inv_b;
            return -x / b - log_b;
        }
        // At x = +infinity the density's limit (the formula would give
        // infinity - infinity).
        if (x == INFINITY) return -INFINITY;
        return c_minus_1 * log_ratio(x) - x / b - log_b - lgamma_c;
    }
    // ln(x/b), by parts where x/b is no normal double (tiny x against a
    // large scale) instead of ln 0 = -infinity.
    double log_ratio(double x) const {
        const double t = x / b;
        return std::isnormal(t) || x == 0 ? std::log(t) : std::log(x) - log_b;
    }
};

// The end of every sample fit: adaptive chi-square and log-likelihood.
double gamma_goodness_of_fit(const double *data, int num, double *logL, double b, double c) {
    return velmora::chi_sqr_adapt_fit(data, num, logL, b, c, gamma_int, GammaLogDensity(b, c));
}

// num - 1 as a double, formed without overflow for any int.
double num_minus_1(int num) { return static_cast<double>(static_cast<std::int64_t>(num) - 1); }

// Closed-form (Stacy) estimate from the sample and its sum S:
//   y_i = x_i / (num m),  T = sum ln(y_i) (y_i - 1/num),
//   c = (num - 1) / (num T),  b = m / c.
// The y_i are formed by multiplying with the reciprocal of num m.  When
// log_sum is given, the sum of ln x_i is formed in the same pass.
template <bool kWithLogSum>
void stacy_estimate(const double *data, int num, double sum, double *b, double *c, double *log_sum) {
    const double mean = sum / num;
    const double inv = 1 / (num * mean);
    const double inv_num = 1.0 / num;
    double t = 0.0, l = 0.0;
    for (int i = 0; i < num; ++i) {
        const double y = data[i] * inv;
        t += std::log(y) * (y - inv_num);
        if (kWithLogSum) l += std::log(data[i]);
    }
    if (kWithLogSum) *log_sum = l;
    *c = num_minus_1(num) / (num * t);
    *b = mean / *c;
}

// Raises x to the shape floor or lowers it to the ceiling; NaN stays NaN.
void clamp_start(double *x) {
    if (*x < kShapeFloor)
        *x = kShapeFloor;
    else if (*x > kShapeCeiling)
        *x = kShapeCeiling;
}

// Newton-Raphson on the shape in *c, at most kNewtonPasses counted passes.
// Each pass: eval gives fx, dfx at c; the step d = fx/dfx is taken; a shape
// that falls to the floor or below is replaced by half the shape before the
// pass; the pass stops when the step is small relative to the new shape or,
// with kEquationTest, when |fx| is below the tolerance.  A pass that stops is
// not counted.  Returns the number of counted passes; the last fx and dfx
// are left in *fx and *dfx.
template <bool kEquationTest, class Evaluator>
int shape_newton(double *c, double *fx, double *dfx, Evaluator eval) {
    int passes = 0;
    while (passes < kNewtonPasses) {
        eval(*c, fx, dfx);
        const double d = *fx / *dfx;
        *c = *c - d;
        if (*c <= kShapeFloor) *c = (*c + d) * 0.5;
        if (*c * kNewtonTol > std::fabs(d)) break;
        if (kEquationTest && kNewtonTol > std::fabs(*fx)) break;
        ++passes;
    }
    return passes;
}

// The report of a Newton-Raphson loop that ran out of passes: the sample,
// then the final estimates with the last equation value and derivative.
void report_no_convergence(const double *data, int num, double b, double c, double fx, double dfx,
                           double logterm) {
    velmora::out_printf("\n WARNING02: Newton-Raphson failed to converge in gamma_fit()\n");
    for (int i = 0; i < num; ++i) velmora::out_printf("%3d %f\n", i, data[i]);
    velmora::out_printf("            b             c            fx           dfx        fx/dfx       logterm\n");
    velmora::out_printf("% 10.6e % 10.6e % 10.6e % 10.6e % 10.6e % 10.6e\n", b, c, fx, dfx, fx / dfx, logterm);
    velmora::flush_all();
}

// The data check of the fits without goodness of fit: a value <= 0 or one
// that is not finite ends the process with status 1.  Returns the sum.
double sum_or_exit(const double *data, int num) {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) {
        const double x = data[i];
        if (x <= 0) {
            velmora::err_puts("\n ERROR345: Gamma distributed data must be > 0.0 ");
            velmora::err_puts("\n ERROR345: Aborting calculation \n\n");
            velmora::exit_process(1);
        }
        if (!std::isfinite(x)) {
            velmora::err_printf("\n ERROR346: Gamma distributed data must be finite(!), data[%d] = %f ", i, x);
            velmora::err_puts("\n ERROR346: Aborting calculation \n\n");
            velmora::exit_process(1);
        }
        sum += x;
    }
    return sum;
}

// Sample statistics of the fits without goodness of fit, after the closed
// form has written the starting values.
struct SampleLogStats {
    double sum, log_sum, mean, mean_log, logterm;
};

SampleLogStats log_stats(int num, double sum, double log_sum) {
    SampleLogStats s;
    s.sum = sum;
    s.log_sum = log_sum;
    s.mean = sum / num;
    s.mean_log = log_sum / num;
    s.logterm = s.mean_log - std::log(s.mean);
    return s;
}

// The near-constant sample test of the fits without goodness of fit; on
// success the shape goes to the ceiling and the scale follows from it.
bool too_similar_no_stats(const SampleLogStats &s, double *b, double *c) {
    if (!(std::fabs(s.logterm) < std::fabs((std::log(s.mean) + s.mean_log) * kSimilarNoStats))) return false;
    velmora::err_puts(kTooSimilar);
    *c = kShapeCeiling;
    *b = s.mean / *c;
    return true;
}

// The skeleton of the fits without goodness of fit: the fatal data check, the
// closed-form start with its clamps (the shape, or the shape and the scale),
// the sample statistics and the near-constant test; then Newton passes on the
// shape with the step test only, the scale from the final shape, and the
// non-convergence report.  equation(s, start_scale, shape, fx, dfx) is the
// shape equation, scale_of(s, shape) the scale that goes with a shape.
// Returns false when the near-constant test gave the answer.
enum class StartClamp { kShape, kShapeAndScale };

template <class Equation, class ScaleOf>
bool fit_no_stats(const double *data, int num, double *b, double *c, StartClamp clamp, Equation equation,
                  ScaleOf scale_of) {
    double log_sum;
    const double sum = sum_or_exit(data, num);
    stacy_estimate<true>(data, num, sum, b, c, &log_sum);
    if (clamp == StartClamp::kShapeAndScale) clamp_start(b);
    clamp_start(c);
    const SampleLogStats s = log_stats(num, sum, log_sum);
    if (too_similar_no_stats(s, b, c)) return false;
    const double start_scale = *b;
    double fx, dfx;
    const int passes = shape_newton<false>(
        c, &fx, &dfx, [&](double shape, double *f, double *df) { equation(s, start_scale, shape, f, df); });
    *b = scale_of(s, *c);
    if (passes == kNewtonPasses) report_no_convergence(data, num, *b, *c, fx, dfx, s.logterm);
    return true;
}

}  // namespace

// ---- Operation set ----------------------------------------------------------

double gamma_dev(double b, double c, const gsl_rng *r) {
    // GSL's sampler reduces a shape below 1 by recursion on c + 1, which for a
    // negative shape recurses once per unit and without end for -infinity.
    if (!(c >= 0)) return NAN;
    return gsl_ran_gamma(r, c, b);
}

double gamma_pdf(double x, double b, double c) {
    if (0 > x) return 0.0;
    if (x == 0) return c == 1 ? 1 / b : 0.0;
    if (c == 1) return std::exp(-x / b) / b;
    // exp((c - 1) ln(x/b) - x/b - ln b - lgamma(c)), the log density's terms.
    return std::exp(GammaLogDensity(b, c)(x));
}

double gamma_lnpdf(double x, double b, double c) { return GammaLogDensity(b, c)(x); }

double gamma_cdf(double x, double b, double c) { return 1.0 - gamma_sdf(x, b, c); }

double gamma_sdf(double x, double b, double c) {
    // Below the support nothing lies under x.
    if (x < 0) return 1.0;
    return velmora::sf_gamma_inc_Q(c, x / b);
}

double gamma_int(double x, double y, double b, double c) { return gamma_sdf(x, b, c) - gamma_sdf(y, b, c); }

double gamma_logL(double b, double c) { return -((1 - c) * sf_psi(c) + std::log(b) + log_gamma(c) + c); }

// ---- Moment, closed-form and fixed-shape fits --------------------------------

double gamma_MMfit(const double *data, int num, double *b, double *c, double *logL) try {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) sum += data[i];
    const double mean = sum / num;
    double ss = 0.0;
    for (int i = 0; i < num; ++i) ss += mysquare(data[i] - mean);
    const double var = ss / (num - 1.0);
    *b = var / mean;
    *c = mysquare(mean) / var;
    return gamma_goodness_of_fit(data, num, logL, *b, *c);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double gamma_Stacyfit(const double *data, int num, double *b, double *c, double *logL) try {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) sum += data[i];
    const double mean = sum / num;
    // The scaled values y_i = x_i / (num m), in a copy of the sample.
    velmora::Scratch<double> y(num > 0 ? static_cast<std::size_t>(num) : 0);
    for (int i = 0; i < num; ++i) y[i] = data[i];
    for (int i = 0; i < num; ++i) y[i] /= num * mean;
    const double inv_num = 1.0 / num;
    double t = 0.0;
    for (int i = 0; i < num; ++i) t += std::log(y[i]) * (y[i] - inv_num);
    *c = num_minus_1(num) / (num * t);
    *b = mean / *c;
    return gamma_goodness_of_fit(data, num, logL, *b, *c);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

void gamma_Stacyfit2(const double *data, int num, double *b, double *c) {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) sum += data[i];
    stacy_estimate<false>(data, num, sum, b, c, nullptr);
}

double gamma1_fit(const double *data, int num, double *b, double *c, double *logL) try {
    (void)c;
    double sum = 0.0;
    for (int i = 0; i < num; ++i) {
        if (data[i] <= 0) return velmora::report_invalid_data(kNotPositive);
        sum += data[i];
    }
    const double mean = sum / num;
    *b = mean;
    return gamma_goodness_of_fit(data, num, logL, mean, 1.0);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double gamma_fit_guess(const double *data, int num, double *b, double *c, double *logL) try {
    constexpr int kPasses = 50;
    constexpr double kTol = 1e-10;
    // Zeros are accepted, left out of the log sum and still counted.
    velmora::NonNegativeSums sums;
    if (!velmora::nonnegative_sums(data, num, &sums)) return velmora::report_invalid_data(kNotPositive);
    const double mean = sums.sum / num;
    clamp_start(c);
    const double logterm = sums.log_sum / num - std::log(mean);
    if (std::fabs(logterm) < kShapeFloor) {
        // (Nearly) equal values: the shape would be infinite.  The ceiling
        // stands in for it, and no gamma law is fitted.
        *c = kShapeCeiling;
        *b = mean / *c;
        return velmora::report_unfitted("gamma_fit_guess");
    }
    int passes = 0;
    while (passes < kPasses) {
        double fx, dfx;
        evalgammaML(logterm, *c, &fx, &dfx);
        *c = *c - fx / dfx;
        if (*c < kShapeFloor) {
            *c = kShapeFloor;
            break;
        }
        if (std::fabs(fx) < kTol) break;
        ++passes;
    }
    *b = mean / *c;
    if (passes == kPasses) velmora::out_printf("Newton-Raphson in gamma_fit() bonked, too many iterations: %d\n", passes);
    return velmora::checked_chi_sqr_adapt_fit("gamma_fit_guess", data, num, logL, *b, *c, gamma_int,
                                              GammaLogDensity(*b, *c));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Maximum-likelihood fits ------------------------------------------------

double gamma_fit(const double *data, int num, double *b, double *c, double *logL) try {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) {
        if (data[i] <= 0) return velmora::report_invalid_data(kNotPositiveFit, kFailure);
        sum += data[i];
    }
    const double mean = sum / num;
    // The closed-form start, with the log sum taken in the same pass.
    double log_sum;
    stacy_estimate<true>(data, num, sum, b, c, &log_sum);
    clamp_start(c);
    const double mean_log = log_sum / num;
    const double log_mean = std::log(mean);
    const double logterm = mean_log - log_mean;
    if (std::fabs(logterm) < std::fabs(log_mean + mean_log) * kSimilarFit) {
        velmora::err_puts(kTooSimilar);
        *c = kFailure;
        *b = kShapeFloor;
        return kFailure;
    }
    double fx, dfx;
    const int passes = shape_newton<true>(c, &fx, &dfx, [logterm](double s, double *f, double *df) {
        evalgammaML(logterm, s, f, df);
    });
    *b = mean / *c;
    if (passes == kNewtonPasses) report_no_convergence(data, num, *b, *c, fx, dfx, logterm);
    return gamma_goodness_of_fit(data, num, logL, *b, *c);
}
VELMORA_ALLOCATION_GUARD(kFailure)

bool velmora::gamma_ml_estimates(const double *data, int num, double *b, double *c) {
    return fit_no_stats(
        data, num, b, c, StartClamp::kShape,
        [](const SampleLogStats &s, double, double shape, double *f, double *df) {
            evalgammaML(s.logterm, shape, f, df);
        },
        [](const SampleLogStats &s, double shape) { return s.mean / shape; });
}

void gamma_fit_no_stats(const double *data, int num, double *b, double *c) {
    velmora::gamma_ml_estimates(data, num, b, c);
}

void evalgammaEM(double mean_log, double b, double c, double *fx, double *dfx) {
    *fx = mean_log - sf_psi(c) - std::log(b);
    *dfx = -sf_psi_1(c);
}

// ---- Posterior-mode fits ------------------------------------------------------

void gamma_bayes_fit_no_stats(const double *data, int num, double *b, double *c) {
    fit_no_stats(
        data, num, b, c, StartClamp::kShapeAndScale,
        [](const SampleLogStats &s, double, double shape, double *f, double *df) {
            evalgammaML_bayes(s.logterm, shape, f, df);
        },
        [](const SampleLogStats &s, double shape) { return s.mean / (1 + shape); });
}

bool velmora::gamma_bayes_ref_estimates(const double *data, int num, double *b, double *c) {
    // The shape is solved at the closed-form scale; the scale follows after.
    return fit_no_stats(
        data, num, b, c, StartClamp::kShapeAndScale,
        [num](const SampleLogStats &s, double start_scale, double shape, double *f, double *df) {
            evalgammaML_bayes_ref(s.log_sum, start_scale, shape, num, f, df);
        },
        [num](const SampleLogStats &s, double shape) { return s.sum / (num * shape + 1); });
}

void gamma_bayes_ref_fit_no_stats(const double *data, int num, double *b, double *c) {
    velmora::gamma_bayes_ref_estimates(data, num, b, c);
}

// ---- Bounded-shape and histogram fits ------------------------------------------

double gamma_minc_fit(const double *data, int num, double *b, double *c, double minc, double *logL) try {
    constexpr int kPasses = 50;
    constexpr double kTol = 1e-8;
    velmora::NonNegativeSums sums;
    if (!velmora::nonnegative_sums(data, num, &sums)) return velmora::report_invalid_data(kNotPositive);
    const double mean = sums.sum / num;
    double ss = 0.0;
    for (int i = 0; i < num; ++i) ss += mysquare(data[i] - mean);
    const double var = ss / num_minus_1(num);
    const double moment_shape = mysquare(mean) / var;
    *c = moment_shape;
    const double logterm = sums.log_sum / num - std::log(mean);
    int passes = 0;
    while (passes < kPasses) {
        double fx, dfx;
        evalgammaML(logterm, *c, &fx, &dfx);
        if (std::fabs(fx) < kTol) break;
        *c = *c - fx / dfx;
        if (*c <= 0) *c = (fx / dfx + *c) * 0.5;
        ++passes;
    }
    if (passes == kPasses) *c = moment_shape;
    if (*c < minc) *c = minc;
    *b = mean / *c;
    return gamma_goodness_of_fit(data, num, logL, *b, *c);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double gamma_minc_opt_fit(const double *data, int num, double *b, double *c, double minc, double *logL) try {
    constexpr int kPasses = 20;
    constexpr double kTol = 1e-8;
    velmora::NonNegativeSums sums;
    if (!velmora::nonnegative_sums(data, num, &sums)) return velmora::report_invalid_data(kNotPositive);
    const double mean = sums.sum / num;
    // The shape is written c = minc + s^2 so that no step can take it below minc.
    double s = minc >= *c ? 0.01 : std::sqrt(*c - minc);
    const double logterm = sums.log_sum / num - std::log(mean);
    // The equation is not evaluated yet: the quotient is shown as not a number.
    velmora::out_printf("% 10.6e % 10.6e % 10.6e % 10.6e\n", s, 0.0, 0.0, 0.0 / 0.0);
    for (int passes = 0; passes < kPasses; ++passes) {
        double fx, dfx;
        evalgammaML_minc_opt(logterm, minc, s, &fx, &dfx);
        if (std::fabs(fx) < kTol) break;
        s = s - fx / dfx;
        velmora::out_printf("% 10.6e % 10.6e % 10.6e % 10.6e\n", s, fx, dfx, fx / dfx);
    }
    *c = s * s + minc;
    *b = mean / *c;
    return gamma_goodness_of_fit(data, num, logL, *b, *c);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double gamma_histfit(const double *xbin, const double *counts, int nbins, double *b, double *c, double *logL) {
    constexpr int kPasses = 200;
    constexpr double kTol = 1e-8;
    double weight = 0.0;
    for (int i = 0; i < nbins; ++i) weight += counts[i];
    double wsum = 0.0;
    for (int i = 0; i < nbins; ++i) wsum += xbin[i] * counts[i];
    const double mean = wsum / weight;
    double wss = 0.0;
    for (int i = 0; i < nbins; ++i) wss += counts[i] * mysquare(xbin[i] - mean);
    const double var = wss / weight;
    // Moment estimates: the start, and the answer when the iteration fails.
    const double moment_scale = var / mean;
    const double moment_shape = mysquare(mean) / var;
    *b = moment_scale;
    *c = moment_shape;
    SCREAMF(*b);
    SCREAMF(*c);
    // Bins at position 0 are left out of the weighted log sum.
    double wlog = 0.0;
    for (int i = 0; i < nbins; ++i)
        if (xbin[i] != 0) wlog += counts[i] * std::log(xbin[i]);
    const double logterm = wlog / weight - std::log(mean);
    int passes = 0;
    while (passes < kPasses) {
        double fx, dfx;
        evalgammaML(logterm, *c, &fx, &dfx);
        if (std::fabs(fx) < kTol) break;
        *c = *c - fx / dfx;
        ++passes;
    }
    *b = mean / *c;
    if (passes == kPasses) {
        *b = moment_scale;
        *c = moment_shape;
    }
    SCREAMF(*b);
    SCREAMF(*c);
    return chi_sqr_hist(xbin, counts, nbins, logL, *b, *c, gamma_pdf, gamma_lnpdf, gamma_int);
}

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// The regularised incomplete gamma functions P(c, x/b) and Q(c, x/b), each
// computed directly (unlike gamma_cdf, which is 1 - Q).
struct GammaTails : velmora::PositiveLaw {
    double b, c;
    GammaTails(double b_, double c_) : b(b_), c(c_) {}
    bool valid() const { return velmora::positive_finite(b) && velmora::positive_finite(c); }
    double P(double x) const { return velmora::sf_gamma_inc_P(c, x / b); }
    double Q(double x) const { return velmora::sf_gamma_inc_Q(c, x / b); }
    double guess(velmora::Tail which, double t) const { return b * velmora::gamma_inc_guess(c, t, which); }
};

}  // namespace

double gamma_P(double x, double b, double c) { return velmora::tail_P(GammaTails(b, c), x); }

double gamma_Q(double x, double b, double c) { return velmora::tail_Q(GammaTails(b, c), x); }

double gamma_quantile(double p, double b, double c) {
    return velmora::quantile_of(GammaTails(b, c), p, velmora::Tail::kLower);
}

double gamma_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(GammaTails(b, c), q, velmora::Tail::kUpper);
}
