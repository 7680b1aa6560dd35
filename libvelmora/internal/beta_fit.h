// The pieces the beta and beta prime fits share: the distribution function
// on the unit interval, the Newton-Raphson solver on the two shapes, and the
// skeleton of the fit that follows the pass over the data.
#ifndef VELMORA_INTERNAL_BETA_FIT_H
#define VELMORA_INTERNAL_BETA_FIT_H

#include <cstddef>

#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "newton2d.h"
#include "numeric_support.h"
#include "scratch.h"
#include "velmora.h"

namespace velmora {

// I_x(a, b) on the unit interval, with nothing below 0 and everything below
// a point above 1; a NaN x gives NaN.
inline double beta_inc_clamped(double a, double b, double x) {
    if (x < 0) return 0.0;
    if (x > 1) return 1.0;
    return sf_beta_inc(a, b, x);
}

// What a boundary value puts into a sum of logarithms in place of the
// infinite one, as if it lay 2^-52 inside: -ln 2^-52.
constexpr double kMinusLnEps = 36.04365338911715;

// The evaluator shape of the two-shape likelihood equations (beta_equations.h).
using ShapeEquations = void (*)(const double *params, double L1, double L2, double *fval, double **jac);

// Newton-Raphson on the shapes (alpha, beta) in params for the statistics L1,
// L2; a shape that a step drives to 0 or below is replaced by tol_step.
inline void shape_newton(int max_iter, double *params, double L1, double L2, double tol_step, double tol_f,
                         ShapeEquations eval) {
    newton2d(max_iter, params, tol_step, tol_f, NonPositiveParams::kResetToTolStep,
             [=](const double *p, double *fval, double **jac) { eval(p, L1, L2, fval, jac); });
}

// What the pass over the data gives: the sum of the values, the two sums of
// logarithms whose means are L1 and L2, and each datum's two logarithms, kept
// for the log-likelihood (they are the values the log density takes, so the
// log-likelihood stays bit for bit that of the exported _lnpdf).
struct ShapeSums {
    explicit ShapeSums(int num) : log1(static_cast<std::size_t>(num)), log2(static_cast<std::size_t>(num)) {}
    double sum = 0.0, log_sum1 = 0.0, log_sum2 = 0.0;
    Scratch<double> log1, log2;
};

// The rest of a two-shape fit on num >= 2 values: the mean logarithms, the
// mean m and variance v (divisor num - 1) of the sample, the starting shapes
// start(m, v, params), at most 100 solver steps with both tolerances 1e-9,
// the estimates into *b and *c, and the goodness of fit with the prepared
// log density LogDensity(b, c), whose at(x, log1, log2) is its value at x
// from the kept logarithms.
template <class LogDensity, class Start, class Solver>
double fit_two_shapes(const double *data, int num, const ShapeSums &sums, Start start, Solver solve, dist_int_fn int_fn,
                      double *b, double *c, double *logL) {
    const double L1 = sums.log_sum1 / num, L2 = sums.log_sum2 / num;
    const double m = sums.sum / num;
    double ss = 0.0;
    for (int i = 0; i < num; ++i) ss += mysquare(data[i] - m);
    const double v = ss / (num - 1);
    double params[2];
    start(m, v, params);
    solve(100, params, L1, L2, 1e-9, 1e-9);
    *b = params[0];
    *c = params[1];
    const double chi = adaptive_chi_square(data, num, 0, *b, *c, int_fn);
    const LogDensity lnpdf(*b, *c);
    *logL = log_likelihood_at([&](int i) { return lnpdf.at(data[i], sums.log1[i], sums.log2[i]); }, num);
    return chi;
}

}  // namespace velmora

#endif
