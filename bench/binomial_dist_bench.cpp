// The binomial likelihood search against the goodness of fit it ends with:
// each log-likelihood of the search reads the sample once, with the log
// density tabulated over the counts that occur.
#include "fit_bench.h"

static const int registered = vbench::register_fit_benchmarks(
    {"binomial", binomial_dev, 20.0, 0.3, binomial_fit, binomial_pdf, binomial_lnpdf, binomial_int});
