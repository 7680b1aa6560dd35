// The exponential fit: one pass for the mean, then the goodness of fit.
#include "fit_bench.h"

static const int registered = vbench::register_fit_benchmark("BM_exp_fit", exp_fit, exp_dev, 2.0, 0.0, 1000, 10000000);
