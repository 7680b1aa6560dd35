// The binomial likelihood search against the goodness of fit it ends with and
// against the floor of a fit to counts (count_fit_floor.h), on samples of
// 10^4 to 10^7 counts.
#include "count_fit_floor.h"
#include "fit_bench.h"

namespace {

const vbench::FitFamily binomial = {"binomial",     binomial_dev,   20.0,         0.3,     binomial_fit,
                                    binomial_pdf, binomial_lnpdf, binomial_int, 10000000};

const int registered = vbench::register_fit_benchmarks(binomial) + vbench::register_count_fit_floor(binomial);

}  // namespace
