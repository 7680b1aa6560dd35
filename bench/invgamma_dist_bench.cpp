// The inverse gamma maximum-likelihood fit against the goodness of fit it ends
// with: what invgamma_fit adds to chi_sqr_adapt on the same sample is one pass
// for ln x and 1/x, one for the moment start, and a few Newton passes on the
// shape, which touch no datum.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_data.h"
#include "velmora.h"

namespace {
constexpr double kScale = 2.0, kShape = 3.0;
}

static void BM_invgamma_fit(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(invgamma_dev, kScale, kShape, state.range(0));
    double b = 0, c = 0, logL = 0;
    for (auto _ : state) {
        double chi = invgamma_fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_invgamma_fit)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(benchmark::kMillisecond);

// The goodness of fit alone, at the estimates invgamma_fit finds.
static void BM_invgamma_chi_sqr_adapt(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(invgamma_dev, kScale, kShape, state.range(0));
    const int n = static_cast<int>(v.size());
    double b = 0, c = 0, logL = 0;
    invgamma_fit(v.data(), n, &b, &c, &logL);
    for (auto _ : state) {
        double chi = chi_sqr_adapt(v.data(), n, 0, &logL, b, c, invgamma_pdf, invgamma_lnpdf, invgamma_int);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_invgamma_chi_sqr_adapt)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(benchmark::kMillisecond);

// The gamma fit of the reciprocals, for comparison with the module's own fit.
static void BM_invgamma_gamma_fit(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(invgamma_dev, kScale, kShape, state.range(0));
    double b = 0, c = 0, logL = 0;
    for (auto _ : state) {
        double chi = invgamma_gamma_fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_invgamma_gamma_fit)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
