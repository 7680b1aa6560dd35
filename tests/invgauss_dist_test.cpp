// The inverse Gaussian family: operation set and maximum-likelihood fit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "operation_set_checks.h"
#include "test_support.h"
#include "velmora.h"

namespace {

const vtest::Operations kInvGauss = {invgauss_dev, invgauss_pdf, invgauss_lnpdf, invgauss_cdf,
                                     invgauss_sdf, invgauss_int, nullptr,        invgauss_fit};

}  // namespace

TEST(InvGaussOperations, AgainstReferenceValues) {
    // mu = 1.5, lambda = 2; the distribution function is the density
    // integrated to 40 digits.
    vtest::expect_references(kInvGauss, 1.5, 2,
                             {
                                 {"pdf", 0.2, 0, 0.14752411429350947, 1e-14},
                                 {"pdf", 1, 0, 0.50485902149565803, 1e-14},
                                 {"pdf", 8, 0, 0.0023845389691511228, 1e-14},
                                 {"cdf", 0.2, 0, 0.0055016838913858812, 1e-12},
                                 {"cdf", 1, 0, 0.45124078603182758, 1e-14},
                                 {"cdf", 8, 0, 0.99596580831849331, 1e-14},
                                 {"sdf", 1, 0, 0.54875921396817242, 1e-14},
                                 // 1 - F(x) keeps only absolute precision in the upper tail.
                                 {"sdf", 8, 0, 0.0040341916815066944, 1e-11},
                                 {"int", 0.2, 8, 0.99596580831849331 - 0.0055016838913858812, 1e-14},
                             });
}

TEST(InvGaussOperations, FormulasBitForBit) {
    const double two_pi = 6.283185307179586;
    for (double b : {0.3, 2.0})
        for (double c : {0.5, 4.0})
            for (double x : {0.05, 0.7, 2.5, 40.0}) {
                const double e = -c * ((x - b) * (x - b)) / (2 * b * b * x);
                const double q = c / ((x * x * x) * two_pi);
                EXPECT_EQ(invgauss_lnpdf(x, b, c), e + 0.5 * std::log(q));
                EXPECT_EQ(invgauss_pdf(x, b, c), std::exp(e) * std::sqrt(q));
                const double z1 = std::sqrt(c / x) * (x - b) / b, z2 = -(x + b) * std::sqrt(c / x) / b;
                EXPECT_EQ(invgauss_cdf(x, b, c), 0.5 * (std::erf(z1 / 1.4142135623730951) + 1.0) +
                                                     0.5 * std::exp(2 * c / b) * (std::erf(z2 / 1.4142135623730951) + 1.0));
            }
}

TEST(InvGaussOperations, EdgeValues) {
    EXPECT_EQ(invgauss_pdf(0, 1.5, 2), 0.0);
    EXPECT_EQ(invgauss_cdf(0, 1.5, 2), 0.0);
    EXPECT_EQ(invgauss_sdf(0, 1.5, 2), 1.0);
    EXPECT_EQ(invgauss_int(0, 1, 1.5, 2), invgauss_cdf(1, 1.5, 2));
    EXPECT_EQ(invgauss_int(0.5, 1, 1.5, 2), invgauss_cdf(1, 1.5, 2) - invgauss_cdf(0.5, 1.5, 2));
    // Only an exact 0 is tested: below it the square root of a negative.
    EXPECT_TRUE(std::isnan(invgauss_pdf(-1, 1.5, 2)));
    EXPECT_TRUE(std::isnan(invgauss_cdf(-1, 1.5, 2)));
    EXPECT_TRUE(std::isnan(invgauss_lnpdf(0, 1.5, 2)));  // -inf + inf, no support test
    for (double v : {invgauss_pdf(NAN, 1.5, 2), invgauss_cdf(NAN, 1.5, 2), invgauss_sdf(NAN, 1.5, 2)})
        EXPECT_TRUE(std::isnan(v));
}

TEST(InvGaussOperations, DeviatesHaveTheMeanAndVariance) {
    // E X = mu, Var X = mu^3/lambda = 1.6875.
    const std::vector<double> v = vtest::draw(invgauss_dev, 1.5, 2, 200000);
    double s = 0, s2 = 0;
    for (double x : v) s += x;
    const double mean = s / v.size();
    for (double x : v) s2 += (x - mean) * (x - mean);
    EXPECT_NEAR(mean, 1.5, 0.01);
    EXPECT_NEAR(s2 / v.size(), 1.6875, 0.05);
}

TEST(InvGaussFit, SmallSample) {
    const vtest::FitOutcome f = vtest::fit_and_check_goodness(kInvGauss, {1, 2, 4});
    EXPECT_DOUBLE_EQ(f.b, 7.0 / 3);
    EXPECT_DOUBLE_EQ(f.c, 84.0 / 13);
}

TEST(InvGaussFit, NonPositiveDatumIsRejected) {
    const char *message = "\n ERROR345: inverse gaussian distributed data must be > 0.0 ";
    vtest::expect_rejected(invgauss_fit, {1, 0, 2}, message);
    vtest::expect_rejected(invgauss_fit, {1, -0.5, -2}, message);
}

TEST(InvGaussFit, RecoversTheParametersOfDrawnData) {
    vtest::expect_fit_recovers(kInvGauss, 1.5, 2.0, 0.03, 0.08);
}
