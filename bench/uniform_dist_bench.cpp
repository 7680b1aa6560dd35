// The uniform fit: one pass for the range, then the goodness of fit.
#include "fit_bench.h"

static const int registered = vbench::register_fit_benchmarks(
    {"uniform", uniform_dev, -1.0, 3.0, uniform_fit, uniform_pdf, uniform_lnpdf, uniform_int});
