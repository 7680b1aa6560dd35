// Sample summaries and checks of how a fit ends, shared by the family tests.
#ifndef VELMORA_FIT_CHECKS_H
#define VELMORA_FIT_CHECKS_H

#include <vector>

#include "test_support.h"
#include "velmora.h"

namespace vtest {

// The mean of a sample and its variance about the mean (divisor n).
double mean_of(const std::vector<double> &v);
double var_of(const std::vector<double> &v);

// What a standard fit wrote and returned.
struct FitResult {
    double b, c, logL, chi;
    Console console;
};

// Runs a standard fit on a sample with its console lines captured.
FitResult run_fit(FitFn fit, const std::vector<double> &data);

// The fit's result and log-likelihood are bit for bit those of chi_sqr_adapt
// on `data` at the fitted parameters, with the family's functions.
void expect_goodness_of_fit(const FitResult &r, const std::vector<double> &data, dist_pdf_fn pdf,
                            dist_pdf_fn lnpdf, dist_int_fn int_fn);

}  // namespace vtest

#endif
