// Weibull distribution with scale b (lambda) and shape c (k):
//   f(x) = (k/lambda) t^(k-1) exp(-t^k),  t = x/lambda,  for x >= 0,
//   S(x) = exp(-t^k).
// The survival function is the one computed directly; the distribution
// function and the interval probability are built from it.  weibull_logL is
// the entropy with a positive sign, as the family has always returned it.
//
// The fits start from two quantiles (the 63.2 % quantile estimates lambda,
// and the median m satisfies ln(m/lambda) = ln(ln 2)/k) and solve the
// likelihood equations by Newton-Raphson: the scale equation
// lambda = (mean of x^k)^(1/k) and the derivative of the log-likelihood in k.
// The histogram fit weights every bin position by its count.  The sample
// fit evaluates the same equations with one exponential per datum
// (weibull_equations.h).
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "console.h"
#include "fit_support.h"
#include "goodness_of_fit.h"
#include "lane_sums.h"
#include "newton2d.h"
#include "numeric_support.h"
#include "quantile_starts.h"
#include "scratch.h"
#include "tail_inverse.h"
#include "velmora.h"
#include "weibull_equations.h"

using velmora::mysquare;

namespace {

constexpr double kEulerGamma = 0.5772156649015329;

// ln t and t^k for t = x/lambda, x > 0.  Where t is no normal double (tiny x
// against a huge scale, huge x against a tiny one) ln t is taken by parts,
// ln x - ln lambda, and t^k as exp(k ln t): for a small shape k, t^k is an
// ordinary number even where t itself underflows or overflows.
double log_ratio(double x, double b) {
    const double t = x / b;
    return std::isnormal(t) ? std::log(t) : std::log(x) - std::log(b);
}

double ratio_pow(double x, double b, double c) {
    const double t = x / b;
    return std::isnormal(t) ? std::pow(t, c) : std::exp(c * (std::log(x) - std::log(b)));
}

// The log density ln(k/lambda) + (k - 1) ln t - t^k, prepared for one (b, c):
// ln(c/b) (by parts where c/b is no normal double) and c - 1 are taken once.
// There is no support test; at x = +infinity the value is -infinity.
struct WeibullLogDensity {
    double b, c, log_c_over_b, c_minus_1;
    WeibullLogDensity(double b_, double c_)
        : b(b_), c(c_), log_c_over_b(std::isnormal(c_ / b_) ? std::log(c_ / b_) : std::log(c_) - std::log(b_)),
          c_minus_1(c_ - 1) {}
    double operator()(double x) const {
        if (x == INFINITY) return -INFINITY;
        const double t = x / b;
        if (std::isnormal(t)) return log_c_over_b + c_minus_1 * std::log(t) - std::pow(t, c);
        return log_c_over_b + c_minus_1 * log_ratio(x, b) - ratio_pow(x, b, c);
    }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double weibull_dev(double b, double c, const gsl_rng *r) { return b * std::pow(-std::log(gsl_rng_uniform(r)), 1 / c); }

// The written products are kept wherever their factors are normal doubles;
// elsewhere the density is the exponential of the log density.  Nothing lies
// at +infinity.
double weibull_pdf(double x, double b, double c) {
    if (x < 0 || x == INFINITY) return 0.0;
    if (x == 0) return c == 1 ? 1 / b : 0.0;
    if (c == 1) {
        const double e = std::exp(-x / b);
        return std::isnormal(e) ? e / b : std::exp(-x / b - std::log(b));
    }
    const double t = x / b;
    const double head = c / b, tail = std::exp((c - 1) * std::log(t) - std::pow(t, c));
    if (std::isnormal(t) && std::isnormal(head) && std::isnormal(tail)) return head * tail;
    return std::exp(WeibullLogDensity(b, c)(x));
}

double weibull_lnpdf(double x, double b, double c) { return WeibullLogDensity(b, c)(x); }

double weibull_cdf(double x, double b, double c) { return 1.0 - weibull_sdf(x, b, c); }

// All of the law lies above any x <= 0.
double weibull_sdf(double x, double b, double c) {
    if (x <= 0) return 1.0;
    return std::exp(-ratio_pow(x, b, c));
}

double weibull_int(double x, double y, double b, double c) { return weibull_sdf(x, b, c) - weibull_sdf(y, b, c); }

double weibull_logL(double b, double c) { return std::log(b / c) + (1 - 1 / c) * kEulerGamma + 1.0; }

// ---- Likelihood equations and their solvers ----------------------------------

namespace {

// The Weibull likelihood equations for observations x[0..count-1] with
// weights weight(i) (1 for a sample, the bin counts for a histogram) and
// total weight n, at lambda = params[0], k = params[1].  Observations at
// exactly 0 are left out of every sum (n still counts them).  log_x(i) gives
// ln x[i], which depends on no parameter and may come from a table.
//   fval[0] = lambda - M^(1/k),    M = sum w x^k / n,
//   fval[1] = n/k + sum w ln v - sum w v^k ln v,    v = x/lambda,
// with their exact partial derivatives in jac.
//
// At large shapes x^k overflows (values near 3e5 at k near 3800), or
// underflows for values below 1.  There the sums of x^k and x^k ln x are
// formed as sums of (x/x_max)^k, x_max the largest observation, and the
// factor x_max^k is carried through the root and the logarithm of M:
//   M^(1/k) = x_max m^(1/k),  ln M = k ln x_max + ln m,  m = sum w (x/x_max)^k / n.
// The sums in v = x/lambda stay as they are: near the root sum v^k is about n.
template <class Weight, class LogX>
void weibull_equations(const double *x, int count, Weight weight, LogX log_x, double n, const double *params,
                       double *fval, double **jac) {
    const double lambda = params[0], k = params[1];
    double s0 = 0.0, s1 = 0.0, t0 = 0.0, t1 = 0.0, u0 = 0.0, u1 = 0.0, u2 = 0.0;
    double x_max = 0.0;
    for (int i = 0; i < count; ++i) {
        const double xi = x[i];
        if (xi == 0.0) continue;
        if (xi > x_max) x_max = xi;
        const double w = weight(i);
        const double xk = std::pow(xi, k);
        s0 += w * xk;
        s1 += (w * log_x(i)) * xk;
        const double v = xi / lambda;
        const double lv = std::log(v);
        const double vk = std::pow(v, k);
        t0 += w * lv;
        t1 += (w * vk) * lv;
        u0 += w * vk;
        u1 += (w * lv) * vk;
        u2 += (w * mysquare(lv)) * vk;
    }
    double m_root, log_m, m_root_over_m_s1;  // M^(1/k), ln M and M^(1/k - 1) S1
    if (!(s0 < DBL_MIN || std::isinf(s0) || std::isinf(s1)) || !(x_max > 0.0 && std::isfinite(x_max))) {
        const double m = s0 / n;
        m_root = std::pow(m, 1 / k);
        log_m = std::log(m);
        m_root_over_m_s1 = std::pow(m, 1 / k - 1) * s1;
    } else {
        double r0 = 0.0, r1 = 0.0;
        for (int i = 0; i < count; ++i) {
            const double xi = x[i];
            if (xi == 0.0) continue;
            const double w = weight(i);
            const double rk = std::pow(xi / x_max, k);
            r0 += w * rk;
            r1 += (w * log_x(i)) * rk;
        }
        const double m = r0 / n;
        m_root = x_max * std::pow(m, 1 / k);
        log_m = k * std::log(x_max) + std::log(m);
        m_root_over_m_s1 = x_max * std::pow(m, 1 / k - 1) * r1;
    }
    fval[0] = lambda - m_root;
    jac[0][0] = 1.0;
    jac[0][1] = m_root * log_m / mysquare(k) - m_root_over_m_s1 / (k * n);
    fval[1] = n / k + t0 - t1;
    jac[1][0] = k * u1 / lambda + (u0 / lambda - n / lambda);
    jac[1][1] = -n / mysquare(k) - u2;
}

double unit_weight(int) { return 1.0; }

// The solver settings of the sample fit and the histogram fit; both put
// tol_step in place of a parameter that a step drives to 0 or below.
constexpr int kSamplePasses = 100;
constexpr double kSampleTol = 1e-8;
constexpr int kHistPasses = 30;
constexpr double kHistTol = 1e-6;

template <class Evaluator>
int weibull_newton(int max_iter, double *params, double tol_step, double tol_f, Evaluator &&eval) {
    return velmora::newton2d(max_iter, params, tol_step, tol_f, velmora::NonPositiveParams::kResetToTolStep, eval);
}

}  // namespace

void evalweibullML(const double *data, int num, const double *params, double *fval, double **jac) {
    weibull_equations(
        data, num, unit_weight, [data](int i) { return std::log(data[i]); }, static_cast<double>(num), params, fval,
        jac);
}

void eval_hist_weibullML(const double *xbin, const double *counts, int nbins, const double *params, double *fval,
                         double **jac) {
    double total = 0.0;
    for (int i = 0; i < nbins; ++i) total += counts[i];
    weibull_equations(
        xbin, nbins, [counts](int i) { return counts[i]; }, [xbin](int i) { return std::log(xbin[i]); }, total, params,
        fval, jac);
}

int mnewt_weibullML(const double *data, int num, int max_iter, double *params, double tol_step, double tol_f) try {
    return weibull_newton(max_iter, params, tol_step, tol_f, [data, num](const double *p, double *fval, double **jac) {
        evalweibullML(data, num, p, fval, jac);
    });
}
VELMORA_ALLOCATION_GUARD(0)

namespace {

// The solver of mnewt_hist_weibullML, which the histogram fit calls directly
// so that a failed allocation ends the fit and is not taken for an
// unconverged solve.
int hist_weibull_newton(const double *xbin, const double *counts, int nbins, int max_iter, double *params,
                        double tol_step, double tol_f) {
    return weibull_newton(max_iter, params, tol_step, tol_f,
                          [xbin, counts, nbins](const double *p, double *fval, double **jac) {
                              eval_hist_weibullML(xbin, counts, nbins, p, fval, jac);
                          });
}

}  // namespace

int mnewt_hist_weibullML(const double *xbin, const double *counts, int nbins, int max_iter, double *params,
                         double tol_step, double tol_f) try {
    return hist_weibull_newton(xbin, counts, nbins, max_iter, params, tol_step, tol_f);
}
VELMORA_ALLOCATION_GUARD(0)

// ---- The equations as the sample fit evaluates them -----------------------------

namespace {

// The four terms of a kept logarithm ly, for W of them side by side.
struct ScaledAt {
    double k, lv_max;
};
template <int W>
struct ScaledTerms {
    typedef typename velmora::Lanes<W>::D D;
    ScaledAt at;
    VELMORA_LANES_INLINE void operator()(D ly, D *t) const {
        const D lv = ly + at.lv_max;
        const D r = velmora::lane_exp<W>(at.k * ly);
        const D r_lv = r * lv;
        t[0] = lv;
        t[1] = r;
        t[2] = r_lv;
        t[3] = r_lv * lv;
    }
};

// ln(x/x_max) of every non-zero datum, in order (the logarithms taken in
// lanes), for a sample whose values are all finite and not all 0; otherwise
// empty (usable() false).
class KeptLogs {
public:
    KeptLogs(const double *data, int num) : ly_(static_cast<std::size_t>(num)) {
        bool finite = true;
        for (int i = 0; i < num; ++i) {
            finite = finite && std::isfinite(data[i]);
            if (data[i] > x_max_) x_max_ = data[i];
        }
        usable_ = finite && x_max_ > 0.0;
        if (!usable_) return;
        for (int i = 0; i < num; ++i)
            if (data[i] != 0.0) ly_[count_++] = data[i] / x_max_;
        velmora::lane_logs_in_width(0, ly_.get(), count_);
    }
    bool usable() const { return usable_; }
    const double *ly() const { return ly_.get(); }
    std::size_t count() const { return count_; }
    double x_max() const { return x_max_; }

private:
    velmora::Scratch<double> ly_;
    std::size_t count_ = 0;
    double x_max_ = 0.0;
    bool usable_ = false;
};

// evalweibullML's fval and jac from the scaled sums (n counts every datum).
void scaled_equations(const KeptLogs &logs, double n, const double *params, double *fval, double **jac) {
    const double lambda = params[0], k = params[1];
    const double lv_max = std::log(logs.x_max() / lambda);
    double sums[4];
    velmora::weibull_scaled_sums(0, logs.ly(), logs.count(), k, lv_max, sums);
    const double t0 = sums[0], r0 = sums[1], r1 = sums[2], r2 = sums[3];
    const double scale = std::exp(k * lv_max);  // v_max^k = e^K
    const double u0 = scale * r0, u1 = scale * r1, u2 = scale * r2;
    const double m_root = logs.x_max() * std::pow(r0 / n, 1 / k);  // M^(1/k)
    const double log_u0_n = k * lv_max + std::log(r0 / n);         // ln(U0/n)
    fval[0] = lambda - m_root;
    jac[0][0] = 1.0;
    jac[0][1] = m_root * (log_u0_n / mysquare(k) - r1 / (k * r0));
    fval[1] = n / k + t0 - u1;
    jac[1][0] = k * u1 / lambda + (u0 / lambda - n / lambda);
    jac[1][1] = -n / mysquare(k) - u2;
}

}  // namespace

void velmora::weibull_scaled_sums(int width, const double *ly, std::size_t count, double k, double lv_max,
                                  double *sums) {
    lane_sums_in_width<4, ScaledTerms>(width, ly, count, ScaledAt{k, lv_max}, sums);
}

velmora::NewtonOutcome velmora::weibull_ml_iteration(const double *data, int num, double *params) {
    const double n = static_cast<double>(num);
    const KeptLogs logs(data, num);
    if (logs.usable())
        return newton2d_counted(kSamplePasses, params, kSampleTol, kSampleTol, NonPositiveParams::kResetToTolStep,
                                [&logs, n](const double *p, double *fval, double **jac) {
                                    scaled_equations(logs, n, p, fval, jac);
                                });
    // ln x of every datum is taken once for all passes; zeros are never read.
    Scratch<double> log_x(static_cast<std::size_t>(num));
    for (int i = 0; i < num; ++i) log_x[i] = data[i] == 0.0 ? 0.0 : std::log(data[i]);
    const double *lx = log_x.get();
    return newton2d_counted(kSamplePasses, params, kSampleTol, kSampleTol, NonPositiveParams::kResetToTolStep,
                            [&](const double *p, double *fval, double **jac) {
                                weibull_equations(
                                    data, num, unit_weight, [lx](int i) { return lx[i]; }, n, p, fval, jac);
                            });
}

// ---- Fits -------------------------------------------------------------------

namespace {

const char kNegativeData[] = "\n ERROR345: weibull distributed data must be >= 0.0 ";
const char kNoData[] = "\n ERROR: weibull_fit(): no data to fit ";
const char kNoBins[] = "\n ERROR: weibull_histfit(): no bins to fit ";

// The solver's starting point: a negative component is replaced by floor.
void start_params(const velmora::QuantileStart &s, double floor, double *params) {
    params[0] = s.first < 0 ? floor : s.first;
    params[1] = s.second < 0 ? floor : s.second;
}

// weibull_int at the estimates *context.
double interval(double x, double y, const void *context) {
    const velmora::QuantileStart *est = static_cast<const velmora::QuantileStart *>(context);
    return weibull_int(x, y, est->first, est->second);
}

// The estimates: the solver's root when it converged, else the quantile
// starting values as computed, before any replacement.
velmora::QuantileStart estimates(int converged, const double *params, const velmora::QuantileStart &s) {
    if (converged == 1) return {params[0], params[1]};
    return s;
}

}  // namespace

double weibull_fit(const double *data, int num, double *b, double *c, double *logL) try {
    if (num < 1) return velmora::report_invalid_data(kNoData);
    for (int i = 0; i < num; ++i)
        if (data[i] < 0) return velmora::report_invalid_data(kNegativeData);
    // The two order statistics of the start are selected with the edges of
    // the goodness of fit's bins.
    std::size_t ranks[2];
    double at[2];
    velmora::weibull_start_ranks(num, ranks);
    const velmora::AdaptiveBins bins = velmora::adaptive_bins(data, num, ranks, 2, at);
    const velmora::QuantileStart start = velmora::weibull_start_from(at);
    double params[2];
    start_params(start, kSampleTol, params);
    const int converged = velmora::weibull_ml_iteration(data, num, params).converged;
    // Equal values (or a single one) give the start an infinite shape: the
    // likelihood grows without bound as the shape does, and no step the
    // solver takes from the stand-in start is an estimate.
    const velmora::QuantileStart est = std::isfinite(start.second) ? estimates(converged, params, start) : start;
    velmora::note_settled(converged == 1 && std::isfinite(start.second));
    *b = est.first;
    *c = est.second;
    if (!std::isfinite(est.first) || !std::isfinite(est.second)) return velmora::report_unfitted("weibull_fit");
    const double chi = velmora::adaptive_chi_square(bins, num, interval, &est);
    const double l = velmora::log_likelihood(WeibullLogDensity(est.first, est.second), data, num);
    if (!velmora::usable_logL(l)) return velmora::report_unfitted_logL("weibull_fit", l);
    *logL = l;
    return chi;
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double weibull_histfit(const double *xbin, const double *counts, int nbins, double *b, double *c, double *logL) try {
    if (nbins < 1) return velmora::report_invalid_data(kNoBins);
    // The counts take no part in the starting values.
    const velmora::QuantileStart start = velmora::weibull_quantile_start(xbin, nbins);
    double params[2];
    start_params(start, kHistTol, params);
    const int converged = hist_weibull_newton(xbin, counts, nbins, kHistPasses, params, kHistTol, kHistTol);
    // Equal values (or a single one) give the start an infinite shape: the
    // likelihood grows without bound as the shape does, and no step the
    // solver takes from the stand-in start is an estimate.
    const velmora::QuantileStart est = std::isfinite(start.second) ? estimates(converged, params, start) : start;
    *b = est.first;
    *c = est.second;
    return chi_sqr_hist(xbin, counts, nbins, logL, est.first, est.second, weibull_pdf, weibull_lnpdf, weibull_int);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// With s = (x/b)^c: P(X <= x) = 1 - exp(-s) through expm1 and P(X > x) =
// exp(-s); the inverses b (-ln(1 - p))^(1/c) and b (-ln q)^(1/c).
struct WeibullTails : velmora::PositiveLaw {
    double b, c;
    WeibullTails(double b_, double c_) : b(b_), c(c_) {}
    bool valid() const { return velmora::positive_finite(b) && velmora::positive_finite(c); }
    double P(double x) const { return -std::expm1(-std::pow(x / b, c)); }
    double Q(double x) const { return std::exp(-std::pow(x / b, c)); }
    double lower_inverse(double p) const { return b * std::pow(-std::log1p(-p), 1 / c); }
    double upper_inverse(double q) const { return b * std::pow(-std::log(q), 1 / c); }
};

}  // namespace

double weibull_P(double x, double b, double c) { return velmora::tail_P(WeibullTails(b, c), x); }

double weibull_Q(double x, double b, double c) { return velmora::tail_Q(WeibullTails(b, c), x); }

double weibull_quantile(double p, double b, double c) {
    return velmora::quantile_of(WeibullTails(b, c), p, velmora::Tail::kLower);
}

double weibull_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(WeibullTails(b, c), q, velmora::Tail::kUpper);
}
