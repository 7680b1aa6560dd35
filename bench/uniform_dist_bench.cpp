// The uniform fit: one pass for the range, then the goodness of fit.
#include "fit_bench.h"

static void BM_uniform_fit(benchmark::State &state) { vbench::time_fit(state, uniform_fit, uniform_dev, -1.0, 3.0); }
BENCHMARK(BM_uniform_fit)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond);
