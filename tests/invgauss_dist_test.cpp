// The inverse Gaussian family: operation set and maximum-likelihood fit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "operation_set_checks.h"
#include "reference_tables.h"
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
            }
}

TEST(InvGaussOperations, DistributionFunctionBitForBitAtModerateShape) {
    // Phi(z1) + exp(2c/b) Phi(z2) with Phi from erf, over the body of the
    // distribution for moderate c/b.
    const auto direct = [](double x, double b, double c) {
        const double z1 = std::sqrt(c / x) * (x - b) / b, z2 = -(x + b) * std::sqrt(c / x) / b;
        return 0.5 * (std::erf(z1 / 1.4142135623730951) + 1.0) +
               0.5 * std::exp(2 * c / b) * (std::erf(z2 / 1.4142135623730951) + 1.0);
    };
    for (int i = 1; i <= 50; ++i) EXPECT_EQ(invgauss_cdf(0.1 * i, 1, 1), direct(0.1 * i, 1, 1)) << 0.1 * i;
    const double cases[][3] = {{0.2, 1.5, 2}, {1, 1.5, 2},   {8, 1.5, 2},   {0.05, 2, 0.5}, {40, 2, 0.5},
                               {0.7, 2, 4},   {2.5, 2, 4},   {0.7, 0.3, 0.5}, {2.5, 0.3, 0.5}, {1, 1, 6}};
    for (const auto &k : cases)
        EXPECT_EQ(invgauss_cdf(k[0], k[1], k[2]), direct(k[0], k[1], k[2])) << k[0] << " " << k[1] << " " << k[2];
}

TEST(InvGaussOperations, DistributionFunctionAtLargeShape) {
    // exp(2c/b) Phi(z2) grows from a vanishing tail of Phi: these are Phi(z1) +
    // exp(2c/b) Phi(z2) evaluated with mpmath at 60 digits for the exact
    // double arguments shown.
    const double cases[][4] = {
        {1, 1, 20, 0.54406526809221939},     {2, 2, 40, 0.54406526809221939},
        {0.5, 1, 20, 0.0010629979240990316}, {3, 1, 20, 0.99999994111191303},
        {0.9, 1, 50, 0.24926150950718583},   {1, 1, 7.6, 0.57017885002005329},
        {1, 1, 9, 0.56477931432444685},      {1.2, 1, 8, 0.75692604064480156},
        {0.95, 1, 400, 0.15833743795955311}, {1, 1, 400, 0.50996733518830131},
        {1.05, 1, 400, 0.84163232950573951}, {0.99, 1, 1e4, 0.15864303403400706},
        {1, 1, 1e4, 0.50199466153796173},    {1.01, 1, 1e4, 0.84135672399970381},
    };
    for (const auto &k : cases) {
        const double x = k[0], b = k[1], c = k[2];
        EXPECT_NEAR(invgauss_cdf(x, b, c), k[3], 1e-13 * k[3]) << x << " " << b << " " << c;
        EXPECT_NEAR(invgauss_sdf(x, b, c), 1 - k[3], 1e-13) << x << " " << b << " " << c;
    }
}

TEST(InvGaussOperations, DistributionFunctionStaysAProbabilityAtLargeShape) {
    // Far past the point where exp(2c/b) overflows the function still rises
    // through 1/2 near the mean, with no NaN on the way.
    for (double c : {400.0, 1e4, 1e6, 1e10}) {
        double prev = 0.0;
        for (int i = 0; i <= 400; ++i) {
            const double x = 2.0 * (0.8 + 0.001 * i);  // b = 2
            const double p = invgauss_cdf(x, 2, c);
            ASSERT_TRUE(p >= prev && p <= 1.0) << c << " " << x << " " << p;
            prev = p;
        }
        EXPECT_NEAR(invgauss_cdf(2, 2, c), 0.5, 0.5 / std::sqrt(c)) << c;
    }
}

TEST(InvGaussOperations, EdgeValues) {
    EXPECT_EQ(invgauss_pdf(0, 1.5, 2), 0.0);
    EXPECT_EQ(invgauss_cdf(0, 1.5, 2), 0.0);
    EXPECT_EQ(invgauss_sdf(0, 1.5, 2), 1.0);
    EXPECT_EQ(invgauss_int(0, 1, 1.5, 2), invgauss_cdf(1, 1.5, 2));
    EXPECT_EQ(invgauss_int(0.5, 1, 1.5, 2), invgauss_cdf(1, 1.5, 2) - invgauss_cdf(0.5, 1.5, 2));
    // Nothing lies below 0 or at +infinity.
    vtest::expect_half_line_support(kInvGauss, 1.5, 2);
    EXPECT_TRUE(std::isnan(invgauss_lnpdf(0, 1.5, 2)));  // -inf + inf, no support test
    for (double v : {invgauss_pdf(NAN, 1.5, 2), invgauss_cdf(NAN, 1.5, 2), invgauss_sdf(NAN, 1.5, 2)})
        EXPECT_TRUE(std::isnan(v));
}

TEST(InvGaussOperations, AgreesWithHighPrecisionValuesAtTinyAndHugeX) {
    // tests/data/invgauss_reference.py: the density and log density from the
    // smallest subnormal x to the largest double, for tiny and huge b and c,
    // and the lower tail of the distribution function down to 1e-300.  The
    // lower tail keeps the written form while its rounding stays within 1e-12
    // of F (4500 ulps); from erfc the error is a few ulps per unit of -ln F,
    // the conditioning of F in x there.
    vtest::expect_reference_table("invgauss_reference.txt", kInvGauss, {{"pdf", 32}, {"lnpdf", 4}, {"cdf", 4500}});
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
    const vtest::FitResult f = vtest::fit_and_check_goodness(kInvGauss, {1, 2, 4});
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
