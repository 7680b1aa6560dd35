// The beta families' standard fits against the goodness of fit they end with:
// what each fit adds to chi_sqr_adapt on the same sample is one pass for the
// logarithm sums and the mean, one for the variance, and a handful of
// Newton-Raphson steps on the shapes, which touch no datum.
#include "fit_bench.h"

namespace {
int register_all() {
    vbench::register_fit_benchmarks({"beta", beta_dev, 2.5, 4.0, beta_fit, beta_pdf, beta_lnpdf, beta_int});
    // betaprime_fit prints its two lines of starting values on every call.
    vbench::register_fit_benchmarks(
        {"betaprime", betaprime_dev, 3.0, 5.0, betaprime_fit, betaprime_pdf, betaprime_lnpdf, betaprime_int});
    vbench::register_fit_benchmark("BM_betasym_fit", betasym_fit, betasym_dev, 2.5, 0.0);
    return 0;
}
}  // namespace

static const int registered = register_all();
