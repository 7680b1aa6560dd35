// The screened GSL wrappers: GSL's error handler is never reached, whatever
// the arguments; inside GSL's working range the wrappers return GSL's value
// to the last bit; outside it they return the IEEE substitute.
#include "gsl_screened.h"

#include "incomplete_gamma.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_pow_int.h>
#include <gsl/gsl_sf_bessel.h>
#include <gsl/gsl_sf_erf.h>
#include <gsl/gsl_sf_gamma.h>
#include <gsl/gsl_sf_psi.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// A GSL error handler that records instead of aborting.
int g_handler_calls = 0;
// Kept at namespace scope, like the counter, because GSL calls its handler through a plain
// function pointer that carries no user data.
std::string g_handler_last;

// Returns normally, where GSL's default handler would abort, so the GSL function goes on to return
// its error value and a test can report many bad points in one run. snprintf cuts a message that
// is too long for the buffer.
void recording_handler(const char *reason, const char *file, int line, int gsl_errno) {
    ++g_handler_calls;
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s:%d errno %d (%s)", file, line, gsl_errno, reason);
    g_handler_last = buf;
}

// Swaps the recording handler in for the length of one test and clears what an earlier test left,
// so a nonzero counter means a signal since SetUp or since the last reset by the test itself.
class RecordingHandler : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = gsl_set_error_handler(&recording_handler);
        g_handler_calls = 0;
        g_handler_last.clear();
    }
    void TearDown() override { gsl_set_error_handler(previous_); }

private:
    // GSL represents its default handler by a null pointer, so null is a valid value to save and
    // to put back.
    gsl_error_handler_t *previous_ = nullptr;
};

// Collects the first few argument tuples after which the handler was called.
struct Offenders {
    // Counts each offending argument tuple, including those whose text is no longer kept.
    int count = 0;
    std::string text;
    // Has to run straight after each evaluation: it blames whatever the counter holds on the
    // arguments given here, then resets it. Several signals from one evaluation count as one
    // offender, and the text keeps the last reason.
    void check(const char *name, std::initializer_list<double> args) {
        if (g_handler_calls == 0) return;
        g_handler_calls = 0;
        // From the ninth offender on only the count grows, so a wrapper that fails everywhere does
        // not flood the report.
        if (++count > 8) return;
        text += std::string("\n  ") + name + "(";
        char buf[40];
        bool first = true;
        for (double a : args) {
            // 17 significant digits identify a double uniquely, so a reported argument reproduces
            // the failure exactly.
            std::snprintf(buf, sizeof buf, "%s%.17g", first ? "" : ", ", a);
            text += buf;
            first = false;
        }
        text += ") -> " + g_handler_last;
    }
};

bool same_bits(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// ---------------------------------------------------------------------------
// Arguments.

std::vector<double> special_values() {
    // Mixes non-finite values, both zeros, subnormals, the ends of the double range and magnitudes
    // near which gamma functions, exponentials and squares overflow. The two-argument tests take
    // pairs from this list, so its length enters their cost squared.
    const double inf = INFINITY;
    std::vector<double> v = {NAN,
                             inf,
                             -inf,
                             0.0,
                             -0.0,
                             1e-300,
                             0.5,
                             1.0,
                             3.0,
                             1e300,
                             DBL_MAX,
                             DBL_MIN,
                             DBL_MIN / 2,
                             4.9406564584124654e-324,
                             1e-310,
                             3.4028234663852886e38,
                             2.220446049250313e-16,
                             4503599627370496.0,
                             9007199254740992.0,
                             171.0,
                             171.5,
                             700.0,
                             710.0,
                             1e6,
                             1e154,
                             2e154};
    // Gamma and digamma have poles at the negative integers; the half-integers on the next line
    // lie midway between poles.
    for (double k : {1.0, 2.0, 3.0, 4.0, 5.0, 10.0, 171.0, 200.0}) v.push_back(-k);
    for (double h : {0.5, 1.5, 2.5, 100.5, 170.5, 180.5}) v.push_back(-h);
    // The size is fixed first, so the loop mirrors only the values listed so far and not its own
    // additions. NaN fails the comparison with 0. Some negatives, such as -1 and -3, then occur
    // twice, which only repeats a call.
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i)
        if (v[i] > 0.0 && v[i] != 171.0 && v[i] != 171.5) v.push_back(-v[i]);
    return v;
}

// Deterministic generator (SplitMix64).
struct Rng {
    uint64_t s;
    // Each test passes its own fixed seed, so a failing point comes back on the next run.
    explicit Rng(uint64_t seed) : s(seed) {}
    // The state only advances by a constant, wrapping modulo 2^64 as unsigned arithmetic does; the
    // shifts and multiplications scramble a copy. Any seed works, 0 included.
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double's significand holds, and scales them by 2^-53.
    // The result lies in [0, 1): 0 is possible, 1 is not.
    double uniform() { return (next() >> 11) * 0x1.0p-53; }
    // log-uniform over [1e-320, 1e308], either sign
    double log_uniform() {
        // A uniform draw of 0.5 gives the exponent -320 + 314 = -6, hence 1e-6. Exponents below
        // about -308 give subnormals. A second draw picks the sign.
        const double v = std::pow(10.0, -320.0 + 628.0 * uniform());
        return (next() & 1) ? -v : v;
    }
    // a value near v: relative offsets from 1e-16 to 10, either sign
    double near(double v) {
        // The offset is log-uniform too, so close neighbours of v are as frequent as distant ones.
        // The smallest offsets round away and return v itself. Downward the factor is 1 - 0.999 d,
        // which turns negative for d above about 1.001, so the result can have the opposite sign
        // to v.
        const double d = std::pow(10.0, -16.0 + 17.0 * uniform());
        return v * (1.0 + ((next() & 1) ? d : -d * 0.999));
    }
};

// ---------------------------------------------------------------------------
// The handler is never called.

struct Fn1 {
    // Also becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char *name;
    double (*f)(double);
};
struct Fn2 {
    const char *name;
    double (*f)(double, double);
};
struct FnN {  // integer order first
    const char *name;
    double (*f)(int, double);
};

// Each row becomes a test of its own, so a wrapper joins the sweep by adding a row to the table
// that fits its signature.
const Fn1 kFn1[] = {{"sf_psi", velmora::sf_psi},
                    {"sf_psi_1", velmora::sf_psi_1},
                    {"sf_gamma", velmora::sf_gamma},
                    {"sf_bessel_I0", velmora::sf_bessel_I0},
                    {"sf_bessel_I1", velmora::sf_bessel_I1},
                    {"sf_bessel_I0_scaled", velmora::sf_bessel_I0_scaled},
                    {"sf_bessel_I1_scaled", velmora::sf_bessel_I1_scaled},
                    {"sf_log_erfc", velmora::sf_log_erfc}};
const Fn2 kFn2[] = {{"sf_gamma_inc", velmora::sf_gamma_inc},     {"sf_gamma_inc_P", velmora::sf_gamma_inc_P},
                    {"sf_gamma_inc_Q", velmora::sf_gamma_inc_Q}, {"sf_beta", velmora::sf_beta},
                    {"sf_lnbeta", velmora::sf_lnbeta},           {"sf_bessel_Inu", velmora::sf_bessel_Inu}};
const FnN kFnN[] = {{"sf_psi_n", velmora::sf_psi_n},
                    {"sf_bessel_In", velmora::sf_bessel_In},
                    {"sf_bessel_In_scaled", velmora::sf_bessel_In_scaled}};

// RecordingHandler is a plain fixture; the second base adds GetParam(). Each signature needs its
// own class because a suite has a single parameter type.
class NeverSignals1 : public RecordingHandler, public ::testing::WithParamInterface<Fn1> {};
class NeverSignals2 : public RecordingHandler, public ::testing::WithParamInterface<Fn2> {};
class NeverSignalsN : public RecordingHandler, public ::testing::WithParamInterface<FnN> {};

// The returned values are ignored here: only a signal counts as a failure. The values themselves
// are checked by the later suites.
TEST_P(NeverSignals1, OverSpecialAndRandomArguments) {
    const Fn1 fn = GetParam();
    Offenders off;
    for (double x : special_values()) {
        fn.f(x);
        off.check(fn.name, {x});
    }
    // Near the negative integers and the overflow and underflow thresholds.
    for (int k = 1; k <= 400; ++k)
        for (double d : {0.0, 1e-14, -1e-14, 1e-10, 0.25, 0.5}) {
            fn.f(-k + d * k);
            off.check(fn.name, {-k + d * k});
        }
    Rng rng(1);
    for (int i = 0; i < 200000; ++i) {
        // One draw in four is uniform over [-800, 800), which includes the exponential's
        // thresholds near 709 and -745. Log-uniform draws spread over 628 decades would seldom
        // land there.
        const double x = (i % 4 == 3) ? (rng.uniform() - 0.5) * 1600.0 : rng.log_uniform();
        fn.f(x);
        off.check(fn.name, {x});
    }
    EXPECT_EQ(off.count, 0) << off.text;
}

TEST_P(NeverSignals2, OverSpecialPairsAndRandomPairs) {
    const Fn2 fn = GetParam();
    Offenders off;
    const std::vector<double> sp = special_values();
    // All ordered pairs are taken, since the two arguments play different roles in most of these
    // functions.
    for (double a : sp)
        for (double b : sp) {
            fn.f(a, b);
            off.check(fn.name, {a, b});
        }
    Rng rng(2);
    for (int i = 0; i < 150000; ++i) {
        double a = rng.log_uniform(), b = rng.log_uniform();
        // The remainder 0 keeps two independent draws of either sign. The other cases aim at the
        // places where the functions do their work: both positive, b close to a, and moderate
        // sizes from 1e-4 to 1e4. Purely log-uniform pairs would nearly all be extreme in one
        // argument.
        switch (i % 5) {
            case 1:
                a = std::fabs(a);
                b = std::fabs(b);
                break;
            case 2:
                a = std::fabs(a);
                b = rng.near(a);
                break;  // the transition x ~ a
            case 3:
                // Here a runs from 1e-3 to 1e9, moderate enough for a series or continued
                // fraction, with b close to it.
                a = std::pow(10.0, 12.0 * rng.uniform() - 3.0);
                b = rng.near(a);
                break;
            case 4:
                a = std::pow(10.0, 8.0 * rng.uniform() - 4.0);
                b = std::pow(10.0, 8.0 * rng.uniform() - 4.0);
                break;
            default:
                break;
        }
        fn.f(a, b);
        off.check(fn.name, {a, b});
    }
    EXPECT_EQ(off.count, 0) << off.text;
}

TEST_P(NeverSignalsN, OverOrdersAndArguments) {
    const FnN fn = GetParam();
    Offenders off;
    // Includes both ends of int, and INT_MIN has no positive counterpart in that type, so a
    // wrapper cannot simply negate the order. Several orders come in neighbouring pairs, such as
    // 170 and 171, to step across a change in behaviour.
    const int orders[] = {INT_MIN, -1000000, -171, -5,  -2,  -1,  0,   1,    2,    3,     5,      10,      50,     149,
                          150,     151,      170,  171, 200, 489, 490, 1000, 9999, 10000, 100000, 1000000, INT_MAX};
    const std::vector<double> sp = special_values();
    Rng rng(3);
    for (int n : orders) {
        for (double x : sp) {
            fn.f(n, x);
            off.check(fn.name, {(double)n, x});
        }
        for (int i = 0; i < 4000; ++i) {
            // Even draws lie around |n| + 1, where a Bessel function's order and argument are of
            // like size. The order becomes a double before fabs, which keeps INT_MIN from
            // overflowing.
            const double x = (i % 2) ? rng.log_uniform() : rng.near(std::fabs((double)n) + 1.0);
            fn.f(n, x);
            off.check(fn.name, {(double)n, x});
        }
    }
    EXPECT_EQ(off.count, 0) << off.text;
}

// The lambda names each test after its wrapper instead of its index, so one wrapper can be picked
// with a test filter.
INSTANTIATE_TEST_SUITE_P(Wrappers, NeverSignals1, ::testing::ValuesIn(kFn1),
                         [](const ::testing::TestParamInfo<Fn1> &i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(Wrappers, NeverSignals2, ::testing::ValuesIn(kFn2),
                         [](const ::testing::TestParamInfo<Fn2> &i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(Wrappers, NeverSignalsN, ::testing::ValuesIn(kFnN),
                         [](const ::testing::TestParamInfo<FnN> &i) { return std::string(i.param.name); });

using NeverSignals3 = RecordingHandler;

TEST_F(NeverSignals3, IncompleteBetaAndFDistribution) {
    Offenders off;
    // Goes beyond [0, 1] on purpose: the same values serve as x of the beta function, where those
    // are invalid, and as the F quantile, where any positive value is valid. The two wrappers also
    // take x at opposite ends of their argument lists.
    const double xs[] = {NAN, -0.5, 0.0, 1e-300, 1e-10, 0.1, 0.5, 0.9, 1.0 - 1e-10, 1.0, 2.0, 1e300, INFINITY};
    const std::vector<double> ab = {NAN,   INFINITY, -INFINITY, 0.0,   -0.5,
                                    -1.0,  1e-310,   1e-300,    1e-20, 0.5,
                                    1.0,   3.0,      1e5,       1e10,  3.4028234663852886e38,
                                    1e300, DBL_MAX};
    for (double a : ab)
        for (double b : ab)
            for (double x : xs) {
                velmora::sf_beta_inc(a, b, x);
                off.check("sf_beta_inc", {a, b, x});
                velmora::cdf_fdist_P(x, a, b);
                off.check("cdf_fdist_P", {x, a, b});
            }
    Rng rng(4);
    for (int i = 0; i < 60000; ++i) {
        double a = std::fabs(rng.log_uniform()), b = std::fabs(rng.log_uniform()), x = rng.uniform();
        switch (i % 4) {
            case 1:
                a = std::pow(10.0, 14.0 * rng.uniform() - 2.0);
                b = std::pow(10.0, 14.0 * rng.uniform() - 2.0);
                // Centres x on the mean a / (a + b), where I_x climbs from 0 to 1, and spreads it
                // by up to 25 / sqrt(min(a, b) + 1) relative to the mean. For a = b = 99 that is
                // 0.5 (1 +- 2.5), so small shapes also give x outside [0, 1].
                x = a / (a + b) * (1.0 + 50.0 * (rng.uniform() - 0.5) / std::sqrt(std::min(a, b) + 1.0));
                break;
            case 2:
                // Reaches down to about 1e-320; half of the draws are then reflected to lie close
                // to 1, many of them rounding to 1 itself.
                x = std::pow(10.0, -320.0 * rng.uniform());
                if (rng.next() & 1) x = 1.0 - x;
                break;
            case 3:
                a = std::pow(10.0, 10.0 * rng.uniform() - 4.0);
                b = std::pow(10.0, 10.0 * rng.uniform() - 4.0);
                break;
            default:
                break;
        }
        velmora::sf_beta_inc(a, b, x);
        off.check("sf_beta_inc", {a, b, x});
        // Even draws stay within a factor of 10 of b / a, where the incomplete beta function
        // behind the F distribution has the argument a f / (a f + b) = 1/2. Odd draws cover the
        // whole range of doubles.
        const double f = (i % 2) ? std::fabs(rng.log_uniform()) : b / a * std::pow(10.0, 2.0 * rng.uniform() - 1.0);
        velmora::cdf_fdist_P(f, a, b);
        off.check("cdf_fdist_P", {f, a, b});
    }
    EXPECT_EQ(off.count, 0) << off.text;
}

TEST_F(NeverSignals3, FactorialAndIntegerPower) {
    Offenders off;
    // 170! is the largest factorial that fits a double, so 171 is the first to overflow; the last
    // entry is the largest 32-bit unsigned value.
    for (unsigned n : {0u, 1u, 170u, 171u, 1000u, 4294967295u}) {
        velmora::sf_fact(n);
        off.check("sf_fact", {(double)n});
    }
    for (double x : special_values())
        for (int n : {INT_MIN, -1075, -2, -1, 0, 1, 2, 1024, INT_MAX}) {
            velmora::pow_int(x, n);
            off.check("pow_int", {x, (double)n});
        }
    EXPECT_EQ(off.count, 0) << off.text;
}

// ---------------------------------------------------------------------------
// Inside GSL's range the wrapper is GSL, bit for bit.

struct Exact {
    const char *what;
    // Both sides are stored as callables rather than values, so they run inside the test with the
    // recording handler installed, not while the table is initialised, when GSL's own handler
    // would abort.
    std::function<double()> wrapped;
    std::function<double()> gsl;
};
// Shown by the test runner in place of a byte dump.
void PrintTo(const Exact &c, std::ostream *os) { *os << c.what; }

class SameAsGsl : public RecordingHandler, public ::testing::WithParamInterface<Exact> {};

// The handler is checked after both evaluations. A signal means that the table row is misplaced,
// as GSL's result there is an error value and not a reference, so the test stops before comparing
// bits.
TEST_P(SameAsGsl, BitForBit) {
    const Exact &e = GetParam();
    const double w = e.wrapped();
    const double g = e.gsl();
    ASSERT_EQ(g_handler_calls, 0) << e.what << ": the point is not inside GSL's range";
    EXPECT_TRUE(same_bits(w, g)) << e.what << ": " << w << " vs GSL " << g;
}

// The wrapper's call is also turned into text for the messages: EXACT(sf_psi(0.5),
// gsl_sf_psi(0.5)) is labelled sf_psi(0.5). Commas within a call's parentheses do not split the
// macro's arguments.
#define EXACT(wrapped_call, gsl_call)                                                \
    Exact {                                                                          \
#wrapped_call, [] { return velmora::wrapped_call; }, [] { return gsl_call; } \
    }

// Many rows sit close to the edge of a working range, such as sf_gamma(171.0) or
// sf_bessel_I0(708.0). A screen drawn too tightly would replace GSL's value there and show up as a
// difference in the last bits.
const Exact kExact[] = {
    EXACT(sf_psi(0.5), gsl_sf_psi(0.5)),
    EXACT(sf_psi(-2.5), gsl_sf_psi(-2.5)),
    EXACT(sf_psi(1e-300), gsl_sf_psi(1e-300)),
    EXACT(sf_psi(1e300), gsl_sf_psi(1e300)),
    EXACT(sf_psi_1(3.7), gsl_sf_psi_1(3.7)),
    EXACT(sf_psi_1(-4.5), gsl_sf_psi_1(-4.5)),
    EXACT(sf_psi_1(2e-154), gsl_sf_psi_1(2e-154)),
    EXACT(sf_psi_1(4e153), gsl_sf_psi_1(4e153)),
    EXACT(sf_psi_n(2, 1.5), gsl_sf_psi_n(2, 1.5)),
    EXACT(sf_psi_n(5, 1e-40), gsl_sf_psi_n(5, 1e-40)),
    EXACT(sf_psi_n(100, 0.3), gsl_sf_psi_n(100, 0.3)),
    EXACT(sf_gamma(5.5), gsl_sf_gamma(5.5)),
    EXACT(sf_gamma(-3.5), gsl_sf_gamma(-3.5)),
    EXACT(sf_gamma(171.0), gsl_sf_gamma(171.0)),
    EXACT(sf_gamma(-170.5), gsl_sf_gamma(-170.5)),
    EXACT(sf_gamma(1e-310), gsl_sf_gamma(1e-310)),
    EXACT(sf_gamma_inc(2.5, 1.0), gsl_sf_gamma_inc(2.5, 1.0)),
    EXACT(sf_gamma_inc(-1.5, 2.0), gsl_sf_gamma_inc(-1.5, 2.0)),
    EXACT(sf_gamma_inc(-30.5, 0.1), gsl_sf_gamma_inc(-30.5, 0.1)),
    EXACT(sf_gamma_inc(0.0, 700.0), gsl_sf_gamma_inc(0.0, 700.0)),
    EXACT(sf_gamma_inc(170.0, 180.0), gsl_sf_gamma_inc(170.0, 180.0)),
    EXACT(sf_gamma_inc_P(3.0, 2.0), gsl_sf_gamma_inc_P(3.0, 2.0)),
    EXACT(sf_gamma_inc_P(1e3, 1.1e3), gsl_sf_gamma_inc_P(1e3, 1.1e3)),
    EXACT(sf_gamma_inc_Q(1e-300, 10.0), gsl_sf_gamma_inc_Q(1e-300, 10.0)),
    EXACT(sf_gamma_inc_Q(1e6, 1e6 + 500.0), gsl_sf_gamma_inc_Q(1e6, 1e6 + 500.0)),
    EXACT(sf_gamma_inc_Q(1e8, 1.1e8), gsl_sf_gamma_inc_Q(1e8, 1.1e8)),
    EXACT(sf_gamma_inc_Q(1e100, 0.99e100), gsl_sf_gamma_inc_Q(1e100, 0.99e100)),
    EXACT(sf_beta(2.0, 3.0), gsl_sf_beta(2.0, 3.0)),
    EXACT(sf_beta(-2.5, 1.25), gsl_sf_beta(-2.5, 1.25)),
    EXACT(sf_beta(300.0, 400.0), gsl_sf_beta(300.0, 400.0)),
    EXACT(sf_lnbeta(100.0, 200.0), gsl_sf_lnbeta(100.0, 200.0)),
    EXACT(sf_lnbeta(1e-200, 1e200), gsl_sf_lnbeta(1e-200, 1e200)),
    EXACT(sf_beta_inc(2.0, 3.0, 0.4), gsl_sf_beta_inc(2.0, 3.0, 0.4)),
    EXACT(sf_beta_inc(0.5, 0.5, 1e-10), gsl_sf_beta_inc(0.5, 0.5, 1e-10)),
    EXACT(sf_beta_inc(40.0, 60.0, 0.33), gsl_sf_beta_inc(40.0, 60.0, 0.33)),
    EXACT(sf_fact(170), gsl_sf_fact(170)),
    EXACT(pow_int(1.1, -7), gsl_pow_int(1.1, -7)),
    EXACT(cdf_fdist_P(1.5, 3.0, 7.0), gsl_cdf_fdist_P(1.5, 3.0, 7.0)),
    EXACT(cdf_fdist_P(0.9, 1e7, 3.0), gsl_cdf_fdist_P(0.9, 1e7, 3.0)),
    EXACT(sf_bessel_I0(-3.0), gsl_sf_bessel_I0(-3.0)),
    EXACT(sf_bessel_I0(708.0), gsl_sf_bessel_I0(708.0)),
    EXACT(sf_bessel_I1(-2.0), gsl_sf_bessel_I1(-2.0)),
    EXACT(sf_bessel_I1(1e-300), gsl_sf_bessel_I1(1e-300)),
    EXACT(sf_bessel_In(5, -3.3), gsl_sf_bessel_In(5, -3.3)),
    EXACT(sf_bessel_In(200, 150.0), gsl_sf_bessel_In(200, 150.0)),
    EXACT(sf_bessel_Inu(2.5, 4.0), gsl_sf_bessel_Inu(2.5, 4.0)),
    EXACT(sf_bessel_Inu(50.5, 30.0), gsl_sf_bessel_Inu(50.5, 30.0)),
    EXACT(sf_bessel_I0_scaled(1e300), gsl_sf_bessel_I0_scaled(1e300)),
    EXACT(sf_bessel_I1_scaled(-7.0), gsl_sf_bessel_I1_scaled(-7.0)),
    EXACT(sf_bessel_In_scaled(-3, 0.1), gsl_sf_bessel_In_scaled(-3, 0.1)),
    EXACT(sf_bessel_In_scaled(20, 1e-14), gsl_sf_bessel_In_scaled(20, 1e-14)),
    EXACT(sf_log_erfc(-3.0), gsl_sf_log_erfc(-3.0)),
    EXACT(sf_log_erfc(4.5), gsl_sf_log_erfc(4.5)),
    EXACT(sf_log_erfc(30.0), gsl_sf_log_erfc(30.0)),
    EXACT(sf_log_erfc(1e40), gsl_sf_log_erfc(1e40)),
};

INSTANTIATE_TEST_SUITE_P(InRange, SameAsGsl, ::testing::ValuesIn(kExact));

// Over random points: wherever GSL itself does not signal (and the point is
// not one of the documented exceptions: poles GSL misses, infinite limits,
// the regions where P and Q are evaluated without GSL because its values
// are inaccurate there), the wrapper returns GSL's value.
using AgreesWithGslWhereItWorks = RecordingHandler;

TEST_F(AgreesWithGslWhereItWorks, RandomPositiveArguments) {
    Rng rng(5);
    int mismatches = 0;
    std::string text;
    // The arguments w and g are evaluated before the body runs, so a signal from either call is
    // already counted on entry. Such a point has no reference value and is dropped. The counter
    // must be reset at that moment, or every later point would be dropped as well.
    auto check = [&](const char *name, double w, double g, double a, double b, double c) {
        if (g_handler_calls != 0) {
            g_handler_calls = 0;
            return;
        }
        if (same_bits(w, g)) return;
        // All mismatches are counted, but only the first eight are written out.
        if (++mismatches <= 8) {
            char buf[200];
            std::snprintf(buf, sizeof buf, "\n  %s(%.17g, %.17g, %.17g): %.17g vs GSL %.17g", name, a, b, c, w, g);
            text += buf;
        }
    };
    for (int i = 0; i < 20000; ++i) {
        // Both a and b run from 1e-6 to 1e10. y lies near a in odd rounds, which is the transition
        // of the incomplete gamma functions, and otherwise between 1e-10 and 1e10; near() can also
        // make it negative.
        const double a = std::pow(10.0, 16.0 * rng.uniform() - 6.0);
        const double b = std::pow(10.0, 16.0 * rng.uniform() - 6.0);
        const double x = rng.uniform();
        const double y = (i % 2) ? rng.near(a) : std::pow(10.0, 20.0 * rng.uniform() - 10.0);
        // The predicate tells where the wrapper evaluates P without GSL. Leaving those points out
        // is what allows a comparison bit for bit on the rest.
        if (!velmora::gamma_inc_P_here(a, y))
            check("sf_gamma_inc_P", velmora::sf_gamma_inc_P(a, y), gsl_sf_gamma_inc_P(a, y), a, y, 0);
        if (!velmora::gamma_inc_Q_here(a, y))
            check("sf_gamma_inc_Q", velmora::sf_gamma_inc_Q(a, y), gsl_sf_gamma_inc_Q(a, y), a, y, 0);
        if (a <= 171.0 || !velmora::gamma_inc_Q_here(a, y))  // beyond, Gamma(a) Q(a, x)
            check("sf_gamma_inc", velmora::sf_gamma_inc(a, y), gsl_sf_gamma_inc(a, y), a, y, 0);
        check("sf_beta", velmora::sf_beta(a, b), gsl_sf_beta(a, b), a, b, 0);
        check("sf_lnbeta", velmora::sf_lnbeta(a, b), gsl_sf_lnbeta(a, b), a, b, 0);
        // From a shape of 100 up the wrapper evaluates I_x itself (GSL loses
        // digits in proportion to the shapes there; beta_large_shapes.h).
        if (std::max(a, b) < 100.0)
            check("sf_beta_inc", velmora::sf_beta_inc(a, b, x), gsl_sf_beta_inc(a, b, x), a, b, x);
        const double f = std::fabs(y);  // below 0 the wrapper gives the CDF's 0, GSL NaN or garbage
        check("cdf_fdist_P", velmora::cdf_fdist_P(f, a, b), gsl_cdf_fdist_P(f, a, b), f, a, b);
        check("sf_bessel_Inu", velmora::sf_bessel_Inu(a, y), gsl_sf_bessel_Inu(a, y), a, y, 0);
        // Truncation gives small orders often: 0.3 becomes 0. The cap of 1e6 keeps the conversion
        // within int, as a reaches 1e10.
        const int n = (int)std::fmin(a, 1e6);
        check("sf_bessel_In", velmora::sf_bessel_In(n, y), gsl_sf_bessel_In(n, y), n, y, 0);
        check("sf_bessel_In_scaled", velmora::sf_bessel_In_scaled(n, y), gsl_sf_bessel_In_scaled(n, y), n, y, 0);
        // The remainder keeps the derivative's order below 300: 1000 becomes 100.
        check("sf_psi_n", velmora::sf_psi_n(n % 300, y), gsl_sf_psi_n(n % 300, y), n % 300, y, 0);
        // The negated draw tests the gamma function between its poles, and an integer that comes
        // up is a pole itself.
        check("sf_gamma", velmora::sf_gamma(-a), gsl_sf_gamma(-a), -a, 0, 0);
    }
    EXPECT_EQ(mismatches, 0) << text;
}

// ---------------------------------------------------------------------------
// The substitutes.

struct Substitute {
    const char *what;
    // Evaluated inside the test, after the recording handler is in place.
    std::function<double()> value;
    double expected;  // NaN: expect NaN
    double rel_tol;   // 0: exact
};
// Shown by the test runner in place of a byte dump.
void PrintTo(const Substitute &c, std::ostream *os) { *os << c.what; }

class Substitutes : public RecordingHandler, public ::testing::WithParamInterface<Substitute> {};

// The NaN branch comes first because NaN equals nothing. A zero tolerance compares bits, which
// tells 0.0 from -0.0. Infinite expectations need that branch too: the difference of two
// infinities is NaN and would fail any tolerance.
TEST_P(Substitutes, MatchTheMathematics) {
    const Substitute &s = GetParam();
    const double v = s.value();
    EXPECT_EQ(g_handler_calls, 0) << s.what;
    if (std::isnan(s.expected)) {
        EXPECT_TRUE(std::isnan(v)) << s.what << " = " << v;
    } else if (s.rel_tol == 0.0) {
        EXPECT_TRUE(same_bits(v, s.expected)) << s.what << " = " << v << ", expected " << s.expected;
    } else {
        EXPECT_NEAR(v, s.expected, s.rel_tol * std::fabs(s.expected)) << s.what;
    }
}

// Only the call is deferred. The expected value is computed while the table is initialised, so a
// constant used in a row, such as kI0_710, has to be defined above the table.
#define SUB(call, expected, tol)                           \
    Substitute {                                           \
#call, [] { return velmora::call; }, expected, tol \
    }

// I0(x) ~ e^x / sqrt(2 pi x) sum_k ((2k-1)!!)^2 / (k! (8x)^k)
const double kI0_710 = std::exp(710.0 - 0.5 * std::log(2 * M_PI * 710.0)) *
                       (1 + (1 + (9 / 2.0 + (225 / 6.0 + 11025 / 24.0 / 5680.0) / 5680.0) / 5680.0) / 5680.0);
// Many expectations are limits. The trigamma function behaves as 1/x^2 near 0, so 1e-154 gives
// 1e308. For tiny shapes I_x tends to b / (a + b), so 1e-300 and 3e-300 give 3/4. B(-0.5, 0.5) has
// Gamma(0) in its denominator and is 0.
const Substitute kSubstitutes[] = {
    SUB(sf_psi(0.0), NAN, 0),
    SUB(sf_psi(-3.0), NAN, 0),
    SUB(sf_psi(-9007199254740992.0), NAN, 0),
    SUB(sf_psi_1(1e-300), INFINITY, 0),
    SUB(sf_psi_1(1e-154), 1e308, 1e-15),
    SUB(sf_psi_1(1e200), 1e-200, 0),
    SUB(sf_psi_1(INFINITY), 0.0, 0),
    SUB(sf_psi_1(-1e300), NAN, 0),
    SUB(sf_psi_n(2, 1e-200), -INFINITY, 0),
    SUB(sf_psi_n(3, 1e300), 0.0, 0),  // 2/x^3 underflows
    SUB(sf_psi_n(2, 1e150), -1e-300, 1e-12),
    SUB(sf_psi_n(2, -1.5), NAN, 0),
    SUB(sf_psi_n(-1, 1.0), NAN, 0),
    SUB(sf_gamma(200.0), INFINITY, 0),
    SUB(sf_gamma(171.5), std::exp(std::lgamma(171.5)), 1e-12),
    SUB(sf_gamma(0.0), NAN, 0),
    SUB(sf_gamma(-200.0), NAN, 0),
    SUB(sf_gamma(-4503599627370496.0), NAN, 0),
    SUB(sf_gamma(-200.5), -0.0, 0),  // sign (-1)^(n+1) on (-n-1, -n)
    SUB(sf_gamma(-201.5), 0.0, 0),
    SUB(sf_gamma(-1e14 - 0.5), -0.0, 0),
    SUB(sf_gamma(-INFINITY), NAN, 0),
    SUB(sf_gamma(NAN), NAN, 0),
    SUB(sf_fact(171), INFINITY, 0),
    SUB(sf_gamma_inc_Q(2.0, 0.0), 1.0, 0),
    SUB(sf_gamma_inc_Q(3.4028234663852886e38, 1.0), 1.0, 0),
    SUB(sf_gamma_inc_P(3.4028234663852886e38, 1.0), 0.0, 0),
    SUB(sf_gamma_inc_Q(2.0, INFINITY), 0.0, 0),
    SUB(sf_gamma_inc_P(2.0, INFINITY), 1.0, 0),
    SUB(sf_gamma_inc_P(0.0, 2.0), 1.0, 0),
    SUB(sf_gamma_inc_Q(-1.0, 2.0), NAN, 0),
    SUB(sf_gamma_inc_P(2.0, -1.0), NAN, 0),
    SUB(sf_gamma_inc_Q(1e200, 1e200 * (1 + 1e-3)), 0.0, 0),
    SUB(sf_gamma_inc_P(1e200, 1e200 * (1 - 1e-3)), 0.0, 0),
    SUB(sf_gamma_inc_Q(1e300, 1e300 * (1 - 1e-3)), 1.0, 0),
    SUB(sf_gamma_inc(2.0, INFINITY), 0.0, 0),
    SUB(sf_gamma_inc(1000.0, 10.0), INFINITY, 0),
    SUB(sf_gamma_inc(-1e300, 0.5), INFINITY, 0),
    SUB(sf_gamma_inc(-1e300, 2.0), 0.0, 0),
    SUB(sf_gamma_inc(-1e6, 0.1), INFINITY, 0),
    SUB(sf_gamma_inc(2.0, -1.0), NAN, 0),
    SUB(sf_gamma_inc(0.0, 1000.0), 0.0, 0),
    SUB(sf_beta(1e-300, 1.0), 1e300, 1e-15),
    SUB(sf_beta(1e-310, 1e-310), INFINITY, 0),
    SUB(sf_beta(1e300, 1e300), 0.0, 0),
    SUB(sf_beta(-1.0, 2.5), NAN, 0),
    SUB(sf_beta(-0.5, 0.5), 0.0, 0),
    SUB(sf_lnbeta(INFINITY, 2.0), -INFINITY, 0),
    SUB(sf_lnbeta(1e-320, 1.0), -std::log(1e-320), 1e-15),  // B(s, 1) = 1/s
    SUB(sf_lnbeta(-0.5, 1.25), NAN, 0),                     // B < 0
    SUB(sf_beta_inc(2.0, 3.0, 1.5), NAN, 0),
    SUB(sf_beta_inc(-0.5, 3.0, 0.5), NAN, 0),
    SUB(sf_beta_inc(1e-300, 2.0, 0.5), 1.0, 0),
    SUB(sf_beta_inc(2.0, 1e-300, 0.5), 0.0, 0),
    SUB(sf_beta_inc(1e-300, 3e-300, 0.5), 0.75, 1e-15),
    SUB(sf_beta_inc(INFINITY, 2.0, 0.5), 0.0, 0),
    SUB(sf_beta_inc(1e300, 1e300, 0.5), 0.5, 1e-12),
    SUB(sf_beta_inc(1e12, 1e12, 0.5 + 1e-6), 0.5 * std::erfc(-2e-6 * std::sqrt(1e12)), 2e-5),  // normal limit
    SUB(sf_beta_inc(1e5, 1e5, 1e-300), 0.0, 0),
    SUB(cdf_fdist_P(-1.0, 2.0, 3.0), 0.0, 0),
    SUB(cdf_fdist_P(1.0, 0.0, 3.0), NAN, 0),
    SUB(cdf_fdist_P(2.0, 4.0, INFINITY), 1.0 - 5.0 * std::exp(-4.0), 1e-14),  // P(chi^2_4 <= 8)
    SUB(cdf_fdist_P(0.5, INFINITY, 4.0), 5.0 * std::exp(-4.0), 1e-14),        // P(chi^2_4 >= 8)
    SUB(sf_bessel_I0(710.0), kI0_710, 1e-13),
    SUB(sf_bessel_I0(-720.0), INFINITY, 0),
    SUB(sf_bessel_I1(-1e-310), -5e-311, 0),
    SUB(sf_bessel_I1(-INFINITY), -INFINITY, 0),
    SUB(sf_bessel_I1_scaled(DBL_MIN), DBL_MIN / 2, 0),
    SUB(sf_bessel_In(3, 1e-120), 0.0, 0),
    SUB(sf_bessel_In(2, 800.0), INFINITY, 0),
    SUB(sf_bessel_In_scaled(INT_MIN, 1.0), 0.0, 0),
    SUB(sf_bessel_In_scaled(3, -INFINITY), -0.0, 0),
    SUB(sf_bessel_Inu(2.5, 1e-200), 0.0, 0),
    SUB(sf_bessel_Inu(-1.0, 1.0), NAN, 0),
    SUB(sf_bessel_Inu(0.5, 800.0), INFINITY, 0),
    SUB(sf_log_erfc(NAN), NAN, 0),
    SUB(sf_log_erfc(-INFINITY), M_LN2, 0),
    SUB(sf_log_erfc(-1e60), M_LN2, 0),
    SUB(sf_log_erfc(1e100), -1e200, 1e-15),  // -x^2 - ln(x sqrt(pi))
    SUB(sf_log_erfc(2e154), -INFINITY, 0),
    SUB(sf_log_erfc(INFINITY), -INFINITY, 0),
};

INSTANTIATE_TEST_SUITE_P(OutOfRange, Substitutes, ::testing::ValuesIn(kSubstitutes));

// Across each screen boundary the substitute continues GSL's values.
struct Boundary {
    const char *what;
    std::function<double(double)> f;
    // The two arguments must stay on their own sides of the screen. If a threshold moves, move the
    // pair with it, or both values come from the same branch and the test proves nothing.
    double inside_gsl;   // argument GSL evaluates
    double substituted;  // nearby argument the wrapper evaluates itself
    double rel_tol;      // allowed relative difference of the two values
};
// Shown by the test runner in place of a byte dump.
void PrintTo(const Boundary &c, std::ostream *os) { *os << c.what; }

class ScreenBoundaries : public RecordingHandler, public ::testing::WithParamInterface<Boundary> {};

// Compares the ratio with 1, so one kind of tolerance serves values of any size, from tiny to
// nearly overflowing. Both values must be finite and the first nonzero for the ratio to mean
// anything.
TEST_P(ScreenBoundaries, SubstituteContinuesGsl) {
    const Boundary &b = GetParam();
    const double u = b.f(b.inside_gsl), v = b.f(b.substituted);
    EXPECT_EQ(g_handler_calls, 0) << b.what;
    EXPECT_NEAR(v / u, 1.0, b.rel_tol) << b.what << ": " << u << " vs " << v;
}

// Tolerances follow the gap between the arguments. Nearly equal arguments are held to 1e-12 in
// most rows. Where they lie further apart the function itself changes: psi_n(3) falls as 1/x^3,
// and (1.7 / 1.8)^3 = 0.84 fits within 0.2; E1 falls by about exp(-0.04) = 0.96 and fits within
// 0.05.
const Boundary kBoundaries[] = {
    {"psi_1 small x", [](double x) { return velmora::sf_psi_1(x); }, 1.2296725007658724e-154, 1.2296725007658723e-154,
     1e-12},
    {"psi_1 large x", [](double x) { return velmora::sf_psi_1(x); }, 4.0661232945242402e+153, 4.066123294524241e+153,
     1e-12},
    {"psi_n(3) large x", [](double x) { return velmora::sf_psi_n(3, x); }, 1.7e59, 1.8e59, 0.2},
    {"gamma at 171", [](double x) { return velmora::sf_gamma(x); }, 171.0, 171.00000000000003, 1e-12},
    {"gamma near -170.58", [](double x) { return velmora::sf_gamma(x); }, -170.5819, -170.5821, 1e-2},
    {"E1 at its underflow", [](double x) { return velmora::sf_gamma_inc(0.0, x); }, 701.8, 701.84, 0.05},
    {"I0 overflow", [](double x) { return velmora::sf_bessel_I0(x); }, 708.78271289338386, 708.78271289338397, 1e-12},
    {"I1 overflow", [](double x) { return velmora::sf_bessel_I1(x); }, 709.78271289338386, 709.78271289338397, 1e-12},
    {"In_scaled(200) recurrence start", [](double x) { return velmora::sf_bessel_In_scaled(200, x); }, 60.0, 58.0, 3.0},
    {"Inu(2.5) series", [](double x) { return velmora::sf_bessel_Inu(2.5, x); }, 1.03e-102, 1.02e-102, 0.05},
    {"log erfc large x", [](double x) { return velmora::sf_log_erfc(x); }, 0.99999999999999e50, 1.00000000000001e50,
     1e-12},
};

INSTANTIATE_TEST_SUITE_P(Continuity, ScreenBoundaries, ::testing::ValuesIn(kBoundaries));

// Where GSL's large-x series for Q runs out of terms, GSL's P (a continued
// fraction there) still works, and the substitute for Q matches 1 - P.
TEST_F(AgreesWithGslWhereItWorks, UpperGammaSubstituteComplementsLower) {
    // A gamma variable of shape a has standard deviation sqrt(a), so x lies three deviations above
    // the mean: 1e12 + 3e6 for a = 1e12. Q is then near 0.001, large enough that 1 - p keeps the
    // digits the comparison needs.
    for (double a : {2e6, 1e9, 1e12}) {
        const double x = a + 3.0 * std::sqrt(a);
        const double p = gsl_sf_gamma_inc_P(a, x);
        // A signal from GSL's P would leave no reference for the comparison, so the test stops
        // there.
        ASSERT_EQ(g_handler_calls, 0);
        const double q = velmora::sf_gamma_inc_Q(a, x);
        EXPECT_NEAR(q, 1.0 - p, 1e-9 * q) << "a = " << a;
    }
}

}  // namespace
