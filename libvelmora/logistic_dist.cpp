// Logistic distribution with location b (mu) and scale c (s):
//   f(x) = e / (c (1 + e)^2),  e = exp((x - b)/c),  for every real x.
// Both tails are computed directly.  Note the family's convention:
// logistic_cdf gives the upper tail P(X > x) and logistic_sdf the lower tail
// P(X <= x); the interval probability is built on logistic_cdf, so that it
// is P(x < X <= y).
//
// The fit starts from the moment estimates (the variance is pi^2 s^2 / 3)
// and solves the two likelihood equations by Newton-Raphson.
#include <cmath>

#include "fit_support.h"
#include "goodness_of_fit.h"
#include "newton2d.h"
#include "scratch.h"
#include "velmora.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The log density, the logarithm of the density itself.
struct LogisticLogDensity {
    double b, c;
    LogisticLogDensity(double b_, double c_) : b(b_), c(c_) {}
    double operator()(double x) const { return std::log(logistic_pdf(x, b, c)); }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double logistic_dev(double b, double c, const gsl_rng *r) {
    const double u = gsl_rng_uniform(r);
    return b + c * std::log(u / (1 - u));
}

double logistic_pdf(double x, double b, double c) {
    const double e = std::exp((x - b) / c);
    return e / ((1 + e) * ((1 + e) * c));
}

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

// ---- Fit --------------------------------------------------------------------

double logistic_fit(const double *data, int num, double *b, double *c, double *logL) try {
    constexpr int kPasses = 100;
    constexpr double kTol = 1e-9;
    double sum = 0.0;
    for (int i = 0; i < num; ++i) sum += data[i];
    const double mean = sum / num;
    double ss = 0.0;
    for (int i = 0; i < num; ++i) ss += (data[i] - mean) * (data[i] - mean);
    double params[2] = {mean, std::sqrt(3.0 * ss / (num * kPi * kPi))};
    // Whatever the iteration leaves is the estimate, converged or not.
    logistic_newton(kPasses, data, num, params, kTol, kTol);
    *b = params[0];
    *c = params[1];
    return velmora::chi_sqr_adapt_fit(data, num, logL, params[0], params[1], logistic_int,
                                      LogisticLogDensity(params[0], params[1]));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)
