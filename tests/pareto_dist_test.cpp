// The Pareto family: operation set and maximum-likelihood fit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "operation_set_checks.h"
#include "test_support.h"
#include "velmora.h"

namespace {

// Holds the Pareto functions to closed forms, with the scale x_m passed as b and the shape alpha
// as c. The table hands the whole operation set to the shared vtest helpers, while edge values and
// rejected samples go to the functions directly. A fit takes the sample minimum as b, then n / sum
// ln(x/b) as c, so the shape depends on the minimum being right.
const vtest::Operations kPareto = {pareto_dev, pareto_pdf, pareto_lnpdf, pareto_cdf,
                                   pareto_sdf, pareto_int, pareto_logL, pareto_fit};

}  // namespace

TEST(ParetoOperations, AgainstReferenceValues) {
    // x_m = 2, alpha = 3: f(x) = 24/x^4, S(x) = (2/x)^3.
    vtest::expect_references(kPareto, 2, 3,
                             {
                                 {"pdf", 2.5, 0, 0.6144, 1e-14},
                                 {"pdf", 50, 0, 3.84e-6, 1e-14},
                                 {"sdf", 2.5, 0, 0.512, 1e-15},
                                 {"sdf", 50, 0, 6.4e-5, 1e-14},
                                 {"cdf", 2.5, 0, 0.488, 1e-15},
                                 {"cdf", 50, 0, 0.999936, 1e-15},
                                 {"int", 2.5, 50, 0.512 - 6.4e-5, 1e-15},
                             });
}

TEST(ParetoOperations, EdgeValues) {
    EXPECT_EQ(pareto_pdf(1.999, 2, 3), 0.0);
    // The support includes x_m itself, where the density is alpha/x_m = 3/2.
    EXPECT_NEAR(pareto_pdf(2, 2, 3), 1.5, 1e-15);
    EXPECT_EQ(pareto_cdf(1, 2, 3), 0.0);
    EXPECT_EQ(pareto_cdf(2, 2, 3), 0.0);  // 1 - S(b), S(b) = 1
    EXPECT_EQ(pareto_sdf(2, 2, 3), 1.0);
    EXPECT_EQ(pareto_sdf(1, 2, 3), 1.0);
    EXPECT_EQ(pareto_sdf(5, 0, 3), 0.0);
    EXPECT_EQ(pareto_sdf(5, 2, 0), 1.0);
    // The lower limit lies below the support, so its survival is 1; S(4) = (2/4)^3 = 0.125 leaves
    // 0.875. Exact equality needs the power written as exp(3 ln 0.5).
    EXPECT_EQ(pareto_int(1, 4, 2, 3), 1.0 - std::exp(3 * std::log(0.5)));
    // The log density has no support test, and leaves out ln x at x = 0.
    EXPECT_EQ(pareto_lnpdf(0, 2, 3), std::log(3.0) + 3 * std::log(2.0));
    EXPECT_EQ(pareto_lnpdf(1, 2, 3), std::log(3.0) + 3 * std::log(2.0));
    EXPECT_EQ(pareto_lnpdf(4, 2, 3), std::log(3.0) + 3 * std::log(2.0) - 4 * std::log(4.0));
    for (double v : {pareto_pdf(NAN, 2, 3), pareto_cdf(NAN, 2, 3), pareto_sdf(NAN, 2, 3)})
        EXPECT_TRUE(std::isnan(v));
}

TEST(ParetoOperations, ExpectedLogLikelihoodIsMinusTheEntropy) {
    // Entropy ln(x_m/alpha) + 1 + 1/alpha.
    EXPECT_NEAR(pareto_logL(2, 3), -0.92786822522516895, 1e-15);
}

TEST(ParetoOperations, DeviatesByInversion) {
    // Equal seeds keep the two streams in step only while each deviate consumes exactly one
    // uniform.
    vtest::Rng r(99), ref(99);
    // The uniform is in [0, 1), so 1 - u is never 0 and the logarithm stays finite.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(pareto_dev(2, 3, r.get()), std::exp(std::log(2.0) - std::log(1.0 - gsl_rng_uniform(ref.get())) / 3));
}

TEST(ParetoFit, SmallSamples) {
    // The minimum is 1 and the log ratios are 1 and 0, so c = 2 / 1.
    vtest::FitResult f = vtest::fit_and_check_goodness(kPareto, {std::exp(1.0), 1});
    EXPECT_EQ(f.b, 1.0);
    EXPECT_DOUBLE_EQ(f.c, 2.0);
}

TEST(ParetoFit, SamplesWithoutAFinitePositiveShapeAreNotFitted) {
    struct Case {
        std::vector<double> v;
        double b, c;
    };
    const Case cases[] = {
        {{3, 3, 3}, 3.0, INFINITY},  // equal values: sum ln(x/m) = 0
        {{2.5}, 2.5, INFINITY},
        {{1, INFINITY, 2}, 1.0, 0.0},  // an infinite mean log ratio
        {{1, NAN, 2}, 1.0, NAN},
    };
    for (const Case &k : cases) {
        const vtest::FitResult f = vtest::expect_unfitted(pareto_fit, k.v, vtest::unfitted_line("pareto_fit"));
        EXPECT_EQ(f.b, k.b);
        // One expected shape is NaN, which compares unequal even to itself, so EXPECT_EQ would
        // fail here.
        EXPECT_TRUE(vtest::same_value(f.c, k.c)) << f.c;
    }
}

TEST(ParetoFit, NonPositiveMinimumIsRejected) {
    vtest::expect_rejected(pareto_fit, {1, 0, 3},
                           "\n ERROR345: min data = 0.000000e+00; Pareto distributed data must be > 0.0 ");
    // The message reports the minimum, -2.5, not the first negative datum.
    vtest::expect_rejected(pareto_fit, {1, -0.5, -2.5, 3},
                           "\n ERROR345: min data = -2.500000e+00; Pareto distributed data must be > 0.0 ");
}

TEST(ParetoFit, NaNIsNeverTheMinimum) {
    // With NaN first, a minimum seeded from the first datum would stay NaN; it still reaches the
    // shape through the log sum.
    const vtest::FitResult f = vtest::fit_and_check_goodness(kPareto, {NAN, 2, 4});
    EXPECT_EQ(f.b, 2.0);
    EXPECT_TRUE(std::isnan(f.c));
}

TEST(ParetoFit, RecoversTheParametersOfDrawnData) {
    const vtest::FitResult f = vtest::expect_fit_recovers(kPareto, 2.0, 3.0, 0.001, 0.08);
    // No mass lies below x_m, so the sample minimum can only err upwards.
    EXPECT_GE(f.b, 2.0);
    EXPECT_NEAR(f.logL / 20000, pareto_logL(2.0, 3.0), 0.02);
}
