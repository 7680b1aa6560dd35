// The inverse gamma family: operation set, expectations below a threshold,
// the maximum-likelihood fits and the fits on the reciprocals, the EM fits of
// samples with values known only to lie below a threshold, and the
// constrained fits.
#include <gtest/gtest.h>
#include <gsl/gsl_sf_gamma.h>
#include <gsl/gsl_sf_psi.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "fit_checks.h"
#include "sample_summaries.h"
#include "test_support.h"
#include "velmora.h"

using vtest::capture;
using vtest::is_sentinel;
using vtest::literal_regex;
using vtest::same_bits;
using vtest::sentinel;
using vtest::simpson;
using vtest::size_of;

namespace {

// The inverse gamma density, written out independently of the library.
double density(double y, double b, double c) {
    if (y <= 0) return 0.0;
    return std::exp(c * std::log(b) - std::lgamma(c) - (c + 1) * std::log(y) - b / y);
}

// E[g(Y) given Y < x] by quadrature of the density over (0, x).
double expectation_below(const std::function<double(double)> &g, double b, double c, double x) {
    auto num = [&](double y) { return y <= 0 ? 0.0 : g(y) * density(y, b, c); };
    auto den = [&](double y) { return density(y, b, c); };
    return simpson(num, 0, x, 200000) / simpson(den, 0, x, 200000);
}

}  // namespace

// ---- Operation set ------------------------------------------------------------

TEST(InvgammaOperations, DensityAndItsSupport) {
    for (double x : {0.0, -0.0, -1.0, -double(INFINITY)}) {
        EXPECT_EQ(invgamma_pdf(x, 2, 3), 0.0);
        EXPECT_EQ(invgamma_lnpdf(x, 2, 3), -INFINITY);
    }
    EXPECT_TRUE(std::isnan(invgamma_pdf(NAN, 2, 3)));
    EXPECT_TRUE(std::isnan(invgamma_lnpdf(NAN, 2, 3)));
    for (double c : {0.5, 2.5, 30.0})
        for (double x : {1e-3, 0.4, 2.0, 50.0}) {
            const double b = 1.7;
            // The same expression, once exponentiated.
            EXPECT_TRUE(same_bits(invgamma_pdf(x, b, c), std::exp(invgamma_lnpdf(x, b, c)))) << x << " " << c;
            const double ref = std::pow(b, c) / std::tgamma(c) * std::pow(x, -c - 1) * std::exp(-b / x);
            EXPECT_NEAR(invgamma_pdf(x, b, c), ref, 1e-12 * ref + 1e-300) << x << " " << c;
        }
}

TEST(InvgammaOperations, DistributionFunctions) {
    const double b = 1.5, c = 2.5;
    for (double x : {0.05, 0.3, 1.0, 4.0, 100.0}) {
        EXPECT_TRUE(same_bits(invgamma_cdf(x, b, c), gsl_sf_gamma_inc_Q(c, b / x)));
        EXPECT_EQ(invgamma_sdf(x, b, c), 1.0 - invgamma_cdf(x, b, c));
        EXPECT_EQ(invgamma_int(x, x, b, c), 0.0);
        // The distribution function is the integral of the density.
        EXPECT_NEAR(invgamma_cdf(x, b, c), simpson([&](double y) { return density(y, b, c); }, 0, x, 20000), 1e-9);
        for (double y : {x + 0.5, x + 10})
            EXPECT_EQ(invgamma_int(x, y, b, c), invgamma_cdf(y, b, c) - invgamma_cdf(x, b, c));
    }
    // Nothing lies below the support; a NaN stays NaN.
    for (double x : {0.0, -1e-300, -2.0, -double(INFINITY)}) {
        EXPECT_EQ(invgamma_cdf(x, b, c), 0.0);
        EXPECT_EQ(invgamma_sdf(x, b, c), 1.0);
        EXPECT_EQ(invgamma_int(x, 2.0, b, c), invgamma_cdf(2.0, b, c));
    }
    EXPECT_EQ(invgamma_cdf(INFINITY, b, c), 1.0);
    EXPECT_TRUE(std::isnan(invgamma_cdf(NAN, b, c)));
    EXPECT_TRUE(std::isnan(invgamma_sdf(NAN, b, c)));
}

TEST(InvgammaOperations, EntropyAndSampleLogLikelihood) {
    const double b = 2.0, c = 3.0;
    // Minus the entropy: the mean log density of many draws.
    std::vector<double> v = vtest::draw(invgamma_dev, b, c, 200000);
    double s = 0;
    for (double x : v) s += invgamma_lnpdf(x, b, c);
    EXPECT_NEAR(s / v.size(), invgamma_ent(b, c), 0.01);
    for (double cc : {0.01, 1.0, 40.0}) {
        EXPECT_TRUE(std::isfinite(invgamma_ent(b, cc)));
        EXPECT_NEAR(invgamma_ent(2 * b, cc), invgamma_ent(b, cc) - std::log(2.0), 1e-12);
    }
    // The sample log-likelihood is the sum of the log densities.
    std::vector<double> w(v.begin(), v.begin() + 1000);
    double ref = 0;
    for (double x : w) ref += invgamma_lnpdf(x, b, c);
    EXPECT_NEAR(invgamma_logL(w.data(), 1000, b, c), ref, 1e-10 * std::fabs(ref));
    EXPECT_NEAR(invgamma_logL(w.data(), 1, b, c), invgamma_lnpdf(w[0], b, c), 1e-13);
    EXPECT_EQ(invgamma_logL(nullptr, 0, b, c), 0.0);
    // Nothing is screened: a negative value makes the logarithm NaN.
    const double bad[] = {1.0, -1.0};
    EXPECT_TRUE(std::isnan(invgamma_logL(bad, 2, b, c)));
}

TEST(InvgammaOperations, DeviatesAreReciprocalGammaVariates) {
    const double b = 2.0, c = 4.0;
    std::vector<double> v = vtest::draw(invgamma_dev, b, c, 100000);
    double s = 0;
    for (double x : v) s += x;
    EXPECT_NEAR(s / v.size(), b / (c - 1), 0.01);
    // The same stream of gamma variates, inverted.
    std::vector<double> g = vtest::draw(gamma_dev, 1 / b, c, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], 1 / g[i]);
}

// ---- Expectations below a threshold ----------------------------------------------

TEST(InvgammaExpectations, AgreeWithQuadratureOfTheDensity) {
    struct Case {
        double b, c, x;
    };
    for (const Case &k : {Case{2.0, 3.0, 0.8}, Case{1.0, 0.5, 1.5}, Case{3.0, 2.5, 2.0}, Case{0.5, 6.0, 0.2}}) {
        SCOPED_TRACE(testing::Message() << k.b << " " << k.c << " " << k.x);
        const double e_log = expectation_below([](double y) { return std::log(y); }, k.b, k.c, k.x);
        EXPECT_NEAR(ExpLogXn(k.b, k.c, k.x), e_log, 1e-6);
        EXPECT_LT(ExpLogXn(k.b, k.c, k.x), std::log(k.x));
        const double e_y = expectation_below([](double y) { return y; }, k.b, k.c, k.x);
        EXPECT_NEAR(ExpXn(k.b, k.c, k.x), e_y, 1e-9 * e_y);
        EXPECT_LT(ExpXn(k.b, k.c, k.x), k.x);
    }
}

TEST(InvgammaExpectations, ReciprocalIsTheOneForShapeOneHalf) {
    for (double x : {0.4, 1.5, 6.0}) {
        const double b = 1.2;
        const double ref = expectation_below([](double y) { return 1 / y; }, b, 0.5, x);
        EXPECT_NEAR(ExpInvXn(b, 0.5, x), ref, 1e-7 * ref);
        // c is not used.
        EXPECT_TRUE(same_bits(ExpInvXn(b, 0.5, x), ExpInvXn(b, 7.0, x)));
    }
    // The constant 1.772453850880186 is not sqrt(pi) to the last digit.
    // (volatile: the compiler's correctly rounded exp and erfc may differ from the run-time library's)
    volatile double vb = 1.0, vx = 2.0;
    const double b = vb, x = vx, z = b / x;
    EXPECT_EQ(ExpInvXn(b, 1, x), std::sqrt(z) * std::exp(-z) / (b * 1.772453850880186 * std::erfc(std::sqrt(z))) + 0.5 / b);
    EXPECT_NE(ExpInvXn(b, 1, x), std::sqrt(z) * std::exp(-z) / (b * 1.7724538509055159 * std::erfc(std::sqrt(z))) + 0.5 / b);
    // From z = b/x = 100 on, the large-z limit.
    for (double c : {0.5, 3.0}) {
        EXPECT_EQ(ExpInvXn(100, c, 1), 1 / 1.0 + 1 / 100.0);
        EXPECT_EQ(ExpInvXn(300, c, 2), 1 / 2.0 + 1 / 300.0);
    }
    EXPECT_TRUE(std::isnan(ExpInvXn(1, 1, NAN)));
}

TEST(InvgammaExpectations, BeyondTheFiniteRangeGiveIeeeValues) {
    // Gamma(c) overflows for c > 171.6: no error handler, a non-finite value.
    EXPECT_FALSE(std::isfinite(ExpLogXn(1.0, 200.0, 0.01)));
    for (double v : {ExpXn(1, NAN, 1), ExpLogXn(1, NAN, 1), ExpXn(-1, 2, 1), ExpLogXn(1, 2, -1)})
        EXPECT_TRUE(std::isnan(v));
}

// ---- Maximum-likelihood fits and the gamma fits of the reciprocals -----------------

namespace {

const char kNegativeData[] = "\n ERROR345: inverse gamma distributed data must be >= 0.0 ";
const char kGammaNotPositive[] = "\n ERROR345: gamma distributed data must be > 0.0 ";
const char kNoConvergence[] = "\n\n ERROR543: Newton-Raphson ML fit in invgamma_fit() did not converge.\n";
// The largest finite float, the gamma fits' stand-in for an infinite shape.
constexpr double kFloatMax = 3.4028234663852886e38;

// The drawn law of the fitted samples: scale 2, shape 3.
constexpr double kScale = 2.0, kShape = 3.0;

double harmonic_mean(const std::vector<double> &v) {
    double s = 0;
    int n = 0;
    for (double x : v)
        if (x > 0) s += 1 / x, ++n;
    return n / s;
}

// The goodness of fit every fit ends with, computed through the exported routine.
void expect_goodness_of_fit(const std::vector<double> &v, double b, double c, double chi, double logL) {
    vtest::expect_adaptive_goodness_of_fit(v, b, c, chi, logL, invgamma_pdf, invgamma_lnpdf, invgamma_int);
}

// A sample of 4000 draws of the law above, shared by the fit tests (ml()
// gives the estimates of invgamma_fit).
struct InvgammaLaw {
    static constexpr auto dev = invgamma_dev;
    static constexpr auto fit = invgamma_fit;
    static constexpr double b = kScale, c = kShape;
    static constexpr int num = 4000;
};
using InvgammaSample = vtest::SharedSample<InvgammaLaw>;

}  // namespace

TEST_F(InvgammaSample, MaximumLikelihoodFitsAgree) {
    double b = sentinel(), c = sentinel(), logL = sentinel(), chi = 0;
    auto con = capture([&] { chi = invgamma_fit(d(), n(), &b, &c, &logL); });
    EXPECT_EQ(con.out + con.err, "");
    EXPECT_NEAR(b, kScale, 0.1 * kScale);
    EXPECT_NEAR(c, kShape, 0.1 * kShape);
    EXPECT_EQ(b, c * harmonic_mean(v()));
    expect_goodness_of_fit(v(), b, c, chi, logL);
    // The root of ln(c H) - psi(c) - L = 0.
    double L = 0;
    for (double x : v()) L += std::log(x);
    L /= n();
    EXPECT_NEAR(std::log(c * harmonic_mean(v())) - gsl_sf_psi(c) - L, 0.0, 1e-12);

    // The gamma fit of the reciprocals and the one from a starting shape.
    double b2 = sentinel(), c2 = sentinel(), logL2 = sentinel();
    con = capture([&] { chi = invgamma_gamma_fit(d(), n(), &b2, &c2, &logL2); });
    EXPECT_EQ(con.out + con.err, "");
    EXPECT_NEAR(c2, c, 1e-6 * c);
    EXPECT_NEAR(b2, b, 1e-6 * b);
    expect_goodness_of_fit(v(), b2, c2, chi, logL2);
    double b3 = sentinel(), c3 = 1.0, logL3 = sentinel();
    chi = invgamma_fit_guess(d(), n(), &b3, &c3, &logL3);
    EXPECT_NEAR(c3, c, 1e-9 * c);
    EXPECT_NEAR(b3, b, 1e-9 * b);
    expect_goodness_of_fit(v(), b3, c3, chi, logL3);
}

TEST_F(InvgammaSample, ZerosAreLeftOutOfTheEstimatesOnly) {
    double b, c;
    ml(&b, &c);
    std::vector<double> w = v();
    w.insert(w.begin() + 10, 0.0);
    w.push_back(0.0);
    double bz = sentinel(), cz = sentinel(), logL = sentinel(), chi = 0;
    auto con = capture([&] { chi = invgamma_fit(w.data(), size_of(w), &bz, &cz, &logL); });
    EXPECT_EQ(con.out + con.err, "");
    EXPECT_EQ(bz, b);
    EXPECT_EQ(cz, c);
    expect_goodness_of_fit(w, bz, cz, chi, logL);
    EXPECT_EQ(logL, -INFINITY);  // the zeros' log density
}

TEST(InvgammaFit, NegativeOrNanDatumIsRejected) {
    for (std::vector<double> bad : {std::vector<double>{1, 2, -0.5, 4}, {-1}, {3, NAN, 2}, {1, 2, -INFINITY}})
        vtest::expect_rejected(invgamma_fit, bad, kNegativeData);
}

TEST(InvgammaFit, TooFewPositiveValuesDoNotConverge) {
    // One positive value: the moment start is 0/0, no pass meets the test.
    for (std::vector<double> v : {std::vector<double>{2.0}, {0.0, 2.0, 0.0}}) {
        double b = 0, c = 0, logL = 0;
        double chi = 0;
        auto con = capture([&] { chi = invgamma_fit(v.data(), size_of(v), &b, &c, &logL); });
        EXPECT_EQ(con.out, kNoConvergence);
        EXPECT_EQ(con.err, vtest::unfitted_line("invgamma_fit"));
        EXPECT_TRUE(std::isnan(b) && std::isnan(c));
        EXPECT_TRUE(std::isnan(chi));
        EXPECT_EQ(logL, 0.0);  // not written
    }
}

TEST(InvgammaFit, NewtonStepsFromTheMomentStart) {
    // Three values: the iteration from the moment start converges, and the
    // result solves the shape equation with b = c H.
    std::vector<double> v = {0.5, 1.0, 4.0};
    double b = 0, c = 0, logL = 0;
    auto con = capture([&] { invgamma_fit(v.data(), 3, &b, &c, &logL); });
    EXPECT_EQ(con.out, "");
    const double H = harmonic_mean(v), L = (std::log(0.5) + std::log(4.0)) / 3;
    EXPECT_EQ(b, c * H);
    EXPECT_NEAR(std::log(c * H) - gsl_sf_psi(c) - L, 0.0, 1e-9);
}

TEST(InvgammaReciprocalFits, GammaFitReportsAndOmitsNonPositiveValues) {
    std::vector<double> v = {0.5, -1.0, 1.0, 0.0, 4.0, 2.0};
    std::vector<double> positive = {0.5, 1.0, 4.0, 2.0};
    double b = sentinel(), c = sentinel(), logL = sentinel(), chi = 0;
    auto con = capture([&] { chi = invgamma_gamma_fit(v.data(), size_of(v), &b, &c, &logL); });
    EXPECT_EQ(con.err,
              "\n WARNING345: Inverse gamma distributed data must be > 0.0 "
              "\n WARNING345: Continuing but omitting data[1] = -1.000000e+00 \n\n"
              "\n WARNING345: Inverse gamma distributed data must be > 0.0 "
              "\n WARNING345: Continuing but omitting data[3] = 0.000000e+00 \n\n");
    EXPECT_EQ(con.out, "");
    // The gamma fit of the positive values' reciprocals, inverted.
    std::vector<double> r;
    for (double x : positive) r.push_back(1 / x);
    double bg, cg;
    gamma_fit_no_stats(r.data(), size_of(r), &bg, &cg);
    EXPECT_EQ(c, cg);
    EXPECT_EQ(b, 1 / bg);
    expect_goodness_of_fit(v, b, c, chi, logL);  // the whole sample
}

TEST(InvgammaReciprocalFitsDeathTest, GammaFitNeedsTwoPositiveValues) {
    std::vector<double> v = {-1.0, 3.0, 0.0};
    double b = 0, c = 0, logL = 0;
    EXPECT_EXIT(invgamma_gamma_fit(v.data(), 3, &b, &c, &logL), ::testing::ExitedWithCode(1),
                literal_regex("\n WARNING345: Inverse gamma distributed data must be > 0.0 "
                              "\n WARNING345: Continuing but omitting data[0] = -1.000000e+00 \n\n"
                              "\n WARNING345: Inverse gamma distributed data must be > 0.0 "
                              "\n WARNING345: Continuing but omitting data[2] = 0.000000e+00 \n\n"
                              "\n ERROR346: Number of data points > 0.0 is only 1 "
                              "\n ERROR346: Aborting calculation \n\n"));
}

TEST(InvgammaReciprocalFits, UnitShapeGivesTheHarmonicMean) {
    std::vector<double> v = {0.5, 0.0, 2.0, -3.0, 4.0};
    double b = sentinel(), c = sentinel(), logL = sentinel(), chi = 0;
    auto con = capture([&] { chi = invgamma1_fit(v.data(), size_of(v), &b, &c, &logL); });
    EXPECT_EQ(con.out + con.err, "");
    EXPECT_NEAR(b, 3 / (2 + 0.5 + 0.25), 1e-15);
    EXPECT_TRUE(is_sentinel(c));
    expect_goodness_of_fit(v, b, 1.0, chi, logL);
}

TEST(InvgammaReciprocalFits, RejectedReciprocalsWriteNothing) {
    // A negative value's reciprocal is negative: the gamma fit from a starting
    // shape rejects it before setting its scale, and the wrapper stops there.
    std::vector<double> v = {1.0, -2.0, 3.0};
    double b = sentinel(), c = 2.0, logL = sentinel(), chi = 0;
    auto con = capture([&] { chi = invgamma_fit_guess(v.data(), 3, &b, &c, &logL); });
    EXPECT_EQ(chi, -1.0);
    EXPECT_EQ(con.err, kGammaNotPositive);
    EXPECT_TRUE(is_sentinel(b) && is_sentinel(logL));
    EXPECT_EQ(c, 2.0);
    // An infinite value has the reciprocal 0, which the unit-shape gamma fit rejects.
    v = {1.0, INFINITY, 3.0};
    c = sentinel();
    con = capture([&] { chi = invgamma1_fit(v.data(), 3, &b, &c, &logL); });
    EXPECT_EQ(chi, -1.0);
    EXPECT_EQ(con.err, kGammaNotPositive);
    EXPECT_TRUE(is_sentinel(b) && is_sentinel(c) && is_sentinel(logL));
}

TEST(InvgammaReciprocalFits, EqualValuesAreNotFitted) {
    // The gamma fits of equal reciprocals give the largest float as the
    // stand-in for an infinite shape, after their own line; the inverse gamma
    // fit stores its scale and gives NaN, writing nothing more.
    const std::vector<double> v(10, 0.5);  // reciprocals 2
    const std::string too_similar = "\n ERROR349: data are too similar to fit to a gamma distribution \n\n";
    struct Case {
        vtest::FitFn fit;
        std::string message;
    };
    const Case cases[] = {
        {invgamma_gamma_fit, too_similar},
        {invgamma_bayes_fit, too_similar},
        {invgamma_fit_guess, vtest::unfitted_line("gamma_fit_guess")},
    };
    for (const Case &k : cases) {
        const vtest::FitResult f = vtest::expect_unfitted(k.fit, v, k.message, 1.0);
        EXPECT_EQ(f.c, kFloatMax);
        EXPECT_EQ(f.b, 1 / (2.0 / kFloatMax));
    }
    // Every other inverse gamma fit reports such a sample itself.
    // The moment start m^2/0 is infinite; the Newton steps make it NaN.
    vtest::FitResult f = vtest::expect_unfitted(invgamma_fit, v, vtest::unfitted_line("invgamma_fit"));
    EXPECT_TRUE(std::isnan(f.c));
    auto minc_fit = [](const double *d, int n, double *b, double *c, double *logL) {
        return invgamma_minc_fit(d, n, b, c, 0.5, logL);
    };
    f = vtest::expect_unfitted(minc_fit, v, vtest::unfitted_line("invgamma_minc_fit"));
    EXPECT_EQ(f.c, INFINITY);
}

TEST(InvgammaReciprocalFitsDeathTest, ReciprocalsTheGammaFitEndsTheProcessOn) {
    // An infinite datum is positive and its reciprocal is 0; the reciprocal of
    // a positive datum below 2^-1024 overflows to infinity.  Both are data the
    // gamma fit ends the process on.
    const std::string zero = literal_regex("\n ERROR345: Gamma distributed data must be > 0.0 "
                                           "\n ERROR345: Aborting calculation \n\n");
    const std::string overflow = literal_regex("\n ERROR346: Gamma distributed data must be finite(!), data[1] = inf "
                                               "\n ERROR346: Aborting calculation \n\n");
    for (vtest::FitFn fit : {invgamma_gamma_fit, invgamma_bayes_fit}) {
        std::vector<double> v = {1.0, INFINITY, 2.0};
        double b = 0, c = 0, logL = 0;
        EXPECT_EXIT(fit(v.data(), 3, &b, &c, &logL), ::testing::ExitedWithCode(1), zero);
        v = {1.0, 4e-309, 2.0};
        EXPECT_EXIT(fit(v.data(), 3, &b, &c, &logL), ::testing::ExitedWithCode(1), overflow);
    }
}

TEST_F(InvgammaSample, EvaluatorOfTheShapeAtAFixedScale) {
    double S = 0;
    for (double x : v()) S += std::log(x);
    const double b = 1.7;
    for (double c : {0.8, 3.0, 12.0}) {
        double fx = sentinel(), dfx = sentinel();
        evalinvgammaML2(n(), S, b, c, &fx, &dfx);
        // The derivative in c of the log-likelihood, and its own derivative.
        const double h = 1e-5;
        const double num_fx = (invgamma_logL(d(), n(), b, c + h) - invgamma_logL(d(), n(), b, c - h)) / (2 * h);
        EXPECT_NEAR(fx, num_fx, 1e-5 * std::fabs(num_fx) + 1e-4);
        EXPECT_EQ(dfx, -n() * gsl_sf_psi_1(c));
    }
    double fx, dfx;
    evalinvgammaML2(0, 2.5, 1.7, 3.0, &fx, &dfx);
    EXPECT_EQ(fx, -2.5);
    EXPECT_TRUE(same_bits(dfx, 0.0));
}

// ---- Posterior-mode fit of the reciprocals ---------------------------------------

TEST_F(InvgammaSample, PosteriorModeFitOfTheReciprocals) {
    std::vector<double> r;
    for (double x : v()) r.push_back(1 / x);
    double bg, cg;
    gamma_bayes_ref_fit_no_stats(r.data(), size_of(r), &bg, &cg);
    double b = sentinel(), c = sentinel(), logL = sentinel(), chi = 0;
    auto con = capture([&] { chi = invgamma_bayes_fit(d(), n(), &b, &c, &logL); });
    EXPECT_EQ(con.out + con.err, "");
    EXPECT_EQ(c, cg);
    EXPECT_EQ(b, 1 / bg);
    EXPECT_NEAR(c, kShape, 0.1 * kShape);
    expect_goodness_of_fit(v(), b, c, chi, logL);
}

TEST(InvgammaReciprocalFitsDeathTest, PosteriorModeFitNeedsTwoPositiveValues) {
    std::vector<double> v = {0.0, 0.0};
    double b = 0, c = 0, logL = 0;
    EXPECT_EXIT(invgamma_bayes_fit(v.data(), 2, &b, &c, &logL), ::testing::ExitedWithCode(1),
                literal_regex("\n WARNING345: Inverse gamma distributed data must be > 0.0 "
                              "\n WARNING345: Continuing but omitting data[0] = 0.000000e+00 \n\n"
                              "\n WARNING345: Inverse gamma distributed data must be > 0.0 "
                              "\n WARNING345: Continuing but omitting data[1] = 0.000000e+00 \n\n"
                              "\n ERROR346: Number of data points > 0.0 is only 0 "
                              "\n ERROR346: Aborting calculation \n\n"));
}

// ---- EM fits of samples with values known only to lie below a threshold ----------

namespace {

using FixedShapeFn = double (*)(const double *, int, int, double *, double, double *);

struct FixedShapeCase {
    const char *name;
    FixedShapeFn fit;
};
const FixedShapeCase kFixedShapeFits[] = {
    {"invgamma_fixed_c_EM_fit", invgamma_fixed_c_EM_fit},
    {"invgamma_fixed_c_EM_fit_bayes", invgamma_fixed_c_EM_fit_bayes},
    {"invgamma_fixed_c_ML_fit", invgamma_fixed_c_ML_fit},
    {"invgamma_fixed_c_EM_fit_old", invgamma_fixed_c_EM_fit_old},
};

double reciprocal_sum(const double *y, int n) {
    double s = 0;
    for (int i = 0; i < n; ++i) s += 1 / y[i];
    return s;
}

// A sorted sample of the law above, 2000 values.
std::vector<double> ascending_sample() {
    std::vector<double> v = vtest::draw(invgamma_dev, kScale, kShape, 2000, 777);
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(InvgammaFixedShapeFits, CompleteSampleGivesTheClosedForm) {
    const std::vector<double> v = ascending_sample();
    const int n = size_of(v);
    const double c = 2.5, s = reciprocal_sum(v.data(), n);
    for (double start : {1.0, 40.0}) {
        double b = start, logL = sentinel(), result = -7;
        auto con = capture([&] { result = invgamma_fixed_c_EM_fit(v.data(), n, 0, &b, c, &logL); });
        EXPECT_EQ(con.out + con.err, "");
        EXPECT_EQ(result, 0.0);
        EXPECT_EQ(b, n * c / s);
        EXPECT_TRUE(is_sentinel(logL));
        b = start;
        invgamma_fixed_c_EM_fit_bayes(v.data(), n, 0, &b, c, &logL);
        EXPECT_EQ(b, (n * c - 1.0) / s);
        EXPECT_TRUE(is_sentinel(logL));
    }
}

TEST(InvgammaFixedShapeFits, CensoredSample) {
    const std::vector<double> v = ascending_sample();
    const int n = size_of(v), nsmall = 300;
    const double c = kShape;
    const double s = reciprocal_sum(v.data() + nsmall, n - nsmall), x = v[nsmall];
    double b_em = 1.0, b_bayes = 1.0, logL = sentinel();
    invgamma_fixed_c_EM_fit(v.data(), n, nsmall, &b_em, c, &logL);
    invgamma_fixed_c_EM_fit_bayes(v.data(), n, nsmall, &b_bayes, c, &logL);
    EXPECT_TRUE(is_sentinel(logL));
    // At the fixed point b = num c / (nsmall E[1/Y | Y < x] + sum), within 2^-23.
    EXPECT_NEAR(b_em, n * c / (nsmall * ExpInvXn(b_em, c, x) + s), 1e-6 * b_em);
    EXPECT_LT(b_bayes, b_em);
    EXPECT_NEAR(b_bayes, (n * c - 1.0) / (nsmall * ExpInvXn(b_bayes, c, x) + s), 1e-6 * b_bayes);
    // The ML variant puts the threshold itself in, whatever the start.
    for (double start : {1.0, 1e6, double(NAN)}) {
        double b = start;
        invgamma_fixed_c_ML_fit(v.data(), n, nsmall, &b, c, &logL);
        EXPECT_EQ(b, n * c / (nsmall * x + s)) << start;
    }
}

TEST(InvgammaFixedShapeFits, UnsortedVariantAgreesWithTheSortedFit) {
    const std::vector<double> v = ascending_sample();
    const int n = size_of(v), nsmall = 300;
    std::vector<double> shuffled = v;
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[3], shuffled[1500]);
    std::swap(shuffled[10], shuffled[1999]);
    double b_sorted = 1.0, b_old = 1.0, logL_sorted = sentinel(), logL = sentinel(), chi = 0;
    invgamma_fixed_c_EM_fit(v.data(), n, nsmall, &b_sorted, kShape, &logL_sorted);
    auto con = capture([&] { chi = invgamma_fixed_c_EM_fit_old(shuffled.data(), n, nsmall, &b_old, kShape, &logL); });
    EXPECT_EQ(con.out + con.err, "");
    EXPECT_NEAR(b_old, b_sorted, 1e-6 * b_sorted);
    // The goodness of fit of the num - nsmall largest values, summed from the largest.
    std::vector<double> largest(v.rbegin(), v.rbegin() + (n - nsmall));
    expect_goodness_of_fit(largest, b_old, kShape, chi, logL);
}

TEST(InvgammaFixedShapeFits, UnsortedVariantOmitsNonPositiveObservedValues) {
    std::vector<double> v = {2.0, -1.0, 0.5, 3.0, 1.0};
    double b = 1.0, logL = 0;
    double chi = 0;
    auto con = capture([&] { chi = invgamma_fixed_c_EM_fit_old(v.data(), 5, 0, &b, 2.0, &logL); });
    // The value left out is still the threshold, below the support: the
    // expectation there is not a number, and so is the scale, which leaves
    // the observed values without a fit.
    EXPECT_EQ(con.err, "\n WARNING456: Inverse gamma distributed data must be > 0.0 "
                       "\n WARNING456: Continuing but omitting data[4] = -1.000000e+00; chi^2 will be wrong \n\n" +
                           vtest::unfitted_line("invgamma_fixed_c_EM_fit_old"));
    EXPECT_TRUE(std::isnan(b));
    EXPECT_TRUE(std::isnan(chi));
    // The posterior-mode variant reads the caller's order: a value left out
    // that is not the threshold leaves the scale finite, and still counts in num.
    std::vector<double> w = {0.5, -1.0, 1.0};
    b = 1.0;
    con = capture([&] { invgamma_fixed_c_EM_fit_bayes(w.data(), 3, 0, &b, 2.0, &logL); });
    EXPECT_EQ(con.err, "\n WARNING456: Inverse gamma distributed data must be > 0.0 "
                       "\n WARNING456: Continuing but omitting data[1] = -1.000000e+00; chi^2 will be wrong \n\n");
    EXPECT_EQ(b, (3 * 2.0 - 1.0) / (2.0 + 1.0));
    // Values below the threshold are not read.
    w = {-1.0, 0.5, 1.0, 2.0};
    b = 1.0;
    con = capture([&] { invgamma_fixed_c_EM_fit_bayes(w.data(), 4, 1, &b, 2.0, &logL); });
    EXPECT_EQ(con.err, "");
    EXPECT_NEAR(b, (4 * 2.0 - 1.0) / (ExpInvXn(b, 2.0, 0.5) + 2.0 + 1.0 + 0.5), 1e-6 * b);
}

TEST(InvgammaFixedShapeFitsDeathTest, NonPositiveObservedValueEndsTheProcess) {
    const std::string err = literal_regex("\n WARNING456: Inverse gamma distributed data must be > 0.0 "
                                          "\n WARNING456: NOT Continuing but omitting data[2] = 0.000000e+00; "
                                          "chi^2 will be wrong \n\n");
    std::vector<double> v = {-5.0, 0.5, 0.0, 2.0};  // data[0] is a small value and not read
    for (FixedShapeFn fit : {invgamma_fixed_c_EM_fit, invgamma_fixed_c_ML_fit}) {
        double b = 1.0, logL = 0;
        EXPECT_EXIT(fit(v.data(), 4, 1, &b, 2.0, &logL), ::testing::ExitedWithCode(1), err);
    }
}

TEST(InvgammaFixedShapeFitsDeathTest, NegativeOrNanObservedValueEndsTheProcess) {
    for (double bad : {-0.5, double(NAN), -double(INFINITY)}) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "\n WARNING456: NOT Continuing but omitting data[2] = %e; chi^2 will be wrong \n\n", bad);
        const std::string err =
            literal_regex("\n WARNING456: Inverse gamma distributed data must be > 0.0 " + std::string(line));
        std::vector<double> v = {0.25, 0.5, bad, 2.0};
        for (FixedShapeFn fit : {invgamma_fixed_c_EM_fit, invgamma_fixed_c_ML_fit}) {
            double b = 1.0, logL = 0;
            EXPECT_EXIT(fit(v.data(), 4, 1, &b, 2.0, &logL), ::testing::ExitedWithCode(1), err);
        }
    }
}

TEST(InvgammaEMFits, SplitOutsideTheSampleIsRejected) {
    std::vector<double> v = {0.5, 1.0, 2.0};
    struct Split {
        int num, nsmall;
    };
    for (const FixedShapeCase &fc : kFixedShapeFits)
        for (Split s : {Split{3, -1}, Split{3, 3}, Split{3, 7}, Split{0, 0}}) {
            SCOPED_TRACE(fc.name);
            double b = sentinel(), logL = sentinel(), result = 0;
            auto con = capture([&] { result = fc.fit(v.data(), s.num, s.nsmall, &b, 2.0, &logL); });
            EXPECT_EQ(result, -1.0);
            EXPECT_EQ(con.err, std::string("\n ERROR457: ") + fc.name + "() needs 0 <= nsmall < num, not nsmall = " +
                                   std::to_string(s.nsmall) + " with num = " + std::to_string(s.num) + " \n");
            EXPECT_EQ(con.out, "");
            EXPECT_TRUE(is_sentinel(b) && is_sentinel(logL));
        }
    double b = sentinel(), c = sentinel(), logL = sentinel(), result = 0;
    auto con = capture([&] { result = invgamma_EMsmall_fit(v.data(), 3, 3, &b, &c, &logL); });
    EXPECT_EQ(result, -1.0);
    EXPECT_EQ(con.err, "\n ERROR457: invgamma_EMsmall_fit() needs 0 <= nsmall < num, not nsmall = 3 with num = 3 \n");
    // No value above the smallest normal double: nothing is left to observe.
    std::vector<double> low = {0.0, -1.0, 1e-310};
    con = capture([&] { result = invgamma_EMsmall_fit(low.data(), 3, 0, &b, &c, &logL); });
    EXPECT_EQ(result, -1.0);
    EXPECT_EQ(con.err, "\n ERROR348: inverse gamma distributed data must be >= 0.0 \n\n"
                       "\n ERROR457: invgamma_EMsmall_fit() has no observed value > 2.2250738585072014e-308 \n");
    EXPECT_TRUE(is_sentinel(b) && is_sentinel(c) && is_sentinel(logL));
}

TEST(InvgammaEMFits, BothParametersOfACensoredSample) {
    // ExpInvXn is the expectation for shape one half: a law of that shape.
    const double b0 = 1.5, c0 = 0.5;
    std::vector<double> v = vtest::draw(invgamma_dev, b0, c0, 20000, 99);
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    const int nsmall = 4000;
    // The caller passes the values in any order; the smallest nsmall are censored.
    double b = 1.0, c = 1.0, logL = sentinel(), result = -7;
    auto con = capture([&] { result = invgamma_EMsmall_fit(v.data(), size_of(v), nsmall, &b, &c, &logL); });
    EXPECT_EQ(con.out + con.err, "");
    EXPECT_EQ(result, 0.0);
    EXPECT_TRUE(is_sentinel(logL));
    EXPECT_NEAR(b, b0, 0.05 * b0);
    EXPECT_NEAR(c, c0, 0.05 * c0);
    // At the stopping point the completed shape equation holds, with b = c H.
    const double x = sorted[nsmall];
    double ls = 0, is = 0;
    for (int i = nsmall; i < size_of(v); ++i) ls += std::log(sorted[i]), is += 1 / sorted[i];
    const int n = size_of(v);
    const double H = n / (nsmall * ExpInvXn(b, c, x) + is);
    EXPECT_NEAR(b, c * H, 1e-5 * b);
    const double L = (nsmall * ExpLogXn(b, c, x) + ls) / n;
    EXPECT_NEAR(std::log(c * H) - gsl_sf_psi(c) - L, 0.0, 1e-5);
}

TEST(InvgammaEMFits, NonPositiveValuesBecomeSmallValues) {
    const double b0 = 1.5, c0 = 0.5;
    std::vector<double> v = vtest::draw(invgamma_dev, b0, c0, 5000, 5);
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    // The 1000 smallest replaced by zeros and negative values: with
    // nsmall = 0 they are taken as the small values.
    std::vector<double> w = v;
    for (double &x : w)
        if (x < sorted[1000]) x = (&x - w.data()) % 2 ? 0.0 : -x;
    double b = 1.0, c = 1.0, logL = 0;
    auto con = capture([&] { invgamma_EMsmall_fit(w.data(), size_of(w), 0, &b, &c, &logL); });
    EXPECT_EQ(con.err, "\n ERROR348: inverse gamma distributed data must be >= 0.0 \n\n");
    double b_ref = 1.0, c_ref = 1.0;
    capture([&] { invgamma_EMsmall_fit(v.data(), size_of(v), 1000, &b_ref, &c_ref, &logL); });
    EXPECT_EQ(b, b_ref);
    EXPECT_EQ(c, c_ref);
}

TEST(InvgammaEMFits, NonConvergenceBlock) {
    std::vector<double> v = {0.5, 1.0, 2.0, 4.0};
    double b = NAN, c = 1.0, logL = 0, result = -7;
    auto con = capture([&] { result = invgamma_EMsmall_fit(v.data(), 4, 1, &b, &c, &logL); });
    EXPECT_EQ(result, 0.0);
    const std::string arrows = ">->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->->";
    const std::string head = "\n\n" + arrows + "\n ERROR545: Newton-Raphson ML fit in invgamma_EMsmall_fit() did not converge.\n" +
                             "\n                b             c            fx           dfx        fx/dfx\n 500 ";
    const std::string tail = " \n" + arrows + "\n\n";
    ASSERT_GE(con.out.size(), head.size() + tail.size());
    EXPECT_EQ(con.out.substr(0, head.size()), head);
    EXPECT_EQ(con.out.substr(con.out.size() - tail.size()), tail);
    EXPECT_TRUE(std::isnan(b) && std::isnan(c));
}

// ---- Bounded-shape fits of the reciprocals -------------------------------------

TEST_F(InvgammaSample, BoundedShapeFits) {
    double b_ml, c_ml;
    ml(&b_ml, &c_ml);
    for (double minc : {0.5, 10.0}) {
        SCOPED_TRACE(minc);
        double b = sentinel(), c = sentinel(), logL = sentinel(), chi = 0;
        auto con = capture([&] { chi = invgamma_minc_fit(d(), n(), &b, &c, minc, &logL); });
        EXPECT_EQ(con.err, "");
        EXPECT_GE(c, minc);
        EXPECT_NEAR(c, std::max(minc, c_ml), 1e-6 * c);
        expect_goodness_of_fit(v(), b, c, chi, logL);
        if (minc < c_ml) {
            // From a start above the bound, the same maximum.
            double b2 = sentinel(), c2 = 4.0, logL2 = sentinel();
            con = capture([&] { chi = invgamma_minc_opt_fit(d(), n(), &b2, &c2, minc, &logL2); });
            EXPECT_EQ(con.err, "");
            EXPECT_NEAR(c2, c_ml, 1e-6 * c_ml);
            EXPECT_NEAR(b2, b_ml, 1e-6 * b_ml);
            expect_goodness_of_fit(v(), b2, c2, chi, logL2);
        }
    }
    // The bound holds against the likelihood: the scale follows the shape.
    double b = 0, c = 0, logL = 0;
    capture([&] { invgamma_minc_fit(d(), n(), &b, &c, 10.0, &logL); });
    EXPECT_EQ(c, 10.0);
    EXPECT_NEAR(b, c * harmonic_mean(v()), 1e-12 * b);
}

TEST(InvgammaBoundedShapeFits, RejectedReciprocalsWriteNothing) {
    std::vector<double> v = {1.0, 2.0, -4.0};
    for (auto fit : {invgamma_minc_fit, invgamma_minc_opt_fit}) {
        double b = sentinel(), c = 2.0, logL = sentinel(), chi = 0;
        auto con = capture([&] { chi = fit(v.data(), 3, &b, &c, 0.5, &logL); });
        EXPECT_EQ(chi, -1.0);
        EXPECT_EQ(con.err, kGammaNotPositive);
        EXPECT_EQ(con.out, "");
        EXPECT_TRUE(is_sentinel(b) && is_sentinel(logL));
        EXPECT_EQ(c, 2.0);
    }
}

// ---- Constrained fits --------------------------------------------------------------

namespace {

std::string row(double b, double c, double fx, double dfx, double step) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "% 10.6e % 10.6e % 10.6e % 10.6e % 10.6e\n", b, c, fx, dfx, step);
    return buf;
}

std::vector<std::string> lines_of(const std::string &s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i; (i = s.find('\n', start)) != std::string::npos; start = i + 1) out.push_back(s.substr(start, i - start + 1));
    if (start < s.size()) out.push_back(s.substr(start));
    return out;
}

}  // namespace

TEST_F(InvgammaSample, ModeHeldAtTheCallersValue) {
    const double M = 0.45;
    double b = sentinel(), c = sentinel(), logL = sentinel(), chi = 0;
    auto con = capture([&] { chi = invgamma_mode_fit(d(), n(), &b, &c, M, &logL); });
    EXPECT_EQ(con.err, "");
    EXPECT_GT(b, M);
    EXPECT_NEAR(b / (c + 1), M, 1e-12);
    expect_goodness_of_fit(v(), b, c, chi, logL);
    // The table starts at the law with the sample mean and mode M, and ends
    // with the number of updates.
    double mean = 0;
    for (double x : v()) mean += x;
    mean /= n();
    const double b0 = 2 * M * mean / (mean - M);
    const std::vector<std::string> lines = lines_of(con.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], row(b0, (b0 - M) / M, 0, 1, 0));
    EXPECT_EQ(lines.back(), "iter = " + std::to_string(lines.size() - 2) + "\n");
    // b is a maximum of the likelihood along the constraint.
    auto ll = [&](double s) { return invgamma_logL(d(), n(), s, s / M - 1); };
    EXPECT_GT(ll(b), ll(b * (1 + 1e-4)));
    EXPECT_GT(ll(b), ll(b * (1 - 1e-4)));
}

TEST(InvgammaModeFit, ModeNotBelowTheMeanAndBadData) {
    // Mean 7/12: a mode at or above it starts from b = 1.0, and c = (1 - M)/M
    // for M < 1, else 1.0.
    std::vector<double> v = {0.25, 0.5, 1.0};
    struct Start {
        double mode, c;
    };
    for (Start s : {Start{7 / 12.0, (1 - 7 / 12.0) / (7 / 12.0)}, Start{0.8, (1 - 0.8) / 0.8}, Start{1.5, 1.0}}) {
        double b = 0, c = 0, logL = 0;
        auto con = capture([&] { invgamma_mode_fit(v.data(), 3, &b, &c, s.mode, &logL); });
        EXPECT_EQ(lines_of(con.out)[0], row(1.0, s.c, 0, 1, 0)) << s.mode;
    }
    for (std::vector<double> bad : {std::vector<double>{1, 0, 2}, {1, -2}, {NAN, 1}}) {
        double b = sentinel(), c = sentinel(), logL = sentinel(), chi = 0;
        auto con = capture([&] { chi = invgamma_mode_fit(bad.data(), size_of(bad), &b, &c, 0.5, &logL); });
        EXPECT_EQ(chi, -1.0);
        EXPECT_EQ(con.err, "\n ERROR345: inverse gamma distributed data must be > 0.0 ");
        EXPECT_EQ(con.out, "");
        EXPECT_TRUE(is_sentinel(b) && is_sentinel(c) && is_sentinel(logL));
    }
}

TEST(InvgammaModeFit, NonConvergenceIsReported) {
    // A NaN mode keeps every pass from meeting the test.
    std::vector<double> v = {0.25, 0.5, 1.0};
    double b = 0, c = 0, logL = 0;
    auto con = capture([&] { invgamma_mode_fit(v.data(), 3, &b, &c, NAN, &logL); });
    const std::vector<std::string> lines = lines_of(con.out);
    ASSERT_EQ(lines.size(), 40u + 4u);
    EXPECT_EQ(lines[40], "iter = 40\n");
    EXPECT_EQ(lines[41], "\n");
    EXPECT_EQ(lines[42], "\n");
    EXPECT_EQ(lines[43], " ERROR543: Newton-Raphson ML fit in invgamma_fit() did not converge.\n");
}

TEST_F(InvgammaSample, EqualScaleAndShape) {
    double b = sentinel(), c = sentinel(), logL = sentinel(), chi = 0;
    auto con = capture([&] { chi = invgamma_eq_bc_fit(d(), n(), &b, &c, &logL, 0); });
    EXPECT_EQ(con.err, "");
    EXPECT_EQ(b, c);
    expect_goodness_of_fit(v(), b, c, chi, logL);
    // The stationary point of the log-likelihood along b = c.
    double L = 0, V = 0;
    for (double x : v()) L += std::log(x), V += 1 / x;
    L /= n(), V /= n();
    EXPECT_NEAR(std::log(c) + 1 - gsl_sf_psi(c) - L - V, 0.0, 1e-8);
    const std::vector<std::string> lines = lines_of(con.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "            b             c            fx           dfx ~\n");
    // From the caller's b: the first row shows it in both columns.
    double b2 = 7.5, c2 = sentinel(), logL2 = sentinel();
    con = capture([&] { chi = invgamma_eq_bc_fit(d(), n(), &b2, &c2, &logL2, 1); });
    EXPECT_EQ(lines_of(con.out)[1], row(7.5, 7.5, 0, 1, 0));
    EXPECT_EQ(lines_of(con.out)[2].substr(0, 5), "  0: ");
    EXPECT_EQ(b2, c2);
    EXPECT_NEAR(c2, c, 1e-8 * c);
}

TEST_F(InvgammaSample, EqualScaleAndShapeWithZeros) {
    double b, c, logL;
    capture([&] { invgamma_eq_bc_fit(d(), n(), &b, &c, &logL, 0); });
    std::vector<double> w = v();
    w.insert(w.begin() + 5, 0.0);
    double bz, cz, logLz, chi = 0;
    auto con = capture([&] { chi = invgamma_eq_bc_fit(w.data(), size_of(w), &bz, &cz, &logLz, 0); });
    EXPECT_EQ(bz, b);
    EXPECT_EQ(cz, c);
    expect_goodness_of_fit(w, bz, cz, chi, logLz);
    vtest::expect_rejected(
        [](const double *dd, int nn, double *bb, double *cc, double *ll) { return invgamma_eq_bc_fit(dd, nn, bb, cc, ll, 0); },
        {1.0, -0.5, 2.0}, "\n ERROR345: inverse gamma distributed data must be > 0.0 ");
}

TEST(InvgammaEqualScaleAndShapeDeathTest, ValuesThatAreNotFiniteEndTheProcess) {
    // The messages go to the standard output, sent here to the error stream
    // so that the death test sees them in order.
    auto on_stderr = [](const std::vector<double> &v, double b, int start_from_b) {
        std::fflush(stdout);
        dup2(2, 1);
        double bb = b, c = 0, logL = 0;
        invgamma_eq_bc_fit(v.data(), size_of(v), &bb, &c, &logL, start_from_b);
    };
    // One positive value: the moment start is 0/0.
    EXPECT_EXIT(on_stderr({0.0, 2.0}, 0, 0), ::testing::ExitedWithCode(1),
                "^\n ERROR04: b\\(-?nan\\) or c\\(-?nan\\) parameter in invgamma_eq_bc_fit\\(\\) not finite\n$");
    EXPECT_EXIT(on_stderr({1.0, 2.0}, INFINITY, 1), ::testing::ExitedWithCode(1),
                literal_regex("\n ERROR04: b(inf) or c(inf) parameter in invgamma_eq_bc_fit() not finite\n"));
    // An infinite value makes L infinite: the first step is infinite, the
    // halving of c + step gives NaN, and the next pass ends the process.
    const std::string nan = " *-?nan";
    char first_row[200];
    std::snprintf(first_row, sizeof first_row, "  0: @ @ % 10.6e % 10.6e % 10.6e\n", -INFINITY,
                  1 / 2.0 - gsl_sf_psi_1(2.0), INFINITY);
    std::string first = literal_regex(first_row);
    first = first.substr(1, first.size() - 2);  // without the anchors
    first.replace(first.find('@'), 1, nan);
    first.replace(first.find('@'), 1, nan);
    const std::string start = literal_regex(row(2, 2, 0, 1, 0));
    EXPECT_EXIT(on_stderr({1.0, 2.0, INFINITY, 4.0}, 2.0, 1), ::testing::ExitedWithCode(1),
                "^            b             c            fx           dfx ~\n" + start.substr(1, start.size() - 2) + first + "\n ERROR05: c\\(-?nan\\) parameter in invgamma_eq_bc_fit\\(\\) not finite\n\n  1:" + nan + nan +
                    nan + nan + nan + "\n\n$");
}

TEST(InvgammaEqualScaleAndShapeDeathTest, SamplesWithoutAMomentStartEndTheProcess) {
    // Equal positive values: their reciprocals have variance 0 and the moment
    // start V^2/0 is infinite.  No data (num = 0): the means are 0/0.
    auto on_stderr = [](const std::vector<double> &v) {
        std::fflush(stdout);
        dup2(2, 1);
        double b = 0, c = 0, logL = 0;
        invgamma_eq_bc_fit(v.data(), size_of(v), &b, &c, &logL, 0);
    };
    EXPECT_EXIT(on_stderr(std::vector<double>(10, 0.5)), ::testing::ExitedWithCode(1),
                literal_regex("\n ERROR04: b(inf) or c(inf) parameter in invgamma_eq_bc_fit() not finite\n"));
    for (const std::vector<double> &v : {std::vector<double>{}, {0.0, 0.0}})
        EXPECT_EXIT(on_stderr(v), ::testing::ExitedWithCode(1),
                    "^\n ERROR04: b\\(-?nan\\) or c\\(-?nan\\) parameter in invgamma_eq_bc_fit\\(\\) not finite\n$");
}

TEST_F(InvgammaSample, AlternatingShapeAndScale) {
    double b_ml, c_ml;
    ml(&b_ml, &c_ml);
    double b = sentinel(), c = sentinel(), logL = sentinel(), chi = 0;
    auto con = capture([&] { chi = invgamma_cond_alt_fit(d(), n(), &b, &c, &logL); });
    EXPECT_EQ(con.err, "");
    EXPECT_NEAR(c, c_ml, 1e-6 * c_ml);
    EXPECT_EQ(b, c * harmonic_mean(v()));
    expect_goodness_of_fit(v(), b, c, chi, logL);
    const std::vector<std::string> lines = lines_of(con.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "            b             c            fx           dfx @\n");
    EXPECT_EQ(lines[1], row(harmonic_mean(v()), 1.0, 0, 1, 0));
    // The header, one row per pass including the one that stops, the count.
    EXPECT_EQ(lines.back(), "iter = " + std::to_string(lines.size() - 3) + "\n");
}

TEST(InvgammaAlternatingFit, ZerosCountInTheMeans) {
    // Small values, for which the equation with the zeros counted has a root.
    std::vector<double> v = {0.005, 0.0, 0.01, 0.04, 0.0, 0.02};
    double b = 0, c = 0, logL = 0;
    auto con = capture([&] { invgamma_cond_alt_fit(v.data(), 6, &b, &c, &logL); });
    EXPECT_EQ(con.err, "");
    const double L = (std::log(0.005) + std::log(0.01) + std::log(0.04) + std::log(0.02)) / 6,
                 H = 6 / (200.0 + 100.0 + 25.0 + 50.0);
    EXPECT_NEAR(std::log(b) - gsl_sf_psi(c) - L, 0.0, 1e-9);
    EXPECT_EQ(b, c * H);
    vtest::expect_rejected(invgamma_cond_alt_fit, {1.0, 0.0, -3.0}, kNegativeData);
}

TEST(InvgammaAlternatingFit, FallsBackToItsStartWithoutConvergence) {
    // An infinite value makes L infinite and fx -infinity at every pass.
    std::vector<double> v = {0.5, 1.0, INFINITY, 2.0};
    double b = 0, c = 0, logL = 0, chi = 0;
    auto con = capture([&] { chi = invgamma_cond_alt_fit(v.data(), 4, &b, &c, &logL); });
    const double H = 4 / 3.5;
    EXPECT_EQ(b, H);
    EXPECT_EQ(c, 1.0);
    expect_goodness_of_fit(v, H, 1.0, chi, logL);
    const std::vector<std::string> lines = lines_of(con.out);
    ASSERT_EQ(lines.size(), 302u);
    EXPECT_EQ(lines[301], "iter = 300\n");
    // A trace line of kind S: where it was written, the literal with its quotes, the text.
    const std::string head = "\n!SCREAMS! ", tail = ":\"no convergence!!!!!!!!!!!!!!!!\"= no convergence!!!!!!!!!!!!!!!!";
    ASSERT_GT(con.err.size(), head.size() + tail.size());
    EXPECT_EQ(con.err.substr(0, head.size()), head);
    EXPECT_EQ(con.err.substr(con.err.size() - tail.size()), tail);
    const std::string where = con.err.substr(head.size(), con.err.size() - head.size() - tail.size());
    EXPECT_NE(where.find("invgamma_dist.cpp:"), std::string::npos) << where;
    EXPECT_EQ(where.find('\n'), std::string::npos) << where;
}
