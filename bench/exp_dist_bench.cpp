// The exponential fit: one pass for the mean, then the goodness of fit.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_data.h"
#include "velmora.h"

static void BM_exp_fit(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(exp_dev, 2.0, 0.0, state.range(0));
    double b = 0, c = 0, logL = 0;
    for (auto _ : state) {
        double chi = exp_fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_exp_fit)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond);
