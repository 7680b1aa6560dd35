// Cauchy distribution with location b and scale c:
//   f(x) = 1 / (c pi (1 + z^2)),  z = (x - b)/c,  for every real x.
// Both tails are computed directly from atan(z).  Note the family's
// convention: cauchy_cdf gives the upper tail P(X > x) and cauchy_sdf the
// lower tail P(X <= x); the interval probability is built on cauchy_sdf, so
// that it is P(x < X <= y).
//
// The fit solves the two likelihood equations by Newton-Raphson from the
// sample median and half the interquartile range, and retries from other
// starting values when the iteration does not converge.
#include <cmath>

#include "fit_support.h"
#include "goodness_of_fit.h"
#include "newton2d.h"
#include "numeric_support.h"
#include "quantile_starts.h"
#include "scratch.h"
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

const char kTooFewData[] = "\n ERROR: cauchy_fit(): at least 2 data are needed for the starting values ";

}  // namespace

double cauchy_fit(const double *data, int num, double *b, double *c, double *logL) try {
    if (num < 2) return velmora::report_invalid_data(kTooFewData);
    const velmora::QuantileStart start = velmora::cauchy_quantile_start(data, num);
    double params[2] = {start.first, start.second};
    if (!cauchy_newton(kPasses, data, num, params, kTol, kTol)) {
        // Second start: the square root of the mean absolute deviation from
        // the starting location.
        double abs_dev = 0.0;
        for (int i = 0; i < num; ++i) abs_dev += std::fabs(data[i] - start.first);
        params[0] = start.first;
        params[1] = std::sqrt(abs_dev / num);
        if (!cauchy_newton(kPasses, data, num, params, kTol, kTol)) {
            // Third start: the sample mean with the quartile scale.
            double sum = 0.0;
            for (int i = 0; i < num; ++i) sum += data[i];
            params[0] = sum / num;
            params[1] = start.second;
            cauchy_newton(kPasses, data, num, params, kTol, kTol);
        }
    }
    *b = params[0];
    *c = params[1];
    return velmora::chi_sqr_adapt_fit(data, num, logL, params[0], params[1], cauchy_int,
                                      CauchyLogDensity(params[0], params[1]));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)
