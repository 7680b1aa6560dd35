// The two-dimensional Newton-Raphson loop shared by the two-parameter
// maximum-likelihood fits.  It knows nothing of distributions: the evaluator
// computes the two equation values fval and their 2x2 matrix of derivatives
// jac at params (jac[i][j] = d fval[i] / d params[j]).
//
// Each pass: evaluate; stop when |fval[0]| + |fval[1]| < tol_f (params left
// as they are); otherwise solve jac * step = -fval by LU decomposition, add
// the step to params, optionally put tol_step in place of a parameter that is
// now <= 0, and stop when |step[0]| + |step[1]| < tol_step (the step solved
// for, before any reset).  There is no damping and no line search.
#ifndef VELMORA_INTERNAL_NEWTON2D_H
#define VELMORA_INTERNAL_NEWTON2D_H

#include <cmath>

#include "numeric_support.h"

namespace velmora {

// Whether a step that drives a parameter to zero or below is replaced.
enum class NonPositiveParams { kKeep, kResetToTolStep };

// Runs at most max_iter passes of eval(params, fval, jac).  Returns 1 when one
// of the two tolerance tests ended the iteration and 0 when the pass counter
// reached max_iter; params holds the last iterate either way.
template <class Evaluator>
int newton2d(int max_iter, double *params, double tol_step, double tol_f, NonPositiveParams reset,
             Evaluator &&eval) {
    double **jac = MatAlloc(2, 2);
    struct Release {
        double ***m;
        ~Release() { MatDestroy(m); }
    } release{&jac};

    double fval[2];
    double step[2];
    int indx[2];
    double parity;
    int k = 0;
    while (k < max_iter) {
        eval(static_cast<const double *>(params), fval, jac);
        double errf = 0.0;
        for (int i = 0; i < 2; ++i) errf += std::fabs(fval[i]);
        if (errf < tol_f) break;
        for (int i = 0; i < 2; ++i) step[i] = -fval[i];
        ludcmp(jac, 2, indx, &parity);
        lubksb(jac, 2, indx, step);
        double errx = 0.0;
        for (int i = 0; i < 2; ++i) {
            errx += std::fabs(step[i]);
            params[i] += step[i];
        }
        if (reset == NonPositiveParams::kResetToTolStep)
            for (int i = 0; i < 2; ++i)
                if (params[i] <= 0.0) params[i] = tol_step;
        if (errx < tol_step) break;
        ++k;
    }
    return k == max_iter ? 0 : 1;
}

// What one run of newton2d did: its result, and how many times it evaluated
// the equations.
struct NewtonOutcome {
    int converged;
    int evaluations;
};

template <class Evaluator>
NewtonOutcome newton2d_counted(int max_iter, double *params, double tol_step, double tol_f, NonPositiveParams reset,
                               Evaluator &&eval) {
    int evaluations = 0;
    const int converged = newton2d(max_iter, params, tol_step, tol_f, reset,
                                   [&](const double *p, double *fval, double **jac) {
                                       ++evaluations;
                                       eval(p, fval, jac);
                                   });
    return {converged, evaluations};
}

}  // namespace velmora

#endif
