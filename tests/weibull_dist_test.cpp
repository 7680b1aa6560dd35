// The Weibull family: operation set, likelihood equations of a sample and of
// a histogram, their solvers, the sample fit and the histogram fit.
#include <gsl/gsl_randist.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fit_checks.h"
#include "iteration_samples.h"
#include "likelihood_checks.h"
#include "operation_set_checks.h"
#include "reference_tables.h"
#include "test_support.h"
#include "velmora.h"

using vtest::capture;
using vtest::is_sentinel;
using vtest::same_bits;
using vtest::sentinel;

namespace {

constexpr double kScale = 2.0, kShape = 1.7;
constexpr double kEulerGamma = 0.5772156649015329;

double loglik(const std::vector<double> &v, double lambda, double k) {
    double s = 0;
    for (double x : v) s += std::log(k / lambda) + (k - 1) * std::log(x / lambda) - std::pow(x / lambda, k);
    return s;
}

vtest::Equations sample_equations(const std::vector<double> &v, double lambda, double k) {
    return vtest::evaluate_equations(evalweibullML, v, lambda, k);
}

vtest::Equations hist_equations(const std::vector<double> &x, const std::vector<double> &w, double lambda, double k) {
    vtest::Equations e;
    double *rows[2] = {e.jac[0], e.jac[1]};
    double p[2] = {lambda, k};
    eval_hist_weibullML(x.data(), w.data(), static_cast<int>(x.size()), p, e.fval, rows);
    return e;
}

// The weighted equations as the formulas state them, in long double: the
// positions at exactly 0 count in n only.
vtest::Equations reference_equations(const std::vector<double> &x, const std::vector<double> &w, double lambda,
                                     double k) {
    long double n = 0, s0 = 0, s1 = 0, t0 = 0, t1 = 0, u2 = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        n += w[i];
        if (x[i] == 0) continue;
        const long double lx = std::log((long double)x[i]), lv = std::log((long double)x[i] / lambda);
        const long double xk = std::pow((long double)x[i], (long double)k), vk = std::exp(k * lv);
        s0 += w[i] * xk;
        s1 += w[i] * xk * lx;
        t0 += w[i] * lv;
        t1 += w[i] * vk * lv;
        u2 += w[i] * lv * lv * vk;
    }
    // d/dlambda of the second equation: sum w (k v^k ln v + v^k - 1) / lambda.
    long double u0 = 0, u1 = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] == 0) continue;
        const long double lv = std::log((long double)x[i] / lambda), vk = std::exp(k * lv);
        u0 += w[i] * vk;
        u1 += w[i] * lv * vk;
    }
    const long double m = s0 / n, root = std::pow(m, 1 / (long double)k);
    vtest::Equations e;
    e.fval[0] = double(lambda - root);
    e.fval[1] = double(n / k + t0 - t1);
    e.jac[0][0] = 1.0;
    e.jac[0][1] =
        double(root * std::log(m) / (k * (long double)k) - std::pow(m, 1 / (long double)k - 1) * s1 / (k * n));
    e.jac[1][0] = double((k * u1 + u0 - n) / lambda);
    e.jac[1][1] = double(-n / (k * (long double)k) - u2);
    return e;
}

// The fit's quantile start, (s[floor(0.632120559 n)], ln ln 2 / ln(s[n/2] /
// that)) of the sorted sample s, and the written iteration from it, with a
// negative component put at 1e-8: mnewt_weibullML with the fit's settings.
// Returns what the solver returned; p holds the start when it is 0.
int written_fit(const std::vector<double> &v, double *p) {
    const int n = static_cast<int>(v.size());
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    const double b0 = sorted[static_cast<int>(std::floor(n * 0.632120559))];
    const double c0 = -0.36651292058166435 / std::log(sorted[n / 2] / b0);
    p[0] = b0 < 0 ? 1e-8 : b0;
    p[1] = c0 < 0 ? 1e-8 : c0;
    const int converged = mnewt_weibullML(v.data(), n, 100, p, 1e-8, 1e-8);
    if (!converged) {
        p[0] = b0;
        p[1] = c0;
    }
    return converged;
}

void expect_close(const vtest::Equations &a, const vtest::Equations &b, double rel) {
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(a.fval[i], b.fval[i], rel * (1 + std::fabs(b.fval[i]))) << "fval[" << i << "]";
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(a.jac[i][j], b.jac[i][j], rel * (1 + std::fabs(b.jac[i][j])))
                << "jac[" << i << "][" << j << "]";
    }
}

}  // namespace

// ---- Operation set ------------------------------------------------------------

TEST(WeibullOperations, EdgesOfTheSupport) {
    EXPECT_EQ(weibull_pdf(0, 2, 1), 0.5);
    EXPECT_EQ(weibull_pdf(0, 2, 2), 0.0);
    EXPECT_EQ(weibull_pdf(-1, 2, 1.5), 0.0);
    EXPECT_EQ(weibull_pdf(3, 2, 1), std::exp(-1.5) / 2);
    for (double b : {0.5, 2.0})
        for (double c : {0.7, 1.0, 3.0}) {
            EXPECT_EQ(weibull_sdf(0, b, c), 1.0);
            EXPECT_EQ(weibull_cdf(0, b, c), 0.0);
        }
    EXPECT_EQ(weibull_lnpdf(0, 2, 2), -INFINITY);  // no support test: ln 0
    EXPECT_EQ(weibull_logL(1, 1), 1.0);
}

TEST(WeibullOperations, DensityAndDistributionFunctions) {
    const double b = kScale, c = kShape;
    for (double x : {0.01, 0.5, 2.0, 5.0, 12.0}) {
        const double t = x / b;
        const double ref = c / b * std::pow(t, c - 1) * std::exp(-std::pow(t, c));
        EXPECT_NEAR(weibull_pdf(x, b, c), ref, 1e-14 * ref);
        EXPECT_NEAR(weibull_lnpdf(x, b, c), std::log(ref), 1e-13);
        EXPECT_EQ(weibull_sdf(x, b, c), std::exp(-std::pow(t, c)));
        EXPECT_EQ(weibull_cdf(x, b, c), 1.0 - weibull_sdf(x, b, c));
        for (double y : {x, x + 1.0}) {
            EXPECT_EQ(weibull_int(x, y, b, c), weibull_sdf(x, b, c) - weibull_sdf(y, b, c));
            EXPECT_NEAR(weibull_int(x, y, b, c), weibull_cdf(y, b, c) - weibull_cdf(x, b, c), 1e-15);
        }
    }
}

TEST(WeibullOperations, WrittenFormulasKeptAtOrdinaryInputs) {
    for (double c : {0.5, 2.5})
        for (double x : {0.01, 0.5, 2.0, 12.0}) {
            const double t = x / kScale;
            EXPECT_EQ(weibull_pdf(x, kScale, c), (c / kScale) * std::exp((c - 1) * std::log(t) - std::pow(t, c)));
            EXPECT_EQ(weibull_lnpdf(x, kScale, c), std::log(c / kScale) + (c - 1) * std::log(t) - std::pow(t, c));
        }
}

TEST(WeibullOperations, AgreesWithHighPrecisionValuesAtTinyAndHugeX) {
    // tests/data/weibull_reference.py: x from the smallest subnormal to the
    // largest double, shapes from 1e-4 to 1e4, scales from 1e-30 to 1e300,
    // where x/b underflows or overflows while (x/b)^c is an ordinary number.
    // There the density is the exponential of a sum of logarithms near 700,
    // whose rounding is worth up to 800 ulps.
    const vtest::Operations ops = {weibull_dev, weibull_pdf, weibull_lnpdf, weibull_cdf,
                                   weibull_sdf, weibull_int, weibull_logL,  weibull_fit};
    vtest::expect_reference_table("weibull_reference.txt", ops, {{"pdf", 1024}, {"lnpdf", 64}, {"sdf", 32}});
}

TEST(WeibullOperations, NothingLiesBelowZero) {
    const vtest::Operations ops = {weibull_dev, weibull_pdf, weibull_lnpdf, weibull_cdf,
                                   weibull_sdf, weibull_int, weibull_logL,  weibull_fit};
    for (double c : {0.5, 1.0, 1.5}) vtest::expect_half_line_support(ops, 2, c);
}

TEST(WeibullOperations, EntropyAndDeviates) {
    // weibull_logL is the entropy itself, positive sign.
    const std::vector<double> v = vtest::draw(weibull_dev, kScale, kShape, 200000);
    double s = 0;
    for (double x : v) s += weibull_lnpdf(x, kScale, kShape);
    EXPECT_NEAR(-s / v.size(), weibull_logL(kScale, kShape), 0.01);
    EXPECT_EQ(weibull_logL(kScale, kShape), std::log(kScale / kShape) + (1 - 1 / kShape) * kEulerGamma + 1.0);
    vtest::Rng r(5), ref(5);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(weibull_dev(kScale, kShape, r.get()),
                  kScale * std::pow(-std::log(gsl_rng_uniform(ref.get())), 1 / kShape));
}

// ---- Likelihood equations and solvers ------------------------------------------

TEST(WeibullEquations, SampleEquationsFollowTheirFormulas) {
    const std::vector<double> v = vtest::draw(weibull_dev, kScale, kShape, 300);
    std::vector<double> z = v;  // zeros are left out of the sums and counted in n
    z[7] = 0.0;
    z[100] = 0.0;
    const std::vector<double> ones(v.size(), 1.0);
    for (double lambda : {1.5, 2.0, 3.0})
        for (double k : {0.8, 1.7, 3.0}) {
            SCOPED_TRACE(testing::Message() << lambda << " " << k);
            const std::vector<double> *samples[] = {&v, &z};
            for (const std::vector<double> *d : samples) {
                const vtest::Equations e = sample_equations(*d, lambda, k);
                expect_close(e, reference_equations(*d, ones, lambda, k), 1e-11);
                // Unit counts give the sample's equations exactly.
                const vtest::Equations h = hist_equations(*d, ones, lambda, k);
                for (int i = 0; i < 2; ++i) {
                    EXPECT_TRUE(same_bits(h.fval[i], e.fval[i]));
                    for (int j = 0; j < 2; ++j) EXPECT_TRUE(same_bits(h.jac[i][j], e.jac[i][j]));
                }
            }
            // Without zeros the matrix is the exact derivative.  (With zeros
            // jac[1][0] keeps n where the derivative of the sum of ln v has
            // the number of non-zero data.)
            vtest::expect_matrix_is_derivative([&](double a, double b) { return sample_equations(v, a, b); }, lambda, k,
                                               1e-6, 1e-6);
        }
    // The second equation is the derivative of the log-likelihood in k.
    const double h = 1e-6, d_k = (loglik(v, 2.0, 1.5 + h) - loglik(v, 2.0, 1.5 - h)) / (2 * h);
    EXPECT_NEAR(sample_equations(v, 2.0, 1.5).fval[1], d_k, 1e-5 * std::fabs(d_k));
}

TEST(WeibullEquations, ScaleEquationAsWrittenAtOrdinaryShapes) {
    // Where x^k neither overflows nor underflows, the sums of x^k and
    // x^k ln x are the plain ones, in the data's order.
    const std::vector<double> v = vtest::draw(weibull_dev, kScale, kShape, 300);
    const double n = static_cast<double>(v.size());
    for (double k : {0.8, 1.7, 30.0}) {
        const double lambda = 2.1;
        double s0 = 0, s1 = 0;
        for (double x : v) {
            const double xk = std::pow(x, k);
            s0 += 1.0 * xk;
            s1 += (1.0 * std::log(x)) * xk;
        }
        const double m = s0 / n, root = std::pow(m, 1 / k);
        const vtest::Equations e = sample_equations(v, lambda, k);
        EXPECT_TRUE(same_bits(e.fval[0], lambda - root)) << k;
        EXPECT_TRUE(same_bits(e.jac[0][1], root * std::log(m) / (k * k) - std::pow(m, 1 / k - 1) * s1 / (k * n))) << k;
    }
}

TEST(WeibullEquations, HistogramEquationsWeighTheBins) {
    const std::vector<double> x = {0.0, 0.4, 1.1, 1.9, 2.6, 3.8, 5.0};
    const std::vector<double> w = {3, 5, 12, 14, 9, 4, 1};  // the bin at 0 counts in N only
    const std::vector<double> x1(x.begin() + 1, x.end()), w1(w.begin() + 1, w.end());
    for (double lambda : {1.5, 2.5})
        for (double k : {1.2, 2.0}) {
            expect_close(hist_equations(x, w, lambda, k), reference_equations(x, w, lambda, k), 1e-11);
            vtest::expect_matrix_is_derivative([&](double a, double b) { return hist_equations(x1, w1, a, b); }, lambda,
                                               k, 1e-6, 1e-6);
        }
}

TEST(WeibullSolvers, ArgumentOrderPassesAndReset) {
    const std::vector<double> v = vtest::draw(weibull_dev, kScale, kShape, 400);
    const int n = static_cast<int>(v.size());
    double p[2] = {2.0, 1.7};
    EXPECT_EQ(mnewt_weibullML(v.data(), n, 0, p, 1e-8, 1e-8), 0);
    EXPECT_EQ(p[0], 2.0);
    EXPECT_EQ(p[1], 1.7);
    EXPECT_EQ(mnewt_weibullML(v.data(), n, 100, p, 1e-8, 1e-8), 1);
    const vtest::Equations root = sample_equations(v, p[0], p[1]);
    EXPECT_LT(std::fabs(root.fval[0]) + std::fabs(root.fval[1]), 1e-6);
    // A first step from (5, 10) takes both parameters below 0: each is
    // replaced by tol_step, and the step test still sees the full step.
    double q[2] = {5.0, 10.0};
    const vtest::Equations e = sample_equations(v, q[0], q[1]);
    const double det = e.jac[0][0] * e.jac[1][1] - e.jac[0][1] * e.jac[1][0];
    ASSERT_LT(q[0] - (e.jac[1][1] * e.fval[0] - e.jac[0][1] * e.fval[1]) / det, 0.0);
    ASSERT_LT(q[1] - (e.jac[0][0] * e.fval[1] - e.jac[1][0] * e.fval[0]) / det, 0.0);
    EXPECT_EQ(mnewt_weibullML(v.data(), n, 1, q, 0.25, 0.0), 0);
    EXPECT_EQ(q[0], 0.25);
    EXPECT_EQ(q[1], 0.25);
    // The histogram solver with unit counts is the sample solver.
    const std::vector<double> ones(v.size(), 1.0);
    double r[2] = {1.5, 1.0}, s[2] = {1.5, 1.0};
    EXPECT_EQ(mnewt_hist_weibullML(v.data(), ones.data(), n, 30, r, 1e-6, 1e-6),
              mnewt_weibullML(v.data(), n, 30, s, 1e-6, 1e-6));
    EXPECT_TRUE(same_bits(r[0], s[0]) && same_bits(r[1], s[1]));
}

TEST(WeibullSolvers, EquationTestIsStrict) {
    const std::vector<double> v = vtest::draw(weibull_dev, kScale, kShape, 100);
    const std::vector<double> ones(v.size(), 1.0);
    const vtest::Equations e = sample_equations(v, 1.8, 1.5);
    const double errf = std::fabs(e.fval[0]) + std::fabs(e.fval[1]);
    for (double tol_f : {errf, std::nextafter(errf, INFINITY)}) {
        const int stops = tol_f > errf;
        double p[2] = {1.8, 1.5}, q[2] = {1.8, 1.5};
        EXPECT_EQ(mnewt_weibullML(v.data(), 100, 1, p, 0.0, tol_f), stops);
        EXPECT_EQ(mnewt_hist_weibullML(v.data(), ones.data(), 100, 1, q, 0.0, tol_f), stops);
        EXPECT_EQ(p[0] == 1.8 && p[1] == 1.5, stops == 1);
        EXPECT_EQ(q[0] == 1.8 && q[1] == 1.5, stops == 1);
    }
}

// ---- Sample fit -------------------------------------------------------------------

TEST(WeibullFit, RecoversTheLawAtTheMaximumLikelihood) {
    const std::vector<double> v = vtest::draw(weibull_dev, kScale, kShape, 4000, 31);
    const vtest::FitResult r = vtest::expect_maximum_likelihood_fit(
        {weibull_fit, weibull_pdf, weibull_lnpdf, weibull_int}, v, kScale, kShape, 0.05, 0.05,
        [&](double l, double k) { return loglik(v, l, k); }, 1.0, 1.0);
    const double b = r.b, c = r.c;
    // The fit's root is the exported solver's from the same start.
    double p[2];
    ASSERT_EQ(written_fit(v, p), 1);
    EXPECT_NEAR(b, p[0], 1e-12 * p[0]);
    EXPECT_NEAR(c, p[1], 1e-12 * p[1]);
}

TEST(WeibullFitIteration, AgreesWithTheWrittenIteration) {
    for (const vtest::NamedSample &s : vtest::weibull_samples()) {
        SCOPED_TRACE(s.name);
        const std::vector<double> &v = s.x;
        double p[2];
        ASSERT_EQ(written_fit(v, p), 1);
        const vtest::FitResult r = vtest::run_fit(weibull_fit, v);
        EXPECT_EQ(r.con.out + r.con.err, "");
        EXPECT_NEAR(r.b, p[0], 1e-12 * p[0]);
        EXPECT_NEAR(r.c, p[1], 1e-12 * p[1]);
        // (With zeros the log density, and so the log-likelihood, is -infinity.)
        const double logL = dist_logL(weibull_lnpdf, p[0], p[1], v.data(), static_cast<int>(v.size()));
        if (std::isfinite(logL))
            EXPECT_NEAR(r.logL, logL, 1e-13 * std::fabs(logL));
        else
            EXPECT_EQ(r.logL, logL);
        vtest::expect_adaptive_goodness_of_fit(r, v, weibull_pdf, weibull_lnpdf, weibull_int);
    }
}

TEST(WeibullFitIteration, SameBitsInEveryThread) {
    vtest::expect_same_fit_in_threads(weibull_fit, vtest::weibull_samples()[0].x);
}

TEST(WeibullFit, HugeShapeReachesTheMaximum) {
    // 100 values near 3e5 with a shape near 3800: at the quantile start the
    // sum of x^k overflows, which once made the fit fall back to that start.
    const std::vector<double> v =
        vtest::draw_from([](const gsl_rng *r) { return gsl_ran_weibull(r, 3e5, 3800); }, 100, 1);
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    const double b0 = s[63], c0 = -0.36651292058166435 / std::log(s[50] / b0);
    ASSERT_EQ(std::pow(s[99], c0), INFINITY);

    const vtest::FitResult r = vtest::run_fit(weibull_fit, v);
    EXPECT_EQ(r.con.out + r.con.err, "");
    EXPECT_NE(r.b, b0);
    const vtest::Equations root = sample_equations(v, r.b, r.c);
    EXPECT_LT(std::fabs(root.fval[0]) + std::fabs(root.fval[1]), 1e-8);
    vtest::expect_adaptive_goodness_of_fit(r, v, weibull_pdf, weibull_lnpdf, weibull_int);
    const auto ml = vtest::expect_reaches_maximum(
        r.logL, [&](double l, double k) { return loglik(v, l, k); }, b0, c0, 10, 100, 1e-9 * std::fabs(r.logL));
    EXPECT_NEAR(r.b, ml[0], 1e-9 * ml[0]);
    EXPECT_NEAR(r.c, ml[1], 1e-5 * ml[1]);
}

TEST(WeibullFit, ZerosAreAcceptedAndNegativeDataRejected) {
    std::vector<double> v = vtest::draw(weibull_dev, kScale, kShape, 2000, 8);
    v[3] = 0.0;
    v[500] = -0.0;
    double b = 0, c = 0, logL = 0;
    weibull_fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL);
    EXPECT_NEAR(b, kScale, 0.1);
    EXPECT_NEAR(c, kShape, 0.1);
    EXPECT_EQ(logL, -INFINITY);  // ln 0 in the log density
    vtest::expect_rejected(weibull_fit, {1, 2, -0.5, 3}, "\n ERROR345: weibull distributed data must be >= 0.0 ");
    vtest::expect_rejected(weibull_fit, {}, "\n ERROR: weibull_fit(): no data to fit ");
}

TEST(WeibullFit, WithoutConvergenceTheQuantileStartIsReported) {
    // A NaN datum makes every equation NaN: the solver runs out, and the
    // start from the sorted values 1, 2, 4, 5 (NaN last), (s[3], ln ln 2 /
    // ln(s[2]/s[3])), is the estimate.
    std::vector<double> v = {1, 2, NAN, 4, 5};
    double b = 0, c = 0, logL = 0;
    weibull_fit(v.data(), 5, &b, &c, &logL);
    EXPECT_EQ(b, 5.0);
    EXPECT_EQ(c, -0.36651292058166435 / std::log(4.0 / 5.0));
}

TEST(WeibullFit, SamplesWithoutAFiniteShapeAreNotFitted) {
    // Equal values (or one datum) put the median on the 63.2 % quantile: the
    // start shape ln(ln 2)/ln 1 is -infinity.  The likelihood grows without
    // bound with the shape, and the solver would climb from 1e-8 in its place
    // past the shapes where x^k overflows to a huge, meaningless one: the
    // start is kept, and the fit reports that it has no estimate.  All
    // zeros: 0/0.
    struct Case {
        std::vector<double> v;
        double b, c;
    };
    const Case cases[] = {
        {std::vector<double>(10, 0.5), 0.5, -INFINITY},
        {{2.5}, 2.5, -INFINITY},
        {{0, 0, 0}, 0.0, NAN},
    };
    for (const Case &k : cases) {
        const vtest::FitResult f = vtest::expect_unfitted(weibull_fit, k.v, vtest::unfitted_line("weibull_fit"));
        EXPECT_EQ(f.b, k.b);
        EXPECT_TRUE(vtest::same_value(f.c, k.c)) << f.c;
    }
}

// ---- Histogram fit ------------------------------------------------------------------

TEST(WeibullHistFit, RecoversTheLawOfABinnedSample) {
    // 40 bins of width 0.25 over the drawn sample.
    const std::vector<double> v = vtest::draw(weibull_dev, kScale, kShape, 20000, 12);
    std::vector<double> x(40), w(40, 0.0);
    for (int i = 0; i < 40; ++i) x[i] = 0.125 + 0.25 * i;
    for (double d : v)
        if (d < 10) w[static_cast<int>(d / 0.25)] += 1;
    const vtest::FitResult r = vtest::run_histfit(weibull_histfit, x, w);
    EXPECT_NEAR(r.b, kScale, 0.05);
    EXPECT_NEAR(r.c, kShape, 0.05);
    const std::string hist_trace =
        vtest::expect_histogram_goodness_of_fit(r, x, w, weibull_pdf, weibull_lnpdf, weibull_int);
    EXPECT_EQ(r.con.err, hist_trace);  // the trace line of the histogram statistic only
}

TEST(WeibullHistFit, WithoutConvergenceTheQuantileStartIsReported) {
    // One bin: as for one datum, the start shape is -infinity and is reported.
    double x = 1.5, w = 10;
    double b = 0, c = 0, logL = 0;
    capture([&] { weibull_histfit(&x, &w, 1, &b, &c, &logL); });
    EXPECT_EQ(b, 1.5);
    EXPECT_EQ(c, -INFINITY);
}

TEST(WeibullHistFit, EmptyHistogramIsRejected) {
    double b = sentinel(), c = sentinel(), logL = sentinel(), chi = 0;
    auto con = capture([&] { chi = weibull_histfit(nullptr, nullptr, 0, &b, &c, &logL); });
    EXPECT_EQ(chi, -1.0);
    EXPECT_EQ(con.err, "\n ERROR: weibull_histfit(): no bins to fit ");
    EXPECT_EQ(con.out, "");
    EXPECT_TRUE(is_sentinel(b) && is_sentinel(c) && is_sentinel(logL));
}
