/*
 * Draws samples from a freshly seeded generator, captures console output and checks rejected fits.
 * expect_rejected ties the parts together: it fills the out-parameters with sentinel NaNs, runs
 * the fit inside capture, then compares the text and the bits left behind.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vtest {

namespace {
unsigned long zero_get(void *) { return 0; }
double zero_get_double(void *) { return 0.0; }
void zero_set(void *, unsigned long) {}
}  // namespace

// The state size is 0, so the three functions ignore the state pointer and seeding changes
// nothing.
const gsl_rng_type kZeroRngType = {"zero", 0xffffffffUL, 0, 0, zero_set, zero_get, zero_get_double};

std::vector<double> draw(double (*dev)(double, double, const gsl_rng *), double b, double c, int num,
                         unsigned long seed) {
    Rng r(seed);
    std::vector<double> v(static_cast<std::size_t>(num));
    for (double &x : v) x = dev(b, c, r.get());
    return v;
}

std::vector<double> draw_from(const std::function<double(const gsl_rng *)> &dev, int num, unsigned long seed) {
    Rng r(seed);
    std::vector<double> v(static_cast<std::size_t>(num));
    for (double &x : v) x = dev(r.get());
    return v;
}

// Captures can't be nested: googletest allows one capturer per stream at a time, so body must not
// call capture itself.
Console capture(const std::function<void()> &body) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    body();
    Console c;
    c.out = testing::internal::GetCapturedStdout();
    c.err = testing::internal::GetCapturedStderr();
    return c;
}

namespace {
constexpr std::uint64_t kSentinelBits = 0x7ff4dead0000beefULL;
}

double sentinel() {
    double d;
    std::memcpy(&d, &kSentinelBits, sizeof d);
    return d;
}

// Compares bits because a NaN is unequal to itself under ==.
bool is_sentinel(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u == kSentinelBits;
}

void expect_rejected(FitFn fit, std::vector<double> sample, const std::string &message, double error_value) {
    double b = sentinel(), c = sentinel(), logL = sentinel(), result = 0;
    Console con = capture([&] { result = fit(sample.data(), static_cast<int>(sample.size()), &b, &c, &logL); });
    EXPECT_EQ(result, error_value);
    EXPECT_EQ(con.err, message);
    EXPECT_EQ(con.out, "");
    EXPECT_TRUE(is_sentinel(b)) << "b was written";
    EXPECT_TRUE(is_sentinel(c)) << "c was written";
    EXPECT_TRUE(is_sentinel(logL)) << "logL was written";
}

std::string literal_regex(const std::string &text) {
    std::string r = "^";
    for (char ch : text) {
        // Escapes the metacharacters, so a.b becomes ^a\.b$ and the dot matches only a dot.
        if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos) r += '\\';
        r += ch;
    }
    return r + "$";
}

}  // namespace vtest
