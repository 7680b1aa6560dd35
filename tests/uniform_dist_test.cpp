// The uniform family: operation set and the fit by the sample range.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit_checks.h"
#include "test_support.h"
#include "velmora.h"

using vtest::run_fit;
using vtest::same_bits;

// Arguments run value first, then the lower bound b and upper bound c. Both ends belong to the
// support, so the density at 2 and at 5 is the full 1/3.
TEST(UniformOperations, InsideTheBounds) {
    EXPECT_EQ(uniform_pdf(3, 2, 5), 1.0 / 3);
    EXPECT_EQ(uniform_pdf(2, 2, 5), 1.0 / 3);
    EXPECT_EQ(uniform_pdf(5, 2, 5), 1.0 / 3);
    EXPECT_EQ(uniform_cdf(3.5, 2, 5), 0.5);
    EXPECT_EQ(uniform_sdf(3.5, 2, 5), 0.5);
    EXPECT_EQ(uniform_cdf(2, 2, 5), 0.0);
    EXPECT_EQ(uniform_sdf(5, 2, 5), 0.0);
    EXPECT_EQ(uniform_int(2.75, 4.25, 2, 5), 0.5);
    EXPECT_EQ(uniform_logL(2, 5), -std::log(3.0));
    // The written quotients, bit for bit.
    for (double x : {0.3, 0.9, 1.7, 2.0})
        for (double y : {x, 1.1, 2.0}) {
            // 0.3 has no exact double, so these exact comparisons also pin how the quotient is
            // formed; an algebraically equal form such as 1 minus the other tail may round
            // differently and fail.
            EXPECT_EQ(uniform_cdf(x, 0.3, 2), (x - 0.3) / (2 - 0.3));
            EXPECT_EQ(uniform_sdf(x, 0.3, 2), (2 - x) / (2 - 0.3));
            // Some pairs are reversed, such as x = 1.7 with y = 1.1, and are left out.
            if (x <= y) {
                EXPECT_EQ(uniform_int(x, y, 0.3, 2), (y - x) / (2 - 0.3));
            }
        }
    // An empty range: division by zero.
    EXPECT_EQ(uniform_pdf(2, 2, 2), INFINITY);
    // Here the numerator is 0 as well, and 0/0 gives NaN where the density's 1/0 gives infinity.
    EXPECT_TRUE(std::isnan(uniform_cdf(2, 2, 2)));
}

TEST(UniformOperations, OutsideTheBoundsNothingLies) {
    // The probabilities of [b, c] and its complement; the log density alone
    // has no support test.
    for (double x : {-double(INFINITY), -100.0, 1.999999}) {
        EXPECT_EQ(uniform_pdf(x, 2, 5), 0.0) << x;
        EXPECT_EQ(uniform_cdf(x, 2, 5), 0.0) << x;
        EXPECT_EQ(uniform_sdf(x, 2, 5), 1.0) << x;
        EXPECT_EQ(uniform_lnpdf(x, 2, 5), -std::log(3.0)) << x;
    }
    for (double x : {5.000001, 7.0, double(INFINITY)}) {
        EXPECT_EQ(uniform_pdf(x, 2, 5), 0.0) << x;
        EXPECT_EQ(uniform_cdf(x, 2, 5), 1.0) << x;
        EXPECT_EQ(uniform_sdf(x, 2, 5), 0.0) << x;
    }
    // Without the bounds test the quotient would give (3 - 0.3) / 1.7, about 1.59, for the first
    // of these.
    EXPECT_EQ(uniform_cdf(3, 0.3, 2), 1.0);
    EXPECT_EQ(uniform_sdf(3, 0.3, 2), 0.0);
    EXPECT_EQ(uniform_pdf(3, 0.3, 2), 0.0);
    const struct {
        double x, y, p;
    } cases[] = {{0, 8, 1.0}, {0, 3.5, 0.5}, {3.5, 8, 0.5}, {-3, 1, 0.0}, {6, 9, 0.0},
                 {-double(INFINITY), double(INFINITY), 1.0}, {0, 2, 0.0}, {5, 9, 0.0}};
    // The interval counts only where it overlaps [2, 5]: {0, 3.5} leaves 2 to 3.5, so 1.5 / 3 =
    // 0.5, while {0, 2} meets the support in a single point and gives 0.
    for (const auto &k : cases) EXPECT_EQ(uniform_int(k.x, k.y, 2, 5), k.p) << k.x << " " << k.y;
}

TEST(UniformDev, ScaledDeviates) {
    // Two generators with the same seed stay in step only if each deviate uses exactly one uniform
    // draw.
    vtest::Rng r(8), ref(8);
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(same_bits(uniform_dev(-1, 3, r.get()), -1 + 4 * gsl_rng_uniform(ref.get())));
}

TEST(UniformFit, ListedSample) {
    std::vector<double> v = {2, 5, 3};
    vtest::FitResult r = run_fit(uniform_fit, v);
    EXPECT_EQ(r.b, 2.0);
    EXPECT_EQ(r.c, 5.0);
    vtest::expect_adaptive_goodness_of_fit(r, v, uniform_pdf, uniform_lnpdf, uniform_int);
    EXPECT_EQ(r.logL, -3 * std::log(3.0));
    // One bin from 2 to 5 holding all three: a perfect fit.
    EXPECT_EQ(r.chi, 0.0);
}

TEST(UniformFit, RecoversTheBoundsOfDrawnData) {
    std::vector<double> v = vtest::draw(uniform_dev, -4, 6, 20000);
    vtest::FitResult r = run_fit(uniform_fit, v);
    // The sample minimum cannot fall below the true bound, so the error is one-sided; its expected
    // size is about 10 / 20000 = 0.0005, a tenth of the tolerance.
    EXPECT_GE(r.b, -4.0);
    EXPECT_NEAR(r.b, -4, 0.005);
    EXPECT_LE(r.c, 6.0);
    EXPECT_NEAR(r.c, 6, 0.005);
    EXPECT_LT(r.chi, 3.0);
    vtest::expect_adaptive_goodness_of_fit(r, v, uniform_pdf, uniform_lnpdf, uniform_int);
}

TEST(UniformFit, EmptySampleKeepsTheStartingBounds) {
    vtest::FitResult r = run_fit(uniform_fit, {});
    // The bounds start reversed at the largest finite doubles, so b > c remains when no value has
    // replaced them.
    EXPECT_EQ(r.b, 1.7976931348623157e308);
    EXPECT_EQ(r.c, -1.7976931348623157e308);
    EXPECT_TRUE(std::isnan(r.chi));
    EXPECT_EQ(r.logL, 0.0);
}
