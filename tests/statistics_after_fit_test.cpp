// What follows a fit: the estimates' covariance, the EDF statistics and their
// p-values (fully specified and by parametric bootstrap), and Pearson's test
// over the whole support.
#include <gtest/gtest.h>

#include <gsl/gsl_sf_gamma.h>
#include <gsl/gsl_sf_psi.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "velmora.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEulerGamma = 0.57721566490153286061;

std::string data_path(const std::string &name) { return std::string(VELMORA_SOURCE_DIR) + "/tests/data/" + name; }

std::vector<double> read_values(const std::string &name) {
    std::ifstream in(data_path(name));
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    return v;
}

std::map<std::string, double> read_named(const std::string &name) {
    std::ifstream in(data_path(name));
    std::map<std::string, double> m;
    std::string key;
    double x;
    while (in >> key >> x) m[key] = x;
    return m;
}

struct Cov {
    double info[4], cov[4];
    const char *reason = nullptr;
    int status = -2;
};

Cov covariance(const std::vector<double> &x, double b, double c, int nfree, dist_pdf_fn lnpdf) {
    Cov r;
    r.status = fit_covariance(x.data(), static_cast<int>(x.size()), b, c, nfree, lnpdf, r.info, r.cov, &r.reason);
    return r;
}

// Log densities that the covariance routine does not know, so that it
// differentiates them numerically: the same laws as the closed forms.
double numeric_gamma_lnpdf(double x, double b, double c) { return gamma_lnpdf(x, b, c); }
double numeric_weibull_lnpdf(double x, double b, double c) { return weibull_lnpdf(x, b, c); }
double numeric_normal_lnpdf(double x, double b, double c) { return normal_lnpdf(x, b, c); }

// True tails of the normal and gamma laws through the library's pairs.
double gamma_lower(double x, double b, double c) { return gamma_cdf(x, b, c); }
double gamma_upper(double x, double b, double c) { return gamma_sdf(x, b, c); }
double exp_lower(double x, double b, double c) { return exp_cdf(x, b, c); }
double exp_upper(double x, double b, double c) { return exp_sdf(x, b, c); }
// The uniform law on [0, 1].
double unit_lower(double x, double, double) { return x < 0 ? 0.0 : (x > 1 ? 1.0 : x); }
double unit_upper(double x, double, double) { return x < 0 ? 1.0 : (x > 1 ? 0.0 : 1.0 - x); }
double broken_lower(double, double, double) { return 1.5; }

// ---- Covariance ---------------------------------------------------------------

// At the maximum-likelihood estimate the observed information of these laws
// has a closed form in the estimates alone.
TEST(FitCovariance, ClosedFormsAtTheEstimateMatchTheFisherInformation) {
    const int n = 2000;
    {
        std::vector<double> x = vtest::draw(exp_dev, 2.5, 0, n);
        double b, c = 0, logL;
        exp_fit(x.data(), n, &b, &c, &logL);
        Cov r = covariance(x, b, 0, 1, exp_lnpdf);
        ASSERT_EQ(r.status, 0);
        EXPECT_NEAR(r.cov[0], b * b / n, 1e-12 * b * b / n);
        EXPECT_TRUE(std::isnan(r.cov[3]));
    }
    {
        std::vector<double> x = vtest::draw(normal_dev, 3.0, 4.0, n);
        double b, c, logL;
        normal_fit(x.data(), n, &b, &c, &logL);
        // normal_fit's variance is the MLE, with the divisor n.
        double v = c;
        Cov r = covariance(x, b, v, 2, normal_lnpdf);
        ASSERT_EQ(r.status, 0);
        EXPECT_NEAR(r.cov[0], v / n, 1e-10 * v / n);
        EXPECT_NEAR(r.cov[3], 2 * v * v / n, 1e-10 * v * v / n);
        EXPECT_NEAR(r.cov[1], 0.0, 1e-10 * v / n);
    }
    {
        std::vector<double> x = vtest::draw(gamma_dev, 1.5, 2.7, n);
        double b, c, logL;
        gamma_fit(x.data(), n, &b, &c, &logL);
        // Fisher information n [[k / t^2, 1 / t], [1 / t, psi'(k)]].
        const double k = c, t = b, tri = gsl_sf_psi_1(k);
        const double det = n * n * (k / (t * t) * tri - 1 / (t * t));
        Cov r = covariance(x, b, c, 2, gamma_lnpdf);
        ASSERT_EQ(r.status, 0);
        EXPECT_NEAR(r.cov[0], n * tri / det, 1e-8 * n * tri / det);
        EXPECT_NEAR(r.cov[1], -n / t / det, 1e-8 * n / t / det);
        EXPECT_NEAR(r.cov[3], n * k / (t * t) / det, 1e-8 * n * k / (t * t) / det);
    }
}

// On a large sample the observed information of the Weibull fit is close to
// n times the expected one, [[k^2/l^2, -(1 - g)/l], [-(1 - g)/l, ((1 - g)^2 + pi^2/6)/k^2]].
TEST(FitCovariance, WeibullNearTheExpectedInformation) {
    const int n = 40000;
    const double scale = 3.0, shape = 1.7;
    std::vector<double> x = vtest::draw(weibull_dev, scale, shape, n);
    double b, c, logL;
    weibull_fit(x.data(), n, &b, &c, &logL);
    Cov r = covariance(x, b, c, 2, weibull_lnpdf);
    ASSERT_EQ(r.status, 0);
    const double g = 1 - kEulerGamma;
    EXPECT_NEAR(r.info[0] / n, c * c / (b * b), 0.03 * c * c / (b * b));
    EXPECT_NEAR(r.info[1] / n, -g / b, 0.03 * g / b);
    EXPECT_NEAR(r.info[3] / n, (g * g + kPi * kPi / 6) / (c * c), 0.03 * (g * g + kPi * kPi / 6) / (c * c));
}

// The numeric second derivatives agree with the closed forms at the
// estimates, also for a location far from zero compared with the spread and
// for strongly correlated estimates.
TEST(FitCovariance, NumericDerivativesAgreeWithClosedForms) {
    const int n = 500;
    struct Case {
        dist_pdf_fn closed, numeric;
        double (*dev)(double, double, const gsl_rng *);
        double (*fit)(const double *, int, double *, double *, double *);
        double b, c;
    } cases[] = {
        {gamma_lnpdf, numeric_gamma_lnpdf, gamma_dev, gamma_fit, 2.0, 0.4},
        {gamma_lnpdf, numeric_gamma_lnpdf, gamma_dev, gamma_fit, 1e-3, 50.0},
        {weibull_lnpdf, numeric_weibull_lnpdf, weibull_dev, weibull_fit, 5.0, 2.5},
        {normal_lnpdf, numeric_normal_lnpdf, normal_dev, normal_fit, 1e6, 1.0},
        {normal_lnpdf, numeric_normal_lnpdf, normal_dev, normal_fit, 0.0, 1e-6},
    };
    for (const Case &k : cases) {
        std::vector<double> x = vtest::draw(k.dev, k.b, k.c, n);
        double b, c, logL;
        k.fit(x.data(), n, &b, &c, &logL);
        Cov a = covariance(x, b, c, 2, k.closed), m = covariance(x, b, c, 2, k.numeric);
        ASSERT_EQ(a.status, 0) << a.reason << " at b = " << k.b << ", c = " << k.c;
        ASSERT_EQ(m.status, 0) << m.reason;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(m.info[i], a.info[i],
                        1e-7 * std::sqrt(std::fabs(a.info[0] * a.info[3])) + 1e-7 * std::fabs(a.info[i]))
                << "entry " << i << " at b = " << k.b << ", c = " << k.c;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(m.cov[i], a.cov[i], 1e-5 * std::sqrt(std::fabs(a.cov[0] * a.cov[3])))
                << "covariance entry " << i << " at b = " << k.b << ", c = " << k.c;
    }
}

// fitdistrplus's gamma fit of its groundbeef data: its standard errors come
// from optim's numeric Hessian (good to about 2e-3); the information at the
// maximum gives the shape's as 0.341913.
TEST(FitCovariance, GroundbeefGammaAgainstFitdistrplus) {
    std::vector<double> x = read_values("groundbeef.txt");
    std::map<std::string, double> ref = read_named("groundbeef_reference.txt");
    ASSERT_EQ(x.size(), 254u);
    double b, c, logL;
    gamma_fit(x.data(), static_cast<int>(x.size()), &b, &c, &logL);
    // fitdist stops optim about 1e-4 short of the maximum, which the
    // library's fit reaches.
    EXPECT_NEAR(c, ref["shape"], 5e-4 * ref["shape"]);
    EXPECT_NEAR(1 / b, ref["rate"], 5e-4 * ref["rate"]);
    EXPECT_GE(logL, ref["loglik"]);
    Cov r = covariance(x, b, c, 2, gamma_lnpdf);
    ASSERT_EQ(r.status, 0);
    const double se_shape = std::sqrt(r.cov[3]);
    EXPECT_NEAR(se_shape, 0.341913, 5e-6);
    EXPECT_NEAR(se_shape, ref["se_shape"], 2e-3 * ref["se_shape"]);
    // The rate's error from the scale's by the delta method: se(1/t) = se(t) / t^2.
    EXPECT_NEAR(std::sqrt(r.cov[0]) / (b * b), ref["se_rate"], 5e-3 * ref["se_rate"]);
}

TEST(FitCovariance, IrregularParametersAndBadInput) {
    std::vector<double> u = {0.1, 0.5, 0.7, 0.9};
    Cov r = covariance(u, 0.1, 0.9, 2, uniform_lnpdf);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(std::string(r.reason).find("edge of the support"), std::string::npos);
    for (double v : r.cov) EXPECT_TRUE(std::isnan(v));

    // The Pareto shape keeps its information n / a^2; the scale has none.
    std::vector<double> p = vtest::draw(pareto_dev, 1.0, 3.0, 100);
    r = covariance(p, 1.0, 3.0, 2, pareto_lnpdf);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::isnan(r.cov[0]) && std::isnan(r.cov[1]));
    EXPECT_DOUBLE_EQ(r.cov[3], 9.0 / 100);

    // The binomial probability, with the trials held.
    std::vector<double> k = {3, 4, 5, 6, 5, 4, 7, 2};
    r = covariance(k, 10, 0.45, 2, binomial_lnpdf);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(std::string(r.reason).find("whole number"), std::string::npos);
    EXPECT_NEAR(r.cov[3], 0.45 * 0.55 / (10 * 8.0), 1e-6);

    std::vector<double> none;
    EXPECT_EQ(covariance(none, 1, 1, 2, gamma_lnpdf).status, -1);
    std::vector<double> bad = {1.0, NAN, 2.0};
    EXPECT_EQ(covariance(bad, 1, 1, 2, gamma_lnpdf).status, -1);
    std::vector<double> ok = {1.0, 2.0, 3.0};
    EXPECT_EQ(covariance(ok, NAN, 1, 2, gamma_lnpdf).status, -1);
    EXPECT_EQ(covariance(ok, 1, 1, 3, gamma_lnpdf).status, -1);
    // Far from the maximum the matrix is not positive definite.
    Cov far = covariance(ok, 100.0, 1, 1, numeric_gamma_lnpdf);
    EXPECT_EQ(far.status, -1);
    EXPECT_NE(std::string(far.reason).find("not positive definite"), std::string::npos);
    EXPECT_EQ(fit_covariance(ok.data(), 3, 1, 1, 2, gamma_lnpdf, nullptr, nullptr, nullptr), 0);
}

// ---- EDF statistics -------------------------------------------------------------

TEST(EdfStatistics, SmallSampleByHand) {
    // u = 0.1, 0.4, 0.8 under the uniform law on [0, 1], n = 3.
    std::vector<double> x = {0.8, 0.1, 0.4};
    double s[3];
    ASSERT_EQ(edf_statistics(x.data(), 3, 0, 0, unit_lower, unit_upper, s), 0);
    EXPECT_DOUBLE_EQ(s[0], std::fmax(std::fmax(1.0 / 3 - 0.1, 2.0 / 3 - 0.4), std::fmax(0.4 - 1.0 / 3, 0.8 - 2.0 / 3)));
    const double w2 = 1.0 / 36 + std::pow(0.1 - 1.0 / 6, 2) + std::pow(0.4 - 0.5, 2) + std::pow(0.8 - 5.0 / 6, 2);
    EXPECT_NEAR(s[1], w2, 1e-15);
    const double a2 = -3 - (1 * (std::log(0.1) + std::log(1 - 0.8)) + 3 * (std::log(0.4) + std::log(1 - 0.4)) +
                            5 * (std::log(0.8) + std::log(1 - 0.1))) / 3;
    EXPECT_NEAR(s[2], a2, 1e-14);
}

TEST(EdfStatistics, GroundbeefGammaAgainstFitdistrplus) {
    std::vector<double> x = read_values("groundbeef.txt");
    std::map<std::string, double> ref = read_named("groundbeef_reference.txt");
    double s[3];
    // At fitdist's own estimates (shape, 1 / rate).
    ASSERT_EQ(edf_statistics(x.data(), static_cast<int>(x.size()), 1 / ref["rate"], ref["shape"], gamma_lower,
                             gamma_upper, s),
              0);
    EXPECT_NEAR(s[0], ref["ks"], 1e-12);
    EXPECT_NEAR(s[1], ref["cvm"], 1e-12);
    EXPECT_NEAR(s[2], ref["ad"], 1e-11);
}

TEST(EdfStatistics, BadInput) {
    std::vector<double> x = {0.2, 0.5};
    double s[3] = {0, 0, 0};
    EXPECT_EQ(edf_statistics(x.data(), 0, 0, 0, unit_lower, unit_upper, s), -1);
    EXPECT_TRUE(std::isnan(s[0]) && std::isnan(s[1]) && std::isnan(s[2]));
    std::vector<double> with_nan = {0.2, NAN};
    EXPECT_EQ(edf_statistics(with_nan.data(), 2, 0, 0, unit_lower, unit_upper, s), -1);
    EXPECT_EQ(edf_statistics(x.data(), 2, 0, 0, broken_lower, unit_upper, s), -1);
    EXPECT_EQ(edf_statistics(x.data(), 2, 0, 0, nullptr, unit_upper, s), -1);
}

// Stephens' asymptotic percentage points for a fully specified law, and
// mpmath's values of the limiting laws' tails far beyond them.
TEST(EdfPvalues, StephensPercentagePointsAndFarTails) {
    struct Point {
        double level, ks_sqrt_n_d, w2, a2;
    } points[] = {{0.15, 1.138, 0.284, 1.610}, {0.10, 1.224, 0.347, 1.933}, {0.05, 1.358, 0.461, 2.492},
                  {0.025, 1.480, 0.581, 3.070}, {0.01, 1.628, 0.743, 3.857}};
    const int n = 1000000;
    for (const Point &p : points) {
        EXPECT_NEAR(ks_pvalue(p.ks_sqrt_n_d / std::sqrt(1.0 * n), n), p.level, 0.03 * p.level);
        EXPECT_NEAR(cvm_pvalue(p.w2, n), p.level, 0.03 * p.level);
        EXPECT_NEAR(ad_pvalue(p.a2, n), p.level, 0.03 * p.level);
    }
    std::ifstream in(data_path("edf_limit_reference.txt"));
    std::string law;
    double x, ref;
    int rows = 0;
    while (in >> law >> x >> ref) {
        // The limiting laws themselves: the Cramer-von Mises p-value of the
        // statistic that Stephens' modification maps to x.
        double got = (law == "ad") ? ad_pvalue(x, n) : NAN;
        if (law == "cvm") {
            // Invert W* = (W - 0.4/n + 0.6/n^2)(1 + 1/n) for the raw statistic.
            const double dn = n;
            got = cvm_pvalue(x / (1 + 1 / dn) + 0.4 / dn - 0.6 / (dn * dn), n);
        }
        EXPECT_NEAR(got, ref, 1e-10 * ref) << law << " at " << x;
        ++rows;
    }
    EXPECT_GT(rows, 10);
}

// Small samples: the exact law of D, against the classical critical values
// (n = 10: 0.369 at 10 %, 0.409 at 5 %, 0.490 at 1 %) and the exact
// one-sided law twice over where D >= 1/2.
TEST(EdfPvalues, KolmogorovExactForSmallSamples) {
    EXPECT_NEAR(ks_pvalue(0.369, 10), 0.10, 0.002);
    EXPECT_NEAR(ks_pvalue(0.409, 10), 0.05, 0.001);
    EXPECT_NEAR(ks_pvalue(0.490, 10), 0.01, 0.0003);
    // n = 1: P(D >= d) = 2 (1 - d) for d >= 1/2.
    EXPECT_NEAR(ks_pvalue(0.75, 1), 0.5, 1e-15);
    // Tiny p-values keep their digits: for n = 2 and d >= 1/2, P = 2 (1 - d)^2.
    EXPECT_NEAR(ks_pvalue(1 - 1e-5, 2), 2e-10, 1e-20);
    // The exact and the asymptotic law meet at the switch.
    EXPECT_NEAR(ks_pvalue(0.05, 500), ks_pvalue(0.05 * std::sqrt(500.0 / 501), 501), 0.01);
    EXPECT_DOUBLE_EQ(ks_pvalue(0.0, 10), 1.0);
    EXPECT_DOUBLE_EQ(ks_pvalue(1.0, 10), 0.0);
    EXPECT_TRUE(std::isnan(ks_pvalue(NAN, 10)));
    EXPECT_TRUE(std::isnan(ks_pvalue(0.1, 0)));
    EXPECT_TRUE(std::isnan(cvm_pvalue(NAN, 10)));
    EXPECT_TRUE(std::isnan(ad_pvalue(0.5, -1)));
    EXPECT_DOUBLE_EQ(ad_pvalue(INFINITY, 10), 0.0);
}

// ---- Bootstrap ----------------------------------------------------------------

double quiet_gamma_fit(const double *data, int num, double *b, double *c, double *logL) {
    return gamma_fit(data, num, b, c, logL);
}

TEST(EdfBootstrap, SameReplicatesWhateverTheSplitOverThreads) {
    const int n = 200, nrep = 64;
    std::vector<double> serial(3 * nrep), split(3 * nrep);
    ASSERT_EQ(edf_bootstrap(n, 2.0, 1.5, gamma_dev, quiet_gamma_fit, gamma_lower, gamma_upper, 99, 0, nrep,
                            serial.data()),
              0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const int first = t * nrep / 4, last = (t + 1) * nrep / 4;
            edf_bootstrap(n, 2.0, 1.5, gamma_dev, quiet_gamma_fit, gamma_lower, gamma_upper, 99, first, last - first,
                          split.data() + 3 * first);
        });
    for (std::thread &t : threads) t.join();
    for (int i = 0; i < 3 * nrep; ++i) EXPECT_TRUE(vtest::same_bits(serial[i], split[i])) << i;
    // Another seed, other replicates.
    std::vector<double> other(3 * nrep);
    edf_bootstrap(n, 2.0, 1.5, gamma_dev, quiet_gamma_fit, gamma_lower, gamma_upper, 100, 0, nrep, other.data());
    EXPECT_NE(serial[0], other[0]);
}

// With estimated parameters the fully specified p-values are far too large;
// the bootstrap's come out near uniform for samples of the law itself.
TEST(EdfBootstrap, PvaluesForEstimatedParameters) {
    const int n = 100, nrep = 400;
    std::vector<double> x = vtest::draw(exp_dev, 3.0, 0, n, 7);
    double b, c = 0, logL, s[3];
    exp_fit(x.data(), n, &b, &c, &logL);
    ASSERT_EQ(edf_statistics(x.data(), n, b, 0, exp_lower, exp_upper, s), 0);
    std::vector<double> reps(3 * nrep);
    ASSERT_EQ(edf_bootstrap(n, b, 0, exp_dev, exp_fit, exp_lower, exp_upper, 5, 0, nrep, reps.data()), 0);
    double p[3];
    ASSERT_EQ(edf_bootstrap_pvalues(s, reps.data(), nrep, p), nrep);
    for (double v : p) EXPECT_TRUE(v > 0.0 && v <= 1.0);
    // The replicates' own statistics are smaller than those of a fixed law:
    // their median D lies well below the fully specified law's median.
    std::vector<double> d;
    for (int k = 0; k < nrep; ++k) d.push_back(reps[3 * k]);
    std::sort(d.begin(), d.end());
    EXPECT_LT(ks_pvalue(d[nrep / 2], n), 0.9);
    EXPECT_GT(ks_pvalue(d[nrep / 2], n), 0.6);

    // Bad arguments, and failed replicates counted.
    EXPECT_EQ(edf_bootstrap(0, b, 0, exp_dev, exp_fit, exp_lower, exp_upper, 5, 0, 1, reps.data()), -1);
    EXPECT_EQ(edf_bootstrap(n, b, 0, exp_dev, nullptr, exp_lower, exp_upper, 5, 0, 1, reps.data()), -1);
    EXPECT_EQ(edf_bootstrap(n, -1.0, 0, exp_dev, exp_fit, exp_lower, exp_upper, 5, 0, 2, reps.data()), 2);
    EXPECT_TRUE(std::isnan(reps[0]));
    EXPECT_EQ(edf_bootstrap_pvalues(s, reps.data(), 2, p), 0);
    EXPECT_TRUE(std::isnan(p[0]));
    EXPECT_EQ(edf_bootstrap_pvalues(nullptr, reps.data(), 2, p), -1);
}

// ---- Pearson's test -------------------------------------------------------------

struct Pearson {
    double stat = 0, p = 0;
    int cells = -1, dof = -1, status = -2;
};

Pearson pearson(const std::vector<double> &x, double b, double c, int nfree, dist_cdf_fn P, dist_cdf_fn Q) {
    Pearson r;
    r.status = pearson_test(x.data(), static_cast<int>(x.size()), 0, b, c, nfree, P, Q, &r.stat, &r.cells, &r.dof,
                            &r.p);
    return r;
}

TEST(PearsonTest, CellsCountsAndDegreesOfFreedom) {
    // Ten values: 3 bins, inner edges s[3] = 0.4 and s[6] = 0.7; cells
    // (-inf, 0.4], (0.4, 0.7], (0.7, inf) hold 4, 3, 3 under probabilities
    // 0.4, 0.3, 0.3: a perfect fit.
    std::vector<double> x = {0.05, 0.1, 0.2, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95};
    Pearson r = pearson(x, 0, 0, 0, unit_lower, unit_upper);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.cells, 3);
    EXPECT_EQ(r.dof, 2);
    EXPECT_NEAR(r.stat, 0.0, 1e-14);
    EXPECT_NEAR(r.p, 1.0, 1e-14);
    // Ties at an edge fall into one cell: the two inner edges are equal.
    std::vector<double> t = {0.1, 0.2, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.8, 0.9};
    r = pearson(t, 0, 0, 0, unit_lower, unit_upper);
    EXPECT_EQ(r.cells, 2);
    // (-inf, 0.5] holds 8 of 10 where 5 are expected; (0.5, inf) 2.
    EXPECT_NEAR(r.stat, 9.0 / 5 + 9.0 / 5, 1e-14);
    EXPECT_EQ(r.dof, 1);
    // Too few cells for the free parameters.
    r = pearson(t, 0, 0, 1, unit_lower, unit_upper);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::isnan(r.p));
    std::vector<double> bad = {0.1, NAN, 0.3, 0.4};
    EXPECT_EQ(pearson(bad, 0, 0, 0, unit_lower, unit_upper).status, -1);
    std::vector<double> none;
    EXPECT_EQ(pearson(none, 0, 0, 0, unit_lower, unit_upper).status, -1);
    EXPECT_EQ(pearson(x, 0, 0, 0, broken_lower, unit_upper).status, -1);
}

// A Cauchy law fitted to positive, skewed data (rainfall-like): the
// library's chi-square bins run from the sample's minimum to its maximum and
// never see the mass the law puts below zero, which Pearson's outer cell
// catches; their p-values differ by orders of magnitude.
double cauchy_lower(double x, double b, double c) { return cauchy_sdf(x, b, c); }
double cauchy_upper(double x, double b, double c) { return cauchy_cdf(x, b, c); }

TEST(PearsonTest, HeavyTailsSeenOnlyByTheWholeSupport) {
    const int n = 2000;
    std::vector<double> x = vtest::draw(gamma_dev, 10.0, 0.8, n, 3);
    double b, c, logL;
    const double per_bin = cauchy_fit(x.data(), n, &b, &c, &logL);
    ASSERT_GT(c, 0.0);
    const int bins = 44;
    const double library_p = gsl_sf_gamma_inc_Q(0.5 * (bins - 3), 0.5 * per_bin * bins);
    Pearson r = pearson(x, b, c, 2, cauchy_lower, cauchy_upper);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.cells, bins);
    EXPECT_EQ(r.dof, bins - 3);
    EXPECT_LT(r.p, 1e-3 * library_p);
}

}  // namespace
