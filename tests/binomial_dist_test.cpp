// The binomial family: operation set, the digamma sums, the likelihood
// search over the number of trials and the Newton fit on it.
#include <gtest/gtest.h>
#include <gsl/gsl_sf_gamma.h>
#include <gsl/gsl_sf_psi.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <regex>
#include <sstream>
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
