// The Cauchy fit: three order statistics for the start, then Newton passes
// over the data with three divisions per datum.
#include "fit_bench.h"

static const int registered =
    vbench::register_fit_benchmarks({"cauchy", cauchy_dev, 1.0, 0.5, cauchy_fit, cauchy_pdf, cauchy_lnpdf, cauchy_int});
