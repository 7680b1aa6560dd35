// The inverse gamma maximum-likelihood fit against the goodness of fit it ends
// with: what invgamma_fit adds to chi_sqr_adapt on the same sample is one pass
// for ln x and 1/x, one for the moment start, and a few Newton passes on the
// shape, which touch no datum.
#include "fit_bench.h"

namespace {
constexpr double kScale = 2.0, kShape = 3.0;

int register_all() {
    vbench::register_fit_benchmarks(
        {"invgamma", invgamma_dev, kScale, kShape, invgamma_fit, invgamma_pdf, invgamma_lnpdf, invgamma_int, 10000000});
    // The gamma fit of the reciprocals, for comparison with the module's own fit.
    vbench::register_fit_benchmark("BM_invgamma_gamma_fit", invgamma_gamma_fit, invgamma_dev, kScale, kShape);
    return 0;
}
}  // namespace

static const int registered = register_all();
