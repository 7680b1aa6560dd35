// The gamma family: operation set, moment and closed-form fits, the
// maximum-likelihood, posterior-mode, bounded-shape and histogram fits.
#include <gtest/gtest.h>
#include <gsl/gsl_sf_gamma.h>
#include <gsl/gsl_sf_psi.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fit_checks.h"
#include "operation_set_checks.h"
#include "sample_summaries.h"
#include "reference_tables.h"
#include "test_support.h"
#include "velmora.h"

using vtest::capture;
using vtest::is_sentinel;
using vtest::literal_regex;
using vtest::mean_log_of;
using vtest::mean_of;
using vtest::same_bits;
using vtest::sentinel;
using vtest::size_of;
using vtest::sum_of;

namespace {

constexpr double kEps = 2.220446049250313e-16;        // 2^-52
constexpr double kFloatMax = 3.4028234663852886e38;   // largest finite float
constexpr double kDoubleMax = 1.7976931348623157e308; // largest finite double

const char kNotPositive[] = "\n ERROR345: gamma distributed data must be > 0.0 ";
const char kTooSimilar[] = "\n ERROR349: data are too similar to fit to a gamma distribution \n\n";

// The drawn law of the fitted samples: scale 3, shape 2.5.
constexpr double kScale = 3.0, kShape = 2.5;

// Centred derivative of f at x with Richardson extrapolation (error O(h^4)).
double derivative(const std::function<double(double)> &f, double x, double h) {
    return (8 * (f(x + h) - f(x - h)) - (f(x + 2 * h) - f(x - 2 * h))) / (12 * h);
}

// Mean log-likelihood per datum of the gamma law for mean m and mean log L.
double mean_loglik(double m, double L, double b, double c) {
    return (c - 1) * L - m / b - c * std::log(b) - std::lgamma(c);
}

// A sample of 4000 draws of the law above, shared by the fit tests (ml()
// gives the estimates of gamma_fit).
struct GammaLaw {
    static constexpr auto dev = gamma_dev;
    static constexpr auto fit = gamma_fit;
    static constexpr double b = kScale, c = kShape;
    static constexpr int num = 4000;
};
using GammaSample = vtest::SharedSample<GammaLaw>;

}  // namespace

// ---- Operation set ------------------------------------------------------------

TEST(GammaOperations, DensityAtTheEdgesOfTheSupport) {
    EXPECT_EQ(gamma_pdf(0, 2, 1), 0.5);
    EXPECT_EQ(gamma_pdf(0, 2, 2), 0.0);
    EXPECT_EQ(gamma_pdf(0, 2, 0.5), 0.0);
    EXPECT_EQ(gamma_pdf(3, 2, 1), std::exp(-1.5) / 2);
    EXPECT_EQ(gamma_pdf(-1, 2, 3), 0.0);
    EXPECT_EQ(gamma_lnpdf(-1, 2, 3), 0.0);  // not -infinity
    EXPECT_EQ(gamma_lnpdf(0, 2, 1), std::log(1 / 2.0));
    EXPECT_EQ(gamma_lnpdf(3, 2, 1), -1.5 - std::log(2.0));
    EXPECT_EQ(gamma_lnpdf(0, 2, 3), -INFINITY);  // the formula, (c - 1) ln 0
    EXPECT_EQ(gamma_lnpdf(0, 2, 0.5), INFINITY);
    for (double v : {gamma_pdf(NAN, 2, 3), gamma_lnpdf(NAN, 2, 3), gamma_cdf(NAN, 2, 3), gamma_sdf(NAN, 2, 3),
                     gamma_int(NAN, 1, 2, 3), gamma_int(1, NAN, 2, 3)})
        EXPECT_TRUE(std::isnan(v));
}

TEST(GammaOperations, DensityAndLogDensityAgree) {
    for (double c : {0.3, 2.5, 40.0})
        for (double x : {1e-3, 0.7, 4.0, 60.0}) {
            const double b = 1.7;
            // The same expression, once exponentiated.
            EXPECT_TRUE(same_bits(gamma_pdf(x, b, c), std::exp(gamma_lnpdf(x, b, c)))) << x << " " << c;
            double ref = std::pow(x, c - 1) * std::exp(-x / b) / (std::pow(b, c) * std::tgamma(c));
            EXPECT_NEAR(gamma_pdf(x, b, c), ref, 1e-12 * ref);
        }
}

TEST(GammaOperations, WrittenLogDensityKeptAtOrdinaryInputs) {
    for (double c : {0.3, 2.5, 40.0})
        for (double x : {1e-3, 0.7, 4.0, 60.0})
            EXPECT_EQ(gamma_lnpdf(x, 1.7, c), (c - 1) * std::log(x / 1.7) - x / 1.7 - std::log(1.7) - std::lgamma(c));
}

TEST(GammaOperations, AgreesWithHighPrecisionValuesAtTinyAndHugeX) {
    // tests/data/gamma_reference.txt (chisqrgen_reference.py gamma): x from
    // the smallest subnormal to the largest double, scales from 1e-300 to
    // 1e300, where x/b underflows.  There the density is the exponential of
    // a sum of logarithms up to 1000, whose rounding is worth up to 1300 ulps.
    const vtest::Operations ops = {gamma_dev, gamma_pdf, gamma_lnpdf, gamma_cdf,
                                   gamma_sdf, gamma_int, gamma_logL,  gamma_fit};
    vtest::expect_reference_table("gamma_reference.txt", ops, {{"pdf", 2048}, {"lnpdf", 16}});
    for (double c : {0.5, 1.0, 3.0}) vtest::expect_half_line_support(ops, 2, c);
}

TEST(GammaOperations, DistributionFunctions) {
    const double b = 1.5, c = 2.5;
    for (double x : {0.0, 0.2, 1.0, 3.75, 20.0}) {
        EXPECT_TRUE(same_bits(gamma_sdf(x, b, c), gsl_sf_gamma_inc_Q(c, x / b)));
        EXPECT_NEAR(gamma_cdf(x, b, c), gsl_sf_gamma_inc_P(c, x / b), 1e-15);
        for (double y : {x, x + 0.5, x + 10}) {
            EXPECT_EQ(gamma_int(x, y, b, c), gamma_sdf(x, b, c) - gamma_sdf(y, b, c));
            EXPECT_NEAR(gamma_int(x, y, b, c), gamma_cdf(y, b, c) - gamma_cdf(x, b, c), 1e-15);
        }
    }
    // Below the support nothing lies under x.
    for (double x : {-1e-300, -1.0, -double(INFINITY)}) {
        EXPECT_EQ(gamma_sdf(x, b, c), 1.0);
        EXPECT_EQ(gamma_cdf(x, b, c), 0.0);
        EXPECT_EQ(gamma_int(x, 2.0, b, c), gamma_cdf(2.0, b, c));
    }
}

// A large shape near the mean (70-digit reference values).
TEST(GammaOperations, DistributionFunctionsAtALargeShape) {
    const double x = 499434.3145750508, c = 5e5;
    EXPECT_NEAR(gamma_sdf(x, 1, c), 0.78809548063870872875, 1e-14);
    EXPECT_NEAR(gamma_sdf(2 * x, 2, c), 0.78809548063870872875, 1e-14);
    EXPECT_NEAR(gamma_cdf(x, 1, c), 0.21190451936129127125, 1e-14);
}

TEST(GammaOperations, ExpectedLogLikelihoodIsMinusTheEntropy) {
    EXPECT_EQ(gamma_logL(1, 1), -1.0);
    const double b = 3, c = 2.5;
    std::vector<double> v = vtest::draw(gamma_dev, b, c, 200000);
    double s = 0;
    for (double x : v) s += gamma_lnpdf(x, b, c);
    EXPECT_NEAR(s / v.size(), gamma_logL(b, c), 0.01);
}

TEST(GammaOperations, Deviates) {
    std::vector<double> v = vtest::draw(gamma_dev, kScale, kShape, 100000);
    EXPECT_NEAR(mean_of(v), kScale * kShape, 0.05);
    // A shape that is negative or not a number gives NaN without drawing.
    vtest::Rng r;
    for (double c : {-1.0, -1e300, -double(INFINITY), double(NAN)}) EXPECT_TRUE(std::isnan(gamma_dev(1.0, c, r.get())));
}

// ---- Every sample fit ends with the goodness of fit of its own estimates ---------

namespace {

struct FitCase {
    const char *name;
    std::function<double(const double *, int, double *, double *, double *)> fit;
    double rel_tol;  // how close the estimates come to the drawn law
};

const FitCase kFitCases[] = {
    {"gamma_fit", gamma_fit, 0.05},
    {"gamma_MMfit", gamma_MMfit, 0.08},
    {"gamma_Stacyfit", gamma_Stacyfit, 0.05},
    {"gamma_fit_guess",
     [](const double *d, int n, double *b, double *c, double *l) {
         *c = 1.0;
         return gamma_fit_guess(d, n, b, c, l);
     },
     0.05},
    {"gamma_minc_fit", [](const double *d, int n, double *b, double *c,
                          double *l) { return gamma_minc_fit(d, n, b, c, 0.5, l); },
     0.05},
    {"gamma_minc_opt_fit",
     [](const double *d, int n, double *b, double *c, double *l) {
         *c = 4.0;
         return gamma_minc_opt_fit(d, n, b, c, 0.5, l);
     },
     0.05},
};

}  // namespace

TEST_F(GammaSample, EveryFitRecoversTheLawAndReturnsItsGoodnessOfFit) {
    for (const FitCase &fc : kFitCases) {
        SCOPED_TRACE(fc.name);
        double b = sentinel(), c = sentinel(), logL = sentinel(), chi = 0;
        auto con = capture([&] { chi = fc.fit(d(), n(), &b, &c, &logL); });
        EXPECT_EQ(con.err, "");
        EXPECT_NEAR(b, kScale, fc.rel_tol * kScale);
        EXPECT_NEAR(c, kShape, fc.rel_tol * kShape);
        EXPECT_LT(chi, 3.0);
        // The prepared log density is gamma_lnpdf to the bit.
        vtest::expect_adaptive_goodness_of_fit(v(), b, c, chi, logL, gamma_pdf, gamma_lnpdf, gamma_int);
    }
}

TEST_F(GammaSample, MaximumLikelihoodFitsAgree) {
    double b, c;
    ml(&b, &c);
    EXPECT_NEAR(b * c, mean_of(v()), 1e-13 * mean_of(v()));
    // The root of ln c - psi(c) + logterm = 0.
    EXPECT_NEAR(std::log(c) - gsl_sf_psi(c) + mean_log_of(v()) - std::log(mean_of(v())), 0.0, 1e-13);

    double b1 = sentinel(), c1 = sentinel();
    auto con = capture([&] { gamma_fit_no_stats(d(), n(), &b1, &c1); });
    EXPECT_EQ(con.out + con.err, "");
    double logL, b2, c2 = 0.5, b3, c3;
    gamma_fit_guess(d(), n(), &b2, &c2, &logL);
    gamma_minc_fit(d(), n(), &b3, &c3, 1.0, &logL);
    for (double other : {c1, c2}) EXPECT_NEAR(other, c, 1e-12 * c);
    EXPECT_NEAR(c3, c, 2e-8 * c);  // stops on |fx| < 1e-8 before the last step
    EXPECT_NEAR(b1 * c1, mean_of(v()), 1e-13 * mean_of(v()));
    EXPECT_EQ(b3, mean_of(v()) / c3);
}

TEST_F(GammaSample, EvaluatorOfTheExpectationStep) {
    const double L = mean_log_of(v()), m = mean_of(v());
    double b, c;
    ml(&b, &c);
    // At the maximum-likelihood estimates the shape equation is satisfied.
    double fx = sentinel(), dfx = sentinel();
    evalgammaEM(L, m / c, c, &fx, &dfx);
    EXPECT_NEAR(fx, 0.0, 1e-12);
    EXPECT_EQ(dfx, -gsl_sf_psi_1(c));
    // fx and dfx are the first and second derivatives in c of the mean
    // log-likelihood at fixed scale.
    for (double shape : {0.5, 2.0, 7.0, 20.0}) {
        const double scale = 1.3;
        evalgammaEM(L, scale, shape, &fx, &dfx);
        EXPECT_NEAR(fx, derivative([&](double s) { return mean_loglik(m, L, scale, s); }, shape, 1e-3), 1e-9);
        double fx_of = 0, unused = 0;
        double num_dfx = derivative(
            [&](double s) {
                evalgammaEM(L, scale, s, &fx_of, &unused);
                return fx_of;
            },
            shape, 1e-3);
        EXPECT_NEAR(dfx, num_dfx, 1e-8 * std::fabs(dfx));
    }
}

// ---- Moment, closed-form and fixed-shape fits ------------------------------------

TEST(GammaMomentFits, MethodOfMoments) {
    std::vector<double> v = {0, 4};  // mean 2, unbiased variance 8
    double b = 0, c = 0, logL = 0;
    gamma_MMfit(v.data(), 2, &b, &c, &logL);
    EXPECT_EQ(b, 4.0);
    EXPECT_EQ(c, 0.5);
}

TEST_F(GammaSample, ClosedFormEstimates) {
    double b = 0, c = 0, logL = 0, b2 = 0, c2 = 0;
    gamma_Stacyfit(d(), n(), &b, &c, &logL);
    auto con = capture([&] { gamma_Stacyfit2(d(), n(), &b2, &c2); });
    EXPECT_EQ(con.out + con.err, "");
    EXPECT_NEAR(b2, b, 1e-12 * b);
    EXPECT_NEAR(c2, c, 1e-12 * c);
    // A single value or equal values give 0/0 or an infinite shape, unchanged.
    std::vector<double> one = {2.0};
    gamma_Stacyfit2(one.data(), 1, &b2, &c2);
    EXPECT_TRUE(std::isnan(c2));
}

TEST(GammaMomentFits, FixedUnitShape) {
    std::vector<double> v = {1, 2, 6};
    double b = sentinel(), c = sentinel(), logL = sentinel();
    double chi = gamma1_fit(v.data(), 3, &b, &c, &logL);
    EXPECT_EQ(b, 3.0);
    EXPECT_TRUE(is_sentinel(c));
    vtest::expect_adaptive_goodness_of_fit(v, 3.0, 1.0, chi, logL, gamma_pdf, gamma_lnpdf, gamma_int);

    for (std::vector<double> bad : {std::vector<double>{0, 2, 6}, {1, 2, 0}, {1, -2, 6}})
        vtest::expect_rejected(gamma1_fit, bad, kNotPositive);
}

// ---- gamma_fit_guess ----------------------------------------------------------

TEST_F(GammaSample, GuidedFitFromBelowReachesTheMaximumLikelihoodShape) {
    double b_ml, c_ml;
    ml(&b_ml, &c_ml);
    for (double start : {0.1, 0.5, 2.0}) {
        double b = sentinel(), c = start, logL = sentinel();
        auto con = capture([&] { gamma_fit_guess(d(), n(), &b, &c, &logL); });
        EXPECT_EQ(con.out + con.err, "");
        EXPECT_NEAR(c, c_ml, 1e-12 * c_ml) << start;
        EXPECT_EQ(b, mean_of(v()) / c);
    }
}

TEST_F(GammaSample, GuidedFitStartsAtTheFloor) {
    // Starts at or below 2^-52 all begin there; from so small a shape each
    // pass only doubles it, and 50 passes do not reach the root.
    std::vector<double> shapes;
    for (double start : {0.0, -5.0, kEps}) {
        double b = 0, c = start, logL = 0;
        auto con = capture([&] { gamma_fit_guess(d(), n(), &b, &c, &logL); });
        EXPECT_EQ(con.out, "Newton-Raphson in gamma_fit() bonked, too many iterations: 50\n");
        EXPECT_EQ(b, mean_of(v()) / c);
        shapes.push_back(c);
    }
    EXPECT_TRUE(same_bits(shapes[0], shapes[1]) && same_bits(shapes[0], shapes[2]));
    EXPECT_LT(shapes[0], 0.5);
}

TEST_F(GammaSample, GuidedFitFromFarAboveStopsAtTheFloor) {
    double b = sentinel(), c = 100.0, logL = sentinel();
    auto con = capture([&] { gamma_fit_guess(d(), n(), &b, &c, &logL); });
    EXPECT_EQ(c, kEps);
    EXPECT_EQ(b, mean_of(v()) / kEps);
    EXPECT_EQ(con.out, "");
}

TEST(GammaGuidedFit, EqualValuesAreNotFitted) {
    // |logterm| below 2^-52: the shape would be infinite.  The largest float
    // stands in for it and the scale goes with it, with nothing computed.
    for (const std::vector<double> &v : {std::vector<double>{2.5, 2.5, 2.5}, {0.5}, {1, 1}}) {
        const vtest::FitResult f =
            vtest::expect_unfitted(gamma_fit_guess, v, vtest::unfitted_line("gamma_fit_guess"), 1.0);
        EXPECT_EQ(f.c, kFloatMax);
        EXPECT_EQ(f.b, v[0] / kFloatMax);
        EXPECT_EQ(f.con.out, "");
    }
}

TEST(GammaGuidedFit, SamplesWithoutAFiniteFitAreNotFitted) {
    // Zeros with a shape below 1 (where the passes from the floor stop): the
    // log density is +infinity at each zero.
    vtest::FitResult f = vtest::expect_unfitted(gamma_fit_guess, {0, 1, 2, 3, 4},
                                                vtest::unfitted_logL_line("gamma_fit_guess", false), 0.0);
    EXPECT_LT(f.c, 1.0);
    EXPECT_EQ(f.b, 2.0 / f.c);
    // All zeros, or an infinite datum: the mean logarithm is not a number.
    for (const std::vector<double> &v : {std::vector<double>{0, 0, 0}, {1, INFINITY, 2}}) {
        f = vtest::expect_unfitted(gamma_fit_guess, v, vtest::unfitted_line("gamma_fit_guess"), 1.0);
        EXPECT_TRUE(std::isnan(f.b) && std::isnan(f.c));
    }
}

TEST(GammaGuidedFit, BadData) {
    // A negative value is rejected with nothing written, the start included.
    std::vector<double> v = {1, 2, -0.5};
    double b = sentinel(), c = 2.0, logL = sentinel(), chi = -7;
    auto con = capture([&] { chi = gamma_fit_guess(v.data(), 3, &b, &c, &logL); });
    EXPECT_EQ(chi, -1.0);
    EXPECT_EQ(con.err, kNotPositive);
    EXPECT_TRUE(is_sentinel(b) && is_sentinel(logL));
    EXPECT_EQ(c, 2.0);

    // A zero is accepted: counted in both means, left out of the log sum.
    v = {0, 1, 2, 4, 8};
    c = 1.0;
    con = capture([&] { chi = gamma_fit_guess(v.data(), 5, &b, &c, &logL); });
    EXPECT_EQ(con.out + con.err, "");
    const double logterm = (std::log(2.0) + std::log(4.0) + std::log(8.0)) / 5 - std::log(3.0);
    EXPECT_NEAR(std::log(c) - gsl_sf_psi(c) + logterm, 0.0, 1e-10);
    EXPECT_EQ(b, 3.0 / c);
}

TEST(GammaGuidedFit, NonConvergenceIsReported) {
    std::vector<double> v = {1, NAN, 3};
    double b = 0, c = 1.0, logL = 0;
    auto con = capture([&] { gamma_fit_guess(v.data(), 3, &b, &c, &logL); });
    EXPECT_EQ(con.out, "Newton-Raphson in gamma_fit() bonked, too many iterations: 50\n");
    EXPECT_TRUE(std::isnan(b) && std::isnan(c));
}

// ---- gamma_fit ----------------------------------------------------------------

TEST(GammaFit, NonPositiveDatumIsRejected) {
    for (std::vector<double> v : {std::vector<double>{1, 2, 0, 4}, {0.5, -1}, {3, -INFINITY}})
        vtest::expect_rejected(gamma_fit, v, "\n ERROR345: gamma distributed data must be > 0.0 \n\n", kDoubleMax);
}

TEST(GammaFit, TwoEqualValuesAreTooSimilar) {
    for (double x : {0.25, 7.0}) {
        std::vector<double> v = {x, x};
        double b = sentinel(), c = sentinel(), logL = sentinel(), chi = 0;
        auto con = capture([&] { chi = gamma_fit(v.data(), 2, &b, &c, &logL); });
        EXPECT_EQ(chi, kDoubleMax);
        EXPECT_EQ(con.err, kTooSimilar);
        EXPECT_EQ(c, kDoubleMax);
        EXPECT_EQ(b, kEps);
        EXPECT_TRUE(is_sentinel(logL));
    }
}

TEST(GammaFit, NonConvergenceReport) {
    // A value that is not a number passes the data test and keeps every
    // pass from meeting the stopping tests.
    std::vector<double> v = {1.5, NAN, 3};
    double b = 0, c = 0, logL = 0, chi = 0;
    auto con = capture([&] { chi = gamma_fit(v.data(), 3, &b, &c, &logL); });
    const std::string nan = " *-?nan";
    EXPECT_TRUE(std::regex_match(con.out, std::regex("\n WARNING02: Newton-Raphson failed to converge in gamma_fit\\(\\)\n"
                                                     "  0 1\\.500000\n"
                                                     "  1 -?nan\n"
                                                     "  2 3\\.000000\n"
                                                     "            b             c            fx           dfx"
                                                     "        fx/dfx       logterm\n" +
                                                     nan + " " + nan + " " + nan + " " + nan + " " + nan + " " +
                                                     nan + "\n")))
        << con.out;
    EXPECT_EQ(con.err, "");
    EXPECT_TRUE(std::isnan(b) && std::isnan(c) && std::isnan(chi) && std::isnan(logL));
}

// ---- gamma_fit_no_stats and the posterior-mode fits: shared skeleton ---------------

namespace {

struct NoStatsCase {
    const char *name;
    void (*fit)(const double *, int, double *, double *);
};
const NoStatsCase kNoStatsCases[] = {
    {"gamma_fit_no_stats", gamma_fit_no_stats},
    {"gamma_bayes_fit_no_stats", gamma_bayes_fit_no_stats},
    {"gamma_bayes_ref_fit_no_stats", gamma_bayes_ref_fit_no_stats},
};

}  // namespace

TEST(GammaNoStatsFits, EqualValuesAreTooSimilar) {
    for (const NoStatsCase &fc : kNoStatsCases)
        for (double x : {0.3, 5.0}) {
            SCOPED_TRACE(fc.name);
            std::vector<double> v(7, x);
            double b = sentinel(), c = sentinel();
            auto con = capture([&] { fc.fit(v.data(), 7, &b, &c); });
            EXPECT_EQ(con.err, kTooSimilar);
            EXPECT_EQ(con.out, "");
            EXPECT_EQ(c, kFloatMax);
            EXPECT_EQ(b, mean_of(v) / kFloatMax);
        }
}

TEST(GammaNoStatsDeathTest, BadDataEndTheProcess) {
    const std::string not_positive =
        literal_regex("\n ERROR345: Gamma distributed data must be > 0.0 \n ERROR345: Aborting calculation \n\n");
    struct Bad {
        std::vector<double> data;
        std::string err;
    };
    const Bad bad[] = {
        {{1, 2, 0, 4}, not_positive},
        {{1, -3}, not_positive},
        {{1, -INFINITY}, not_positive},
        {{1, 2, NAN, 0},
         literal_regex("\n ERROR346: Gamma distributed data must be finite(!), data[2] = nan "
                       "\n ERROR346: Aborting calculation \n\n")},
        {{INFINITY, 2},
         literal_regex("\n ERROR346: Gamma distributed data must be finite(!), data[0] = inf "
                       "\n ERROR346: Aborting calculation \n\n")},
    };
    for (const NoStatsCase &fc : kNoStatsCases)
        for (const Bad &x : bad) {
            SCOPED_TRACE(fc.name);
            double b = 0, c = 0;
            EXPECT_EXIT(fc.fit(x.data.data(), size_of(x.data), &b, &c), ::testing::ExitedWithCode(1), x.err);
        }
}

// ---- Posterior-mode fits -------------------------------------------------------

TEST_F(GammaSample, PosteriorModeFit) {
    const double m = mean_of(v());
    double b_ml, c_ml;
    gamma_fit_no_stats(d(), n(), &b_ml, &c_ml);
    double b = sentinel(), c = sentinel();
    auto con = capture([&] { gamma_bayes_fit_no_stats(d(), n(), &b, &c); });
    EXPECT_EQ(con.out + con.err, "");
    EXPECT_NEAR(b * (1 + c), m, 1e-13 * m);
    EXPECT_GT(c, c_ml);  // the prior moves the shape up, whatever the sample size
    // (b, c) is the stationary point of l(b, c) + ln(1/(b sqrt(c psi'(c) - 1))):
    // along b = m/(1 + c) its derivative in c vanishes.
    const double L = mean_log_of(v());
    auto posterior = [&](double s) {
        const double sc = m / (1 + s);
        return mean_loglik(m, L, sc, s) - std::log(sc) - 0.5 * std::log(s * gsl_sf_psi_1(s) - 1);
    };
    const double h = 1e-3 * c;
    const double curvature = (posterior(c + h) - 2 * posterior(c) + posterior(c - h)) / (h * h);
    EXPECT_NEAR(derivative(posterior, c, h) / curvature, 0.0, 1e-9 * c);
}

TEST_F(GammaSample, ReferencePosteriorModeFit) {
    const double S = sum_of(v());
    double b_ml, c_ml;
    gamma_fit_no_stats(d(), n(), &b_ml, &c_ml);
    double b = sentinel(), c = sentinel();
    auto con = capture([&] { gamma_bayes_ref_fit_no_stats(d(), n(), &b, &c); });
    EXPECT_EQ(con.out + con.err, "");
    EXPECT_NEAR(b * (n() * c + 1), S, 1e-13 * S);
    EXPECT_NEAR(c, c_ml, 0.02 * c_ml);
    EXPECT_NEAR(b, b_ml, 0.02 * b_ml);
    // The shape is the stationary point of n l(B, c) - ln sqrt(psi'(c) - 1/c)
    // at the closed-form scale B.
    double B, c_start;
    gamma_Stacyfit2(d(), n(), &B, &c_start);
    const double m = mean_of(v()), L = mean_log_of(v());
    auto posterior = [&](double s) {
        return n() * mean_loglik(m, L, B, s) - 0.5 * std::log(gsl_sf_psi_1(s) - 1 / s);
    };
    const double h = 1e-3 * c;
    const double curvature = (posterior(c + h) - 2 * posterior(c) + posterior(c - h)) / (h * h);
    EXPECT_NEAR(derivative(posterior, c, h) / curvature, 0.0, 1e-9 * c);
}

// ---- Bounded-shape fits ------------------------------------------------------------

TEST_F(GammaSample, BoundedShapeFits) {
    double b_ml, c_ml;
    ml(&b_ml, &c_ml);
    const double m = mean_of(v());
    for (double minc : {0.0, 1.0, 2.0, c_ml + 0.5, 6.0, 30.0}) {
        SCOPED_TRACE(minc);
        double b = sentinel(), c = sentinel(), logL = sentinel();
        gamma_minc_fit(d(), n(), &b, &c, minc, &logL);
        EXPECT_GE(c, minc);
        EXPECT_EQ(b, m / c);
        if (minc < c_ml) {
            EXPECT_NEAR(c, c_ml, 2e-8 * c_ml);  // |fx| < 1e-8 stops before the last step
        } else {
            EXPECT_EQ(c, minc);
        }

        // The fit in s, c = minc + s^2, started above the bound.
        double bo = sentinel(), co = minc + 1.0, logLo = sentinel();
        capture([&] { gamma_minc_opt_fit(d(), n(), &bo, &co, minc, &logLo); });
        if (std::isfinite(co)) {
            EXPECT_GE(co, minc);
        }
        if (minc < c_ml) {
            EXPECT_NEAR(co, c_ml, 2e-8 * c_ml);
        }
    }
}

TEST(GammaBoundedFits, NegativeDatumIsRejectedZeroIsAccepted) {
    std::vector<double> v = {1, -2, 3};
    for (auto fit : {gamma_minc_fit, gamma_minc_opt_fit}) {
        double b = sentinel(), c = 2.0, logL = sentinel(), chi = 0;
        auto con = capture([&] { chi = fit(v.data(), 3, &b, &c, 0.5, &logL); });
        EXPECT_EQ(chi, -1.0);
        EXPECT_EQ(con.err, kNotPositive);
        EXPECT_EQ(con.out, "");
        EXPECT_TRUE(is_sentinel(b) && is_sentinel(logL));
        EXPECT_EQ(c, 2.0);
    }
    std::vector<double> z = {0, 1, 2, 4, 8};
    const double logterm = (std::log(2.0) + std::log(4.0) + std::log(8.0)) / 5 - std::log(3.0);
    double b = 0, c = 0, logL = 0;
    gamma_minc_fit(z.data(), 5, &b, &c, 0.01, &logL);
    EXPECT_NEAR(std::log(c) - gsl_sf_psi(c) + logterm, 0.0, 1e-8);
}

// The table of the fit in s: one line before the passes and one for each pass
// that changed s, each with the new s and the fx, dfx that made the step.
TEST_F(GammaSample, BoundedFitInSPrintsItsPasses) {
    const double minc = 1.0, m = mean_of(v()), L = mean_log_of(v());
    double b = 0, c = 3.0, logL = 0;
    auto con = capture([&] { gamma_minc_opt_fit(d(), n(), &b, &c, minc, &logL); });
    std::istringstream lines(con.out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_TRUE(std::regex_match(line, std::regex(" 1\\.414214e\\+00  0\\.000000e\\+00  0\\.000000e\\+00 +-?nan")))
        << line;
    auto f = [&](double s) {
        const double shape = s * s + minc;
        return std::log(shape) - gsl_sf_psi(shape) + L - std::log(m);
    };
    double s_prev = std::sqrt(3.0 - minc);
    int rows = 0;
    while (std::getline(lines, line)) {
        double s, fx, dfx, q;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf %lf", &s, &fx, &dfx, &q), 4) << line;
        // The printed s carries seven digits.
        EXPECT_NEAR(fx, f(s_prev), 1e-6 * (std::fabs(fx) + std::fabs(dfx * s_prev)));
        EXPECT_NEAR(dfx, derivative(f, s_prev, 1e-4), 1e-6 * std::fabs(dfx));
        EXPECT_NEAR(s, s_prev - fx / dfx, 1e-6 * s);
        s_prev = s;
        ++rows;
    }
    EXPECT_GE(rows, 2);
    EXPECT_LE(rows, 6);  // a few passes
    EXPECT_NEAR(c, s_prev * s_prev + minc, 1e-6 * c);
}

// ---- Histogram fit ---------------------------------------------------------------

namespace {

// The moment estimates of a histogram, weighted by the counts, divisor W.
void histogram_moments(const std::vector<double> &x, const std::vector<double> &w, double *b, double *c) {
    double sw = 0, sx = 0, ss = 0;
    for (double wi : w) sw += wi;
    for (std::size_t i = 0; i < x.size(); ++i) sx += x[i] * w[i];
    const double m = sx / sw;
    for (std::size_t i = 0; i < x.size(); ++i) ss += w[i] * (x[i] - m) * (x[i] - m);
    *b = (ss / sw) / m;
    *c = m * m / (ss / sw);
}

std::string fixed(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", v);
    return std::regex_replace(buf, std::regex("[.]"), "\\.");
}

}  // namespace

TEST_F(GammaSample, HistogramOfUnitCountsIsFittedAsASample) {
    std::vector<double> x(v().begin(), v().begin() + 400), w(400, 1.0);
    double b_ml, c_ml, logL_ml;
    gamma_fit(x.data(), 400, &b_ml, &c_ml, &logL_ml);
    const vtest::FitResult r = vtest::run_histfit(gamma_histfit, x, w);
    const double b = r.b, c = r.c;
    EXPECT_NEAR(c, c_ml, 1e-7 * c_ml);
    EXPECT_EQ(b, mean_of(x) / c);
    // Four trace lines, the moment start and the result, before chi_sqr_hist's own.
    double b0, c0;
    histogram_moments(x, w, &b0, &c0);
    const std::string at = "\\n!SCREAMF! [^:]+:[0-9]+:";
    EXPECT_TRUE(std::regex_match(r.con.err, std::regex(at + "\\*b= " + fixed(b0) + at + "\\*c= " + fixed(c0) + at +
                                                       "\\*b= " + fixed(b) + at + "\\*c= " + fixed(c) + at +
                                                       "norm= 400\\.000000")))
        << r.con.err;
    vtest::expect_histogram_goodness_of_fit(r, x, w, gamma_pdf, gamma_lnpdf, gamma_int);
}

TEST(GammaHistFit, NegativePositionFallsBackToTheMoments) {
    // The logarithm of -1 enters the weighted log sum even with a count of 0.
    std::vector<double> x = {1, 2, 4, -1}, w = {1, 2, 1, 0};
    double b = sentinel(), c = sentinel(), logL = sentinel();
    capture([&] { gamma_histfit(x.data(), w.data(), 4, &b, &c, &logL); });
    double b0, c0;
    histogram_moments(x, w, &b0, &c0);
    EXPECT_EQ(b, b0);
    EXPECT_EQ(c, c0);
}
