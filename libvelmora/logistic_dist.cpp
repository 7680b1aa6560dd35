// Logistic distribution with location b (mu) and scale c (s):
//   f(x) = e / (c (1 + e)^2),  e = exp((x - b)/c),  for every real x.
// Both tails are computed directly.  Note the family's convention:
// logistic_cdf gives the upper tail P(X > x) and logistic_sdf the lower tail
// P(X <= x); the interval probability is built on logistic_cdf, so that it
// is P(x < X <= y).
//
// The fit starts from the moment estimates (the variance is pi^2 s^2 / 3)
// and solves the two likelihood equations by Newton-Raphson, evaluating them
// with one exponential per datum (logistic_equations.h).
#include <cmath>

#include "console.h"
#include "fit_support.h"
#include "goodness_of_fit.h"
#include "lane_sums.h"
#include "logistic_equations.h"
#include "newton2d.h"
#include "scratch.h"
#include "tail_inverse.h"
#include "velmora.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The density as written, e/((1 + e) ((1 + e) c)) with e = exp((x - b)/c),
// overflows to 0 and then infinity/infinity once (1 + e)^2 c leaves the
// range (x - b = 355 c and beyond), and where e or the denominator is no
// normal double it has lost digits.  There the density is taken at the
// mirror point, where e = exp(-|x - b|/c) <= 1 (the law is symmetric), or,
// where even that is out of range, as the exponential of the log density
// -|z| - ln c - 2 ln(1 + e^-|z|).
double log_density_by_parts(double z, double c) {
    return -std::fabs(z) - std::log(c) - 2 * std::log1p(std::exp(-std::fabs(z)));
}

double density(double x, double b, double c) {
    const double z = (x - b) / c;
    const double e = std::exp(z);
    const double den = (1 + e) * ((1 + e) * c);
    if (std::isnormal(e) && std::isnormal(den)) return e / den;
    const double m = std::exp(-std::fabs(z));
    const double mden = (1 + m) * ((1 + m) * c);
    if (std::isnormal(m) && std::isnormal(mden)) return m / mden;
    return std::exp(log_density_by_parts(z, c));
}

// The log density, the logarithm of the density itself wherever that is a
// normal double; beyond, where the density underflows or overflows, its
// logarithm by parts.
struct LogisticLogDensity {
    double b, c;
    LogisticLogDensity(double b_, double c_) : b(b_), c(c_) {}
    double operator()(double x) const {
        const double p = density(x, b, c);
        return std::isnormal(p) ? std::log(p) : log_density_by_parts((x - b) / c, c);
    }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double logistic_dev(double b, double c, const gsl_rng *r) {
    const double u = gsl_rng_uniform(r);
    return b + c * std::log(u / (1 - u));
}

double logistic_pdf(double x, double b, double c) { return density(x, b, c); }

double logistic_lnpdf(double x, double b, double c) { return LogisticLogDensity(b, c)(x); }

double logistic_cdf(double x, double b, double c) { return 1 - 1 / (1 + std::exp((b - x) / c)); }

double logistic_sdf(double x, double b, double c) { return 1 / (1 + std::exp((b - x) / c)); }

double logistic_int(double x, double y, double b, double c) { return logistic_cdf(x, b, c) - logistic_cdf(y, b, c); }

// Minus the entropy ln s + 2.
double logistic_logL(double b, double c) {
    (void)b;
    return -std::log(c) - 2.0;
}

double sech(double x) { return 1.0 / std::cosh(x); }

// ---- Likelihood equations and their solver -----------------------------------

// With d = mu - x, z = d/s and h = 1 + cosh z:
//   fval[0] = sum tanh(z/2)              (-s times d logL / d mu),
//   fval[1] = sum tanh(z/2) d - s n      (s^2 times d logL / d s),
// and their exact partial derivatives in mu and s.
void evallogisticML(const double *data, int num, const double *params, double *fval, double **jac) {
    const double mu = params[0], s = params[1];
    const double n = static_cast<double>(num);
    double f0 = 0.0, f1 = 0.0, j00 = 0.0, j01 = 0.0, j10 = 0.0, j11 = 0.0;
    for (int i = 0; i < num; ++i) {
        const double d = mu - data[i];
        const double z = d / s;
        const double h = 1 + std::cosh(z);
        const double t = std::tanh(z / 2.0);
        f0 += t;
        f1 += t * d;
        j00 += 1 / h;
        j01 += d / h;
        j10 += (std::sinh(z) * s + d) / h;
        j11 += d * d / h;
    }
    fval[0] = f0;
    fval[1] = f1 - s * n;
    jac[0][0] = j00 / s;
    jac[0][1] = -j01 / (s * s);
    jac[1][0] = j10 / s;
    jac[1][1] = -j11 / (s * s) - n;
}

namespace {

// The solver of mnewt_logisticML, which the fit calls directly so that a
// failed allocation ends the fit and is not taken for an unconverged solve.
void logistic_newton(int max_iter, const double *data, int num, double *params, double tol_step, double tol_f) {
    velmora::newton2d(
        max_iter, params, tol_step, tol_f, velmora::NonPositiveParams::kKeep,
        [data, num](const double *p, double *fval, double **jac) { evallogisticML(data, num, p, fval, jac); });
}

}  // namespace

void mnewt_logisticML(int max_iter, const double *data, int num, double *params, double tol_step, double tol_f) try {
    logistic_newton(max_iter, data, num, params, tol_step, tol_f);
}
VELMORA_ALLOCATION_GUARD()

// ---- The equations as the fit evaluates them ----------------------------------

namespace {

constexpr int kPasses = 100;
constexpr double kTol = 1e-9;

// The five terms of a datum x, for W data side by side.
struct ScoreAt {
    double mu, inv_s;
};
template <int W>
struct ScoreTerms {
    typedef typename velmora::Lanes<W>::D D;
    ScoreAt at;
    VELMORA_LANES_INLINE void operator()(D x, D *t) const {
        const D d = at.mu - x;
        const D z = d * at.inv_s;
        const D e = velmora::lane_exp<W>(-velmora::lanes_abs<W>(z));
        const D q = 1.0 / (1.0 + e);
        const D tanh_half = velmora::lanes_with_sign_of<W>((1.0 - e) * q, z);
        const D inv_h = (e + e) * q * q;
        t[0] = tanh_half;
        t[1] = tanh_half * d;
        t[2] = inv_h;
        t[3] = d * inv_h;
        t[4] = (d * d) * inv_h;
    }
};

}  // namespace

void velmora::logistic_score_sums(int width, const double *data, int num, double mu, double s, double *sums) {
    lane_sums_in_width<5, ScoreTerms>(width, data, num > 0 ? static_cast<std::size_t>(num) : 0, ScoreAt{mu, 1 / s},
                                      sums);
}

void velmora::logistic_fit_equations(const double *data, int num, const double *params, double *fval,
                                     double **jac) {
    const double mu = params[0], s = params[1];
    const double n = static_cast<double>(num);
    double sums[5];
    logistic_score_sums(0, data, num, mu, s, sums);
    const double f0 = sums[0], f1 = sums[1], j00 = sums[2], j01 = sums[3], j11 = sums[4];
    fval[0] = f0;
    fval[1] = f1 - s * n;
    jac[0][0] = j00 / s;
    jac[0][1] = -j01 / (s * s);
    jac[1][0] = (s * f0 + j01) / s;
    jac[1][1] = -j11 / (s * s) - n;
}

velmora::NewtonOutcome velmora::logistic_ml_iteration(const double *data, int num, double *params) {
    return newton2d_counted(kPasses, params, kTol, kTol, NonPositiveParams::kKeep,
                            [data, num](const double *p, double *fval, double **jac) {
                                logistic_fit_equations(data, num, p, fval, jac);
                            });
}

// ---- Fit --------------------------------------------------------------------

double logistic_fit(const double *data, int num, double *b, double *c, double *logL) try {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) sum += data[i];
    const double mean = sum / num;
    double ss = 0.0;
    for (int i = 0; i < num; ++i) ss += (data[i] - mean) * (data[i] - mean);
    double params[2] = {mean, std::sqrt(3.0 * ss / (num * kPi * kPi))};
    // Whatever the iteration leaves is the estimate, converged or not.
    velmora::note_settled(velmora::logistic_ml_iteration(data, num, params).converged == 1);
    *b = params[0];
    *c = params[1];
    return velmora::chi_sqr_adapt_fit(data, num, logL, params[0], params[1], logistic_int,
                                      LogisticLogDensity(params[0], params[1]));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// The true tails (whatever logistic_cdf's): the logistic function of
// z = (x - b)/c for P(X <= x) and of -z for P(X > x), written as
// e^z/(1 + e^z) for z < 0 so that the exponential cannot overflow.  The
// quantiles are b +- c logit(t), the logit formed from the smaller of t and
// 1 - t (exact above 1/2).
struct LogisticTails : velmora::LineLaw {
    double b, c;
    LogisticTails(double b_, double c_) : b(b_), c(c_) {}
    bool valid() const { return std::isfinite(b) && velmora::positive_finite(c); }
    static double sigmoid(double z) {
        if (z < 0) {
            const double e = std::exp(z);
            return e / (1 + e);
        }
        return 1 / (1 + std::exp(-z));
    }
    static double logit(double t) {
        if (t <= 0.5) return std::log(t) - std::log1p(-t);
        const double s = 1 - t;
        return std::log1p(-s) - std::log(s);
    }
    double P(double x) const { return sigmoid((x - b) / c); }
    double Q(double x) const { return sigmoid((b - x) / c); }
    double lower_inverse(double p) const { return b + c * logit(p); }
    double upper_inverse(double q) const { return b - c * logit(q); }
};

}  // namespace

double logistic_P(double x, double b, double c) { return velmora::tail_P(LogisticTails(b, c), x); }

double logistic_Q(double x, double b, double c) { return velmora::tail_Q(LogisticTails(b, c), x); }

double logistic_quantile(double p, double b, double c) {
    return velmora::quantile_of(LogisticTails(b, c), p, velmora::Tail::kLower);
}

double logistic_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(LogisticTails(b, c), q, velmora::Tail::kUpper);
}
