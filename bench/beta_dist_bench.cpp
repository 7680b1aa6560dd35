// The beta families' standard fits against the goodness of fit they end with:
// what each fit adds to chi_sqr_adapt on the same sample is one pass for the
// logarithm sums and the mean, one for the variance, and a handful of
// Newton-Raphson steps on the shapes, which touch no datum.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_data.h"
#include "velmora.h"

namespace {

using FitFn = double (*)(const double *, int, double *, double *, double *);
using DevFn = double (*)(double, double, const gsl_rng *);

void run_fit(benchmark::State &state, FitFn fit, DevFn dev, double b0, double c0) {
    const std::vector<double> &v = vbench::sample(dev, b0, c0, state.range(0));
    double b = 0, c = 0, logL = 0;
    for (auto _ : state) {
        double chi = fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The goodness of fit alone, at the estimates the fit finds.
void run_chi(benchmark::State &state, FitFn fit, DevFn dev, double b0, double c0, dist_pdf_fn pdf, dist_pdf_fn lnpdf,
             dist_int_fn int_fn) {
    const std::vector<double> &v = vbench::sample(dev, b0, c0, state.range(0));
    const int n = static_cast<int>(v.size());
    double b = 0, c = 0, logL = 0;
    fit(v.data(), n, &b, &c, &logL);
    for (auto _ : state) {
        double chi = chi_sqr_adapt(v.data(), n, 0, &logL, b, c, pdf, lnpdf, int_fn);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

static void BM_beta_fit(benchmark::State &state) { run_fit(state, beta_fit, beta_dev, 2.5, 4.0); }
BENCHMARK(BM_beta_fit)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

static void BM_beta_chi_sqr_adapt(benchmark::State &state) {
    run_chi(state, beta_fit, beta_dev, 2.5, 4.0, beta_pdf, beta_lnpdf, beta_int);
}
BENCHMARK(BM_beta_chi_sqr_adapt)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

// betaprime_fit prints its two lines of starting values on every call.
static void BM_betaprime_fit(benchmark::State &state) { run_fit(state, betaprime_fit, betaprime_dev, 3.0, 5.0); }
BENCHMARK(BM_betaprime_fit)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

static void BM_betaprime_chi_sqr_adapt(benchmark::State &state) {
    run_chi(state, betaprime_fit, betaprime_dev, 3.0, 5.0, betaprime_pdf, betaprime_lnpdf, betaprime_int);
}
BENCHMARK(BM_betaprime_chi_sqr_adapt)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

static void BM_betasym_fit(benchmark::State &state) { run_fit(state, betasym_fit, betasym_dev, 2.5, 0.0); }
BENCHMARK(BM_betasym_fit)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
