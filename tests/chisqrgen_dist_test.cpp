// The generalised (scaled) chi-square family: operation set and the fit of
// degrees of freedom and scale.
#include <gsl/gsl_randist.h>
#include <gsl/gsl_sf_psi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit_checks.h"
#include "likelihood_checks.h"
#include "operation_set_checks.h"
#include "reference_tables.h"
#include "test_support.h"
#include "velmora.h"

using vtest::sentinel;

namespace {

const double kLn2 = 0.6931471805599453;

struct Stats {
    double mean, var, mean_log;  // var with divisor num; mean_log over non-zero values, divided by num
};

Stats stats(const std::vector<double> &v) {
    const double n = static_cast<double>(v.size());
    double s = 0, sl = 0;
    for (double x : v) {
        s += x;
        if (x != 0) sl += std::log(x);
    }
    Stats st{s / n, 0, sl / n};
    for (double x : v) st.var += (x - st.mean) * (x - st.mean);
    st.var /= n;
    return st;
}

// Twice the derivative in k of the mean log-likelihood at scale c, by
// centred differences.
double twice_score(const std::vector<double> &v, double k, double c, double d) {
    double up = 0, down = 0;
    for (double x : v) {
        up += chisqrgen_lnpdf(x, k + d, c);
        down += chisqrgen_lnpdf(x, k - d, c);
    }
    return (up - down) / (static_cast<double>(v.size()) * d);
}

}  // namespace

TEST(ChisqrgenOperations, ScaledChiSquareDensity) {
    for (double x : {0.2, 1.0, 3.5, 11.0})
        for (double b : {1.0, 2.0, 5.0}) {
            EXPECT_EQ(chisqrgen_pdf(x, b, 1), chisqr_pdf(x, b, 0));
            EXPECT_EQ(chisqrgen_lnpdf(x, b, 1), chisqr_lnpdf(x, b, 0));
            EXPECT_EQ(chisqrgen_cdf(x, b, 1), chisqr_cdf(x, b, 0));
            const double c = 2.5, ref = chisqr_pdf(x / c, b, 0) / c;
            EXPECT_NEAR(chisqrgen_pdf(x, b, c), ref, 1e-14 * ref);
            EXPECT_NEAR(chisqrgen_lnpdf(x, b, c), std::log(ref), 1e-14 * (1 + std::fabs(std::log(ref))));
            EXPECT_NEAR(chisqrgen_cdf(x, b, c), chisqr_cdf(x / c, b, 0), 1e-15);
            EXPECT_NEAR(chisqrgen_cdf(x, b, c) + chisqrgen_sdf(x, b, c), 1.0, 1e-15);
            EXPECT_EQ(chisqrgen_int(x, 2 * x, b, c), chisqrgen_cdf(2 * x, b, c) - chisqrgen_cdf(x, b, c));
        }
    // The density and its log in their order of operations.
    const double x = 3.5, b = 5, c = 2.5, h = 2.5;
    const double exponent = (h - 1) * std::log(x / c) - 0.5 * x / c - h * kLn2 - std::lgamma(h);
    EXPECT_EQ(chisqrgen_pdf(x, b, c), std::exp(exponent) / c);
    EXPECT_EQ(chisqrgen_lnpdf(x, b, c), exponent - std::log(c));
}

TEST(ChisqrgenOperations, AgreesWithHighPrecisionValuesAtTinyAndHugeX) {
    // tests/data/chisqrgen_reference.py: x from the smallest subnormal to the
    // largest double, scales from 1e-300 to 1e300, where x/c underflows.
    // There the density is the exponential of a sum of logarithms near 700,
    // whose rounding is worth up to 900 ulps (350 ulps of a log density of
    // -0.92 made of terms of 690).
    const vtest::Operations ops = {chisqrgen_dev, chisqrgen_pdf, chisqrgen_lnpdf, chisqrgen_cdf,
                                   chisqrgen_sdf, chisqrgen_int, chisqrgen_logL,  chisqrgen_fit};
    vtest::expect_reference_table("chisqrgen_reference.txt", ops, {{"pdf", 1024}, {"lnpdf", 512}});
    for (double b : {1.0, 2.0, 5.0}) vtest::expect_half_line_support(ops, b, 3);
}

TEST(ChisqrgenOperations, SupportStartsAtZero) {
    for (double x : {0.0, -0.0, -1.0}) {
        EXPECT_EQ(chisqrgen_pdf(x, 3, 2), 0.0);
        EXPECT_EQ(chisqrgen_cdf(x, 3, 2), 0.0);
        EXPECT_EQ(chisqrgen_sdf(x, 3, 2), 1.0);
        EXPECT_EQ(chisqrgen_int(x, 4, 3, 2), chisqrgen_cdf(4, 3, 2));
    }
    EXPECT_EQ(chisqrgen_lnpdf(0, 3, 2), -INFINITY);  // no support test
    // At +infinity the limits, where the formula is infinity - infinity.
    EXPECT_EQ(chisqrgen_pdf(INFINITY, 3, 2), 0.0);
    EXPECT_EQ(chisqrgen_lnpdf(INFINITY, 3, 2), -INFINITY);
    for (double v : {chisqrgen_pdf(NAN, 3, 2), chisqrgen_cdf(NAN, 3, 2), chisqrgen_sdf(NAN, 3, 2),
                     chisqrgen_int(NAN, 1, 3, 2)})
        EXPECT_TRUE(std::isnan(v));
}

TEST(ChisqrgenOperations, ExpectedLogLikelihood) {
    EXPECT_NEAR(chisqrgen_logL(2, 1), -(1 + kLn2), 1e-15);
    EXPECT_NEAR(chisqrgen_logL(2, 3), -(1 + kLn2) - std::log(3.0), 1e-15);
    EXPECT_EQ(chisqrgen_logL(5, 0.4), chisqr_logL(5, 0) - std::log(0.4));
}

TEST(ChisqrgenOperations, DeviatesAreScaledUnitGammaVariates) {
    vtest::Rng r(99), ref(99);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(chisqrgen_dev(3, 1.25, r.get()), gamma_dev(1.0, 1.5, ref.get()) * 2.5);
}

namespace {

class ChisqrgenFit : public testing::Test {
protected:
    double b = sentinel(), c = sentinel(), logL = sentinel();

    double fit(const std::vector<double> &v) {
        return chisqrgen_fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL);
    }
    // The fit's result and log-likelihood are those of the goodness of fit
    // at the fitted parameters.
    void expect_goodness_of_fit(const std::vector<double> &v, double chi) {
        vtest::expect_adaptive_goodness_of_fit(v, b, c, chi, logL, chisqrgen_pdf, chisqrgen_lnpdf, chisqrgen_int);
    }
};

}  // namespace

TEST_F(ChisqrgenFit, RecoversDegreesOfFreedomAndScale) {
    struct Case {
        double (*dev)(double, double, const gsl_rng *);
        double k, scale;
    };
    const Case cases[] = {{chisqr_dev, 5, 1}, {chisqrgen_dev, 3, 2.5}, {chisqrgen_dev, 1, 0.2}};
    for (const Case &t : cases) {
        const std::vector<double> v = vtest::draw(t.dev, t.k, t.scale, 4000);
        const double chi = fit(v);
        EXPECT_NEAR(b, t.k, 0.05 * t.k) << t.k;
        EXPECT_NEAR(c, t.scale, 0.05 * t.scale) << t.k;
        // At convergence c = mean/k and the equation in k holds at that c.
        const Stats st = stats(v);
        EXPECT_DOUBLE_EQ(b * c, st.mean);
        EXPECT_NEAR(twice_score(v, b, c, 1e-5 * b), 0.0, 1e-6);
        expect_goodness_of_fit(v, chi);
        EXPECT_LT(chi, 3.0);
    }
}

TEST_F(ChisqrgenFit, ZeroIsCountedButLeftOutOfTheLogarithmSum) {
    std::vector<double> v = vtest::draw(chisqrgen_dev, 3, 2.5, 4000);
    v.push_back(0.0);
    const double chi = fit(v);
    const Stats st = stats(v);
    EXPECT_DOUBLE_EQ(b * c, st.mean);
    // The equation mean ln x - psi(k/2) - ln(2c) = 0 holds with the zero
    // counted in num only (the chi-square evaluator gives a - psi(k/2)).
    double fx, dfx;
    evalchisqrML(st.mean_log - std::log(c + c), b, &fx, &dfx);
    EXPECT_LT(std::fabs(fx), 1e-8);
    expect_goodness_of_fit(v, chi);
    EXPECT_EQ(logL, -INFINITY);
}

namespace {

// The alternating iteration as it stands: one Newton step in k at the
// current c, then c = mean/k, from the moment estimates; false when its 100
// passes run out.
bool alternation(const std::vector<double> &v, double *k, double *c) {
    const Stats st = stats(v);
    *k = 2 * st.mean * st.mean / st.var;
    *c = 0.5 * st.var / st.mean;
    for (int pass = 0; pass < 100; ++pass) {
        const double fx = st.mean_log - gsl_sf_psi(0.5 * *k) - std::log(*c + *c);
        if (std::fabs(fx) < 1e-8) return true;
        *k = *k - fx / (-0.5 * gsl_sf_psi_1(0.5 * *k));
        if (*k <= 0) *k = 1e-8;
        *c = st.mean / *k;
    }
    return false;
}

}  // namespace

TEST_F(ChisqrgenFit, WhereTheAlternationConvergesItsRootIsTheEstimate) {
    for (double k : {2.0, 5.0, 0.5}) {
        const std::vector<double> v = vtest::draw(chisqrgen_dev, k, 1.5, 3000, 21);
        double kk, cc;
        ASSERT_TRUE(alternation(v, &kk, &cc)) << k;
        fit(v);
        EXPECT_TRUE(vtest::same_bits(b, kk) && vtest::same_bits(c, cc)) << k;
    }
}

TEST_F(ChisqrgenFit, WhenTheAlternationRunsOutTheProfileEquationGivesTheEstimate) {
    struct Case {
        const char *what;
        double (*dev)(const gsl_rng *);
    } cases[] = {
        // At k near 10 the alternation converges too slowly for 100 passes.
        {"k = 10", [](const gsl_rng *r) { return gsl_ran_gamma(r, 5.0, 2.0); }},
        // Lengths of rivers, lognormal: the gamma law's shape comes near 8.
        {"lognormal", [](const gsl_rng *r) { return std::exp(6 + 0.35 * gsl_ran_ugaussian(r)); }},
        // A gamma law of shape 12: k = 24.
        {"k = 24", [](const gsl_rng *r) { return gsl_ran_gamma(r, 12.0, 0.8); }},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        const std::vector<double> v = vtest::draw_from(t.dev, 400, 8);
        double kk, cc;
        ASSERT_FALSE(alternation(v, &kk, &cc));
        const double chi = fit(v);
        const Stats st = stats(v);
        EXPECT_DOUBLE_EQ(b * c, st.mean);
        EXPECT_NEAR(twice_score(v, b, c, 1e-5 * b), 0.0, 1e-6);
        expect_goodness_of_fit(v, chi);
        // The law is the gamma law of shape k/2 and scale 2c.
        double scale = 0, shape = 0, gamma_logL = 0;
        vtest::capture([&] { gamma_fit(v.data(), static_cast<int>(v.size()), &scale, &shape, &gamma_logL); });
        EXPECT_NEAR(b, 2 * shape, 1e-6 * b);
        EXPECT_NEAR(c, scale / 2, 1e-6 * c);
        auto loglik = [&](double k, double s) {
            double l = 0;
            for (double x : v) l += chisqrgen_lnpdf(x, k, s);
            return l;
        };
        vtest::expect_reaches_maximum(logL, loglik, b * 0.9, c * 1.1, 0.1 * b, 0.1 * c, 1e-9 * std::fabs(logL));
    }
}

TEST_F(ChisqrgenFit, WithoutARootKFallsBackWhileTheScaleKeepsItsLastValue) {
    // Zeros count in num but not in the mean logarithm: here that mean
    // exceeds ln mean, so no k solves the profile equation.  k returns to its
    // moment estimate, c keeps the value of the last alternating pass.
    const std::vector<double> v = {0, 0, 0, 0, 0.2, 0.5, 0.4, 0.3};
    const Stats st = stats(v);
    ASSERT_GT(st.mean_log, std::log(st.mean));
    double kk, cc;
    ASSERT_FALSE(alternation(v, &kk, &cc));
    const double chi = fit(v);
    EXPECT_EQ(b, 2 * st.mean * st.mean / st.var);
    EXPECT_TRUE(vtest::same_bits(c, cc));
    EXPECT_NE(c, 0.5 * st.var / st.mean);
    expect_goodness_of_fit(v, chi);
}

TEST_F(ChisqrgenFit, NegativeDatumIsRejected) {
    vtest::expect_rejected(chisqrgen_fit, {1, 0, 2, -0.5, -3}, "\n ERROR345: chi^2 distributed data must be >= 0.0 ");
}

TEST_F(ChisqrgenFit, NaNDatumIsNotDetected) {
    const double chi = fit({1, NAN, 3, 4});
    EXPECT_TRUE(std::isnan(b));
    EXPECT_TRUE(std::isnan(c));
    EXPECT_TRUE(std::isnan(chi));
    EXPECT_TRUE(std::isnan(logL));
}
