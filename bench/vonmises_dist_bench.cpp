// The von Mises fit against the goodness of fit it ends with: the fit adds
// one pass for the sums of the angles' cosines and sines (in four lanes) and
// one of cos(x - mu) at the final direction, which the log-likelihood
// reuses; the Newton steps of the direction touch no datum.
#include "fit_bench.h"

static const int registered = vbench::register_fit_benchmarks(
    {"vonmises", vonmises_dev, 1.0, 2.0, vonmises_fit, vonmises_pdf, vonmises_lnpdf, vonmises_int});
