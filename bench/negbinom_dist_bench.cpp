// The negative binomial fit against the goodness of fit it ends with and
// against the floor of a fit to counts (count_fit_floor.h), on samples of
// 10^4 to 10^7 counts.
#include "count_fit_floor.h"
#include "fit_bench.h"

namespace {

// Without zeros in the sample (40 successes, probability 0.5) the iteration
// converges (see the fit).
const vbench::FitFamily negbinom = {"negbinom",     negbinom_dev,   40.0,         0.5,     negbinom_fit,
                                    negbinom_pdf, negbinom_lnpdf, negbinom_int, 10000000};

const int registered = vbench::register_fit_benchmarks(negbinom) + vbench::register_count_fit_floor(negbinom);

}  // namespace
