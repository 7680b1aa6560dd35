// The two Newton iterations of the von Mises fit, as the fit evaluates them.
//
// The mean direction solves sum sin(x_i - mu) = 0 by Newton's method, with
// the derivative -sum cos(x_i - mu).  By the angle-sum identities both sums
// are fixed by the sums of the angles' cosines and sines, C and S, which the
// fit forms anyway:
//   sum sin(x_i - mu) = S cos mu - C sin mu,
//   sum cos(x_i - mu) = C cos mu + S sin mu,
// so that a step costs one sine and cosine of mu instead of one of every
// datum.  The concentration solves evalvonmisesML_EHP = 0 from a start that
// the sum of cos(x_i - mu) at the final direction gives; that sum is formed
// datum by datum, in order, from the cosines that the log-likelihood uses
// as well.
#ifndef VELMORA_INTERNAL_VONMISES_EQUATIONS_H
#define VELMORA_INTERNAL_VONMISES_EQUATIONS_H

namespace velmora {

// The sums the fit starts from, sums = {sum x, C = sum cos x, S = sum sin x},
// in the lanes of lane_sums.h (width 1, 2 or 4, 4 only where the processor
// supports it, or 0 for the widest; every width gives the same bits).
void vonmises_angle_sums(int width, const double *data, int num, double *sums);

// What the two iterations found for a sample.  Both run at most 1000 steps,
// test from the fifth step on, and stop when the equation or the step is
// below 1e-11; a count of 1000 steps means they ran out.
struct VonMisesIteration {
    double sum, C, S;   // the angle sums
    double mu;          // the mean direction, in [0, 2 pi]
    double kappa0;      // the starting concentration
    double kappa;       // the concentration: kappa0 again when its steps ran out
    int direction_steps, concentration_steps;
};

// The direction from the arithmetic mean of the angles; an iteration that
// ends at the antipode of the mean direction (sum cos(x_i - mu) < 0), where
// the likelihood is smallest, is turned round by pi.  The concentration from
// the approximation of Best and Fisher to the root at the mean resultant
// length, kept at or above the double epsilon.  cos_d[0 .. num-1] receives
// cos(x_i - mu) at the final direction.
VonMisesIteration vonmises_ml_iteration(const double *data, int num, double *cos_d);

}  // namespace velmora

#endif
