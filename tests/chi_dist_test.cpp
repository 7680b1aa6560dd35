// The chi family: operation set, likelihood equation and fit of the degrees
// of freedom.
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

const double kLn2 = 0.6931471805599453;
const double kEuler = 0.5772156649015329;
const double kPi = 3.141592653589793;

// a = 2 (sum of ln x over the non-zero values)/num - ln 2: the statistic of
// the likelihood equation, zeros counted in num only.
double score_statistic(const std::vector<double> &v) {
    double s = 0;
    for (double x : v)
        if (x != 0) s += std::log(x);
    return 2 * s / static_cast<double>(v.size()) - kLn2;
}

const vtest::DofFamily kChi = {chi_dev, chi_fit, evalchiML, chi_pdf, chi_lnpdf, chi_int, score_statistic, 2, 1e-10};

}  // namespace

TEST(ChiOperations, DensityAgainstClosedForms) {
    const double root = std::sqrt(2 / kPi);
    struct Case {
        double x, b, expected;
    };
    const Case cases[] = {
        {0.3, 1, root * std::exp(-0.045)},  // half-normal
        {2.5, 1, root * std::exp(-3.125)},
        {1.2, 2, 1.2 * std::exp(-0.72)},                // Rayleigh
        {1.7, 3, root * 1.7 * 1.7 * std::exp(-1.445)},  // Maxwell
        {4.0, 7.5, std::pow(4.0, 6.5) * std::exp(-8.0) / (std::pow(2.0, 2.75) * std::tgamma(3.75))},
    };
    for (const Case &t : cases) {
        EXPECT_NEAR(chi_pdf(t.x, t.b, 0), t.expected, 1e-14 * t.expected) << t.x << ", " << t.b;
        EXPECT_EQ(chi_pdf(t.x, t.b, 0), std::exp(chi_lnpdf(t.x, t.b, 0)));
        const double h = 0.5 * t.b;
        EXPECT_EQ(chi_lnpdf(t.x, t.b, 0),
                  (t.b - 1) * std::log(t.x) - 0.5 * t.x * t.x - (h - 1) * kLn2 - std::lgamma(h));
    }
    EXPECT_EQ(chi_pdf(0, 1, 0), 0.0);
    EXPECT_EQ(chi_pdf(-1, 3, 0), 0.0);
    EXPECT_TRUE(std::isnan(chi_pdf(NAN, 3, 0)));  // NaN fails 0 >= x
    EXPECT_EQ(chi_lnpdf(0, 3, 0), -INFINITY);     // no support test
    EXPECT_TRUE(std::isnan(chi_lnpdf(-1, 3, 0)));
    // At +infinity the limits, where the formula is infinity - infinity.
    for (double b : {0.5, 1.0, 3.0}) {
        EXPECT_EQ(chi_pdf(INFINITY, b, 0), 0.0) << b;
        EXPECT_EQ(chi_lnpdf(INFINITY, b, 0), -INFINITY) << b;
    }
}

TEST(ChiOperations, DistributionFunctions) {
    const double root = std::sqrt(2 / kPi);
    for (double x : {0.1, 1.0, 2.5, 5.0}) {
        EXPECT_NEAR(chi_cdf(x, 1, 0), std::erf(x / std::sqrt(2.0)), 1e-14);
        EXPECT_NEAR(chi_cdf(x, 2, 0), 1 - std::exp(-0.5 * x * x), 1e-14);
        EXPECT_NEAR(chi_cdf(x, 3, 0), std::erf(x / std::sqrt(2.0)) - root * x * std::exp(-0.5 * x * x), 1e-14);
        EXPECT_NEAR(chi_cdf(x, 4, 0) + chi_sdf(x, 4, 0), 1.0, 1e-15);
        EXPECT_EQ(chi_int(x, 2 * x, 4, 0), chi_cdf(2 * x, 4, 0) - chi_cdf(x, 4, 0));
    }
    EXPECT_EQ(chi_cdf(0, 4, 0), 0.0);
    EXPECT_EQ(chi_sdf(0, 4, 0), 1.0);
}

// Below zero the distribution function is 0, not its mirror image, so no
// interval gets a negative probability.
TEST(ChiOperations, DistributionFunctionsBelowTheSupport) {
    for (double x : {-1e-300, -1.0, -3.0, double(-INFINITY)}) {
        EXPECT_EQ(chi_cdf(x, 3, 0), 0.0) << x;
        EXPECT_EQ(chi_sdf(x, 3, 0), 1.0) << x;
        EXPECT_EQ(chi_int(x, 1, 3, 0), chi_cdf(1, 3, 0)) << x;
        EXPECT_EQ(chi_int(x, -0.5, 3, 0), 0.0) << x;
    }
    EXPECT_GT(chi_int(-INFINITY, 1, 3, 0), 0.0);
    EXPECT_EQ(chi_cdf(-0.0, 3, 0), 0.0);
    EXPECT_EQ(chi_sdf(-0.0, 3, 0), 1.0);
    for (double v : {chi_cdf(NAN, 3, 0), chi_sdf(NAN, 3, 0), chi_int(NAN, 1, 3, 0)}) EXPECT_TRUE(std::isnan(v));
}

TEST(ChiOperations, ExpectedLogLikelihoodIsMinusTheEntropy) {
    EXPECT_NEAR(chi_logL(1, 0), -0.5 * std::log(kPi * std::exp(1.0) / 2), 1e-15);
    EXPECT_NEAR(chi_logL(2, 0), -(1 - 0.5 * kLn2 + 0.5 * kEuler), 1e-15);           // Rayleigh
    EXPECT_NEAR(chi_logL(3, 0), -(0.5 * std::log(2 * kPi) + kEuler - 0.5), 1e-15);  // Maxwell
}

TEST(ChiOperations, SecondParameterIsIgnored) {
    vtest::Rng r1(7), r2(7);
    for (double c : {-1.0, 0.0, 3.0, double(NAN), double(INFINITY)}) {
        EXPECT_EQ(chi_pdf(1.5, 3, c), chi_pdf(1.5, 3, 0));
        EXPECT_EQ(chi_lnpdf(1.5, 3, c), chi_lnpdf(1.5, 3, 0));
        EXPECT_EQ(chi_cdf(1.5, 3, c), chi_cdf(1.5, 3, 0));
        EXPECT_EQ(chi_sdf(1.5, 3, c), chi_sdf(1.5, 3, 0));
        EXPECT_EQ(chi_int(0.5, 1.5, 3, c), chi_int(0.5, 1.5, 3, 0));
        EXPECT_EQ(chi_logL(3, c), chi_logL(3, 0));
        EXPECT_EQ(chi_dev(3, c, r1.get()), chi_dev(3, 0, r2.get()));
    }
}

TEST(ChiOperations, DeviatesAreRootsOfChiSquareVariates) {
    vtest::Rng r(99), ref(99);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(chi_dev(3, 0, r.get()), std::sqrt(2 * gamma_dev(1.0, 1.5, ref.get())));
}

TEST(ChiEvaluator, DerivativeAndMeaning) { vtest::expect_evaluator_consistent(kChi, 4, {0.4, 3.0, 4.0, 40.0}); }

namespace {

class ChiFit : public testing::Test {
protected:
    std::vector<double> sample = vtest::draw(chi_dev, 4, 0, 4000);
    double b = sentinel(), c = sentinel(), logL = sentinel();
};

}  // namespace

TEST(ChiFitData, RecoversTheDegreesOfFreedom) { vtest::expect_fit_recovers(kChi, 4, 0.2); }

TEST(ChiFitData, ZeroIsCountedButLeftOutOfTheLogarithmSum) { vtest::expect_zero_accepted(kChi, 4, 0.2, -INFINITY); }

TEST_F(ChiFit, StepBelowZeroRestartsFromTheTolerance) {
    // Starting far above the root, the first Newton step lands below zero;
    // the fit restarts just above zero and still converges.
    sample = {1e-150, 1e150};
    capture([&] { chi_fit(sample.data(), 2, &b, &c, &logL); });
    double fx, dfx;
    evalchiML(score_statistic(sample), b, &fx, &dfx);
    EXPECT_LT(std::fabs(fx), 1e-10);
    EXPECT_GT(b, 1.0);
    EXPECT_LT(b, 3.0);
}

TEST(ChiFitData, NegativeDatumIsRejected) {
    vtest::expect_rejected(chi_fit, {1, 0, 2, -0.5, -3}, "\n ERROR345: chi distributed data must be >= 0.0 ");
}

TEST_F(ChiFit, NaNDatumIsNotDetected) {
    sample = {1, NAN, 3, 4};
    const double chi = chi_fit(sample.data(), 4, &b, &c, &logL);
    EXPECT_TRUE(std::isnan(b));
    EXPECT_TRUE(std::isnan(chi));
    EXPECT_TRUE(std::isnan(logL));
    EXPECT_TRUE(is_sentinel(c));
}

TEST_F(ChiFit, WithoutConvergenceFallsBackToTheMeanSquare) {
    // The squares overflow: k starts at infinity, the first Newton step gives
    // NaN, and the fit returns to its starting value.
    sample = {1e200, 1e200};
    capture([&] { chi_fit(sample.data(), 2, &b, &c, &logL); });
    EXPECT_EQ(b, INFINITY);
    EXPECT_TRUE(is_sentinel(c));
}
