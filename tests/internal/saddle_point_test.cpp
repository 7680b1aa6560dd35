// The saddle-point form of the binomial mass and the incomplete beta function
// built on it, where their branches meet; their accuracy is measured through
// the binomial and negative binomial tables (tests/data).
#include "saddle_point.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "numeric_support.h"

namespace {

double rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

}  // namespace

// Stirling's remainder on both sides of z = 15 (the table, the recurrence
// and log-gamma below, the series above, with fewer terms past 35, 80 and
// 500): delta(z) - delta(z + 1) = (z + 1/2) ln(1 + 1/z) - 1 to within an
// ulp or two of the terms (delta enters the mass's exponent as it is, so
// its absolute error is what counts).
TEST(SaddlePoint, StirlingErrorAcrossItsBranches) {
    for (double z : {0.3, 0.5, 1.0, 7.25, 14.5, 14.75, 15.0, 34.5, 34.9, 79.5, 79.9, 499.5, 499.9}) {
        const double step = velmora::stirling_error(z) - velmora::stirling_error(z + 1);
        const double ref = (z + 0.5) * std::log1p(1 / z) - 1;
        EXPECT_LT(std::fabs(step - ref), 3e-16 * (1 + std::fabs(velmora::stirling_error(z)))) << z;
    }
    // The table's first entries and the large-z limit 1/(12 z).
    EXPECT_NEAR(velmora::stirling_error(0.5), 0.1534264097200273452913839, 1e-17);
    EXPECT_NEAR(velmora::stirling_error(1.0), 0.08106146679532725821967026, 1e-17);
    EXPECT_EQ(velmora::stirling_error(1e300), 1.0 / 12 / 1e300);
    // Outside its domain (where a half-integer would index the table below 0).
    for (double z : {0.0, -1.5, -2.0, double(NAN)}) EXPECT_TRUE(std::isnan(velmora::stirling_error(z))) << z;
}

// The deviance x ln(x/m) + m - x: 0 at x = m, m at x = 0, and its series
// (|x - m| < (x + m)/2) and direct branches agree where they meet.
TEST(SaddlePoint, DevianceBranchesMeet) {
    EXPECT_EQ(velmora::binomial_deviance(7.0, 7.0, 0.0), 0.0);
    EXPECT_EQ(velmora::binomial_deviance(0.0, 2.5, 0.0), 2.5);
    for (double m : {1.0, 1e3, 1e12}) {
        // x / m = 3 and 1/3 are the meeting points.
        for (double x : {3 * m, m / 3}) {
            const double below = velmora::binomial_deviance(std::nextafter(x, m), m, 0.0);
            const double above = velmora::binomial_deviance(std::nextafter(x, 2 * x - m), m, 0.0);
            EXPECT_LT(rel(below, above), 1e-14) << m << " " << x;
        }
    }
    // The low part of the mean enters to first order: half an ulp of m
    // gives the mean of the deviances at m and at the next double (which
    // differ by 4e-12 relative here).
    const double m = 1e10, x = 1.0001e10, next = std::nextafter(m, 2 * m);
    const double mid = 0.5 * (velmora::binomial_deviance(x, m, 0.0) + velmora::binomial_deviance(x, next, 0.0));
    EXPECT_LT(rel(velmora::binomial_deviance(x, m, 0.5 * (next - m)), mid), 1e-15);
}

// Either side of the switch point the tail given is the other's complement:
// I_p(a, b) rises from one side to the other by the density times the step
// in p, and at shapes beyond the fraction's reach no value is claimed.
TEST(SaddlePoint, IncompleteBetaTailsAcrossTheSwitch) {
    struct Case {
        double a, b;
    };
    for (const Case &k : {Case{3, 5}, Case{250.5, 40}, Case{1e6, 3e6}, Case{1e10, 17}}) {
        const double p0 = (k.a + 1) / (k.a + k.b + 2);
        const double below = std::nextafter(p0, 0.0), above = std::nextafter(p0, 1.0);
        const velmora::BetaTail lo = velmora::incomplete_beta_tail(k.a, k.b, below);
        const velmora::BetaTail hi = velmora::incomplete_beta_tail(k.a, k.b, above);
        ASSERT_TRUE(lo.converged && hi.converged) << k.a;
        EXPECT_FALSE(lo.upper) << k.a;
        EXPECT_TRUE(hi.upper) << k.a;
        // The beta density p^(a-1) (1-p)^(b-1) / B(a, b) = (a + b - 1) D(a - 1, b - 1; p).
        const double density = (k.a + k.b - 1) * velmora::saddle_point_mass(k.a - 1, k.b - 1, p0);
        const double rise = (1.0 - hi.value) - lo.value;
        EXPECT_NEAR(rise, density * (above - below), 1e-14 + 1e-3 * density * (above - below)) << k.a;
    }
    EXPECT_FALSE(velmora::incomplete_beta_tail(2e13, 2e13, 0.5).converged);
    EXPECT_TRUE(velmora::incomplete_beta_tail(2e13, 5, 0.999999).converged);
}

// The mass and its logarithm agree, and at the ends of [0, 1] for p (and a
// shape 0) they are the limits.
TEST(SaddlePoint, MassAndLogMass) {
    for (double a : {0.0, 0.3, 5.0, 1e6})
        for (double b : {0.0, 2.5, 1e9})
            for (double p : {1e-9, 0.3, 0.5, 0.999}) {
                const double m = velmora::saddle_point_mass(a, b, p), l = velmora::saddle_point_log_mass(a, b, p);
                if (m > 1e-300) {
                    EXPECT_LT(std::fabs(std::log(m) - l), 1e-14 * (1 + std::fabs(l))) << a << " " << b;
                }
            }
    EXPECT_EQ(velmora::saddle_point_mass(0, 7, 0.0), 1.0);
    EXPECT_EQ(velmora::saddle_point_mass(2, 7, 0.0), 0.0);
    EXPECT_EQ(velmora::saddle_point_mass(7, 0, 1.0), 1.0);
    EXPECT_EQ(velmora::saddle_point_mass(7, 2, 1.0), 0.0);
    EXPECT_EQ(velmora::saddle_point_log_mass(7, 2, 1.0), -INFINITY);
    EXPECT_EQ(velmora::saddle_point_log_mass(0, 0, 0.5), 0.0);
    // A shape near 0 beside a huge one (where n / a overflows): nearly
    // (1 - p)^b, which is 1 - 1e-285 and e^-1.
    EXPECT_NEAR(velmora::saddle_point_mass(1e-300, 1e15, 1e-300), 1.0, 1e-12);
    EXPECT_NEAR(velmora::saddle_point_log_mass(1e-300, 1e300, 1e-300), -1.0, 1e-12);
}

// Far in the tails, where the exponent of the mass is in the hundreds, the
// mass with its exponent in double-double keeps its digits (against mpmath,
// data/saddle_point_deep_tails.py writes the table): a few ulps, where one
// rounding of an exponent near 690 alone would cost 2^-44 relative.  The
// rows cover both branches of the deviance, half-integer shapes and a
// thousand million trials.  The factor scales the value through both paths
// (a normal product, and the logarithm where the product would underflow).
TEST(SaddlePoint, SplitMassKeepsItsDigitsInTheDeepTails) {
    struct Row {
        double a, b, p, mass;
    };
    const Row rows[] = {
#include "data/saddle_point_deep_tails.inc"
    };
    for (const Row &r : rows) {
        const double v = velmora::saddle_point_mass_split(r.a, r.b, r.p, 1.0);
        EXPECT_LT(rel(v, r.mass), 8 * DBL_EPSILON) << r.a << " " << r.b << " " << r.p << ": " << v << ", not " << r.mass;
        EXPECT_LT(rel(velmora::saddle_point_mass_split(r.a, r.b, r.p, 0x1p-60), r.mass * 0x1p-60), 8 * DBL_EPSILON)
            << r.a << " " << r.b << " " << r.p;
    }
}
