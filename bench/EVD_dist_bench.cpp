// The extreme value fit: two moment passes, then Newton steps on the rate,
// each a pass over the data with one exponential per datum.
#include "fit_bench.h"

static const int registered =
    vbench::register_fit_benchmarks({"EVD", EVD_dev, 1.0, 2.0, EVD_fit, EVD_pdf, EVD_lnpdf, EVD_int});
