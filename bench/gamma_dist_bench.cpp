// The gamma maximum-likelihood fit against the goodness of fit it ends with:
// what gamma_fit adds to chi_sqr_adapt on the same sample is the data check,
// the closed-form start (with the log sum in the same pass) and a handful of
// Newton passes on the shape, which touch no datum.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_data.h"
#include "velmora.h"

namespace {
constexpr double kScale = 3.0, kShape = 2.5;
}

static void BM_gamma_fit(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(gamma_dev, kScale, kShape, state.range(0));
    double b = 0, c = 0, logL = 0;
    for (auto _ : state) {
        double chi = gamma_fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_gamma_fit)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(benchmark::kMillisecond);

// The goodness of fit alone, at the estimates gamma_fit finds.
static void BM_gamma_chi_sqr_adapt(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(gamma_dev, kScale, kShape, state.range(0));
    const int n = static_cast<int>(v.size());
    double b = 0, c = 0, logL = 0;
    gamma_fit(v.data(), n, &b, &c, &logL);
    for (auto _ : state) {
        double chi = chi_sqr_adapt(v.data(), n, 0, &logL, b, c, gamma_pdf, gamma_lnpdf, gamma_int);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_gamma_chi_sqr_adapt)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(benchmark::kMillisecond);

// The estimates alone: the same passes over the data without the goodness of fit.
static void BM_gamma_fit_no_stats(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(gamma_dev, kScale, kShape, state.range(0));
    double b = 0, c = 0;
    for (auto _ : state) {
        gamma_fit_no_stats(v.data(), static_cast<int>(v.size()), &b, &c);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_gamma_fit_no_stats)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(benchmark::kMillisecond);
