// The library's console lines collected per thread instead of written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "velmora.h"

namespace {

// The text of a capture, released.
std::string end_capture() {
    char *text = velmora_capture_end();
    if (text == nullptr) return "<null>";
    std::string s = text;
    velmora_capture_free(text);
    return s;
}

const char kNegativeExp[] = "\n ERROR345: exponentially distributed data must be >= 0.0 ";

// A histogram fit prints one table line per bin, the trace line of its
// norm and, through dist_logL, nothing else for ordinary data.
void histogram_lines(double centre) {
    const double xbin[] = {centre, centre + 0.01};
    const double counts[] = {3, 4};
    double b = 0, c = 0, logL = 0;
    exp_histfit(xbin, counts, 2, &b, &c, &logL);
}

TEST(ConsoleCapture, CollectsTheLinesInsteadOfWritingThem) {
    const std::vector<double> bad = {1.0, -2.0};
    double b = 0, c = 0, logL = 0;
    std::string text;
    vtest::Console con = vtest::capture([&] {
        EXPECT_EQ(velmora_capture_begin(), 0);
        EXPECT_EQ(exp_fit(bad.data(), 2, &b, &c, &logL), -1.0);
        text = end_capture();
    });
    EXPECT_EQ(con.out + con.err, "");
    EXPECT_EQ(text, kNegativeExp);
    // Without a capture the same call writes the same bytes.
    con = vtest::capture([&] { exp_fit(bad.data(), 2, &b, &c, &logL); });
    EXPECT_EQ(con.err, kNegativeExp);
    EXPECT_EQ(con.out, "");
}

TEST(ConsoleCapture, BothStreamsInTheOrderWritten) {
    // chi_sqr_hist: a trace line (standard error), then a table line per
    // bin (standard output).
    std::string uncaptured;
    vtest::Console con = vtest::capture([] { histogram_lines(1.0); });
    uncaptured = con.err + con.out;  // the trace line comes first
    std::string text;
    con = vtest::capture([&] {
        velmora_capture_begin();
        histogram_lines(1.0);
        text = end_capture();
    });
    EXPECT_EQ(con.out + con.err, "");
    EXPECT_EQ(text, uncaptured);
    EXPECT_NE(text.find("!SCREAMF!"), std::string::npos);
    EXPECT_LT(text.find("!SCREAMF!"), text.find("range ["));
}

TEST(ConsoleCapture, OpenAndCloseRules) {
    EXPECT_EQ(velmora_capture_end(), nullptr);  // none open
    EXPECT_EQ(velmora_capture_begin(), 0);
    EXPECT_EQ(velmora_capture_begin(), 1);  // already open: it goes on
    EXPECT_EQ(end_capture(), "");           // nothing written: an empty text
    EXPECT_EQ(velmora_capture_end(), nullptr);
    velmora_capture_free(nullptr);
}

// The fits that fall short without a word note it on the capture; a fit
// that notes nothing leaves the answer at -1, and a new capture starts over.
TEST(ConsoleCapture, SettledTellsWhetherTheNotingFitsMetTheirRules) {
    EXPECT_EQ(velmora_capture_settled(), -1);  // no capture open
    std::vector<double> settles = {2.0, 3.0, 4.0, 30.0, 1.0};  // the iteration finds its root
    std::vector<double> falls_back = {0.0, 0.0, 0.0, 5.0, 9.0, 1.0};  // it runs out of passes
    double b, c, logL;
    velmora_capture_begin();
    exp_fit(settles.data(), 5, &b, &c, &logL);
    EXPECT_EQ(velmora_capture_settled(), -1);  // the exponential fit notes nothing
    negbinom_fit(settles.data(), 5, &b, &c, &logL);
    EXPECT_EQ(velmora_capture_settled(), 1);
    negbinom_fit(falls_back.data(), 6, &b, &c, &logL);
    EXPECT_EQ(velmora_capture_settled(), 0);
    negbinom_fit(settles.data(), 5, &b, &c, &logL);
    EXPECT_EQ(velmora_capture_settled(), 0);  // one of the capture's fits fell short
    velmora_capture_free(velmora_capture_end());
    EXPECT_EQ(velmora_capture_settled(), -1);
    velmora_capture_begin();
    EXPECT_EQ(velmora_capture_settled(), -1);
    velmora_capture_free(velmora_capture_end());
}

// Each thread gets the lines of its own calls and nothing of the others'.
TEST(ConsoleCapture, EachThreadGetsOnlyItsOwnLines) {
    constexpr int kThreads = 8, kRounds = 50;
    std::vector<std::string> got(kThreads), want(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        vtest::Console con = vtest::capture([&] { histogram_lines(100.0 + t); });
        for (int r = 0; r < kRounds; ++r) want[t] += con.err + con.out;
    }
    vtest::Console con = vtest::capture([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                velmora_capture_begin();
                for (int r = 0; r < kRounds; ++r) histogram_lines(100.0 + t);
                got[t] = end_capture();
            });
        for (std::thread &th : threads) th.join();
    });
    EXPECT_EQ(con.out + con.err, "");
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[t], want[t]) << "thread " << t;
}

// A fit that ends the process writes the captured message on its way out.
TEST(ConsoleCaptureDeathTest, AnExitWritesTheCaptureFirst) {
    const double bad[] = {1.0, -1.0, 2.0};
    double b, c;
    EXPECT_EXIT(
        {
            velmora_capture_begin();
            gamma_fit_no_stats(bad, 3, &b, &c);
        },
        testing::ExitedWithCode(1), "ERROR");
}

}  // namespace
