// Checks for the maximum-likelihood fits: independent maximisations of a
// log-likelihood (the Nelder-Mead simplex, golden-section search on an
// interval, and cyclic coordinate ascent with it), the whole check of a
// two-parameter fit on a drawn sample, and the comparison of an evaluator's
// matrix with centred differences of its equations.
#ifndef VELMORA_LIKELIHOOD_CHECKS_H
#define VELMORA_LIKELIHOOD_CHECKS_H

#include <array>
#include <functional>
#include <vector>

#include "fit_checks.h"
#include "velmora.h"

namespace vtest {

// The maximum of f(p0, p1) by the Nelder-Mead simplex from (p0, p1) with
// initial steps (h0, h1), run until the simplex has shrunk to a relative
// size of about 1e-12 (or 20000 reflections).
std::array<double, 2> maximise(const std::function<double(double, double)> &f, double p0, double p1, double h0,
                               double h1);

// The maximiser of f on [lo, hi] (f unimodal there), to about 1e-12 relative.
double golden_max(const std::function<double(double)> &f, double lo, double hi);

// The maximiser of f(p0, p1) over p0, p1 > 0, starting from (*p0, *p1): each
// round maximises over one coordinate within a factor 4 of its current value
// (which converges to the maximum of a concave function), then over the other.
void coordinate_max(const std::function<double(double, double)> &f, double *p0, double *p1, int rounds = 300);

// A fit's log-likelihood logL reaches the maximum of loglik that maximise
// finds from (p0, p1) with steps (h0, h1): it is no lower than that maximum
// less tol.  Returns the maximiser's point.
std::array<double, 2> expect_reaches_maximum(double logL, const std::function<double(double, double)> &loglik,
                                             double p0, double p1, double h0, double h1, double tol);

// A two-parameter maximum-likelihood fit with the family's own functions.
struct MaximumLikelihoodFit {
    FitFn fit;
    dist_pdf_fn pdf, lnpdf;
    dist_int_fn int_fn;
};

// The fit of v, drawn with (b, c): nothing on the console, the estimates
// within b_tol and c_tol of the drawn law and within 1e-6 of the maximum of
// loglik that maximise finds from (p0, p1) with steps 0.3, and the adaptive
// goodness of fit at them.
FitResult expect_maximum_likelihood_fit(const MaximumLikelihoodFit &f, const std::vector<double> &v, double b,
                                        double c, double b_tol, double c_tol,
                                        const std::function<double(double, double)> &loglik, double p0, double p1);

// The two equation values at params, and their matrix in row-major order.
struct Equations {
    double fval[2];
    double jac[2][2];
};
using EquationsAt = std::function<Equations(double, double)>;

// An exported evaluator of a sample's two likelihood equations and their
// matrix, and what it gives on v at (p0, p1).
using SampleEquationsFn = void (*)(const double *data, int num, const double *params, double *fval, double **jac);
Equations evaluate_equations(SampleEquationsFn eval, const std::vector<double> &v, double p0, double p1);

// Each jac[i][j] at (p0, p1) agrees, to rel_tol of the largest entry of its
// row, with the centred difference of fval[i] in parameter j (steps h*p_j).
void expect_matrix_is_derivative(const EquationsAt &eq, double p0, double p1, double h, double rel_tol);

}  // namespace vtest

#endif
