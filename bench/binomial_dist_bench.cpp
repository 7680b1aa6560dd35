// The binomial likelihood search against the goodness of fit it ends with:
// each log-likelihood of the search reads the sample once, with the log
// density tabulated over the counts that occur.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_data.h"
#include "velmora.h"

namespace {
constexpr double kTrials = 20.0, kProb = 0.3;
}

static void BM_binomial_fit(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(binomial_dev, kTrials, kProb, state.range(0));
    double b = 0, c = 0, logL = 0;
    for (auto _ : state) {
        double chi = binomial_fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_binomial_fit)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

// The goodness of fit alone, at the estimates binomial_fit finds.
static void BM_binomial_chi_sqr_adapt(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(binomial_dev, kTrials, kProb, state.range(0));
    const int n = static_cast<int>(v.size());
    double b = 0, c = 0, logL = 0;
    binomial_fit(v.data(), n, &b, &c, &logL);
    for (auto _ : state) {
        double chi = chi_sqr_adapt(v.data(), n, 0, &logL, b, c, binomial_pdf, binomial_lnpdf, binomial_int);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_binomial_chi_sqr_adapt)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
