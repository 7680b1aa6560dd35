// The von Mises fit against the goodness of fit it ends with: the fit adds
// one pass for the sums of the angles and one sin/cos pass per distinct
// Newton iterate of the mean direction; the log-likelihood reuses the
// cosines of the final direction.
#include "fit_bench.h"

static const int registered = vbench::register_fit_benchmarks(
    {"vonmises", vonmises_dev, 1.0, 2.0, vonmises_fit, vonmises_pdf, vonmises_lnpdf, vonmises_int});
