// Checks for the two-parameter maximum-likelihood fits: an independent
// maximisation of a log-likelihood, and the comparison of an evaluator's
// matrix with centred differences of its equations.
#ifndef VELMORA_LIKELIHOOD_CHECKS_H
#define VELMORA_LIKELIHOOD_CHECKS_H

#include <array>
#include <functional>

namespace vtest {

// The maximum of f(p0, p1) by the Nelder-Mead simplex from (p0, p1) with
// initial steps (h0, h1), run until the simplex has shrunk to a relative
// size of about 1e-12 (or 20000 reflections).
std::array<double, 2> maximise(const std::function<double(double, double)> &f, double p0, double p1, double h0,
                               double h1);

// The two equation values at params, and their matrix in row-major order.
struct Equations {
    double fval[2];
    double jac[2][2];
};
using EquationsAt = std::function<Equations(double, double)>;

// Each jac[i][j] at (p0, p1) agrees, to rel_tol of the largest entry of its
// row, with the centred difference of fval[i] in parameter j (steps h*p_j).
void expect_matrix_is_derivative(const EquationsAt &eq, double p0, double p1, double h, double rel_tol);

}  // namespace vtest

#endif
