// The exponent of the inverse Gaussian (Wald) density and of its
// reciprocal's, both of the form c d^2 / (2 b^2 x): d = x - b for the
// inverse Gaussian at x, d = b y - 1 for the reciprocal at y.
#ifndef VELMORA_INTERNAL_WALD_EXPONENT_H
#define VELMORA_INTERNAL_WALD_EXPONENT_H

#include <cmath>

namespace velmora {

// 1e-50 <= v <= 1e50: products and quotients of a few such values are normal
// doubles, which lets the families take their written forms without testing
// each intermediate value.
inline bool in_moderate_range(double v) { return v >= 1e-50 && v <= 1e50; }

// c d^2 / (2 b b x) for c, b, x > 0, as the quotient (c (d d)) / ((2 b b) x)
// wherever its intermediate values are normal doubles (d d may also be an
// exact 0).  Elsewhere -- d d or the numerator overflows, 2 b b or the
// denominator leaves the normal range -- it is formed from the mantissas (in
// [1/2, 1)) and the binary exponents of c, d, b and x apart, so that nothing
// leaves the range before the result does.  A tiny numerator over a normal
// denominator keeps the quotient: the result is then tiny itself.
inline double wald_quotient(double c, double d, double b, double x) {
    const double sq = d * d, two_b_b = 2 * b * b, den = two_b_b * x;
    if ((d == 0 || std::isnormal(sq)) && std::isfinite(c * sq) && std::isnormal(two_b_b) && std::isnormal(den))
        return c * sq / den;
    int ec, ed, eb, ex;
    const double mc = std::frexp(c, &ec), md = std::frexp(d, &ed), mb = std::frexp(b, &eb), mx = std::frexp(x, &ex);
    return std::ldexp((mc * md * md) / (2 * mb * mb * mx), ec + 2 * ed - 2 * eb - ex);
}

}  // namespace velmora

#endif
