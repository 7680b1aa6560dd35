// The von Mises fit against the goodness of fit it ends with: the fit adds
// one pass for the sums of the angles' cosines and sines (in four lanes) and
// one of cos(x - mu) at the final direction, which the log-likelihood
// reuses; the Newton steps of the direction touch no datum.
#include "fit_bench.h"

static const int registered = vbench::register_fit_benchmarks(
    {"vonmises", vonmises_dev, 1.0, 2.0, vonmises_fit, vonmises_pdf, vonmises_lnpdf, vonmises_int});

// The tail probabilities and the quantiles against the density, over x
// (or p) spread across the turn and the tails, at three concentrations
// (the argument).
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

const double kConcentrations[] = {2.0, 1e3, 1e8};

template <double (*F)(double, double, double)>
void over_the_turn(benchmark::State &state) {
    const double kappa = kConcentrations[state.range(0)];
    int i = 0;
    for (auto _ : state) {
        const double x = 6.283185307179586 * ((i++ % 97) + 0.5) / 97;
        benchmark::DoNotOptimize(F(x, 1.0, kappa));
    }
}

template <double (*F)(double, double, double)>
void over_probabilities(benchmark::State &state) {
    const double kappa = kConcentrations[state.range(0)];
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % 40;
        const double p = k < 20 ? std::pow(10.0, -15.0 * k / 19.0) : 1 - std::pow(10.0, -15.0 * (k - 20) / 19.0) / 2;
        benchmark::DoNotOptimize(F(p, 1.0, kappa));
    }
}

}  // namespace

BENCHMARK(over_the_turn<vonmises_pdf>)->DenseRange(0, 2);
BENCHMARK(over_the_turn<vonmises_P>)->DenseRange(0, 2);
BENCHMARK(over_the_turn<vonmises_Q>)->DenseRange(0, 2);
BENCHMARK(over_probabilities<vonmises_quantile>)->DenseRange(0, 2);
BENCHMARK(over_probabilities<vonmises_quantile_upper>)->DenseRange(0, 2);
