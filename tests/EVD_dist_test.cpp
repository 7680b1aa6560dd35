// The extreme value family: operation set, the rate equation, and the fit
// with its Newton steps, bracketing and bisection.
#include <gsl/gsl_randist.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit_checks.h"
#include "likelihood_checks.h"
#include "reference_tables.h"
#include "test_support.h"
#include "velmora.h"

using vtest::capture;
using vtest::is_sentinel;
using vtest::same_bits;
using vtest::sentinel;

namespace {

constexpr double kLoc = 1.0, kRate = 2.0;

// The largest-extreme-value log-likelihood in the test's own terms.
double loglik(const std::vector<double> &v, double mu, double lambda) {
    double s = 0;
    for (double x : v) {
        const double y = lambda * (x - mu);
        s += std::log(lambda) - y - std::exp(-y);
    }
    return s;
}

void rate_equation(const std::vector<double> &v, double lambda, double *f, double *df) {
    Lawless416(v.data(), static_cast<int>(v.size()), lambda, f, df);
}

// The moment start pi / (sqrt 6 sd) of the rate.
double moment_rate(const std::vector<double> &v) {
    const double n = static_cast<double>(v.size());
    double sum = 0, ss = 0;
    for (double x : v) sum += x;
    for (double x : v) ss += (x - sum / n) * (x - sum / n);
    return 3.141592653589793 / (2.449489742783178 * std::sqrt(ss / (n - 1.0)));
}

// The written Newton steps on the rate equation from the moment start, with
// the sums e^(-lambda x) as they stand; 0 when they do not converge.
double written_newton_rate(const std::vector<double> &v) {
    const double n = static_cast<double>(v.size());
    double lambda = moment_rate(v);
    for (int i = 0; i < 200; ++i) {
        double s = 0, e = 0, xe = 0, x2e = 0;
        for (double x : v) {
            const double w = std::exp(-lambda * x);
            s += x;
            e += w;
            xe += x * w;
            x2e += x * (x * w);
        }
        const double f = xe / e + (1 / lambda - s / n);
        if (std::fabs(f) < 1e-8) return lambda;
        lambda = lambda - f / (xe * xe / (e * e) - x2e / e - 1 / (lambda * lambda));
        if (lambda <= 0) lambda = 1e-16;
    }
    return 0;
}

}  // namespace

TEST(EVDOperations, DensityAndTails) {
    const double b = kLoc, c = kRate;
    for (double cc : {0.5, 2.0, 7.0}) {
        EXPECT_NEAR(EVD_cdf(b, b, cc), std::exp(-1.0), 1e-16);
        EXPECT_NEAR(EVD_sdf(b, b, cc), 1 - std::exp(-1.0), 1e-16);
    }
    for (double x : {-1.0, 0.3, 1.0, 2.5, 6.0}) {
        const double y = c * (x - b);
        const double ref = c * std::exp(-y - std::exp(-y));
        EXPECT_NEAR(EVD_pdf(x, b, c), ref, 1e-14 * ref);
        EXPECT_NEAR(EVD_lnpdf(x, b, c), std::log(ref), 1e-13);
        EXPECT_NEAR(EVD_cdf(x, b, c), std::exp(-std::exp(-y)), 1e-15);  // P(X <= x)
        EXPECT_EQ(EVD_cdf(x, b, c) + EVD_sdf(x, b, c), 1.0);
        for (double z : {x, x + 0.5}) {
            EXPECT_EQ(EVD_int(x, z, b, c), EVD_sdf(x, b, c) - EVD_sdf(z, b, c));
            EXPECT_NEAR(EVD_int(x, z, b, c), EVD_cdf(z, b, c) - EVD_cdf(x, b, c), 1e-15);
        }
    }
    vtest::Rng r(4), ref(4);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(EVD_dev(kLoc, kRate, r.get()), kLoc - std::log(-std::log(gsl_rng_uniform(ref.get()))) / kRate);
}

TEST(EVDRateEquation, IsTheProfileScoreWithItsDerivative) {
    const std::vector<double> v = vtest::draw(EVD_dev, kLoc, kRate, 500);
    for (double lambda : {0.8, 2.0, 3.5}) {
        double f, df;
        rate_equation(v, lambda, &f, &df);
        long double s = 0, e = 0, xe = 0, x2e = 0;
        for (double x : v) {
            const long double w = std::exp(-(long double)lambda * x);
            s += x;
            e += w;
            xe += x * w;
            x2e += x * x * w;
        }
        EXPECT_NEAR(f, double(xe / e + 1 / (long double)lambda - s / v.size()), 1e-13);
        EXPECT_NEAR(df, double(xe * xe / (e * e) - x2e / e - 1 / ((long double)lambda * lambda)), 1e-12);
        const double h = 1e-6;
        double fp, fm, dd;
        rate_equation(v, lambda + h, &fp, &dd);
        rate_equation(v, lambda - h, &fm, &dd);
        EXPECT_NEAR(df, (fp - fm) / (2 * h), 1e-6 * std::fabs(df));
    }
}

TEST(EVDFit, RecoversTheLawAtTheMaximumLikelihood) {
    const std::vector<double> v = vtest::draw(EVD_dev, kLoc, kRate, 4000, 17);
    const int n = static_cast<int>(v.size());
    const vtest::FitResult r = vtest::expect_maximum_likelihood_fit(
        {EVD_fit, EVD_pdf, EVD_lnpdf, EVD_int}, v, kLoc, kRate, 0.05, 0.1,
        [&](double m, double l) { return loglik(v, m, l); }, 0.0, 1.0);
    const double b = r.b, c = r.c;
    // The rate is a root of the rate equation, the location its closed form.
    double f, df, e = 0;
    rate_equation(v, c, &f, &df);
    EXPECT_LT(std::fabs(f), 1e-8);
    for (double x : v) e += std::exp(-c * x);
    EXPECT_TRUE(same_bits(b, std::log(n / e) / c));
    EXPECT_TRUE(same_bits(c, written_newton_rate(v)));
}

TEST(EVDFit, DataFarFromZeroFitAsTheirShiftedCopy) {
    // 100 values near 299 800 with a spread of about 80: at the moment rate
    // every e^(-lambda x) underflows to 0.  The fit is that of the data less
    // 299 000, shifted back.
    const double rate = 3.141592653589793 / (2.449489742783178 * 80);
    const std::vector<double> v =
        vtest::draw_from([=](const gsl_rng *r) { return 299800 + gsl_ran_gumbel1(r, rate, 1); }, 100, 3);
    double e = 0;
    for (double x : v) e += std::exp(-moment_rate(v) * x);
    ASSERT_EQ(e, 0.0);
    std::vector<double> shifted = v;
    for (double &x : shifted) x -= 299000;
    ASSERT_NE(written_newton_rate(shifted), 0.0);

    const vtest::FitResult r = vtest::run_fit(EVD_fit, v), s = vtest::run_fit(EVD_fit, shifted);
    EXPECT_EQ(r.con.out + r.con.err, "");
    EXPECT_NEAR(r.b, s.b + 299000, 1e-6);
    EXPECT_NEAR(r.c, s.c, 1e-9 * s.c);
    EXPECT_NEAR(r.logL, s.logL, 1e-9 * std::fabs(s.logL));
    double f, df;
    rate_equation(v, r.c, &f, &df);
    EXPECT_LT(std::fabs(f), 1e-8);
    vtest::expect_adaptive_goodness_of_fit(r, v, EVD_pdf, EVD_lnpdf, EVD_int);
    vtest::expect_reaches_maximum(
        r.logL, [&](double m, double l) { return loglik(v, m, l); }, 299850, 0.02, 10, 0.002, 1e-9 * std::fabs(r.logL));
}

TEST(EVDFit, FailuresReportAndLeaveTheEstimates) {
    const char newton[] = "\n EVD_fit(): Newton/Raphson failed; switching to bisection ";
    struct {
        std::vector<double> sample;
        std::string message;
    } cases[] = {
        // One datum: every evaluation is NaN; the upward bracket ends at once
        // and the bisection runs out.
        {{2.5}, std::string(newton) + "\n ERROR124: EVD_fit(): bisection bit it too "},
        // Equal values: an infinite starting rate, and the bracket's upper
        // end is beyond 100 at its first step.
        {{1.0, 1.0, 1.0}, std::string(newton) + "\n ERROR124: EVD_fit(): failed to bracket root "},
    };
    for (const auto &t : cases) {
        std::vector<double> v = t.sample;
        double b = sentinel(), c = sentinel(), logL = sentinel(), chi = 0;
        auto con = capture([&] { chi = EVD_fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL); });
        EXPECT_EQ(chi, -1.0);
        EXPECT_EQ(con.err, t.message);
        EXPECT_EQ(con.out, "");
        EXPECT_TRUE(is_sentinel(b) && is_sentinel(c) && is_sentinel(logL));
    }
}

// Eleven equal values and one beside them: a spread of 6e-8 gives a starting
// rate of 2e7, Newton's method fails, and the bracket is searched downwards
// from there (by steps of 0.1 this took 2e8 passes over the data).  The fit
// ends at a rate whose equation meets the fit's tolerance.
TEST(EVDFit, BracketFromAFarStartEnds) {
    std::vector<double> v(12, 0.00015318393707275391);
    v[3] = 0.00015296041965484619;
    double b = 0, c = 0, logL = 0, chi = 0;
    auto con = capture([&] { chi = EVD_fit(v.data(), 12, &b, &c, &logL); });
    EXPECT_EQ(con.err, "\n EVD_fit(): Newton/Raphson failed; switching to bisection ");
    EXPECT_TRUE(std::isfinite(chi) && std::isfinite(b) && std::isfinite(logL));
    ASSERT_GT(c, 1e3);
    double f = NAN, df = NAN;
    Lawless416(v.data(), 12, c, &f, &df);
    EXPECT_LT(std::fabs(f), 1e-8);
}

TEST(EVDOperations, WrittenDensityKeptAtOrdinaryInputs) {
    for (double c : {0.5, 2.0})
        for (double x : {-1.0, 0.3, 1.0, 2.5, 6.0}) {
            const double a = -c * (x - kLoc), ea = std::exp(a);
            EXPECT_EQ(EVD_pdf(x, kLoc, c), (c * ea) * std::exp(-ea)) << x << " " << c;
            EXPECT_EQ(EVD_lnpdf(x, kLoc, c), std::log(c) + a - ea) << x << " " << c;
        }
}

TEST(EVDOperations, AgreesWithHighPrecisionValuesFarOut) {
    // tests/data/EVD_reference.py: a = -c (x - b) from -1000 to 1000, rates
    // from 1e-10 to 1e200.  Where e^a is large the density is exp(-e^a),
    // conditioned by e^a itself: at e^a = 665 the rounding of a alone is
    // worth 1300 ulps, at e^a = 8e307 a relative 8e-14 of the log density.
    const vtest::Operations ops = {EVD_dev, EVD_pdf, EVD_lnpdf, EVD_cdf, EVD_sdf, EVD_int, nullptr, EVD_fit};
    vtest::expect_reference_table("EVD_reference.txt", ops, {{"pdf", 2048}, {"lnpdf", 512}});
}
