// The root finder behind the quantiles, on tails whose inverses are known:
// smooth tails in both directions and on every axis, down to the smallest
// doubles; a tail that jumps over its target; supports whose ends are the
// answer; NaN from the tail; and the whole-number search.
#include "tail_inverse.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>

namespace {

using velmora::Axis;
using velmora::invert_count_tail;
using velmora::invert_tail;
using velmora::Search;
using velmora::Tail;

constexpr double kInf = INFINITY;

struct Case {
    const char *what;
    std::function<double(double)> tail;
    Tail which;
    double target;
    Search where;
    double expected;
    double rel_tol;  // 0: exactly
};

TEST(TailInverse, FindsTheQuantileOfSmoothTailsAndTheEndsOfTheSupport) {
    const Case cases[] = {
        // exp(-x) on (0, inf), far from the guess in both directions.
        {"upper exponential",
         [](double x) { return std::exp(-x); },
         Tail::kUpper,
         1e-300,
         {0, kInf, 1.0, Axis::kFromZero, 0},
         690.77552789821368,
         4e-16},
        {"lower exponential",
         [](double x) { return -std::expm1(-x); },
         Tail::kLower,
         1e-300,
         {0, kInf, 50.0, Axis::kFromZero, 0},
         1e-300,
         4e-16},
        // The smallest subnormal as the target: the quantile is subnormal too.
        {"lower exponential, subnormal",
         [](double x) { return -std::expm1(-x); },
         Tail::kLower,
         4e-320,
         {0, kInf, 1.0, Axis::kFromZero, 0},
         4e-320,
         0.01},
        // A logistic tail on the line, from a guess 1e3 scales away.
        {"logistic lower",
         [](double x) { return 1 / (1 + std::exp(-x)); },
         Tail::kLower,
         1e-200,
         {-kInf, kInf, 1e3, Axis::kLine, 1.0},
         -460.51701859880916,
         4e-16},
        // 1 - x^3 on (0, 1) near 1, from a guess near 0 and on the axis
        // towards 1.
        {"upper tail near 1",
         [](double x) { return 1 - x * x * x; },
         Tail::kUpper,
         3e-9,
         {0, 1, 0.5, Axis::kFromOne, 0},
         0.999999999,
         1e-15},
        // Nothing below the target beyond the last double: the upper end.
        {"lower tail that never reaches",
         [](double x) { return std::fmin(0.25, std::atan(x)); },
         Tail::kLower,
         0.5,
         {0, kInf, 1.0, Axis::kFromZero, 0},
         kInf,
         0},
        // A tail that already qualifies at the lower end.
        {"lower end qualifies",
         [](double x) { return 0.6 + 0.4 * -std::expm1(-x); },
         Tail::kLower,
         0.5,
         {0, kInf, 3.0, Axis::kFromZero, 0},
         0.0,
         0},
        // The tail jumps over the target at 1 (from 0.3 to 1): the smallest x
        // that qualifies is 1 itself.
        {"jump",
         [](double x) { return x < 1 ? 0.3 * x : 1.0; },
         Tail::kLower,
         0.5,
         {0, kInf, 0.1, Axis::kFromZero, 0},
         1.0,
         0},
        // Q reaches 0 only at the end 1 of the support, and the last double
        // below 1 still has more than the target: the answer is 1.
        {"upper end of the unit interval",
         [](double x) { return x < 1 ? std::sqrt(1 - x) : 0.0; },
         Tail::kUpper,
         1e-12,
         {0, 1, 0.9, Axis::kFromOne, 0},
         1.0,
         0},
    };
    for (const Case &k : cases) {
        const double x = invert_tail(k.tail, k.which, k.target, k.where);
        if (k.rel_tol == 0)
            EXPECT_EQ(x, k.expected) << k.what;
        else
            EXPECT_NEAR(x / k.expected, 1.0, k.rel_tol) << k.what << ": " << x;
    }
}

TEST(TailInverse, NaNFromTheTailGivesNaN) {
    auto broken = [](double x) { return x > 2 ? NAN : 0.1 * x; };
    EXPECT_TRUE(std::isnan(invert_tail(broken, Tail::kLower, 0.5, {0, kInf, 1.0, Axis::kFromZero, 0})));
    EXPECT_TRUE(std::isnan(invert_count_tail(broken, Tail::kLower, 0.5, 0, kInf, 1.0, 1.0)));
}

// The geometric law on 0, 1, ...: P(X <= k) = 1 - 2^-(k+1).
TEST(TailInverse, WholeNumberSearchGivesTheSmallestThatQualifies) {
    auto lower = [](double k) { return 1 - std::ldexp(1.0, -static_cast<int>(k) - 1); };
    auto upper = [](double k) { return std::ldexp(1.0, -static_cast<int>(k) - 1); };
    for (double k : {0.0, 1.0, 7.0, 50.0, 1000.0}) {
        const double q = std::ldexp(1.0, -static_cast<int>(k) - 1);
        // Q(k) = q exactly: k qualifies and k - 1 does not; a target just
        // below q takes k + 1 (and the same through P with 1 - q).
        EXPECT_EQ(invert_count_tail(upper, Tail::kUpper, q, 0, kInf, 3.0, 1.0), k);
        EXPECT_EQ(invert_count_tail(upper, Tail::kUpper, q * 0.999, 0, kInf, 3.0, 1.0), k + 1);
        if (k < 50) {
            EXPECT_EQ(invert_count_tail(lower, Tail::kLower, 1 - q, 0, kInf, 500.0, 1.0), k);
            EXPECT_EQ(invert_count_tail(lower, Tail::kLower, 1 - q * 0.999, 0, kInf, 500.0, 1.0), k + 1);
        }
    }
    // A bounded support whose top is the answer, and a target met at 0.
    EXPECT_EQ(invert_count_tail(lower, Tail::kLower, 0.9, 0, 2, 0.0, 1.0), 2.0);
    EXPECT_EQ(invert_count_tail(lower, Tail::kLower, 0.4, 0, 10, 7.0, 1.0), 0.0);
}

}  // namespace
