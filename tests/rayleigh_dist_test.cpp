// The Rayleigh family: operation set and maximum-likelihood fit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "operation_set_checks.h"
#include "reference_tables.h"
#include "test_support.h"
#include "velmora.h"

using vtest::is_sentinel;
using vtest::sentinel;

namespace {

const vtest::Operations kRayleigh = {rayleigh_dev, rayleigh_pdf, rayleigh_lnpdf, rayleigh_cdf,
                                     rayleigh_sdf, rayleigh_int, rayleigh_logL, rayleigh_fit};

}  // namespace

TEST(RayleighOperations, AgainstReferenceValues) {
    // sigma = 2: f(x) = x/4 exp(-x^2/8), S(x) = exp(-x^2/8), to 40 digits.
    vtest::expect_references(kRayleigh, 2, 0,
                             {
                                 {"pdf", 0.5, 0, 0.12115415430954301, 1e-15},
                                 {"pdf", 3, 0, 0.2434893505187623, 1e-15},
                                 {"pdf", 9, 0, 9.0146919134139902e-5, 1e-14},
                                 {"sdf", 3, 0, 0.32465246735834973, 1e-15},
                                 {"sdf", 9, 0, 4.0065297392951068e-5, 1e-14},
                                 {"cdf", 3, 0, 1 - 0.32465246735834973, 1e-15},
                                 // 1 - S(x) loses digits in the lower tail.
                                 {"cdf", 0.1, 0, 0.0012492190754191335, 1e-12},
                                 {"int", 1, 3, std::exp(-0.125) - 0.32465246735834973, 1e-15},
                             });
}

TEST(RayleighOperations, DensityFormulasBitForBit) {
    for (double b : {0.3, 2.0, 7.5})
        for (double x : {0.05, 0.7, 2.5, 40.0}) {
            const double t = x / b;
            EXPECT_EQ(rayleigh_lnpdf(x, b, 0), std::log(t / b) - 0.5 * t * t);
            EXPECT_EQ(rayleigh_pdf(x, b, 0), (t / b) * std::exp(-0.5 * t * t));
        }
}

TEST(RayleighOperations, AgreesWithHighPrecisionValuesAtTinyAndHugeX) {
    // tests/data/rayleigh_reference.py: x/b from 1e-300 to 1e10 and x from
    // the smallest subnormal to the largest double, scales from 3e-300 to
    // 1e300.  The worst is where x^2/(2 b^2) is near 700, whose rounding
    // alone is worth 700 ulps.
    vtest::expect_reference_table("rayleigh_reference.txt", kRayleigh, {{"pdf", 1024}, {"lnpdf", 128}});
}

TEST(RayleighOperations, EdgeValues) {
    EXPECT_EQ(rayleigh_pdf(0, 2, 0), 0.0);
    EXPECT_EQ(rayleigh_pdf(-1, 2, 0), 0.0);
    EXPECT_EQ(rayleigh_sdf(0, 2, 0), 1.0);
    EXPECT_EQ(rayleigh_cdf(0, 2, 0), 0.0);
    // All of the law lies above any x <= 0; nothing lies at +infinity.
    vtest::expect_half_line_support(kRayleigh, 1.3, 0);
    EXPECT_EQ(rayleigh_int(-1, 1, 1, 0), 1.0 - std::exp(-0.5));
    EXPECT_EQ(rayleigh_int(0, 2, 1, 0), 1.0 - std::exp(-2.0));
    EXPECT_EQ(rayleigh_lnpdf(0, 2, 0), -INFINITY);  // no support test
    EXPECT_TRUE(std::isnan(rayleigh_lnpdf(-1, 2, 0)));
    for (double v : {rayleigh_pdf(NAN, 2, 0), rayleigh_sdf(NAN, 2, 0), rayleigh_cdf(NAN, 2, 0)})
        EXPECT_TRUE(std::isnan(v));
}

TEST(RayleighOperations, ExpectedLogLikelihoodIsTheEntropyItself) {
    EXPECT_EQ(rayleigh_logL(std::sqrt(2.0), 0), 1.2886078324507664);
    // 1 + ln(sigma/sqrt 2) + gamma_E/2 for sigma = 2, positive.
    EXPECT_NEAR(rayleigh_logL(2, 0), 1.6351814227307391, 1e-15);
}

TEST(RayleighOperations, SecondParameterIsIgnored) { vtest::expect_second_parameter_ignored(kRayleigh, 1.5, 2.5, 2); }

TEST(RayleighFit, SmallSample) {
    const vtest::FitResult f = vtest::fit_and_check_goodness(kRayleigh, {1, 3});
    EXPECT_EQ(f.b, std::sqrt(2.5));
    EXPECT_TRUE(is_sentinel(f.c));
    EXPECT_EQ(f.logL, rayleigh_lnpdf(1, f.b, 0) + rayleigh_lnpdf(3, f.b, 0));
}

TEST(RayleighFit, NegativeDatumIsRejected) {
    for (std::vector<double> v : {std::vector<double>{-1, 0.5, 2, 3}, {-1, 3}, {2, -INFINITY}, {-1e-300}})
        vtest::expect_rejected(rayleigh_fit, v, "\n ERROR345: rayleigh distributed data must be >= 0.0 ");
}

TEST(RayleighFit, ZerosAreAccepted) {
    // Zeros (of either sign) count in num and add nothing to the squares;
    // their log density is -infinity, and so is the log-likelihood.
    const vtest::FitResult f = vtest::fit_and_check_goodness(kRayleigh, {1, 0.0, 3, -0.0});
    EXPECT_EQ(f.b, std::sqrt(0.5 * 10 / 4));
    EXPECT_EQ(f.logL, -INFINITY);
}

TEST(RayleighFit, SamplesWithoutAFiniteScaleAreNotFitted) {
    struct Case {
        std::vector<double> v;
        std::string message;
        double b;
    };
    const Case cases[] = {
        // A scale of 0: the log density ln(0/0) at every datum.
        {{0, 0, 0}, vtest::unfitted_logL_line("rayleigh_fit", true), 0.0},
        {{1, INFINITY, 2}, vtest::unfitted_line("rayleigh_fit"), INFINITY},
        {{1, NAN, 2}, vtest::unfitted_line("rayleigh_fit"), NAN},
        {{1e200, 1e200}, vtest::unfitted_line("rayleigh_fit"), INFINITY},  // the squares overflow
    };
    for (const Case &k : cases) {
        const vtest::FitResult f = vtest::expect_unfitted(rayleigh_fit, k.v, k.message);
        EXPECT_TRUE(vtest::same_value(f.b, k.b)) << f.b;
        EXPECT_TRUE(is_sentinel(f.c));
    }
}

TEST(RayleighFit, RecoversTheScaleOfDrawnData) {
    const vtest::FitResult f = vtest::expect_fit_recovers(kRayleigh, 2.0, 0, 0.03, 0);
    EXPECT_TRUE(is_sentinel(f.c));
    // The mean log density is minus the entropy, which rayleigh_logL gives.
    EXPECT_NEAR(f.logL / 20000, -rayleigh_logL(2.0, 0), 0.02);
}
