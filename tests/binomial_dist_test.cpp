// The binomial family: operation set, the digamma sums, the likelihood
// search over the number of trials and the Newton fit on it.
#include <gtest/gtest.h>
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_sf_gamma.h>
#include <gsl/gsl_sf_psi.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <regex>
#include <sstream>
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

double choose(double n, double k) { return gsl_sf_choose(static_cast<unsigned>(n), static_cast<unsigned>(k)); }

std::vector<double> rounded(const std::vector<double> &v) {
    std::vector<double> r;
    for (double x : v) r.push_back(std::round(x));
    return r;
}

// The sample log-likelihood at n trials with p tied to the mean.
double profile(const std::vector<double> &v, double n) {
    return dist_logL(binomial_lnpdf, n, mean_of(v) / n, v.data(), static_cast<int>(v.size()));
}

}  // namespace

TEST(BinomialOperations, ProbabilitiesAgainstTheFormula) {
    EXPECT_EQ(binomial_pdf(0, 10, 0.5), std::pow(0.5, 10));
    EXPECT_EQ(binomial_pdf(3, 10, 0), 0.0);
    EXPECT_EQ(binomial_pdf(3, 10, 1.5), 0.0);
    EXPECT_EQ(binomial_pdf(11, 10, 0.5), 0.0);
    EXPECT_EQ(binomial_lnpdf(11, 10, 0.5), -INFINITY);
    EXPECT_EQ(binomial_lnpdf(3, 10, 0), -INFINITY);
    EXPECT_EQ(binomial_lnpdf(3, 10, -0.5), -INFINITY);
    EXPECT_EQ(binomial_lnpdf(0, 10, 0.3), 10 * std::log(0.7));
    for (double k : {1.0, 3.0, 7.0, 10.0}) {
        const double ref = choose(10, k) * std::pow(0.3, k) * std::pow(0.7, 10 - k);
        EXPECT_NEAR(binomial_pdf(k, 10, 0.3), ref, 1e-14 * ref) << k;
        EXPECT_NEAR(binomial_lnpdf(k, 10, 0.3), std::log(ref), 1e-13) << k;
    }
    // The distribution function is the running sum of the masses.
    double sum = 0;
    for (int k = 0; k < 10; ++k) {
        sum += choose(10, k) * std::pow(0.3, k) * std::pow(0.7, 10 - k);
        EXPECT_NEAR(binomial_cdf(k, 10, 0.3), sum, 1e-14) << k;
        EXPECT_EQ(binomial_sdf(k, 10, 0.3), 1.0 - binomial_cdf(k, 10, 0.3));
    }
    EXPECT_EQ(binomial_int(2, 6, 10, 0.3), binomial_cdf(6, 10, 0.3) - binomial_cdf(2, 10, 0.3));
    EXPECT_EQ(binomial_logL(10, 0.3), 0.0);
    EXPECT_EQ(binomial_logL(NAN, -1), 0.0);
}

TEST(BinomialOperations, DistributionFunctionAtAndBeyondTheEnds) {
    for (double p : {0.1, 0.5, 0.99}) {
        EXPECT_EQ(binomial_cdf(10, 10, p), 1.0);
        EXPECT_EQ(binomial_sdf(10, 10, p), 0.0);
        EXPECT_EQ(binomial_cdf(-1, 10, p), 0.0);
        EXPECT_EQ(binomial_cdf(-0.5, 10, p), 0.0);
        EXPECT_EQ(binomial_cdf(12, 10, p), 1.0);
        EXPECT_EQ(binomial_sdf(12, 10, p), 0.0);
        EXPECT_EQ(binomial_int(-3, 20, 10, p), 1.0);
    }
    EXPECT_TRUE(std::isnan(binomial_cdf(NAN, 10, 0.5)));
}

namespace {

using vtest::kInf;
using vtest::LawRow;

const LawRow kReference[] = {
#include "data/binomial_reference.inc"
};

const vtest::LawFunctions kBinomial = {binomial_pdf, binomial_lnpdf, binomial_cdf, binomial_sdf, binomial_int};

// From this number of trials up the saddle-point form takes the place of the
// written formulas.
constexpr double kLargeCount = 100;

// The written formulas, in their own order of operations.
double written_lnpdf(double x, double n, double p) {
    if (x == 0) return n * std::log(1 - p);
    return std::lgamma(n + 1) - std::lgamma(n - x + 1) - std::lgamma(x + 1) + x * std::log(p) +
           (n - x) * std::log(1 - p);
}
double written_pdf(double x, double n, double p) {
    return x == 0 ? std::pow(1 - p, n) : std::exp(written_lnpdf(x, n, p));
}
// GSL's incomplete beta function (NaN where it reports an error: the library
// then forms the value itself).
double written_cdf(double x, double n, double p) {
    return x == n ? 1.0 : vtest::gsl_beta_inc_or_nan(n - x, x + 1, 1 - p);
}

}  // namespace

// Below 100 trials every function is the written formula, bit for bit, over
// the whole table (x from 0 to n, p from 1e-6 to 0.9); its error there is
// reported, within 2.5e-13 relative.
TEST(BinomialOperations, WrittenFormulasBelowOneHundredTrials) {
    vtest::expect_written_formulas(
        "written formulas below 100 trials", kReference, std::size(kReference), kBinomial,
        {written_pdf, written_lnpdf, written_cdf, nullptr, nullptr}, [](const LawRow &r) { return r.b < kLargeCount; },
        2.5e-13);
}

// From 100 trials up (to 1e13, p from 1e-6 to 0.9, x to 30 standard
// deviations from the mean, x or n not whole): the mass and its logarithm
// within 8 units of 2^-53 times 1 + |ln mass| (5.4 measured), F within 48
// (41 measured, at 1e13 trials, where the fraction runs to some 40000 terms;
// 5 or so up to 1e6), whatever n is.  The written formulas lose
// ln Gamma(n + 1) units: binomial_pdf(1000, 1e9, 1e-6) was 1.4e-6 relative
// off, and F about 1e-9 at a million trials.
TEST(BinomialOperations, SaddlePointFormAgainstTheReferenceTable) {
    vtest::expect_law_within("binomial, from 100 trials up", kReference, std::size(kReference), kBinomial,
                             [](const LawRow &r) { return r.b >= kLargeCount; }, {8, 8, 48, 48});
}

// The survival function and the interval probability stay built from the
// distribution function on both sides of the switch.
TEST(BinomialOperations, SurvivalAndIntervalFromTheDistributionFunction) {
    vtest::expect_tails_from_distribution_function(kReference, std::size(kReference), kBinomial);
}

// At an x that is not whole F is the incomplete beta function's continuous
// extension I_(1-p)(n - x, x + 1), not P(X <= floor(x)): it lies strictly
// between the neighbouring whole values (the table holds its value).
TEST(BinomialOperations, DistributionFunctionBetweenWholeNumbers) {
    struct Case {
        double x, n, p;
    };
    for (const Case &k : {Case{6.5, 20, 0.3}, Case{0.5, 20, 0.3}, Case{299.5, 1000, 0.3}, Case{300000.25, 1e6, 0.3}}) {
        const double v = binomial_cdf(k.x, k.n, k.p);
        EXPECT_GT(v, binomial_cdf(std::floor(k.x), k.n, k.p)) << k.x;
        EXPECT_LT(v, binomial_cdf(std::ceil(k.x), k.n, k.p)) << k.x;
    }
    EXPECT_NEAR(binomial_cdf(6.5, 20, 0.3), 0.69554813882960001, 1e-15);
}

// Where a mass is 1 (p = 1 at x = n, or no trials at all) the formula's
// 0 ln 0 is its limit 0; below 0 nothing lies, on both sides of the switch.
TEST(BinomialOperations, MassesAtTheEndsAndOutsideTheSupport) {
    struct Case {
        double x, n, p, pdf, lnpdf;
    };
    const Case cases[] = {
        {1, 1, 1, 1.0, 0.0},          {5, 5, 1, 1.0, 0.0},
        {500, 500, 1, 1.0, 0.0},      {0, 0, 1, 1.0, 0.0},
        {0, 0, 0.5, 1.0, 0.0},        {3, 5, 1, 0.0, -kInf},
        {0, 5, 1, 0.0, -kInf},        {499, 500, 1, 0.0, -kInf},
        {11, 10, 0.5, 0.0, -kInf},    {1e9 + 1, 1e9, 0.5, 0.0, -kInf},
        {kInf, 1e9, 0.5, 0.0, -kInf}, {kInf, 10, 0.5, 0.0, -kInf},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(binomial_pdf(k.x, k.n, k.p), k.pdf) << k.x << " " << k.n << " " << k.p;
        EXPECT_EQ(binomial_lnpdf(k.x, k.n, k.p), k.lnpdf) << k.x << " " << k.n << " " << k.p;
    }
    for (double n : {10.0, 1e3, 1e9})
        for (double x : {-0.5, -1.0, -1e300, -kInf}) {
            EXPECT_EQ(binomial_pdf(x, n, 0.3), 0.0) << x << " " << n;
            EXPECT_EQ(binomial_cdf(x, n, 0.3), 0.0) << x << " " << n;
            EXPECT_EQ(binomial_sdf(x, n, 0.3), 1.0) << x << " " << n;
            EXPECT_EQ(binomial_int(x, n / 2, n, 0.3), binomial_cdf(n / 2, n, 0.3)) << x << " " << n;
        }
    for (double n : {10.0, 1e3}) EXPECT_TRUE(std::isnan(binomial_pdf(NAN, n, 0.3))) << n;
    for (double n : {10.0, 1e3}) EXPECT_TRUE(std::isnan(binomial_cdf(NAN, n, 0.3))) << n;
}

// Over the whole real line, on both sides of the switch and at the extremes
// of n and p, every value is a probability (a mass >= 0).
TEST(BinomialOperations, ProbabilitiesInRangeEverywhere) {
    const double inf = kInf;
    vtest::expect_probabilities_in_range(
        kBinomial, {0, 1, 5, 99, 100, 1e3, 1e9, 1e13, 1e15, 1e300}, {1e-300, 1e-10, 0.3, 0.5, 1 - 1e-16, 1},
        {-inf, -1e300, -1, -0.5, -0.0, 0, 0.5, 1, 2.5, 50, 99.5, 1e3, 5e12, 1e15, 1e300, inf});
}

TEST(BinomialDigammaSums, DirectSums) {
    double s1 = 0, s2 = 0;
    psigamma_sums(0, 4.5, &s1, &s2);
    EXPECT_EQ(s1, 1.0);
    EXPECT_EQ(s2, 1.0);
    psigamma_sums(2, 3, &s1, &s2);
    EXPECT_DOUBLE_EQ(s1, 1.0 / 3 + 1.0 / 2);
    EXPECT_DOUBLE_EQ(s2, -(1.0 / 9 + 1.0 / 4));
    psigamma_sums(-3, 3, &s1, &s2);
    EXPECT_EQ(s1, 0.0);
    EXPECT_EQ(s2, 0.0);
    // The differences of digamma and trigamma values they stand for.
    psigamma_sums(7, 10.25, &s1, &s2);
    EXPECT_NEAR(s1, gsl_sf_psi(11.25) - gsl_sf_psi(4.25), 1e-13);
    EXPECT_NEAR(s2, gsl_sf_psi_1(11.25) - gsl_sf_psi_1(4.25), 1e-13);
}

TEST(BinomialDeviates, TrialCountingFollowsTheBinomialLaw) {
    const std::vector<double> v = vtest::draw(binomial_dev, 20, 0.3, 100000);
    for (double x : v) ASSERT_TRUE(x == std::floor(x) && x >= 0 && x <= 20) << x;
    EXPECT_NEAR(mean_of(v), 6.0, 5 * std::sqrt(4.2 / 100000));
    EXPECT_NEAR(var_of(v), 4.2, 0.03 * 4.2);
}

TEST(BinomialDeviates, WaitingGapsCountOneMoreThanTheArrivals) {
    // The gaps ln(u)/ln(1 - p) are exponential with rate l = -ln(1 - p); the
    // branch returns the first k whose k gaps add up beyond n, that is one
    // more than a Poisson count of mean n l.
    const double n = 1000, p = 0.005, nl = -n * std::log(1 - p);
    const std::vector<double> v = vtest::draw(binomial_dev, n, p, 100000);
    for (double x : v) ASSERT_TRUE(x == std::floor(x) && x >= 1) << x;
    EXPECT_NEAR(mean_of(v), nl + 1, 5 * std::sqrt(nl / 100000));
    EXPECT_NEAR(var_of(v), nl, 0.03 * nl);
}

TEST(BinomialDeviates, BranchesAndTheirRandomSources) {
    // Above p = 0.01 the caller's generator is not touched; a non-whole n
    // runs ceil(n) trials.
    vtest::Rng r(5), ref(5);
    double largest = 0;
    for (int i = 0; i < 2000; ++i) {
        const double x = binomial_dev(2.5, 0.5, r.get());
        ASSERT_TRUE(x == 0 || x == 1 || x == 2 || x == 3) << x;
        largest = std::fmax(largest, x);
    }
    EXPECT_EQ(largest, 3.0);
    EXPECT_EQ(gsl_rng_get(r.get()), gsl_rng_get(ref.get()));
    EXPECT_EQ(binomial_dev(10, 1.0, r.get()), 10.0);
    // The waiting-gap branch never returns 0.
    for (int i = 0; i < 5000; ++i) ASSERT_GE(binomial_dev(20, 0.005, r.get()), 1.0);
}

TEST(BinomialDeviates, ArgumentsWithoutAnEndingCount) {
    vtest::Rng r(8);
    for (double p : {0.0, -0.5, 1e-17, -double(INFINITY)}) EXPECT_EQ(binomial_dev(10, p, r.get()), 0.0) << p;
    for (double n : {2147483648.0, 1e300, double(INFINITY), double(NAN)})
        for (double p : {0.5, 0.001}) EXPECT_TRUE(std::isnan(binomial_dev(n, p, r.get()))) << n << " " << p;
    EXPECT_EQ(binomial_dev(0, 0.5, r.get()), 0.0);
}

namespace {

// Seeded draws of 20 trials with p = 0.3.
const std::vector<double> &drawn() {
    static const std::vector<double> v = vtest::draw(binomial_dev, 20, 0.3, 5000, 777);
    return v;
}

}  // namespace

TEST(BinomialFit, SearchEndsAtTheBestWholeNumberOfTrials) {
    const vtest::FitResult r = vtest::run_fit(binomial_fit, drawn());
    EXPECT_EQ(r.con.out, "");
    EXPECT_EQ(r.con.err, "");
    EXPECT_EQ(r.b, std::floor(r.b));
    EXPECT_NEAR(r.b, 20, 3);
    EXPECT_EQ(r.c, mean_of(drawn()) / r.b);
    EXPECT_GT(profile(drawn(), r.b), profile(drawn(), r.b - 1));
    EXPECT_GT(profile(drawn(), r.b), profile(drawn(), r.b + 1));
    vtest::expect_adaptive_goodness_of_fit(r, drawn(), binomial_pdf, binomial_lnpdf, binomial_int);
}

TEST(BinomialFit, NewtonFitPrintsItsTableAndReportsAWholeNumber) {
    const vtest::FitResult r = vtest::run_fit(binomial_fit_old, drawn());
    EXPECT_EQ(r.b, std::floor(r.b));
    EXPECT_NEAR(r.b, 20, 4);
    EXPECT_EQ(r.c, mean_of(drawn()) / r.b);
    // The goodness of fit itself prints nothing; the table is checked below.
    vtest::FitResult quiet = r;
    quiet.con.out.clear();
    vtest::expect_adaptive_goodness_of_fit(quiet, drawn(), binomial_pdf, binomial_lnpdf, binomial_int);

    const std::string &out = r.con.out;
    const std::string tail = "\n\nbinomial logL 0.000000e+00\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    std::istringstream lines(out.substr(0, out.size() - tail.size()));
    std::string line;
    std::getline(lines, line);
    // The start: p0 = (mean - var)/mean and n0 = mean/p0 (the data stay below n0).
    const double mean = mean_of(drawn()), var = var_of(drawn());
    const double p0 = (mean - var) / mean;
    char start[200];
    std::snprintf(start, sizeof start, "    % 10.6e % 10.6e % 10.6e % 10.6e % 10.6e", mean / p0, p0, 0.0, 1.0, 0.0);
    EXPECT_EQ(line, start);
    const std::regex row("[ 0-9]{2}[0-9]( [ -][0-9]\\.[0-9]{6}e[-+][0-9]{2}){5}");
    int rows = 0;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(std::regex_match(line, row)) << line;
        ++rows;
    }
    EXPECT_GE(rows, 1);
    EXPECT_LE(rows, 100);
    EXPECT_EQ(r.con.err, "");
}

TEST(BinomialFit, NewtonStartLine) {
    struct Case {
        std::vector<double> data;
        double n, p;
    };
    const Case cases[] = {
        // mean 3, variance 0.5: p0 = 5/6 and n0 = 3.6 lies below M = 4.
        {{2, 3, 4, 3}, 5.0, 2.5 / 3},
        // mean 2.5, variance 18.75: p0 < 0 becomes 0.1, n0 = 25.
        {{0, 0, 0, 10}, 25.0, 0.1},
    };
    for (const Case &k : cases) {
        std::vector<double> v = k.data;
        double b = 0, c = 0, logL = 0;
        const auto con = capture([&] { binomial_fit_old(v.data(), size_of(v), &b, &c, &logL); });
        char start[200];
        std::snprintf(start, sizeof start, "    % 10.6e % 10.6e % 10.6e % 10.6e % 10.6e\n", k.n, k.p, 0.0, 1.0, 0.0);
        EXPECT_EQ(con.out.substr(0, std::string(start).size()), start);
        EXPECT_EQ(b, std::round(b));
        EXPECT_EQ(c, mean_of(v) / b);
    }
}

TEST(BinomialFit, FlatLikelihoodReportsTheUpperNeighbour) {
    // A datum of -1 makes every log-likelihood -infinity; the variance
    // exceeds the mean, so the search starts at the largest datum.
    std::vector<double> v = {-1, 3, 4};
    double b = 0, c = 0, logL = 0;
    binomial_fit(v.data(), 3, &b, &c, &logL);
    EXPECT_EQ(b, 5.0);
    EXPECT_EQ(c, 2.0 / 5.0);
}

TEST(BinomialFit, ExhaustedSearchKeepsTheStartAtTheLargestValue) {
    // The variance (18.75) exceeds the mean (2.5), so the start is M = 10; the
    // log-likelihood keeps rising with n (towards the Poisson limit), so the
    // 100 moves run out and the start stands.
    std::vector<double> v = {0, 0, 0, 10.2};
    double b = 0, c = 0, logL = 0;
    binomial_fit(v.data(), 4, &b, &c, &logL);
    const std::vector<double> r = rounded(v);
    EXPECT_LT(profile(r, 10), profile(r, 11));
    EXPECT_LT(profile(r, 110), profile(r, 111));
    EXPECT_EQ(b, 10.0);
    EXPECT_EQ(c, 0.25);
    // The goodness of fit sees the caller's unrounded values.
    EXPECT_EQ(logL, dist_logL(binomial_lnpdf, b, c, v.data(), 4));
}

TEST(BinomialFit, ClimbingDownStopsAtTheLargestValue) {
    // Underdispersed counts: n0 = 2.25/(1.5 - 0.25) = 1.8 < M = 2, so the
    // search starts from M and can only move down onto it.
    std::vector<double> v = {1, 2, 1, 2, 1, 2};
    double b = 0, c = 0, logL = 0;
    binomial_fit(v.data(), 6, &b, &c, &logL);
    EXPECT_EQ(b, 2.0);
    EXPECT_EQ(c, 0.75);
}

TEST(BinomialFit, SamplesOfMeanZeroAreRejected) {
    for (auto fit : {binomial_fit, binomial_fit_old}) {
        const char *name = fit == binomial_fit ? "binomial_fit" : "binomial_fit_old";
        const std::string message = std::string("\n ERROR: ") + name +
                                    ": the rounded data have mean 0.0, no number of trials can be estimated \n";
        vtest::expect_rejected(fit, {0, 0.4, -0.3, 0}, message);
    }
}

// ---- Variates in bounded time -------------------------------------------------------

namespace {

// Binomial(trials, p) on 0 ... trials; from a variance of 10^6 on (where
// GSL's distribution function runs out of digits) from its cumulants.
vtest::CountLaw binomial_law(double trials, double p) {
    const double mean = trials * p, var = mean * (1 - p);
    if (var >= 1e6) return vtest::edgeworth_law(0.0, mean, var, (1 - 2 * p) / std::sqrt(var));
    return {[=](double k) { return gsl_cdf_binomial_P(static_cast<unsigned>(k), p, static_cast<unsigned>(trials)); },
            0.0, mean, var};
}

// 1 + Poisson(mu) on 1, 2, ...: the count of the waiting-gap method.
vtest::CountLaw one_plus_poisson_law(double mu) {
    if (mu >= 1e6) return vtest::edgeworth_law(1.0, 1 + mu, mu, 1 / std::sqrt(mu));
    return {[=](double k) { return gsl_cdf_poisson_P(static_cast<unsigned>(k - 1), mu); }, 1.0, 1 + mu, mu};
}

}  // namespace

// Both methods give their law on both sides of 10^4 expected steps, where the
// step-by-step draws give way to draws of the whole count: ceil(n) trials for
// p > 0.01, 1 + Poisson(-n ln(1 - p)) for the waiting gaps.
TEST(BinomialDeviates, LawOnBothSidesOfTheStepLimit) {
    struct Case {
        double n, p;
        int num;  // fewer draws where each takes thousands of steps
        vtest::CountLaw law;
    };
    const Case cases[] = {
        {8000, 0.3, 2000, binomial_law(8000, 0.3)},
        {20000, 0.3, 20000, binomial_law(20000, 0.3)},
        {20000.5, 0.7, 20000, binomial_law(20001, 0.7)},
        {1e9, 0.5, 20000, binomial_law(1e9, 0.5)},
        {2147483647, 0.5, 20000, binomial_law(2147483647, 0.5)},
        {5e5, 0.01, 2000, one_plus_poisson_law(-5e5 * std::log(0.99))},
        {2e6, 0.01, 20000, one_plus_poisson_law(-2e6 * std::log(0.99))},
        {2147483647, 0.005, 20000, one_plus_poisson_law(-2147483647 * std::log(0.995))},
    };
    for (const Case &k : cases) {
        const std::vector<double> v = vtest::draw(binomial_dev, k.n, k.p, k.num, 31);
        vtest::expect_draws_follow(v, k.law, k.num / 100,
                                   "n = " + std::to_string(k.n) + ", p = " + std::to_string(k.p));
    }
}

TEST(BinomialDeviates, StepByStepDrawsBelowTheStepLimit) {
    // The trials of at most 10^4 steps come from the process-wide generator
    // and leave the caller's untouched; beyond, the caller's generator draws
    // the count, reproducibly.
    vtest::Rng r(6), ref(6);
    binomial_dev(10000, 0.5, r.get());
    EXPECT_EQ(gsl_rng_get(r.get()), gsl_rng_get(ref.get()));
    vtest::Rng a(7), b(7);
    const double x = binomial_dev(10001, 0.5, a.get());
    EXPECT_EQ(binomial_dev(10001, 0.5, b.get()), x);
    EXPECT_NE(gsl_rng_get(a.get()), gsl_rng_get(ref.get()));
    // Every trial succeeds for p >= 1.
    for (double p : {1.0, 3.0, double(INFINITY)}) EXPECT_EQ(binomial_dev(1e9 + 0.5, p, a.get()), 1e9 + 1) << p;

    // The waiting gaps of up to 10^4 expected steps are the written ones,
    // draw for draw.
    const double n = 5e5, p = 0.01, log_q = std::log(1 - p);
    vtest::Rng gaps(8), written(8);
    for (int i = 0; i < 200; ++i) {
        double k = 0, sum = 0;
        do {
            ++k;
            sum = sum + (std::log(gsl_rng_uniform(written.get())) / log_q - 1.0);
        } while (n - k >= sum);
        ASSERT_EQ(binomial_dev(n, p, gaps.get()), k) << i;
    }
}

// ---- Digamma sums over any count ------------------------------------------------------

namespace {

// The written sums: 1/(x - i) and -1/(x - i)^2 over i = 0 ... m - 1, in order.
void direct_psigamma_sums(int m, double x, double *s1, double *s2) {
    double a = 0.0, d = 0.0;
    for (int i = 0; i < m; ++i) {
        a += 1 / (x - i);
        d -= 1 / ((x - i) * (x - i));
    }
    *s1 = a;
    *s2 = d;
}

}  // namespace

TEST(BinomialDigammaSums, LargeCountsInBoundedSteps) {
    // Up to 10^4 terms the sums are the written ones, bit for bit.
    for (double x : {10000.5, 3.25, -7.75, 12000.0, 1e300}) {
        double s1, s2, r1, r2;
        psigamma_sums(10000, x, &s1, &s2);
        direct_psigamma_sums(10000, x, &r1, &r2);
        EXPECT_TRUE(vtest::same_bits(s1, r1) && vtest::same_bits(s2, r2)) << x;
    }
    // Beyond, against the sums in long double: where the terms all have one
    // sign to 2e-15 relative, and where they change sign (x between 0 and
    // m - 1) to 2e-15 of the sum of their magnitudes.
    struct Case {
        int m;
        double x;
    };
    const Case cases[] = {{10001, 10000.5}, {1000000, 2e6 + 0.25}, {1000000, -3.5},   {1000000, 5e5 + 0.25},
                          {10001, 17.125},  {300000, 1e12},        {300000, -1e12},   {1000000, 999998.75}};
    for (const Case &k : cases) {
        long double r1 = 0, r2 = 0, mag = 0;
        for (int i = 0; i < k.m; ++i) {
            const long double t = 1 / (static_cast<long double>(k.x) - i);
            r1 += t;
            r2 -= t * t;
            mag += std::fabs(t);
        }
        double s1, s2;
        psigamma_sums(k.m, k.x, &s1, &s2);
        EXPECT_NEAR(s1, static_cast<double>(r1), 2e-15 * static_cast<double>(mag)) << k.m << " " << k.x;
        EXPECT_NEAR(s2, static_cast<double>(r2), 2e-15 * std::fabs(static_cast<double>(r2))) << k.m << " " << k.x;
    }
    // A term 1/0, and the ends of the real line, as the written sums give them.
    struct Edge {
        double x, s1, s2;
    };
    const Edge edges[] = {{5e5, INFINITY, -INFINITY}, {-0.0, -INFINITY, -INFINITY}, {0.0, INFINITY, -INFINITY},
                          {INFINITY, 0.0, 0.0},       {-INFINITY, 0.0, 0.0}};
    for (const Edge &e : edges) {
        double s1, s2;
        psigamma_sums(1000000, e.x, &s1, &s2);
        EXPECT_EQ(s1, e.s1) << e.x;
        EXPECT_EQ(s2, e.s2) << e.x;
    }
    double s1, s2;
    psigamma_sums(2147483647, NAN, &s1, &s2);
    EXPECT_TRUE(std::isnan(s1) && std::isnan(s2));
    // The largest count: psi(x + 1) - psi(x + 1 - m) and its trigamma sibling.
    const double x = 3e9;
    psigamma_sums(2147483647, x, &s1, &s2);
    EXPECT_NEAR(s1, gsl_sf_psi(x + 1) - gsl_sf_psi(x + 1 - 2147483647), 1e-13);
    EXPECT_NEAR(s2, gsl_sf_psi_1(x + 1) - gsl_sf_psi_1(x + 1 - 2147483647), 1e-22);
}

// ---- The search summed by count ----------------------------------------------------------

namespace {

// The written search over whole numbers of trials, with every log-likelihood
// summed over the rounded data in order (dist_logL): the reference.
struct WrittenSearch {
    double n, p;
    int moves;  // the moves made before the search stopped; -1: it ran out
};

WrittenSearch written_binomial_search(const std::vector<double> &data) {
    const std::vector<double> x = rounded(data);
    const int num = size_of(x);
    double top = x[0];
    for (double v : x) top = v > top ? v : top;
    const double mean = average(x.data(), num), var = variance(x.data(), num, mean);
    double n0 = mean * mean / (mean - var);
    if (top > n0) n0 = top;
    auto L = [&](double n) { return dist_logL(binomial_lnpdf, n, mean / n, x.data(), num); };
    const double n1 = static_cast<int>(n0), n2 = n1 + 1;
    const double L1 = L(n1), L2 = L(n2);
    const int d = L2 > L1 ? 1 : L1 > L2 ? -1 : 0;
    int last = d;
    double cur = n2, cur_L = L2;
    for (int move = 0; move < 100; ++move) {
        const int prev = last;
        if (cur == top && d == -1) return {cur, mean / cur, move};
        const double cand = cur + d, cand_L = L(cand);
        last = cand_L > cur_L ? d : cand_L < cur_L ? -d : 0;
        if (last == 0) return {cand, mean / cand, move};
        if (last != prev) return {cur, mean / cur, move};
        cur = cand;
        cur_L = cand_L;
    }
    return {n0, mean / n0, -1};
}

struct Fitted {
    double chi, b, c, logL;
};

Fitted fitted(const std::vector<double> &v) {
    Fitted f = {0, 0, 0, 0};
    f.chi = binomial_fit(v.data(), size_of(v), &f.b, &f.c, &f.logL);
    return f;
}

// num draws of the binomial law from GSL (the library's own generator draws
// from a process-wide source for p > 0.01).
std::vector<double> binomial_counts(double n, double p, int num, unsigned long seed) {
    return vtest::draw_from(
        [=](const gsl_rng *r) { return static_cast<double>(gsl_ran_binomial(r, p, static_cast<unsigned>(n))); }, num,
        seed);
}

}  // namespace

TEST(BinomialFitByCount, AgreesWithTheWrittenSearchOnATableOfSamples) {
    // Each log-likelihood of the search is summed over the distinct counts,
    // each taken as often as it occurs; the written search sums over every
    // datum in order.  The comparisons come out the same, so the search
    // moves as far and stops where the written one stops.
    struct Case {
        const char *what;
        std::vector<double> data;
        int moves;  // of the written search (-1: it runs out)
    };
    std::vector<double> jittered = binomial_counts(20, 0.3, 3000, 74);
    for (std::size_t i = 0; i < jittered.size(); ++i) jittered[i] += i % 3 == 0 ? 0.3 : i % 3 == 1 ? -0.4 : 0.0;
    std::vector<double> with_negative = binomial_counts(20, 0.3, 3000, 75);
    with_negative[10] = -0.4;  // rounds to -0.0, outside the table of counts
    const Case cases[] = {
        {"ordinary", binomial_counts(20, 0.3, 5000, 71), 1},
        {"p near 1, underdispersed", binomial_counts(5, 0.9, 5000, 72), 1},
        {"nearly Poisson: the start at the largest count stands", binomial_counts(1000, 0.001, 5000, 73),
         -1},
        {"jittered counts", jittered, 1},
        {"a datum outside the table", with_negative, 1},
        {"huge n, counts beyond num", binomial_counts(1e5, 0.5, 2000, 76), 14},
        {"overdispersed counts", vtest::draw(negbinom_dev, 3, 0.4, 3000, 77), -1},
        {"small p", binomial_counts(200, 0.05, 5000, 78), 2},
    };
    for (const Case &k : cases) {
        const WrittenSearch ref = written_binomial_search(k.data);
        EXPECT_EQ(ref.moves, k.moves) << k.what;
        const Fitted f = fitted(k.data);
        EXPECT_NEAR(f.b, ref.n, 1e-12 * ref.n) << k.what;
        EXPECT_NEAR(f.c, ref.p, 1e-12 * ref.p) << k.what;
        const double ref_logL = dist_logL(binomial_lnpdf, ref.n, ref.p, k.data.data(), size_of(k.data));
        EXPECT_NEAR(f.logL, ref_logL, 1e-13 * std::fabs(ref_logL)) << k.what;
        // The goodness of fit at the estimates is that of chi_sqr_adapt on the
        // caller's data.
        double logL = 0;
        EXPECT_TRUE(vtest::same_bits(f.chi, chi_sqr_adapt(k.data.data(), size_of(k.data), 0, &logL, f.b, f.c,
                                                          binomial_pdf, binomial_lnpdf, binomial_int)))
            << k.what;
        EXPECT_TRUE(vtest::same_bits(f.logL, logL)) << k.what;
    }
}

TEST(BinomialFitByCount, SameBitsOnEveryThread) {
    const std::vector<double> v = binomial_counts(20, 0.3, 20000, 79);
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
