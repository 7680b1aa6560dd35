// The lognormal family: operation set and the fit by the moments of the
// logarithms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit_checks.h"
#include "operation_set_checks.h"
#include "reference_tables.h"
#include "test_support.h"
#include "velmora.h"

using vtest::is_sentinel;
using vtest::run_fit;
using vtest::same_bits;

namespace {

const vtest::Operations kLognormal = {lognormal_dev, lognormal_pdf, lognormal_lnpdf, lognormal_cdf,
                                      lognormal_sdf, lognormal_int, lognormal_logL,  lognormal_fit};

// The textbook lognormal density and distribution function.
double density(double x, double mu, double sigma) {
    const double t = (std::log(x) - mu) / sigma;
    return std::exp(-t * t / 2) / (sigma * x * std::sqrt(2 * M_PI));
}
double distribution(double x, double mu, double sigma) {
    return 0.5 * std::erfc(-(std::log(x) - mu) / (sigma * std::sqrt(2.0)));
}

}  // namespace

TEST(LognormalOperations, ListedPoints) {
    EXPECT_EQ(lognormal_pdf(1, 0, 1), 1 / std::sqrt(2 * M_PI));
    EXPECT_EQ(lognormal_cdf(1, 0, 1), 0.5);
    EXPECT_EQ(lognormal_int(-1, 1, 0, 1), 0.5);
    EXPECT_EQ(lognormal_sdf(1, 0, 1), 0.5);
    for (double x : {0.0, -0.0, -2.0, -double(INFINITY)}) {
        EXPECT_EQ(lognormal_pdf(x, 0, 1), 0.0);
        EXPECT_EQ(lognormal_cdf(x, 0, 1), 0.0);
        EXPECT_EQ(lognormal_sdf(x, 0, 1), 1.0);
        EXPECT_EQ(lognormal_int(x, 1, 0, 1), 0.5);
    }
    // No support test in the log density.
    EXPECT_TRUE(std::isnan(lognormal_lnpdf(-2, 0, 1)));
    EXPECT_TRUE(std::isnan(lognormal_lnpdf(0, 0, 1)));
}

TEST(LognormalOperations, AgainstTheFormulas) {
    const double mu = 0.5, sigma = 0.8;
    for (double x : {0.05, 0.7, 1.0, 3.2, 25.0}) {
        const double ref = density(x, mu, sigma);
        EXPECT_NEAR(lognormal_pdf(x, mu, sigma), ref, 1e-15 * ref) << x;
        EXPECT_NEAR(lognormal_lnpdf(x, mu, sigma), std::log(ref), 1e-14) << x;
        EXPECT_NEAR(lognormal_cdf(x, mu, sigma), distribution(x, mu, sigma), 2e-16) << x;
        EXPECT_NEAR(lognormal_sdf(x, mu, sigma), 1 - distribution(x, mu, sigma), 4e-16) << x;
        for (double y : {x, 2 * x})
            EXPECT_NEAR(lognormal_int(x, y, mu, sigma), distribution(y, mu, sigma) - distribution(x, mu, sigma), 4e-16);
    }
    // Both tails come from 1 + erf: accurate to the double epsilon, absolute.
    // Phi(-4), Phi(-8) and Q(3):
    EXPECT_NEAR(lognormal_cdf(std::exp(-4.0), 0, 1), 3.1671241833119857e-05, 1.2e-16);
    EXPECT_NEAR(lognormal_cdf(std::exp(-8.0), 0, 1), 6.220960574271785e-16, 1.2e-16);
    EXPECT_NEAR(lognormal_sdf(std::exp(3.0), 0, 1), 0.0013498980316300946, 2.3e-16);
    // The sign of sigma does not matter.
    EXPECT_EQ(lognormal_pdf(3.2, mu, -sigma), lognormal_pdf(3.2, mu, sigma));
    EXPECT_EQ(lognormal_lnpdf(3.2, mu, -sigma), lognormal_lnpdf(3.2, mu, sigma));
}

TEST(LognormalOperations, WrittenDensityKeptAtOrdinaryInputs) {
    for (double x : {0.05, 0.7, 3.2, 25.0}) {
        const double t = (std::log(x) - 0.5) / 0.8;
        EXPECT_EQ(lognormal_pdf(x, 0.5, 0.8), std::exp(-0.5 * t * t) / (0.8 * x * 2.5066282746310002)) << x;
        EXPECT_EQ(lognormal_lnpdf(x, 0.5, 0.8), -std::log(0.8 * x) - 0.9189385332046727 - t * t / 2.0) << x;
    }
}

TEST(LognormalOperations, AgreesWithHighPrecisionValuesAtTinyAndHugeX) {
    // tests/data/lognormal_reference.py: x from the smallest subnormal to the
    // largest double, sigma from 1e-3 to 30.  The log density is conditioned
    // by (ln x - b)/c^2: at ln x - b = -0.44 with c = 1e-3 the rounding of
    // ln x alone is worth over 1000 ulps; the density, where |c| x
    // underflows, is the exponential of a sum of logarithms near 700.
    vtest::expect_reference_table("lognormal_reference.txt", kLognormal, {{"pdf", 1024}, {"lnpdf", 2048}});
    vtest::expect_half_line_support(kLognormal, 2.2, 0.5);
}

TEST(LognormalOperations, LogLIsMinusTheEntropy) {
    for (double mu : {-1.0, 0.0, 2.5})
        for (double sigma : {0.1, 1.0, 3.0})
            EXPECT_NEAR(lognormal_logL(mu, sigma), -(mu + 0.5 + 0.5 * std::log(2 * M_PI * sigma * sigma)), 1e-14);
    EXPECT_EQ(lognormal_logL(0, -1), lognormal_logL(0, 1));
}

TEST(LognormalDev, PolarMethod) {
    // The method as stated, drawn from the same stream.
    vtest::Rng r(3), ref(3);
    for (int i = 0; i < 200; ++i) {
        double u, v, s;
        do {
            u = 2 * gsl_rng_uniform(ref.get()) - 1.0;
            v = 2 * gsl_rng_uniform(ref.get()) - 1.0;
            s = u * u + v * v;
        } while (s > 1.0 || s == 0);
        EXPECT_TRUE(
            same_bits(lognormal_dev(0.3, 1.7, r.get()), std::exp(0.3 + 1.7 * (u * std::sqrt(-2.0 * std::log(s) / s)))));
    }
    // The logarithms of the draws have mean b and standard deviation c.
    std::vector<double> d = vtest::draw(lognormal_dev, -1, 0.5, 100000);
    double sum = 0, ss = 0;
    for (double x : d) sum += std::log(x);
    const double m = sum / d.size();
    for (double x : d) ss += (std::log(x) - m) * (std::log(x) - m);
    EXPECT_NEAR(m, -1, 0.01);
    EXPECT_NEAR(std::sqrt(ss / d.size()), 0.5, 0.01);
}

TEST(LognormalDev, StuckGeneratorEndsWithNaN) {
    gsl_rng *zero = gsl_rng_alloc(&vtest::kZeroRngType);
    EXPECT_TRUE(std::isnan(lognormal_dev(0, 1, zero)));  // every point at (-1, -1), outside the disc
    gsl_rng_free(zero);
}

TEST(LognormalFit, ListedSamples) {
    const double e = std::exp(1.0), e2 = std::exp(2.0);
    {
        std::vector<double> v = {1, e, e2};
        vtest::FitResult r = run_fit(lognormal_fit, v);
        EXPECT_DOUBLE_EQ(r.b, 1.0);
        EXPECT_DOUBLE_EQ(r.c, 1.0);
        vtest::expect_adaptive_goodness_of_fit(r, v, lognormal_pdf, lognormal_lnpdf, lognormal_int);
        EXPECT_NEAR(r.logL, std::log(density(1, r.b, r.c) * density(e, r.b, r.c) * density(e2, r.b, r.c)), 1e-13);
    }
    {
        // The zero counts as a datum whose logarithm is 0: mu = 2/2, ss = 1 + 1.
        std::vector<double> v = {0, e2};
        vtest::FitResult r = run_fit(lognormal_fit, v);
        EXPECT_DOUBLE_EQ(r.b, 1.0);
        EXPECT_DOUBLE_EQ(r.c, std::sqrt(2.0));
        EXPECT_EQ(r.con.err, "");
        vtest::expect_adaptive_goodness_of_fit(r, v, lognormal_pdf, lognormal_lnpdf, lognormal_int);
        EXPECT_TRUE(std::isnan(r.logL));  // the log density at 0 is NaN
    }
    vtest::expect_rejected(lognormal_fit, {1, 0, -0.5, 3, -2}, "\n ERROR345: lognormal data must be > 0.0 ");
    // -0.0 is a zero, not a negative datum.
    vtest::FitResult r = run_fit(lognormal_fit, {-0.0, e2});
    EXPECT_DOUBLE_EQ(r.b, 1.0);
}

TEST(LognormalFit, RecoversTheParametersOfDrawnData) {
    const vtest::FitResult r = vtest::expect_fit_recovers(kLognormal, 0.7, 1.3, 0.03, 0.02);
    EXPECT_NEAR(r.logL / 20000, lognormal_logL(0.7, 1.3), 0.03);
    EXPECT_FALSE(is_sentinel(r.logL));
}
