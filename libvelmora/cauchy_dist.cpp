// Cauchy distribution with location b and scale c:
//   f(x) = 1 / (c pi (1 + z^2)),  z = (x - b)/c,  for every real x.
// Both tails are computed directly from atan(z).  Note the family's
// convention: cauchy_cdf gives the upper tail P(X > x) and cauchy_sdf the
// lower tail P(X <= x); the interval probability is built on cauchy_sdf, so
// that it is P(x < X <= y).
//
// The fit solves the two likelihood equations by Newton-Raphson from the
// sample median and half the interquartile range, and retries from other
// starting values when the iteration does not end at a root; when no start
// does, the EM iteration of the t law with one degree of freedom finds the
// maximum.
#include <cfloat>
#include <cmath>

#include "fit_support.h"
#include "goodness_of_fit.h"
#include "newton2d.h"
#include "numeric_support.h"
#include "quantile_starts.h"
#include "scratch.h"
#include "tail_inverse.h"
#include "velmora.h"

using velmora::mysquare;

namespace {

constexpr double kPi = 3.141592653589793;

// The log density -ln(pi c) - ln(z^2 + 1), prepared for one (b, c): ln(pi c)
// is taken once.
struct CauchyLogDensity {
    double b, c, minus_log_pi_c;
    CauchyLogDensity(double b_, double c_) : b(b_), c(c_), minus_log_pi_c(-std::log(kPi * c_)) {}
    double operator()(double x) const { return minus_log_pi_c - std::log(mysquare((x - b) / c) + 1); }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double cauchy_dev(double b, double c, const gsl_rng *r) { return b + c * std::tan((gsl_rng_uniform(r) - 0.5) * kPi); }

double cauchy_pdf(double x, double b, double c) {
    const double z = (x - b) / c;
    return 1 / ((c * kPi) * (mysquare(z) + 1));
}

double cauchy_lnpdf(double x, double b, double c) { return CauchyLogDensity(b, c)(x); }

double cauchy_cdf(double x, double b, double c) { return 0.5 - std::atan((x - b) / c) / kPi; }

double cauchy_sdf(double x, double b, double c) { return 0.5 + std::atan((x - b) / c) / kPi; }

double cauchy_int(double x, double y, double b, double c) { return cauchy_sdf(y, b, c) - cauchy_sdf(x, b, c); }

// -4 pi c: a figure the family has always returned here, not a logarithm.
double cauchy_logL(double b, double c) {
    (void)b;
    return -12.566370614359172 * c;
}

int samesign(double a, double b) { return (a > 0 && b > 0) || (a < 0 && b < 0) ? 1 : 0; }

// ---- Likelihood equations and their solver -----------------------------------

// The derivatives of the log-likelihood in the location mu and the scale g,
// with d = x - mu and s = g^2 + d^2:
//   fval[0] = 2 sum d/s,  fval[1] = num/g - 2 g sum 1/s,
// and their exact partial derivatives.
void evalcauchyML(const double *data, int num, const double *params, double *fval, double **jac) {
    fval[0] = fval[1] = 0.0;
    jac[0][0] = jac[0][1] = jac[1][0] = jac[1][1] = 0.0;
    const double mu = params[0], g = params[1];
    const double g2 = mysquare(g);
    double a = 0.0, bsum = 0.0, csum = 0.0, dsum = 0.0;
    for (int i = 0; i < num; ++i) {
        const double d = data[i] - mu;
        const double d2 = mysquare(d);
        const double s = g2 + d2;
        const double s2 = mysquare(s);
        const double inv_s = 1 / s;
        a += d * inv_s;
        bsum += inv_s;
        csum += (g2 - d2) / s2;
        dsum += d / s2;
    }
    fval[0] = 2 * a;
    fval[1] = num / g - 2 * g * bsum;
    jac[0][0] = -2 * csum;
    jac[0][1] = -4 * g * dsum;
    jac[1][0] = jac[0][1];
    jac[1][1] = 2 * csum - num / mysquare(g);
}

namespace {

// The solver of mnewt_cauchyML, which the fit calls directly so that a failed
// allocation ends the fit and not only one of its starts.
int cauchy_newton(int max_iter, const double *data, int num, double *params, double tol_step, double tol_f) {
    return velmora::newton2d(
        max_iter, params, tol_step, tol_f, velmora::NonPositiveParams::kKeep,
        [data, num](const double *p, double *fval, double **jac) { evalcauchyML(data, num, p, fval, jac); });
}

}  // namespace

int mnewt_cauchyML(int max_iter, const double *data, int num, double *params, double tol_step, double tol_f) try {
    return cauchy_newton(max_iter, data, num, params, tol_step, tol_f);
}
VELMORA_ALLOCATION_GUARD(0)

// ---- Fit --------------------------------------------------------------------

namespace {

constexpr int kPasses = 150;
constexpr double kTol = 1e-8;
// The EM iteration below converges linearly, at about half the distance per
// pass on heavy-tailed samples (at most a few hundred passes were measured
// from the quartile start); the cap only bounds the loop.
constexpr int kEmPasses = 2000;

const char kTooFewData[] = "\n ERROR: cauchy_fit(): at least 2 data are needed for the starting values ";

// The smallest and largest datum.
struct Range {
    double lo, hi;
};

Range data_range(const double *data, int num) {
    Range r = {data[0], data[0]};
    for (int i = 1; i < num; ++i) {
        if (data[i] < r.lo) r.lo = data[i];
        if (data[i] > r.hi) r.hi = data[i];
    }
    return r;
}

// Whether an attempt of the solver ended at a root of the likelihood
// equations.  Every root lies in lo < mu < hi (beyond the data each term of
// the score in mu has one sign) with 0 < |g| < hi - lo (the scale equation
// asks sum g^2 / (g^2 + d^2) = num/2, and a larger scale would make every
// term exceed 1/2).  Outside that box the solver has only met its
// tolerances on scores that fade as |mu| or |g| grows without bound.
bool at_root(int converged, const double *params, const Range &r) {
    const double mu = params[0], g = std::fabs(params[1]);
    return converged == 1 && mu >= r.lo && mu <= r.hi && g > 0 && g <= r.hi - r.lo;
}

// The EM iteration of Student's t law with one degree of freedom, which is
// the Cauchy law: with weights w = 1/(1 + ((x - mu)/g)^2),
//   mu <- sum w x / sum w,   g^2 <- 2 sum w (x - mu)^2 / num.
// Each pass raises the likelihood, so from any start with g > 0 it converges
// to the one maximum of the Cauchy likelihood.  It stops when
// |step mu| + |step g| < tol, when that step is lost in the rounding of the
// iterate, or at once on a step that is not a number.
void cauchy_em(const double *data, int num, double tol, double *params) {
    double mu = params[0], g = params[1];
    for (int pass = 0; pass < kEmPasses; ++pass) {
        double sw = 0.0, swx = 0.0;
        for (int i = 0; i < num; ++i) {
            const double w = 1 / (1 + mysquare((data[i] - mu) / g));
            sw += w;
            swx += w * data[i];
        }
        const double mu1 = swx / sw;
        double swd2 = 0.0;
        for (int i = 0; i < num; ++i) swd2 += mysquare(data[i] - mu1) / (1 + mysquare((data[i] - mu) / g));
        const double g1 = std::sqrt(2 * swd2 / num);
        const double step = std::fabs(mu1 - mu) + std::fabs(g1 - g);
        mu = mu1;
        g = g1;
        if (!(step >= tol) || step <= 4 * DBL_EPSILON * (std::fabs(mu) + g)) break;
    }
    params[0] = mu;
    params[1] = g;
}

}  // namespace

double cauchy_fit(const double *data, int num, double *b, double *c, double *logL) try {
    if (num < 2) return velmora::report_invalid_data(kTooFewData);
    const velmora::QuantileStart start = velmora::cauchy_quantile_start(data, num);
    const Range range = data_range(data, num);
    double params[2] = {start.first, start.second};
    if (!at_root(cauchy_newton(kPasses, data, num, params, kTol, kTol), params, range)) {
        // Second start: the square root of the mean absolute deviation from
        // the starting location.
        double abs_dev = 0.0;
        for (int i = 0; i < num; ++i) abs_dev += std::fabs(data[i] - start.first);
        params[0] = start.first;
        params[1] = std::sqrt(abs_dev / num);
        if (!at_root(cauchy_newton(kPasses, data, num, params, kTol, kTol), params, range)) {
            // Third start: the sample mean with the quartile scale.
            double sum = 0.0;
            for (int i = 0; i < num; ++i) sum += data[i];
            params[0] = sum / num;
            params[1] = start.second;
            if (!at_root(cauchy_newton(kPasses, data, num, params, kTol, kTol), params, range)) {
                // No Newton start found the root: the EM iteration from the
                // quartile start does.
                params[0] = start.first;
                params[1] = start.second;
                cauchy_em(data, num, kTol, params);
            }
        }
    }
    // The equations hold for -g as for g: a root with a negative scale is
    // the mirror image of the estimate.
    params[1] = std::fabs(params[1]);
    *b = params[0];
    *c = params[1];
    return velmora::chi_sqr_adapt_fit(data, num, logL, params[0], params[1], cauchy_int,
                                      CauchyLogDensity(params[0], params[1]));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// The true tails (whatever cauchy_cdf's): atan2 gives the smaller one
// directly, P(X <= x) = atan2(c, b - x)/pi below b and P(X > x) =
// atan2(c, x - b)/pi above, without forming (x - b)/c.  The quantiles are
// b -+ c cot(pi t), cot taken where its argument keeps its digits.
struct CauchyTails : velmora::LineLaw {
    double b, c;
    CauchyTails(double b_, double c_) : b(b_), c(c_) {}
    bool valid() const { return std::isfinite(b) && velmora::positive_finite(c); }
    double P(double x) const {
        const double d = x - b;
        return d < 0 ? std::atan2(c, -d) / kPi : 1.0 - std::atan2(c, d) / kPi;
    }
    double Q(double x) const {
        const double d = x - b;
        return d > 0 ? std::atan2(c, d) / kPi : 1.0 - std::atan2(c, -d) / kPi;
    }
    // c cot(pi t) for 0 < t < 1: c/(pi t) for tiny t (the next term is
    // smaller by (pi t)^2/3), c tan(pi (1/2 - t)) in the middle, where
    // 1/2 - t is exact, and the mirror image above 3/4.
    double offset(double t) const {
        if (t < 0x1p-30) return (c / kPi) / t;
        if (t <= 0.25) return c / std::tan(kPi * t);
        if (t < 0.75) return c * std::tan(kPi * (0.5 - t));
        const double s = 1.0 - t;
        if (s < 0x1p-30) return -(c / kPi) / s;
        return -c / std::tan(kPi * s);
    }
    double lower_inverse(double p) const { return b - offset(p); }
    double upper_inverse(double q) const { return b + offset(q); }
};

}  // namespace

double cauchy_P(double x, double b, double c) { return velmora::tail_P(CauchyTails(b, c), x); }

double cauchy_Q(double x, double b, double c) { return velmora::tail_Q(CauchyTails(b, c), x); }

double cauchy_quantile(double p, double b, double c) {
    return velmora::quantile_of(CauchyTails(b, c), p, velmora::Tail::kLower);
}

double cauchy_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(CauchyTails(b, c), q, velmora::Tail::kUpper);
}
