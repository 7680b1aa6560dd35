// The beta prime family: operation set and the maximum-likelihood fit.
#include <gsl/gsl_sf_psi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fit_checks.h"
#include "likelihood_checks.h"
#include "test_support.h"
#include "velmora.h"

using vtest::capture;
using vtest::same_bits;

namespace {

const char kNegative[] = "\n ERROR345: betaprime distributed data must be >= 0.0";
const char kTooFew[] = "\n ERROR: betaprime_fit needs at least 2 data values ";

constexpr double kA = 3.0, kB = 5.0;  // the drawn law of the fitted samples

// x^(a-1) (1 + x)^(-a-b) Gamma(a + b) / (Gamma(a) Gamma(b)).
double density(double x, double a, double b) {
    return std::pow(x, a - 1) * std::pow(1 + x, -a - b) * std::tgamma(a + b) / (std::tgamma(a) * std::tgamma(b));
}

// The two lines of starting values the fit prints: the moment estimates
// whose mean a / (b - 1) and variance match the sample's.
std::string start_lines(const std::vector<double> &v) {
    const double n = v.size();
    double m = 0, ss = 0;
    for (double x : v) m += x;
    m /= n;
    for (double x : v) ss += (x - m) * (x - m);
    const double var = ss / (n - 1);
    const double a = (m * m + m * m * m) / var + m;
    char buf[200];
    std::snprintf(buf, sizeof buf, "\nalpha %e\nbeta  %e\n\n", a, a / m + 1);
    return buf;
}

vtest::FitResult fit(const std::vector<double> &v) { return vtest::run_fit(betaprime_fit, v); }

}  // namespace

// ---- Operation set ------------------------------------------------------------

TEST(BetaprimeOperations, DensityAndItsSupport) {
    for (double x : {1e-6, 0.2, 1.0, 4.5, 300.0})
        for (auto p : {std::make_pair(kA, kB), std::make_pair(0.4, 0.7), std::make_pair(30.0, 3.0)}) {
            const double ref = density(x, p.first, p.second);
            EXPECT_NEAR(betaprime_pdf(x, p.first, p.second), ref, 1e-13 * ref);
            EXPECT_NEAR(betaprime_pdf(x, p.first, p.second), std::exp(betaprime_lnpdf(x, p.first, p.second)),
                        1e-13 * ref);
        }
    EXPECT_EQ(betaprime_pdf(-1, kA, kB), 0.0);
    EXPECT_EQ(betaprime_lnpdf(-1, kA, kB), -INFINITY);
    EXPECT_EQ(betaprime_pdf(0, 1, kB), kB);  // the formula at 0: 1 / B(1, b) = b
    EXPECT_TRUE(std::isnan(betaprime_pdf(NAN, kA, kB)));
}

TEST(BetaprimeOperations, DistributionFunctionIsTheBetaOfXOverOnePlusX) {
    for (auto p : {std::make_pair(kA, kB), std::make_pair(0.4, 0.7), std::make_pair(30.0, 3.0)})
        for (double x : {0.0, 0.01, 0.5, 1.0, 3.0, 80.0}) {
            const double b = p.first, c = p.second;
            EXPECT_NEAR(betaprime_cdf(x, b, c), beta_cdf(x / (1 + x), b, c), 1e-14);
            EXPECT_EQ(betaprime_sdf(x, b, c), 1.0 - betaprime_cdf(x, b, c));
            for (double y : {x, x + 1, 2 * x + 10})
                EXPECT_EQ(betaprime_int(x, y, b, c), betaprime_cdf(y, b, c) - betaprime_cdf(x, b, c));
        }
    EXPECT_EQ(betaprime_cdf(INFINITY, kA, kB), 1.0);
    // Nothing lies below 0.
    for (double x : {-1e-300, -2.0, -double(INFINITY)}) {
        EXPECT_EQ(betaprime_cdf(x, kA, kB), 0.0);
        EXPECT_EQ(betaprime_sdf(x, kA, kB), 1.0);
    }
    EXPECT_EQ(betaprime_int(-1, 2, kA, kB), betaprime_cdf(2, kA, kB));
    for (double v : {betaprime_cdf(NAN, kA, kB), betaprime_sdf(NAN, kA, kB), betaprime_int(NAN, 1, kA, kB)})
        EXPECT_TRUE(std::isnan(v));
}

TEST(BetaprimeOperations, Deviates) {
    // The ratio of two gamma variates, shape b first.
    vtest::Rng r1(7), r2(7);
    for (int i = 0; i < 100; ++i) {
        const double g1 = gamma_dev(1.0, kA, r2.get());
        const double g2 = gamma_dev(1.0, kB, r2.get());
        EXPECT_TRUE(same_bits(betaprime_dev(kA, kB, r1.get()), g1 / g2));
    }
    std::vector<double> v = vtest::draw(betaprime_dev, kA, kB, 200000);
    double m = 0;
    for (double x : v) m += x;
    EXPECT_NEAR(m / v.size(), kA / (kB - 1), 0.01);
}

// ---- Fit ------------------------------------------------------------------------

TEST(BetaprimeFit, RejectsNegativeValuesAndTooSmallSamples) {
    vtest::expect_rejected(betaprime_fit, {0.2, 5.0, -1e-300}, kNegative);
    vtest::expect_rejected(betaprime_fit, {}, kTooFew);
    vtest::expect_rejected(betaprime_fit, {2.0}, kTooFew);
}

TEST(BetaprimeFit, RecoversTheLawAndIsTheMaximumOfTheLikelihood) {
    const std::vector<double> v = vtest::draw(betaprime_dev, kA, kB, 20000);
    const vtest::FitResult f = fit(v);
    EXPECT_EQ(f.con.err, "");
    EXPECT_NEAR(f.b, kA, 0.05 * kA);
    EXPECT_NEAR(f.c, kB, 0.05 * kB);
    EXPECT_LT(f.chi, 3.0);
    // The prepared log density is betaprime_lnpdf to the bit; the fit's own
    // lines are its starting values.
    vtest::expect_adaptive_goodness_of_fit(f, v, betaprime_pdf, betaprime_lnpdf, betaprime_int, start_lines(v));

    // An independent maximisation of the log-likelihood from a rough start.
    double l1 = 0, l2 = 0;
    for (double x : v) {
        l1 += std::log(x);
        l2 += std::log1p(x);
    }
    l1 /= v.size();
    l2 /= v.size();
    double a = 1, b = 1;
    vtest::coordinate_max(
        [&](double p, double q) {
            return (p - 1) * l1 - (p + q) * l2 - (std::lgamma(p) + std::lgamma(q) - std::lgamma(p + q));
        },
        &a, &b);
    EXPECT_NEAR(f.b, a, 1e-6 * a);
    EXPECT_NEAR(f.c, b, 1e-6 * b);
}

TEST(BetaprimeFit, ZeroCountsAsTwoToTheMinus52) {
    std::vector<double> v = vtest::draw(betaprime_dev, kA, kB, 2000);
    v[5] = 0.0;
    const vtest::FitResult f = fit(v);
    EXPECT_EQ(f.con.err, "");
    EXPECT_EQ(f.con.out, start_lines(v));  // printed whether or not the solver converges
    // The fit is the root of the equations with ln 0 taken as ln 2^-52
    // (L1 lowered by 36.04365338911715 / num) and ln(1 + 0) = 0.
    double l1 = 0, l2 = 0;
    for (double x : v) {
        l1 += x == 0 ? std::log(std::ldexp(1.0, -52)) : std::log(x);
        l2 += std::log1p(x);
    }
    l1 /= v.size();
    l2 /= v.size();
    EXPECT_NEAR(gsl_sf_psi(f.b + f.c) - gsl_sf_psi(f.b) + (l1 - l2), 0.0, 1e-9);
    EXPECT_NEAR(gsl_sf_psi(f.b + f.c) - gsl_sf_psi(f.c) - l2, 0.0, 1e-9);
}

TEST(BetaprimeOperations, DensityIsZeroAtInfinity) {
    // Where x^(b - 1) (1 + x)^(-b - c) would be infinity times 0.
    for (double b : {0.5, 2.0, 30.0}) EXPECT_EQ(betaprime_pdf(INFINITY, b, 3), 0.0) << b;
}
