// Checks shared by the tests of the standard fits.
#ifndef VELMORA_FIT_CHECKS_H
#define VELMORA_FIT_CHECKS_H

#include <vector>

#include "test_support.h"
#include "velmora.h"

namespace vtest {

// What a standard fit answered, and what it wrote to the console.
struct FitResult {
    double chi, b, c, logL;
    Console con;
};

// Runs fit on v with b, c and logL preset to the sentinel.
FitResult run_fit(FitFn fit, const std::vector<double> &v);

// The fit's result and *logL are, bit for bit, those of chi_sqr_adapt with
// the default bins, the fitted (b, c) and the family's own functions.
void expect_adaptive_goodness_of_fit(const FitResult &r, const std::vector<double> &v, dist_pdf_fn pdf,
                                     dist_pdf_fn lnpdf, dist_int_fn int_fn);

}  // namespace vtest

#endif
