// The lognormal fit: the logarithms once for the two moments, then the
// goodness of fit (whose log density takes two more logarithms per datum).
#include "fit_bench.h"

static void BM_lognormal_fit(benchmark::State &state) {
    vbench::time_fit(state, lognormal_fit, lognormal_dev, 0.5, 0.8);
}
BENCHMARK(BM_lognormal_fit)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond);
