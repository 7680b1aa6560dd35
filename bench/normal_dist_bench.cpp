// The closed-form normal fit: the mean, one pass for the variance, then the
// goodness of fit.  The Rice fit is the same code.
#include "fit_bench.h"

static const int registered = vbench::register_fit_benchmarks(
    {"normal", normal_dev, 1.0, 4.0, normal_fit, normal_pdf, normal_lnpdf, normal_int});
