// The negative binomial family: operation set and the Newton fit on the
// number of successes.
#include <gtest/gtest.h>
#include <gsl/gsl_sf_gamma.h>
#include <gsl/gsl_sf_psi.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "discrete_law_checks.h"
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

namespace {

using vtest::kInf;
using vtest::LawRow;

const LawRow kReference[] = {
#include "data/negbinom_reference.inc"
};

const vtest::LawFunctions kNegbinom = {negbinom_pdf, negbinom_lnpdf, negbinom_cdf, negbinom_sdf, negbinom_int};

// From this r + x up the saddle-point form takes the place of the written
// formulas.
constexpr double kLargeCount = 100;

// The written formulas, in their own order of operations (the mass only
// where its factors p^r and (1 - p)^x are normal doubles).
double written_pdf(double x, double r, double p) {
    if (!std::isnormal(std::pow(1 - p, x)) || !std::isnormal(std::pow(p, r))) return NAN;
    return std::exp(std::lgamma(r + x) - std::lgamma(r) - std::lgamma(x + 1)) * std::pow(p, r) * std::pow(1 - p, x);
}
double written_lnpdf(double x, double r, double p) {
    return std::lgamma(r + x) - std::lgamma(r) - std::lgamma(x + 1) + r * std::log(p) + x * std::log(1 - p);
}
// GSL's incomplete beta function (NaN where it reports an error: the library
// then forms the value itself).
double written_cdf(double x, double r, double p) { return vtest::gsl_beta_inc_or_nan(r, x + 1, p); }

}  // namespace

// Below r + x = 100 every function is the written formula, bit for bit, over
// the whole table (r from 1e-10 to 99, p from 1e-4 to 0.99), wherever the
// factors of the mass stay normal doubles; its error there is reported,
// within 2.5e-13 relative.
TEST(NegbinomOperations, WrittenFormulasBelowOneHundred) {
    vtest::expect_written_formulas(
        "written formulas below r + x = 100", kReference, std::size(kReference), kNegbinom,
        {written_pdf, written_lnpdf, written_cdf, nullptr, nullptr},
        [](const LawRow &r) { return r.b + r.x < kLargeCount; }, 2.5e-13);
}

// From r + x = 100 up (r to 1e12, x to 40 standard deviations above the
// mean), and wherever a factor of the written mass leaves the normal range:
// the mass and its logarithm within 8 units of 2^-53 times 1 + |ln mass|,
// F within 48 (the fraction's rounding at the largest r), as for the
// binomial law.  The written mass was NaN at negbinom_pdf(874083, 100, 1e-4)
// and negbinom_pdf(10000, 1e4, 0.5) (an infinite factor times 0) and 1.1 %
// off at negbinom_pdf(2077, 100, 0.3) ((1 - p)^x subnormal).
TEST(NegbinomOperations, SaddlePointFormAgainstTheReferenceTable) {
    vtest::expect_law_within(
        "negative binomial, from r + x = 100 up", kReference, std::size(kReference), kNegbinom,
        [](const LawRow &r) { return r.b + r.x >= kLargeCount || !std::isnormal(std::pow(1 - r.c, r.x)); },
        {8, 8, 48, 48});
}

// The survival function and the interval probability stay built from the
// distribution function on both sides of the switch.
TEST(NegbinomOperations, SurvivalAndIntervalFromTheDistributionFunction) {
    vtest::expect_tails_from_distribution_function(kReference, std::size(kReference), kNegbinom);
}

// At p = 1 the mass at 0 is 1 and its logarithm the limit 0 (not 0 ln 0);
// below 0 nothing lies, and at +inf the mass is 0 and F is 1, on both sides
// of the switch.
TEST(NegbinomOperations, MassesAtTheEndsAndOutsideTheSupport) {
    struct Case {
        double x, r, p, pdf, lnpdf;
    };
    const Case cases[] = {
        {0, 3, 1, 1.0, 0.0},        {0, 300, 1, 1.0, 0.0},        {2, 3, 1, 0.0, -kInf},    {200, 3, 1, 0.0, -kInf},
        {kInf, 3, 0.5, 0.0, -kInf}, {kInf, 300, 0.5, 0.0, -kInf}, {kInf, 3, 1, 0.0, -kInf}, {kInf, 3, 0, 0.0, -kInf},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(negbinom_pdf(k.x, k.r, k.p), k.pdf) << k.x << " " << k.r << " " << k.p;
        EXPECT_EQ(negbinom_lnpdf(k.x, k.r, k.p), k.lnpdf) << k.x << " " << k.r << " " << k.p;
    }
    for (double r : {2.5, 300.0, 1e9})
        for (double x : {-0.5, -1.0, -2.0, -1e300, -kInf}) {
            EXPECT_EQ(negbinom_pdf(x, r, 0.4), 0.0) << x << " " << r;
            EXPECT_EQ(negbinom_cdf(x, r, 0.4), 0.0) << x << " " << r;
            EXPECT_EQ(negbinom_sdf(x, r, 0.4), 1.0) << x << " " << r;
            EXPECT_EQ(negbinom_int(x, -0.25, r, 0.4), 0.0) << x << " " << r;
            EXPECT_EQ(negbinom_int(x, 7, r, 0.4), negbinom_cdf(7, r, 0.4)) << x << " " << r;
        }
    for (double r : {2.5, 300.0}) {
        EXPECT_EQ(negbinom_cdf(kInf, r, 0.4), 1.0) << r;
        EXPECT_EQ(negbinom_sdf(kInf, r, 0.4), 0.0) << r;
        EXPECT_TRUE(std::isnan(negbinom_pdf(NAN, r, 0.4))) << r;
        EXPECT_TRUE(std::isnan(negbinom_cdf(NAN, r, 0.4))) << r;
    }
}

// Over the whole real line, on both sides of the switch and at the extremes
// of r and p (p = 0 and 1 included), every value is a probability (a mass
// >= 0).
TEST(NegbinomOperations, ProbabilitiesInRangeEverywhere) {
    const double inf = kInf;
    vtest::expect_probabilities_in_range(
        kNegbinom, {1e-300, 1e-10, 0.5, 3, 99.5, 1e3, 1e9, 1e15, 1e300}, {0, 1e-300, 1e-10, 0.3, 0.5, 1 - 1e-16, 1},
        {-inf, -1e300, -1, -0.5, -0.0, 0, 0.5, 1, 50, 1e6, 1e15, 1e300, inf});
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

TEST(NegbinomFit, ExhaustedIterationReportsTheRoundedMomentStart) {
    // Counts less spread than their mean have no finite maximum-likelihood r:
    // the iteration runs out and the moment values r0 = mean^2/(var - mean)
    // = -1.8 and p0 = mean/var = 6 are reported, r rounded.
    std::vector<double> v = {1, 2, 1, 2, 1, 2};
    double b = 0, c = 0, logL = 0;
    negbinom_fit(v.data(), 6, &b, &c, &logL);
    EXPECT_EQ(b, -2.0);
    EXPECT_EQ(c, -2.0 / (-2.0 + 1.5));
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
