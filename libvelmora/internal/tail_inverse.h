// Inversion of a law's tail functions P(x) = P(X <= x) and Q(x) = P(X > x):
// the quantile drivers every family's X_quantile and X_quantile_upper share,
// and the safeguarded bracketing root finder they use where no closed form
// or library inverse serves.
//
// A quantile is always solved in the tail in which its probability is small
// (at most 1/2): X_quantile(p) on P for p <= 1/2 and on Q with 1 - p above
// (1 - p is then exact), X_quantile_upper(q) the other way round.  The root
// finder works on the logarithm of that tail's ratio to its target, so that
// targets down to the smallest doubles are found to the last bits, and never
// on 1 minus the other tail.  The quantile is the smallest x at which
// P(x) >= p (or Q(x) <= q): for a discrete law the whole number itself, for
// a continuous one the x at which the tail meets the target, to within the
// tail's own accuracy.
#ifndef VELMORA_INTERNAL_TAIL_INVERSE_H
#define VELMORA_INTERNAL_TAIL_INVERSE_H

#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace velmora {

// Which tail a function of x gives: P(X <= x), rising in x, or P(X > x),
// falling.
enum class Tail { kLower, kUpper };

inline Tail other(Tail t) { return t == Tail::kLower ? Tail::kUpper : Tail::kLower; }

constexpr double kQuantileNaN = std::numeric_limits<double>::quiet_NaN();

// A parameter that must be a finite positive number (a scale, a shape).
inline bool positive_finite(double v) { return v > 0.0 && v < std::numeric_limits<double>::infinity(); }

// What a quantile function answers without solving: NaN for an invalid law
// or a probability outside [0, 1] (or NaN), and the support's ends lo and hi
// for the probabilities 0 and 1 (X_quantile(0) = lo, X_quantile_upper(0) =
// hi).  Returns true when *out holds the answer; false for 0 < p < 1.
inline bool quantile_edge(bool valid_law, double p, Tail which, double lo, double hi, double *out) {
    if (!valid_law || !(p >= 0.0 && p <= 1.0)) {
        *out = kQuantileNaN;
        return true;
    }
    if (p == 0.0 || p == 1.0) {
        *out = (p == 0.0) == (which == Tail::kLower) ? lo : hi;
        return true;
    }
    return false;
}

// How the root finder steps along the support: by differences on the real
// line; by ratios on a support that starts at 0 (x > 0); by ratios of the
// distance to 1 on the upper part of the unit interval (x < 1).
enum class Axis { kLine, kFromZero, kFromOne };

// Where to look: the support's ends, a starting point inside it, the axis,
// and (for the real line) a typical step, the law's scale.
struct Search {
    double lo, hi, guess;
    Axis axis;
    double spread;
};

namespace tail_inverse {

constexpr int kMaxSteps = 400;      // outward steps while bracketing
constexpr int kMaxBisections = 64;  // halvings of a bracket
constexpr int kMaxBrent = 100;      // Brent iterations
constexpr double kEps = DBL_EPSILON;
// A relative step of the tail larger than this at the root is a jump, not
// the rounding of a continuous function.
constexpr double kJump = 1e-9;

// A point of the axis: x, and h = +-ln(tail(x)/target), signed so that h
// rises with x and h >= 0 exactly where x qualifies.
struct Point {
    double x, h;
};

// The next point outward from x: `factor` (>= 2, growing with each step)
// times the spread further on the line, x times or divided by `factor` from
// zero, the distance to 1 divided or multiplied by it towards one.  Stays
// within [lo, hi].
inline double step_out(double x, bool up, double factor, const Search &s) {
    switch (s.axis) {
        case Axis::kLine: {
            const double d = s.spread * factor;
            const double y = up ? x + d : x - d;
            return up ? std::fmin(y, s.hi) : std::fmax(y, s.lo);
        }
        case Axis::kFromZero: {
            const double y = up ? x * factor : x / factor;
            return up ? std::fmin(y, s.hi) : std::fmax(y, s.lo);
        }
        case Axis::kFromOne: {
            const double d = 1.0 - x;
            const double y = up ? 1.0 - d / factor : 1.0 - d * factor;
            return up ? std::fmin(y, s.hi) : std::fmax(y, s.lo);
        }
    }
    return x;
}

// The point between a and b that halves the bracket on the axis's scale.
inline double middle(double a, double b, Axis axis) {
    if (axis == Axis::kFromZero && a > 0.0) return std::sqrt(a) * std::sqrt(b);
    if (axis == Axis::kFromOne && b < 1.0) return 1.0 - std::sqrt(1.0 - a) * std::sqrt(1.0 - b);
    return a + 0.5 * (b - a);
}

// Whether the bracket [a, b] is wider than a factor 4 on a ratio axis.
inline bool wide(double a, double b, Axis axis) {
    if (axis == Axis::kFromZero) return b > 4.0 * a;
    if (axis == Axis::kFromOne) return 1.0 - a > 4.0 * (1.0 - b);
    return false;
}

// Brent's method (zeroin) on u in [ua, ub], x = at(u), h(at(ua)) < 0 <=
// h(at(ub)); returns the x of the final best point.  tol_rel |u| + tol_abs
// is the smallest step in u that still changes x.
template <class H, class At>
double brent(H &&h, At &&at, double ua, double ub, double h_a, double h_b, double tol_abs, double tol_rel) {
    double a = ua, fa = h_a, b = ub, fb = h_b;
    double c = a, fc = fa, d = b - a, e = d;
    for (int iter = 0; iter < kMaxBrent; ++iter) {
        if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol1 = tol_rel * std::fabs(b) + tol_abs;
        const double xm = 0.5 * (c - b);
        if (std::fabs(xm) <= tol1 || fb == 0) break;
        const bool finite = std::isfinite(fa) && std::isfinite(fb) && std::isfinite(fc);
        if (finite && std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            // Inverse quadratic interpolation, or the secant step when only
            // two distinct points are known.
            const double s = fb / fa;
            double p, q;
            if (a == c) {
                p = 2 * xm * s;
                q = 1 - s;
            } else {
                const double qa = fa / fc, r = fb / fc;
                p = s * (2 * xm * qa * (qa - r) - (b - a) * (r - 1));
                q = (qa - 1) * (r - 1) * (s - 1);
            }
            if (p > 0)
                q = -q;
            else
                p = -p;
            if (2 * p < std::fmin(3 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol1 ? d : (xm > 0 ? tol1 : -tol1);
        fb = h(at(b));
        if (std::isnan(fb)) return kQuantileNaN;
    }
    // The end of the final bracket nearer the root (by |h|): for a
    // continuous law the quantile to within the tail's own accuracy.
    if (fb >= 0 || std::fabs(fb) < kJump) return at(b);
    // The tail jumps over the target instead: the smallest double that
    // qualifies, by bisection of the few doubles left in the bracket.
    double lo = at(b), hi = at(c);
    for (int i = 0; i < kMaxBisections; ++i) {
        const double m = lo + 0.5 * (hi - lo);
        if (!(m > lo && m < hi)) break;
        const double hm = h(m);
        if (std::isnan(hm)) return kQuantileNaN;
        (hm >= 0 ? hi : lo) = m;
    }
    return hi;
}

}  // namespace tail_inverse

// The x in [s.lo, s.hi] at which tail(x) meets target, for a lower tail P
// (rising) or an upper tail Q (falling) and 0 < target <= 1/2: the double
// nearest the crossing where tail is continuous, the smallest double at
// which tail(x) >= target (P) or <= target (Q) where it jumps over the
// target, and the support's end where nothing inside qualifies.  tail is
// monotone and evaluated only inside the support (its ends included); a NaN
// from it gives NaN.
template <class F>
double invert_tail(F &&tail, Tail which, double target, const Search &s) {
    using namespace tail_inverse;
    // ln(tail/target) rather than ln tail - ln target: near the root the
    // difference of two logarithms of size up to 745 keeps only about 1e-13
    // of the ratio, the logarithm of the ratio all of it.
    const double sign = which == Tail::kLower ? 1.0 : -1.0;
    auto h = [&](double x) { return sign * std::log(tail(x) / target); };

    // Bracket: a with h(a) < 0 and b >= a with h(b) >= 0, stepping outward
    // from the guess by growing factors.
    double x0 = s.guess;
    if (!(x0 >= s.lo && x0 <= s.hi)) x0 = s.axis == Axis::kLine ? 0.5 * (s.lo + s.hi) : 0.5;
    if (!std::isfinite(x0)) x0 = 0.0;
    Point a{x0, h(x0)}, b = a;
    if (std::isnan(a.h)) return kQuantileNaN;
    const bool up = a.h < 0;
    double factor = 2.0;
    for (int i = 0; i < kMaxSteps; ++i) {
        Point &moving = up ? b : a;
        const double end = up ? s.hi : s.lo;
        // At the support's end: below the target even there (upwards), or
        // the end itself qualifies (downwards).
        if (moving.x == end) return end;
        double next = step_out(moving.x, up, factor, s);
        // An infinite end is approached through the largest finite double.
        if (std::isinf(next) && std::isfinite(moving.x)) next = std::copysign(DBL_MAX, next);
        // A step that does not move (from 0 on a ratio axis, or at the
        // largest double) goes to the next double towards the end.
        if (next == moving.x) next = std::nextafter(next, end);
        (up ? a : b) = moving;
        moving = {next, h(next)};
        if (std::isnan(moving.h)) return kQuantileNaN;
        if (up ? moving.h >= 0 : moving.h < 0) break;
        factor = s.axis == Axis::kLine ? factor * 4.0 : factor * factor;
        if (!std::isfinite(factor)) factor = DBL_MAX;
    }
    if (!(a.h < 0 && b.h >= 0)) return b.x;
    // Nothing finite qualifies, or everything finite does: the infinite end.
    if (a.x == b.x || std::isinf(a.x) || std::isinf(b.x)) return b.x;

    // A ratio axis cannot reach its end point itself: the bracket starts at
    // the first double beside it.
    if (s.axis == Axis::kFromZero && a.x == 0.0) {
        a.x = std::numeric_limits<double>::denorm_min();
        if (a.x == b.x) return b.x;
        a.h = h(a.x);
        if (a.h >= 0) return a.x;
    }
    if (s.axis == Axis::kFromOne && b.x == 1.0) {
        const double below = std::nextafter(1.0, 0.0);
        const double h_below = a.x == below ? a.h : h(below);
        if (h_below < 0) return 1.0;
        b = {below, h_below};
    }
    // Halve a wide bracket geometrically, so that Brent's steps start within
    // a factor of 4.
    for (int i = 0; i < kMaxBisections && wide(a.x, b.x, s.axis); ++i) {
        const double m = tail_inverse::middle(a.x, b.x, s.axis);
        if (m <= a.x || m >= b.x) break;
        const Point pm{m, h(m)};
        if (std::isnan(pm.h)) return kQuantileNaN;
        (pm.h < 0 ? a : b) = pm;
    }
    if (std::nextafter(a.x, b.x) == b.x) return b.x;

    // Brent's method: on x itself on the line; on a ratio axis on a
    // coordinate u that is 0 at a, ln(x/a) from zero and
    // -ln((1 - x)/(1 - a)) towards one, so that u stays small and its
    // rounding does not limit x.
    const double xa = a.x, xb = b.x;
    switch (s.axis) {
        case Axis::kLine:
            return tail_inverse::brent(
                h, [xa, xb](double u) { return std::fmin(std::fmax(u, xa), xb); }, xa, xb, a.h, b.h,
                std::numeric_limits<double>::denorm_min(), 2 * kEps);
        case Axis::kFromZero:
            return tail_inverse::brent(
                h, [xa, xb](double u) { return std::fmin(std::fmax(xa * std::exp(u), xa), xb); }, 0.0,
                std::log(xb / xa), a.h, b.h, kEps, 0.0);
        case Axis::kFromOne: {
            const double da = 1.0 - xa;
            return tail_inverse::brent(
                h, [xa, xb, da](double u) { return std::fmin(std::fmax(1.0 - da * std::exp(-u), xa), xb); }, 0.0,
                std::log(da / (1.0 - xb)), a.h, b.h, kEps * std::fmax(1.0, xb / (1.0 - xb)), 0.0);
        }
    }
    return b.x;
}

// The smallest whole number k in [lo, hi] with tail(k) >= target (lower
// tail) or tail(k) <= target (upper tail), for a discrete law on whole
// numbers: bracketed from the guess in steps that double from `spread`, then
// bisected.  An unbounded hi is searched up to 2^53, beyond which it is the
// answer.
template <class F>
double invert_count_tail(F &&tail, Tail which, double target, double lo, double hi, double guess, double spread) {
    constexpr double kLargestWhole = 9007199254740992.0;  // 2^53
    const double top = std::fmin(hi, kLargestWhole);
    auto ok = [&](double k, bool *nan) {
        const double v = tail(k);
        if (std::isnan(v)) *nan = true;
        return which == Tail::kLower ? v >= target : v <= target;
    };
    bool nan = false;
    double k0 = std::floor(guess);
    if (!(k0 >= lo)) k0 = lo;
    if (!(k0 <= top)) k0 = top;
    double step = std::fmax(1.0, std::floor(spread));
    if (!std::isfinite(step)) step = 1.0;
    // a: fails (or lo - 1), b: qualifies.
    double a, b;
    if (ok(k0, &nan)) {
        b = k0;
        a = b;
        for (int i = 0; i < tail_inverse::kMaxSteps && !nan; ++i) {
            if (b == lo) return lo;
            a = std::fmax(b - step, lo);
            if (!ok(a, &nan)) break;
            b = a;
            step *= 2;
        }
        if (a == b) return nan ? kQuantileNaN : b;
    } else {
        a = k0;
        b = a;
        for (int i = 0; i < tail_inverse::kMaxSteps && !nan; ++i) {
            if (a == top) return hi;
            b = std::fmin(a + step, top);
            if (ok(b, &nan)) break;
            a = b;
            step *= 2;
        }
        if (a == b) return nan ? kQuantileNaN : hi;
    }
    for (int i = 0; i < 2 * tail_inverse::kMaxBisections && b - a > 1 && !nan; ++i) {
        const double m = a + std::floor(0.5 * (b - a));
        (ok(m, &nan) ? b : a) = m;
    }
    return nan ? kQuantileNaN : b;
}

// A law as the tail and quantile drivers below see it.  Every family module
// defines one, with
//   valid()         whether the parameters lie in their ranges,
//   lo(), hi()      the support's ends,
//   P(x), Q(x)      the two tails inside the support (lo < x < hi; for a
//                   discrete law lo <= x < hi),
// and either the closed-form inverses
//   lower_inverse(p), upper_inverse(q)   for 0 < p, q < 1,
// or, to be inverted by the root finder,
//   guess(which, t) roughly the x whose tail `which` is t (t <= 1/2),
//   axis(guess), spread()   how to search (see Search; a discrete law has
//                           spread() only).
// The bases give the support, axis and step of the common cases.

// A continuous law on x > 0.
struct PositiveLaw {
    static constexpr bool discrete = false;
    double lo() const { return 0.0; }
    double hi() const { return std::numeric_limits<double>::infinity(); }
    Axis axis(double) const { return Axis::kFromZero; }
    double spread() const { return 0.0; }
};

// A continuous law on the real line.
struct LineLaw {
    static constexpr bool discrete = false;
    double lo() const { return -std::numeric_limits<double>::infinity(); }
    double hi() const { return std::numeric_limits<double>::infinity(); }
};

// A continuous law on 0 < x < 1, searched from the nearer end.
struct UnitLaw {
    static constexpr bool discrete = false;
    double lo() const { return 0.0; }
    double hi() const { return 1.0; }
    Axis axis(double guess) const { return guess < 0.5 ? Axis::kFromZero : Axis::kFromOne; }
    double spread() const { return 0.0; }
};

// A law on the whole numbers from 0; hi() and spread() (a typical step, the
// standard deviation) are the law's own.
struct CountLaw {
    static constexpr bool discrete = true;
    double lo() const { return 0.0; }
};

namespace tail_inverse {

template <class Law, class = void>
struct HasInverse : std::false_type {};
template <class Law>
struct HasInverse<Law, std::void_t<decltype(std::declval<const Law &>().lower_inverse(0.5))>> : std::true_type {};

// Whether x lies at or below the support (where P is 0 and Q is 1); for a
// discrete law the lowest point itself carries mass.
template <class Law>
bool below(const Law &law, double x) {
    return Law::discrete ? x < law.lo() : x <= law.lo();
}

}  // namespace tail_inverse

// P(X <= x) and P(X > x) of a law: NaN for invalid parameters or a NaN x,
// 0 and 1 (1 and 0) outside the support, the law's own tails inside.
template <class Law>
double tail_P(const Law &law, double x) {
    if (!law.valid() || std::isnan(x)) return kQuantileNaN;
    if (tail_inverse::below(law, x)) return 0.0;
    if (x >= law.hi()) return 1.0;
    return law.P(x);
}

template <class Law>
double tail_Q(const Law &law, double x) {
    if (!law.valid() || std::isnan(x)) return kQuantileNaN;
    if (tail_inverse::below(law, x)) return 1.0;
    if (x >= law.hi()) return 0.0;
    return law.Q(x);
}

// The quantile functions of a law: X_quantile is quantile_of(law, p,
// Tail::kLower), the smallest x with P(X <= x) >= p, and X_quantile_upper
// is quantile_of(law, q, Tail::kUpper), the smallest x with P(X > x) <= q.
// A law without closed-form inverses is solved by the root finder in the
// tail in which the probability is at most 1/2.
template <class Law>
double quantile_of(const Law &law, double p, Tail which) {
    double out;
    if (quantile_edge(law.valid(), p, which, law.lo(), law.hi(), &out)) return out;
    if constexpr (tail_inverse::HasInverse<Law>::value) {
        return which == Tail::kLower ? law.lower_inverse(p) : law.upper_inverse(p);
    } else {
        const Tail tail = p <= 0.5 ? which : other(which);
        const double t = p <= 0.5 ? p : 1.0 - p;
        const double guess = law.guess(tail, t);
        auto f = [&law, tail](double x) { return tail == Tail::kLower ? tail_P(law, x) : tail_Q(law, x); };
        if constexpr (Law::discrete)
            return invert_count_tail(f, tail, t, law.lo(), law.hi(), guess, law.spread());
        else
            return invert_tail(f, tail, t, Search{law.lo(), law.hi(), guess, law.axis(guess), law.spread()});
    }
}

}  // namespace velmora

#endif
