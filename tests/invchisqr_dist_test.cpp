// The inverse chi-square family: operation set, likelihood equation and fit
// of the degrees of freedom.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dof_family_checks.h"
#include "test_support.h"
#include "velmora.h"

using vtest::capture;
using vtest::is_sentinel;
using vtest::sentinel;

namespace {

// These tests hold the inverse chi-square functions to closed forms, to each other and to the
// gamma generator, then check the fit of the degrees of freedom. kInvchisqr bundles the family's
// functions with score_statistic, computed here apart from the library, and the shared checks in
// vtest take that bundle. Tests of unusual data call invchisqr_fit directly, with outputs preset
// to sentinels so that an argument left unwritten can be told from one that was set.
const double kLn2 = 0.6931471805599453;

// a = (sum of ln x over the non-zero values)/num + ln 2: the statistic of the
// likelihood equation, zeros counted in num only.
double score_statistic(const std::vector<double> &v) {
    double s = 0;
    // Zeros are skipped because log(0) is -infinity and would swamp the sum.
    for (double x : v)
        if (x != 0) s += std::log(x);
    return s / static_cast<double>(v.size()) + kLn2;
}

const vtest::DofFamily kInvchisqr = {
    invchisqr_dev, invchisqr_fit, evalinvchisqrML, invchisqr_pdf, invchisqr_lnpdf, invchisqr_int, score_statistic, -2,
    1e-8};

}  // namespace

TEST(InvchisqrOperations, DensityAgainstClosedForms) {
    for (double x : {0.05, 0.4, 1.0, 6.0}) {
        // With k = 2 the general density x^(-k/2 - 1) exp(-1/(2x)) / (2^(k/2) Gamma(k/2)) reduces
        // to this, as Gamma(1) = 1. The case k = 5 below has the power -3.5 and Gamma(2.5).
        const double two = 0.5 / (x * x) * std::exp(-0.5 / x);
        EXPECT_NEAR(invchisqr_pdf(x, 2, 0), two, 1e-14 * two) << x;
        const double five = std::pow(x, -3.5) * std::exp(-0.5 / x) / (std::pow(2.0, 2.5) * std::tgamma(2.5));
        EXPECT_NEAR(invchisqr_pdf(x, 5, 0), five, 1e-14 * five) << x;
        EXPECT_EQ(invchisqr_pdf(x, 5, 0), std::exp(invchisqr_lnpdf(x, 5, 0)));
        // Exact equality ties the library to this order of operations; regrouping the terms there
        // could change the last bit and fail the test.
        EXPECT_EQ(invchisqr_lnpdf(x, 5, 0), (-2.5 - 1) * std::log(x) - 0.5 / x - 2.5 * kLn2 - std::lgamma(2.5));
    }
    EXPECT_EQ(invchisqr_pdf(0, 2, 0), 0.0);
    EXPECT_EQ(invchisqr_pdf(-1, 2, 0), 0.0);
    EXPECT_TRUE(std::isnan(invchisqr_pdf(NAN, 2, 0)));   // NaN fails 0 >= x
    EXPECT_TRUE(std::isnan(invchisqr_lnpdf(-1, 2, 0)));  // no support test
}

TEST(InvchisqrOperations, DistributionFunctions) {
    EXPECT_NEAR(invchisqr_cdf(1, 2, 0), std::exp(-0.5), 1e-15);
    // Starting at 0 makes the first pass demand a strictly positive value even at x = 1e-3. The x
    // values must stay in ascending order for the comparison with prev to hold.
    double prev = 0.0;
    for (double x : {1e-3, 0.05, 0.2, 0.5, 1.0, 3.0, 20.0, 1e4}) {
        EXPECT_NEAR(invchisqr_cdf(x, 2, 0), std::exp(-0.5 / x), 1e-14);
        const double p = invchisqr_cdf(x, 6, 0);
        EXPECT_GT(p, prev);  // rises from 0 towards 1
        prev = p;
        EXPECT_NEAR(p + invchisqr_sdf(x, 6, 0), 1.0, 1e-15);
        for (double y : {x, 1.5 * x, 10 * x}) {
            const double q = invchisqr_int(x, y, 6, 0);
            EXPECT_EQ(q, invchisqr_cdf(y, 6, 0) - invchisqr_cdf(x, 6, 0));
            EXPECT_GE(q, 0.0);
        }
    }
    EXPECT_LT(invchisqr_cdf(1e-3, 6, 0), 1e-100);
    // prev now holds the value at the last point, x = 1e4.
    EXPECT_GT(prev, 1 - 1e-9);
    EXPECT_EQ(invchisqr_cdf(INFINITY, 6, 0), 1.0);
}

// Below the support the distribution function is 0 (1/(2x) is negative or
// infinite there); a NaN stays NaN.
TEST(InvchisqrOperations, DistributionFunctionsBelowTheSupport) {
    for (double x : {0.0, -0.0, -0.5, -HUGE_VAL}) {
        EXPECT_EQ(invchisqr_cdf(x, 4, 0), 0.0) << x;
        EXPECT_EQ(invchisqr_sdf(x, 4, 0), 1.0) << x;
        EXPECT_EQ(invchisqr_int(x, 2, 4, 0), invchisqr_cdf(2, 4, 0)) << x;
    }
    for (double v :
         {invchisqr_cdf(NAN, 4, 0), invchisqr_sdf(NAN, 4, 0), invchisqr_int(NAN, 2, 4, 0), invchisqr_int(1, NAN, 4, 0)})
        EXPECT_TRUE(std::isnan(v));
}

TEST(InvchisqrOperations, SecondParameterIsIgnored) {
    // Two generators with one seed stay in step only if both calls draw equally often, so a draw
    // that depended on c would also show in later passes.
    vtest::Rng r1(7), r2(7);
    for (double c : {-1.0, 0.0, 3.0, double(NAN), double(INFINITY)}) {
        EXPECT_EQ(invchisqr_pdf(0.5, 3, c), invchisqr_pdf(0.5, 3, 0));
        EXPECT_EQ(invchisqr_lnpdf(0.5, 3, c), invchisqr_lnpdf(0.5, 3, 0));
        EXPECT_EQ(invchisqr_cdf(0.5, 3, c), invchisqr_cdf(0.5, 3, 0));
        EXPECT_EQ(invchisqr_sdf(0.5, 3, c), invchisqr_sdf(0.5, 3, 0));
        EXPECT_EQ(invchisqr_int(0.2, 0.5, 3, c), invchisqr_int(0.2, 0.5, 3, 0));
        EXPECT_EQ(invchisqr_dev(3, c, r1.get()), invchisqr_dev(3, 0, r2.get()));
    }
}

TEST(InvchisqrOperations, DeviatesAreReciprocalChiSquareVariates) {
    vtest::Rng r(99), ref(99);
    // A chi-square variate with 3 degrees of freedom is twice a gamma variate of shape 3/2, so its
    // reciprocal is 0.5 over that variate. Exact equality also needs the same draws in the same
    // order.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(invchisqr_dev(3, 0, r.get()), 0.5 / gamma_dev(1.0, 1.5, ref.get()));
}

TEST(InvchisqrEvaluator, DerivativeAndMeaning) {
    vtest::expect_evaluator_consistent(kInvchisqr, 6, {0.4, 3.0, 6.0, 40.0});
}

namespace {

// googletest builds a new fixture for each test, so a test may overwrite sample without affecting
// the others.
class InvchisqrFit : public testing::Test {
protected:
    std::vector<double> sample = vtest::draw(invchisqr_dev, 6, 0, 4000);
    double b = sentinel(), c = sentinel(), logL = sentinel();
};

}  // namespace

// The suite is not named InvchisqrFit because googletest does not let TEST and TEST_F share a
// suite name.
TEST(InvchisqrFitData, RecoversTheDegreesOfFreedom) { vtest::expect_fit_recovers(kInvchisqr, 6, 0.25); }

TEST(InvchisqrFitData, ZeroIsCountedButLeftOutOfTheLogarithmSum) {
    vtest::expect_zero_accepted(kInvchisqr, 6, 0.25, NAN);
}

TEST_F(InvchisqrFit, NegativeDatumIsRejected) {
    // The zero in the data shows that the bound itself is accepted; only the negative values call
    // for the message.
    vtest::expect_rejected(invchisqr_fit, {1, 0, 2, -0.5, -3},
                           "\n ERROR345: inverse chi^2 distributed data must be >= 0.0 ");
}

TEST_F(InvchisqrFit, NaNDatumIsNotDetected) {
    sample = {1, NAN, 3, 4};
    const double chi = invchisqr_fit(sample.data(), 4, &b, &c, &logL);
    EXPECT_TRUE(std::isnan(b));
    EXPECT_TRUE(std::isnan(chi));
    EXPECT_TRUE(std::isnan(logL));
    // c keeps its sentinel: the family has one parameter, and the fit leaves the second output
    // alone.
    EXPECT_TRUE(is_sentinel(c));
}

TEST_F(InvchisqrFit, WithoutConvergenceFallsBackToTheMomentEstimate) {
    // All zeros: the mean is 0, k starts at 1/0 + 2 = infinity, the first
    // Newton step gives NaN, and the fit returns to its starting value.
    sample = {0.0, 0.0};
    // capture keeps what the fit prints out of the test log; the text is not compared here.
    capture([&] { invchisqr_fit(sample.data(), 2, &b, &c, &logL); });
    EXPECT_EQ(b, INFINITY);
    EXPECT_TRUE(is_sentinel(c));
}
