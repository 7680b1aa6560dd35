// The negative binomial fit against the goodness of fit it ends with: each
// Newton step reads the sample once, with the digamma sums tabulated over
// the counts that occur.
#include "fit_bench.h"

// Without zeros in the sample (40 successes, probability 0.5) the iteration
// converges (see the fit).
static const int registered = vbench::register_fit_benchmarks(
    {"negbinom", negbinom_dev, 40.0, 0.5, negbinom_fit, negbinom_pdf, negbinom_lnpdf, negbinom_int});
