// The logistic fit: two moment passes, then Newton passes over the data with
// one exponential per datum, in four lanes.
#include "fit_bench.h"

static const int registered = vbench::register_fit_benchmarks(
    {"logistic", logistic_dev, 1.0, 0.5, logistic_fit, logistic_pdf, logistic_lnpdf, logistic_int});
