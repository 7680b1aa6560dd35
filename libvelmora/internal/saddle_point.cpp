// The binomial law in the saddle-point form, and the incomplete beta function
// built on it (see saddle_point.h).
#include "saddle_point.h"

#include <cfloat>
#include <cmath>

#include "double_double.h"
#include "numeric_support.h"

namespace velmora {

namespace {

constexpr double kLnSqrt2Pi = 0.9189385332046727418;  // ln sqrt(2 pi)
constexpr double kTwoPi = 6.283185307179586477;

// delta(k / 2) for k = 0 ... 30; written by stirling_error_table.py.
constexpr double kStirlingErrorHalves[31] = {
    // clang-format off
    0.0, 0.1534264097200273452913839, 0.08106146679532725821967026,
    0.05481412105191765389613870, 0.04134069595540929409382208, 0.03316287351993628748511051,
    0.02767792568499833914878929, 0.02374616365629749597133028, 0.02079067210376509311152277,
    0.01848845053267318523077936, 0.01664469118982119216319487, 0.01513497322191737887351384,
    0.01387612882307074799874573, 0.01281046524292022692425066, 0.01189670994589177009505572,
    0.01110455975820691732663076, 0.01041126526197209649747857, 0.009799416126158803298390373,
    0.009255462182712732917728637, 0.008768700134139385462955047, 0.008330563433362871256469319,
    0.007934114564314020547249562, 0.007573675487951840794972024, 0.007244554301320383179546197,
    0.006942840107209529865664153, 0.006665247032707682442356181, 0.006408994188004207068439631,
    0.006171712263039457647534605, 0.005951370112758847735624416, 0.005746216513010115682026102,
    0.005554733551962801371038690,
    // clang-format on
};

// The exponent of D and the pieces it is built from: D = exp(lc) * root,
// root = sqrt(n / (2 pi a b)), for a, b > 0 and 0 < p < 1.
struct SaddlePoint {
    double n, lc;
};

SaddlePoint saddle_point(double a, double b, double p) {
    const double n = a + b;
    // n p and n (1 - p) = n - n p in double-double.
    const double np = n * p;
    const double np_lo = std::fma(n, p, -np);
    const double s = n - np;
    const double bb = s - n;
    const double s_lo = (n - (s - bb)) + (-np - bb) - np_lo;
    const double nq = s + s_lo;
    const double nq_lo = s_lo - (nq - s);
    const double lc = stirling_error(n) - stirling_error(a) - stirling_error(b) - binomial_deviance(a, np, np_lo) -
                      binomial_deviance(b, nq, nq_lo);
    return {n, lc};
}

// sqrt(n / (2 pi a b)) and its logarithm, n = a + b, dividing n by the
// larger shape first (the quotient lies in [1, 2]), so that only a smaller
// shape below about 1e-308 makes the root overflow, and never its logarithm.
double root(double n, double a, double b) { return std::sqrt(n / std::fmax(a, b) / (kTwoPi * std::fmin(a, b))); }
double log_root(double n, double a, double b) {
    return 0.5 * (std::log(n / std::fmax(a, b)) - std::log(kTwoPi * std::fmin(a, b)));
}

// v / w for double-doubles v and w, to double-double accuracy.
DD dd_div(DD v, DD w) {
    const double q = v.hi / w.hi;
    const DD qw = two_prod(q, w.hi);
    return quick_two_sum(q, (((v.hi - qw.hi) - qw.lo) + v.lo - q * w.lo) / w.hi);
}

// ln r for r > 0 (normal, finite) in double-double, to about 1e-20
// absolute: r = 2^e m with m in [sqrt(1/2), sqrt 2), e ln 2 from a split
// ln 2 (its head has trailing zeros, so e times it is exact), and
// ln m = 2 atanh(u), u = (m - 1)/(m + 1) <= 0.172, as 2 (u + u^3/3) in
// double-double plus 2 u^5 (1/5 + u^2/7 + ...) in double.
DD log_dd(double r) {
    constexpr double kLn2Hi = 6.93147180369123816490e-01;
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kSqrtHalf = 0.7071067811865476;
    int e;
    double m = std::frexp(r, &e);
    if (m < kSqrtHalf) {
        m *= 2;
        --e;
    }
    const DD u = dd_div({m - 1.0, 0.0}, two_sum(m, 1.0));  // m - 1 is exact
    const DD u2 = dd_mul(u, u);
    const DD u3 = dd_div_d(dd_mul(u2, u), 3.0);
    const double w = u2.hi;
    double rest = 0.0, pw = u2.hi * u2.hi * u.hi;  // u^5
    for (int k = 5; k < 41; k += 2) {
        const double next = rest + pw / k;
        if (next == rest) break;
        rest = next;
        pw *= w;
    }
    const DD ln_m = dd_mul_d(dd_add(dd_add(u, u3), {rest, 0.0}), 2.0);
    return dd_add(dd_add(two_prod(e, kLn2Hi), {e * kLn2Lo, 0.0}), ln_m);
}

// d(x, m + m_lo) in double-double, for the deep tails, where the deviance
// is in the hundreds and its rounding in double precision (a few ulps of
// it) would cost as many hundreds of ulps of exp(-d).  Beside the mean (x/m
// in (1/3, 3)) the series of binomial_deviance, with its two leading terms
// (x - m) v + 2 x v^3 / 3, v = (x - m)/(x + m), in double-double; further
// out x ln(x/m) + m - x with the logarithm in double-double (log_dd) and
// the rounding of the quotient carried.
DD deviance_split(double x, double m, double m_lo) {
    if (x == 0.0) return two_sum(m, m_lo);
    if (std::fabs(x - m) < 0.5 * (x + m)) {
        const DD diff = dd_add(two_sum(x, -m), {-m_lo, 0.0});
        const DD sum = dd_add(two_sum(x, m), {m_lo, 0.0});
        const DD v = dd_div(diff, sum);
        const DD v2 = dd_mul(v, v);
        const DD lead = dd_add(dd_mul(diff, v), dd_div_d(dd_mul_d(dd_mul(v2, v), 2.0 * x), 3.0));
        const double w = v2.hi;
        double term = 2.0 * x * v.hi * w, rest = 0.0;  // 2 x v^3
        for (int j = 2; j < 64; ++j) {
            term *= w;
            const double next = rest + term / (2 * j + 1);
            if (next == rest) break;
            rest = next;
        }
        return dd_add(lead, {rest, 0.0});
    }
    // x / (m + m_lo) = r (1 + e) to first order.
    const double r = x / m;
    if (!(std::isnormal(r) && std::isfinite(r))) return {binomial_deviance(x, m, m_lo), 0.0};
    const double e = std::fma(-r, m, x) / x - m_lo / m;
    const DD l = dd_add(log_dd(r), {e, 0.0});
    return dd_add(dd_add(dd_mul_d(l, x), two_sum(m, -x)), {m_lo, 0.0});
}

// delta(z) for z >= 1, and below 1, where delta(z) is dominated by
// -ln sqrt(2 pi z) (whose rounding, an ulp of a number up to 350, the
// exponent would carry), ln Gamma(z + 1) - z ln z + z = delta(z) +
// ln sqrt(2 pi z), which is at most 0.37 in size; split_root takes the
// rest.
double reduced_stirling(double z) {
    if (z >= 1.0) return stirling_error(z);
    return log_gamma(z + 1.0) - z * std::log(z) + z;
}

// The exponent lc of D (saddle_point) in double-double, from deviance_split
// and reduced_stirling.  The rounding of n = a + b is carried too (a + b is
// not exact for shapes of different sizes or fractional ones, and the
// deviances' sensitivity to their means is the distance of the counts from
// them).
DD saddle_point_exponent_split(double a, double b, double p) {
    const DD nn = two_sum(a, b);
    const double n = nn.hi;
    const double np = n * p;
    const double np_lo = std::fma(n, p, -np) + nn.lo * p;
    const double s = n - np;
    const double bb = s - n;
    const double s_lo = (n - (s - bb)) + (-np - bb) - np_lo + nn.lo;
    const double nq = s + s_lo;
    const double nq_lo = s_lo - (nq - s);
    const DD dev = dd_add(deviance_split(a, np, np_lo), deviance_split(b, nq, nq_lo));
    const double stirling = reduced_stirling(n) - reduced_stirling(a) - reduced_stirling(b);
    return dd_sub({stirling, 0.0}, dev);
}

// The factor of D beside exp(lc) for the exponent above: sqrt(n / (2 pi a
// b)) where both shapes are at least 1, and otherwise with the terms
// -ln sqrt(2 pi z) that reduced_stirling leaves out taken into it:
// sqrt(n / l) for one shape below 1 beside l >= 1, sqrt(2 pi n) for two
// with n >= 1, and 1 for n < 1.
double split_root(double n, double a, double b) {
    if (a >= 1.0 && b >= 1.0) return root(n, a, b);
    if (a >= 1.0 || b >= 1.0) return std::sqrt(n / std::fmax(a, b));
    return n >= 1.0 ? std::sqrt(kTwoPi * n) : 1.0;
}
double split_log_root(double n, double a, double b) {
    if (a >= 1.0 && b >= 1.0) return log_root(n, a, b);
    if (a >= 1.0 || b >= 1.0) return 0.5 * std::log(n / std::fmax(a, b));
    return n >= 1.0 ? 0.5 * std::log(kTwoPi * n) : 0.0;
}

// The even part of the continued fraction of the incomplete beta function,
//   I_x(a, b) = x^a y^b / (a B(a, b)) / (1 + d1 / (1 + d2 / (1 + ...))),
//   d_(2i+1) = -(a + i)(a + b + i) x / ((a + 2i)(a + 2i + 1)),
//   d_(2i) = i (b - i) x / ((a + 2i - 1)(a + 2i)),
// contracted to 1 / (B_1 + A_2 / (B_2 + A_3 / (B_3 + ...))) with
//   B_1 = 1 + d1 = (lambda + 1) / (a + 1),
//   B_m = 1 + d_(2i) + d_(2i+1),  A_m = -d_(2i-1) d_(2i),  i = m - 1,
// where 1 + d_(2i+1) is written through lambda = a - (a + b) x and y = 1 - x:
//   ((a (2i + 1) + i (3i + 2)) + (a + i)(lambda + i y)) / ((a + 2i)(a + 2i + 1)).
// Below the switch point lambda > -1 and every B_m is a sum of positive
// terms but the last (which is small beside them).  Each product is taken as
// a product of ratios, so that nothing overflows for any finite shapes.
struct FractionTerms {
    double a, b, n, x, y, lambda;
    double first() const { return (lambda + 1.0) / (a + 1.0); }
    // A_m and B_m for m = i + 1 >= 2.
    double A(double i) const {
        return ((a + (i - 1.0)) / (a + (2.0 * i - 2.0))) * ((n + (i - 1.0)) / (a + (2.0 * i - 1.0)) * x) *
               (((b - i) / (a + (2.0 * i - 1.0))) * (i / (a + 2.0 * i)) * x);
    }
    double B(double i) const {
        return (2.0 * i + 1.0) * (a / (a + 2.0 * i)) / (a + (2.0 * i + 1.0)) +
               i * ((3.0 * i + 2.0) / (a + 2.0 * i)) / (a + (2.0 * i + 1.0)) +
               ((a + i) / (a + 2.0 * i)) * ((lambda + i * y) / (a + (2.0 * i + 1.0))) +
               ((b - i) / (a + (2.0 * i - 1.0))) * (i / (a + 2.0 * i)) * x;
    }
};

struct Fraction {
    double value;
    bool converged;
};

// The fraction takes about 2 min(a, b)^(1/3) steps where x is near the
// switch point (2000 at shapes of 1e8, 50000 at 1e12, some 15 ns each, and
// as many again to sum it); from shapes of kMaxFractionShape up it is not
// run, and kMaxFractionSteps bounds it everywhere.
constexpr double kMaxFractionShape = 1e13;
constexpr int kMaxFractionSteps = 200000;
constexpr int kKeptTerms = 512;

// The fraction's value 1 / (B_1 + ...).  The modified Lentz method finds how
// many terms are needed; the fraction is then summed from that depth
// upwards, which rounds far less than Lentz's running product where the
// terms converge slowly (thousands of them near the switch point at large
// shapes).
Fraction beta_fraction(double a, double b, double x, double y, double lambda) {
    const FractionTerms t = {a, b, a + b, x, y, lambda};
    const double tiny = 1e-300;
    double f = t.first();
    if (std::fabs(f) < tiny) f = tiny;
    double C = f, D = 0.0;
    int depth = 0;
    // The first terms are kept for the second pass (each costs a dozen
    // divisions); deeper ones are formed again.
    double kept_A[kKeptTerms + 1], kept_B[kKeptTerms + 1];
    for (int i = 1; i <= kMaxFractionSteps; ++i) {
        const double A = t.A(i), B = t.B(i);
        if (i <= kKeptTerms) {
            kept_A[i] = A;
            kept_B[i] = B;
        }
        D = B + A * D;
        if (std::fabs(D) < tiny) D = tiny;
        C = B + A / C;
        if (std::fabs(C) < tiny) C = tiny;
        D = 1.0 / D;
        const double delta = C * D;
        f *= delta;
        if (std::fabs(delta - 1.0) <= DBL_EPSILON) {
            depth = i;
            break;
        }
        if (!std::isfinite(f)) break;
    }
    if (depth == 0) return {NAN, false};
    auto A = [&](int i) { return i <= kKeptTerms ? kept_A[i] : t.A(i); };
    auto B = [&](int i) { return i <= kKeptTerms ? kept_B[i] : t.B(i); };
    double tail = B(depth);
    for (int i = depth - 1; i >= 1; --i) tail = B(i) + A(i + 1) / tail;
    return {1.0 / (t.first() + A(1) / tail), true};
}

}  // namespace

double stirling_error(double z) {
    if (!(z > 0.0)) return NAN;  // (the callers never pass one)
    if (z <= 15.0) {
        const double twice = z + z;
        if (twice == std::floor(twice)) return kStirlingErrorHalves[static_cast<int>(twice)];
        // delta(z) = delta(z + 1) + (z + 1/2) ln(1 + 1/z) - 1, whose last
        // terms are, with u = 1/(2z + 1), atanh(u)/u - 1 = u^2/3 + u^4/5 + ...:
        // summed upwards to the series beyond 15 with nothing cancelling.
        // Below 1 (u > 1/3) the direct form, where delta is dominated by
        // -ln(z)/2 and log-gamma's rounding is a few ulps of it.
        if (z < 1.0) return log_gamma(z + 1.0) - (z + 0.5) * std::log(z) + z - kLnSqrt2Pi;
        double sum = 0.0;
        double w = z;
        for (; w <= 15.0; w += 1.0) {
            const double u = 1.0 / (2.0 * w + 1.0), u2 = u * u;
            double term = u2, s = 0.0;
            for (int k = 1; k < 40; ++k) {
                s += term / (2 * k + 1);
                term *= u2;
                if (term < 1e-17 * s) break;
            }
            sum += s;
        }
        return sum + stirling_error(w);
    }
    // 1/(12 z) - 1/(360 z^3) + 1/(1260 z^5) - 1/(1680 z^7) + 1/(1188 z^9),
    // as many terms as the next one needs to stay below 1e-17 relative.
    constexpr double s0 = 1.0 / 12, s1 = 1.0 / 360, s2 = 1.0 / 1260, s3 = 1.0 / 1680, s4 = 1.0 / 1188;
    const double w = 1.0 / (z * z);
    if (z > 500.0) return (s0 - s1 * w) / z;
    if (z > 80.0) return (s0 - (s1 - s2 * w) * w) / z;
    if (z > 35.0) return (s0 - (s1 - (s2 - s3 * w) * w) * w) / z;
    return (s0 - (s1 - (s2 - (s3 - s4 * w) * w) * w) * w) / z;
}

double binomial_deviance(double x, double m, double m_lo) {
    if (x == 0.0) return m + m_lo;
    double d;
    if (std::fabs(x - m) < 0.5 * (x + m)) {
        // With v = (x - m)/(x + m), ln(x/m) = 2 (v + v^3/3 + v^5/5 + ...) and
        // d = (x - m) v + 2 x (v^3/3 + v^5/5 + ...): the first term is
        // positive, the others have the sign of v and fall by v^2 < 1/4 each,
        // so that at most a tenth of the first cancels.
        const double v = (x - m) / (x + m);
        const double v2 = v * v;
        double term = 2.0 * x * v;
        d = (x - m) * v;
        for (int j = 1; j < 64; ++j) {
            term *= v2;
            const double next = d + term / (2 * j + 1);
            if (next == d) break;
            d = next;
        }
    } else {
        const double r = x / m;
        const double l = (std::isnormal(r) && std::isfinite(r)) ? std::log(r) : std::log(x) - std::log(m);
        d = x * l + m - x;
    }
    // The low part of the mean, to first order: dd/dm = 1 - x/m.
    if (m_lo != 0.0 && m > 0.0) d += (m - x) / m * m_lo;
    return d;
}

double saddle_point_log_mass(double a, double b, double p) {
    if (p == 0.0) return a == 0.0 ? 0.0 : -INFINITY;
    if (p == 1.0) return b == 0.0 ? 0.0 : -INFINITY;
    if (a == 0.0) return b * std::log1p(-p);
    if (b == 0.0) return a * std::log(p);
    const SaddlePoint s = saddle_point(a, b, p);
    return s.lc + log_root(s.n, a, b);
}

double saddle_point_mass(double a, double b, double p) {
    if (p == 0.0) return a == 0.0 ? 1.0 : 0.0;
    if (p == 1.0) return b == 0.0 ? 1.0 : 0.0;
    // A single term: (1 - p)^b, by pow where 1 - p is exact, and p^a.
    if (a == 0.0) return p >= 0.5 ? std::pow(1.0 - p, b) : std::exp(b * std::log1p(-p));
    if (b == 0.0) return std::pow(p, a);
    const SaddlePoint s = saddle_point(a, b, p);
    const double r = root(s.n, a, b);
    const double v = std::exp(s.lc) * r;
    // A factor out of range (at shapes near 0, or a value near underflow):
    // the logarithm keeps the digits.
    if (std::isnormal(v) && std::isnormal(r)) return v;
    return std::exp(s.lc + log_root(s.n, a, b));
}

double saddle_point_mass_split(double a, double b, double p, double factor) {
    const DD lc = saddle_point_exponent_split(a, b, p);
    // (An exponent that overflowed leaves no low part worth carrying.)
    const double lo = std::isfinite(lc.lo) ? lc.lo : 0.0;
    const double n = a + b;
    const double v = std::exp(lc.hi) * (split_root(n, a, b) * factor);
    if (std::isnormal(v)) return v + v * lo;
    const double w = std::exp(lc.hi + (split_log_root(n, a, b) + std::log(factor)));
    return w + w * lo;
}

namespace {

// The tail of I_p(a, b) on the side asked (upper: 1 - I_p(a, b) from the
// fraction of I_(1-p)(b, a)), offset = a - (a + b) p.
BetaTail beta_tail_on(double a, double b, double p, double offset, bool upper, bool split_exponent) {
    const double n = a + b;
    if (!(std::fmin(a, b) < kMaxFractionShape)) return {NAN, upper, false};
    const double s = upper ? b : a, t = upper ? a : b;
    const double x = upper ? 1.0 - p : p, y = upper ? p : 1.0 - p;
    const Fraction f = beta_fraction(s, t, x, y, upper ? -offset : offset);
    if (!f.converged) return {NAN, upper, false};
    // D(s, t; x) = D(a, b; p): the prefactor x^s y^t / (s B(s, t)) is D t / n.
    const double factor = t / n * f.value;
    if (split_exponent) return {saddle_point_mass_split(a, b, p, factor), upper, true};
    double v = saddle_point_mass(a, b, p) * factor;
    if (!(v >= DBL_MIN)) v = std::exp(saddle_point_log_mass(a, b, p) + std::log(factor));
    return {v, upper, true};
}

// lambda = a - (a + b) p with the rounding of a + b carried (the fraction's
// first term is (lambda + 1)/(a + 1), and lambda may be a small difference
// of numbers of the size of a, so that the rounding of a + b alone would
// cost ulp(a + b) / lambda of it).
double exact_offset(double a, double b, double p) {
    const DD n = two_sum(a, b);
    return std::fma(-n.hi, p, a) - n.lo * p;
}

}  // namespace

BetaTail incomplete_beta_tail(double a, double b, double p, bool split_exponent) {
    // The switch point: p < (a + 1)/(n + 2) is lambda = a - n p > 2p - 1,
    // decided on lambda itself (one rounding, through the fma).  The fraction
    // is run for I_p(a, b) below it, for I_(1-p)(b, a) above, with lambda =
    // s - (s + t) x of its own shapes s, t and variable x, from p: a - n p, or
    // b - n (1 - p) = n p - a.
    const double offset = split_exponent ? exact_offset(a, b, p) : std::fma(-(a + b), p, a);
    const bool upper = !(offset > 2.0 * p - 1.0);
    return beta_tail_on(a, b, p, offset, upper, split_exponent);
}

BetaTail incomplete_beta_tail_beyond(double a, double b, double p) {
    const double offset = exact_offset(a, b, p);
    const bool upper = offset > 2.0 * p - 1.0;
    return beta_tail_on(a, b, p, offset, upper, true);
}

}  // namespace velmora
