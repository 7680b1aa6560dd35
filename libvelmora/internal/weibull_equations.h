// The likelihood equations of the Weibull sample fit in the form its
// iteration evaluates them: the equations of evalweibullML, with every power
// of a datum taken from one exponential of a logarithm kept for all passes.
//
// With v = x/lambda, the sums in x are powers of lambda times sums in v:
//   sum x^k = lambda^k sum v^k,  sum x^k ln x = lambda^k (sum v^k ln v + ln lambda sum v^k),
// so that, with U0 = sum v^k and U1 = sum v^k ln v,
//   M^(1/k) = lambda (U0/n)^(1/k),
//   d M^(1/k) / dk = M^(1/k) (ln(U0/n) / k^2 - U1 / (k U0))
// (the terms in ln lambda cancel).  The kept logarithms are ln(x/x_max),
// x_max the largest datum, and every sum in v is formed relative to
// v_max = x_max/lambda: with K = k ln v_max,
//   v^k = e^K exp(k ln(x/x_max)),  ln v = ln(x/x_max) + ln v_max,
// so each datum costs one exponential that never overflows, and the
// factor e^K multiplies only the sums that the second equation and its
// derivatives use as they are.
#ifndef VELMORA_INTERNAL_WEIBULL_EQUATIONS_H
#define VELMORA_INTERNAL_WEIBULL_EQUATIONS_H

#include <cstddef>

#include "newton2d.h"

namespace velmora {

// The four sums over the kept logarithms ly[0 .. count-1] at shape k, with
// ln v_max = lv_max, in the lanes of lane_sums.h (width 1, 2 or 4, 4 only
// where the processor supports it, or 0 for the widest; every width gives
// the same bits), with lv = ly + lv_max and r = exp(k ly):
//   sums = {sum lv, sum r, sum r lv, sum r lv lv}.
void weibull_scaled_sums(int width, const double *ly, std::size_t count, double k, double lv_max, double *sums);

// The fit's Newton-Raphson iteration from params on the sample data[0 ..
// num-1] (no negative value): mnewt_weibullML's loop and settings (100
// passes, both tolerances 1e-8, parameters driven to 0 or below put back to
// 1e-8).  Samples with a value that is not finite, or without a positive
// value, have no largest value to keep the logarithms against; they are
// solved with the equations of evalweibullML.
NewtonOutcome weibull_ml_iteration(const double *data, int num, double *params);

}  // namespace velmora

#endif
