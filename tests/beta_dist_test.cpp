// The beta family: operation set and the maximum-likelihood fit.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_sf_gamma.h>
#include <gsl/gsl_sf_psi.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "beta_reference_checks.h"
#include "fit_checks.h"
#include "likelihood_checks.h"
#include "test_support.h"
#include "velmora.h"

using vtest::capture;
using vtest::same_bits;

namespace {

const char kOutside[] = "\n ERROR345: beta distributed data must be >= 0.0 && <= 1.0";
const char kTooFew[] = "\n ERROR: beta_fit needs at least 2 data values ";

constexpr double kA = 2.5, kB = 4.0;  // the drawn law of the fitted samples

// x^(a-1) (1 - x)^(b-1) Gamma(a + b) / (Gamma(a) Gamma(b)).
double density(double x, double a, double b) {
    return std::pow(x, a - 1) * std::pow(1 - x, b - 1) * std::tgamma(a + b) / (std::tgamma(a) * std::tgamma(b));
}

// Mean logarithms of x and 1 - x, with a value 1 counted as 1 - 2^-52 and a
// value 0 as 2^-52 in ln x.
struct MeanLogs {
    double l1 = 0, l2 = 0;
};
MeanLogs mean_logs(const std::vector<double> &v) {
    MeanLogs m;
    const double eps = std::ldexp(1.0, -52);
    for (double x : v) {
        m.l1 += std::log(x == 0 ? eps : (x == 1 ? 1 - eps : x));
        m.l2 += std::log1p(-(x == 1 ? 1 - eps : x));
    }
    m.l1 /= v.size();
    m.l2 /= v.size();
    return m;
}

// The mean log-likelihood per datum for the mean logarithms.
double mean_loglik(const MeanLogs &m, double a, double b) {
    return (a - 1) * m.l1 + (b - 1) * m.l2 - (std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b));
}

vtest::FitResult fit(const std::vector<double> &v) { return vtest::run_fit(beta_fit, v); }

}  // namespace

// ---- Operation set ------------------------------------------------------------

TEST(BetaOperations, DensityAndItsSupport) {
    for (double x : {1e-6, 0.2, 0.5, 0.93}) {
        for (auto p : {std::make_pair(kA, kB), std::make_pair(0.4, 0.7), std::make_pair(30.0, 3.0)}) {
            const double ref = density(x, p.first, p.second);
            EXPECT_NEAR(beta_pdf(x, p.first, p.second), ref, 1e-13 * ref);
            EXPECT_NEAR(beta_pdf(x, p.first, p.second), std::exp(beta_lnpdf(x, p.first, p.second)), 1e-13 * ref);
        }
        EXPECT_EQ(beta_pdf(x, 1, 1), 1.0);
    }
    // 1 is outside the support, 0 inside it.
    EXPECT_EQ(beta_pdf(1.0, kA, kB), 0.0);
    EXPECT_EQ(beta_lnpdf(1.0, kA, kB), -INFINITY);
    EXPECT_EQ(beta_pdf(0.0, 1, 1), 1.0);
    EXPECT_EQ(beta_pdf(0.0, kA, kB), 0.0);
    EXPECT_EQ(beta_lnpdf(0.0, 0.5, kB), INFINITY);  // the formula, (b - 1) ln 0
    for (double x : {-1e-300, -0.5, 1.5}) {
        EXPECT_EQ(beta_pdf(x, kA, kB), 0.0);
        EXPECT_EQ(beta_lnpdf(x, kA, kB), -INFINITY);
    }
    EXPECT_TRUE(std::isnan(beta_pdf(NAN, kA, kB)));
    EXPECT_TRUE(std::isnan(beta_lnpdf(NAN, kA, kB)));
}

TEST(BetaOperations, DistributionFunctions) {
    for (double x : {0.0, 0.1, 0.5, 0.77, 1.0}) {
        // Closed forms: I_x(1, c) = 1 - (1 - x)^c, I_x(b, 1) = x^b,
        // I_x(2, 2) = 3x^2 - 2x^3.
        EXPECT_NEAR(beta_cdf(x, 1, 3.5), 1 - std::pow(1 - x, 3.5), 1e-15);
        EXPECT_NEAR(beta_cdf(x, 3.5, 1), std::pow(x, 3.5), 1e-15);
        EXPECT_NEAR(beta_cdf(x, 2, 2), 3 * x * x - 2 * x * x * x, 1e-15);
        EXPECT_EQ(beta_sdf(x, kA, kB), 1.0 - beta_cdf(x, kA, kB));
        for (double y : {x, 0.6, 1.0}) EXPECT_EQ(beta_int(x, y, kA, kB), beta_cdf(y, kA, kB) - beta_cdf(x, kA, kB));
    }
    // Outside [0, 1]: nothing below 0, everything below a point above 1.
    for (double x : {-1e-300, -2.0, -double(INFINITY)}) {
        EXPECT_EQ(beta_cdf(x, kA, kB), 0.0);
        EXPECT_EQ(beta_sdf(x, kA, kB), 1.0);
    }
    for (double x : {1.0000000000000002, 7.0, double(INFINITY)}) {
        EXPECT_EQ(beta_cdf(x, kA, kB), 1.0);
        EXPECT_EQ(beta_sdf(x, kA, kB), 0.0);
    }
    EXPECT_EQ(beta_int(-1, 2, kA, kB), 1.0);
    EXPECT_EQ(beta_int(-1, 0.3, kA, kB), beta_cdf(0.3, kA, kB));
    for (double v :
         {beta_cdf(NAN, kA, kB), beta_sdf(NAN, kA, kB), beta_int(NAN, 0.5, kA, kB), beta_int(0.5, NAN, kA, kB)})
        EXPECT_TRUE(std::isnan(v));
}

TEST(BetaOperations, DistributionFunctionJustAboveTheSmallestNormalDouble) {
    // GSL reports underflow only below DBL_MIN; a value between DBL_MIN and
    // 2 DBL_MIN is its own, to the last bit, at shapes where GSL's value is
    // kept, and the accurate value (mpmath) at larger shapes.
    gsl_error_handler_t *previous = gsl_set_error_handler_off();
    const double cases[][4] = {{912.13365954230289, 15.115432304084209, 0.42931519541889429, 2.3319753287838457e-308},
                               {2585.6177936867739, 7.891349922650483e-05, 0.7650647135451436, 2.519161828357912e-308},
                               {81.292203159348546, 3.6404552409971979e-05, 0.00019704889152401218, 0}};
    for (const auto &p : cases) {
        gsl_sf_result r;
        ASSERT_EQ(gsl_sf_beta_inc_e(p[0], p[1], p[2], &r), GSL_SUCCESS);
        ASSERT_GE(r.val, DBL_MIN);
        ASSERT_LT(r.val, 2 * DBL_MIN);
        const double v = beta_cdf(p[2], p[0], p[1]);
        if (p[3] == 0)
            EXPECT_TRUE(same_bits(v, r.val)) << p[0] << " " << p[1] << " " << p[2];
        else
            EXPECT_NEAR(v, p[3], 1e-13 * p[3]) << p[0] << " " << p[1] << " " << p[2];
    }
    gsl_set_error_handler(previous);
}

TEST(BetaOperations, ExpectedLogLikelihoodIsMinusTheEntropy) {
    EXPECT_EQ(beta_logL(1, 1), 0.0);  // the uniform law
    std::vector<double> v = vtest::draw(beta_dev, kA, kB, 200000);
    double s = 0;
    for (double x : v) s += beta_lnpdf(x, kA, kB);
    EXPECT_NEAR(s / v.size(), beta_logL(kA, kB), 0.005);
}

TEST(BetaOperations, Deviates) {
    // Two gamma variates per call, shape b first.
    vtest::Rng r1(7), r2(7);
    for (int i = 0; i < 100; ++i) {
        const double g1 = gamma_dev(1.0, kA, r2.get());
        const double g2 = gamma_dev(1.0, kB, r2.get());
        EXPECT_TRUE(same_bits(beta_dev(kA, kB, r1.get()), g1 / (g1 + g2)));
    }
    std::vector<double> v = vtest::draw(beta_dev, kA, kB, 100000);
    double m = 0;
    for (double x : v) m += x;
    EXPECT_NEAR(m / v.size(), kA / (kA + kB), 0.002);
    // Never 0 (the smallest normal double instead); 1 may come out exactly.
    int smallest = 0, ones = 0;
    for (double x : vtest::draw(beta_dev, 1e-3, 1.0, 1000)) {
        EXPECT_GT(x, 0.0);
        smallest += x == 2.2250738585072014e-308;
    }
    for (double x : vtest::draw(beta_dev, 1.0, 1e-3, 1000)) {
        EXPECT_LE(x, 1.0);
        ones += x == 1.0;
    }
    EXPECT_GT(smallest, 0);
    EXPECT_GT(ones, 0);
}

// ---- Large shapes ---------------------------------------------------------------

namespace {
// d ln f / d ln x = (a - 1) - (b - 1) x / (1 - x).
double beta_dlnf(double x, double a, double b) { return (a - 1) - (b - 1) * x / (1 - x); }
}  // namespace

TEST(BetaLargeShapes, AgreesWithTheReferenceTable) {
    // Measured: densities within 1.4 units; the distribution function 68.7
    // (a deep tail of the gamma limit at shapes 1000 and 539).
    vtest::expect_reference_table({"beta_reference.txt", beta_pdf, beta_lnpdf, beta_cdf, beta_dlnf}, 4,
                                  100);
}

TEST(BetaLargeShapes, ReportedPoints) {
    // (x, b, c) and the exact value: NaN densities once B(b, c) underflows,
    // the log density and the density lost to cancellation at huge shapes,
    // and a huge shape beside a small one.
    struct Case {
        dist_pdf_fn fn;
        double x, b, c, exact, rel_tol;
    };
    const Case cases[] = {
        {beta_pdf, 0.5, 1000.0, 1000.0, 35.67802229170864146, 1e-14},
        {beta_pdf, 0.5, 1e5, 1e5, 356.82437719980395585, 1e-14},
        {beta_lnpdf, 0.4999999999903236, 1e12, 1e12, 13.936292795224861421, 1e-14},
        {beta_pdf, 1.4999540663777028e-12, 2.5, 1e12, 308360659391.35813367, 1e-14},
        {beta_cdf, 4.618178449876432e-12, 2.5, 1e12, 0.90000000000000002557, 1e-15},
    };
    for (const Case &k : cases)
        EXPECT_NEAR(k.fn(k.x, k.b, k.c), k.exact, k.rel_tol * k.exact) << k.x << " " << k.b << " " << k.c;
}

TEST(BetaLargeShapes, DirectFormsKeptBelowAShapeOf100) {
    gsl_error_handler_t *previous = gsl_set_error_handler_off();  // GSL's own values, some near underflow
    // Below a shape of 100, where the factors are normal doubles, the written
    // formulas to the last bit.
    for (double b : {0.5, 2.5, 30.0, 99.0})
        for (double c : {0.7, 4.0, 99.5})
            for (double x : {1e-5, 0.2, 0.5, 0.93}) {
                const double pdf = std::pow(x, b - 1) * std::pow(1 - x, c - 1) / gsl_sf_beta(b, c);
                const double lnpdf = (b - 1) * std::log(x) - gsl_sf_lnbeta(b, c) + (c - 1) * std::log(1 - x);
                if (std::isnormal(pdf)) {
                    EXPECT_TRUE(same_bits(beta_pdf(x, b, c), pdf)) << b << " " << c << " " << x;
                }
                EXPECT_TRUE(same_bits(beta_lnpdf(x, b, c), lnpdf)) << b << " " << c << " " << x;
                EXPECT_TRUE(same_bits(beta_cdf(x, b, c), gsl_sf_beta_inc(b, c, x))) << b << " " << c << " " << x;
            }
    gsl_set_error_handler(previous);
}

TEST(BetaLargeShapes, DensitiesStayFiniteAndAgree) {
    // Across the shapes where the direct form's factors underflow, and at the
    // ends of the support.
    for (double b : {300.0, 539.0, 2000.0, 1e6, 1e15})
        for (double x : {1e-300, 0.01, 0.3, 0.5, 0.999}) {
            const double v = beta_pdf(x, b, b), l = beta_lnpdf(x, b, b);
            EXPECT_GE(v, 0.0) << b << " " << x;
            EXPECT_FALSE(std::isnan(l)) << b << " " << x;
            if (v >= DBL_MIN && v < DBL_MAX) {
                EXPECT_NEAR(std::log(v), l, 1e-12 * (1 + std::fabs(l))) << b << " " << x;
            }
        }
    EXPECT_EQ(beta_pdf(0.0, 2000, 3), 0.0);
    EXPECT_EQ(beta_lnpdf(0.0, 2000, 3), -INFINITY);
    EXPECT_NEAR(beta_pdf(0.0, 1, 2000), 2000.0, 1e-12);  // 1 / B(1, c) = c
    EXPECT_EQ(beta_pdf(0.0, 0.5, 2000), INFINITY);
    for (double x : {0.0, 1e-3, 0.3, 0.99, 1.0}) {
        const double v = beta_cdf(x, 1e3, 1e5);
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
}

// ---- Fit ------------------------------------------------------------------------

TEST(BetaFit, RejectsValuesOutsideTheUnitInterval) {
    vtest::expect_rejected(beta_fit, {0.2, 0.5, 1.5}, kOutside);  // the last value
    vtest::expect_rejected(beta_fit, {-1e-300, 0.5, 0.3}, kOutside);
    // Fewer than two values: nothing is read beyond the sample.
    vtest::expect_rejected(beta_fit, {}, kTooFew);
    vtest::expect_rejected(beta_fit, {0.5}, kTooFew);
}

TEST(BetaFit, RecoversTheLawAndIsTheMaximumOfTheLikelihood) {
    const std::vector<double> v = vtest::draw(beta_dev, kA, kB, 20000);
    const vtest::FitResult f = fit(v);
    EXPECT_EQ(f.con.out + f.con.err, "");
    EXPECT_NEAR(f.b, kA, 0.05 * kA);
    EXPECT_NEAR(f.c, kB, 0.05 * kB);
    EXPECT_LT(f.chi, 3.0);
    // The prepared log density is beta_lnpdf to the bit.
    vtest::expect_adaptive_goodness_of_fit(f, v, beta_pdf, beta_lnpdf, beta_int);
    EXPECT_NEAR(f.logL / v.size(), beta_logL(f.b, f.c), 0.01);

    // An independent maximisation of the log-likelihood from a rough start.
    const MeanLogs m = mean_logs(v);
    double a = 1, b = 1;
    vtest::coordinate_max([&](double p, double q) { return mean_loglik(m, p, q); }, &a, &b);
    EXPECT_NEAR(f.b, a, 1e-6 * a);
    EXPECT_NEAR(f.c, b, 1e-6 * b);
}

TEST(BetaFit, BoundaryValuesAreAccepted) {
    std::vector<double> v = vtest::draw(beta_dev, kA, kB, 2000);
    const vtest::FitResult plain = fit(v);
    for (double edge : {1.0, 0.0}) {
        SCOPED_TRACE(edge);
        std::vector<double> w = v;
        w[17] = edge;
        const vtest::FitResult f = fit(w);
        EXPECT_EQ(f.con.out + f.con.err, "");
        // The substitute of the boundary value enters the equations: the fit
        // is their root with 1 taken as 1 - 2^-52, and 0 as 2^-52 in ln x.
        const MeanLogs m = mean_logs(w);
        EXPECT_NEAR(gsl_sf_psi(f.b + f.c) - gsl_sf_psi(f.b) + m.l1, 0.0, 1e-9);
        EXPECT_NEAR(gsl_sf_psi(f.b + f.c) - gsl_sf_psi(f.c) + m.l2, 0.0, 1e-9);
        // A 1 pulls c, a 0 pulls b toward small values.
        if (edge == 1.0) {
            EXPECT_LT(f.c, 0.95 * plain.c);
        } else {
            EXPECT_LT(f.b, 0.95 * plain.b);
        }
        // At 1 the log density is -infinity (outside [0, 1)), at 0 the
        // formula's (b - 1) ln 0: neither is finite.
        EXPECT_TRUE(std::isinf(f.logL));
    }
}

TEST(BetaFit, LogLikelihoodAtABoundaryDatumTakesTheSignOfTheLogDensity) {
    // A datum of exactly 1 (or 0) makes the log density (c - 1) ln(1 - x)
    // (or (b - 1) ln x) +infinity for a fitted shape below 1 and -infinity
    // for one above 1; beta_lnpdf, for which 1 lies outside the support,
    // gives -infinity at 1 whatever the shape.
    struct Case {
        double edge, a, b, logL;
    } cases[] = {{1.0, 2.0, 0.5, INFINITY}, {0.0, 0.5, 2.0, INFINITY}, {1.0, kA, kB, -INFINITY}, {0.0, kA, kB, -INFINITY}};
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << t.edge << " " << t.a << " " << t.b);
        std::vector<double> v = vtest::draw_from([&](const gsl_rng *r) { return gsl_ran_beta(r, t.a, t.b); }, 500, 4);
        v[100] = t.edge;
        const vtest::FitResult f = fit(v);
        EXPECT_EQ(f.con.out + f.con.err, "");
        EXPECT_EQ(t.edge == 1.0 ? f.c < 1 : f.b < 1, t.logL > 0);
        EXPECT_EQ(f.logL, t.logL);
        if (t.edge == 1.0) {
            EXPECT_EQ(dist_logL(beta_lnpdf, f.b, f.c, v.data(), 500), -INFINITY);
        }
        // Without the boundary datum the log-likelihood is beta_lnpdf's to the bit.
        std::vector<double> w = v;
        w.erase(w.begin() + 100);
        const vtest::FitResult g = fit(w);
        EXPECT_TRUE(same_bits(g.logL, dist_logL(beta_lnpdf, g.b, g.c, w.data(), 499)));
    }
}

TEST(BetaFit, StartBelowZeroIsResetByTheSolver) {
    // A U-shaped sample: its variance exceeds m (1 - m), so the moment
    // shapes are negative; the solver's reset after the first step carries
    // the fit on to the root of the likelihood equations.
    const std::vector<double> v = {0.001, 0.999, 0.002, 0.998, 0.01, 0.985, 0.03, 0.97};
    double m = 0, ss = 0;
    for (double x : v) m += x;
    m /= v.size();
    for (double x : v) ss += (x - m) * (x - m);
    ASSERT_LT(m * (1 - m) / (ss / (v.size() - 1)) - 1, 0.0);
    const vtest::FitResult f = fit(v);
    EXPECT_GT(f.b, 0.0);
    EXPECT_LT(f.b, 1.0);
    EXPECT_LT(f.c, 1.0);
    const MeanLogs ml = mean_logs(v);
    EXPECT_NEAR(gsl_sf_psi(f.b + f.c) - gsl_sf_psi(f.b) + ml.l1, 0.0, 1e-12);
    EXPECT_NEAR(gsl_sf_psi(f.b + f.c) - gsl_sf_psi(f.c) + ml.l2, 0.0, 1e-12);
}

namespace {
int g_gsl_errors = 0;
void count_gsl_error(const char *, const char *, int, int) { ++g_gsl_errors; }
}  // namespace

TEST(BetaFit, NearConstantSamplesStayWithinTheArithmetic) {
    gsl_error_handler_t *previous = gsl_set_error_handler(count_gsl_error);
    g_gsl_errors = 0;
    // Values spread by 1e-9: the shapes come out huge, and the goodness of fit
    // evaluates the incomplete beta function there.
    std::vector<double> v;
    for (int i = 0; i < 400; ++i) v.push_back(0.3 + 1e-9 * (i % 7));
    const vtest::FitResult f = fit(v);
    EXPECT_GT(f.b, 1e12);
    EXPECT_NEAR(f.b / (f.b + f.c), 0.3, 1e-8);
    EXPECT_TRUE(std::isfinite(f.logL));
    EXPECT_TRUE(std::isfinite(f.chi));
    // Equal values: whatever the arithmetic gives, but an answer.
    const vtest::FitResult g = fit(std::vector<double>(5, 0.3));
    EXPECT_EQ(g.con.err, "");
    EXPECT_EQ(g_gsl_errors, 0);
    gsl_set_error_handler(previous);
}
