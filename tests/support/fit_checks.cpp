/*
 * Runs fit functions on samples or histograms and compares what they return, write and print with
 * an independent call of the matching chi-square routine. The runners preset the outputs and
 * collect the console text in a FitResult, which the checking functions then examine. Further
 * checks cover fits that must give up with a message and fits called from several threads at once.
 */
#include "fit_checks.h"

#include <gtest/gtest.h>

#include <thread>

namespace vtest {

FitResult run_fit(FitFn fit, const std::vector<double> &v, double c) {
    FitResult r;
    r.b = r.logL = sentinel();
    // c is preset by the caller, unlike b and logL, so a test can pass in a value and see whether
    // the fit changes it.
    r.c = c;
    r.chi = 0;
    r.con = capture([&] { r.chi = fit(v.data(), static_cast<int>(v.size()), &r.b, &r.c, &r.logL); });
    return r;
}

void expect_same_fit_in_threads(FitFn fit, const std::vector<double> &v) {
    struct Answer {
        double chi, b, c, logL;
    };
    auto call = [&] {
        Answer a{0, 0, 0, 0};
        a.chi = fit(v.data(), static_cast<int>(v.size()), &a.b, &a.c, &a.logL);
        return a;
    };
    // The answer computed before any thread starts is the reference for the concurrent ones.
    const Answer alone = call();
    std::vector<Answer> answers(4);
    std::vector<std::thread> threads;
    // The vector has its four elements before the first thread starts and is not resized, so each
    // reference stays valid and each thread writes only its own element. The joins must precede
    // the comparison.
    for (Answer &a : answers) threads.emplace_back([&] { a = call(); });
    for (std::thread &t : threads) t.join();
    for (const Answer &a : answers)
        EXPECT_TRUE(same_bits(a.chi, alone.chi) && same_bits(a.b, alone.b) && same_bits(a.c, alone.c) &&
                    same_bits(a.logL, alone.logL));
}

Console expect_adaptive_goodness_of_fit(const std::vector<double> &v, double b, double c, double chi, double logL,
                                        dist_pdf_fn pdf, dist_pdf_fn lnpdf, dist_int_fn int_fn) {
    double ref_logL = 0, ref = 0;
    Console con = capture(
        [&] { ref = chi_sqr_adapt(v.data(), static_cast<int>(v.size()), 0, &ref_logL, b, c, pdf, lnpdf, int_fn); });
    EXPECT_TRUE(same_value(chi, ref)) << chi << " vs " << ref;
    EXPECT_TRUE(same_value(logL, ref_logL)) << logL << " vs " << ref_logL;
    // The console text goes back to the caller, which can compare it with what the fit printed.
    return con;
}

void expect_adaptive_goodness_of_fit(const FitResult &r, const std::vector<double> &v, dist_pdf_fn pdf,
                                     dist_pdf_fn lnpdf, dist_int_fn int_fn, const std::string &fit_lines) {
    const Console con = expect_adaptive_goodness_of_fit(v, r.b, r.c, r.chi, r.logL, pdf, lnpdf, int_fn);
    // The fit must print its own lines first and then exactly what the goodness of fit prints,
    // with nothing between or after.
    EXPECT_EQ(r.con.out, fit_lines + con.out);
}

std::string unfitted_line(const std::string &fit) {
    return "\n ERROR: " + fit + "(): the sample has no finite estimates \n";
}

std::string unfitted_logL_line(const std::string &fit, bool logL_nan) {
    return "\n ERROR: " + fit + "(): the log-likelihood at the estimates is " +
           (logL_nan ? "not a number" : "+infinity") + " \n";
}

FitResult expect_unfitted(FitFn fit, const std::vector<double> &v, const std::string &message, double c) {
    FitResult r = run_fit(fit, v, c);
    EXPECT_TRUE(std::isnan(r.chi)) << "result " << r.chi;
    // A fit that gives up returns NaN and must leave logL alone. The estimates b and c are not
    // tested here but are returned for the caller to judge.
    EXPECT_TRUE(is_sentinel(r.logL)) << "logL was written: " << r.logL;
    EXPECT_EQ(r.con.err, message);
    return r;
}

FitResult run_histfit(HistFitFn fit, const std::vector<double> &xbin, const std::vector<double> &counts, double c) {
    FitResult r;
    r.b = r.logL = sentinel();
    r.c = c;
    r.chi = 0;
    r.con = capture([&] {
        r.chi = fit(xbin.data(), counts.data(), static_cast<int>(xbin.size()), &r.b, &r.c, &r.logL);
    });
    return r;
}

std::string expect_histogram_goodness_of_fit(const FitResult &r, const std::vector<double> &xbin,
                                             const std::vector<double> &counts, dist_pdf_fn pdf, dist_pdf_fn lnpdf,
                                             dist_int_fn int_fn) {
    double logL = 0, chi = 0;
    Console con = capture([&] {
        chi = chi_sqr_hist(xbin.data(), counts.data(), static_cast<int>(xbin.size()), &logL, r.b, r.c, pdf, lnpdf,
                           int_fn);
    });
    EXPECT_TRUE(same_value(r.chi, chi)) << r.chi << " vs " << chi;
    EXPECT_TRUE(same_value(r.logL, logL)) << r.logL << " vs " << logL;
    EXPECT_EQ(r.con.out, con.out);
    // Standard output has been compared above, while the error text is handed back so that the
    // caller can decide what to expect of it.
    return con.err;
}

}  // namespace vtest
