// The tails X_P = P(X <= x) and X_Q = P(X > x) of every family against
// mpmath (tests/data/tails/, written by tests/data/tails_reference.py): each
// within 100 ulps, plus what the rounding of the arguments explains (the
// table's condition number, in ulps), in both tails down to 1e-300; and
// what they give outside the support and for bad arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tail_checks.h"
#include "test_support.h"
#include "velmora.h"

namespace {

using vtest::TailFamily;
using vtest::TailRow;

std::string call(const char *name, const char *fn, const TailRow &r) {
    char s[160];
    std::snprintf(s, sizeof s, "%s_%s(%.17g, %.17g, %.17g)", name, fn, r.x, r.b, r.c);
    return s;
}

class TailsOf : public ::testing::TestWithParam<TailFamily> {};

TEST_P(TailsOf, AgreeWithTheReferenceInBothTails) {
    const TailFamily &f = GetParam();
    const auto &rows = vtest::tail_table(f.table);
    ASSERT_FALSE(rows.empty()) << "no reference table for " << f.name;
    for (const TailRow &r : rows) {
        const double p = f.P(r.x, r.b, r.c), q = f.Q(r.x, r.b, r.c);
        EXPECT_LE(vtest::ulps(p, r.P), 100 + r.kP) << call(f.name, "P", r) << " = " << p << ", not " << r.P;
        EXPECT_LE(vtest::ulps(q, r.Q), 100 + r.kQ) << call(f.name, "Q", r) << " = " << q << ", not " << r.Q;
    }
}

TEST_P(TailsOf, OutsideTheSupportAndForBadArguments) {
    const TailFamily &f = GetParam();
    const double b = f.b, c = f.c;
    // Beyond both ends of the real line, and below and above a bounded
    // support (a continuous law has no mass at its lower end either).
    EXPECT_EQ(f.P(-INFINITY, b, c), 0.0);
    EXPECT_EQ(f.Q(-INFINITY, b, c), 1.0);
    EXPECT_EQ(f.P(INFINITY, b, c), 1.0);
    EXPECT_EQ(f.Q(INFINITY, b, c), 0.0);
    if (std::isfinite(f.lo)) {
        const double below = f.discrete ? f.lo - 0.5 : f.lo;
        EXPECT_EQ(f.P(below, b, c), 0.0);
        EXPECT_EQ(f.Q(below, b, c), 1.0);
        EXPECT_EQ(f.P(f.lo - 1, b, c), 0.0);
    }
    if (std::isfinite(f.hi)) {
        EXPECT_EQ(f.P(f.hi, b, c), 1.0);
        EXPECT_EQ(f.Q(f.hi, b, c), 0.0);
        EXPECT_EQ(f.Q(f.hi + 1, b, c), 0.0);
    }
    // NaN for a NaN x and for parameters out of range.
    const double inside = f.quantile(0.3, b, c);
    EXPECT_TRUE(std::isnan(f.P(NAN, b, c)));
    EXPECT_TRUE(std::isnan(f.Q(NAN, b, c)));
    EXPECT_TRUE(std::isnan(f.P(inside, f.bad_b, f.bad_c)));
    EXPECT_TRUE(std::isnan(f.Q(inside, f.bad_b, f.bad_c)));
    EXPECT_TRUE(std::isnan(f.P(inside, NAN, c)));
    EXPECT_TRUE(std::isnan(f.Q(inside, NAN, c)));
}

INSTANTIATE_TEST_SUITE_P(Families, TailsOf, ::testing::ValuesIn(vtest::kTailFamilies),
                         [](const ::testing::TestParamInfo<TailFamily> &info) { return info.param.name; });

// Rice's tails and quantiles are the normal law's, bit for bit.
TEST(Tails, RiceIsTheNormalLaw) {
    for (const TailRow &r : vtest::tail_table("normal")) {
        EXPECT_TRUE(vtest::same_value(rice_P(r.x, r.b, r.c), normal_P(r.x, r.b, r.c)));
        EXPECT_TRUE(vtest::same_value(rice_Q(r.x, r.b, r.c), normal_Q(r.x, r.b, r.c)));
        EXPECT_TRUE(vtest::same_value(rice_quantile(r.P, r.b, r.c), normal_quantile(r.P, r.b, r.c)));
        EXPECT_TRUE(vtest::same_value(rice_quantile_upper(r.Q, r.b, r.c), normal_quantile_upper(r.Q, r.b, r.c)));
    }
}

// A variance of 0 is the point mass at the mean.
TEST(Tails, NormalPointMass) {
    EXPECT_EQ(normal_P(2.0, 2.0, 0.0), 1.0);
    EXPECT_EQ(normal_P(std::nextafter(2.0, 0.0), 2.0, 0.0), 0.0);
    EXPECT_EQ(normal_Q(2.0, 2.0, 0.0), 0.0);
    EXPECT_EQ(normal_Q(std::nextafter(2.0, 0.0), 2.0, 0.0), 1.0);
    for (double p : {0.0, 1e-300, 0.5, 1.0}) {
        EXPECT_EQ(normal_quantile(p, 2.0, 0.0), 2.0);
        EXPECT_EQ(normal_quantile_upper(p, 2.0, 0.0), 2.0);
    }
}

}  // namespace
