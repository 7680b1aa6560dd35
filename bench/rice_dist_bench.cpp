// The Rice fit (the normal fit with the Rice callbacks) on Rice variates.
#include "fit_bench.h"

static void BM_rice_fit(benchmark::State &state) { vbench::time_fit(state, rice_fit, rice_dev, 2.0, 1.0); }
BENCHMARK(BM_rice_fit)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond);
