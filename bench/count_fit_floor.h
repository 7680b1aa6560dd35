// The least work any fit to a sample of counts must do, for velmora/floor
// ratios read from one run: the order statistics at the edges of the
// floor(sqrt(num)) equal-count bins, and one log-density pass at the
// estimate, with the family's exported log density taken once for each count
// up to the largest and summed over the sample in order.
#ifndef VELMORA_COUNT_FIT_FLOOR_H
#define VELMORA_COUNT_FIT_FLOOR_H

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_data.h"
#include "fit_bench.h"
#include "sorting.h"

namespace vbench {

inline double count_fit_floor(const double *x, int num, double b, double c, dist_pdf_fn lnpdf) {
    const std::size_t n = static_cast<std::size_t>(std::floor(std::sqrt(static_cast<double>(num))));
    std::vector<std::size_t> ranks(n + 1);
    for (std::size_t i = 0; i < n; ++i) ranks[i] = i * n;
    ranks[n] = static_cast<std::size_t>(num) - 1;
    std::vector<double> edges(n + 1);
    velmora::order_statistics(x, static_cast<std::size_t>(num), ranks.data(), n + 1, edges.data());
    // The samples hold counts only: the largest bounds the table.
    double top = 0.0;
    for (int i = 0; i < num; ++i) top = x[i] > top ? x[i] : top;
    std::vector<double> table(static_cast<std::size_t>(top) + 1);
    for (std::size_t k = 0; k < table.size(); ++k) table[k] = lnpdf(static_cast<double>(k), b, c);
    double sum = 0.0;
    for (int i = 0; i < num; ++i) sum += table[static_cast<std::size_t>(x[i])];
    return sum + edges[n / 2];
}

// BM_<name>_floor on the family's samples, at the estimates the fit finds.
inline int register_count_fit_floor(const FitFamily &f) {
    benchmark::RegisterBenchmark((std::string("BM_") + f.name + "_floor").c_str(),
                                 [f](benchmark::State &state) {
                                     const std::vector<double> &v = sample(f.dev, f.b, f.c, state.range(0));
                                     const int n = static_cast<int>(v.size());
                                     double b = 0, c = 0, logL = 0;
                                     f.fit(v.data(), n, &b, &c, &logL);
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(count_fit_floor(v.data(), n, b, c, f.lnpdf));
                                     state.SetItemsProcessed(state.iterations() * state.range(0));
                                 })
        ->RangeMultiplier(10)
        ->Range(10000, f.max_n)
        ->Unit(benchmark::kMillisecond);
    return 0;
}

}  // namespace vbench

#endif
