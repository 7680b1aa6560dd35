// Double-double arithmetic: a value hi + lo with |lo| <= ulp(hi) / 2, for
// the few quantities whose rounding in plain double precision would be
// magnified (a tail exponent in the hundreds, the length of an arc beside
// its ends).  The error-free sum and product of two doubles, and sums and
// products built on them that keep about 32 significant digits.
#ifndef VELMORA_INTERNAL_DOUBLE_DOUBLE_H
#define VELMORA_INTERNAL_DOUBLE_DOUBLE_H

#include <cmath>

namespace velmora {

struct DD {
    double hi, lo;
};

// a + b exactly, for any doubles a and b.
inline DD two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly, for |a| >= |b| (or a = 0).
inline DD quick_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a * b exactly (barring underflow).
inline DD two_prod(double a, double b) {
    const double p = a * b;
    return {p, std::fma(a, b, -p)};
}

inline DD dd_add(DD a, DD b) {
    const DD s = two_sum(a.hi, b.hi);
    return quick_two_sum(s.hi, s.lo + (a.lo + b.lo));
}

inline DD dd_neg(DD a) { return {-a.hi, -a.lo}; }

inline DD dd_sub(DD a, DD b) { return dd_add(a, dd_neg(b)); }

inline DD dd_mul(DD a, DD b) {
    const DD p = two_prod(a.hi, b.hi);
    return quick_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DD dd_mul_d(DD a, double b) {
    const DD p = two_prod(a.hi, b);
    return quick_two_sum(p.hi, p.lo + a.lo * b);
}

inline DD dd_div_d(DD a, double b) {
    const double q = a.hi / b;
    const DD p = two_prod(q, b);
    return quick_two_sum(q, (((a.hi - p.hi) - p.lo) + a.lo) / b);
}

// The double nearest to a + lo.
inline double dd_value(DD a) { return a.hi + a.lo; }

}  // namespace velmora

#endif
