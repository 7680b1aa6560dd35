// The chi-square family: operation set, likelihood equation and fit of the
// degrees of freedom.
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

// a = (sum of ln x over the non-zero values)/num - ln 2: the statistic of the
// likelihood equation, zeros counted in num only.
double score_statistic(const std::vector<double> &v) {
    double s = 0;
    for (double x : v)
        if (x != 0) s += std::log(x);
    return s / static_cast<double>(v.size()) - kLn2;
}

const vtest::DofFamily kChisqr = {chisqr_dev,      chisqr_fit, evalchisqrML, chisqr_pdf, chisqr_lnpdf, chisqr_int,
                                  score_statistic, 2,          1e-8};

}  // namespace

TEST(ChisqrOperations, DensityAgainstClosedForms) {
    struct Case {
        double x, b, expected;
    };
    const Case cases[] = {
        {0.5, 2, 0.5 * std::exp(-0.25)},
        {7.0, 2, 0.5 * std::exp(-3.5)},
        {0.3, 1, std::exp(-0.15) / std::sqrt(2 * kPi * 0.3)},
        {3.0, 4, 3.0 * std::exp(-1.5) / 4},
        {12.0, 9, std::pow(12.0, 3.5) * std::exp(-6.0) / (std::pow(2.0, 4.5) * std::tgamma(4.5))},
    };
    for (const Case &t : cases) {
        EXPECT_NEAR(chisqr_pdf(t.x, t.b, 0), t.expected, 1e-14 * t.expected) << t.x << ", " << t.b;
        EXPECT_EQ(chisqr_pdf(t.x, t.b, 0), std::exp(chisqr_lnpdf(t.x, t.b, 0)));
        const double h = 0.5 * t.b;
        EXPECT_EQ(chisqr_lnpdf(t.x, t.b, 0), (h - 1) * std::log(t.x) - 0.5 * t.x - h * kLn2 - std::lgamma(h));
    }
    EXPECT_EQ(chisqr_pdf(0, 2, 0), 0.0);
    EXPECT_EQ(chisqr_pdf(-1, 2, 0), 0.0);
    EXPECT_TRUE(std::isnan(chisqr_pdf(NAN, 2, 0)));  // NaN fails 0 >= x
    EXPECT_EQ(chisqr_lnpdf(0, 4, 0), -INFINITY);     // no support test
    EXPECT_TRUE(std::isnan(chisqr_lnpdf(-1, 4, 0)));
    // At +infinity the limits, where the formula is infinity - infinity.
    for (double b : {1.0, 2.0, 4.0}) {
        EXPECT_EQ(chisqr_pdf(INFINITY, b, 0), 0.0) << b;
        EXPECT_EQ(chisqr_lnpdf(INFINITY, b, 0), -INFINITY) << b;
    }
}

TEST(ChisqrOperations, DistributionFunctions) {
    for (double x : {0.1, 1.0, 4.0, 15.0}) {
        EXPECT_NEAR(chisqr_cdf(x, 2, 0), 1 - std::exp(-0.5 * x), 1e-14);
        EXPECT_NEAR(chisqr_cdf(x, 1, 0), std::erf(std::sqrt(0.5 * x)), 1e-14);
        EXPECT_NEAR(chisqr_cdf(x, 5, 0) + chisqr_sdf(x, 5, 0), 1.0, 1e-15);
        EXPECT_EQ(chisqr_int(x, 2 * x, 5, 0), chisqr_cdf(2 * x, 5, 0) - chisqr_cdf(x, 5, 0));
    }
    // Support starts at 0: the tests are 0 >= x.
    EXPECT_EQ(chisqr_cdf(0, 3, 0), 0.0);
    EXPECT_EQ(chisqr_cdf(-2, 3, 0), 0.0);
    EXPECT_EQ(chisqr_sdf(0, 3, 0), 1.0);
    EXPECT_EQ(chisqr_sdf(-2, 3, 0), 1.0);
    EXPECT_EQ(chisqr_int(-1, 2.5, 3, 0), chisqr_cdf(2.5, 3, 0));
    EXPECT_EQ(chisqr_int(0, 2.5, 3, 0), chisqr_cdf(2.5, 3, 0));
    for (double v : {chisqr_cdf(NAN, 3, 0), chisqr_sdf(NAN, 3, 0), chisqr_int(NAN, 1, 3, 0)})
        EXPECT_TRUE(std::isnan(v));
}

// At many degrees of freedom near the mean, where a chi-square p-value over
// many bins is read off, the value is right to near the last digit (70-digit
// reference values).
TEST(ChisqrOperations, DistributionFunctionAtLargeDegreesOfFreedom) {
    const double x = 998585.7864376269;  // one standard deviation below 1e6
    EXPECT_NEAR(chisqr_cdf(x, 1e6, 0), 0.158655173193353945516, 1e-14 * 0.1587);
    EXPECT_NEAR(chisqr_sdf(x, 1e6, 0), 0.841344826806646054484, 1e-14);
}

TEST(ChisqrOperations, ExpectedLogLikelihoodIsMinusTheEntropy) {
    EXPECT_NEAR(chisqr_logL(2, 0), -(1 + kLn2), 1e-15);
    EXPECT_NEAR(chisqr_logL(4, 0), -(1 + kLn2 + kEuler), 1e-15);                      // psi(2) = 1 - gamma
    EXPECT_NEAR(chisqr_logL(1, 0), 0.5 * kEuler - 0.5 - 0.5 * std::log(kPi), 1e-15);  // psi(1/2) = -gamma - 2 ln 2
}

TEST(ChisqrOperations, SecondParameterIsIgnored) {
    vtest::Rng r1(7), r2(7);
    for (double c : {-1.0, 0.0, 3.0, double(NAN), double(INFINITY)}) {
        EXPECT_EQ(chisqr_pdf(1.5, 3, c), chisqr_pdf(1.5, 3, 0));
        EXPECT_EQ(chisqr_lnpdf(1.5, 3, c), chisqr_lnpdf(1.5, 3, 0));
        EXPECT_EQ(chisqr_cdf(1.5, 3, c), chisqr_cdf(1.5, 3, 0));
        EXPECT_EQ(chisqr_sdf(1.5, 3, c), chisqr_sdf(1.5, 3, 0));
        EXPECT_EQ(chisqr_int(0.5, 1.5, 3, c), chisqr_int(0.5, 1.5, 3, 0));
        EXPECT_EQ(chisqr_logL(3, c), chisqr_logL(3, 0));
        EXPECT_EQ(chisqr_dev(3, c, r1.get()), chisqr_dev(3, 0, r2.get()));
    }
}

TEST(ChisqrOperations, DeviatesAreTwiceUnitGammaVariates) {
    vtest::Rng r(99), ref(99);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(chisqr_dev(3, 0, r.get()), 2 * gamma_dev(1.0, 1.5, ref.get()));
}

TEST(ChisqrEvaluator, DerivativeAndMeaning) { vtest::expect_evaluator_consistent(kChisqr, 5, {0.4, 3.0, 5.0, 40.0}); }

namespace {

class ChisqrFit : public testing::Test {
protected:
    std::vector<double> sample = vtest::draw(chisqr_dev, 5, 0, 4000);
    double b = sentinel(), c = sentinel(), logL = sentinel();
};

}  // namespace

TEST(ChisqrFitData, RecoversTheDegreesOfFreedom) { vtest::expect_fit_recovers(kChisqr, 5, 0.2); }

TEST(ChisqrFitData, ZeroIsCountedButLeftOutOfTheLogarithmSum) {
    vtest::expect_zero_accepted(kChisqr, 5, 0.2, -INFINITY);
}

TEST_F(ChisqrFit, StepBelowZeroRestartsFromTheTolerance) {
    // Starting far above the root, the first Newton step lands below zero;
    // the fit restarts just above zero and still converges.
    sample = {1e-150, 1e150};
    capture([&] { chisqr_fit(sample.data(), 2, &b, &c, &logL); });
    double fx, dfx;
    evalchisqrML(score_statistic(sample), b, &fx, &dfx);
    EXPECT_LT(std::fabs(fx), 1e-8);
    EXPECT_GT(b, 1.0);
    EXPECT_LT(b, 3.0);
}

TEST_F(ChisqrFit, NegativeDatumIsRejected) {
    vtest::expect_rejected(chisqr_fit, {1, 0, 2, -0.5, -3}, "\n ERROR345: chi^2 distributed data must be >= 0.0 ");
    sample = {1, -0.0, 3};
    EXPECT_NE(chisqr_fit(sample.data(), 3, &b, &c, &logL), -1.0);  // -0.0 is not negative
}

TEST_F(ChisqrFit, NaNDatumIsNotDetected) {
    sample = {1, NAN, 3, 4};
    const double chi = chisqr_fit(sample.data(), 4, &b, &c, &logL);
    EXPECT_TRUE(std::isnan(b));
    EXPECT_TRUE(std::isnan(chi));
    EXPECT_TRUE(std::isnan(logL));
    EXPECT_TRUE(is_sentinel(c));
}

TEST_F(ChisqrFit, WithoutConvergenceFallsBackToTheMean) {
    // The sum overflows: k starts at infinity, the first Newton step gives
    // NaN, and the fit returns to its starting value.
    sample = {1e308, 1e308};
    capture([&] { chisqr_fit(sample.data(), 2, &b, &c, &logL); });
    EXPECT_EQ(b, INFINITY);
    EXPECT_TRUE(is_sentinel(c));
}
