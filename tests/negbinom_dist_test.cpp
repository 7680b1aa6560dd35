// The negative binomial family: operation set and the Newton fit on the
// number of successes.
#include <gtest/gtest.h>
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_sf_gamma.h>
#include <gsl/gsl_sf_psi.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "count_law_checks.h"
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
        // (F is the incomplete beta I_p(r, x + 1), GSL's value only while
        // both its shapes stay below 100.)
        [](const LawRow &r) { return r.b + r.x < kLargeCount && r.x + 1 < kLargeCount; }, 2.5e-13);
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

// ---- Variates in bounded time -------------------------------------------------------

namespace {

// Failures before the r-th success, r whole.
vtest::CountLaw negbinom_law(double r, double p) {
    const double mean = r * (1 - p) / p, var = mean / p;
    return {[=](double k) { return gsl_cdf_negative_binomial_P(static_cast<unsigned>(k), p, r); }, 0.0, mean, var};
}

}  // namespace

// The law on both sides of 10^4 expected trials, where the trials give way to
// the gamma-Poisson mixture: the failures before the ceil(b)-th success.
TEST(NegbinomDeviates, LawOnBothSidesOfTheStepLimit) {
    struct Case {
        double b, c;
        int num;  // fewer draws where each takes thousands of trials
        vtest::CountLaw law;
    };
    const double r9 = 1e9, p9 = 0.5, mean9 = r9 * (1 - p9) / p9;
    const Case cases[] = {
        {2500, 0.5, 2000, negbinom_law(2500, 0.5)},
        {2.5, 0.001, 2000, negbinom_law(3, 0.001)},
        {20000, 0.5, 20000, negbinom_law(20000, 0.5)},
        {2.5, 1e-4, 20000, negbinom_law(3, 1e-4)},
        {1e-10, 1e-5, 20000, negbinom_law(1, 1e-5)},
        // (GSL's distribution function runs out of digits at 10^9 successes.)
        {r9, p9, 20000, vtest::edgeworth_law(0, mean9, mean9 / p9, (2 - p9) / std::sqrt(r9 * (1 - p9)))},
    };
    for (const Case &k : cases) {
        const std::vector<double> v = vtest::draw(negbinom_dev, k.b, k.c, k.num, 41);
        vtest::expect_draws_follow(v, k.law, k.num / 100,
                                   "b = " + std::to_string(k.b) + ", c = " + std::to_string(k.c));
    }
}

TEST(NegbinomDeviates, TrialByTrialBelowTheStepLimit) {
    // Up to 10^4 expected trials the draws are the written ones, draw for draw.
    for (const double b : {2500.0, 2.5, 0.0}) {
        const double c = b == 2.5 ? 0.01 : 0.5;
        vtest::Rng r(9), written(9);
        for (int i = 0; i < 200; ++i) {
            double s = 0, f = 0;
            do {
                if (c >= gsl_rng_uniform(written.get()))
                    ++s;
                else
                    ++f;
            } while (b > s);
            ASSERT_EQ(negbinom_dev(b, c, r.get()), f) << b << " " << i;
        }
    }
    // Every trial succeeds for c >= 1, and no trial is run.
    vtest::Rng r(10), ref(10);
    for (double c : {1.0, 2.0}) EXPECT_EQ(negbinom_dev(1e5, c, r.get()), 0.0) << c;
    EXPECT_EQ(gsl_rng_get(r.get()), gsl_rng_get(ref.get()));
    // More than 2^31 - 1 expected trials are not counted: one success wanted
    // at probability 1e-15.
    EXPECT_TRUE(std::isnan(negbinom_dev(1e-10, 1e-15, r.get())));
}

// ---- The fit in time independent of the counts' size ------------------------------------

namespace {

// The written iteration, with the digamma sums summed term by term for every
// datum: the reference for the estimates.
struct WrittenFit {
    double r, p;
    int steps;  // the Newton steps taken; 100: the iteration ran out
};

WrittenFit written_negbinom_fit(const std::vector<double> &data) {
    std::vector<double> x;
    for (double d : data) x.push_back(std::round(d));
    const int num = size_of(x);
    const double mean = mean_of(x), var = var_of(x);
    const double p0 = mean / var, r0 = mean * mean / (var - mean);
    double p = p0 <= 0 ? 0.1 : p0 >= 1 ? 0.9 : p0, r = r0 <= 0 ? 2.220446049250313e-16 : r0;
    int i = 0;
    for (; i < 100; ++i) {
        double F = 0, D = 0;
        for (double v : x) {
            const int m = static_cast<int>(v);
            if (m == 0) {
                F += 1.0;
                D += 1.0;
                continue;
            }
            for (int j = 1; j <= m; ++j) {
                const double t = 1 / (m + r - j);
                F += t;
                D -= t * t;
            }
        }
        const double f = num * std::log(p) + F, df = (1 / r - 1 / (r + mean)) * num + D;
        const double step = f / df;
        if (std::fabs(f) < 1e-8 && std::fabs(step) < 1e-8) break;
        r = r - step;
        if (r <= 0) r = 0.1;
        p = r / (r + mean);
    }
    if (i == 100) r = r0;
    r = std::round(r);
    return {r, r / (r + mean), i};
}

}  // namespace

TEST(NegbinomFit, EstimatesOfTheWrittenIterationForCountsOfAnySize) {
    // Samples where the iteration converges and where it runs out (zeros
    // leave the score without a root), with counts up to 10^6.
    struct Case {
        const char *what;
        std::vector<double> data;
    };
    std::vector<double> one_large = vtest::draw(negbinom_dev, 3, 0.4, 500, 51);
    one_large[17] = 1e6;
    const Case cases[] = {
        {"small counts", vtest::draw(negbinom_dev, 3, 0.4, 2000, 52)},
        {"counts in the hundreds", vtest::draw(negbinom_dev, 40, 0.05, 2000, 53)},
        {"heavy tail, many zeros", vtest::draw(negbinom_dev, 0.5, 0.001, 2000, 54)},
        {"counts near 5e4", vtest::draw(negbinom_dev, 5, 1e-4, 200, 55)},
        {"large r, nearly Poisson", vtest::draw(negbinom_dev, 1e4, 0.9, 2000, 56)},
        {"one count of 10^6", one_large},
    };
    for (const Case &k : cases) {
        const WrittenFit ref = written_negbinom_fit(k.data);
        double b = 0, c = 0, logL = 0;
        negbinom_fit(k.data.data(), size_of(k.data), &b, &c, &logL);
        EXPECT_NEAR(b, ref.r, 1e-12 * std::fabs(ref.r)) << k.what;
        EXPECT_NEAR(c, ref.p, 1e-12 * std::fabs(ref.p)) << k.what;
        std::vector<double> rounded;
        for (double d : k.data) rounded.push_back(std::round(d));
        const double ref_logL = dist_logL(negbinom_lnpdf, ref.r, ref.p, rounded.data(), size_of(rounded));
        // (The outlier drives r to 0, where the log-likelihood is NaN.)
        if (std::isnan(ref_logL))
            EXPECT_TRUE(std::isnan(logL)) << k.what;
        else
            EXPECT_NEAR(logL, ref_logL, 1e-13 * std::fabs(ref_logL)) << k.what;
    }
}

// ---- The iteration summed by count ------------------------------------------------------

namespace {

// The fit's estimates, its stored log-likelihood and its result.
struct Fitted {
    double chi, b, c, logL;
};

Fitted fitted(const std::vector<double> &v) {
    Fitted f = {0, 0, 0, 0};
    f.chi = negbinom_fit(v.data(), size_of(v), &f.b, &f.c, &f.logL);
    return f;
}

}  // namespace

TEST(NegbinomFitByCount, AgreesWithTheWrittenIterationOnATableOfSamples) {
    // The score's sums run over the distinct counts, each taken as often as
    // it occurs; the written iteration sums over every datum in order.
    // Every sample is decided the same way: the steps end on the stopping
    // test where the written ones do (the reported r then is the rounded
    // root, not the rounded moment start) and run out where they run out.
    struct Case {
        const char *what;
        std::vector<double> data;
        bool converges;  // in the written iteration
        bool decisive;   // the moment start rounds to another r than the root
    };
    std::vector<double> with_outside = vtest::draw(negbinom_dev, 40, 0.5, 3000, 72);
    for (int i : {5, 900, 2999}) with_outside[i] = 4000 + i;  // beyond the table of counts up to num
    std::vector<double> jittered = vtest::draw(negbinom_dev, 20, 0.5, 3000, 60);
    for (std::size_t i = 0; i < jittered.size(); ++i) jittered[i] += i % 3 == 0 ? 0.3 : i % 3 == 1 ? -0.4 : 0.0;
    const Case cases[] = {
        {"ordinary, no zeros", vtest::draw(negbinom_dev, 40, 0.5, 5000, 61), true, true},
        {"ordinary with zeros: no root", vtest::draw(negbinom_dev, 3, 0.4, 5000, 63), false, false},
        {"heavy tail", vtest::draw(negbinom_dev, 0.5, 0.01, 5000, 64), true, false},
        {"tiny r, mostly zeros", vtest::draw(negbinom_dev, 0.05, 0.3, 5000, 65), false, false},
        {"tiny p, counts near num", vtest::draw(negbinom_dev, 5, 0.001, 3000, 66), true, false},
        {"large r", vtest::draw(negbinom_dev, 300, 0.7, 5000, 61), true, true},
        {"counts beyond the table", with_outside, true, true},
        {"jittered counts", jittered, true, true},
    };
    for (const Case &k : cases) {
        const WrittenFit ref = written_negbinom_fit(k.data);
        ASSERT_EQ(ref.steps < 100, k.converges) << k.what;
        std::vector<double> x;
        for (double d : k.data) x.push_back(std::round(d));
        const int num = size_of(x);
        const double mean = average(x.data(), num), var = variance(x.data(), num, mean);
        // A different decision would show in the estimate.
        EXPECT_EQ(std::round(mean * mean / (var - mean)) != ref.r, k.decisive) << k.what;
        const Fitted f = fitted(k.data);
        EXPECT_NEAR(f.b, ref.r, 1e-12 * ref.r) << k.what;
        EXPECT_NEAR(f.c, ref.p, 1e-12 * ref.p) << k.what;
        const double ref_logL = dist_logL(negbinom_lnpdf, ref.r, ref.p, x.data(), num);
        EXPECT_NEAR(f.logL, ref_logL, 1e-13 * std::fabs(ref_logL)) << k.what;
        // The goodness of fit at the estimates is that of chi_sqr_adapt.
        double logL = 0;
        EXPECT_TRUE(vtest::same_bits(f.chi, chi_sqr_adapt(x.data(), num, 0, &logL, f.b, f.c, negbinom_pdf,
                                                          negbinom_lnpdf, negbinom_int)))
            << k.what;
        EXPECT_TRUE(vtest::same_bits(f.logL, logL)) << k.what;
    }
}

TEST(NegbinomFitByCount, SameBitsOnEveryThread) {
    const std::vector<double> v = vtest::draw(negbinom_dev, 40, 0.5, 20000, 69);
    const Fitted serial = fitted(v);
    std::vector<Fitted> results(4);
    std::vector<std::thread> threads;
    for (Fitted &r : results) threads.emplace_back([&v, &r] { r = fitted(v); });
    for (std::thread &t : threads) t.join();
    for (const Fitted &r : results) {
        EXPECT_TRUE(vtest::same_bits(r.chi, serial.chi));
        EXPECT_TRUE(vtest::same_bits(r.b, serial.b));
        EXPECT_TRUE(vtest::same_bits(r.c, serial.c));
        EXPECT_TRUE(vtest::same_bits(r.logL, serial.logL));
    }
}
