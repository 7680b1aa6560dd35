// The Weibull fit: two order statistics for the start and one pass for ln x,
// then Newton passes over the data with two powers and a logarithm per datum.
#include "fit_bench.h"

static const int registered = vbench::register_fit_benchmarks(
    {"weibull", weibull_dev, 2.0, 1.7, weibull_fit, weibull_pdf, weibull_lnpdf, weibull_int});
