// The regularised incomplete gamma functions P(a, x) and Q(a, x) evaluated
// here, for the regions where GSL's values are measured (against 70-digit
// values, tests/data/) to lose accuracy beyond about 80 ulps: large a near
// x = a, the tails of every a (where the exponent a ln x - x - ln Gamma(a) is
// large), a from 6 to 10, and Q at small a.  Elsewhere the screened wrappers
// keep GSL's values bit for bit.
#ifndef VELMORA_INTERNAL_INCOMPLETE_GAMMA_H
#define VELMORA_INTERNAL_INCOMPLETE_GAMMA_H

namespace velmora {

// Whether sf_gamma_inc_P (resp. sf_gamma_inc_Q) takes its value from
// gamma_inc_PQ at a > 0, x > 0, both finite.
bool gamma_inc_P_here(double a, double x);
bool gamma_inc_Q_here(double a, double x);

// P(a, x) and Q(a, x) for finite a > 0, x > 0, each with a small relative
// error (for values above the underflow limit), the smaller of the two
// computed directly and the larger as its complement.
void gamma_inc_PQ(double a, double x, double *P, double *Q);

}  // namespace velmora

#endif
