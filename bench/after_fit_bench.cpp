// What follows a fit, measured against its floor: the EDF statistics against
// one sort plus one pass of the distribution function, and the parametric
// bootstrap on 1 to 8 threads (the replicates split into equal ranges).
#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

#include "bench_data.h"
#include "sorting.h"
#include "velmora.h"

namespace {

double lower(double x, double b, double c) { return gamma_P(x, b, c); }
double upper(double x, double b, double c) { return gamma_Q(x, b, c); }

}  // namespace

static void BM_edf_statistics(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(gamma_dev, 2.0, 1.5, state.range(0));
    double s[3];
    for (auto _ : state) {
        edf_statistics(v.data(), static_cast<int>(v.size()), 2.0, 1.5, lower, upper, s);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_edf_statistics)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

// The floor: a sorted copy and one tail per datum, the lower one in the
// lower half and the upper one in the upper half (the upper tail of the
// gamma law costs several times the lower there).
static void BM_edf_floor(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(gamma_dev, 2.0, 1.5, state.range(0));
    std::vector<double> work(v.size());
    for (auto _ : state) {
        std::memcpy(work.data(), v.data(), v.size() * sizeof(double));
        velmora::sort_ascending(work.data(), work.size());
        double sum = 0.0;
        const std::size_t half = work.size() / 2;
        for (std::size_t i = 0; i < work.size(); ++i)
            sum += i < half ? lower(work[i], 2.0, 1.5) : upper(work[i], 2.0, 1.5);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_edf_floor)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

// 256 replicates of 1000 gamma values, fitted and tested, on state.range(0)
// threads.
static void BM_edf_bootstrap(benchmark::State &state) {
    const int threads = static_cast<int>(state.range(0));
    constexpr int kReplicates = 256, kNum = 1000;
    std::vector<double> stats(3 * kReplicates);
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                const int first = t * kReplicates / threads, last = (t + 1) * kReplicates / threads;
                edf_bootstrap(kNum, 2.0, 1.5, gamma_dev, gamma_fit, lower, upper, 1, first, last - first,
                              stats.data() + 3 * first);
            });
        for (std::thread &th : pool) th.join();
        benchmark::DoNotOptimize(stats.data());
    }
    state.SetItemsProcessed(state.iterations() * kReplicates);
}
BENCHMARK(BM_edf_bootstrap)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
