// Tables of per-count values: which data are looked up, and that lookups
// give exactly the direct values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "../support/test_support.h"
#include "count_table.h"
#include "goodness_of_fit.h"

using vtest::same_bits;

TEST(CountTable, OnlyWholeNonNegativeDataUpToTheSampleSizeAreIndexed) {
    const std::vector<double> v = {3, 0, 2.5, -1, -0.0, NAN, INFINITY, 5, 1e9};
    const velmora::CountIndex idx(v.data(), static_cast<int>(v.size()));
    EXPECT_EQ(idx.top(), 5);  // 1e9 lies beyond the sample size (9)
    const int want[] = {3, 0, -1, -1, -1, -1, -1, 5, -1};
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(idx.position(static_cast<int>(i)), want[i]) << i;
    for (int k : {0, 3, 5}) EXPECT_TRUE(idx.occurs(k)) << k;
    for (int k : {1, 2, 4}) EXPECT_FALSE(idx.occurs(k)) << k;
    EXPECT_EQ(idx.index(4.0), 4);
    EXPECT_EQ(idx.index(6.0), -1);
    EXPECT_EQ(idx.index(-0.0), -1);
}

TEST(CountTable, LookupsEqualTheDirectValues) {
    const std::vector<double> v = {7, 1, 7, 0, 2.25, 1, -3};
    const velmora::CountIndex idx(v.data(), static_cast<int>(v.size()));
    int calls = 0;
    auto f = [&calls](double x) {
        ++calls;
        return std::lgamma(x + 0.5) / 3 - x;
    };
    const auto t = velmora::tabulate(idx, f);
    EXPECT_EQ(calls, 3);  // once for each of the counts 0, 1 and 7
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_TRUE(same_bits(t(v[i]), f(v[i]))) << v[i];
        EXPECT_TRUE(same_bits(t.at(idx.position(static_cast<int>(i)), v[i]), f(v[i]))) << v[i];
    }
    EXPECT_TRUE(same_bits(t(-0.0), f(-0.0)));
}

TEST(CountTable, EmptyAndCountlessSamples) {
    const velmora::CountIndex none(nullptr, 0);
    EXPECT_EQ(none.top(), -1);
    const std::vector<double> v = {-1.5, NAN};
    const velmora::CountIndex idx(v.data(), 2);
    EXPECT_EQ(idx.top(), -1);
    const auto t = velmora::tabulate(idx, [](double x) { return 2 * x; });
    EXPECT_EQ(t(-1.5), -3.0);
    EXPECT_EQ(t(0.0), 0.0);
}

TEST(CountTable, BinEdgesAreTheSortedValuesAtTheBinPositions) {
    // Counts with long runs of equal values, a single value, and samples of
    // one and ten data (edges at 0, 3, 6 and 9).
    std::vector<double> runs;
    for (int k = 0; k < 40; ++k)
        for (int j = 0; j < (k * 7) % 13 + 1; ++j) runs.push_back((k * 11) % 40);
    const std::vector<double> samples[] = {runs, std::vector<double>(50, 3.0), {1}, {9, 0, 2, 2, 7, 1, 1, 3, 8, 5}};
    for (const std::vector<double> &v : samples) {
        const int num = static_cast<int>(v.size());
        const velmora::CountIndex idx(v.data(), num);
        ASSERT_EQ(idx.outside(), 0);
        const int n = static_cast<int>(std::floor(std::sqrt(static_cast<double>(num))));
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        const velmora::Scratch<double> edges = idx.bin_edges(n);
        for (int i = 0; i <= n; ++i) EXPECT_EQ(edges[i], s[i < n ? i * n : num - 1]) << num << " " << i;
    }
}

TEST(CountTable, ValuesByCountVisitTheOutsideDataInOrder) {
    const std::vector<double> v = {2, 9.5, 0, 2, -1, 2, 1e6, -0.0};
    const velmora::CountIndex idx(v.data(), static_cast<int>(v.size()));
    std::vector<std::pair<double, double>> seen;
    idx.for_each_value([&](double x, double times) { seen.emplace_back(x, times); });
    const std::vector<std::pair<double, double>> want = {{0, 1}, {2, 3}, {9.5, 1}, {-1, 1}, {1e6, 1}, {-0.0, 1}};
    EXPECT_EQ(seen, want);
    EXPECT_TRUE(std::signbit(seen.back().first));
    EXPECT_EQ(idx.outside(), 4);
}

TEST(CountTable, CountedSumsAreExactSumsOfTheTerms) {
    // 1e16 + 1 (rounded away in a plain sum) - 1e16: the 1 survives.
    velmora::CountedSum a;
    a.add(1e16, 1.0);
    a.add(1.0, 1.0);
    a.add(-1e16, 1.0);
    EXPECT_EQ(a.value(), 1.0);
    // Ten terms 0.1: the double nearest to their exact sum is 1.0, where
    // adding them one by one gives 0.9999999999999999.
    velmora::CountedSum b;
    for (int i = 0; i < 10; ++i) b.add(0.1, 1.0);
    EXPECT_EQ(b.value(), 1.0);
    // Terms that are not finite give what they give in any sum.
    struct Case {
        std::vector<double> terms;
        double sum;
    };
    const Case cases[] = {
        {{1.0, -INFINITY, 2.0}, -INFINITY},
        {{INFINITY, 3.0}, INFINITY},
        {{INFINITY, -INFINITY}, NAN},
        {{1.0, NAN}, NAN},
        {{1e308, 1e308}, INFINITY},  // each term finite, the sum beyond the doubles
        {{}, 0.0},
    };
    for (const Case &k : cases) {
        velmora::CountedSum s;
        for (double t : k.terms) s.add(t, 1.0);
        if (std::isnan(k.sum))
            EXPECT_TRUE(std::isnan(s.value()));
        else
            EXPECT_EQ(s.value(), k.sum);
    }
    // An infinite product of finite factors is summed apart.
    velmora::CountedSum c;
    c.add(1e300, 1e10);
    EXPECT_EQ(c.value(), INFINITY);
}

TEST(CountTable, CountedLogLikelihoodLeavesOutFlaggedOutliers) {
    const std::vector<double> v = {0, 1, 1, 2, 5, 5, 5};
    const velmora::CountIndex idx(v.data(), static_cast<int>(v.size()));
    auto lnpdf = [](double x) { return x == 5 ? -1.7976931348623157e308 : -0.5 * x - 1; };
    EXPECT_EQ(velmora::counted_log_likelihood(idx, lnpdf), -1.0 - 1.5 - 1.5 - 2.0);
}

TEST(CountTable, RoundingOfCountsIsRound) {
    for (double x : {0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 2.5, -2.5, 0.49999999999999994, 3.0, -7.0, 4503599627370497.0,
                     9007199254740993.0, 1e300, -1e300, double(INFINITY), -double(INFINITY), double(NAN)})
        EXPECT_TRUE(vtest::same_value(velmora::round_count(x), std::round(x))) << x;
}

TEST(CountTable, ChiSquareAtEdgesTakesOneProbabilityPerRunOfEqualBins) {
    // 16 data in 4 bins; the edges 1, 1, 1 make two bins of equal edges.
    const std::vector<double> v = {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 3, 3, 4, 4, 6};
    const int num = static_cast<int>(v.size());
    static int calls;
    calls = 0;
    const dist_int_fn int_fn = [](double x, double y, double b, double c) {
        ++calls;
        return y == x ? 0.0 : (y - x) * b / c;
    };
    const velmora::CountIndex idx(v.data(), num);
    const velmora::Scratch<double> edges = idx.bin_edges(4);
    EXPECT_TRUE(same_bits(velmora::adaptive_chi_square_at_edges(edges.get(), num, 4, 1.0, 8.0, int_fn),
                          velmora::adaptive_chi_square(v.data(), num, 0, 1.0, 8.0, int_fn)));
    EXPECT_EQ(calls, 3 + 4);
}
