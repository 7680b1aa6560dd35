// Goodness of fit on exponential samples, and the library's sort against the
// standard library's qsort with the exported comparator.
#include <benchmark/benchmark.h>
#include <gsl/gsl_randist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_data.h"
#include "sorting.h"
#include "velmora.h"

// Times chi_sqr_adapt on exponential samples, then the two full sorts and the selection of bin
// edges that can stand in for a sort. Each benchmark takes its sample from vbench::sample before
// the timed loop, so drawing variates is not timed. The sorts work in place on a scratch buffer
// refilled on every iteration, while the selection reads the const sample directly. Rates count
// sample values rather than calls, so the sizes from 10^3 to 10^7 compare directly.
static void BM_chi_sqr_adapt(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(exp_dev, 2.0, 0.0, state.range(0));
    double logL = 0;
    for (auto _ : state) {
        double chi = chi_sqr_adapt(v.data(), static_cast<int>(v.size()), 0, &logL, 2.0, 0.0, exp_pdf, exp_lnpdf, exp_int);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_chi_sqr_adapt)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond);

static void BM_sort_library(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(exp_dev, 2.0, 0.0, state.range(0));
    std::vector<double> work(v.size());
    for (auto _ : state) {
        // The sort leaves work ordered, so without this refill each later iteration would time
        // already sorted input. The copy is timed here and in the qsort benchmark alike.
        std::memcpy(work.data(), v.data(), v.size() * sizeof(double));
        velmora::sort_ascending(work.data(), work.size());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_sort_library)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond);

static void BM_sort_qsort_dblcmp(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(exp_dev, 2.0, 0.0, state.range(0));
    std::vector<double> work(v.size());
    for (auto _ : state) {
        std::memcpy(work.data(), v.data(), v.size() * sizeof(double));
        std::qsort(work.data(), work.size(), sizeof(double), dblcmp);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_sort_qsort_dblcmp)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond);

// The bin edges that chi_sqr_adapt needs, found without a full sort, on a
// sample of dev(b, c): positive data, and data of both signs or heavy tails
// whose keys crowd together.
static void bin_edges_select(benchmark::State &state, double (*dev)(double, double, const gsl_rng *), double b,
                             double c) {
    const std::vector<double> &v = vbench::sample(dev, b, c, state.range(0));
    // The root is truncated: 1000 values give sqrt = 31.6 and n = 31, so the ranks are 0, 31, ...,
    // 930. The largest, (n - 1) * n, stays below the sample size because n * n does not exceed it.
    const std::size_t n = static_cast<std::size_t>(std::sqrt(static_cast<double>(v.size())));
    std::vector<std::size_t> ranks;
    for (std::size_t i = 0; i < n; ++i) ranks.push_back(i * n);
    // The maximum closes the last bin, which absorbs the remainder: for 1000 values it runs from
    // rank 930 to 999, against a step of 31 elsewhere. The sample must not be empty, or size() - 1
    // would wrap.
    ranks.push_back(v.size() - 1);
    std::vector<double> edges(ranks.size());
    for (auto _ : state) {
        velmora::order_statistics(v.data(), v.size(), ranks.data(), ranks.size(), edges.data());
        benchmark::DoNotOptimize(edges.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(bin_edges_select, exp, exp_dev, 2.0, 0.0)
    ->RangeMultiplier(10)
    ->Range(1000, 10000000)
    ->Unit(benchmark::kMillisecond);
// With a standard deviation of 2 around 1, zero lies half a deviation below the mean, so about 31%
// of the values are negative.
BENCHMARK_CAPTURE(bin_edges_select, normal, normal_dev, 1.0, 4.0)  // mean 1, variance 4
    ->RangeMultiplier(10)
    ->Range(1000, 10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bin_edges_select, logistic, logistic_dev, 1.0, 0.5)
    ->RangeMultiplier(10)
    ->Range(1000, 10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bin_edges_select, extreme_value, EVD_dev, 1.0, 2.0)
    ->RangeMultiplier(10)
    ->Range(1000, 10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bin_edges_select, cauchy, cauchy_dev, 1.0, 0.5)
    ->RangeMultiplier(10)
    ->Range(1000, 10000000)
    ->Unit(benchmark::kMillisecond);
