// The negative binomial family: operation set and the Newton fit on the
// number of successes.
#include <gtest/gtest.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_sf_gamma.h>
#include <gsl/gsl_sf_psi.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit_checks.h"
#include "sample_summaries.h"
#include "test_support.h"
#include "velmora.h"

using vtest::capture;
using vtest::mean_of;
using vtest::size_of;
using vtest::var_of;

namespace {

// The mass Gamma(r + x) / (Gamma(r) x!) p^r (1 - p)^x.
double mass(double x, double r, double p) {
    return std::exp(gsl_sf_lngamma(r + x) - gsl_sf_lngamma(r) - gsl_sf_lngamma(x + 1)) * std::pow(p, r) *
           std::pow(1 - p, x);
}

// d/dr of the log-likelihood at p = r/(r + mean), with each zero datum
// contributing 1.0 to the digamma sum (the fit's convention).
double score(const std::vector<double> &v, double r) {
    const double p = r / (r + mean_of(v));
    double f = v.size() * std::log(p);
    for (double x : v) f += x == 0 ? 1.0 : gsl_sf_psi(r + x) - gsl_sf_psi(r);
    return f;
}

}  // namespace

TEST(NegbinomOperations, ProbabilitiesAgainstTheFormula) {
    for (double r : {0.5, 3.0, 7.25}) EXPECT_EQ(negbinom_pdf(0, r, 0.4), std::pow(0.4, r)) << r;
    EXPECT_EQ(negbinom_pdf(2, 3, 1.5), 0.0);
    EXPECT_EQ(negbinom_pdf(2, 3, -0.5), 0.0);
    EXPECT_EQ(negbinom_lnpdf(2, 3, 1.5), -1.0);
    EXPECT_EQ(negbinom_lnpdf(2, 3, -0.5), -1.0);
    double sum = 0;
    for (int k = 0; k < 15; ++k) {
        const double ref = mass(k, 2.5, 0.4);
        EXPECT_NEAR(negbinom_pdf(k, 2.5, 0.4), ref, 1e-13 * ref) << k;
        EXPECT_NEAR(negbinom_lnpdf(k, 2.5, 0.4), std::log(ref), 1e-12) << k;
        sum += ref;
        EXPECT_NEAR(negbinom_cdf(k, 2.5, 0.4), sum, 1e-13) << k;
        EXPECT_EQ(negbinom_sdf(k, 2.5, 0.4), 1.0 - negbinom_cdf(k, 2.5, 0.4));
    }
    EXPECT_EQ(negbinom_int(1, 6, 2.5, 0.4), negbinom_cdf(6, 2.5, 0.4) - negbinom_cdf(1, 2.5, 0.4));
    EXPECT_EQ(negbinom_logL(2.5, 0.4), 0.0);
    EXPECT_EQ(negbinom_logL(NAN, 7), 0.0);
}

TEST(NegbinomDeviates, LawOfLargeSamples) {
    const double r = 3, p = 0.4;
    const std::vector<double> v = vtest::draw(negbinom_dev, r, p, 100000);
    for (double x : v) ASSERT_TRUE(x == std::floor(x) && x >= 0) << x;
    const double mean = r * (1 - p) / p, var = mean / p;
    EXPECT_NEAR(mean_of(v), mean, 5 * std::sqrt(var / 100000));
    EXPECT_NEAR(var_of(v), var, 0.04 * var);
}

TEST(NegbinomDeviates, EdgesOfTheCount) {
    vtest::Rng r(3);
    // Every trial succeeds: no failures, for any number of successes.
    for (double b : {0.5, 1.0, 3.0, 100.0}) EXPECT_EQ(negbinom_dev(b, 1.0, r.get()), 0.0) << b;
    EXPECT_EQ(negbinom_dev(5, 2.0, r.get()), 0.0);
    // No success can happen.
    for (double c : {0.0, -1.0, -double(INFINITY)}) EXPECT_EQ(negbinom_dev(3, c, r.get()), INFINITY) << c;
    // Not a number, or too many trials to count.
    for (double b : {double(NAN), 3.0, 1e10, 1e300, double(INFINITY)})
        for (double c : {double(NAN), 1e-10, 1.0, 1e300})
            if (std::isnan(b) || std::isnan(c) || b / std::fmin(c, 1.0) > 2147483647.0) {
                EXPECT_TRUE(std::isnan(negbinom_dev(b, c, r.get()))) << b << " " << c;
            }
    // The loop body runs once even for no successes wanted.
    vtest::Rng a(4), ref(4);
    negbinom_dev(0, 0.5, a.get());
    gsl_rng_uniform(ref.get());
    EXPECT_EQ(gsl_rng_get(a.get()), gsl_rng_get(ref.get()));
}

TEST(NegbinomFit, FitRecoversTheParameters) {
    const std::vector<double> v = vtest::draw(negbinom_dev, 3, 0.4, 20000, 2024);
    const vtest::FitResult r = vtest::run_fit(negbinom_fit, v);
    EXPECT_EQ(r.con.out, "");
    EXPECT_EQ(r.con.err, "");
    EXPECT_EQ(r.b, 3.0);
    EXPECT_EQ(r.c, r.b / (r.b + mean_of(v)));
    EXPECT_NEAR(r.c, 0.4, 0.01);
    vtest::expect_adaptive_goodness_of_fit(r, v, negbinom_pdf, negbinom_lnpdf, negbinom_int);
}

TEST(NegbinomFit, WorksOnTheRoundedData) {
    // Counts without zeros (r = 20, p = 0.5): the iteration converges and the
    // reported r is the rounded root of the score; the goodness of fit sees
    // the rounded values.
    std::vector<double> v = vtest::draw(negbinom_dev, 20, 0.5, 3000, 99);
    for (double x : v) ASSERT_GT(x, 0);
    std::vector<double> jittered = v;
    for (std::size_t i = 0; i < v.size(); ++i) jittered[i] += (i % 3 == 0 ? 0.3 : i % 3 == 1 ? -0.4 : 0.0);
    double b = 0, c = 0, logL = 0;
    negbinom_fit(jittered.data(), size_of(jittered), &b, &c, &logL);
    double lo = 1, hi = 1e3;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (score(v, mid) > 0 ? lo : hi) = mid;
    }
    EXPECT_GT(std::fabs(lo - std::floor(lo) - 0.5), 0.05) << "the root lies too near a rounding edge";
    EXPECT_EQ(b, std::round(lo));
    EXPECT_EQ(c, b / (b + mean_of(v)));
    EXPECT_EQ(logL, dist_logL(negbinom_lnpdf, b, c, v.data(), size_of(v)));
}

TEST(NegbinomFit, ZeroCountsLeaveTheScoreWithoutARoot) {
    // Each zero adds 1.0 to the score, which for this sample (261 zeros of
    // 3000) stays positive for every r: the iteration runs out and the
    // rounded moment start r0 = mean^2/(var - mean) is reported.
    std::vector<double> v = vtest::draw(negbinom_dev, 1.5, 0.3, 3000, 99);
    for (double r : {0.01, 0.5, 1.5, 2.0, 5.0, 100.0}) EXPECT_GT(score(v, r), 0) << r;
    double b = 0, c = 0, logL = 0;
    negbinom_fit(v.data(), size_of(v), &b, &c, &logL);
    const double m = mean_of(v);
    EXPECT_EQ(b, std::round(m * m / (var_of(v) - m)));
    EXPECT_EQ(c, b / (b + m));
}

TEST(NegbinomFit, CountsNoMoreSpreadThanTheirMeanAreRejected) {
    // Such counts have no finite maximum-likelihood r: the iteration would run
    // out and report the moment values, r0 = mean^2/(var - mean) <= 0 or
    // p0 = mean/var >= 1.  Binomial counts like vocabulary scores and
    // parities alike, and {0, 2}, whose variance equals its mean.
    const char message[] =
        "\n ERROR: negbinom_fit: the variance of the rounded data does not exceed their mean, no finite number of "
        "successes can be estimated \n";
    const std::vector<double> scores =
        vtest::draw_from([](const gsl_rng *r) { return double(gsl_ran_binomial(r, 0.6, 10)); }, 30000, 5);
    const std::vector<double> parities =
        vtest::draw_from([](const gsl_rng *r) { return double(gsl_ran_binomial(r, 0.3, 8)); }, 300, 6);
    const std::vector<double> samples[] = {{1, 2, 1, 2, 1, 2}, scores, parities, {0, 2}};
    for (const std::vector<double> &v : samples) {
        ASSERT_LE(var_of(v), mean_of(v));
        vtest::expect_rejected(negbinom_fit, v, message);
    }
    // Above the mean the fit goes on.
    const std::vector<double> w = {0, 0, 1, 3};
    ASSERT_GT(var_of(w), mean_of(w));
    double b = 0, c = 0, logL = 0;
    EXPECT_NE(negbinom_fit(w.data(), 4, &b, &c, &logL), -1.0);
}

TEST(NegbinomFit, InvalidSamplesAreRejected) {
    vtest::expect_rejected(negbinom_fit, {0, 0.2, -0.4},
                           "\n ERROR: negbinom_fit: the rounded data have mean 0.0, no number of successes can be "
                           "estimated \n");
    vtest::expect_rejected(negbinom_fit, {1, 2, NAN},
                           "\n ERROR: negbinom_fit: data[2] = nan is not a count in the int range \n");
    vtest::expect_rejected(negbinom_fit, {1, -INFINITY},
                           "\n ERROR: negbinom_fit: data[1] = -inf is not a count in the int range \n");
    vtest::expect_rejected(negbinom_fit, {3e9, 2},
                           "\n ERROR: negbinom_fit: data[0] = 3000000000.000000 is not a count in the int range \n");
    // The lower end of the int range is a count.
    std::vector<double> v = {-2147483648.4, 3, 5};
    double b = 0, c = 0, logL = 0;
    EXPECT_NE(negbinom_fit(v.data(), 3, &b, &c, &logL), -1.0);
}
