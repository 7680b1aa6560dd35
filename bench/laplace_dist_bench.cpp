// The Laplace fits: the median fit selects the two middle order statistics,
// the moment fit needs one more pass for the mean instead.
#include "fit_bench.h"

static void BM_laplace_fit(benchmark::State &state) { vbench::time_fit(state, laplace_fit, laplace_dev, 1.0, 2.0); }
BENCHMARK(BM_laplace_fit)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond);

static void BM_laplace_MMfit(benchmark::State &state) { vbench::time_fit(state, laplace_MMfit, laplace_dev, 1.0, 2.0); }
BENCHMARK(BM_laplace_MMfit)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond);
