// The lane arithmetic of the fits' passes: its exponential, logarithm, sine
// and cosine against the standard library's, the sums' handling of the last, partial
// group, and the same bits in every width.
#include "lane_sums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "logistic_equations.h"
#include "vonmises_equations.h"
#include "weibull_equations.h"

namespace {

using One = velmora::Lanes<1>::D;

// |a - b| in units in the last place of b.
double ulps(double a, double b) {
    if (a == b) return 0;
    const double m = std::fabs(b);
    return std::fabs(a - b) / (std::nextafter(m, INFINITY) - m);
}

bool same_value(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

double one_exp(double x) { return velmora::lane_exp<1>(One{x})[0]; }
double one_log(double x) { return velmora::lane_log<1>(One{x})[0]; }
void one_sincos(double x, double *s, double *c) {
    One vs, vc;
    velmora::lane_sincos<1>(One{x}, &vs, &vc);
    *s = vs[0];
    *c = vc[0];
}

std::vector<int> widths() {
    std::vector<int> w = {1, 2};
    if (velmora::four_lanes_supported()) w.push_back(4);
    return w;
}

}  // namespace

TEST(LaneSums, ExponentialWithinAnUlp) {
    std::mt19937_64 g(5);
    const struct {
        double lo, hi;
    } ranges[] = {{-1, 1}, {-40, 0}, {-708, 709}};
    for (const auto &r : ranges) {
        std::uniform_real_distribution<double> u(r.lo, r.hi);
        double worst = 0;
        for (int i = 0; i < 200000; ++i) {
            const double x = u(g);
            worst = std::fmax(worst, ulps(one_exp(x), std::exp(x)));
        }
        EXPECT_LE(worst, 1.0) << r.lo << " .. " << r.hi;
    }
    // Below the normal range the result is rounded once, to the subnormal
    // that exp gives or a neighbour.
    for (double x : {-708.5, -720.0, -744.0, -745.1})
        EXPECT_LE(std::fabs(one_exp(x) - std::exp(x)), 4.9406564584124654e-324) << x;
    const struct {
        double x, e;
    } exact[] = {{0.0, 1.0}, {-0.0, 1.0}, {-746.0, 0.0}, {-1e300, 0.0}, {-INFINITY, 0.0}, {710.0, INFINITY},
                 {1e300, INFINITY}, {INFINITY, INFINITY}};
    for (const auto &t : exact) EXPECT_EQ(one_exp(t.x), t.e) << t.x;
    // NaNs of either sign, and one that arithmetic makes (0 times infinity).
    const volatile double zero = 0.0;
    for (double x : {double(NAN), -double(NAN), zero * double(INFINITY)}) EXPECT_TRUE(std::isnan(one_exp(x)));
}

TEST(LaneSums, LogarithmWithinTwoUlps) {
    std::mt19937_64 g(8);
    // x = 2^u, from below the normal range to beyond 1.
    for (double lowest : {-1.0, -60.0, -1074.0}) {
        std::uniform_real_distribution<double> u(lowest, 4.0);
        double worst = 0;
        for (int i = 0; i < 200000; ++i) {
            const double x = std::exp2(u(g));
            worst = std::fmax(worst, ulps(one_log(x), std::log(x)));
        }
        EXPECT_LE(worst, 2.0) << lowest;
    }
    const struct {
        double x, ln;
    } exact[] = {{1.0, 0.0}, {0.0, -INFINITY}, {-0.0, -INFINITY}, {INFINITY, INFINITY}};
    for (const auto &t : exact) EXPECT_EQ(one_log(t.x), t.ln) << t.x;
    for (double x : {-1.0, -double(INFINITY), double(NAN), -double(NAN)}) EXPECT_TRUE(std::isnan(one_log(x))) << x;
    EXPECT_EQ(one_log(4.9406564584124654e-324), std::log(4.9406564584124654e-324));
    EXPECT_EQ(one_log(1.7976931348623157e308), std::log(1.7976931348623157e308));
}

TEST(LaneSums, SineAndCosineWithinTwoUlps) {
    std::mt19937_64 g(6);
    for (double range : {1.0, 7.0, 1e3, 1e5}) {
        std::uniform_real_distribution<double> u(-range, range);
        double worst = 0;
        for (int i = 0; i < 200000; ++i) {
            const double x = u(g);
            double s, c;
            one_sincos(x, &s, &c);
            worst = std::fmax(worst, std::fmax(ulps(s, std::sin(x)), ulps(c, std::cos(x))));
        }
        EXPECT_LE(worst, range <= 7 ? 1.0 : 2.0) << range;
    }
    // Beyond the limit, and where x is not finite, they are the library's own.
    for (double x : {std::nextafter(1e5, INFINITY), -3e5, 1e300, double(INFINITY), double(NAN), -double(NAN)}) {
        double s, c;
        one_sincos(x, &s, &c);
        EXPECT_TRUE(same_value(s, std::sin(x))) << x;
        EXPECT_TRUE(same_value(c, std::cos(x))) << x;
    }
}

TEST(LaneSums, LastGroupCountsItsValuesOnly) {
    // Whole-number terms: every sum is exact, so any term taken twice, left
    // out, or read past the end shows.
    for (int n = 0; n <= 9; ++n) {
        std::vector<double> x(static_cast<std::size_t>(n) + 4, 1e6);  // values past the end
        double total = 0;
        for (int i = 0; i < n; ++i) total += x[i] = i + 1;
        for (int w : widths()) {
            double angle[3], scaled[4];
            velmora::vonmises_angle_sums(w, x.data(), n, angle);
            EXPECT_EQ(angle[0], total) << n << " " << w;
            // Shape 0: every r = 1, so that the second sum counts the terms.
            velmora::weibull_scaled_sums(w, x.data(), static_cast<std::size_t>(n), 0.0, 2.0, scaled);
            EXPECT_EQ(scaled[0], total + 2.0 * n) << n << " " << w;
            EXPECT_EQ(scaled[1], n) << n << " " << w;
        }
    }
}

TEST(LaneSums, EveryWidthGivesTheSameBits) {
    std::mt19937_64 g(7);
    std::normal_distribution<double> u(0.5, 3.0);
    for (int n : {0, 1, 3, 4, 5, 7, 8, 13, 1001}) {
        std::vector<double> x(static_cast<std::size_t>(n));
        for (double &v : x) v = u(g);
        std::vector<double> ly = x;
        for (double &v : ly) v = -std::fabs(v);
        if (n > 5) {
            x[3] = 2e5;  // past the polynomial sine's limit
            x[5] = -0.0;
        }
        if (n == 13) x[11] = -double(NAN);
        std::vector<std::vector<double>> got;
        for (int w : widths()) {
            std::vector<double> s(12);
            velmora::logistic_score_sums(w, x.data(), n, 0.3, 1.7, s.data());
            velmora::weibull_scaled_sums(w, ly.data(), ly.size(), 2.3, 0.4, s.data() + 5);
            velmora::vonmises_angle_sums(w, x.data(), n, s.data() + 9);
            std::vector<double> logs = x;
            for (double &v : logs) v = std::fabs(v);
            velmora::lane_logs_in_width(w, logs.data(), logs.size());
            s.insert(s.end(), logs.begin(), logs.end());
            got.push_back(s);
        }
        for (std::size_t j = 1; j < got.size(); ++j)
            EXPECT_EQ(std::memcmp(got[0].data(), got[j].data(), got[0].size() * sizeof(double)), 0)
                << n << " width " << j;
    }
}
