// The Newton-Raphson loop on the degrees of freedom k shared by the chi,
// chi-square, generalised chi-square and inverse chi-square fits.
//
// Each pass: the evaluator gives the likelihood equation fx and its
// derivative dfx at the current k; when |fx| < tol the loop stops before
// changing anything; otherwise k becomes k - fx/dfx, a k that is then <= 0 is
// replaced by tol, and after_step(k) lets the caller update what depends on k
// (the generalised fit's scale).  A pass that stops does not count towards
// the cap of kDofNewtonPasses.
#ifndef VELMORA_INTERNAL_DOF_NEWTON_H
#define VELMORA_INTERNAL_DOF_NEWTON_H

#include <cmath>

namespace velmora {

constexpr int kDofNewtonPasses = 100;

// Runs the passes on *k.  Returns true when the tolerance test stopped them and
// false when all kDofNewtonPasses passes ran; *k holds the last iterate either
// way, and the caller decides what to fall back to.  A NaN fx never passes the
// test, so a NaN k runs the full count and returns false.
template <class Evaluator, class AfterStep>
bool dof_newton(double *k, double tol, Evaluator &&eval, AfterStep &&after_step) {
    for (int pass = 0; pass < kDofNewtonPasses; ++pass) {
        double fx, dfx;
        eval(*k, &fx, &dfx);
        if (std::fabs(fx) < tol) return true;
        *k = *k - fx / dfx;
        if (*k <= 0) *k = tol;
        after_step(*k);
    }
    return false;
}

template <class Evaluator>
bool dof_newton(double *k, double tol, Evaluator &&eval) {
    return dof_newton(k, tol, eval, [](double) {});
}

}  // namespace velmora

#endif
