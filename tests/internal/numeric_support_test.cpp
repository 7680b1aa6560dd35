// The numerical support routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "numeric_support.h"

using namespace velmora;

namespace {

// The two trailing parameters follow the integrand signature that integrate_romberg calls; it
// passes them through unchanged, so their order here must match the order at the call.
double gauss_pdf(double x, double mu, double sigma) {
    double z = (x - mu) / sigma;
    return std::exp(-0.5 * z * z) / (sigma * std::sqrt(2 * M_PI));
}
// Written with erfc rather than 1 + erf, so that a lower limit such as -8 keeps its tiny tail
// instead of cancelling to 0.
double gauss_cdf(double x, double mu, double sigma) { return 0.5 * std::erfc(-(x - mu) / (sigma * std::sqrt(2.0))); }
// The gamma density of shape 3 and rate 1; the unnamed parameters are there only to fit the
// integrand signature.
double gamma3_pdf(double x, double, double) { return x > 0 ? 0.5 * x * x * std::exp(-x) : 0.0; }
double nan_pdf(double, double, double) { return NAN; }

}  // namespace

TEST(NumericSupport, Arithmetic) {
    EXPECT_EQ(mysquare(-3), 9);
    EXPECT_EQ(mycube(-3), -27);
    // The maximum 7 stands at indices 1 and 3, and the first is expected. The count 4 keeps the
    // NaN at the end out of the search.
    double a[] = {1, 7, 3, 7, NAN};
    EXPECT_EQ(findmax(a, 4), 1);
    // Comparisons with NaN are false, so a search that took b[0] as its first best would stay at
    // 0; the expected index is 2. With only the NaN to look at, 0 is the answer.
    double b[] = {NAN, 2, 5, 1};
    EXPECT_EQ(findmax(b, 4), 2);
    EXPECT_EQ(findmax(b, 1), 0);
    double c[] = {4, 1, 3, 1.7976931348623157e308};
    quicksort(c, 3);
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[2], 4);
    EXPECT_EQ(c[3], 1.7976931348623157e308);
}

TEST(NumericSupport, LuSolveWithPivoting) {
    // m is the matrix, v the right-hand side and s the solution. In the last row, elimination with
    // 1e-12 as pivot would lose about twelve digits of the first unknown, far outside the 1e-12
    // tolerance.
    struct Case {
        double m[2][2], v[2], s[2];
    } cases[] = {
        {{{0, 1}, {1, 0}}, {3, 4}, {4, 3}},         // needs a row interchange
        {{{2, 1}, {1, 3}}, {3, 5}, {0.8, 1.4}},     // ordinary system
        {{{1e-12, 1}, {1, 1}}, {1, 2}, {1 / (1 - 1e-12), (1 - 2e-12) / (1 - 1e-12)}},  // small pivot
    };
    for (const Case &c : cases) {
        // The routines take an array of row pointers, which a double[2][2] is not, so each case is
        // copied into allocated rows.
        double **m = MatAlloc(2, 2);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) m[i][j] = c.m[i][j];
        int indx[2];
        // v goes in as the right-hand side and comes out as the solution. ludcmp has to run first:
        // lubksb reads the factors and the row order in indx that it leaves.
        double d, v[2] = {c.v[0], c.v[1]};
        ludcmp(m, 2, indx, &d);
        lubksb(m, 2, indx, v);
        EXPECT_NEAR(v[0], c.s[0], 1e-12);
        EXPECT_NEAR(v[1], c.s[1], 1e-12);
        MatDestroy(&m);
        EXPECT_EQ(m, nullptr);
    }
}

TEST(NumericSupport, LuSingularMatrixGivesNonFiniteOrHugeValues) {
    for (double fill : {0.0, double(NAN)}) {
        double **m = MatAlloc(2, 2);
        m[0][0] = m[0][1] = m[1][0] = m[1][1] = fill;
        // -7 is no valid row, so an entry that ludcmp left unset would fail the range check made
        // before lubksb uses indx.
        int indx[2] = {-7, -7};
        double d, v[2] = {1, 1};
        ludcmp(m, 2, indx, &d);
        EXPECT_TRUE(indx[0] >= 0 && indx[0] < 2 && indx[1] >= 0 && indx[1] < 2);
        lubksb(m, 2, indx, v);
        // Both outcomes count as a visible failure to solve: a division by zero or NaN, or a huge
        // quotient from a tiny pivot put in place of 0.
        EXPECT_TRUE(!std::isfinite(v[0]) || std::fabs(v[0]) > 1e15);
        MatDestroy(&m);
    }
}

TEST(NumericSupport, RombergAccuracy) {
    // A smooth density, integrated over a few intervals, to 1e-10 relative.
    struct Case {
        double lo, hi;
    } cases[] = {{-3, 2}, {0, 0.1}, {-8, 8}, {1.5, 1.75}};
    for (const Case &c : cases) {
        double exact = gauss_cdf(c.hi, 0, 1) - gauss_cdf(c.lo, 0, 1);
        double r = integrate_romberg(gauss_pdf, 0, 1, c.lo, c.hi);
        // The tolerance is relative: over 0 to 0.1 the integral is about 0.04, so the error
        // allowed there is about 4e-12.
        EXPECT_NEAR(r, exact, 1e-10 * exact) << c.lo << " " << c.hi;
    }
    double g = integrate_romberg(gamma3_pdf, 0, 0, 0, 4);
    // Integrating x^2 e^-x / 2 by parts gives 1 - 13 e^-4, about 0.7619.
    EXPECT_NEAR(g, 1 - std::exp(-4.0) * (1 + 4 + 8), 1e-10);
    EXPECT_EQ(integrate_romberg(gauss_pdf, 0, 1, 1, 1), 0.0);
    // Limits in descending order give the negated integral, about -0.3413.
    EXPECT_NEAR(integrate_romberg(gauss_pdf, 0, 1, 1, 0), -(gauss_cdf(1, 0, 1) - 0.5), 1e-10);
    EXPECT_TRUE(std::isnan(integrate_romberg(gauss_pdf, 0, 1, 0, INFINITY)));
    EXPECT_TRUE(std::isnan(integrate_romberg(gauss_pdf, 0, 1, NAN, 1)));
    // Both limits are finite, but their distance 2e308 overflows to infinity.
    EXPECT_TRUE(std::isnan(integrate_romberg(gauss_pdf, 0, 1, -1e308, 1e308)));
    EXPECT_TRUE(std::isnan(integrate_romberg(nan_pdf, 0, 1, 0, 1)));
}

namespace {

// An integrand whose values never settle (a hash of the point), counting its
// evaluations.
thread_local long g_evaluations = 0;
// The same x gives the same value, while neighbouring points give unrelated ones, so successive
// estimates have nothing to converge to. The top 53 bits, scaled by 2^-53, fit a double exactly
// and lie in [0, 1).
double restless_pdf(double x, double, double) {
    ++g_evaluations;
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits *= 0x9e3779b97f4a7c15ull;
    return static_cast<double>(bits >> 11) * 0x1p-53;
}

}  // namespace

TEST(NumericSupport, RombergStopsAtItsLevelBound) {
    // 17 levels: 2 end points and 2^16 - 1 midpoints, and a finite estimate.
    g_evaluations = 0;
    const double r = integrate_romberg(restless_pdf, 0, 0, 0, 1);
    // After the two end points, sixteen refinements add 1, 2, 4, ..., 32768 midpoints, which is
    // 65535.
    EXPECT_EQ(g_evaluations, 65537);
    EXPECT_TRUE(std::isfinite(r));
}

TEST(NumericSupport, RombergWithAContextIsTheSameIntegral) {
    // An integrand with its parameters in a context gives the bits of the
    // one with them as arguments, on the paths that end early as well.
    const double params[2] = {0.3, 1.7};
    auto with_context = [](double x, const void *p) {
        return gauss_pdf(x, static_cast<const double *>(p)[0], static_cast<const double *>(p)[1]);
    };
    // lo = hi = 1 is the empty interval and an infinite hi gives NaN; these are the early exits.
    for (double lo : {-3.0, 0.5, 1.0})
        for (double hi : {1.0, 2.5, 9.0, double(INFINITY)}) {
            const double a = integrate_romberg(gauss_pdf, params[0], params[1], lo, hi);
            const double b = integrate_romberg(with_context, params, lo, hi);
            // NaNs may differ in sign or payload, so two NaNs pass without equal bits.
            EXPECT_TRUE(std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b))) << lo << " " << hi;
        }
}

TEST(NumericSupport, BesselAndIncompleteBeta) {
    EXPECT_EQ(BesselI0(0), 1.0);
    EXPECT_EQ(BesselI1(0), 0.0);
    for (double x : {0.3, 2.0, 15.0}) {
        // The recurrence I2 = I0 - (2/x) I1 cancels for small x: at 0.3 it is about 1.023 - 1.011.
        // The tolerance is therefore scaled by I0, not by the small result.
        EXPECT_NEAR(BesselI(2, x), BesselI0(x) - 2 / x * BesselI1(x), 1e-12 * BesselI0(x));
        EXPECT_EQ(BesselI(-3, x), BesselI(3, x));
        EXPECT_DOUBLE_EQ(BesselI(1, -x), -BesselI1(x));
    }
    EXPECT_EQ(BesselI0(1000), INFINITY);
    EXPECT_TRUE(std::isnan(BesselI(NAN, 1)));
    // A fractional order at a negative argument has no real value.
    EXPECT_TRUE(std::isnan(BesselI(0.5, -1)));
    EXPECT_NEAR(InBeta(1, 1, 0.3), 0.3, 1e-15);
    EXPECT_NEAR(InBeta(2, 2, 0.5), 0.5, 1e-15);
    // For whole shapes this is a binomial tail: at least 2 successes in 4 trials at 0.4, 1 -
    // 0.1296 - 0.3456 = 0.5248.
    EXPECT_NEAR(InBeta(2, 3, 0.4), 0.5248, 1e-12);
    for (double v : {InBeta(-1, 1, 0.5), InBeta(1, 1, 1.5), InBeta(1, 1, NAN)}) EXPECT_TRUE(std::isnan(v));
}

TEST(NumericSupport, SharedGeneratorIsMT19937AndLosesNoDrawAcrossThreads) {
    // Locate the shared stream within MT19937's default stream: other tests
    // of this process may have drawn from it already.
    double first = genrand_real2();
    std::mt19937 ref;  // default seed 5489
    bool found = false;
    // The loop ends just after ref has produced the matching value, so both streams stand at the
    // same next draw. One value could match by chance at an earlier place; the thousand ordered
    // draws below would show that.
    for (long i = 0; i < 10000000 && !found; ++i) found = (ref() * (1.0 / 4294967296.0) == first);
    ASSERT_TRUE(found);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(genrand_real2(), ref() * (1.0 / 4294967296.0));

    constexpr int kThreads = 8, kDraws = 20000;
    // Sized before the threads start, so that each thread appends only to its own vector and needs
    // no lock.
    std::vector<std::vector<double>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kDraws; ++i) drawn[t].push_back(genrand_real2());
        });
    for (std::thread &t : threads) t.join();
    std::vector<double> all, expected;
    for (auto &v : drawn) all.insert(all.end(), v.begin(), v.end());
    for (int i = 0; i < kThreads * kDraws; ++i) expected.push_back(ref() * (1.0 / 4294967296.0));
    for (double v : all) ASSERT_TRUE(v >= 0.0 && v < 1.0);
    // How the threads interleave is not fixed, so the draws are compared as sorted collections,
    // not in order.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);  // every draw handed out once, none lost or repeated
}

namespace {

constexpr double kEndMarker = 1.7976931348623157e308;

// Bit patterns, so that -0.0 and +0.0 and the NaNs are told apart.
std::vector<std::uint64_t> bits_of(const std::vector<double> &v) {
    std::vector<std::uint64_t> out(v.size());
    std::memcpy(out.data(), v.data(), v.size() * sizeof(double));
    return out;
}

}  // namespace

TEST(NumericSupport, QuicksortSortsBeforeTheEndMarker) {
    std::mt19937_64 gen(77);
    std::uniform_real_distribution<double> u(-5, 5);
    // Sizes on both sides of the switch between comparison and radix sorting.
    for (int n : {2, 3, 17, 767, 768, 5000}) {
        std::vector<double> a(static_cast<std::size_t>(n) + 1);
        // The repeats sit at indices 0, 7, 14 and so on.
        for (int i = 0; i < n; ++i) a[i] = (i % 7 == 0) ? 1.25 : u(gen);  // with repeats
        a[n] = kEndMarker;
        std::vector<double> expect(a.begin(), a.end() - 1);
        std::sort(expect.begin(), expect.end());
        quicksort(a.data(), n);
        EXPECT_EQ(a[n], kEndMarker) << n;
        a.pop_back();
        EXPECT_EQ(a, expect) << n;
    }
}

TEST(NumericSupport, QuicksortOrdersSignedZerosInfinitiesAndNaNs) {
    const double nan = std::nan("");
    std::vector<double> a = {nan, 3, -0.0, INFINITY, kEndMarker, 0.0, -INFINITY, nan, -0.0, kEndMarker};
    // The count 9 leaves out the last element, the end marker. The same number also occurs as a
    // value at index 4 and must sort below infinity, and the infinity and NaNs must not move past
    // the marker.
    quicksort(a.data(), 9);
    const std::vector<double> expect = {-INFINITY, -0.0, -0.0, 0.0, 3, kEndMarker, INFINITY, nan, nan, kEndMarker};
    std::vector<std::uint64_t> got = bits_of(a), want = bits_of(expect);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_TRUE(std::isnan(a[7]) && std::isnan(a[8]));
    EXPECT_EQ(got[9], want[9]);  // the end marker
}

TEST(NumericSupport, QuicksortOfFewerThanTwoLeavesTheArray) {
    for (int n : {-3, 0, 1}) {
        // 2 before 1 is out of order, so any sorting would show.
        double a[] = {2, 1, kEndMarker};
        quicksort(a, n);
        EXPECT_EQ(a[0], 2);
        EXPECT_EQ(a[1], 1);
        EXPECT_EQ(a[2], kEndMarker);
    }
}

namespace {

// For a and m, s1 is the sum of 1/(a + i) over i = 0 to m - 1, and s2 is minus the sum of the
// squares of those terms.
struct ReciprocalSumsReference {
    double a, m, s1, s2;
};
const ReciprocalSumsReference kReciprocalSums[] = {
#include "data/reciprocal_sums.inc"
};

// The error of v in units of the last place of the reference.
double ulps(double v, double ref) {
    // Equal infinities must return here, since their difference would be NaN. A NaN v gives a NaN
    // result, which fails the callers' EXPECT_LE.
    if (v == ref) return 0.0;
    if (!std::isfinite(ref)) return INFINITY;
    return std::fabs(v - ref) / (std::nextafter(std::fabs(ref), INFINITY) - std::fabs(ref));
}

}  // namespace

// Arguments from 1e-300 to 1e300, counts up to 2^31 - 1, and arguments that
// run through 0 or are all negative: within 4 ulps (the worst measured).
TEST(NumericSupport, ReciprocalSumsAgainstDigammaDifferences) {
    for (const ReciprocalSumsReference &r : kReciprocalSums) {
        const ReciprocalSums s = reciprocal_sums(r.a, r.m);
        EXPECT_LE(ulps(s.s1, r.s1), 4) << r.a << " " << r.m << ": " << s.s1 << " against " << r.s1;
        // s2 can overflow where s1 does not: 1/a is 1e300 at a = 1e-300, but its square is out of
        // range.
        if (std::isinf(r.s2))
            EXPECT_EQ(s.s2, r.s2) << r.a << " " << r.m;
        else
            EXPECT_LE(ulps(s.s2, r.s2), 4) << r.a << " " << r.m << ": " << s.s2 << " against " << r.s2;
    }
}

TEST(NumericSupport, ReciprocalSumsAtTheEdges) {
    struct Case {
        double a, m, s1, s2;
    } cases[] = {
        // Few arguments below 20: the direct sums.
        {0.5, 3, 2 + 2.0 / 3 + 0.4, -(4 + 4.0 / 9 + 0.16)},
        {-2.5, 3, -(0.4 + 2.0 / 3 + 2), -(0.16 + 4.0 / 9 + 4)},
        // One argument is 0.
        {-3, 10, INFINITY, -INFINITY},
        {0, 2147483647, INFINITY, -INFINITY},
        {-2147483646, 2147483647, INFINITY, -INFINITY},
        // Not a number, or every term 0.
        {NAN, 100, NAN, NAN},
        {1, NAN, NAN, NAN},
        {INFINITY, 1e6, 0.0, 0.0},
        {-INFINITY, 1e6, 0.0, 0.0},
    };
    for (const Case &c : cases) {
        const ReciprocalSums s = reciprocal_sums(c.a, c.m);
        // NaN equals nothing, itself included, so these rows are checked apart and skip the ulp
        // comparison.
        if (std::isnan(c.s1)) {
            EXPECT_TRUE(std::isnan(s.s1) && std::isnan(s.s2)) << c.a << " " << c.m;
            continue;
        }
        EXPECT_LE(ulps(s.s1, c.s1), 2) << c.a << " " << c.m << ": " << s.s1;
        EXPECT_LE(ulps(s.s2, c.s2), 2) << c.a << " " << c.m << ": " << s.s2;
    }
}
