// The likelihood equations of the logistic fit in the form its iteration
// evaluates them: the equations of evallogisticML, with every hyperbolic
// function of a datum taken from one exponential.  With d = mu - x,
// z = d/s and e = exp(-|z|):
//   tanh(z/2) = sign(z) (1 - e) / (1 + e),
//   1 / (1 + cosh z) = 2 e / (1 + e)^2,
//   sinh(z) / (1 + cosh z) = tanh(z/2),
// so that the sum of (sinh(z) s + d) / (1 + cosh z) is s times the first
// sum plus the sum of d / (1 + cosh z).  Where |z| passes about 710, cosh
// and sinh overflow and the written quotient is inf/inf; here every term
// stays finite.
#ifndef VELMORA_INTERNAL_LOGISTIC_EQUATIONS_H
#define VELMORA_INTERNAL_LOGISTIC_EQUATIONS_H

#include "newton2d.h"

namespace velmora {

// The five sums of the equations at (mu, s), in the lanes of lane_sums.h:
//   sums = {sum tanh(z/2), sum tanh(z/2) d, sum 1/h, sum d/h, sum d d/h},
// h = 1 + cosh z, computed in width 1, 2 or 4 (4 only where the processor
// supports it; every width gives the same bits), or 0 for the widest.
void logistic_score_sums(int width, const double *data, int num, double mu, double s, double *sums);

// fval and jac of evallogisticML from those sums.
void logistic_fit_equations(const double *data, int num, const double *params, double *fval, double **jac);

// The fit's Newton-Raphson iteration from params: mnewt_logisticML's loop
// and settings (100 passes, both tolerances 1e-9) on logistic_fit_equations.
NewtonOutcome logistic_ml_iteration(const double *data, int num, double *params);

}  // namespace velmora

#endif
