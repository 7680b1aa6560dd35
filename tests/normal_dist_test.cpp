// The normal family: operation set, closed-form fit, weighted fit and
// mixture starting values.
#include <gsl/gsl_randist.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fit_checks.h"
#include "operation_set_checks.h"
#include "test_support.h"
#include "velmora.h"

using vtest::is_sentinel;
using vtest::run_fit;
using vtest::same_bits;
using vtest::sentinel;

namespace {

const vtest::Operations kNormal = {normal_dev, normal_pdf, normal_lnpdf, normal_cdf,
                                   normal_sdf, normal_int, normal_logL,  normal_fit};

// The textbook normal density with mean mu and variance var.
double density(double x, double mu, double var) {
    return std::exp(-(x - mu) * (x - mu) / (2 * var)) / std::sqrt(2 * M_PI * var);
}

// Tabulated upper tail probabilities Q(z) = 1 - Phi(z) of the standard normal.
struct Tail {
    double z, q;
};
const Tail kTails[] = {
    {0.0, 0.5},
    {1.0, 0.15865525393145705},
    {1.96, 0.024997895148220435},
    {3.0, 0.0013498980316300946},
    {6.0, 9.865876450376981e-10},
    {7.0, 1.279812543885835e-12},
    {10.0, 7.619853024160527e-24},
};

const double kSqrt2 = std::sqrt(2.0);

// erf and erfc as the library computes them at run time (a call with
// constant arguments may be folded by the compiler, correctly rounded).
double erf_at(double z) {
    volatile double v = z;
    return std::erf(v);
}
double erfc_at(double z) {
    volatile double v = z;
    return std::erfc(v);
}

}  // namespace

TEST(NormalOperations, DensityAgainstTheFormula) {
    for (double var : {0.25, 1.0, 9.0})
        for (double x : {-4.0, -0.5, 1.5, 2.0, 7.0}) {
            const double mu = 1.5, ref = density(x, mu, var);
            EXPECT_NEAR(normal_pdf(x, mu, var), ref, 1e-15 * ref) << x << " " << var;
            EXPECT_NEAR(normal_lnpdf(x, mu, var), std::log(ref), 1e-14) << x << " " << var;
        }
    EXPECT_EQ(normal_pdf(1.5, 1.5, 1.0), 1 / std::sqrt(2 * M_PI));
}

TEST(NormalOperations, ZeroVariance) {
    EXPECT_EQ(normal_pdf(3, 3, 0), 1.0);
    EXPECT_EQ(normal_pdf(2.9, 3, 0), 0.0);
    EXPECT_EQ(normal_pdf(-0.0, 0.0, 0), 1.0);
    // No special case in the log density: at x = b it is 0/0.
    EXPECT_TRUE(std::isnan(normal_lnpdf(3, 3, 0)));
    EXPECT_TRUE(std::isnan(normal_lnpdf(2.9, 3, 0)));  // infinity minus infinity
    // A negative variance gives NaN.
    EXPECT_TRUE(std::isnan(normal_pdf(1, 0, -1)));
    EXPECT_TRUE(std::isnan(normal_lnpdf(1, 0, -1)));
}

TEST(NormalOperations, TailsAgainstTabulatedValues) {
    const double mu = -2.0, var = 4.0, sd = 2.0;
    for (const Tail &t : kTails) {
        const double x = mu + t.z * sd;
        // Relative accuracy in both tails, to the rounding of the argument
        // (amplified by z^2) and of erf/erfc.
        const double rel = 1e-15 * (1 + t.z * t.z);
        EXPECT_NEAR(normal_sdf(x, mu, var), t.q, rel * t.q) << t.z;
        EXPECT_NEAR(normal_cdf(x, mu, var), 1 - t.q, 2.3e-16) << t.z;
        const double lower = mu - t.z * sd;
        // Below the mean the cdf is 1 + erf: accurate to 1e-16 absolute only.
        EXPECT_NEAR(normal_cdf(lower, mu, var), t.q, std::max(rel * t.q, 1.2e-16)) << t.z;
        EXPECT_NEAR(normal_sdf(lower, mu, var), 1 - t.q, 2.3e-16) << t.z;
    }
}

TEST(NormalOperations, IntervalPicksTheSideOfTheMidpoint) {
    // Far in the upper tail the erfc difference stays accurate to the last
    // digits, where 1 - Phi differences would have lost them.
    const double q67 = 9.865876450376981e-10 - 1.279812543885835e-12;
    EXPECT_NEAR(normal_int(6, 7, 0, 1), q67, 5e-14 * q67);
    EXPECT_TRUE(same_bits(normal_int(6, 7, 0, 1), (erfc_at(6 / kSqrt2) - erfc_at(7 / kSqrt2)) * 0.5));
    // The mirror interval below the mean takes the erf difference, which
    // keeps only the absolute accuracy of erf near -1.
    EXPECT_TRUE(same_bits(normal_int(-7, -6, 0, 1), (erf_at(-6 / kSqrt2) - erf_at(-7 / kSqrt2)) * 0.5));
    EXPECT_NEAR(normal_int(-7, -6, 0, 1), q67, 1e-6 * q67);
    // An interval centred on the mean takes the erfc side.
    EXPECT_TRUE(same_bits(normal_int(-1, 1, 0, 1), (erfc_at(-1 / kSqrt2) - erfc_at(1 / kSqrt2)) * 0.5));
    EXPECT_NEAR(normal_int(-1, 1, 0, 1), 1 - 2 * 0.15865525393145705, 1e-15);
    // Interior intervals of a shifted, scaled law.
    for (double x : {-3.0, 0.5, 2.0})
        for (double y : {x, x + 0.25, x + 4})
            EXPECT_NEAR(normal_int(x, y, 1, 2.25), normal_cdf(y, 1, 2.25) - normal_cdf(x, 1, 2.25), 1e-15);
    EXPECT_TRUE(std::isnan(normal_int(NAN, 1, 0, 1)));
}

TEST(NormalOperations, LogLIsMinusTheEntropy) {
    for (double var : {0.01, 1.0, 50.0}) EXPECT_NEAR(normal_logL(3, var), -0.5 * std::log(2 * M_PI * M_E * var), 1e-15);
    EXPECT_EQ(normal_logL(0, 1), -1.4189385332046727);
}

TEST(NormalOperations, DeviatesFromTheZigguratGenerator) {
    vtest::Rng r(5), ref(5);
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(same_bits(normal_dev(1.5, 4, r.get()), 1.5 + gsl_ran_gaussian_ziggurat(ref.get(), 2.0)));
    std::vector<double> v = vtest::draw(normal_dev, -3, 0.25, 100000);
    double s = 0, ss = 0;
    for (double x : v) s += x;
    const double m = s / v.size();
    for (double x : v) ss += (x - m) * (x - m);
    EXPECT_NEAR(m, -3, 0.005);
    EXPECT_NEAR(ss / v.size(), 0.25, 0.005);
}

// ---- Fits -------------------------------------------------------------------

TEST(NormalFit, SmallSample) {
    std::vector<double> v = {1, 2, 3};
    vtest::FitResult r = run_fit(normal_fit, v);
    EXPECT_EQ(r.b, 2.0);
    EXPECT_EQ(r.c, 2.0 / 3.0);
    vtest::expect_adaptive_goodness_of_fit(r, v, normal_pdf, normal_lnpdf, normal_int);
    EXPECT_NEAR(r.logL,
                std::log(density(1, 2, 2.0 / 3)) + std::log(density(2, 2, 2.0 / 3)) + std::log(density(3, 2, 2.0 / 3)),
                1e-14);
}

TEST(NormalFit, SingleDatumHasZeroVarianceAndNaNGoodness) {
    vtest::FitResult r = run_fit(normal_fit, {4.5});
    EXPECT_EQ(r.b, 4.5);
    EXPECT_EQ(r.c, 0.0);
    EXPECT_TRUE(std::isnan(r.chi));  // the one bin's probability is 0/0
    EXPECT_TRUE(std::isnan(r.logL));
    EXPECT_EQ(r.con.err, "");
}

TEST(NormalFit, VarianceIsCorrectedForTheRoundingOfTheMean) {
    // Values whose mean is not representable: the correction term makes the
    // variance the exact one (divisor num) to the last bits.
    std::vector<double> v = {1e8 + 0.1, 1e8 + 0.2, 1e8 + 0.4, 1e8 + 0.7, 1e8 + 0.9, 1e8 + 1.3};
    long double s = 0, ss = 0;
    for (double x : v) s += x;
    const long double m = s / v.size();
    for (double x : v) ss += (x - m) * (x - m);
    vtest::FitResult r = run_fit(normal_fit, v);
    EXPECT_NEAR(r.c, static_cast<double>(ss / v.size()), 1e-8);
}

TEST(NormalFit, RecoversTheParametersOfDrawnData) {
    const vtest::FitResult r = vtest::expect_fit_recovers(kNormal, 1.5, 4.0, 0.05, 0.1);
    EXPECT_NEAR(r.logL / 20000, normal_logL(1.5, 4.0), 0.02);
}

TEST(NormalFitW, WeightedMeanAndVariance) {
    std::vector<double> v = {1, 2, 3, 7};
    struct Case {
        std::vector<double> w;
        double b, c;
    } cases[] = {
        {{1, 1, 1, 1}, 13.0 / 4, (5.0625 + 1.5625 + 0.0625 + 14.0625) / 4},
        {{2, 2, 2, 2}, 13.0 / 4, (5.0625 + 1.5625 + 0.0625 + 14.0625) / 4},  // divisor: the weight sum
        {{1, 0, 0, 1}, 4.0, 9.0},
        {{0.5, 0.25, 0.25, 0}, 1.75, (0.5 * 0.5625 + 0.25 * 0.0625 + 0.25 * 1.5625) / 1.0},
    };
    for (const Case &k : cases) {
        double b = sentinel(), c = sentinel(), logL = sentinel();
        EXPECT_EQ(normal_fit_w(v.data(), 4, k.w.data(), &b, &c, &logL), 1.0);
        EXPECT_DOUBLE_EQ(b, k.b);
        EXPECT_DOUBLE_EQ(c, k.c);
        EXPECT_TRUE(is_sentinel(logL));  // no goodness of fit
    }
    // Unit weights give the mean of the plain fit.
    std::vector<double> d = vtest::draw(normal_dev, 0.3, 2.0, 1000), w(1000, 1.0);
    double b = 0, c = 0, logL = 0, fb = 0, fc = 0, flogL = 0;
    normal_fit_w(d.data(), 1000, w.data(), &b, &c, &logL);
    normal_fit(d.data(), 1000, &fb, &fc, &flogL);
    EXPECT_EQ(b, fb);
    EXPECT_NEAR(c, fc, 1e-14);
}

TEST(NormalInitMixParams, MeansSpreadOverFourStandardDeviations) {
    // Mean 0 and variance 1 with divisor num.
    std::vector<double> v = {-1, 1};
    double b[3], c[3];
    auto con = vtest::capture([&] { normal_init_mix_params(v.data(), 2, 3, b, c); });
    const double eb[] = {-1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b[i], eb[i]) << i;
        EXPECT_EQ(c[i], 1.0 / 3) << i;
    }
    EXPECT_EQ(con.out, "");
    EXPECT_EQ(con.err, "");
    // One component sits at the mean with the whole variance; with mean 5
    // and variance 4, four components are spread by 8/5.
    std::vector<double> w = {3, 7};
    double b1, c1, b4[4], c4[4];
    normal_init_mix_params(w.data(), 2, 1, &b1, &c1);
    EXPECT_EQ(b1, 5.0);
    EXPECT_EQ(c1, 4.0);
    normal_init_mix_params(w.data(), 2, 4, b4, c4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(b4[i], 1 + 1.6 * (i + 1)) << i;
        EXPECT_EQ(c4[i], 1.0) << i;
    }
}
