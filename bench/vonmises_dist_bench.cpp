// The von Mises fit against the goodness of fit it ends with: the fit adds
// one pass for the sums of the angles and one sin/cos pass per distinct
// Newton iterate of the mean direction; the log-likelihood reuses the
// cosines of the final direction.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_data.h"
#include "velmora.h"

namespace {
constexpr double kDirection = 1.0, kConcentration = 2.0;
}

static void BM_vonmises_fit(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(vonmises_dev, kDirection, kConcentration, state.range(0));
    double b = 0, c = 0, logL = 0;
    for (auto _ : state) {
        double chi = vonmises_fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_vonmises_fit)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

// The goodness of fit alone, at the estimates vonmises_fit finds.
static void BM_vonmises_chi_sqr_adapt(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(vonmises_dev, kDirection, kConcentration, state.range(0));
    const int n = static_cast<int>(v.size());
    double b = 0, c = 0, logL = 0;
    vonmises_fit(v.data(), n, &b, &c, &logL);
    for (auto _ : state) {
        double chi = chi_sqr_adapt(v.data(), n, 0, &logL, b, c, vonmises_pdf, vonmises_lnpdf, vonmises_int);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_vonmises_chi_sqr_adapt)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
