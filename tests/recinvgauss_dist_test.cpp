// The reciprocal inverse Gaussian family: operation set, its distribution
// function from the inverse Gaussian one, and the fit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "operation_set_checks.h"
#include "reference_tables.h"
#include "test_support.h"
#include "velmora.h"

namespace {

const vtest::Operations kRecInvGauss = {recinvgauss_dev, recinvgauss_pdf, recinvgauss_lnpdf, recinvgauss_cdf,
                                        recinvgauss_sdf, recinvgauss_int, nullptr,           recinvgauss_fit};

// The relative accuracy the Romberg integration of the density reaches.
constexpr double kRombergTol = 1e-9;

}  // namespace

TEST(RecInvGaussOperations, AgainstReferenceValues) {
    // 1/X for X inverse Gaussian with mu = 1.5, lambda = 2; the distribution
    // function is the density integrated to 40 digits.
    vtest::expect_references(kRecInvGauss, 1.5, 2,
                             {
                                 {"pdf", 0.1, 0, 0.071921250072520338, 1e-14},
                                 {"pdf", 0.7, 0, 0.67326600653922679, 1e-14},
                                 {"pdf", 5, 0, 0.0059009645717403789, 1e-14},
                                 // 1 - F_X(1/y) keeps only absolute precision in the lower tail.
                                 {"cdf", 0.1, 0, 0.001269847398785142, 1e-11},
                                 {"cdf", 0.7, 0, 0.37219085572522286, 1e-14},
                                 {"cdf", 5, 0, 0.99449831610861412, 1e-14},
                                 {"sdf", 0.1, 0, 0.99873015260121486, 1e-14},
                                 {"sdf", 0.7, 0, 0.62780914427477714, 1e-14},
                                 {"sdf", 5, 0, 0.0055016838913858812, 1e-12},
                                 {"int", 0.3, 2, 0.77217671514581209, kRombergTol},
                             });
}

TEST(RecInvGaussOperations, DensityFormulasBitForBit) {
    const double pi = 3.141592653589793;
    for (double b : {0.3, 2.0})
        for (double c : {0.5, 4.0})
            for (double x : {0.05, 0.7, 2.5, 40.0}) {
                const double e = c / b - 0.5 * c * x - 0.5 * c / (b * b * x);
                EXPECT_EQ(recinvgauss_lnpdf(x, b, c), e + 0.5 * std::log(0.5 * c / (pi * x)));
                EXPECT_EQ(recinvgauss_pdf(x, b, c), std::sqrt(0.5 * c / (pi * x)) * std::exp(e));
            }
}

TEST(RecInvGaussOperations, EdgeValues) {
    EXPECT_EQ(recinvgauss_pdf(0, 1.5, 2), 0.0);
    for (double y : {0.0, -0.0, -1.0, -double(INFINITY)}) {
        EXPECT_EQ(recinvgauss_cdf(y, 1.5, 2), 0.0) << y;
        EXPECT_EQ(recinvgauss_sdf(y, 1.5, 2), 1.0) << y;
    }
    // Down to the subnormals, where 1/y overflows, the probability is 0.
    for (double y : {1e-308, 1e-310, 4.9406564584124654e-324}) {
        EXPECT_EQ(recinvgauss_cdf(y, 1.5, 2), 0.0) << y;
        EXPECT_EQ(recinvgauss_sdf(y, 1.5, 2), 1.0) << y;
    }
    EXPECT_EQ(recinvgauss_cdf(INFINITY, 1.5, 2), 1.0);
    EXPECT_EQ(recinvgauss_sdf(INFINITY, 1.5, 2), 0.0);
    EXPECT_TRUE(std::isnan(recinvgauss_cdf(NAN, 1.5, 2)));
    EXPECT_TRUE(std::isnan(recinvgauss_sdf(NAN, 1.5, 2)));
    EXPECT_EQ(recinvgauss_int(0.7, 0.7, 1.5, 2), 0.0);
    // Nothing lies below 0 or at +infinity; the quadrature covers only the
    // support, and an infinite upper limit leaves the survival function.
    vtest::expect_half_line_support(kRecInvGauss, 1.5, 2);
    EXPECT_EQ(recinvgauss_int(0.7, 0.3, 1.5, 2), -recinvgauss_int(0.3, 0.7, 1.5, 2));
    EXPECT_TRUE(std::isnan(recinvgauss_lnpdf(0, 1.5, 2)));  // -inf + inf, no support test
}

TEST(RecInvGaussOperations, DistributionFunctionIsTheInverseGaussianTailAtTheReciprocal) {
    // P(1/X <= y) = P(X >= 1/y).
    for (double y : {0.05, 0.4, 1.0, 2.5, 12.0})
        EXPECT_NEAR(recinvgauss_cdf(y, 1.5, 2), invgauss_sdf(1 / y, 1.5, 2), 1e-15) << y;
}

TEST(RecInvGaussOperations, IntervalIntegralAgreesWithTheDistributionFunction) {
    const double edges[] = {1e-3, 0.05, 0.3, 0.7, 1.0, 2.0, 5.0, 30.0};
    for (double b : {0.5, 1.5, 4.0})
        for (double x : edges)
            for (double y : edges) {
                if (y <= x) continue;
                const double expected = recinvgauss_cdf(y, b, 2) - recinvgauss_cdf(x, b, 2);
                // The closed form keeps about 1e-13 absolute where e^(2c/b)
                // multiplies the cancelled sum erf(z2/sqrt 2) + 1.
                EXPECT_NEAR(recinvgauss_int(x, y, b, 2), expected, kRombergTol * expected + 1e-13)
                    << b << ": " << x << " .. " << y;
            }
}

TEST(RecInvGaussOperations, AgreesWithHighPrecisionValuesAtTinyAndHugeY) {
    // tests/data/recinvgauss_reference.py: the density and log density from
    // the smallest subnormal to the largest double for tiny and huge b and c
    // and around the mode for c/b up to 1e6; interval probabilities within
    // the quadrature's 1e-10.  The density's worst is where its exponent is
    // about -450, whose rounding alone is worth 250 ulps.
    vtest::expect_reference_table("recinvgauss_reference.txt", kRecInvGauss,
                                  {{"pdf", 512}, {"lnpdf", 32}, {"int", 1e-10 / 0x1p-52}});
}

TEST(RecInvGaussOperations, DeviatesAreReciprocalsOfInverseGaussianDeviates) {
    vtest::Rng r(99), ref(99);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(recinvgauss_dev(1.5, 2, r.get()), 1.0 / invgauss_dev(1.5, 2, ref.get()));
}

TEST(RecInvGaussFit, SmallSampleGivesTheInverseGaussianEstimatesOfTheReciprocals) {
    const vtest::FitResult f = vtest::fit_and_check_goodness(kRecInvGauss, {1, 0.5, 0.25});
    EXPECT_DOUBLE_EQ(f.b, 7.0 / 3);
    EXPECT_DOUBLE_EQ(f.c, 84.0 / 13);
}

TEST(RecInvGaussFit, AgreesWithTheInverseGaussianFitOfTheReciprocals) {
    std::vector<double> x = vtest::draw(invgauss_dev, 0.8, 3.0, 5000, 77), y;
    for (double v : x) y.push_back(1.0 / v);
    double b1 = 0, c1 = 0, logL1 = 0, b2 = 0, c2 = 0, logL2 = 0;
    invgauss_fit(x.data(), 5000, &b1, &c1, &logL1);
    recinvgauss_fit(y.data(), 5000, &b2, &c2, &logL2);
    EXPECT_NEAR(b2, b1, 1e-12 * b1);
    EXPECT_NEAR(c2, c1, 1e-10 * c1);
    // The densities differ by the Jacobian of y = 1/x: ln g(y) = ln f(x) + 2 ln x.
    double log_jacobian = 0;
    for (double v : x) log_jacobian += 2 * std::log(v);
    EXPECT_NEAR(logL2, logL1 + log_jacobian, 1e-8 * std::fabs(logL1));
}

TEST(RecInvGaussFit, NonPositiveDatumIsRejected) {
    const char *message = "\n ERROR234: reciprocal inverse gaussian distributed data must be > 0 ";
    vtest::expect_rejected(recinvgauss_fit, {1, 0, 2}, message);
    vtest::expect_rejected(recinvgauss_fit, {1, -0.5, -2}, message);
}

TEST(RecInvGaussFit, SamplesWithoutAFiniteShapeAreNotFitted) {
    struct Case {
        std::vector<double> v;
        std::string message;
        double b, c;
    };
    const Case cases[] = {
        // Equal values: sum (y + 1/(b b y)) - 2 num/b is 0 and the shape infinite.
        {std::vector<double>(10, 0.5), vtest::unfitted_line("recinvgauss_fit"), 2.0, INFINITY},
        {{2.5}, vtest::unfitted_line("recinvgauss_fit"), 0.4, INFINITY},
        // An infinite datum makes the sum infinite and the shape 0.
        {{1, INFINITY, 2}, vtest::unfitted_line("recinvgauss_fit"), 0.5, 0.0},
        {{1, NAN, 2}, vtest::unfitted_line("recinvgauss_fit"), NAN, NAN},
    };
    for (const Case &k : cases) {
        const vtest::FitResult f = vtest::expect_unfitted(recinvgauss_fit, k.v, k.message);
        EXPECT_TRUE(vtest::same_value(f.b, k.b)) << f.b;
        EXPECT_TRUE(vtest::same_value(f.c, k.c)) << f.c;
    }
}

TEST(RecInvGaussFit, RecoversTheParametersOfDrawnData) {
    vtest::expect_fit_recovers(kRecInvGauss, 1.5, 2.0, 0.03, 0.08);
}
