// The symmetric beta family: operation set and the one-parameter fit.
#include <gsl/gsl_sf_gamma.h>
#include <gsl/gsl_sf_psi.h>
#include <gsl/gsl_errno.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "beta_reference_checks.h"
#include "fit_checks.h"
#include "likelihood_checks.h"
#include "test_support.h"
#include "velmora.h"

using vtest::capture;
using vtest::same_bits;

namespace {

const char kOutside[] = "\n ERROR345: beta distributed data must be >= 0.0 && <= 1.0";
constexpr double kEps = 2.220446049250313e-16;  // 2^-52, the shape floor

vtest::FitResult fit(const std::vector<double> &v, double c = 0.25) { return vtest::run_fit(betasym_fit, v, c); }

// Draws of the family's generator; an exact 1 (which rounding gives now and
// then for small shapes) sends the fit to its floor and is tested apart.
std::vector<double> interior_draws(double b, int n, unsigned long seed) {
    std::vector<double> v;
    for (double x : vtest::draw(betasym_dev, b, 0, n, seed))
        if (x != 1.0) v.push_back(x);
    return v;
}

}  // namespace

// ---- Operation set ------------------------------------------------------------

TEST(BetasymOperations, TheBetaLawWithEqualShapes) {
    for (double b : {0.3, 1.0, 2.5, 40.0}) {
        for (double x : {0.0, 1e-5, 0.2, 0.5, 0.9}) {
            const double ref = beta_pdf(x, b, b);
            if (std::isinf(ref))
                EXPECT_EQ(betasym_pdf(x, b, 0), ref);  // at 0 for b < 1
            else
                EXPECT_NEAR(betasym_pdf(x, b, 0), ref, 1e-13 * ref) << b << " " << x;
            if (x > 0) {
                EXPECT_NEAR(betasym_lnpdf(x, b, 0), beta_lnpdf(x, b, b), 1e-13 * (1 + std::fabs(ref)));
            }
            EXPECT_NEAR(betasym_cdf(x, b, 0), beta_cdf(x, b, b), 1e-15);
        }
        EXPECT_NEAR(betasym_cdf(0.5, b, 0), 0.5, 1e-14);
    }
    // Both ends belong to the support.
    for (double x : {0.0, 0.3, 1.0}) EXPECT_EQ(betasym_pdf(x, 1, 7), 1.0);
    EXPECT_EQ(betasym_pdf(1.5, 2, 0), 0.0);
    EXPECT_EQ(betasym_lnpdf(1.5, 2, 0), -INFINITY);
    EXPECT_EQ(betasym_lnpdf(-0.5, 2, 0), -INFINITY);
    EXPECT_TRUE(std::isnan(betasym_pdf(NAN, 2, 0)));
}

TEST(BetasymOperations, DistributionFunctions) {
    const double b = 3.5;
    double last = 2.0;
    for (double x = 0; x <= 1.0; x += 0.125) {
        EXPECT_EQ(betasym_sdf(x, b, 0), 1.0 - betasym_cdf(x, b, 0));
        EXPECT_NEAR(betasym_sdf(x, b, 0) + betasym_cdf(x, b, 0), 1.0, 1e-16);
        EXPECT_LT(betasym_sdf(x, b, 0), last);
        last = betasym_sdf(x, b, 0);
        for (double y : {x, 0.75, 1.0}) EXPECT_EQ(betasym_int(x, y, b, 0), betasym_cdf(y, b, 0) - betasym_cdf(x, b, 0));
    }
    // Outside [0, 1]: nothing below 0, everything below a point above 1.
    EXPECT_EQ(betasym_cdf(-0.25, b, 0), 0.0);
    EXPECT_EQ(betasym_cdf(1.25, b, 0), 1.0);
    EXPECT_EQ(betasym_sdf(1.25, b, 0), 0.0);
    EXPECT_EQ(betasym_int(-1, 2, b, 0), 1.0);
    EXPECT_TRUE(std::isnan(betasym_cdf(NAN, b, 0)));
}

TEST(BetasymOperations, SecondParameterIsIgnored) {
    vtest::Rng r1(3), r2(3);
    for (double c : {-1.0, 0.0, 5.0, double(NAN)}) {
        EXPECT_TRUE(same_bits(betasym_pdf(0.3, 2.5, c), betasym_pdf(0.3, 2.5, 1)));
        EXPECT_TRUE(same_bits(betasym_lnpdf(0.3, 2.5, c), betasym_lnpdf(0.3, 2.5, 1)));
        EXPECT_TRUE(same_bits(betasym_cdf(0.3, 2.5, c), betasym_cdf(0.3, 2.5, 1)));
        EXPECT_TRUE(same_bits(betasym_sdf(0.3, 2.5, c), betasym_sdf(0.3, 2.5, 1)));
        EXPECT_TRUE(same_bits(betasym_int(0.3, 0.6, 2.5, c), betasym_int(0.3, 0.6, 2.5, 1)));
        EXPECT_TRUE(same_bits(betasym_logL(2.5, c), betasym_logL(2.5, 1)));
        EXPECT_TRUE(same_bits(betasym_dev(2.5, c, r1.get()), betasym_dev(2.5, 1, r2.get())));
    }
}

TEST(BetasymOperations, ExpectedLogLikelihoodAndDeviates) {
    EXPECT_EQ(betasym_logL(1, 0), 0.0);  // the uniform law
    EXPECT_NEAR(betasym_logL(2.5, 0), beta_logL(2.5, 2.5), 1e-14);
    // Two gamma variates of shape b per call.
    vtest::Rng r1(9), r2(9);
    for (int i = 0; i < 100; ++i) {
        const double g1 = gamma_dev(1.0, 2.5, r2.get());
        const double g2 = gamma_dev(1.0, 2.5, r2.get());
        EXPECT_TRUE(same_bits(betasym_dev(2.5, 0, r1.get()), g1 / (g1 + g2)));
    }
    std::vector<double> v = vtest::draw(betasym_dev, 2.5, 0, 200000);
    double s = 0;
    for (double x : v) s += betasym_lnpdf(x, 2.5, 0);
    EXPECT_NEAR(s / v.size(), betasym_logL(2.5, 0), 0.005);
}

// ---- Large shapes ---------------------------------------------------------------

namespace {
double betasym_dlnf(double x, double b, double) { return (b - 1) * (1 - 2 * x) / (1 - x); }
}  // namespace

TEST(BetasymLargeShapes, AgreesWithTheReferenceTable) {
    // Measured: densities within 0.8 units, the distribution function 2.4.
    vtest::expect_reference_table({"betasym_reference.txt", betasym_pdf, betasym_lnpdf, betasym_cdf, betasym_dlnf},
                                  4, 10);
}

TEST(BetasymLargeShapes, ReportedPointsAndDirectFormsBelowAShapeOf100) {
    gsl_error_handler_t *previous = gsl_set_error_handler_off();  // GSL's own values, some near underflow
    // NaN once Gamma(2b) / Gamma(b)^2 overflows (b from about 539), and the
    // log density lost to cancellation at huge shapes.
    EXPECT_NEAR(betasym_pdf(0.5, 1000, 0), 35.67802229170864146, 1e-14 * 35.678);
    EXPECT_NEAR(betasym_lnpdf(0.4999999999903236, 1e12, 0), 13.936292795224861421, 1e-14 * 13.94);
    EXPECT_EQ(betasym_pdf(1.0, 1e4, 0), 0.0);  // both ends belong to the support
    EXPECT_EQ(betasym_lnpdf(0.0, 1e4, 0), -INFINITY);
    // Below a shape of 100 the written formulas to the last bit.
    for (double b : {0.5, 2.5, 30.0, 99.0})
        for (double x : {1e-5, 0.2, 0.5, 0.93}) {
            const double norm = std::lgamma(2 * b) - 2 * std::lgamma(b);
            const double pdf = std::exp(norm) * std::pow(x - x * x, b - 1);
            EXPECT_TRUE(same_bits(betasym_pdf(x, b, 0), pdf)) << b << " " << x;
            EXPECT_TRUE(same_bits(betasym_lnpdf(x, b, 0), norm + (b - 1) * std::log(x - x * x))) << b << " " << x;
            EXPECT_TRUE(same_bits(betasym_cdf(x, b, 0), gsl_sf_beta_inc(b, b, x))) << b << " " << x;
        }
    gsl_set_error_handler(previous);
}

// ---- Fit ------------------------------------------------------------------------

TEST(BetasymFit, RejectsValuesOutsideTheUnitInterval) {
    vtest::expect_rejected(betasym_fit, {0.2, 0.5, 1.0000000000000002}, kOutside);
    vtest::expect_rejected(betasym_fit, {-0.5}, kOutside);
}

TEST(BetasymFit, RecoversTheShapeAndIsTheMaximumOfTheLikelihood) {
    unsigned long seed = 100;
    for (double shape : {0.2, 0.5, 1.0, 3.0, 20.0, 500.0}) {
        SCOPED_TRACE(shape);
        const std::vector<double> v = interior_draws(shape, 5000, ++seed);
        const vtest::FitResult f = fit(v);
        EXPECT_EQ(f.con.out + f.con.err, "");
        EXPECT_EQ(f.c, 0.25);  // left as the caller set it
        EXPECT_NEAR(f.b, shape, 0.06 * shape);
        EXPECT_LT(f.chi, 3.0);
        vtest::expect_adaptive_goodness_of_fit(f, v, betasym_pdf, betasym_lnpdf, betasym_int);

        // An independent maximisation of the log-likelihood per datum.
        double s = 0;
        for (double x : v) s += std::log(x * (1 - x));
        const double l = s / v.size();
        const double best = vtest::golden_max(
            [&](double b) { return (b - 1) * l + std::lgamma(2 * b) - 2 * std::lgamma(b); }, 1e-3, 1e4);
        // The fit stops on |fx| < 1e-8 (after one more step), and near the
        // root |dfx| is about 1 / (4 b^2).
        EXPECT_NEAR(f.b, best, 1e-7 * best + 4e-8 * best * best);
    }
}

TEST(BetasymFit, BoundaryValues) {
    std::vector<double> v = interior_draws(2.0, 1000, 5);
    // A one drives the shape to the floor in the first step.
    std::vector<double> with_one = v;
    with_one[3] = 1.0;
    EXPECT_EQ(fit(with_one).b, kEps);
    // A zero is left out of the sum of logarithms but counted in num.
    std::vector<double> with_zero = v;
    with_zero[3] = 0.0;
    const vtest::FitResult f = fit(with_zero);
    double s = 0;
    for (double x : with_zero)
        if (x != 0) s += std::log(x - x * x);
    const double L = s / (2.0 * with_zero.size());
    EXPECT_NEAR(gsl_sf_psi(2 * f.b) - gsl_sf_psi(f.b) + L, 0.0, 1e-8);
    // Values clustered at 1/2 give a large shape.
    std::vector<double> narrow;
    for (int i = 0; i < 200; ++i) narrow.push_back(0.5 + 1e-4 * std::sin(i));
    EXPECT_GT(fit(narrow).b, 1e6);
}
