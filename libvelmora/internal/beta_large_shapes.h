// The beta law at large shapes.  Its density x^(a-1) (1 - x)^(b-1) / B(a, b)
// and the prefactor x^a (1 - x)^b / B(a, b) of its distribution function are
// formed here without the cancellation of the direct form, whose terms
// a ln x, b ln(1 - x) and ln B(a, b) are each of size a |ln x| while their sum
// is of order 1; and the regularised incomplete beta function I_x(a, b) is
// evaluated by two expansions: the uniform one about the mode when both
// shapes are large, and one in the gamma limit when one shape is large and
// the other is not.
//
// Everything is expressed through the offset of x from the mean x0 = a / r,
// r = a + b, scaled by r:
//   d = r (x - x0) = b x - a (1 - x),
// which the callers form from their own variable without rounding x - x0.
#ifndef VELMORA_INTERNAL_BETA_LARGE_SHAPES_H
#define VELMORA_INTERNAL_BETA_LARGE_SHAPES_H

#include <cmath>

namespace velmora {

// From this larger shape up the direct forms lose more than about 1e-13
// relative (GSL's incomplete beta, and the densities through the terms of
// size a |ln x| that cancel), and the forms of this file take their place.
constexpr double kBetaLargeShape = 100;

// Whether a density formed directly as the product f1 f2 / n kept its
// accuracy: each factor and the value v are normal doubles (a factor that
// underflowed or overflowed has lost its digits, or turned v into 0, inf or
// NaN).
inline bool direct_density_holds(double f1, double f2, double n, double v) {
    return std::isnormal(f1) && std::isnormal(f2) && std::isnormal(n) && std::isnormal(v);
}

// Stirling's remainder S(z) = ln Gamma(z) - ((z - 1/2) ln z - z + ln sqrt(2 pi))
// for z > 0 (1/(12 z) - 1/(360 z^3) + ... for large z).
double stirling_remainder(double z);

// d = (a + b) x - a for the beta variable x in [0, 1], with the rounding
// errors of the sum a + b, the product and the difference carried.
double beta_mean_offset(double a, double b, double x);

// The same offset for the beta prime variable x >= 0 (finite), whose beta
// variable is t = x / (1 + x): d = (a + b) t - a = (b x - a) / (1 + x).
double betaprime_mean_offset(double a, double b, double x);

// ln[t^a (1 - t)^b / B(a, b)] at the point with offset d, a, b > 0:
//   a L(d/a) + b L(-d/b) + ln sqrt(a b / (2 pi r)) - (S(a) + S(b) - S(r)),
// L(y) = ln(1 + y) - y <= 0.  The two L terms have one sign, so nothing
// cancels; the error is a few ulps of the larger of the value and ln r.
double beta_log_prefactor(double a, double b, double d);

// ln of the beta density x^(a-1) (1 - x)^(b-1) / B(a, b) at 0 <= x <= 1,
// a, b > 0 finite: the log prefactor at the offset of x less ln x + ln(1 - x).
// At the ends, the limit: -inf where the exponent of the vanishing factor is
// above 0, +inf where it is below, and ln(1 / B) = ln(the other shape) where
// it is 0.
double beta_log_density(double a, double b, double x);

// ln of the beta prime density x^(a-1) (1 + x)^(-a-b) / B(a, b) at x >= 0:
// the log prefactor of its beta variable x / (1 + x) less ln x (the factors
// (1 + x)^2 of the beta variable and of its derivative cancel).  x = 0 as
// for the beta density; x = +inf gives -inf.
double betaprime_log_density(double a, double b, double x);

// Temme's uniform expansion of I_x(a, b) about the mode, at the point with
// offset d; accurate to about 1e-12 relative once min(a, b) >= 1e8.
double beta_inc_uniform(double a, double b, double d);

// Whether the expansion in the gamma limit serves (a, b): the larger shape l
// at least 1e3, the smaller s at most 1e8, and s^3 / (24 N^2) <= 20 with
// N = l + (s - 1)/2, so that the series below converges within its 80 terms.
bool beta_inc_gamma_limit_applies(double a, double b);

// I_x(a, b) in the gamma limit, from ln x and ln(1 - x) (both <= 0, at least
// one of them finite and not 0), for (a, b) where the expansion applies.
// With s the smaller shape, l the larger, N = l + (s - 1)/2, and z = -N ln y
// for the variable y (x or 1 - x) whose exponent is s - 1:
//   I_y(s, l) = R sum_k c_k P(s + 2k, z),   1 - I_y(s, l) = R sum_k c_k Q(s + 2k, z),
//   c_k = e_k (s)_2k / N^2k,   R = Gamma(s + l) / (Gamma(l) N^s),
// e_k the Taylor coefficients of (sinh(v/2) / (v/2))^(s-1) = sum_k e_k v^2k
// (the substitution y = 1 - exp(-v), v = z / N, turns the beta integral into
// a gamma integral times that factor).  The smaller of the two tails is
// summed and the other is its complement.
double beta_inc_gamma_limit(double a, double b, double ln_x, double ln_1mx);

// The beta prime distribution function I_t(a, b), t = x / (1 + x), for
// x > 0 finite and max(a, b) >= kBetaLargeShape, taken from x itself: the
// uniform expansion from the offset (b x - a) / (1 + x), the gamma limit
// from ln t = -ln(1 + 1/x) and ln(1 - t) = -ln(1 + x), and otherwise the
// incomplete beta of the tail on t's side of the mean, at t or at
// 1 - t = 1 / (1 + x), whose rounding is within the conditioning of the value.
double betaprime_inc(double a, double b, double x);

}  // namespace velmora

#endif
