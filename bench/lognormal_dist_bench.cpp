// The lognormal fit: the logarithms once for the two moments, then the
// goodness of fit (whose log density takes two more logarithms per datum).
#include "fit_bench.h"

static const int registered = vbench::register_fit_benchmarks(
    {"lognormal", lognormal_dev, 0.5, 0.8, lognormal_fit, lognormal_pdf, lognormal_lnpdf, lognormal_int});
