// The Rice fit (the normal fit with the Rice callbacks) on Rice variates.
#include "fit_bench.h"

static const int registered =
    vbench::register_fit_benchmarks({"rice", rice_dev, 2.0, 1.0, rice_fit, rice_pdf, rice_lnpdf, rice_int});
