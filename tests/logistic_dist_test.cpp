// The logistic family: operation set, likelihood equations, their solver and
// the maximum-likelihood fit from the moment estimates.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit_checks.h"
#include "iteration_samples.h"
#include "likelihood_checks.h"
#include "reference_tables.h"
#include "test_support.h"
#include "velmora.h"

using vtest::capture;
using vtest::sentinel;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLoc = 1.0, kScale = 0.5;

double loglik(const std::vector<double> &v, double mu, double s) {
    double sum = 0;
    for (double x : v) {
        const double z = (x - mu) / s;
        sum += -z - std::log(s) - 2 * std::log1p(std::exp(-z));
    }
    return sum;
}

vtest::Equations equations(const std::vector<double> &v, double mu, double s) {
    return vtest::evaluate_equations(evallogisticML, v, mu, s);
}

// The fit's moment start (mean, sqrt(3 ss / (n pi^2))) and the written
// iteration from it: mnewt_logisticML with the fit's settings.
void written_fit(const std::vector<double> &v, double *p) {
    const int n = static_cast<int>(v.size());
    double mean = 0, ss = 0;
    for (double x : v) mean += x;
    mean /= n;
    for (double x : v) ss += (x - mean) * (x - mean);
    p[0] = mean;
    p[1] = std::sqrt(3.0 * ss / (n * kPi * kPi));
    mnewt_logisticML(100, v.data(), n, p, 1e-9, 1e-9);
}

}  // namespace

TEST(LogisticOperations, DensityAndTails) {
    const double b = -0.5, c = 1.5;
    EXPECT_EQ(logistic_pdf(b, b, c), 1 / (4 * c));
    EXPECT_EQ(logistic_cdf(b, b, c), 0.5);
    EXPECT_EQ(logistic_sdf(b, b, c), 0.5);
    EXPECT_EQ(logistic_cdf(-1e300, b, c), 1.0);  // the upper tail
    EXPECT_EQ(logistic_sdf(-1e300, b, c), 0.0);
    for (double x : {-30.0, -2.0, 0.0, 0.7, 4.0, 25.0}) {
        const double z = (x - b) / c;
        const double ref = std::exp(-z) / (c * (1 + std::exp(-z)) * (1 + std::exp(-z)));
        EXPECT_NEAR(logistic_pdf(x, b, c), ref, 1e-15 * ref);
        EXPECT_EQ(logistic_lnpdf(x, b, c), std::log(logistic_pdf(x, b, c)));
        EXPECT_NEAR(logistic_sdf(x, b, c), 1 / (1 + std::exp(-z)), 1e-16);
        EXPECT_NEAR(logistic_cdf(x, b, c) + logistic_sdf(x, b, c), 1.0, 1e-16);
        for (double y : {x, x + 0.5, x + 10}) {
            EXPECT_EQ(logistic_int(x, y, b, c), logistic_cdf(x, b, c) - logistic_cdf(y, b, c));
            EXPECT_NEAR(logistic_int(x, y, b, c), logistic_sdf(y, b, c) - logistic_sdf(x, b, c), 1e-16);
        }
    }
    EXPECT_EQ(logistic_logL(0, 1), -2.0);
    EXPECT_EQ(logistic_logL(7, std::exp(1.0)), -3.0);
    EXPECT_EQ(sech(0), 1.0);
    EXPECT_EQ(sech(1.5), 1.0 / std::cosh(1.5));
}

TEST(LogisticOperations, DeviatesAndEntropy) {
    vtest::Rng r(9), ref(9);
    for (int i = 0; i < 20; ++i) {
        const double u = gsl_rng_uniform(ref.get());
        EXPECT_EQ(logistic_dev(kLoc, kScale, r.get()), kLoc + kScale * std::log(u / (1 - u)));
    }
    const std::vector<double> v = vtest::draw(logistic_dev, kLoc, kScale, 200000);
    double s = 0;
    for (double x : v) s += logistic_lnpdf(x, kLoc, kScale);
    EXPECT_NEAR(s / v.size(), logistic_logL(kLoc, kScale), 0.01);
}

TEST(LogisticEquations, AreScaledScoresWithTheirDerivatives) {
    const std::vector<double> v = vtest::draw(logistic_dev, kLoc, kScale, 500);
    for (double mu : {0.6, 1.0, 1.3})
        for (double s : {0.3, 0.5, 1.2}) {
            SCOPED_TRACE(testing::Message() << mu << " " << s);
            const vtest::Equations e = equations(v, mu, s);
            const double h = 1e-6;
            const double d_mu = (loglik(v, mu + h, s) - loglik(v, mu - h, s)) / (2 * h);
            const double d_s = (loglik(v, mu, s + h) - loglik(v, mu, s - h)) / (2 * h);
            // -s times the derivative in mu, s^2 times the derivative in s.
            EXPECT_NEAR(e.fval[0], -s * d_mu, 1e-5 * (1 + std::fabs(s * d_mu)));
            EXPECT_NEAR(e.fval[1], s * s * d_s, 1e-5 * (1 + std::fabs(s * s * d_s)));
            vtest::expect_matrix_is_derivative([&](double a, double b) { return equations(v, a, b); }, mu, s, 1e-6,
                                               1e-6);
        }
}

TEST(LogisticEquations, SymmetricDataStartAtTheirCentre) {
    // Pairs about 2 in the order +d, -d: the first equation vanishes exactly
    // at the mean, the moment start.
    std::vector<double> v = {2.0};
    for (double d : {0.25, 0.5, 1.5, 3.0}) {
        v.push_back(2 + d);
        v.push_back(2 - d);
    }
    double sum = 0;
    for (double x : v) sum += x;
    EXPECT_EQ(sum / v.size(), 2.0);
    EXPECT_EQ(equations(v, 2.0, 0.8).fval[0], 0.0);
    double b = 0, c = 0, logL = 0;
    logistic_fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL);
    EXPECT_NEAR(b, 2.0, 1e-12);
}

TEST(LogisticSolver, RunsTheNewtonPasses) {
    const std::vector<double> v = vtest::draw(logistic_dev, kLoc, kScale, 400);
    const int n = static_cast<int>(v.size());
    double p[2] = {0.8, 0.7};
    mnewt_logisticML(0, v.data(), n, p, 1e-9, 1e-9);
    EXPECT_EQ(p[0], 0.8);
    EXPECT_EQ(p[1], 0.7);
    mnewt_logisticML(100, v.data(), n, p, 1e-9, 1e-9);
    const vtest::Equations root = equations(v, p[0], p[1]);
    EXPECT_LT(std::fabs(root.fval[0]) + std::fabs(root.fval[1]), 1e-9);
}

TEST(LogisticFit, RecoversTheLawAtTheMaximumLikelihood) {
    const std::vector<double> v = vtest::draw(logistic_dev, kLoc, kScale, 4000, 21);
    const vtest::FitResult r = vtest::expect_maximum_likelihood_fit(
        {logistic_fit, logistic_pdf, logistic_lnpdf, logistic_int}, v, kLoc, kScale, 0.05, 0.05,
        [&](double m, double s) { return loglik(v, m, s); }, 0.0, 1.0);
    const double b = r.b, c = r.c;
    // The fit's root is the solver's from the moment start.
    double p[2];
    written_fit(v, p);
    EXPECT_NEAR(b, p[0], 1e-12 * std::fabs(p[0]));
    EXPECT_NEAR(c, p[1], 1e-12 * p[1]);
}

// ---- The fit's iteration against the written one ---------------------------------

TEST(LogisticFitIteration, AgreesWithTheWrittenIteration) {
    for (const vtest::NamedSample &s : vtest::logistic_samples()) {
        SCOPED_TRACE(s.name);
        const std::vector<double> &v = s.x;
        double p[2];
        written_fit(v, p);
        ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]));
        const vtest::FitResult r = vtest::run_fit(logistic_fit, v);
        EXPECT_EQ(r.con.out + r.con.err, "");
        EXPECT_NEAR(r.b, p[0], 1e-12 * std::fabs(p[0]));
        EXPECT_NEAR(r.c, p[1], 1e-12 * p[1]);
        const double logL = dist_logL(logistic_lnpdf, p[0], p[1], v.data(), static_cast<int>(v.size()));
        EXPECT_NEAR(r.logL, logL, 1e-13 * std::fabs(logL));
        vtest::expect_adaptive_goodness_of_fit(r, v, logistic_pdf, logistic_lnpdf, logistic_int);
    }
}

TEST(LogisticFitIteration, FarOutlierKeepsTheEquationsFinite) {
    // One value 1000 beyond the others, whose scale is 0.5: at the root (a
    // scale near 1.3) its z passes 710, where cosh and sinh overflow and the
    // written matrix entry (sinh(z) s + d) / (1 + cosh z) is inf/inf.  The
    // written iteration ends in NaN; the fit reaches the maximum of the
    // likelihood, and the log density (taken by parts where the density
    // underflows) keeps the log-likelihood finite.
    std::vector<double> v = vtest::draw(logistic_dev, kLoc, kScale, 1000, 17);
    v.push_back(kLoc + 1000);
    double p[2];
    written_fit(v, p);
    EXPECT_TRUE(std::isnan(p[0]) && std::isnan(p[1]));
    const vtest::FitResult r = vtest::run_fit(logistic_fit, v);
    const auto ml = vtest::maximise([&](double m, double s) { return loglik(v, m, s); }, kLoc, kScale, 0.1, 0.1);
    ASSERT_GT(1000 / ml[1], 710);
    EXPECT_NEAR(r.b, ml[0], 1e-6);
    EXPECT_NEAR(r.c, ml[1], 1e-6);
    EXPECT_GE(loglik(v, r.b, r.c), loglik(v, ml[0], ml[1]) - 1e-9);
    EXPECT_TRUE(std::isfinite(r.logL));
    vtest::expect_adaptive_goodness_of_fit(r, v, logistic_pdf, logistic_lnpdf, logistic_int);
}

TEST(LogisticFitIteration, OneValueGivesNaNAsWritten) {
    // No spread: the moment scale is 0, every z is 0/0.
    const std::vector<double> v = {3.0};
    double p[2];
    written_fit(v, p);
    const vtest::FitResult r = vtest::run_fit(logistic_fit, v);
    EXPECT_TRUE(std::isnan(p[0]) && std::isnan(p[1]));
    EXPECT_TRUE(std::isnan(r.b) && std::isnan(r.c));
    vtest::expect_adaptive_goodness_of_fit(r, v, logistic_pdf, logistic_lnpdf, logistic_int);
}

TEST(LogisticFitIteration, SameBitsInEveryThread) {
    vtest::expect_same_fit_in_threads(logistic_fit, vtest::logistic_samples()[0].x);
}

TEST(LogisticOperations, WrittenDensityKeptAtOrdinaryInputs) {
    for (double c : {0.5, 1.5})
        for (double x : {-30.0, -2.0, 0.0, 0.7, 4.0, 25.0}) {
            const double e = std::exp((x - 1) / c);
            const double p = e / ((1 + e) * ((1 + e) * c));
            EXPECT_EQ(logistic_pdf(x, 1, c), p) << x << " " << c;
            EXPECT_EQ(logistic_lnpdf(x, 1, c), std::log(p)) << x << " " << c;
        }
}

TEST(LogisticOperations, AgreesWithHighPrecisionValuesFarOut) {
    // tests/data/logistic_reference.py: |x - b|/c up to 1e5 on both sides,
    // scales from 1e-300 to 1e10.  Far out the density is exp(-|z|) with
    // |z| up to 745, whose rounding alone is worth |z|/2 ulps.
    const vtest::Operations ops = {logistic_dev, logistic_pdf, logistic_lnpdf, logistic_cdf,
                                   logistic_sdf, logistic_int, logistic_logL,  logistic_fit};
    vtest::expect_reference_table("logistic_reference.txt", ops, {{"pdf", 512}, {"lnpdf", 32}});
}
