// The negative binomial fit against the goodness of fit it ends with: each
// Newton step reads the sample once, with the digamma sums tabulated over
// the counts that occur.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_data.h"
#include "velmora.h"

namespace {
// Without zeros in the sample the iteration converges (see the fit).
constexpr double kSuccesses = 40.0, kProb = 0.5;
}

static void BM_negbinom_fit(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(negbinom_dev, kSuccesses, kProb, state.range(0));
    double b = 0, c = 0, logL = 0;
    for (auto _ : state) {
        double chi = negbinom_fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_negbinom_fit)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

// The goodness of fit alone, at the estimates negbinom_fit finds.
static void BM_negbinom_chi_sqr_adapt(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(negbinom_dev, kSuccesses, kProb, state.range(0));
    const int n = static_cast<int>(v.size());
    double b = 0, c = 0, logL = 0;
    negbinom_fit(v.data(), n, &b, &c, &logL);
    for (auto _ : state) {
        double chi = chi_sqr_adapt(v.data(), n, 0, &logL, b, c, negbinom_pdf, negbinom_lnpdf, negbinom_int);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_negbinom_chi_sqr_adapt)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
