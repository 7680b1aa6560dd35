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

#include "console.h"
#include "fit_support.h"
#include "gamma_fits.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "invgamma_equations.h"
#include "law_tails.h"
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

// The end of every fit: adaptive chi-square and log-likelihood, unless the
// estimates are not finite or the log-likelihood is NaN or +infinity, which
// the fit named `fit` reports as a sample it cannot fit.
double invgamma_goodness_of_fit(const char *fit, const double *data, int num, double *logL, double b, double c) {
    return velmora::checked_chi_sqr_adapt_fit(fit, data, num, logL, b, c, invgamma_int, InvgammaLogDensity(b, c));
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

// ---- Maximum-likelihood fits ------------------------------------------------

namespace {

const char kNegativeData[] = "\n ERROR345: inverse gamma distributed data must be >= 0.0 ";
const char kNotPositive[] = "\n ERROR345: inverse gamma distributed data must be > 0.0 ";

// Sums over the positive values of a sample on the support x >= 0: zeros are
// counted apart and left out.
struct PositiveSums {
    double log_sum = 0.0, inv_sum = 0.0;
    int zeros = 0;
};

// One pass in the sample's order; false at the first value that is neither
// positive nor exactly 0 (a negative value or a NaN).
bool positive_sums(const double *data, int num, PositiveSums *out) {
    PositiveSums s;
    for (int i = 0; i < num; ++i) {
        const double x = data[i];
        if (x > 0) {
            s.log_sum += std::log(x);
            s.inv_sum += 1 / x;
        } else if (x == 0) {
            ++s.zeros;
        } else {
            return false;
        }
    }
    *out = s;
    return true;
}

// The moment estimate of the shape from the reciprocals of the positive
// values, whose mean is m: m^2 over their unbiased variance.
double reciprocal_moment_shape(const double *data, int num, int n, double m) {
    double ss = 0.0;
    for (int i = 0; i < num; ++i)
        if (data[i] > 0) ss += mysquare(1 / data[i] - m);
    return mysquare(m) / (ss / minus_1(n));
}

}  // namespace

double invgamma_fit(const double *data, int num, double *b, double *c, double *logL) try {
    constexpr int kPasses = 300;
    constexpr double kTol = 1e-9;
    PositiveSums s;
    if (!positive_sums(data, num, &s)) return velmora::report_invalid_data(kNegativeData);
    const int n = num - s.zeros;
    const double L = s.log_sum / n;
    const double m = s.inv_sum / n;
    const double H = n / s.inv_sum;
    double shape = reciprocal_moment_shape(data, num, n, m);
    double scale = shape * H;
    *c = shape;
    *b = scale;
    int pass = 0;
    for (; pass < kPasses; ++pass) {
        double fx, dfx;
        evalinvgammaML(L, H, shape, &fx, &dfx);
        const double step = fx / dfx;
        if (std::fabs(fx) < kTol && std::fabs(step) < kTol) break;
        shape = shape - step;
        if (shape <= 0) shape = 0.1;
        scale = shape * H;
        *c = shape;
        *b = scale;
    }
    if (pass == kPasses) velmora::out_line("\n\n ERROR543: Newton-Raphson ML fit in invgamma_fit() did not converge.");
    return invgamma_goodness_of_fit("invgamma_fit", data, num, logL, scale, shape);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

void evalinvgammaML2(int num, double S, double b, double c, double *fx, double *dfx) {
    *fx = num * std::log(b) - S - num * velmora::sf_psi(c);
    // -num formed wide, so that it cannot overflow.
    *dfx = static_cast<double>(-static_cast<std::int64_t>(num)) * velmora::sf_psi_1(c);
}

// ---- Gamma fits of the reciprocals ------------------------------------------------

namespace {

// Which values of the sample have their reciprocals handed to the gamma fit.
enum class Reciprocals {
    kEvery,             // every value, unscreened
    kPositive,          // the values > 0, the others skipped silently
    kPositiveReported,  // the values > 0, each other one reported; at most one left ends the process
};

// Fills r with the reciprocals the screening keeps and returns their number.
int fill_reciprocals(const double *data, int num, Reciprocals which, double *r) {
    int k = 0;
    for (int i = 0; i < num; ++i) {
        const double x = data[i];
        if (which == Reciprocals::kEvery || x > 0) {
            r[k++] = 1 / x;
        } else if (which == Reciprocals::kPositiveReported) {
            velmora::err_puts("\n WARNING345: Inverse gamma distributed data must be > 0.0 ");
            velmora::err_printf("\n WARNING345: Continuing but omitting data[%d] = %e \n\n", i, x);
        }
    }
    if (which == Reciprocals::kPositiveReported && k <= 1) {
        velmora::err_printf("\n ERROR346: Number of data points > 0.0 is only %d ", k);
        velmora::err_puts("\n ERROR346: Aborting calculation \n\n");
        velmora::exit_process(1);
    }
    return k;
}

// What the gamma fit made of the reciprocals: an answer; a rejection (the
// result -1.0 of a gamma fit with a goodness of fit, which a failed
// allocation gives too), its scale then not set; or a sample it cannot fit,
// which it has reported with its own line.
enum class GammaAnswer { kFitted, kRejected, kUnfitted };

// A gamma fit whose only failure is a rejection.
GammaAnswer answer_of(double gamma_result) {
    return gamma_result == velmora::kInvalidDataResult ? GammaAnswer::kRejected : GammaAnswer::kFitted;
}

// The shape of invgamma1_fit.
constexpr double kUnitShape = 1.0;

// The skeleton of the fits on the reciprocals: the gamma fit fit(r, k, &scale)
// runs on the k reciprocals, writes the gamma scale, and the gamma shape
// wherever it keeps it (its log-likelihood, of the reciprocals, into a local
// that the goodness of fit would overwrite), and gives its GammaAnswer; *shape is the shape that
// goes on to the goodness of fit.  When the gamma fit rejects the reciprocals
// (its scale is then not set), nothing is written here either and the result
// is -1.0.  Otherwise the inverse gamma scale is the reciprocal of the gamma
// scale; a sample the gamma fit could not fit gives NaN (its line said why),
// and any other ends with the goodness of fit on the caller's whole sample.
template <class GammaFit>
double fit_on_reciprocals(const char *name, const double *data, int num, double *b, double *logL,
                          Reciprocals which, const double *shape, GammaFit fit) {
    double scale;
    GammaAnswer answer;
    {
        velmora::Scratch<double> r(num > 0 ? static_cast<std::size_t>(num) : 0);
        const int k = fill_reciprocals(data, num, which, r.get());
        answer = fit(r.get(), k, &scale);
        if (answer == GammaAnswer::kRejected) return velmora::kInvalidDataResult;
    }
    *b = 1 / scale;
    if (answer == GammaAnswer::kUnfitted) return velmora::kUnfittedResult;
    return invgamma_goodness_of_fit(name, data, num, logL, *b, *shape);
}

}  // namespace

double invgamma_gamma_fit(const double *data, int num, double *b, double *c, double *logL) try {
    return fit_on_reciprocals("invgamma_gamma_fit", data, num, b, logL, Reciprocals::kPositiveReported, c,
                              [c](const double *r, int k, double *scale) {
                                  return velmora::gamma_ml_estimates(r, k, scale, c) ? GammaAnswer::kFitted
                                                                                     : GammaAnswer::kUnfitted;
                              });
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double invgamma1_fit(const double *data, int num, double *b, double *c, double *logL) try {
    return fit_on_reciprocals("invgamma1_fit", data, num, b, logL, Reciprocals::kPositive, &kUnitShape,
                              [c](const double *r, int k, double *scale) {
                                  double gamma_logL;
                                  return answer_of(gamma1_fit(r, k, scale, c, &gamma_logL));
                              });
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double invgamma_fit_guess(const double *data, int num, double *b, double *c, double *logL) try {
    return fit_on_reciprocals("invgamma_fit_guess", data, num, b, logL, Reciprocals::kEvery, c,
                              [c](const double *r, int k, double *scale) {
                                  // gamma_fit_guess reports a sample it cannot fit with NaN.
                                  double gamma_logL;
                                  const double result = gamma_fit_guess(r, k, scale, c, &gamma_logL);
                                  return std::isnan(result) ? GammaAnswer::kUnfitted : answer_of(result);
                              });
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double invgamma_bayes_fit(const double *data, int num, double *b, double *c, double *logL) try {
    return fit_on_reciprocals("invgamma_bayes_fit", data, num, b, logL, Reciprocals::kPositiveReported, c,
                              [c](const double *r, int k, double *scale) {
                                  return velmora::gamma_bayes_ref_estimates(r, k, scale, c) ? GammaAnswer::kFitted
                                                                                            : GammaAnswer::kUnfitted;
                              });
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- EM fits of samples whose nsmall smallest values lie below a threshold ----------

namespace {

// The smallest normal double: observed values of invgamma_EMsmall_fit must lie above it.
constexpr double kSmallestNormal = 2.2250738585072014e-308;

// The relative change of the scale that ends the fixed-shape updates (2^-23)
// and their cap.
constexpr double kScaleTol = 1.1920928955078125e-07;
constexpr int kScaleUpdates = 100;

// Every EM fit needs 0 <= nsmall < num, so that the threshold is an observed
// value.  Otherwise a one-line message and false.
bool valid_split(const char *fit, int num, int nsmall) {
    if (nsmall >= 0 && nsmall < num) return true;
    velmora::err_printf("\n ERROR457: %s() needs 0 <= nsmall < num, not nsmall = %d with num = %d \n", fit, nsmall,
                 num);
    return false;
}

// What becomes of an observed value that is not > 0.
enum class BadObserved { kEndProcess, kOmit };

// The sum of 1/y over y[from .. to - 1], the observed values; a value not > 0
// is reported with its position and either ends the process or is left out.
double observed_reciprocal_sum(const double *y, int from, int to, BadObserved bad) {
    double sum = 0.0;
    for (int i = from; i < to; ++i) {
        if (y[i] > 0) {
            sum += 1 / y[i];
            continue;
        }
        velmora::err_puts("\n WARNING456: Inverse gamma distributed data must be > 0.0 ");
        if (bad == BadObserved::kEndProcess) {
            velmora::err_printf("\n WARNING456: NOT Continuing but omitting data[%d] = %e; chi^2 will be wrong \n\n", i,
                         y[i]);
            velmora::exit_process(1);
        }
        velmora::err_printf("\n WARNING456: Continuing but omitting data[%d] = %e; chi^2 will be wrong \n\n", i, y[i]);
    }
    return sum;
}

// The updates of the scale for a fixed shape: b = update(b), stored after
// each, until the change is small relative to the new b (at most 100).
template <class Update>
void fixed_shape_updates(double *b, Update update) {
    double scale = *b;
    for (int i = 0; i < kScaleUpdates; ++i) {
        const double previous = scale;
        scale = update(scale);
        *b = scale;
        if (std::fabs(scale * kScaleTol) > std::fabs(scale - previous)) break;
    }
}

// The skeleton of the fixed-shape fits of a sample in ascending order: the
// observed values are data[nsmall .. num - 1] and the threshold is
// data[nsmall]; update(b, x, sum) is the new scale from the sum of the
// observed reciprocals.
template <class Update>
double fixed_shape_fit(const char *fit, const double *data, int num, int nsmall, double *b, BadObserved bad,
                       Update update) {
    if (!valid_split(fit, num, nsmall)) return velmora::kInvalidDataResult;
    const double sum = observed_reciprocal_sum(data, nsmall, num, bad);
    const double x = data[nsmall];
    fixed_shape_updates(b, [&](double scale) { return update(scale, x, sum); });
    return 0.0;
}

}  // namespace

double invgamma_fixed_c_EM_fit(const double *data, int num, int nsmall, double *b, double c, double *logL) {
    (void)logL;
    return fixed_shape_fit("invgamma_fixed_c_EM_fit", data, num, nsmall, b, BadObserved::kEndProcess,
                           [num, nsmall, c](double scale, double x, double sum) {
                               return num * c / (nsmall * ExpInvXn(scale, c, x) + sum);
                           });
}

double invgamma_fixed_c_EM_fit_bayes(const double *data, int num, int nsmall, double *b, double c, double *logL) {
    (void)logL;
    // The prior density 1/b takes one from the numerator.
    return fixed_shape_fit("invgamma_fixed_c_EM_fit_bayes", data, num, nsmall, b, BadObserved::kOmit,
                           [num, nsmall, c](double scale, double x, double sum) {
                               return (num * c - 1.0) / (nsmall * ExpInvXn(scale, c, x) + sum);
                           });
}

double invgamma_fixed_c_ML_fit(const double *data, int num, int nsmall, double *b, double c, double *logL) {
    (void)logL;
    // The threshold itself stands in for each small value's reciprocal.
    return fixed_shape_fit("invgamma_fixed_c_ML_fit", data, num, nsmall, b, BadObserved::kEndProcess,
                           [num, nsmall, c](double, double x, double sum) { return num * c / (nsmall * x + sum); });
}

double invgamma_fixed_c_EM_fit_old(const double *data, int num, int nsmall, double *b, double c, double *logL) try {
    if (!valid_split("invgamma_fixed_c_EM_fit_old", num, nsmall)) return velmora::kInvalidDataResult;
    // The largest num - nsmall values, first in a descending copy, are the observed ones.
    velmora::Scratch<double> y(static_cast<std::size_t>(num));
    for (int i = 0; i < num; ++i) y[i] = data[i];
    velmora::sort_descending(y.get(), static_cast<std::size_t>(num));
    const int observed = num - nsmall;
    const double sum = observed_reciprocal_sum(y.get(), 0, observed, BadObserved::kOmit);
    const double x = y[observed - 1];
    fixed_shape_updates(b, [&](double scale) { return num * c / (nsmall * ExpInvXn(scale, c, x) + sum); });
    return invgamma_goodness_of_fit("invgamma_fixed_c_EM_fit_old", y.get(), observed, logL, *b, c);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double invgamma_EMsmall_fit(const double *data, int num, int nsmall, double *b, double *c, double *logL) try {
    (void)logL;
    constexpr int kPasses = 500;
    constexpr double kTol = 1e-6;
    if (!valid_split("invgamma_EMsmall_fit", num, nsmall)) return velmora::kInvalidDataResult;
    velmora::Scratch<double> y(static_cast<std::size_t>(num));
    for (int i = 0; i < num; ++i) y[i] = data[i];
    velmora::sort_descending(y.get(), static_cast<std::size_t>(num));
    // Sums over the observed values; from the first one that is not above the
    // smallest normal double on, every value counts as small.
    double log_sum = 0.0, inv_sum = 0.0;
    for (int i = 0; i < num - nsmall; ++i) {
        if (!(y[i] > kSmallestNormal)) {
            velmora::err_puts("\n ERROR348: inverse gamma distributed data must be >= 0.0 \n\n");
            nsmall = num - i;
            break;
        }
        log_sum += std::log(y[i]);
        inv_sum += 1 / y[i];
    }
    if (nsmall == num) {
        velmora::err_printf("\n ERROR457: invgamma_EMsmall_fit() has no observed value > %.17g \n", kSmallestNormal);
        return velmora::kInvalidDataResult;
    }
    const double x = y[num - nsmall - 1];
    velmora::flush_all();
    double scale = *b, shape = *c, fx = 0, dfx = 1, step = 0;
    int pass = 0;
    for (; pass < kPasses; ++pass) {
        // E-step: the small values' expected reciprocal and logarithm.
        const double e_inv = ExpInvXn(scale, shape, x);
        const double e_log = ExpLogXn(scale, shape, x);
        const double L = (nsmall * e_log + log_sum) / num;
        const double H = num / (nsmall * e_inv + inv_sum);
        // One Newton step on the shape.
        evalinvgammaML(L, H, shape, &fx, &dfx);
        step = fx / dfx;
        if (std::fabs(fx) < kTol && std::fabs(step) < kTol) break;
        shape = shape - step;
        if (shape <= 0) shape = 0.1;
        scale = shape * H;
        *c = shape;
        *b = scale;
    }
    if (pass == kPasses) {
        velmora::out_printf("\n\n>->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->");
        velmora::out_line("\n ERROR545: Newton-Raphson ML fit in invgamma_EMsmall_fit() did not converge.");
        velmora::out_printf("\n                b             c            fx           dfx        fx/dfx");
        velmora::out_printf("\n %3d % 10.6e % 10.6e % 10.6e % 10.6e % 10.6e ", pass, scale, shape, fx, dfx, step);
        velmora::out_line("\n>->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->\n");
    }
    return 0.0;
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Bounded-shape fits of the reciprocals --------------------------------------

double invgamma_minc_fit(const double *data, int num, double *b, double *c, double minc, double *logL) try {
    return fit_on_reciprocals("invgamma_minc_fit", data, num, b, logL, Reciprocals::kEvery, c,
                              [c, minc](const double *r, int k, double *scale) {
                                  double gamma_logL;
                                  return answer_of(gamma_minc_fit(r, k, scale, c, minc, &gamma_logL));
                              });
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double invgamma_minc_opt_fit(const double *data, int num, double *b, double *c, double minc, double *logL) try {
    return fit_on_reciprocals("invgamma_minc_opt_fit", data, num, b, logL, Reciprocals::kEvery, c,
                              [c, minc](const double *r, int k, double *scale) {
                                  double gamma_logL;
                                  return answer_of(gamma_minc_opt_fit(r, k, scale, c, minc, &gamma_logL));
                              });
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Constrained fits ------------------------------------------------------------

namespace {

const char kRow[] = "% 10.6e % 10.6e % 10.6e % 10.6e % 10.6e\n";

}  // namespace

double invgamma_mode_fit(const double *data, int num, double *b, double *c, double mode, double *logL) try {
    constexpr int kPasses = 40;
    constexpr double kTol = 1e-9;
    double sum = 0.0, log_sum = 0.0, inv_sum = 0.0;
    for (int i = 0; i < num; ++i) {
        const double x = data[i];
        if (!(x > 0)) return velmora::report_invalid_data(kNotPositive);
        sum += x;
        log_sum += std::log(x);
        inv_sum += 1 / x;
    }
    const double mean = sum / num, L = log_sum / num, V = inv_sum / num, M = mode;
    // The law whose mean is the sample mean and whose mode is M.
    double scale = mean > M ? 2 * M * mean / (mean - M) : 1.0;
    double shape = scale > M ? (scale - M) / M : 1.0;
    *b = scale;
    *c = shape;
    double fx = 0, dfx = 1, step = 0;
    int updates = 0;
    for (; updates < kPasses; ++updates) {
        velmora::out_printf(kRow, scale, shape, fx, dfx, step);
        velmora::evalinvgammaML_mode(L, V, scale, M, &fx, &dfx);
        step = fx / dfx;
        if (std::fabs(fx) < kTol && std::fabs(step) < kTol) break;
        scale = scale - step;
        if (scale <= 0) scale = 0.1;
        shape = scale > M ? (scale - M) / M : 1.0;
        *b = scale;
        *c = shape;
    }
    velmora::out_printf("iter = %d\n", updates);
    if (updates == kPasses) velmora::out_line("\n\n ERROR543: Newton-Raphson ML fit in invgamma_fit() did not converge.");
    return invgamma_goodness_of_fit("invgamma_mode_fit", data, num, logL, scale, shape);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double invgamma_eq_bc_fit(const double *data, int num, double *b, double *c, double *logL, int start_from_b) try {
    constexpr int kPasses = 300;
    constexpr double kTol = 1e-9;
    PositiveSums s;
    if (!positive_sums(data, num, &s)) return velmora::report_invalid_data(kNotPositive);
    const int n = num - s.zeros;
    const double L = s.log_sum / n, V = s.inv_sum / n;
    double shape = start_from_b ? *b : reciprocal_moment_shape(data, num, n, V);
    double scale = shape;
    if (!std::isfinite(scale) || !std::isfinite(shape)) {
        velmora::out_printf("\n ERROR04: b(%e) or c(%e) parameter in invgamma_eq_bc_fit() not finite\n", scale, shape);
        velmora::flush_all();
        velmora::exit_process(1);
    }
    *b = scale;
    *c = shape;
    velmora::out_line("            b             c            fx           dfx ~");
    velmora::out_printf(kRow, scale, shape, 0.0, 1.0, 0.0);
    int i = 0;
    for (; i < kPasses; ++i) {
        double fx, dfx;
        velmora::evalinvgammaML_eq_bc(L, V, shape, &fx, &dfx);
        if (!std::isfinite(shape)) {
            velmora::out_printf("\n ERROR05: c(%e) parameter in invgamma_eq_bc_fit() not finite\n", shape);
            velmora::out_printf("\n%3d: % 10.6e % 10.6e % 10.6e % 10.6e % 10.6e\n\n", i, scale, shape, fx, dfx, fx / dfx);
            velmora::flush_all();
            velmora::exit_process(1);
        }
        const double step = fx / dfx;
        // Either test suffices.
        if (std::fabs(fx) < kTol || std::fabs(step) < kTol) break;
        shape = shape - step;
        if (shape <= 0) shape = (shape + step) * 0.5;
        scale = shape;
        *b = scale;
        *c = shape;
        velmora::out_printf("%3d: % 10.6e % 10.6e % 10.6e % 10.6e % 10.6e\n", i, scale, shape, fx, dfx, fx / dfx);
    }
    if (i == kPasses) velmora::out_line("\n\n ERROR543: Newton-Raphson ML fit in invgamma_eq_bc_fit() did not converge.");
    return invgamma_goodness_of_fit("invgamma_eq_bc_fit", data, num, logL, scale, shape);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double invgamma_cond_alt_fit(const double *data, int num, double *b, double *c, double *logL) try {
    constexpr int kPasses = 300;
    constexpr double kTol = 1e-9;
    // Zeros are skipped, but L and H are formed with the full num.
    double log_sum = 0.0, inv_sum = 0.0;
    for (int i = 0; i < num; ++i) {
        const double x = data[i];
        if (x < 0) return velmora::report_invalid_data(kNegativeData);
        if (x == 0) continue;
        log_sum += std::log(x);
        inv_sum += 1 / x;
    }
    const double L = log_sum / num, H = num / inv_sum;
    // The start, and the fall-back when the alternation does not settle.
    double shape = 1.0, scale = shape * H;
    velmora::out_line("            b             c            fx           dfx @");
    double fx = 0, dfx = 1;
    int i = 0;
    for (; i < kPasses; ++i) {
        velmora::out_printf(kRow, scale, shape, fx, dfx, fx / dfx);
        velmora::evalinvgammaML_cond_alt(L, scale, shape, &fx, &dfx);
        if (std::fabs(fx) < kTol) break;
        shape = shape - fx / dfx;
        if (shape <= 0) shape = 0.1;
        scale = shape * H;
    }
    velmora::out_printf("iter = %d\n", i);
    velmora::flush_all();
    if (i == kPasses) {
        SCREAMS("no convergence!!!!!!!!!!!!!!!!");
        velmora::flush_all();
        scale = H;
        shape = 1.0;
    }
    *b = scale;
    *c = shape;
    return invgamma_goodness_of_fit("invgamma_cond_alt_fit", data, num, logL, scale, shape);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// b/X is gamma distributed: P(X <= x) = Q(c, b/x) and P(X > x) = P(c, b/x),
// each computed directly (unlike invgamma_sdf, which is 1 - Q).
struct InvgammaTails : velmora::PositiveLaw {
    double b, c;
    InvgammaTails(double b_, double c_) : b(b_), c(c_) {}
    bool valid() const { return velmora::positive_finite(b) && velmora::positive_finite(c); }
    double P(double x) const { return velmora::sf_gamma_inc_Q(c, b / x); }
    double Q(double x) const { return velmora::sf_gamma_inc_P(c, b / x); }
    double guess(velmora::Tail which, double t) const {
        return b / velmora::gamma_inc_guess(c, t, velmora::other(which));
    }
};

}  // namespace

double invgamma_P(double x, double b, double c) { return velmora::tail_P(InvgammaTails(b, c), x); }

double invgamma_Q(double x, double b, double c) { return velmora::tail_Q(InvgammaTails(b, c), x); }

double invgamma_quantile(double p, double b, double c) {
    return velmora::quantile_of(InvgammaTails(b, c), p, velmora::Tail::kLower);
}

double invgamma_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(InvgammaTails(b, c), q, velmora::Tail::kUpper);
}
