// The Laplace fits: the median fit selects the two middle order statistics,
// the moment fit needs one more pass for the mean instead.
#include "fit_bench.h"

static const int registered = vbench::register_fit_benchmarks(
    {"laplace", laplace_dev, 1.0, 2.0, laplace_fit, laplace_pdf, laplace_lnpdf, laplace_int});
static const int registered_mm = vbench::register_fit_benchmarks(
    {"laplace_MM", laplace_dev, 1.0, 2.0, laplace_MMfit, laplace_pdf, laplace_lnpdf, laplace_int});
