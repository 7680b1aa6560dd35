// The closed-form fits of the families on the positive half-line (Rayleigh,
// Maxwell, Pareto, inverse Gaussian, reciprocal inverse Gaussian), each
// against the goodness of fit it ends with: what a fit adds to
// chi_sqr_adapt on the same sample is one or two passes for its estimates.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_data.h"
#include "velmora.h"

namespace {

struct Family {
    double (*dev)(double, double, const gsl_rng *);
    double (*fit)(const double *, int, double *, double *, double *);
    dist_pdf_fn pdf, lnpdf;
    dist_int_fn int_fn;
    double b, c;  // the parameters the sample is drawn with
};

const Family kRayleigh = {rayleigh_dev, rayleigh_fit, rayleigh_pdf, rayleigh_lnpdf, rayleigh_int, 2.0, 0.0};
const Family kMaxwell = {maxwell_dev, maxwell_fit, maxwell_pdf, maxwell_lnpdf, maxwell_int, 0.5, 0.0};
const Family kPareto = {pareto_dev, pareto_fit, pareto_pdf, pareto_lnpdf, pareto_int, 2.0, 3.0};
const Family kInvGauss = {invgauss_dev, invgauss_fit, invgauss_pdf, invgauss_lnpdf, invgauss_int, 1.5, 2.0};
const Family kRecInvGauss = {recinvgauss_dev, recinvgauss_fit, recinvgauss_pdf, recinvgauss_lnpdf,
                             recinvgauss_int, 1.5, 2.0};

void BM_fit(benchmark::State &state, const Family &f) {
    const std::vector<double> &v = vbench::sample(f.dev, f.b, f.c, state.range(0));
    double b = 0, c = 0, logL = 0;
    for (auto _ : state) {
        double chi = f.fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The goodness of fit alone, at the estimates the fit finds.
void BM_chi_sqr_adapt(benchmark::State &state, const Family &f) {
    const std::vector<double> &v = vbench::sample(f.dev, f.b, f.c, state.range(0));
    const int n = static_cast<int>(v.size());
    double b = 0, c = 0, logL = 0;
    f.fit(v.data(), n, &b, &c, &logL);
    for (auto _ : state) {
        double chi = chi_sqr_adapt(v.data(), n, 0, &logL, b, c, f.pdf, f.lnpdf, f.int_fn);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

#define VELMORA_FAMILY_BENCH(name, family)                                                                   \
    BENCHMARK_CAPTURE(BM_fit, name##_fit, family)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(        \
        benchmark::kMillisecond);                                                                            \
    BENCHMARK_CAPTURE(BM_chi_sqr_adapt, name, family)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(    \
        benchmark::kMillisecond)

VELMORA_FAMILY_BENCH(rayleigh, kRayleigh);
VELMORA_FAMILY_BENCH(maxwell, kMaxwell);
VELMORA_FAMILY_BENCH(pareto, kPareto);
VELMORA_FAMILY_BENCH(invgauss, kInvGauss);
VELMORA_FAMILY_BENCH(recinvgauss, kRecInvGauss);
