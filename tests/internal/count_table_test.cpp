// Tables of per-count values: which data are looked up, and that lookups
// give exactly the direct values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../support/test_support.h"
#include "count_table.h"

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
