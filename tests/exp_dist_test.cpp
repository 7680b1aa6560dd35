// The exponential family: operation set, sample fit and histogram fit.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <vector>

#include "fit_checks.h"
#include "test_support.h"
#include "velmora.h"

using vtest::capture;
using vtest::is_sentinel;
using vtest::sentinel;

// Checks the exponential law with scale b against its closed forms, then the sample and histogram
// fits that estimate b as a mean. Most operation checks use exact equality, so they pin the way an
// expression is evaluated and not just its value. The fit tests use small hand-worked data or
// drawn samples, and outputs start as sentinels where a test must show that a fit left them
// unwritten.
TEST(ExpOperations, EdgeValues) {
    EXPECT_EQ(exp_pdf(0, 2, 0), 0.5);
    EXPECT_EQ(exp_pdf(-1, 2, 0), 0.0);
    EXPECT_EQ(exp_pdf(3, 2, 0), std::exp(-1.5) / 2);
    EXPECT_EQ(exp_cdf(0, 2, 0), 0.0);
    EXPECT_EQ(exp_cdf(-5, 2, 0), 0.0);
    EXPECT_EQ(exp_sdf(0, 2, 0), 1.0);
    EXPECT_EQ(exp_sdf(-5, 2, 0), 1.0);
    EXPECT_EQ(exp_sdf(3, 2, 0), std::exp(-1.5));
    EXPECT_EQ(exp_cdf(3, 2, 0), 1.0 - std::exp(-1.5));
    // The formula -x/b - ln b carries on below zero, giving 0.5 - ln 2 here, while exp_pdf returns
    // 0 at the same x.
    EXPECT_EQ(exp_lnpdf(-1, 2, 0), 0.5 - std::log(2.0));  // no support test
    // The lower limit counts as survival 1 because it lies below zero, leaving 1 - exp(-4/2).
    EXPECT_EQ(exp_int(-3, 4, 2, 0), 1.0 - std::exp(-2.0));
    EXPECT_EQ(exp_int(1, 4, 2, 0), std::exp(-0.5) - std::exp(-2.0));
    // The expected value is -1 - ln b, so b = 1 gives -1 and b = e gives -2.
    EXPECT_EQ(exp_logL(1, 0), -1.0);
    EXPECT_EQ(exp_logL(std::exp(1.0), 0), -2.0);
    for (double v : {exp_pdf(NAN, 2, 0), exp_cdf(NAN, 2, 0), exp_sdf(NAN, 2, 0), exp_int(NAN, 1, 2, 0)})
        EXPECT_TRUE(std::isnan(v));
}

TEST(ExpOperations, SecondParameterIsIgnored) {
    // Equal seeds keep the two generators in step, so each pass compares deviates made from the
    // same uniform.
    vtest::Rng r1(7), r2(7);
    // NaN is the strictest case: if c entered the arithmetic the result would be NaN, which
    // compares unequal to everything.
    for (double c : {-1.0, 0.0, 3.0, double(NAN), double(INFINITY)}) {
        EXPECT_EQ(exp_pdf(1.5, 2, c), exp_pdf(1.5, 2, 0));
        EXPECT_EQ(exp_lnpdf(1.5, 2, c), exp_lnpdf(1.5, 2, 0));
        EXPECT_EQ(exp_cdf(1.5, 2, c), exp_cdf(1.5, 2, 0));
        EXPECT_EQ(exp_sdf(1.5, 2, c), exp_sdf(1.5, 2, 0));
        EXPECT_EQ(exp_int(0.5, 1.5, 2, c), exp_int(0.5, 1.5, 2, 0));
        EXPECT_EQ(exp_logL(2, c), exp_logL(2, 0));
        EXPECT_EQ(exp_dev(2, c, r1.get()), exp_dev(2, 0, r2.get()));
    }
}

TEST(ExpOperations, DeviatesByInversion) {
    vtest::Rng r(99), ref(99);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(exp_dev(3, 0, r.get()), -3 * std::log(gsl_rng_uniform(ref.get())));
    gsl_rng *zero = gsl_rng_alloc(&vtest::kZeroRngType);
    EXPECT_EQ(exp_dev(2, 0, zero), INFINITY);
    gsl_rng_free(zero);
}

TEST(ExpFit, SmallSample) {
    std::vector<double> v = {1, 2, 3};
    double b = sentinel(), c = sentinel(), logL = sentinel();
    double chi = exp_fit(v.data(), 3, &b, &c, &logL);
    EXPECT_EQ(b, 2.0);
    EXPECT_TRUE(is_sentinel(c));
    // The second parameter is passed as 0.0 because the fit leaves c as a sentinel.
    vtest::expect_adaptive_goodness_of_fit(v, 2.0, 0.0, chi, logL, exp_pdf, exp_lnpdf, exp_int);
    EXPECT_EQ(logL, exp_lnpdf(1, 2, 0) + exp_lnpdf(2, 2, 0) + exp_lnpdf(3, 2, 0));
}

TEST(ExpFit, RecoversTheMeanOfDrawnData) {
    std::vector<double> v = vtest::draw(exp_dev, 2.5, 0, 20000);
    double b = 0, c = 0, logL = 0;
    double chi = exp_fit(v.data(), 20000, &b, &c, &logL);
    // The standard error of the mean is 2.5/sqrt(20000), about 0.018, so the tolerance is nearly
    // three of them.
    EXPECT_NEAR(b, 2.5, 0.05);
    EXPECT_LT(chi, 3.0);  // a chi-square per bin near 1 for a correct law
    EXPECT_NEAR(logL / 20000, exp_logL(2.5, 0), 0.02);
}

TEST(ExpFit, NegativeDatumIsRejected) {
    vtest::expect_rejected(exp_fit, {1, -0.5, 3, -2}, "\n ERROR345: exponentially distributed data must be >= 0.0 ");
    std::vector<double> v = {1, -0.0, 3};
    double b = 0, c = 0, logL = 0;
    // A return of -1.0 marks rejection; -0.0 < 0 is false, so the datum counts as zero in the
    // mean, 4/3.
    EXPECT_NE(exp_fit(v.data(), 3, &b, &c, &logL), -1.0);  // -0.0 is not negative
    EXPECT_DOUBLE_EQ(b, 4.0 / 3.0);
}

// NaN compares false with zero, so it is not rejected with -1 but spreads through the sum into
// every result.
TEST(ExpFit, NaNDatumMakesEverythingNaN) {
    std::vector<double> v = {1, NAN, 3, 4};
    double b = 0, c = 0, logL = 0;
    double chi = exp_fit(v.data(), 4, &b, &c, &logL);
    EXPECT_TRUE(std::isnan(b));
    EXPECT_TRUE(std::isnan(chi));
    EXPECT_TRUE(std::isnan(logL));
}

TEST(ExpHistFit, WeightedMeanPosition) {
    const std::vector<double> xbin = {1, 2}, counts = {3, 1};
    const vtest::FitResult r = vtest::run_histfit(exp_histfit, xbin, counts, 0.75);
    // (3*1 + 1*2) / 4 = 1.25; the 0.75 passed in as c comes back unchanged.
    EXPECT_EQ(r.b, 1.25);
    EXPECT_EQ(r.c, 0.75);
    vtest::expect_histogram_goodness_of_fit(r, xbin, counts, exp_pdf, exp_lnpdf, exp_int);
    EXPECT_TRUE(std::regex_match(r.con.err, std::regex("\n!SCREAME! [^:]+:[0-9]+:norm= 4\\.000000e\\+00"
                                                     "\n!SCREAMF! [^:]+:[0-9]+:norm= 4\\.000000")));
}

TEST(ExpHistFit, NegativePositionIsRejectedAfterTheTrace) {
    double xbin[] = {1, -2}, counts[] = {3, 1};
    double b = sentinel(), c = sentinel(), logL = sentinel(), chi = 0;
    auto con = capture([&] { chi = exp_histfit(xbin, counts, 2, &b, &c, &logL); });
    EXPECT_EQ(chi, -1.0);
    // The total of the counts, 3 + 1, is traced before the error, so the order of the two messages
    // matters.
    EXPECT_TRUE(std::regex_match(con.err, std::regex("\n!SCREAME! [^:]+:[0-9]+:norm= 4\\.000000e\\+00"
                                                     "\n ERROR345: exponentially distributed data must be >= 0\\.0 ")));
    EXPECT_TRUE(is_sentinel(b) && is_sentinel(c) && is_sentinel(logL));
}
