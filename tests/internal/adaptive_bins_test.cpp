// The adaptive bins with further order statistics selected alongside their
// edges, and the chi-square over them.
#include "goodness_of_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The values 10, 20, ..., 10 num in a scrambled order, so that the sorted
// value at position i is 10 (i + 1).
std::vector<double> scrambled(int num) {
    std::vector<double> v;
    for (int i = 0; i < num; ++i) v.push_back(10.0 * ((i * 7 + 3) % num + 1));
    return v;
}

double uniform_interval(double lo, double hi, const void *context) {
    const double *range = static_cast<const double *>(context);
    return (hi - lo) / (range[1] - range[0]);
}

}  // namespace

TEST(AdaptiveBins, EdgesAndFurtherOrderStatisticsFromOneSelection) {
    // Positions in any order, repeated, on an edge, at both ends.
    const struct {
        int num;
        std::vector<std::size_t> ranks;
    } cases[] = {{10, {5, 6}}, {10, {6, 5, 5}}, {10, {3, 0, 9}}, {11, {}}, {1, {0}}, {50, {49, 7, 14, 0, 25}}};
    for (const auto &t : cases) {
        const std::vector<double> v = scrambled(t.num);  // (7 is prime to every num here)
        std::vector<double> at(t.ranks.size(), -1.0);
        const velmora::AdaptiveBins bins = velmora::adaptive_bins(v.data(), t.num, t.ranks.data(), t.ranks.size(),
                                                                  at.data());
        const int n = static_cast<int>(std::floor(std::sqrt(static_cast<double>(t.num))));
        ASSERT_EQ(bins.n, n) << t.num;
        for (int i = 0; i < n; ++i) EXPECT_EQ(bins.edges[i], 10.0 * (i * n + 1)) << t.num << " edge " << i;
        EXPECT_EQ(bins.edges[n], 10.0 * t.num) << t.num;
        for (std::size_t j = 0; j < t.ranks.size(); ++j) EXPECT_EQ(at[j], 10.0 * (t.ranks[j] + 1)) << t.num;
    }
    EXPECT_EQ(velmora::adaptive_bins(nullptr, 0, nullptr, 0, nullptr).n, 0);
}

TEST(AdaptiveBins, ChiSquareIsTheAdaptiveOne) {
    std::vector<double> v;
    for (int i = 0; i < 40; ++i) v.push_back(std::fmod(0.37 * i * i, 3.0) - 1.0);
    const double range[2] = {-1.0, 2.5};
    const velmora::AdaptiveBins bins = velmora::adaptive_bins(v.data(), 40, nullptr, 0, nullptr);
    const double a = velmora::adaptive_chi_square(bins, 40, uniform_interval, range);
    const double b = velmora::adaptive_chi_square(v.data(), 40, 0, range[0], range[1], uniform_int);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " " << b;
    EXPECT_TRUE(std::isnan(velmora::adaptive_chi_square(velmora::adaptive_bins(nullptr, 0, nullptr, 0, nullptr), 0,
                                                        uniform_interval, range)));
}
