// A standard fit timed on a fixed sample of its own family.
#ifndef VELMORA_FIT_BENCH_H
#define VELMORA_FIT_BENCH_H

#include <benchmark/benchmark.h>

#include <vector>

#include "bench_data.h"
#include "velmora.h"

namespace vbench {

using FitFn = double (*)(const double *, int, double *, double *, double *);
using DevFn = double (*)(double, double, const gsl_rng *);

// Fits state.range(0) draws of dev(b, c) once per iteration.
inline void time_fit(benchmark::State &state, FitFn fit, DevFn dev, double b, double c) {
    const std::vector<double> &v = sample(dev, b, c, state.range(0));
    double fb = 0, fc = 0, logL = 0;
    for (auto _ : state) {
        double chi = fit(v.data(), static_cast<int>(v.size()), &fb, &fc, &logL);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace vbench

#endif
