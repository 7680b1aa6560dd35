// The gamma maximum-likelihood fit against the goodness of fit it ends with:
// what gamma_fit adds to chi_sqr_adapt on the same sample is the data check,
// the closed-form start (with the log sum in the same pass) and a handful of
// Newton passes on the shape, which touch no datum.
#include <vector>

#include "fit_bench.h"

namespace {
constexpr double kScale = 3.0, kShape = 2.5;
}

static const int registered = vbench::register_fit_benchmarks(
    {"gamma", gamma_dev, kScale, kShape, gamma_fit, gamma_pdf, gamma_lnpdf, gamma_int, 10000000});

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
