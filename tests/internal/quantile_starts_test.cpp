// The quantile starting values of the Cauchy and Weibull fits: which order
// statistics they read.
#include "quantile_starts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using velmora::cauchy_quantile_start;
using velmora::weibull_quantile_start;

namespace {
// The values 10, 20, ..., 10 num in a scrambled order, so that the sorted
// value at position i is 10 (i + 1).
std::vector<double> scrambled(int num) {
    std::vector<double> v;
    for (int i = 0; i < num; ++i) v.push_back(10.0 * ((i * 7 + 3) % num + 1));
    return v;
}
}  // namespace

TEST(QuantileStarts, CauchyLocationAndQuartiles) {
    struct {
        int num;
        int loc, lo, hi;  // sorted positions of the location and the two quartiles
    } cases[] = {{2, 1, 0, 1}, {3, 2, 0, 2}, {4, 2, 1, 3}, {5, 3, 1, 3}, {10, 5, 2, 7}, {11, 6, 2, 8}};
    for (const auto &t : cases) {
        std::vector<double> v = scrambled(t.num);
        const velmora::QuantileStart s = cauchy_quantile_start(v.data(), t.num);
        EXPECT_EQ(s.first, 10.0 * (t.loc + 1)) << t.num;
        EXPECT_EQ(s.second, 10.0 * (t.hi - t.lo) / 2.0) << t.num;
    }
}

TEST(QuantileStarts, WeibullScaleAndMedian) {
    // num = 10: the scale is the sorted value at 6 (floor 6.32), the median at 5.
    std::vector<double> v = scrambled(10);
    velmora::QuantileStart s = weibull_quantile_start(v.data(), 10);
    EXPECT_EQ(s.first, 70.0);
    EXPECT_EQ(s.second, -0.36651292058166435 / std::log(60.0 / 70.0));
    // One value: both positions are 0, ln 1 = 0 and the shape is -infinity.
    double one = 2.5;
    s = weibull_quantile_start(&one, 1);
    EXPECT_EQ(s.first, 2.5);
    EXPECT_EQ(s.second, -INFINITY);
}
