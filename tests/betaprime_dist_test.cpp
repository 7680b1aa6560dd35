// The beta prime family: operation set and the maximum-likelihood fit.
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_sf_gamma.h>
#include <gsl/gsl_sf_psi.h>
#include <gsl/gsl_errno.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "beta_reference_checks.h"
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

// ---- Large shapes ---------------------------------------------------------------

namespace {
// d ln g / d ln x = (a - 1) - (a + b) x / (1 + x).
double betaprime_dlnf(double x, double a, double b) { return (a - 1) - (a + b) * x / (1 + x); }
}  // namespace

TEST(BetaprimeLargeShapes, AgreesWithTheReferenceTable) {
    // Measured: densities within 4.5 units; the distribution function 97.8
    // (a deep tail of the gamma limit at shapes 1000 and 539).
    vtest::expect_reference_table(
        {"betaprime_reference.txt", betaprime_pdf, betaprime_lnpdf, betaprime_cdf, betaprime_dlnf}, 10, 150);
}

TEST(BetaprimeLargeShapes, ReportedPointsAndDirectFormsBelowAShapeOf100) {
    gsl_error_handler_t *previous = gsl_set_error_handler_off();  // GSL's own values, some near underflow
    // The two powers underflow (0) or overflow against each other (NaN), and
    // the F distribution function is NaN at huge shapes.
    EXPECT_NEAR(betaprime_pdf(10, 300, 30), 0.20775766456809503251, 1e-14 * 0.2078);
    EXPECT_NEAR(betaprime_pdf(171, 171, 1), 0.0021450726666302216546, 1e-14 * 0.002145);
    EXPECT_NEAR(betaprime_cdf(0.9999999999999986, 1e8, 1e8), 0.49999999999592855428, 1e-15);
    EXPECT_EQ(betaprime_pdf(INFINITY, 300, 30), 0.0);
    EXPECT_EQ(betaprime_cdf(INFINITY, 300, 30), 1.0);
    // Below a shape of 100 the written formulas to the last bit.
    for (double b : {0.5, 2.5, 30.0, 99.0})
        for (double c : {0.7, 4.0, 99.5})
            for (double x : {1e-5, 0.2, 1.0, 7.5}) {
                const double pdf = std::pow(x, b - 1) * std::pow(1 + x, -b - c) / gsl_sf_beta(b, c);
                const double lnpdf = (b - 1) * std::log(x) - gsl_sf_lnbeta(b, c) + (-b - c) * std::log(1 + x);
                if (std::isnormal(pdf)) {
                    EXPECT_TRUE(same_bits(betaprime_pdf(x, b, c), pdf)) << b << " " << c << " " << x;
                }
                EXPECT_TRUE(same_bits(betaprime_lnpdf(x, b, c), lnpdf)) << b << " " << c << " " << x;
                EXPECT_TRUE(same_bits(betaprime_cdf(x, b, c), gsl_cdf_fdist_P(c * x / b, 2 * b, 2 * c)))
                    << b << " " << c << " " << x;
            }
    gsl_set_error_handler(previous);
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

TEST(BetaprimeFit, HugeShapesKeepTheLogLikelihoodAccurate) {
    // 100 values near 3e5 with a spread near 100: the shapes come out near
    // 2e12 and 7e6, where the log density's products (b - 1) ln x and
    // (b + c) ln(1 + x) reach 2.5e13 and cancel to a few units.
    const std::vector<double> v =
        vtest::draw_from([](const gsl_rng *r) { return gsl_ran_weibull(r, 3e5, 3800); }, 100, 1);
    // The log-likelihood with terms of the size of the result, in long double.
    auto loglik = [&](double a, double b) {
        long double s = 0;
        for (double x : v)
            s += -a * std::log1p(1.0L / x) - std::log((long double)x) - b * std::log1p((long double)x);
        return double(s - 100 * (long double)gsl_sf_lnbeta(a, b));
    };
    const vtest::FitResult f = fit(v);
    EXPECT_EQ(f.con.out, start_lines(v));
    EXPECT_EQ(f.con.err, "");
    ASSERT_GT(f.b, 1e12);
    // The log density itself keeps its digits at such shapes, and so does the
    // fit's sum.
    const double accurate = loglik(f.b, f.c);
    EXPECT_NEAR(dist_logL(betaprime_lnpdf, f.b, f.c, v.data(), 100), accurate, 1e-5);
    EXPECT_NEAR(f.logL, accurate, 1e-5);
    // The solver meets its tolerance 1e-9 on the equations at the moment
    // start, which leaves the estimate about 0.002 below the maximum.  (The
    // maximiser walks the ridge alpha = r beta in r and beta.)
    vtest::expect_reaches_maximum(
        f.logL, [&](double r, double b) { return loglik(r * b, b); }, f.b / f.c, f.c, 1e-3 * f.b / f.c, 0.01 * f.c,
        0.003);
}

TEST(BetaprimeFit, MomentStartOfValuesWhoseMeanCubedOverflows) {
    // Values near 3e110: m^3 overflows, the starting alpha (m^2 + m^3)/v + m
    // is formed as (m / sqrt v)^2 (1 + m) + m instead.
    std::vector<double> v =
        vtest::draw_from([](const gsl_rng *r) { return gsl_ran_weibull(r, 3e5, 3800); }, 100, 1);
    for (double &x : v) x *= 1e105;
    const vtest::FitResult f = fit(v);
    EXPECT_EQ(f.con.out.find("inf"), std::string::npos) << f.con.out;
    EXPECT_EQ(f.con.out.find("nan"), std::string::npos) << f.con.out;
    EXPECT_GT(f.b, 1e100);
    EXPECT_TRUE(std::isfinite(f.b) && std::isfinite(f.c) && std::isfinite(f.logL));
}

TEST(BetaprimeFit, OrdinaryShapesSumTheLogDensityAsWritten) {
    const std::vector<double> v = vtest::draw(betaprime_dev, kA, kB, 3000, 9);
    const vtest::FitResult f = fit(v);
    EXPECT_TRUE(same_bits(f.logL, dist_logL(betaprime_lnpdf, f.b, f.c, v.data(), 3000)));
}

TEST(BetaprimeOperations, DensityIsZeroAtInfinity) {
    // Where x^(b - 1) (1 + x)^(-b - c) would be infinity times 0.
    for (double b : {0.5, 2.0, 30.0}) EXPECT_EQ(betaprime_pdf(INFINITY, b, 3), 0.0) << b;
}
