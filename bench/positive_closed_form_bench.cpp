// The closed-form fits of the families on the positive half-line (Rayleigh,
// Maxwell, Pareto, inverse Gaussian, reciprocal inverse Gaussian), each
// against the goodness of fit it ends with: what a fit adds to
// chi_sqr_adapt on the same sample is one or two passes for its estimates.
#include "fit_bench.h"

namespace {
constexpr long kMaxN = 10000000;

int register_all() {
    const vbench::FitFamily families[] = {
        {"rayleigh", rayleigh_dev, 2.0, 0.0, rayleigh_fit, rayleigh_pdf, rayleigh_lnpdf, rayleigh_int, kMaxN},
        {"maxwell", maxwell_dev, 0.5, 0.0, maxwell_fit, maxwell_pdf, maxwell_lnpdf, maxwell_int, kMaxN},
        {"pareto", pareto_dev, 2.0, 3.0, pareto_fit, pareto_pdf, pareto_lnpdf, pareto_int, kMaxN},
        {"invgauss", invgauss_dev, 1.5, 2.0, invgauss_fit, invgauss_pdf, invgauss_lnpdf, invgauss_int, kMaxN},
        {"recinvgauss", recinvgauss_dev, 1.5, 2.0, recinvgauss_fit, recinvgauss_pdf, recinvgauss_lnpdf, recinvgauss_int,
         kMaxN},
    };
    for (const vbench::FitFamily &f : families) vbench::register_fit_benchmarks(f);
    return 0;
}
}  // namespace

static const int registered = register_all();
