// The Laplace family: operation set, the moment fit and the median fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fit_checks.h"
#include "test_support.h"
#include "velmora.h"

using vtest::run_fit;
using vtest::same_bits;

namespace {

// A generator that returns the deviates of its table in turn.
struct Script {
    const double *values;
    unsigned next;
};
double script_get_double(void *state) {
    Script *s = static_cast<Script *>(state);
    return s->values[s->next++ % 2];
}
unsigned long script_get(void *state) { return static_cast<unsigned long>(script_get_double(state) * 4294967296.0); }
void script_set(void *, unsigned long) {}
const gsl_rng_type kScriptType = {"script", 0xffffffffUL, 0, sizeof(Script), script_set, script_get, script_get_double};

// A draw of laplace_dev from a generator that gives u1, then u2.
double dev_with(double u1, double u2, double b, double c) {
    const double values[2] = {u1, u2};
    gsl_rng *r = gsl_rng_alloc(&kScriptType);
    *static_cast<Script *>(r->state) = {values, 0};
    const double x = laplace_dev(b, c, r);
    gsl_rng_free(r);
    return x;
}

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

TEST(LaplaceOperations, AgainstTheFormulas) {
    const double mu = 1.5, s = 0.75;
    for (double x : {-30.0, -2.0, 1.0, 1.5, 2.0, 6.0, 40.0}) {
        const double ref = std::exp(-std::fabs(x - mu) / s) / (2 * s);
        EXPECT_NEAR(laplace_pdf(x, mu, s), ref, 1e-15 * ref) << x;
        EXPECT_NEAR(laplace_lnpdf(x, mu, s), std::log(ref), 1e-13) << x;
        // Each tail from its own exponential: relative accuracy there.
        const double lower = x < mu ? 0.5 * std::exp((x - mu) / s) : 1 - 0.5 * std::exp((mu - x) / s);
        const double upper = x < mu ? 1 - 0.5 * std::exp((x - mu) / s) : 0.5 * std::exp((mu - x) / s);
        EXPECT_NEAR(laplace_cdf(x, mu, s), lower, 1e-15 * lower) << x;
        EXPECT_NEAR(laplace_sdf(x, mu, s), upper, 1e-15 * upper) << x;
        for (double y : {x, x + 1}) EXPECT_EQ(laplace_int(x, y, mu, s), laplace_cdf(y, mu, s) - laplace_cdf(x, mu, s));
    }
    EXPECT_EQ(laplace_cdf(2, 2, 3), 0.5);
    EXPECT_EQ(laplace_sdf(2, 2, 3), 0.5);
    EXPECT_EQ(laplace_sdf(-30, 0, 1), 1.0 - 0.5 * std::exp(-30.0));
    EXPECT_NEAR(laplace_cdf(-30, 0, 1), 4.678811484420088e-14, 1e-28);  // e^-30 / 2
}

TEST(LaplaceOperations, LogLIsMinusTheEntropy) {
    for (double s : {0.1, 1.0, 8.0}) EXPECT_NEAR(laplace_logL(4, s), -(1 + std::log(2 * s)), 1e-15);
    EXPECT_EQ(laplace_logL(0, 0.5), -1.0);
}

TEST(LaplaceDev, DifferenceOfExponentials) {
    EXPECT_EQ(dev_with(0.25, 0.5, 1, 2), 1 + 2 * std::log(0.5));
    EXPECT_EQ(dev_with(0.0, 0.5, 1, 2), -INFINITY);
    EXPECT_EQ(dev_with(0.5, 0.0, 1, 2), INFINITY);
    std::vector<double> v = vtest::draw(laplace_dev, -2, 1.5, 100000);
    double s = 0, a = 0;
    for (double x : v) s += x;
    for (double x : v) a += std::fabs(x + 2);
    EXPECT_NEAR(s / v.size(), -2, 0.02);
    EXPECT_NEAR(a / v.size(), 1.5, 0.02);  // E|X - mu| = s
}

TEST(LaplaceFit, ListedSample) {
    std::vector<double> v = {1, 2, 3, 10};
    vtest::FitResult mm = run_fit(laplace_MMfit, v);
    EXPECT_EQ(mm.b, 4.0);
    EXPECT_EQ(mm.c, 3.0);
    vtest::expect_adaptive_goodness_of_fit(mm, v, laplace_pdf, laplace_lnpdf, laplace_int);
    vtest::FitResult ml = run_fit(laplace_fit, v);
    EXPECT_EQ(ml.b, 2.5);
    EXPECT_EQ(ml.c, 2.5);
    vtest::expect_adaptive_goodness_of_fit(ml, v, laplace_pdf, laplace_lnpdf, laplace_int);
    EXPECT_NEAR(ml.logL, -(1.5 + 0.5 + 0.5 + 7.5) / 2.5 - 4 * std::log(5.0), 1e-14);
    // Odd count: the middle value, whatever the order of the data.
    vtest::FitResult odd = run_fit(laplace_fit, {10, -1, 3, 2, 7});
    EXPECT_EQ(odd.b, 3.0);
    EXPECT_EQ(odd.c, (7 + 4 + 0 + 1 + 4) / 5.0);
}

TEST(LaplaceFit, RecoversTheParametersOfDrawnData) {
    // Large enough that the median is selected, not sorted; odd and even.
    for (int n : {20000, 20001}) {
        std::vector<double> v = vtest::draw(laplace_dev, 3, 0.5, n);
        vtest::FitResult r = run_fit(laplace_fit, v);
        EXPECT_TRUE(same_bits(r.b, median_of(v))) << n;
        EXPECT_NEAR(r.b, 3, 0.02);
        EXPECT_NEAR(r.c, 0.5, 0.01);
        EXPECT_LT(r.chi, 3.0);
        EXPECT_NEAR(r.logL / n, laplace_logL(3, 0.5), 0.02);
        vtest::expect_adaptive_goodness_of_fit(r, v, laplace_pdf, laplace_lnpdf, laplace_int);
        vtest::FitResult mm = run_fit(laplace_MMfit, v);
        EXPECT_NEAR(mm.b, 3, 0.02);
        EXPECT_NEAR(mm.c, 0.5, 0.01);
        EXPECT_GE(r.logL, mm.logL);  // the median fit is the maximum-likelihood one
    }
}

TEST(LaplaceFit, EmptySample) {
    // Only the end marker of the sorted copy remains: the median overflows.
    vtest::FitResult r = run_fit(laplace_fit, {});
    EXPECT_EQ(r.b, INFINITY);
    EXPECT_TRUE(std::isnan(r.c));
    EXPECT_TRUE(std::isnan(r.chi));
    EXPECT_EQ(r.logL, 0.0);
}
