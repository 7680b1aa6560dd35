// The closed-form normal fit: the mean, one pass for the variance, then the
// goodness of fit.  The Rice fit is the same code.
#include "fit_bench.h"

static void BM_normal_fit(benchmark::State &state) { vbench::time_fit(state, normal_fit, normal_dev, 1.0, 4.0); }
BENCHMARK(BM_normal_fit)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond);

// The goodness of fit alone, at the law the sample was drawn from.
static void BM_normal_chi_sqr_adapt(benchmark::State &state) {
    const std::vector<double> &v = vbench::sample(normal_dev, 1.0, 4.0, state.range(0));
    double logL = 0;
    for (auto _ : state) {
        double chi = chi_sqr_adapt(v.data(), static_cast<int>(v.size()), 0, &logL, 1.0, 4.0, normal_pdf, normal_lnpdf,
                                   normal_int);
        benchmark::DoNotOptimize(chi);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_normal_chi_sqr_adapt)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMillisecond);
