// The von Mises family: density and its Bessel-series distribution function,
// both generators, the concentration equations and the two-stage fit.
#include <gtest/gtest.h>
#include <gsl/gsl_sf_bessel.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fit_checks.h"
#include "iteration_samples.h"
#include "sample_summaries.h"
#include "test_support.h"
#include "velmora.h"

using vtest::capture;
using vtest::size_of;

namespace {

constexpr double kTwoPi = 6.283185307179586;

double density(double x, double mu, double kappa) {
    return std::exp(kappa * std::cos(x - mu)) / (kTwoPi * gsl_sf_bessel_I0(kappa));
}

// Mean resultant length and mean direction (in [0, 2 pi)) of angles.
struct Circular {
    double length, direction;
};
Circular circular(const std::vector<double> &v) {
    double c = 0, s = 0;
    for (double x : v) {
        c += std::cos(x);
        s += std::sin(x);
    }
    double d = std::atan2(s, c);
    if (d < 0) d += kTwoPi;
    return {std::hypot(c, s) / v.size(), d};
}

// The distance between two directions on the circle.
double arc(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), kTwoPi);
    return std::fmin(d, kTwoPi - d);
}

// The cdf with its trace captured.
double quiet_cdf(double x, double mu, double kappa) {
    double v = 0;
    capture([&] { v = vonmises_cdf(x, mu, kappa); });
    return v;
}

}  // namespace

TEST(VonMisesOperations, DensityAndLogDensity) {
    for (double x : {-4.0, 0.0, 1.0, 3.0, 100.0}) {
        for (double kappa : {0.0, 1e-9, -2.0}) {
            EXPECT_EQ(vonmises_pdf(x, 0.7, kappa), 0.15915494309189535);
            EXPECT_EQ(vonmises_lnpdf(x, 0.7, kappa), -1.8378770664093453);
        }
        for (double kappa : {0.5, 2.0, 50.0, 650.0}) {
            const double ref = density(x, 0.7, kappa);
            EXPECT_NEAR(vonmises_pdf(x, 0.7, kappa), ref, 1e-13 * ref) << x << " " << kappa;
            EXPECT_NEAR(vonmises_lnpdf(x, 0.7, kappa), std::log(ref), 1e-12 * std::fmax(1, std::fabs(std::log(ref))));
        }
    }
    // The density integrates to 1 over a full turn.
    EXPECT_NEAR(vonmises_int(0.2, 0.2 + kTwoPi, 1.0, 3.0), 1.0, 1e-10);
    EXPECT_EQ(vonmises_int(0.5, 0.5, 1.0, 3.0), 0.0);
}

TEST(VonMisesOperations, LargeConcentrationsStayFinite) {
    // At the mode the density is 1/(2 pi exp(-k) I0(k)), near sqrt(k/(2 pi)).
    for (double kappa : {699.0, 700.5, 710.0, 1000.0, 1e5}) {
        const double mode = 1 / (kTwoPi * gsl_sf_bessel_I0_scaled(kappa));
        EXPECT_NEAR(vonmises_pdf(1.0, 1.0, kappa), mode, 1e-13 * mode) << kappa;
        // (kappa cos(x - mu) - kappa cancels to the rounding of kappa.)
        EXPECT_NEAR(vonmises_lnpdf(1.0, 1.0, kappa), std::log(mode), 1e-12 + 1e-15 * kappa) << kappa;
        EXPECT_NEAR(vonmises_pdf(1.1, 1.0, kappa), mode * std::exp(kappa * (std::cos(0.1) - 1)), 1e-11 * mode);
        // Minus the entropy tends to that of a normal law of variance 1/k.
        EXPECT_NEAR(vonmises_logL(0, kappa), 0.5 * std::log(kappa / kTwoPi) - 0.5, 2.0 / kappa) << kappa;
    }
    // No step where the scaled functions take over.
    const double above = std::nextafter(700.0, 800.0);
    for (double x : {0.0, 0.05, 1.0}) {
        EXPECT_NEAR(vonmises_pdf(x, 0.0, 700.0), vonmises_pdf(x, 0.0, above), 1e-12 * vonmises_pdf(x, 0.0, 700.0));
        EXPECT_NEAR(vonmises_lnpdf(x, 0.0, 700.0), vonmises_lnpdf(x, 0.0, above), 1e-12);
    }
    EXPECT_NEAR(vonmises_logL(0, 700.0), vonmises_logL(0, above), 1e-12);
}

TEST(VonMisesOperations, ExpectedLogLikelihood) {
    for (double kappa : {0.0, 0.3, 2.0, 40.0}) {
        const double i0 = gsl_sf_bessel_I0(kappa), i1 = gsl_sf_bessel_I1(kappa);
        EXPECT_NEAR(vonmises_logL(0.0, kappa), kappa * i1 / i0 - std::log(kTwoPi * i0), 1e-13) << kappa;
        for (double mu : {-3.0, 1.0, 1e6}) EXPECT_EQ(vonmises_logL(mu, kappa), vonmises_logL(0.0, kappa));
    }
}

TEST(VonMisesOperations, DistributionFunctionSeriesAndItsTrace) {
    std::string out;
    double v = 0;
    out = capture([&] { v = vonmises_cdf(0.0, 0.0, 2.0); }).out;
    EXPECT_EQ(v, 0.0);
    out = capture([&] { v = vonmises_cdf(kTwoPi, 0.0, 2.0); }).out;
    EXPECT_NEAR(v, 1.0, 1e-6);
    // Against the integral of the density, and the survival function.
    for (double x : {0.5, 2.0, 4.0, 6.0}) {
        EXPECT_NEAR(quiet_cdf(x, 0.0, 2.0), vonmises_int(0.0, x, 0.0, 2.0), 1e-7) << x;
        double s = 0;
        const auto con = capture([&] { s = vonmises_sdf(x, 0.0, 2.0); });
        EXPECT_EQ(s, 1.0 - quiet_cdf(x, 0.0, 2.0));
        EXPECT_EQ(con.out, capture([&] { vonmises_cdf(x, 0.0, 2.0); }).out);
    }
    // One line per term, then the index of the next term.
    const auto con = capture([&] { v = vonmises_cdf(1.25, 0.5, 3.0); });
    std::istringstream lines(con.out);
    std::string line;
    int j = 0;
    double sum = 0, term = 1;
    while (std::getline(lines, line) && line.rfind("vonMises", 0) != 0) {
        ++j;
        const double ij = gsl_sf_bessel_In(j, 3.0), sn = std::sin(0.75 * j);
        term = sn * ij / j;
        sum += term;
        char want[200];
        std::snprintf(want, sizeof want, "% f % f % f % f % f % f, %3d", 0.5, 1.25, ij, sn, term, sum, j);
        EXPECT_EQ(line, want);
    }
    EXPECT_GE(j, 1);
    EXPECT_LE(std::fabs(term), 1.1920928955078125e-07);
    EXPECT_EQ(line, "vonMises iters=" + std::to_string(j + 1));
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_NEAR(v, (2 * sum / gsl_sf_bessel_I0(3.0) + 1.25) / kTwoPi, 1e-15);
    EXPECT_EQ(con.err, "");
}

TEST(VonMisesOperations, DistributionFunctionStopsAfter99Terms) {
    // At a large concentration the terms fall slowly: 99 are summed.
    const auto con = capture([] { vonmises_cdf(1.0, 0.0, 5000.0); });
    const std::string tail = "vonMises iters=100\n";
    ASSERT_GE(con.out.size(), tail.size());
    EXPECT_EQ(con.out.substr(con.out.size() - tail.size()), tail);
    EXPECT_NE(con.out.find(",  99\n"), std::string::npos);
}

TEST(VonMisesEquations, TabledFormsAndTheirCommonRoot) {
    const double R = 612.5, kappa = 1.7;
    const int n = 1000;
    const double i0 = gsl_sf_bessel_I0(kappa), i1 = gsl_sf_bessel_I1(kappa);
    double f = 0, df = 0;
    evalvonmisesML(R, kappa, n, &f, &df);
    EXPECT_NEAR(f, i0 * R - n * i1, 1e-10);
    EXPECT_NEAR(df, (R - 0.5 * n) * i1 - n * i0, 1e-10);
    evalvonmisesML_EHP(R, kappa, n, &f, &df);
    EXPECT_NEAR(f, n * i1 - R * i0, 1e-10);
    EXPECT_NEAR(df, n * i0 - (n / kappa + R) * i1, 1e-10);
    // df of the second form is its derivative in kappa.
    const double h = 1e-5;
    double fp, fm, unused;
    evalvonmisesML_EHP(R, kappa + h, n, &fp, &unused);
    evalvonmisesML_EHP(R, kappa - h, n, &fm, &unused);
    EXPECT_NEAR(df, (fp - fm) / (2 * h), 1e-6 * std::fabs(df));
    // Both vanish where I1/I0 = R/n.
    const double root_R = n * i1 / i0;
    evalvonmisesML(root_R, kappa, n, &f, &df);
    EXPECT_NEAR(f, 0.0, 1e-10);
    evalvonmisesML_EHP(root_R, kappa, n, &f, &df);
    EXPECT_NEAR(f, 0.0, 1e-10);
}

TEST(VonMisesDeviates, SmallConcentrationReturnsTheMeanDirection) {
    vtest::Rng r(11), ref(11);
    EXPECT_EQ(vonmises_dev(2.5, 1e-17, r.get()), 2.5);
    EXPECT_EQ(vonmises_dev(-7.0, 0.0, r.get()), -7.0);
    EXPECT_EQ(vonmises_dev2(2.5, 0.0, r.get()), 2.5);
    EXPECT_EQ(vonmises_dev2(9.0, -1.0, r.get()), 9.0);
    EXPECT_EQ(gsl_rng_get(r.get()), gsl_rng_get(ref.get()));  // nothing drawn
}

TEST(VonMisesDeviates, ArgumentsWithoutAnAcceptedDraw) {
    vtest::Rng r(12);
    for (double kappa : {double(NAN), 1e17, 1e100, 1e300, double(INFINITY)}) {
        EXPECT_TRUE(std::isnan(vonmises_dev(1.0, kappa, r.get()))) << kappa;
        EXPECT_TRUE(std::isnan(vonmises_dev2(1.0, kappa, r.get()))) << kappa;
    }
    for (double mu : {double(NAN), double(INFINITY), -double(INFINITY)}) {
        EXPECT_TRUE(std::isnan(vonmises_dev(mu, 2.0, r.get()))) << mu;
        EXPECT_TRUE(std::isnan(vonmises_dev2(mu, 2.0, r.get()))) << mu;
    }
    // Far-away directions are reduced before the wrapping loops.
    for (double mu : {1e300, -1e300, 4e7, -4e7}) {
        const double a = vonmises_dev(mu, 2.0, r.get());
        EXPECT_TRUE(a >= 0 && a <= kTwoPi) << mu << " " << a;
        const double b = vonmises_dev2(mu, 2.0, r.get());
        // The second brings angles down only: far below 0 they stay.
        if (mu > 0) {
            EXPECT_TRUE(b >= -M_PI && b < kTwoPi) << mu << " " << b;
        } else {
            EXPECT_LT(b, 0) << mu;
        }
    }
}

// Concentrations from the double epsilon to about 2e-8 round the envelope's
// tau to 2; the draws must still follow the (nearly uniform) law.
TEST(VonMisesDeviates, TinyConcentrationsGiveNearlyUniformAngles) {
    for (double kappa : {2.3e-16, 1e-12, 1e-9, 1e-8}) {
        const double mu = 1.0;
        const std::vector<double> a = vtest::draw(vonmises_dev, mu, kappa, 20000, 41);
        const std::vector<double> b = vtest::draw(vonmises_dev2, mu, kappa, 20000, 42);
        for (double x : a) ASSERT_TRUE(x >= 0 && x <= kTwoPi) << kappa << " " << x;
        for (double x : b) ASSERT_TRUE(x >= mu - M_PI && x < kTwoPi) << kappa << " " << x;
        EXPECT_LT(circular(a).length, 0.03) << kappa;
        EXPECT_LT(circular(b).length, 0.03) << kappa;
        int na = 0, nb = 0;
        for (double x : a) na += arc(x, mu) < 0.5;
        for (double x : b) nb += arc(x, mu) < 0.5;
        EXPECT_NEAR(na / 20000.0, 1 / kTwoPi, 0.01) << kappa;
        EXPECT_NEAR(nb / 20000.0, 1 / kTwoPi, 0.01) << kappa;
    }
    // Below about 5.6e-309 even that envelope is beyond the doubles: the
    // second generator then returns the mean direction, as for no
    // concentration, without drawing.
    vtest::Rng r(43), ref(43);
    EXPECT_EQ(vonmises_dev2(2.5, 1e-310, r.get()), 2.5);
    EXPECT_EQ(gsl_rng_get(r.get()), gsl_rng_get(ref.get()));
}

TEST(VonMisesDeviates, BothGeneratorsFollowTheLaw) {
    for (double kappa : {0.5, 2.0, 20.0}) {
        const double mu = 1.0;
        const std::vector<double> a = vtest::draw(vonmises_dev, mu, kappa, 50000, 31);
        const std::vector<double> b = vtest::draw(vonmises_dev2, mu, kappa, 50000, 32);
        for (double x : a) ASSERT_TRUE(x >= 0 && x <= kTwoPi) << x;
        for (double x : b) ASSERT_TRUE(x >= mu - M_PI && x < kTwoPi) << x;
        const double A = gsl_sf_bessel_I1(kappa) / gsl_sf_bessel_I0(kappa);
        const Circular ca = circular(a), cb = circular(b);
        EXPECT_NEAR(ca.length, A, 0.01) << kappa;
        EXPECT_NEAR(cb.length, A, 0.01) << kappa;
        EXPECT_LT(arc(ca.direction, mu), 0.03) << kappa;
        EXPECT_LT(arc(cb.direction, mu), 0.03) << kappa;
        // The two agree on the probability of an arc around the mode.
        int na = 0, nb = 0;
        for (double x : a) na += arc(x, mu) < 0.5;
        for (double x : b) nb += arc(x, mu) < 0.5;
        const double p = vonmises_int(mu - 0.5, mu + 0.5, mu, kappa);
        EXPECT_NEAR(na / 50000.0, p, 0.01) << kappa;
        EXPECT_NEAR(nb / 50000.0, p, 0.01) << kappa;
    }
}

TEST(VonMisesFit, FitRecoversTheParameters) {
    const std::vector<double> v = vtest::draw(vonmises_dev, 2.0, 3.0, 20000, 555);
    const vtest::FitResult r = vtest::run_fit(vonmises_fit, v);
    EXPECT_EQ(r.con.out, "");
    EXPECT_EQ(r.con.err, "");
    EXPECT_NEAR(r.b, 2.0, 0.02);
    EXPECT_NEAR(r.c, 3.0, 0.1);
    // The estimate solves I1(k)/I0(k) = R/n.
    const Circular cv = circular(v);
    EXPECT_NEAR(gsl_sf_bessel_I1(r.c) / gsl_sf_bessel_I0(r.c), cv.length, 1e-12);
    EXPECT_NEAR(r.b, cv.direction, 1e-12);
    vtest::expect_adaptive_goodness_of_fit(r, v, vonmises_pdf, vonmises_lnpdf, vonmises_int);
    EXPECT_LT(r.chi, 3.0);
}

TEST(VonMisesFit, DirectionsNearZeroAreNotTurnedToTheirAntipode) {
    // Samples around 0 (or 2 pi) wrap into [0, 2 pi): their arithmetic mean
    // lies near pi, where the Newton iteration on sum sin(x - mu) would end
    // on the minimum of the likelihood.
    for (double mu : {0.02, 6.25, 0.3}) {
        for (unsigned long seed = 1; seed <= 8; ++seed) {
            const std::vector<double> v = vtest::draw(vonmises_dev, mu, 2.0, 2000, seed);
            double b = 0, c = 0, logL = 0;
            capture([&] { vonmises_fit(v.data(), size_of(v), &b, &c, &logL); });
            EXPECT_LT(arc(b, circular(v).direction), 1e-9) << mu << " seed " << seed << " b " << b;
            EXPECT_TRUE(b >= 0 && b <= kTwoPi);
            EXPECT_NEAR(c, 2.0, 0.25);
        }
    }
}

TEST(VonMisesFit, DiagnosticLineWhenTheMeansDisagree) {
    // Arithmetic mean 0.05 against a mean direction near pi.
    std::vector<double> v = {-3.0, 3.1};
    double C = std::cos(-3.0) + std::cos(3.1), S = std::sin(-3.0) + std::sin(3.1);
    double d = std::atan2(S, C);
    if (d < 0) d += kTwoPi;
    char want[200];
    std::snprintf(want, sizeof want, "% f % f % f % f\n", C, S, d, 0.05);
    double b = 0, c = 0, logL = 0;
    const auto con = capture([&] { vonmises_fit(v.data(), 2, &b, &c, &logL); });
    EXPECT_EQ(con.out.substr(0, std::string(want).size()), want);
    EXPECT_TRUE(b >= 0 && b <= kTwoPi);
    EXPECT_GE(c, 2.220446049250313e-16);
}

TEST(VonMisesFit, NonFiniteAnglesGiveNaN) {
    std::vector<double> v = {1.0, NAN, 2.0};
    double b = 0, c = 0, logL = 0;
    capture([&] { vonmises_fit(v.data(), 3, &b, &c, &logL); });
    EXPECT_TRUE(std::isnan(b));
    EXPECT_TRUE(std::isnan(logL));
}

TEST(VonMisesFitIteration, AgreesWithTheWrittenIterations) {
    for (const vtest::NamedSample &s : vtest::vonmises_samples()) {
        SCOPED_TRACE(s.name);
        const std::vector<double> &v = s.x;
        // (At the huge concentration I0 overflows, the concentration's
        // steps run out and both report the starting value.)
        const vtest::WrittenVonMises w = vtest::written_vonmises(v);
        const vtest::FitResult r = vtest::run_fit(vonmises_fit, v);
        EXPECT_NEAR(r.b, w.mu, 1e-12 * w.mu);
        EXPECT_NEAR(r.c, w.kappa, 1e-12 * w.kappa);
        const double logL = dist_logL(vonmises_lnpdf, w.mu, w.kappa, v.data(), size_of(v));
        EXPECT_NEAR(r.logL, logL, 1e-13 * std::fabs(logL));
        EXPECT_EQ(r.con.err, "");
        vtest::expect_adaptive_goodness_of_fit(r, v, vonmises_pdf, vonmises_lnpdf, vonmises_int);
    }
}

TEST(VonMisesFitIteration, SameBitsInEveryThread) {
    vtest::expect_same_fit_in_threads(vonmises_fit, vtest::vonmises_samples()[0].x);
}
