// Checks shared by the tests of the standard fits.
#ifndef VELMORA_FIT_CHECKS_H
#define VELMORA_FIT_CHECKS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "velmora.h"

namespace vtest {

// What a standard fit answered, and what it wrote to the console.
struct FitResult {
    double chi, b, c, logL;
    Console con;
};

// Runs fit on v with b and logL preset to the sentinel, c as given (the
// sentinel by default).
FitResult run_fit(FitFn fit, const std::vector<double> &v, double c = sentinel());

// chi and logL are, bit for bit, the result and *logL of chi_sqr_adapt with
// the default bins at (b, c) and the family's own functions on v.  Returns
// what chi_sqr_adapt wrote.
Console expect_adaptive_goodness_of_fit(const std::vector<double> &v, double b, double c, double chi, double logL,
                                        dist_pdf_fn pdf, dist_pdf_fn lnpdf, dist_int_fn int_fn);

// The fit's result and *logL are, bit for bit, those of chi_sqr_adapt with
// the default bins, the fitted (b, c) and the family's own functions, and
// its standard output is fit_lines (what the fit itself prints first)
// followed by that of chi_sqr_adapt.
void expect_adaptive_goodness_of_fit(const FitResult &r, const std::vector<double> &v, dist_pdf_fn pdf,
                                     dist_pdf_fn lnpdf, dist_int_fn int_fn, const std::string &fit_lines = "");

// The one line of a fit on a sample it cannot fit: its estimates are not
// finite, or (logL_nan: NaN, else +infinity) its log-likelihood at them.
std::string unfitted_line(const std::string &fit);
std::string unfitted_logL_line(const std::string &fit, bool logL_nan);

// Runs fit on a sample it cannot fit (b and logL preset to the sentinel, c as
// given) and checks the answer: NaN, *logL left as the caller set it, exactly
// `message` on the standard error stream.  Returns the run, for the
// estimates it stored.
FitResult expect_unfitted(FitFn fit, const std::vector<double> &v, const std::string &message,
                          double c = sentinel());

// The fit of v, run on four threads at once, gives every thread the bits of
// the result and the out-parameters that one call alone gives.  (The fit
// must print nothing on v.)
void expect_same_fit_in_threads(FitFn fit, const std::vector<double> &v);

// The histogram fit shape, and one call of it with b and logL preset to the
// sentinel and c as given.
using HistFitFn = double (*)(const double *xbin, const double *counts, int nbins, double *b, double *c,
                             double *logL);
FitResult run_histfit(HistFitFn fit, const std::vector<double> &xbin, const std::vector<double> &counts,
                      double c = sentinel());

// The histogram fit's result and *logL are, bit for bit, those of
// chi_sqr_hist at the fitted (b, c) with the family's own functions, and its
// standard output is chi_sqr_hist's.  Returns what chi_sqr_hist wrote to the
// standard error stream (its trace), for the caller to place among the fit's.
std::string expect_histogram_goodness_of_fit(const FitResult &r, const std::vector<double> &xbin,
                                             const std::vector<double> &counts, dist_pdf_fn pdf, dist_pdf_fn lnpdf,
                                             dist_int_fn int_fn);

// A sample of Law::num draws of Law::dev(Law::b, Law::c), drawn once for a
// whole test suite and shared by its tests; ml() gives the estimates of
// Law::fit on it.
template <class Law>
class SharedSample : public ::testing::Test {
protected:
    static void SetUpTestSuite() { data_ = new std::vector<double>(draw(Law::dev, Law::b, Law::c, Law::num)); }
    static void TearDownTestSuite() {
        delete data_;
        data_ = nullptr;
    }
    static const std::vector<double> &v() { return *data_; }
    static const double *d() { return data_->data(); }
    static int n() { return static_cast<int>(data_->size()); }
    static void ml(double *b, double *c) {
        double logL;
        Law::fit(d(), n(), b, c, &logL);
    }

private:
    static inline std::vector<double> *data_ = nullptr;
};

}  // namespace vtest

#endif
