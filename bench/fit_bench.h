// The two benchmarks of a standard fit: the fit itself on samples of 10^4 to
// 10^6 draws of the family's own law, and the goodness of fit it ends with,
// alone, at the estimates the fit finds.  What the fit adds to the second is
// its own work: the starting values and the iteration.
#ifndef VELMORA_FIT_BENCH_H
#define VELMORA_FIT_BENCH_H

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_data.h"
#include "velmora.h"

namespace vbench {

struct FitFamily {
    const char *name;
    double (*dev)(double, double, const gsl_rng *);
    double b, c;  // the drawn law
    double (*fit)(const double *, int, double *, double *, double *);
    dist_pdf_fn pdf, lnpdf;
    dist_int_fn int_fn;
};

inline int register_fit_benchmarks(const FitFamily &f) {
    benchmark::RegisterBenchmark((std::string("BM_") + f.name + "_fit").c_str(),
                                 [f](benchmark::State &state) {
                                     const std::vector<double> &v = sample(f.dev, f.b, f.c, state.range(0));
                                     double b = 0, c = 0, logL = 0;
                                     for (auto _ : state) {
                                         double chi = f.fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL);
                                         benchmark::DoNotOptimize(chi);
                                     }
                                     state.SetItemsProcessed(state.iterations() * state.range(0));
                                 })
        ->RangeMultiplier(10)
        ->Range(10000, 1000000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_") + f.name + "_chi_sqr_adapt").c_str(),
                                 [f](benchmark::State &state) {
                                     const std::vector<double> &v = sample(f.dev, f.b, f.c, state.range(0));
                                     const int n = static_cast<int>(v.size());
                                     double b = 0, c = 0, logL = 0;
                                     f.fit(v.data(), n, &b, &c, &logL);
                                     for (auto _ : state) {
                                         double chi =
                                             chi_sqr_adapt(v.data(), n, 0, &logL, b, c, f.pdf, f.lnpdf, f.int_fn);
                                         benchmark::DoNotOptimize(chi);
                                     }
                                     state.SetItemsProcessed(state.iterations() * state.range(0));
                                 })
        ->RangeMultiplier(10)
        ->Range(10000, 1000000)
        ->Unit(benchmark::kMillisecond);
    return 0;
}

}  // namespace vbench

#endif
