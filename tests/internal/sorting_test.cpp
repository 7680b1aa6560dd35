// Sorting of samples: agreement with the comparator order on numbers, NaNs
// last, on both sides of the size where the radix sort takes over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "sorting.h"
#include "velmora.h"

namespace {

std::vector<double> mixed_values(std::size_t n, unsigned seed) {
    std::mt19937_64 g(seed);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_real_distribution<double> u(-1e3, 1e3);
    std::vector<double> v(n);
    for (double &x : v) {
        switch (kind(g)) {
            case 0: x = 0.0; break;
            case 1: x = -0.0; break;
            case 2: x = std::ldexp(u(g), -1060); break;  // subnormal
            case 3: x = std::ldexp(u(g), 1000); break;
            case 4: x = (g() & 1) ? INFINITY : -INFINITY; break;
            case 5: x = std::round(u(g) / 100); break;  // many ties
            default: x = u(g);
        }
    }
    return v;
}

}  // namespace

TEST(Sorting, AgreesWithComparatorOnNumbers) {
    for (std::size_t n : {0, 1, 2, 7, 767, 768, 5000, 100000}) {
        std::vector<double> v = mixed_values(n, static_cast<unsigned>(n) + 1), ref = v;
        velmora::sort_ascending(v.data(), v.size());
        if (n > 0) std::qsort(ref.data(), ref.size(), sizeof(double), dblcmp);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(v[i], ref[i]) << "n=" << n << " i=" << i;
        for (std::size_t i = 1; i < n; ++i) ASSERT_LE(dblcmp(&v[i - 1], &v[i]), 0);
    }
}

TEST(Sorting, NaNsGoLastInBothDirections) {
    for (std::size_t n : {10, 3000}) {
        std::vector<double> v = mixed_values(n, 3);
        for (std::size_t i = 0; i < n; i += 3) v[i] = (i % 2) ? NAN : -NAN;
        std::size_t nans = (n + 2) / 3;
        std::vector<double> up = v, down = v;
        velmora::sort_ascending(up.data(), n);
        velmora::sort_descending(down.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(std::isnan(up[i]), i >= n - nans) << i;
            ASSERT_EQ(std::isnan(down[i]), i >= n - nans) << i;
        }
        for (std::size_t i = 1; i < n - nans; ++i) {
            ASSERT_LE(dblcmp(&up[i - 1], &up[i]), 0);
            ASSERT_LE(dblcmp_rev(&down[i - 1], &down[i]), 0);
        }
    }
}

TEST(Sorting, SortedCopyLeavesTheSampleAlone) {
    std::vector<double> v = {3, NAN, -1, 2};
    velmora::Scratch<double> s = velmora::sorted_copy(v.data(), 4);
    EXPECT_EQ(s[0], -1);
    EXPECT_EQ(s[2], 3);
    EXPECT_TRUE(std::isnan(s[3]));
    EXPECT_EQ(v[0], 3);
    EXPECT_TRUE(std::isnan(v[1]));
    EXPECT_EQ(velmora::sorted_copy(v.data(), -5).size(), 0u);
}

