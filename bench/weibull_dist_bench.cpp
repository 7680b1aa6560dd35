// The Weibull fit: the start's two order statistics, selected with the edges
// of the bins, one pass for ln(x/x_max), then Newton passes over those
// logarithms with one exponential per datum, in four lanes.
#include "fit_bench.h"

static const int registered = vbench::register_fit_benchmarks(
    {"weibull", weibull_dev, 2.0, 1.7, weibull_fit, weibull_pdf, weibull_lnpdf, weibull_int});
