// Sorting of samples: agreement with the comparator order on numbers, NaNs
// last, on both sides of the size where the radix sort takes over.
#include "sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "velmora.h"

namespace {

// Each test builds a seeded sample, runs the library on a copy or on the sample itself and checks
// the result against a reference. mixed_values is the common source; it mixes signed zeros,
// subnormals, huge values, infinities and ties but makes no NaN, so tests put NaNs in themselves
// and can count them. The first test takes qsort with dblcmp as its reference. The
// order-statistics test then uses sort_ascending as the reference, so its verdict is only as good
// as the sort tests before it.
std::vector<double> mixed_values(std::size_t n, unsigned seed) {
    std::mt19937_64 g(seed);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_real_distribution<double> u(-1e3, 1e3);
    std::vector<double> v(n);
    for (double &x : v) {
        switch (kind(g)) {
            case 0:
                x = 0.0;
                break;
            case 1:
                x = -0.0;
                break;
            case 2:
                // u stays below 2^10 in size, so the result is below 2^-1050, under the smallest
                // normal double 2^-1022.
                x = std::ldexp(u(g), -1060);
                break;  // subnormal
            case 3:
                x = std::ldexp(u(g), 1000);
                break;
            case 4:
                x = (g() & 1) ? INFINITY : -INFINITY;
                break;
            case 5:
                x = std::round(u(g) / 100);
                break;  // many ties
            default:
                x = u(g);
        }
    }
    return v;
}

// Equal bit patterns, or both NaN.
bool same_bits_or_nan(double a, double b) {
    // The byte comparison tells -0.0 from 0.0, which == would not. NaNs need the separate test
    // because their sign or payload may differ.
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(Sorting, AgreesWithComparatorOnNumbers) {
    for (std::size_t n : {0, 1, 2, 7, 767, 768, 5000, 100000}) {
        std::vector<double> v = mixed_values(n, static_cast<unsigned>(n) + 1), ref = v;
        velmora::sort_ascending(v.data(), v.size());
        // The guard keeps qsort from getting the pointer of an empty vector, which may be null.
        // sort_ascending is still called with n = 0.
        if (n > 0) std::qsort(ref.data(), ref.size(), sizeof(double), dblcmp);
        // ASSERT_EQ compares doubles with ==, so -0.0 and 0.0 pass as equal here.
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(v[i], ref[i]) << "n=" << n << " i=" << i;
        for (std::size_t i = 1; i < n; ++i) ASSERT_LE(dblcmp(&v[i - 1], &v[i]), 0);
    }
}

TEST(Sorting, NaNsGoLastInBothDirections) {
    for (std::size_t n : {10, 3000}) {
        std::vector<double> v = mixed_values(n, 3);
        // i alternates between even and odd, so both signs of NaN occur. An order taken from the
        // raw sign bit would send them to opposite ends.
        for (std::size_t i = 0; i < n; i += 3) v[i] = (i % 2) ? NAN : -NAN;
        // This rounds n/3 up: n = 10 has NaNs at 0, 3, 6 and 9, and (10 + 2) / 3 = 4.
        std::size_t nans = (n + 2) / 3;
        std::vector<double> up = v, down = v;
        velmora::sort_ascending(up.data(), n);
        velmora::sort_descending(down.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            // Checking each position fixes both the place and the number of NaNs: for n = 10,
            // positions 6 to 9 and no others.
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
    // A negative count must give an empty result, not a huge size after conversion to unsigned.
    EXPECT_EQ(velmora::sorted_copy(v.data(), -5).size(), 0u);
}

TEST(Sorting, OrderStatisticsMatchTheSortedSample) {
    struct Case {
        std::size_t n;
        // 0: mixed values, 1: crowded, 2: all equal, 3: with NaNs, 4: spread wide,
        // 5: crowded with one far outlier (one bucket holds nearly everything),
        // 6: normal, 7: Cauchy with infinities and NaNs, 8: logistic, 9: extreme
        // value, 10: a few distinct integers of both signs, 11: two narrow crowds
        // in one binade, 12: normal in ascending order, 13: every tenth value
        // alike (a period in the sample), 14: -0.0 and +0.0
        // among tiny values of both signs, 15: on both sides of 0, with signed
        // zeros and ties
        int kind;
    } cases[] = {{100, 0},     {5000, 0},    {200000, 0}, {50000, 1},   {20000, 2},  {30000, 3},   {40000, 4},
                 {300000, 5},  {250000, 6},  {250000, 7}, {120000, 8},  {120000, 9}, {200000, 10}, {200000, 11},
                 {100000, 12}, {163840, 13}, {60000, 14}, {250000, 15}, {4096, 15}};
    for (const Case &c : cases) {
        // Kinds that assign only some elements, or none, keep these values: kind 0 keeps all of
        // them, kind 3 replaces every seventh.
        std::vector<double> v = mixed_values(c.n, static_cast<unsigned>(c.n));
        std::mt19937_64 g(static_cast<unsigned>(c.kind));
        std::uniform_real_distribution<double> unif(0.0, 1.0);
        std::normal_distribution<double> normal(1.0, 2.0);
        for (std::size_t i = 0; i < c.n; ++i) {
            // Drawn on each pass, even for kinds that ignore it. Moving it into the branches would
            // shift the generator and change the normal samples of kinds 6, 12 and 13.
            const double u = unif(g);
            if (c.kind == 1) v[i] = 1.0 + std::ldexp(static_cast<double>(i % 977), -50);
            if (c.kind == 2) v[i] = 2.5;
            if (c.kind == 3 && i % 7 == 0) v[i] = NAN;
            if (c.kind == 4) v[i] = std::ldexp(1.0 + (i % 13) / 16.0, static_cast<int>(i % 2001) - 1000);
            // All values but one lie within about 1e-7 above 1, since 100002 * 2^-40 is about
            // 9.1e-8. The outlier alone stretches the range to 1e300.
            if (c.kind == 5) v[i] = (i == 17) ? 1e300 : 1.0 + std::ldexp(static_cast<double>((i * 7919) % 100003), -40);
            if (c.kind == 6 || c.kind == 12) v[i] = normal(g);
            if (c.kind == 7)
                v[i] = i % 1000 == 3   ? INFINITY
                       : i % 1000 == 4 ? -INFINITY
                       : i % 1000 == 5 ? NAN
                                       : 1 + 0.5 * std::tan((u - 0.5) * M_PI);
            if (c.kind == 8) v[i] = 1 + 0.5 * std::log(u / (1 - u));
            if (c.kind == 9) v[i] = 1 - 0.5 * std::log(-std::log(u));
            if (c.kind == 10) v[i] = std::floor(u * 40) - 20;
            // 1.25 and 1.75 share the exponent of [1, 2), so only mantissa bits separate the two
            // crowds. Two thirds of the values fall in the lower one.
            if (c.kind == 11) v[i] = (i % 3 ? 1.25 : 1.75) + std::ldexp(u, -40);
            if (c.kind == 13) v[i] = i % 10 == 0 ? 5.0 : normal(g);
            if (c.kind == 14) v[i] = i % 5 == 0 ? 0.0 : i % 5 == 1 ? -0.0 : std::ldexp(u - 0.5, -1030);
            if (c.kind == 15)
                v[i] = (i % 11 == 0)  ? ((i & 1) ? -0.0 : 0.0)
                       : (i % 5 == 0) ? 0.25
                                      : std::ldexp(static_cast<double>((i * 7919) % 65536), -14) - 1.0;
        }
        // Sorting comes before the copy below, so order_statistics itself receives ascending
        // input. Kind 12 holds no NaN, which std::sort with < could not order.
        if (c.kind == 12) std::sort(v.begin(), v.end());
        // The reference is copied before order_statistics gets v, so it does not depend on what
        // that call does to v.
        std::vector<double> sorted = v;
        velmora::sort_ascending(sorted.data(), sorted.size());
        // The bin edges of the adaptive chi-square, and the last position twice.
        std::size_t bins = static_cast<std::size_t>(std::sqrt(static_cast<double>(c.n)));
        std::vector<std::size_t> ranks;
        // For n = 100, bins is 10 and the ranks are 0, 10, ..., 90. The largest, (bins - 1) *
        // bins, stays below n because bins * bins <= n.
        for (std::size_t i = 0; i < bins; ++i) ranks.push_back(i * bins);
        ranks.push_back(c.n - 1);
        ranks.push_back(c.n - 1);
        std::vector<double> out(ranks.size());
        velmora::order_statistics(v.data(), v.size(), ranks.data(), ranks.size(), out.data());
        for (std::size_t j = 0; j < ranks.size(); ++j)
            ASSERT_TRUE(same_bits_or_nan(out[j], sorted[ranks[j]]))
                << "n=" << c.n << " kind=" << c.kind << " rank=" << ranks[j];
    }
}
