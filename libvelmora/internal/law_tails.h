// Tail pieces that several families' X_P, X_Q and quantiles share: the
// standard normal tails and Mills ratio, the upper incomplete beta function
// at an exactly given argument, and starting points for inverting the
// incomplete gamma and beta functions.
#ifndef VELMORA_INTERNAL_LAW_TAILS_H
#define VELMORA_INTERNAL_LAW_TAILS_H

#include "tail_inverse.h"

namespace velmora {

// The rounding error of d = x - y, so that x - y = d + difference_error
// exactly (Knuth's two-sum).
inline double difference_error(double x, double y, double d) {
    const double dd = x - d;
    return (x - (d + dd)) + (dd - y);
}

// ln x for x > 0 (finite) as the double it returns plus *lo, to about
// 1e-17 absolute: the binary exponent times ln 2 in two parts, plus log1p of
// the exact mantissa offset.  (The rounding of ln x itself, up to an ulp of
// |ln x|, would cost |ln x| times the relative sensitivity of whatever is
// computed from it.)
double log_split(double x, double *lo);

// Q(z) = P(Z > z) for a standard normal Z at z + z_lo (z_lo the remainder
// of an argument known to more than double precision, or 0), to a few ulps
// for every z: erfc(z/sqrt 2)/2 with z_lo and the rounding of z/sqrt 2
// corrected to first order.  P(Z <= z) = Q(-z).
double std_normal_Q(double z, double z_lo = 0.0);
inline double std_normal_P(double z, double z_lo = 0.0) { return std_normal_Q(-z, -z_lo); }

// An argument as a double and the remainder it leaves, hi + lo.
struct Split {
    double hi, lo;
};
inline double std_normal_Q(Split z) { return std_normal_Q(z.hi, z.lo); }
inline double std_normal_P(Split z) { return std_normal_P(z.hi, z.lo); }

// The standard normal density exp(-z^2/2)/sqrt(2 pi) at z + z_lo, with z^2
// taken exactly (its rounding would cost z^2/2 ulps) and z_lo to first
// order.
double std_normal_density(double z, double z_lo = 0.0);

// The z with P(Z <= z) = t (kLower) or P(Z > z) = t (kUpper), 0 < t < 1:
// GSL's quantile polished by one Newton step on the logarithm of the tail
// in which t is at most 1/2, so that z is right to about an ulp; *z_lo (if
// given) receives the remainder of that step's rounding.
double std_normal_quantile(double t, Tail which, double *z_lo = nullptr);

// Mills ratio M(t) = Q(t)/phi(t) = sqrt(pi/2) erfcx(t/sqrt 2) for t >= 0,
// phi the standard normal density; to a few ulps (1/t for large t).
double mills_ratio(double t);

// 1 - I_x(a, b), the upper tail of the beta law with shapes a, b at x in
// (0, 1), with a small relative error also where it is tiny: I_{1-x}(b, a)
// for x >= 1/2 (1 - x is then exact); below, 1 - I_x(a, b) where that is at
// least 1/2, otherwise I_y(b, a) at the double y nearest 1 - x, corrected by
// the density times the rounding error of y.  Shapes and x are not checked.
double beta_inc_upper(double a, double b, double x);

// I_x(a, b) (kLower) or 1 - I_x(a, b) (kUpper) for the tails of the beta and
// count laws, to a few ulps at any shapes (20 at most where one shape is
// below 0.1): the tail that the continued fraction gives directly on x's
// side of its switch point, with the prefactor x^a (1 - x)^b / (a B(a, b))
// in the saddle-point form with its exponent in double-double
// (incomplete_beta_tail with split_exponent), so that no logarithms of the
// size of the shapes cancel and a value far in a tail keeps its digits.  The
// other tail is that one's complement while the direct tail is at most
// kBetaTailComplement (the complement then costs at most 16 times the
// direct tail's error in ulps), beyond it the fraction run past its switch
// point (incomplete_beta_tail_beyond), which converges more slowly and
// loses a little more there.  Beyond it beside a shape from 1e3 up
// (beta_inc_gamma_limit_applies), a fraction that does not settle, x at or
// outside the ends, or shapes that are not positive and finite:
// sf_beta_inc and beta_inc_upper.
double beta_inc_tail(double a, double b, double x, Tail which);
constexpr double kBetaTailComplement = 0.9375;

// Roughly the z with P(a, z) = t (kLower) or Q(a, z) = t (kUpper), the
// regularised incomplete gamma functions of shape a > 0, for 0 < t <= 1/2:
// a starting point for the root finder.
double gamma_inc_guess(double a, double t, Tail which);

// Roughly the x with I_x(a, b) = t (kLower) or 1 - I_x(a, b) = t (kUpper),
// for 0 < t <= 1/2; inside (0, 1).
double beta_inc_guess(double a, double b, double t, Tail which);

}  // namespace velmora

#endif
