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
    // The value is P(0 <= X <= 1.25): the printed antiderivative less its
    // value at 0, which is not 0 for mu = 0.5 (to the truncation of the
    // printed series at its first term below 2^-23).
    double at_zero = 0;
    for (int k = 1; k < 40; ++k) at_zero += std::sin(-0.5 * k) * gsl_sf_bessel_In(k, 3.0) / k;
    EXPECT_NEAR(v, (2 * (sum - at_zero) / gsl_sf_bessel_I0(3.0) + 1.25) / kTwoPi, 1e-8);
    EXPECT_EQ(v, vonmises_P(1.25, 0.5, 3.0));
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
    double b = 0, c = 0, logL = 0, chi = 0;
    const auto con = capture([&] { chi = vonmises_fit(v.data(), 3, &b, &c, &logL); });
    EXPECT_TRUE(std::isnan(b));
    EXPECT_TRUE(std::isnan(chi));
    EXPECT_EQ(logL, 0.0);  // not written
    EXPECT_EQ(con.err, vtest::unfitted_line("vonmises_fit"));
}

TEST(VonMisesFit, EqualAnglesAreNotFitted) {
    // The mean resultant length is 1: the starting concentration 1/(1 - 4 + 3)
    // is infinite, the iteration gets nowhere from it, and it stays.
    for (const std::vector<double> &v : {std::vector<double>(10, 0.5), {2.5}, {0.0, 0.0, 0.0}}) {
        const vtest::FitResult f = vtest::expect_unfitted(vonmises_fit, v, vtest::unfitted_line("vonmises_fit"));
        EXPECT_EQ(f.b, v[0]);
        EXPECT_EQ(f.c, INFINITY);
    }
}

// ---- Tail probabilities, the distribution function and the quantiles --------

namespace {

// P(0 <= X <= x) and P(x < X < 2 pi) at 40 digits
// (tests/data/vonmises_reference.txt, written by the script beside it): kappa
// from 0 to 1e8, six directions, x at both ends of [0, 2 pi), in the bulk, by
// the antimode and in both tails down to densities of about 1e-300.
struct TailReference {
    double x, mu, kappa, P, Q;
};

const std::vector<TailReference> &tail_table() {
    static const std::vector<TailReference> rows = [] {
        std::vector<TailReference> v;
        for (const std::vector<double> &r :
             vtest::read_rows(std::string(VELMORA_SOURCE_DIR) + "/tests/data/vonmises_reference.txt", 5))
            v.push_back({r[0], r[1], r[2], r[3], r[4]});
        return v;
    }();
    return rows;
}

// The largest error seen and where.
struct WorstPoint {
    double err = 0, x = 0, mu = 0, kappa = 0, value = 0, exact = 0;
    void note(double e, const TailReference &r, double v, double ex) {
        if (e > err || std::isnan(e)) *this = {std::isnan(e) ? INFINITY : e, r.x, r.mu, r.kappa, v, ex};
    }
    std::string text(const char *name, const char *unit) const {
        char buf[240];
        std::snprintf(buf, sizeof buf, "worst %s(%.17g, %.17g, %.17g) = %.17g, exact %.17g: %.3g %s", name, x, mu,
                      kappa, value, exact, err, unit);
        return buf;
    }
};

}  // namespace

TEST(VonMisesTails, WithinUlpsOfTheReference) {
    ASSERT_GT(tail_table().size(), 1500u);
    WorstPoint wp, wq;
    for (const TailReference &r : tail_table()) {
        const double p = vonmises_P(r.x, r.mu, r.kappa), q = vonmises_Q(r.x, r.mu, r.kappa);
        wp.note(vtest::ulps(p, r.P), r, p, r.P);
        wq.note(vtest::ulps(q, r.Q), r, q, r.Q);
    }
    EXPECT_LE(wp.err, 20.0) << wp.text("P", "ulps");
    EXPECT_LE(wq.err, 20.0) << wq.text("Q", "ulps");
    std::printf("%s\n%s\n", wp.text("vonmises_P", "ulps").c_str(), wq.text("vonmises_Q", "ulps").c_str());
}

// The distribution function within 1e-14 of P(0 <= X <= x) at every point of
// the table, in [0, 1], and the survival function its complement.
TEST(VonMisesOperations, DistributionFunctionWithin1e14OfTheProbability) {
    WorstPoint wc, ws;
    bool inside = true;
    capture([&] {
        for (const TailReference &r : tail_table()) {
            const double c = vonmises_cdf(r.x, r.mu, r.kappa), s = vonmises_sdf(r.x, r.mu, r.kappa);
            wc.note(std::fabs(c - r.P), r, c, r.P);
            ws.note(std::fabs(s - r.Q), r, s, r.Q);
            inside = inside && c >= 0 && c <= 1 && s >= 0 && s <= 1;
        }
    });
    EXPECT_TRUE(inside);
    EXPECT_LE(wc.err, 1e-14) << wc.text("cdf", "absolute");
    EXPECT_LE(ws.err, 1e-14) << ws.text("sdf", "absolute");
    std::printf("%s\n%s\n", wc.text("vonmises_cdf", "absolute").c_str(), ws.text("vonmises_sdf", "absolute").c_str());
}

// Where the printed series went wrong: NaN from kappa of about 713 on, a stop
// at the first small term (here sin(2 (x - mu)) = sin(-pi)), values outside
// [0, 1], and the constant left out for mu other than 0 or pi.
TEST(VonMisesOperations, DistributionFunctionWhereTheSeriesFails) {
    struct Case {
        double x, mu, kappa, exact;
    };
    const Case cases[] = {
        {3.1, M_PI, 1000.0, 0.0942522822744198146784},            // was NaN
        {M_PI / 2, M_PI, 2.0, 0.0375234416533999078115},          // was 0.027891
        {M_PI / 2, M_PI, 10.0, 0.00000571604853705429654631},     // was -0.05195
        {1e-300, M_PI, 2.0, 9.44877091450610155923e-303},         // was -2.7e-17
        {6.283185307079586, M_PI, 2.0, 0.999999999999055120516},  // was 1.0000000000063
        {0.0, 1.0, 2.0, 0.0},                                     // was -0.2304
        {0.5, 0.5, 50.0, 0.499758227759879472983},                // was 0.0796
    };
    for (const Case &c : cases) {
        const double v = quiet_cdf(c.x, c.mu, c.kappa);
        EXPECT_NEAR(v, c.exact, 1e-14) << c.x << " " << c.mu << " " << c.kappa;
        EXPECT_TRUE(v >= 0 && v <= 1) << v;
        // The tail probabilities to full relative precision.
        EXPECT_LE(vtest::ulps(vonmises_P(c.x, c.mu, c.kappa), c.exact), 20.0) << c.x << " " << c.mu << " " << c.kappa;
    }
}

// Where the series is right (mu = 0, kappa from about 25 to 170 or below
// about 1e-5) its own value is returned, bit for bit.
TEST(VonMisesOperations, DistributionFunctionKeepsTheSeriesWhereItIsRight) {
    struct Case {
        double x, kappa, series;
    };
    const Case cases[] = {
        {0.5, 30.0, 0x1.fc6e9ac6c626ep-2},  {5.9, 50.0, 0x1.01d9d27c8e26fp-1}, {0.5, 100.0, 0x1.ffffe602786ccp-2},
        {5.9, 100.0, 0x1.000958bee284ap-1}, {2.5, 1e-6, 0x1.976fcef824a1cp-2}, {4.0, 1e-6, 0x1.45f302d1f6bc4p-1},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(vtest::same_bits(quiet_cdf(c.x, 0.0, c.kappa), c.series)) << c.x << " " << c.kappa;
}

TEST(VonMisesTails, EndsOfTheCircleAndInvalidParameters) {
    // Outside [0, 2 pi) the probabilities are those of the ends; the
    // distribution function (which still prints its series) agrees.
    const double above = std::nextafter(kTwoPi, 7.0);
    for (double kappa : {0.0, 2.0, 1e8}) {
        for (double x : {-double(INFINITY), -1.0, -0.0, 0.0}) {
            EXPECT_EQ(vonmises_P(x, 1.0, kappa), 0.0);
            EXPECT_EQ(vonmises_Q(x, 1.0, kappa), 1.0);
            EXPECT_EQ(quiet_cdf(x, 1.0, kappa), 0.0) << x << " " << kappa;
        }
        for (double x : {above, 7.0, 1e300, double(INFINITY)}) {
            EXPECT_EQ(vonmises_P(x, 1.0, kappa), 1.0);
            EXPECT_EQ(vonmises_Q(x, 1.0, kappa), 0.0);
            EXPECT_EQ(quiet_cdf(x, 1.0, kappa), 1.0) << x << " " << kappa;
        }
    }
    // Just below 2 pi the arc up to 2 pi itself (2.45e-16 long) is kept:
    // with the mode at 0 and kappa = 1e8 it holds 1e-12.
    EXPECT_NEAR(vonmises_Q(kTwoPi, 0.0, 1e8), 2.4492935982947064e-16 * std::sqrt(1e8 / kTwoPi), 1e-16);
    // No concentration: the uniform law.
    EXPECT_EQ(vonmises_P(1.0, 2.0, 0.0), 1.0 / kTwoPi);
    EXPECT_EQ(vonmises_Q(M_PI, 2.0, 0.0), 0.5);
    // Directions a turn apart describe the same law.
    for (double mu : {-1.0, 7.0, -20.0, 1e6}) {
        const double r = mu - kTwoPi * std::floor(mu / kTwoPi);
        for (double x : {0.3, 2.0, 5.0}) {
            EXPECT_NEAR(vonmises_P(x, mu, 3.0), vonmises_P(x, r, 3.0), 1e-15 * (1 + std::fabs(mu))) << mu << " " << x;
        }
    }
    // NaN for NaN arguments, a direction that is not finite, a negative or
    // infinite concentration.
    const double bad[][3] = {{NAN, 1.0, 2.0},       {1.0, NAN, 2.0},  {1.0, 1.0, NAN},     {1.0, INFINITY, 2.0},
                             {1.0, -INFINITY, 2.0}, {1.0, 1.0, -1.0}, {1.0, 1.0, INFINITY}};
    for (const auto &a : bad) {
        EXPECT_TRUE(std::isnan(vonmises_P(a[0], a[1], a[2]))) << a[0] << " " << a[1] << " " << a[2];
        EXPECT_TRUE(std::isnan(vonmises_Q(a[0], a[1], a[2]))) << a[0] << " " << a[1] << " " << a[2];
        EXPECT_TRUE(std::isnan(quiet_cdf(a[0], a[1], a[2]))) << a[0] << " " << a[1] << " " << a[2];
        if (!std::isnan(a[0])) {
            EXPECT_TRUE(std::isnan(vonmises_quantile(0.5, a[1], a[2])));
            EXPECT_TRUE(std::isnan(vonmises_quantile_upper(0.5, a[1], a[2])));
        }
    }
}

// Both quantiles give back their probability within 1e-13 relative wherever
// the rounding of x to a double moves it by less (x f(x) / p below 100), in
// both tails down to 1e-300; everywhere they lie in [0, 2 pi].  They print
// nothing.
TEST(VonMisesQuantiles, RoundTripsInBothTails) {
    const double kappas[] = {0.0, 1e-8, 0.5, 2.0, 10.0, 50.0, 700.0, 1e4, 1e6, 1e8};
    const double mus[] = {0.0, 1.0, M_PI, 4.0, 6.2, -1.0};
    const double probs[] = {1e-300, 1e-100, 1e-30, 1e-8, 1e-3, 0.1, 0.5, 0.9, 0.999, 1 - 1e-8};
    double worst = 0;
    std::string where;
    const auto con = capture([&] {
        for (double kappa : kappas)
            for (double mu : mus)
                for (double p : probs)
                    for (bool upper : {false, true}) {
                        const double x =
                            upper ? vonmises_quantile_upper(p, mu, kappa) : vonmises_quantile(p, mu, kappa);
                        ASSERT_TRUE(x >= 0 && x <= kTwoPi) << kappa << " " << mu << " " << p << " " << x;
                        const double back = upper ? vonmises_Q(x, mu, kappa) : vonmises_P(x, mu, kappa);
                        if (std::fabs(x) * vonmises_pdf(x, mu, kappa) / p > 100) continue;
                        const double e = std::fabs(back / p - 1);
                        if (e > worst) {
                            worst = e;
                            char buf[200];
                            std::snprintf(buf, sizeof buf, "%s(%.17g, %.17g, %.17g) = %.17g", upper ? "Q" : "P", p, mu,
                                          kappa, x);
                            where = buf;
                        }
                    }
    });
    EXPECT_EQ(con.out, "");
    EXPECT_EQ(con.err, "");
    EXPECT_LE(worst, 1e-13) << where;
    std::printf("worst round trip %.3g at the quantile %s\n", worst, where.c_str());
}

TEST(VonMisesQuantiles, EndsAndProbabilitiesOutsideTheUnitInterval) {
    for (double kappa : {0.0, 3.0, 1e8}) {
        EXPECT_EQ(vonmises_quantile(0.0, 1.0, kappa), 0.0);
        EXPECT_EQ(vonmises_quantile(1.0, 1.0, kappa), kTwoPi);
        EXPECT_EQ(vonmises_quantile_upper(0.0, 1.0, kappa), kTwoPi);
        EXPECT_EQ(vonmises_quantile_upper(1.0, 1.0, kappa), 0.0);
        for (double p : {double(NAN), -1e-300, -1.0, std::nextafter(1.0, 2.0), double(INFINITY)}) {
            EXPECT_TRUE(std::isnan(vonmises_quantile(p, 1.0, kappa))) << p;
            EXPECT_TRUE(std::isnan(vonmises_quantile_upper(p, 1.0, kappa))) << p;
        }
    }
    // The uniform law and the median of a concentrated law: its direction
    // (the arc from 0 to mu = pi holds half the mass).
    EXPECT_NEAR(vonmises_quantile(0.25, 1.0, 0.0), M_PI / 2, 1e-15);
    EXPECT_NEAR(vonmises_quantile(0.5, M_PI, 40.0), M_PI, 1e-15);
    EXPECT_NEAR(vonmises_quantile_upper(0.5, M_PI, 40.0), M_PI, 1e-15);
    // The two quantiles of complementary probabilities meet.
    EXPECT_NEAR(vonmises_quantile(0.3, 2.0, 5.0), vonmises_quantile_upper(0.7, 2.0, 5.0), 1e-15);
}

// Every combination of hostile arguments: P and Q in [0, 1] (NaN only for a
// NaN x or an invalid law), the quantiles in [0, 2 pi] or NaN, nothing
// printed.
TEST(VonMisesTails, HostileArguments) {
    const double values[] = {NAN, INFINITY, -INFINITY, 0.0, -0.0, -1.0, 1e-300, 0.5, 1.0, 3.0, 1e300};
    std::string wrong;
    auto expect = [&wrong](bool ok, const char *what, double x, double b, double c, double v) {
        if (ok || !wrong.empty()) return;
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s(%g, %g, %g) = %g", what, x, b, c, v);
        wrong = buf;
    };
    const auto con = capture([&] {
        for (double b : values)
            for (double c : values) {
                const bool valid = std::isfinite(b) && c >= 0 && std::isfinite(c);
                for (double x : values) {
                    const bool nan_v = !valid || std::isnan(x), nan_q = !valid || !(x >= 0 && x <= 1);
                    const double p = vonmises_P(x, b, c), q = vonmises_Q(x, b, c);
                    expect(nan_v ? std::isnan(p) : p >= 0 && p <= 1, "P", x, b, c, p);
                    expect(nan_v ? std::isnan(q) : q >= 0 && q <= 1, "Q", x, b, c, q);
                    const double lo = vonmises_quantile(x, b, c), up = vonmises_quantile_upper(x, b, c);
                    expect(nan_q ? std::isnan(lo) : lo >= 0 && lo <= kTwoPi, "quantile", x, b, c, lo);
                    expect(nan_q ? std::isnan(up) : up >= 0 && up <= kTwoPi, "quantile_upper", x, b, c, up);
                }
            }
    });
    EXPECT_EQ(wrong, "");
    EXPECT_EQ(con.out + con.err, "");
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
