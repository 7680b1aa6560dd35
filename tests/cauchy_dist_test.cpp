// The Cauchy family: operation set, likelihood equations, their solver and
// the maximum-likelihood fit with its three starts.
#include <gsl/gsl_randist.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "fit_checks.h"
#include "likelihood_checks.h"
#include "test_support.h"
#include "velmora.h"

using vtest::capture;
using vtest::is_sentinel;
using vtest::same_bits;
using vtest::sentinel;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLoc = 1.0, kScale = 0.5;

// Sum of the log density over a sample, in the test's own terms.
double loglik(const std::vector<double> &v, double mu, double g) {
    double s = 0;
    for (double x : v) s += -std::log(kPi * g * (1 + (x - mu) * (x - mu) / (g * g)));
    return s;
}

vtest::Equations equations(const std::vector<double> &v, double mu, double g) {
    return vtest::evaluate_equations(evalcauchyML, v, mu, g);
}

}  // namespace

TEST(CauchyOperations, DensityAndTails) {
    const double b = 1.5, c = 2.0;
    for (double x : {-1e6, -3.0, 0.0, 1.5, 2.5, 40.0}) {
        const double z = (x - b) / c;
        EXPECT_NEAR(cauchy_pdf(x, b, c), 1 / (kPi * c * (1 + z * z)), 1e-15 * cauchy_pdf(x, b, c));
        EXPECT_NEAR(cauchy_lnpdf(x, b, c), std::log(cauchy_pdf(x, b, c)), 1e-14);
        // cauchy_cdf is the upper tail and cauchy_sdf the lower tail.
        EXPECT_NEAR(cauchy_sdf(x, b, c), 0.5 + std::atan(z) / kPi, 1e-16);
        EXPECT_EQ(cauchy_cdf(x, b, c) + cauchy_sdf(x, b, c), 1.0);
        for (double y : {x, x + 1.0, x - 2.0})
            EXPECT_EQ(cauchy_int(x, y, b, c), cauchy_sdf(y, b, c) - cauchy_sdf(x, b, c));
    }
    EXPECT_EQ(cauchy_cdf(b, b, c), 0.5);
    EXPECT_EQ(cauchy_sdf(b, b, c), 0.5);
    EXPECT_NEAR(cauchy_cdf(-1e300, b, c), 1.0, 1e-16);
    EXPECT_NEAR(cauchy_int(b - c, b + c, b, c), 0.5, 1e-15);  // the quartiles lie at b -+ c
    EXPECT_LT(cauchy_int(3.0, 1.0, b, c), 0.0);
}

TEST(CauchyOperations, ExpectedLogLikelihoodAndSameSign) {
    EXPECT_EQ(cauchy_logL(0, 1), -12.566370614359172);
    EXPECT_EQ(cauchy_logL(1e300, 2), -2 * 12.566370614359172);
    struct {
        double a, b;
        int same;
    } cases[] = {{0, 5, 0}, {5, 0, 0}, {-1, -2, 1}, {1, -1, 0}, {3, 4, 1}, {NAN, 1, 0}, {-0.0, -1, 0}};
    for (const auto &t : cases) EXPECT_EQ(samesign(t.a, t.b), t.same) << t.a << " " << t.b;
}

TEST(CauchyOperations, DeviatesByInversion) {
    vtest::Rng r(3), ref(3);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(cauchy_dev(kLoc, kScale, r.get()),
                  kLoc + kScale * std::tan((gsl_rng_uniform(ref.get()) - 0.5) * kPi));
}

TEST(CauchyEquations, AreTheScoreAndItsDerivatives) {
    const std::vector<double> v = vtest::draw(cauchy_dev, kLoc, kScale, 500);
    for (double mu : {0.7, 1.0, 1.6})
        for (double g : {0.3, 0.5, 2.0}) {
            const vtest::Equations e = equations(v, mu, g);
            const double h = 1e-6;
            const double d_mu = (loglik(v, mu + h, g) - loglik(v, mu - h, g)) / (2 * h);
            const double d_g = (loglik(v, mu, g + h) - loglik(v, mu, g - h)) / (2 * h);
            EXPECT_NEAR(e.fval[0], d_mu, 1e-5 * (1 + std::fabs(d_mu)));
            EXPECT_NEAR(e.fval[1], d_g, 1e-5 * (1 + std::fabs(d_g)));
            EXPECT_EQ(e.jac[0][1], e.jac[1][0]);
            vtest::expect_matrix_is_derivative([&](double a, double b) { return equations(v, a, b); }, mu, g, 1e-6,
                                               1e-6);
        }
}

TEST(CauchySolver, PassesAndNoReset) {
    const std::vector<double> v = vtest::draw(cauchy_dev, kLoc, kScale, 400);
    const int n = static_cast<int>(v.size());
    double p[2] = {1.0, 0.5};
    EXPECT_EQ(mnewt_cauchyML(0, v.data(), n, p, 1e-8, 1e-8), 0);
    EXPECT_EQ(p[0], 1.0);
    EXPECT_EQ(p[1], 0.5);
    EXPECT_EQ(mnewt_cauchyML(150, v.data(), n, p, 1e-8, 1e-8), 1);
    const vtest::Equations at_root = equations(v, p[0], p[1]);
    EXPECT_LT(std::fabs(at_root.fval[0]) + std::fabs(at_root.fval[1]), 1e-6);
    // The equations are odd in the scale, and a negative scale is kept: from
    // a negative start the solver finds the mirrored root.
    double q[2] = {1.0, -0.5};
    EXPECT_EQ(mnewt_cauchyML(150, v.data(), n, q, 1e-8, 1e-8), 1);
    EXPECT_NEAR(q[0], p[0], 1e-9);
    EXPECT_NEAR(q[1], -p[1], 1e-9);
}

TEST(CauchySolver, EquationTestIsStrict) {
    // With tol_f equal to |fval[0]| + |fval[1]| at the start the solver steps;
    // with the next larger double it stops before changing anything.
    const std::vector<double> v = vtest::draw(cauchy_dev, kLoc, kScale, 100);
    const vtest::Equations e = equations(v, 0.9, 0.6);
    const double errf = std::fabs(e.fval[0]) + std::fabs(e.fval[1]);
    double p[2] = {0.9, 0.6};
    EXPECT_EQ(mnewt_cauchyML(1, v.data(), 100, p, 0.0, errf), 0);
    EXPECT_NE(p[0], 0.9);
    double q[2] = {0.9, 0.6};
    EXPECT_EQ(mnewt_cauchyML(1, v.data(), 100, q, 0.0, std::nextafter(errf, INFINITY)), 1);
    EXPECT_EQ(q[0], 0.9);
    EXPECT_EQ(q[1], 0.6);
}

TEST(CauchyFit, RecoversTheLawAtTheMaximumLikelihood) {
    const std::vector<double> v = vtest::draw(cauchy_dev, kLoc, kScale, 3000, 77);
    vtest::expect_maximum_likelihood_fit(
        {cauchy_fit, cauchy_pdf, cauchy_lnpdf, cauchy_int}, v, kLoc, kScale, 0.05, 0.05,
        [&](double m, double g) { return loglik(v, m, g); }, 0.0, 1.0);
}

TEST(CauchyFit, StartsFromTheValueAtPositionHalfOfNumPlusOne) {
    // Sorted: -1e12, -1, 0, 1.  The start (s[2], (s[3] - s[1])/2) = (0, 1) is
    // already a root to within 2e-12, so the first pass ends the fit there.
    std::vector<double> v = {1, 0, -1e12, -1};
    double b = 0, c = 0, logL = 0;
    cauchy_fit(v.data(), 4, &b, &c, &logL);
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(c, 1.0);
}

TEST(CauchyFit, TooFewDataAreRejected) {
    const char message[] = "\n ERROR: cauchy_fit(): at least 2 data are needed for the starting values ";
    vtest::expect_rejected(cauchy_fit, {}, message);
    vtest::expect_rejected(cauchy_fit, {2.0}, message);
    // Two data: the start reads positions 0, 1 and 1.
    std::vector<double> v = {3.0, 1.0};
    double b = sentinel(), c = sentinel(), logL = sentinel();
    cauchy_fit(v.data(), 2, &b, &c, &logL);
    EXPECT_FALSE(is_sentinel(b) || is_sentinel(c) || is_sentinel(logL));
}

TEST(CauchyFit, EqualValuesGiveWhatTheArithmeticGives) {
    // A zero starting scale in every attempt: the equations are 0/0.
    std::vector<double> v(10, 2.5);
    double b = 0, c = 0, logL = 0, chi = 0;
    auto con = capture([&] { chi = cauchy_fit(v.data(), 10, &b, &c, &logL); });
    EXPECT_EQ(con.out + con.err, "");
    EXPECT_TRUE(std::isnan(b) || std::isnan(c));
    (void)chi;
}

namespace {

// num values e^(mu + sigma z), z standard normal: heavy-tailed positive
// losses.
std::vector<double> lognormal_sample(int num, double mu, double sigma, unsigned long seed) {
    return vtest::draw_from([=](const gsl_rng *r) { return std::exp(mu + sigma * gsl_ran_ugaussian(r)); }, num, seed);
}

// The three starts of the fit: the quartile start, the same location with
// the root of the mean absolute deviation, and the mean with the quartile
// scale.
std::vector<std::array<double, 2>> written_starts(const std::vector<double> &v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    const int n = static_cast<int>(v.size());
    const double m0 = s[(n + 1) / 2], h0 = (s[static_cast<int>(0.75 * n)] - s[static_cast<int>(0.25 * n)]) / 2.0;
    double abs_dev = 0, sum = 0;
    for (double x : v) {
        abs_dev += std::fabs(x - m0);
        sum += x;
    }
    return {{m0, h0}, {m0, std::sqrt(abs_dev / n)}, {sum / n, h0}};
}

}  // namespace

TEST(CauchyFit, AConvergedFirstStartIsTheEstimateToTheBit) {
    for (unsigned long seed : {77ul, 5ul, 6ul}) {
        const std::vector<double> v = vtest::draw(cauchy_dev, kLoc, kScale, 1000, seed);
        double p[2] = {written_starts(v)[0][0], written_starts(v)[0][1]};
        ASSERT_EQ(mnewt_cauchyML(150, v.data(), 1000, p, 1e-8, 1e-8), 1);
        ASSERT_GT(p[1], 0.0);
        const vtest::FitResult r = vtest::run_fit(cauchy_fit, v);
        EXPECT_TRUE(same_bits(r.b, p[0]) && same_bits(r.c, p[1])) << seed;
    }
}

TEST(CauchyFit, HeavyTailedLossesReachTheMaximum) {
    struct Case {
        const char *what;
        int num;
        double mu, sigma;
        unsigned long seed;
        bool every_start_fails;
    } cases[] = {
        // From the quartile start the solver converges to the mirror image
        // (mu, -g) of the estimate.
        {"negative scale", 2000, 0.5, 1.5, 7, false},
        // Every start runs off to a location and scale far beyond the data,
        // where the scores fade below the tolerance.
        {"divergence", 100, 1.4, 2.5, 7, true},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        const std::vector<double> v = lognormal_sample(t.num, t.mu, t.sigma, t.seed);
        const double lo = *std::min_element(v.begin(), v.end()), hi = *std::max_element(v.begin(), v.end());
        const auto starts = written_starts(v);
        if (t.every_start_fails) {
            for (const auto &s : starts) {
                double p[2] = {s[0], s[1]};
                mnewt_cauchyML(150, v.data(), t.num, p, 1e-8, 1e-8);
                EXPECT_TRUE(!(p[0] >= lo && p[0] <= hi) || !(std::fabs(p[1]) <= hi - lo)) << p[0] << " " << p[1];
            }
        } else {
            double p[2] = {starts[0][0], starts[0][1]};
            ASSERT_EQ(mnewt_cauchyML(150, v.data(), t.num, p, 1e-8, 1e-8), 1);
            ASSERT_LT(p[1], 0.0);
        }
        const vtest::FitResult r = vtest::run_fit(cauchy_fit, v);
        EXPECT_EQ(r.con.out + r.con.err, "");
        EXPECT_GT(r.c, 0.0);
        vtest::expect_adaptive_goodness_of_fit(r, v, cauchy_pdf, cauchy_lnpdf, cauchy_int);
        auto f = [&](double m, double g) { return loglik(v, m, g); };
        const auto ml = vtest::expect_reaches_maximum(r.logL, f, starts[0][0], starts[0][1], 0.3, 0.3, 1e-9);
        EXPECT_NEAR(r.b, ml[0], 1e-5 * ml[1]);
        EXPECT_NEAR(r.c, ml[1], 1e-5 * ml[1]);
    }
}
