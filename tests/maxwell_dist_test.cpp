// The Maxwell family: operation set and maximum-likelihood fit.
#include <gtest/gtest.h>

#include <gsl/gsl_sf_gamma.h>

#include <cmath>
#include <vector>

#include "operation_set_checks.h"
#include "reference_tables.h"
#include "test_support.h"
#include "velmora.h"

using vtest::is_sentinel;
using vtest::sentinel;

namespace {

const vtest::Operations kMaxwell = {maxwell_dev, maxwell_pdf, maxwell_lnpdf, maxwell_cdf,
                                    maxwell_sdf, maxwell_int, maxwell_logL, maxwell_fit};

}  // namespace

TEST(MaxwellOperations, AgainstReferenceValues) {
    // b = 0.5, the scale a = sqrt 2: f(x) = sqrt(2/pi) x^2 exp(-x^2/4)/a^3,
    // the distribution function its integral, to 40 digits.
    vtest::expect_references(kMaxwell, 0.5, 0,
                             {
                                 {"pdf", 0.3, 0, 0.024823667849643536, 1e-14},
                                 {"pdf", 2, 0, 0.4151074974205947, 1e-14},
                                 {"pdf", 8, 0, 2.0317175474986493e-6, 1e-14},
                                 // erf minus a product cancels in the lower tail.
                                 {"cdf", 0.3, 0, 0.0025048524297399185, 1e-12},
                                 {"cdf", 2, 0, 0.42759329552912017, 1e-15},
                                 {"sdf", 2, 0, 0.57240670447087983, 1e-15},
                                 {"sdf", 0.3, 0, 0.99749514757026008, 1e-15},
                                 // 1 - F(x) keeps only absolute precision in the upper tail.
                                 {"sdf", 8, 0, 5.2334664477494235e-7, 1e-9},
                                 {"int", 0.3, 2, 0.42759329552912017 - 0.0025048524297399185, 1e-14},
                             });
}

TEST(MaxwellOperations, FormulasBitForBit) {
    for (double b : {0.3, 2.0, 7.5})
        for (double x : {0.05, 0.7, 2.5, 40.0}) {
            EXPECT_EQ(maxwell_lnpdf(x, b, 0), 1.5 * std::log(b) - 0.2257913526447274 + 2 * std::log(x) - 0.5 * b * x * x);
            EXPECT_EQ(maxwell_pdf(x, b, 0), std::pow(b, 1.5) * 0.7978845608028654 * x * x * std::exp(-0.5 * b * x * x));
            // Below u = sqrt(b/2) x = 0.025 (x = 0.05 at b = 0.3) the written
            // difference has cancelled to 1e-12 of its value and the
            // incomplete gamma function takes over.
            if (std::sqrt(0.5 * b) * x < 0.025) {
                EXPECT_EQ(maxwell_cdf(x, b, 0), gsl_sf_gamma_inc_P(1.5, 0.5 * b * x * x));
                continue;
            }
            EXPECT_EQ(maxwell_cdf(x, b, 0), std::erf(std::sqrt(0.5 * b) * x) -
                                                std::sqrt(2 * b / 3.141592653589793) * x * std::exp(-0.5 * b * x * x));
        }
}

TEST(MaxwellOperations, AgreesWithHighPrecisionValuesAtTinyAndHugeX) {
    // tests/data/maxwell_reference.py: u = sqrt(b/2) x from 1e-200 to 30, b
    // from 1e-300 to 1e300.  The written distribution function is kept while
    // its cancellation stays within 1e-12 (4500 ulps); an interval is a
    // difference of two such values, 0.8% apart near the switch: 6e-12 of
    // it.  The density, where b^1.5 or x x leaves the range, is the
    // exponential of a sum of logarithms up to 1000.
    vtest::expect_reference_table("maxwell_reference.txt", kMaxwell,
                                  {{"cdf", 4500}, {"int", 4e4}, {"pdf", 1200}, {"lnpdf", 16}});
    vtest::expect_half_line_support(kMaxwell, 2, 0);
}

TEST(MaxwellOperations, EdgeValues) {
    EXPECT_EQ(maxwell_pdf(0, 2, 0), 0.0);
    EXPECT_EQ(maxwell_pdf(-1, 2, 0), 0.0);
    EXPECT_EQ(maxwell_cdf(0, 2, 0), 0.0);
    EXPECT_EQ(maxwell_cdf(-1, 2, 0), 0.0);
    EXPECT_EQ(maxwell_sdf(0, 2, 0), 1.0);
    EXPECT_EQ(maxwell_sdf(-1, 2, 0), 1.0);
    EXPECT_EQ(maxwell_int(-1, 1.5, 2, 0), maxwell_cdf(1.5, 2, 0));
    EXPECT_EQ(maxwell_int(0.5, 1.5, 2, 0), maxwell_cdf(1.5, 2, 0) - maxwell_cdf(0.5, 2, 0));
    EXPECT_EQ(maxwell_lnpdf(0, 2, 0), -INFINITY);  // no support test
    for (double v : {maxwell_pdf(NAN, 2, 0), maxwell_cdf(NAN, 2, 0), maxwell_sdf(NAN, 2, 0)})
        EXPECT_TRUE(std::isnan(v));
}

TEST(MaxwellOperations, ExpectedLogLikelihoodIsMinusTheEntropy) {
    // Entropy ln(a sqrt(2 pi)) + gamma_E - 1/2 with a = sqrt 2.
    EXPECT_NEAR(maxwell_logL(0.5, 0), -1.3427277883861783, 1e-15);
    EXPECT_EQ(maxwell_logL(6.283185307179586, 0), -0.5772156649015329 + 0.5);
}

TEST(MaxwellOperations, SecondParameterIsIgnored) { vtest::expect_second_parameter_ignored(kMaxwell, 1.5, 2.5, 2); }

TEST(MaxwellOperations, DeviatesAreScaledChiVariates) {
    vtest::Rng r(99), ref(99);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(maxwell_dev(4, 0, r.get()), chi_dev(3.0, 0, ref.get()) / 2.0);
}

TEST(MaxwellFit, SmallSamples) {
    struct Case {
        std::vector<double> v;
        double b;
    };
    // 3 num / sum x^2; a zero counts in num only.
    for (const Case &t : {Case{{1, 2}, 1.2}, Case{{0, 1}, 6.0}, Case{{0, 0}, INFINITY}}) {
        const vtest::FitResult f = vtest::fit_and_check_goodness(kMaxwell, t.v);
        EXPECT_EQ(f.b, t.b);
        EXPECT_TRUE(is_sentinel(f.c));
    }
}

TEST(MaxwellFit, CallersSecondParameterIsPassedOn) {
    std::vector<double> v = {1, 2, 3, 4};
    double b = 0, c = 0.75, logL = 0;
    const double chi = maxwell_fit(v.data(), 4, &b, &c, &logL);
    EXPECT_EQ(c, 0.75);
    vtest::expect_adaptive_goodness_of_fit(v, b, 0.75, chi, logL, maxwell_pdf, maxwell_lnpdf, maxwell_int);
}

TEST(MaxwellFit, NegativeDatumIsRejected) {
    vtest::expect_rejected(maxwell_fit, {1, -1}, "\n ERROR345: maxwell data must be > 0.0 ");
    vtest::expect_rejected(maxwell_fit, {0, 2, -0.5, -3}, "\n ERROR345: maxwell data must be > 0.0 ");
}

TEST(MaxwellFit, RecoversTheParameterOfDrawnData) {
    const vtest::FitResult f = vtest::expect_fit_recovers(kMaxwell, 0.5, 0, 0.01, 0);
    EXPECT_NEAR(f.logL / 20000, maxwell_logL(0.5, 0), 0.02);
}
