// The quantiles X_quantile(p) (the smallest x with P(X <= x) >= p) and
// X_quantile_upper(q) (the smallest x with P(X > x) <= q) of every family:
// round trips through X_P and X_Q at the reference tables' points, in both
// tails down to 1e-300; whole numbers for the discrete families; the ends of
// the support, NaN for bad probabilities and parameters; monotone in the
// probability down to the smallest doubles.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tail_checks.h"
#include "velmora.h"

namespace {

using vtest::TailFamily;
using vtest::TailRow;

class QuantilesOf : public ::testing::TestWithParam<TailFamily> {};
class ContinuousQuantilesOf : public QuantilesOf {};
class DiscreteQuantilesOf : public QuantilesOf {};

std::string family_name(const ::testing::TestParamInfo<TailFamily> &info) { return info.param.name; }

// The tail recomputed at the quantile of its own value t: within 1e-13 of t
// where the tail is well conditioned in x, and otherwise within what one
// ulp of x explains (k the tail's condition number in x).  Where the
// incomplete beta function's value comes from the exponential of a number of
// size about |ln t| rounded to double (on_incomplete_beta), it is a
// staircase in x with steps of about |ln t| eps / 2: those families are
// allowed that step besides.
void expect_round_trip(const TailFamily &f, const char *what, double t, double back, double k) {
    double tol = 1e-13 + 4 * k * DBL_EPSILON;
    if (vtest::on_incomplete_beta(f)) tol += 0.5 * std::fabs(std::log(t)) * DBL_EPSILON;
    EXPECT_LE(std::fabs(back - t), tol * t) << what << ": " << t << " came back as " << back;
}

TEST_P(ContinuousQuantilesOf, RoundTripInBothTails) {
    const TailFamily &f = GetParam();
    const auto &rows = vtest::tail_table(f.table);
    ASSERT_FALSE(rows.empty());
    for (const TailRow &r : rows) {
        char what[200];
        if (r.P < 1) {
            const double x = f.quantile(r.P, r.b, r.c);
            std::snprintf(what, sizeof what, "%s_P(%s_quantile(p, %.17g, %.17g)) near x = %.17g", f.name, f.name, r.b,
                          r.c, r.x);
            expect_round_trip(f, what, r.P, f.P(x, r.b, r.c), r.xf / r.P);
        }
        if (r.Q < 1) {
            const double x = f.quantile_upper(r.Q, r.b, r.c);
            std::snprintf(what, sizeof what, "%s_Q(%s_quantile_upper(q, %.17g, %.17g)) near x = %.17g", f.name, f.name,
                          r.b, r.c, r.x);
            expect_round_trip(f, what, r.Q, f.Q(x, r.b, r.c), r.xf / r.Q);
        }
    }
}

// At each whole k of the table, a probability just below its tail gives k
// and one just above gives k + 1, through either quantile function and from
// either side of 1/2.
TEST_P(DiscreteQuantilesOf, AreTheSmallestWholeNumberThatQualifies) {
    const TailFamily &f = GetParam();
    const auto &rows = vtest::tail_table(f.table);
    ASSERT_FALSE(rows.empty());
    constexpr double d = 1e-7;
    for (const TailRow &r : rows) {
        const double k = r.x, b = r.b, c = r.c;
        if (r.P <= 0.5) {
            EXPECT_EQ(f.quantile(r.P * (1 - d), b, c), k) << f.name << " lower quantile at " << k;
            EXPECT_EQ(f.quantile(r.P * (1 + d), b, c), k + 1) << f.name << " lower quantile above " << k;
            if (r.P > 1e-6) {
                EXPECT_EQ(f.quantile_upper(1 - r.P * (1 - d), b, c), k) << f.name << " upper quantile at " << k;
                EXPECT_EQ(f.quantile_upper(1 - r.P * (1 + d), b, c), k + 1) << f.name << " upper quantile above " << k;
            }
        }
        if (r.Q <= 0.5) {
            EXPECT_EQ(f.quantile_upper(r.Q * (1 + d), b, c), k) << f.name << " upper quantile at " << k;
            EXPECT_EQ(f.quantile_upper(r.Q * (1 - d), b, c), k + 1) << f.name << " upper quantile above " << k;
            if (r.Q > 1e-6) {
                EXPECT_EQ(f.quantile(1 - r.Q * (1 + d), b, c), k) << f.name << " lower quantile at " << k;
                EXPECT_EQ(f.quantile(1 - r.Q * (1 - d), b, c), k + 1) << f.name << " lower quantile above " << k;
            }
        }
    }
}

TEST_P(QuantilesOf, EndsOfTheSupportAndBadArguments) {
    const TailFamily &f = GetParam();
    const double b = f.b, c = f.c;
    EXPECT_EQ(f.quantile(0, b, c), f.lo);
    EXPECT_EQ(f.quantile(1, b, c), f.hi);
    EXPECT_EQ(f.quantile_upper(0, b, c), f.hi);
    EXPECT_EQ(f.quantile_upper(1, b, c), f.lo);
    for (double p : {(double)NAN, -0.5, -1e-300, 1.0000000000000002, 2.0, (double)INFINITY, -(double)INFINITY}) {
        EXPECT_TRUE(std::isnan(f.quantile(p, b, c))) << f.name << "_quantile(" << p << ")";
        EXPECT_TRUE(std::isnan(f.quantile_upper(p, b, c))) << f.name << "_quantile_upper(" << p << ")";
    }
    EXPECT_TRUE(std::isnan(f.quantile(0.3, f.bad_b, f.bad_c)));
    EXPECT_TRUE(std::isnan(f.quantile_upper(0.3, f.bad_b, f.bad_c)));
    EXPECT_TRUE(std::isnan(f.quantile(0.0, NAN, c)));
}

// Over probabilities from the smallest subnormal to 1 - 2^-53, the lower
// quantile rises and the upper one falls, both within the support; the
// discrete ones are whole numbers.
TEST_P(QuantilesOf, MonotoneDownToTheSmallestDoubles) {
    const TailFamily &f = GetParam();
    std::vector<double> ps = {4.9406564584124654e-324, 2.2250738585072014e-308};
    for (int e = -300; e <= -10; e += 10) ps.push_back(std::pow(10.0, e));
    for (double p = 0.05; p < 0.99; p += 0.05) ps.push_back(p);
    for (int e = -3; e >= -15; e -= 2) ps.push_back(1 - std::pow(10.0, e));
    ps.push_back(1 - DBL_EPSILON / 2);
    double last_lower = f.lo, last_upper = f.hi;
    for (double p : ps) {
        const double lower = f.quantile(p, f.b, f.c), upper = f.quantile_upper(p, f.b, f.c);
        EXPECT_GE(lower, last_lower) << f.name << "_quantile(" << p << ")";
        EXPECT_LE(upper, last_upper) << f.name << "_quantile_upper(" << p << ")";
        EXPECT_TRUE(lower >= f.lo && lower <= f.hi && upper >= f.lo && upper <= f.hi) << f.name << " at " << p;
        if (f.discrete) {
            EXPECT_EQ(lower, std::floor(lower));
            EXPECT_EQ(upper, std::floor(upper));
        }
        last_lower = lower;
        last_upper = upper;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, QuantilesOf, ::testing::ValuesIn(vtest::kTailFamilies), family_name);
INSTANTIATE_TEST_SUITE_P(Families, ContinuousQuantilesOf, ::testing::ValuesIn(vtest::tail_families(false)),
                         family_name);
INSTANTIATE_TEST_SUITE_P(Families, DiscreteQuantilesOf, ::testing::ValuesIn(vtest::tail_families(true)), family_name);

// Quantiles far in a tail where the solving itself can lose digits: the
// logarithm of a tail near 1e-300 (a difference of two logarithms keeps only
// 1e-13 of their ratio), a location that nearly cancels the scaled deviate,
// an exponent near -570, x^2 below the double range.  Each comes back to
// well within 1e-15 (the tails are well conditioned in x there).
TEST(Quantiles, KeepTheirDigitsWhereTheSolvingCouldLoseThem) {
    struct Case {
        const char *what;
        dist_pdf_fn quantile, tail;
        double t, b, c;
    };
    const Case cases[] = {
        {"gamma lower", gamma_quantile, gamma_P, 1.4053349710387301e-300, 0.32738414224056234, 1.9095548528274593},
        {"normal upper", normal_quantile_upper, normal_Q, 2.3796555686450533e-180, -10.49311933349189,
         0.13419492636410085},
        {"normal lower", normal_quantile, normal_P, 9.144469657099763e-281, 74.3482244379781, 4.3108780466597905},
        {"lognormal lower", lognormal_quantile, lognormal_P, 1.3765418867039176e-233, 82.30697202524104,
         19.975655805456707},
        {"chi lower", chi_quantile, chi_P, 1.3574214664002545e-300, 1.2691665478972707, 0.0},
    };
    for (const Case &k : cases) {
        const double x = k.quantile(k.t, k.b, k.c);
        EXPECT_NEAR(k.tail(x, k.b, k.c) / k.t, 1.0, 1e-15) << k.what << " at x = " << x;
    }
    // A beta law whose upper tail at the last double below 1 is still above
    // q: the quantile is the end of the support itself.
    EXPECT_EQ(beta_quantile_upper(4.579966356192775e-249, 20.04557417119952, 4.802876987475433), 1.0);
    EXPECT_EQ(beta_quantile_upper(1.6204150360103247e-12, 9861.72443663883, 0.0014102049536942698), 1.0);
}

// The Cauchy and logistic quantiles invert the true lower tail, which these
// families' _sdf gives, not their _cdf (the upper tail).
TEST(Quantiles, CauchyAndLogisticInvertTheTrueLowerTail) {
    struct Case {
        const char *name;
        dist_pdf_fn quantile, sdf, cdf;
    };
    for (const Case &f : {Case{"cauchy", cauchy_quantile, cauchy_sdf, cauchy_cdf},
                          Case{"logistic", logistic_quantile, logistic_sdf, logistic_cdf}}) {
        for (double p : {0.1, 0.3, 0.7}) {
            const double x = f.quantile(p, 1.0, 2.0);
            EXPECT_EQ(x < 1.0, p < 0.5) << f.name;
            EXPECT_NEAR(f.sdf(x, 1.0, 2.0), p, 1e-15) << f.name << " at " << p;
            EXPECT_NEAR(f.cdf(x, 1.0, 2.0), 1 - p, 1e-15) << f.name << " at " << p;
        }
    }
}

}  // namespace
