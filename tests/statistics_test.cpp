// Descriptive statistics, goodness of fit and log-likelihood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "test_support.h"
#include "velmora.h"

using vtest::capture;

namespace {

// ---- Recording callbacks ------------------------------------------------------

struct Interval {
    // Bounds in the order the routine under test passed them, so a test can check which edges it
    // chose and not just the final statistic.
    double lo, hi;
};
// Shared by the tests that use recording_int and appended to across calls, so a test must clear it
// before the call whose intervals it counts.
std::vector<Interval> g_intervals;
// The value stays set after a test changes it, so a test whose expected result depends on it must
// assign it first, as TenValuesMakeThreeBins does with 0.25.
double g_int_value = 0.1;

// The answer ignores the interval, which gives each bin the same expected count, num *
// g_int_value, whatever its edges are.
double recording_int(double x, double y, double, double) {
    g_intervals.push_back({x, y});
    return g_int_value;
}
// Probability of [x, y] under the uniform law on [0, 10]; 0 for an empty interval.
double uniform10_int(double x, double y, double, double) { return (y - x) / 10.0; }
// Both ends belong to the support, so a sample value of exactly 10 still has density 0.1.
double uniform10_pdf(double x, double, double) { return (x >= 0 && x <= 10) ? 0.1 : 0.0; }
double zero_int(double, double, double, double) { return 0.0; }
double nan_int(double, double, double, double) { return NAN; }
// Linear in x, so a log-likelihood comes out as b times the sum of the data; this shows both that
// b was passed on and which values were summed.
double lnpdf_of_b(double x, double b, double) { return x * b; }
// The largest finite double, with either sign, is the mark dist_logL takes for an outlier; minus
// infinity is an ordinary result and must stay in the sum.
double flagging_lnpdf(double x, double, double) {
    if (x == 2.0) return 1.7976931348623157e308;
    if (x == 3.0) return -1.7976931348623157e308;
    if (x == 4.0) return -INFINITY;
    return x;
}
// Component int_fn for the mixture: b scales the probability, c is added.
double mix_int(double x, double y, double b, double c) { return b * (y - x) + c; }
double flat_pdf(double, double b, double) { return b; }

struct MomentsOut {
    double mean, median, mean_absdev, median_absdev, stdev, var, skew, kurt, maxval, minval;
    int result;
};

// Fills the ten outputs with a sentinel before the call, so a test can tell a result that was
// written from one that moments left alone.
MomentsOut run_moments(const std::vector<double> &v) {
    MomentsOut m;
    double *all[] = {&m.mean, &m.median, &m.mean_absdev, &m.median_absdev, &m.stdev,
                     &m.var,  &m.skew,   &m.kurt,        &m.maxval,        &m.minval};
    for (double *p : all) *p = vtest::sentinel();
    m.result = moments(v.data(), static_cast<int>(v.size()), &m.mean, &m.median, &m.mean_absdev, &m.median_absdev,
                       &m.stdev, &m.var, &m.skew, &m.kurt, &m.maxval, &m.minval);
    return m;
}

}  // namespace

// ---- Descriptive statistics ------------------------------------------------------

TEST(Moments, FourValues) {
    MomentsOut m = run_moments({3, 1, 4, 2});
    EXPECT_EQ(m.result, 1);
    EXPECT_DOUBLE_EQ(m.mean, 2.5);
    EXPECT_DOUBLE_EQ(m.median, 2.5);
    // The deviations from 2.5 are 0.5, 1.5, 1.5 and 0.5: their mean is 4 / 4 = 1, and their median
    // lies halfway between 0.5 and 1.5, also 1.
    EXPECT_DOUBLE_EQ(m.mean_absdev, 1.0);
    EXPECT_DOUBLE_EQ(m.median_absdev, 1.0);
    // The squared deviations add up to 5 and the divisor is n - 1 = 3, unlike variance(), which
    // divides by n.
    EXPECT_DOUBLE_EQ(m.var, 5.0 / 3.0);
    EXPECT_DOUBLE_EQ(m.stdev, std::sqrt(5.0 / 3.0));
    EXPECT_DOUBLE_EQ(m.skew, 0.0);
    // Excess kurtosis: the fourth powers of the deviations sum to 10.25, divided by n * var^2 = 4
    // * 25/9 = 100/9, less the 3 of a normal law.
    EXPECT_DOUBLE_EQ(m.kurt, 10.25 / (100.0 / 9.0) - 3.0);
    EXPECT_EQ(m.maxval, 4.0);
    EXPECT_EQ(m.minval, 1.0);
}

TEST(Moments, OddCountMedianAndSkew) {
    MomentsOut m = run_moments({0, 10, 1});
    EXPECT_EQ(m.result, 1);
    // The input is unsorted, so the middle element as given is 10; the median 1 appears only after
    // sorting.
    EXPECT_EQ(m.median, 1.0);
    EXPECT_GT(m.skew, 0.0);
}

TEST(Moments, ConstantSampleReturnsZeroWithPlainSums) {
    MomentsOut m = run_moments({5, 5, 5});
    // A return of 0 does not by itself mean that nothing was written: here the outputs are filled,
    // with skew and kurtosis set to 0 where a zero variance would leave 0 / 0.
    EXPECT_EQ(m.result, 0);
    EXPECT_EQ(m.var, 0.0);
    EXPECT_EQ(m.stdev, 0.0);
    EXPECT_EQ(m.skew, 0.0);
    EXPECT_EQ(m.kurt, 0.0);
    EXPECT_EQ(m.median, 5.0);
    EXPECT_EQ(m.mean, 5.0);
}

TEST(Moments, SharedOutParametersDoNotFeedBack) {
    // A caller that sends the results it does not want to one dummy.
    std::vector<double> v = {1, 2, 3, 10};
    double dummy, median_absdev, ref[10];
    // Nine of the ten pointers alias one variable, so a routine that read its mean back through
    // the pointer would pick up whichever result was stored last.
    moments(v.data(), 4, &dummy, &dummy, &dummy, &median_absdev, &dummy, &dummy, &dummy, &dummy, &dummy, &dummy);
    moments(v.data(), 4, &ref[0], &ref[1], &ref[2], &ref[3], &ref[4], &ref[5], &ref[6], &ref[7], &ref[8], &ref[9]);
    EXPECT_EQ(median_absdev, ref[3]);
    // The deviations are taken from the mean, 4, not from the median: 3, 2, 1 and 6 have the
    // median 2.5, whereas those from the median 2.5 would give 1.
    EXPECT_EQ(median_absdev, 2.5);
}

TEST(Moments, TooFewValuesWritesNothing) {
    MomentsOut m;
    auto con = capture([&] { m = run_moments({7}); });
    EXPECT_EQ(m.result, 0);
    EXPECT_EQ(con.err, "\nERROR: #data points in 'moments' is less than 2 \n");
    EXPECT_EQ(con.out, "");
    for (double v : {m.mean, m.median, m.mean_absdev, m.median_absdev, m.stdev, m.var, m.skew, m.kurt, m.maxval,
                     m.minval})
        EXPECT_TRUE(vtest::is_sentinel(v));
}

TEST(Moments, NaNIsSortedLastAndPoisonsTheSums) {
    MomentsOut m = run_moments({2, NAN, 1});
    EXPECT_EQ(m.minval, 1.0);
    EXPECT_TRUE(std::isnan(m.maxval));
    EXPECT_TRUE(std::isnan(m.mean));
}

TEST(Statistics, AverageAndVarianceDivideByNum) {
    std::vector<double> v = {1, 2, 3, 4};
    double mean = average(v.data(), 4);
    EXPECT_EQ(mean, 2.5);
    // The caller supplies the mean. The squared deviations sum to 5, and 5 / 4 = 1.25.
    EXPECT_EQ(variance(v.data(), 4, mean), 1.25);  // moments gives 5/3
    EXPECT_TRUE(std::isnan(average(v.data(), 0)));
    EXPECT_TRUE(std::isnan(variance(v.data(), 0, 0.0)));
}

TEST(Statistics, VarVariance) {
    std::vector<double> v = {1, 2};
    // The three cases share the form (n - 1) * 10 / (n^3 * num) with num = 2; for n = 3 that is 2
    // * 10 / (27 * 2) = 20/54.
    EXPECT_DOUBLE_EQ(VarVariance(v.data(), 2, 3), 20.0 / 54.0);
    // n^3 num beyond the 32-bit range is formed exactly, without overflow.
    EXPECT_DOUBLE_EQ(VarVariance(v.data(), 2, 2000), 1999.0 * 10.0 / (8e9 * 2.0));
    // The cube of 2147483647 is about 9.9e27, beyond 64-bit integers too, so the expected value is
    // formed in floating point.
    EXPECT_DOUBLE_EQ(VarVariance(v.data(), 2, 2147483647), 2147483646.0 * 10.0 / (std::pow(2147483647.0, 3) * 2.0));
}

TEST(Statistics, Comparators) {
    struct Case {
        double a, b;
        int cmp, rev;
    } cases[] = {
        {1, 2, -1, 1}, {2, 1, 1, -1}, {3, 3, 0, 0}, {-0.0, 0.0, 0, 0}, {NAN, 1, 1, 1}, {1, NAN, 1, 1},
        {NAN, NAN, 1, 1}, {-INFINITY, INFINITY, -1, 1},
    };
    // A NaN on either side gives 1 from both comparators, and the two zeros compare equal whatever
    // their signs; between numbers, the reverse comparator flips the sign.
    for (const Case &c : cases) {
        EXPECT_EQ(dblcmp(&c.a, &c.b), c.cmp) << c.a << " " << c.b;
        EXPECT_EQ(dblcmp_rev(&c.a, &c.b), c.rev) << c.a << " " << c.b;
    }
}

// ---- Log-likelihood ---------------------------------------------------------------

TEST(DistLogL, SumsInOrderAndLeavesOutFlaggedOutliers) {
    std::vector<double> v = {1, 2, 3, 5};
    double sum = 0;
    auto con = capture([&] { sum = dist_logL(flagging_lnpdf, 0, 0, v.data(), 4); });
    // The values 2 and 3 are flagged and dropped, leaving 1 + 5.
    EXPECT_EQ(sum, 6.0);
    EXPECT_EQ(con.out, " --vv logL calculated without 2 outliers \n");
    v = {1, 4};
    EXPECT_EQ(dist_logL(flagging_lnpdf, 0, 0, v.data(), 2), -INFINITY);  // -inf is no outlier
    EXPECT_EQ(dist_logL(lnpdf_of_b, 2, 0, v.data(), 0), 0.0);
}

// ---- Adaptive bins ----------------------------------------------------------------

TEST(ChiSqrAdapt, TenValuesMakeThreeBins) {
    std::vector<double> v = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    double logL = 0;
    g_intervals.clear();
    g_int_value = 0.25;
    double chi = chi_sqr_adapt(v.data(), 10, 0, &logL, 2.0, 0, flat_pdf, lnpdf_of_b, recording_int);
    ASSERT_EQ(g_intervals.size(), 3u);
    // The edges are the sorted values at indices 0, 3, 6 and 9, although the input arrives in
    // descending order. Neighbouring bins share an edge, and the last one runs to the maximum and
    // takes the leftover value.
    EXPECT_EQ(g_intervals[0].lo, 0);
    EXPECT_EQ(g_intervals[0].hi, 3);
    EXPECT_EQ(g_intervals[1].lo, 3);
    EXPECT_EQ(g_intervals[1].hi, 6);
    EXPECT_EQ(g_intervals[2].lo, 6);
    EXPECT_EQ(g_intervals[2].hi, 9);
    // Observed 3, 3, 4 against E = 2.5 each.
    double expected = (0.25 / 2.5 + 0.25 / 2.5 + 2.25 / 2.5) / 3.0;
    // The sum is divided by the number of bins, 3, and compared exactly, so the order of the
    // additions matters.
    EXPECT_EQ(chi, expected);
    EXPECT_EQ(logL, 2.0 * 45.0);  // the caller's order, lnpdf(x) = 2 x
}

TEST(ChiSqrAdapt, SingleValueAndEmptyBins) {
    double one = 4.0, logL = 0;
    // The one bin runs from 4 to 4 and has probability 0; it is skipped, so the statistic is 0 and
    // not a division by zero.
    EXPECT_EQ(chi_sqr_adapt(&one, 1, 0, &logL, 3.0, 0, flat_pdf, lnpdf_of_b, uniform10_int), 0.0);
    EXPECT_EQ(logL, 12.0);
    // Repeated values make a bin with equal edges: skipped, still counted.
    std::vector<double> v = {1, 1, 1, 1, 1, 1, 1, 2, 3};  // bins [1,1] [1,1] [1,3]
    double chi = chi_sqr_adapt(v.data(), 9, 0, &logL, 0, 0, flat_pdf, lnpdf_of_b, uniform10_int);
    // Only the bin [1, 3] has any probability, 0.2, so 1.8 values are expected against 3 observed;
    // the final division is still by all three bins.
    double e = 9 * 0.2;
    EXPECT_DOUBLE_EQ(chi, (3 - e) * (3 - e) / e / 3.0);
}

TEST(ChiSqrAdapt, ExplicitBinCountAndNaNProbability) {
    std::vector<double> v = {0, 1, 2, 3, 4, 5, 6};
    double logL = 0;
    g_intervals.clear();
    chi_sqr_adapt(v.data(), 7, 2, &logL, 0, 0, flat_pdf, lnpdf_of_b, recording_int);
    ASSERT_EQ(g_intervals.size(), 2u);
    // The inner edge is the sorted value at index 2, not the middle one. The edges asserted in
    // these tests fit k bins starting at indices 0, k, 2k and so on, with the last bin stretched
    // to the maximum.
    EXPECT_EQ(g_intervals[1].lo, 2);
    EXPECT_EQ(g_intervals[1].hi, 6);
    // A NaN probability must reach the result; it must not be skipped the way a zero probability
    // is.
    EXPECT_TRUE(std::isnan(chi_sqr_adapt(v.data(), 7, 0, &logL, 0, 0, flat_pdf, lnpdf_of_b, nan_int)));
}

TEST(ChiSqrAdapt, BinningThatCannotBeMadeGivesNaN) {
    std::vector<double> v = {1, 2, 3, 4, 5, 6};
    struct Case {
        int num, nbins;
    } cases[] = {{0, 0}, {-3, 0}, {6, 3}, {6, 4}, {6, -1}, {6, 2147483647}};
    for (const Case &c : cases) {
        double logL = vtest::sentinel();
        double chi = chi_sqr_adapt(v.data(), c.num, c.nbins, &logL, 1, 0, flat_pdf, lnpdf_of_b, uniform10_int);
        EXPECT_TRUE(std::isnan(chi)) << c.num << " " << c.nbins;
        // The log-likelihood is written even when the binning fails: 1 + 2 + ... + 6 = 21 with b =
        // 1, or 0 when there are no values to sum.
        EXPECT_EQ(logL, c.num > 0 ? 21.0 : 0.0) << c.num << " " << c.nbins;
        // The data double as the mixture's parameters; with one component just the first entry of
        // each matters, and uniform10_int ignores b and c.
        EXPECT_TRUE(std::isnan(
            chi_sqr_adapt_mix(v.data(), c.num, c.nbins, &logL, v.data(), v.data(), v.data(), 1, flat_pdf,
                              lnpdf_of_b, uniform10_int)));
    }
}

TEST(ChiSqrAdapt, NaNDataSortLastWithoutHarm) {
    std::vector<double> v = {NAN, 1, 2, 3};
    double logL = 0;
    g_intervals.clear();
    double chi = chi_sqr_adapt(v.data(), 4, 0, &logL, 0, 0, flat_pdf, lnpdf_of_b, recording_int);
    ASSERT_EQ(g_intervals.size(), 2u);
    EXPECT_EQ(g_intervals[0].lo, 1);
    EXPECT_EQ(g_intervals[0].hi, 3);
    // Sorted, the data are 1, 2, 3, NaN, so the last bin's upper edge is the NaN.
    EXPECT_TRUE(std::isnan(g_intervals[1].hi));
    EXPECT_FALSE(std::isnan(chi));  // the recorded probability is finite
    EXPECT_TRUE(std::isnan(logL));
    EXPECT_TRUE(std::isnan(v[0]));  // the caller's array is untouched
    EXPECT_EQ(v[3], 3);
}

TEST(ChiSqrAdaptMix, WeightsComponentsAndLeavesLogLAlone) {
    std::vector<double> v = {0, 1, 2, 3};
    double b[] = {0.1, 0.2}, c[] = {0.0, 0.05}, w[] = {0.5, 0.5};
    double logL = vtest::sentinel();
    double chi = chi_sqr_adapt_mix(v.data(), 4, 0, &logL, b, c, w, 2, flat_pdf, lnpdf_of_b, mix_int);
    // Bins [0,2] and [2,3], each observed 2.
    double p1 = 0.5 * 0.2 + 0.5 * (0.4 + 0.05), p2 = 0.5 * 0.1 + 0.5 * (0.2 + 0.05);
    // The probabilities are 0.1 + 0.225 = 0.325 and 0.05 + 0.125 = 0.175, so the expected counts
    // are 1.3 and 0.7.
    double e1 = 4 * p1, e2 = 4 * p2;
    EXPECT_EQ(chi, ((2 - e1) * (2 - e1) / e1 + (2 - e2) * (2 - e2) / e2) / 2);
    EXPECT_TRUE(vtest::is_sentinel(logL));
}

// ---- Histogram --------------------------------------------------------------------

TEST(ChiSqrHist, TableTraceAndLogL) {
    double xbin[] = {1.0, 2.0}, counts[] = {3.0, 1.0};
    double logL = 0, chi = 0;
    auto con = capture([&] { chi = chi_sqr_hist(xbin, counts, 2, &logL, 1.0, 0, flat_pdf, lnpdf_of_b, uniform10_int); });
    // Each position is widened by 0.0079055 on both sides; the probability of that interval is
    // scaled by the total count, 3 + 1 = 4, giving about 0.00632.
    double e1 = (((1.0 + 0.0079055) - (1.0 - 0.0079055)) / 10.0) * 4.0;
    double e2 = (((2.0 + 0.0079055) - (2.0 - 0.0079055)) / 10.0) * 4.0;
    double d1 = 3 - e1, d2 = 1 - e2;
    EXPECT_EQ(chi, (d1 * d1 + d2 * d2) / 2);
    EXPECT_EQ(logL, 3.0);  // the positions, each once
    // The pattern must match the whole error output, so this is the sole trace allowed; file name
    // and line number are left open so that edits to the library do not break the test.
    EXPECT_TRUE(std::regex_match(con.err, std::regex("\n!SCREAMF! [^:]+:[0-9]+:norm= 4\\.000000")));
    char row[200];
    std::snprintf(row, sizeof row, "%-7d range [%11.3f] %-8.3f %-8.3f %-14.5f\n", 1, 1.0, 3.0, e1, d1 * d1);
    EXPECT_EQ(con.out.substr(0, std::strlen(row)), row);
    EXPECT_EQ(std::count(con.out.begin(), con.out.end(), '\n'), 2);
}

TEST(ChiSqrHist, AllExpectedCountsZero) {
    double xbin[] = {1.0, 2.0}, counts[] = {3.0, 1.0}, logL = 0, chi = -1;
    auto con = capture([&] { chi = chi_sqr_hist(xbin, counts, 2, &logL, 1.0, 0, flat_pdf, lnpdf_of_b, zero_int); });
    // Bins with a zero expected count add neither a term nor a table row; chi starts at -1 to show
    // that the 0 was really returned.
    EXPECT_EQ(chi, 0.0);
    EXPECT_EQ(con.out, "");
}

// ---- Equal-width bins -------------------------------------------------------------

namespace {
// Returns the first traced value of that name, or -999 if there is none, which then fails the
// caller's comparison. The name goes into a regular expression, so parentheses and asterisks in it
// must be escaped.
int traced_int(const std::string &err, const std::string &name) {
    std::smatch m;
    std::regex re("\n!SCREAMD! [^:\n]+:[0-9]+:" + name + "= (-?[0-9]+)");
    if (!std::regex_search(err, m, re)) return -999;
    return std::stoi(m[1]);
}
}  // namespace

TEST(ChiSqrOne, DefaultBinCounts) {
    struct Case {
        // These counts fit one bin per ten values, held between 5 and 100: 49 gives 4 and is
        // raised to 5, 60 gives 6, and 5000 gives 500 and is cut to 100.
        int num, bins;
    } cases[] = {{1, 5}, {49, 5}, {60, 6}, {5000, 100}};
    for (const Case &c : cases) {
        std::vector<double> v(static_cast<std::size_t>(c.num));
        for (int i = 0; i < c.num; ++i) v[i] = 10.0 * i / c.num;
        double prob = 0;
        auto con = capture([&] { chi_sqr_one(v.data(), c.num, 0, &prob, 0, 0, uniform10_pdf); });
        EXPECT_EQ(traced_int(con.err, "nbins"), c.bins) << c.num;
        EXPECT_EQ(traced_int(con.err, "num"), c.num);
        // A single value leaves bins of zero width, whose expected counts are 0, so no row is
        // printed.
        EXPECT_EQ(con.out.empty() ? 0 : std::count(con.out.begin(), con.out.end(), '\n'), c.num == 1 ? 0 : c.bins);
    }
}

TEST(ChiSqrOne, CountsAndStatistic) {
    // Ten values on [0, 10): two equal-width bins of five, uniform density.
    std::vector<double> v = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10};
    double prob = 0, chi = 0;
    auto con = capture([&] { chi = chi_sqr_one(v.data(), 10, 2, &prob, 0, 0, uniform10_pdf); });
    // The routine hands back the number of values it counted through prob, not a probability.
    EXPECT_EQ(prob, 10.0);
    EXPECT_EQ(traced_int(con.err, "j"), 6);  // 0..5 lie at or below s[0] + binrange
    EXPECT_EQ(traced_int(con.err, "\\(int\\) \\*prob"), 10);
    EXPECT_EQ(traced_int(con.err, "\\(int\\) num"), 10);
    EXPECT_TRUE(std::regex_search(con.err, std::regex("\n!SCREAMF! [^:]+:[0-9]+:binrange= 5\\.000000")));
    // Expected 5 per bin (Romberg is exact on a constant), observed 6 and 4.
    EXPECT_NEAR(chi, (1.0 / 5 + 1.0 / 5) / 2, 1e-9);
    char row[100];
    // The first row holds 6 observed, 5 expected and the term (6 - 5)^2 / 5 = 0.2.
    std::snprintf(row, sizeof row, "%-8d %-14.5f %-14.5f %-14.5f\n", 1, 6.0, 5.0, 0.2);
    EXPECT_EQ(con.out.substr(0, std::strlen(row)), row);
}

// A von Mises density over bins of many periods settles no bin's
// integration: up to 128 bins each takes every level (2^16 + 1 evaluations),
// beyond that the bins share that budget of 128 such bins.
static long g_evaluations = 0;
// The counter runs on across calls, so it has to be reset before each measured run.
static double counted_vonmises(double x, double b, double c) {
    ++g_evaluations;
    return vonmises_pdf(x, b, c);
}

TEST(ChiSqrOne, ManyBinsShareABoundedNumberOfEvaluations) {
    const std::vector<double> v = {-6e7, 2, 0.3, 9e15, 3, 1e-300, 5e14, 1e9};
    double prob = 0;
    for (int nbins : {64, 129, 2100}) {
        g_evaluations = 0;
        const auto con = capture([&] { chi_sqr_one(v.data(), 8, nbins, &prob, 1.0, 2.0, counted_vonmises); });
        EXPECT_EQ(prob, 8.0);
        if (nbins <= 128)
            EXPECT_EQ(g_evaluations, nbins * 65537L) << nbins;
        else
            EXPECT_LE(g_evaluations, 128 * 65537L) << nbins;
    }
    // Reads the counter left by the last pass of the loop, so 2100 must stay last in the list. The
    // shared budget allows about 3994 evaluations a bin: 2^11 + 1 = 2049 fit, 4097 do not.
    EXPECT_GT(g_evaluations, 2100 * 1025L);  // 2100 bins still take 12 levels each
}

TEST(ChiSqrOne, IdenticalValuesFallInTheFirstBin) {
    std::vector<double> v(20, 3.0);
    double prob = 0, chi = -1;
    auto con = capture([&] { chi = chi_sqr_one(v.data(), 20, 0, &prob, 0, 0, uniform10_pdf); });
    // The bin width is 0, and values equal to the upper edge count as inside, so the first bin
    // takes all twenty.
    EXPECT_EQ(traced_int(con.err, "j"), 20);
    EXPECT_EQ(prob, 20.0);
    EXPECT_EQ(chi, 0.0);  // every integral is over an empty interval
    EXPECT_EQ(con.out, "");
}

TEST(ChiSqrOne, NoDataGivesNaN) {
    double v = 1, prob = -1;
    EXPECT_TRUE(std::isnan(chi_sqr_one(&v, 0, 0, &prob, 0, 0, uniform10_pdf)));
    EXPECT_EQ(prob, 0.0);
    // A negative bin count gives NaN even though there is a value to count.
    EXPECT_TRUE(std::isnan(chi_sqr_one(&v, 1, -2, &prob, 0, 0, uniform10_pdf)));
}
