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

using FitFn = double (*)(const double *, int, double *, double *, double *);
using DevFn = double (*)(double, double, const gsl_rng *);

struct FitFamily {
    const char *name;
    DevFn dev;
    double b, c;  // the drawn law
    FitFn fit;
    dist_pdf_fn pdf, lnpdf;
    dist_int_fn int_fn;
    long max_n = 1000000;  // the largest sample
};

// One fit alone, registered as `bench_name`, on samples of min_n to max_n
// draws of dev(b, c).
inline int register_fit_benchmark(const std::string &bench_name, FitFn fit, DevFn dev, double b0, double c0,
                                  long min_n = 10000, long max_n = 1000000) {
    benchmark::RegisterBenchmark(bench_name.c_str(),
                                 [=](benchmark::State &state) {
                                     const std::vector<double> &v = sample(dev, b0, c0, state.range(0));
                                     double b = 0, c = 0, logL = 0;
                                     for (auto _ : state) {
                                         double chi = fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL);
                                         benchmark::DoNotOptimize(chi);
                                     }
                                     state.SetItemsProcessed(state.iterations() * state.range(0));
                                 })
        ->RangeMultiplier(10)
        ->Range(min_n, max_n)
        ->Unit(benchmark::kMillisecond);
    return 0;
}

// BM_<name>_fit and BM_<name>_chi_sqr_adapt.
inline int register_fit_benchmarks(const FitFamily &f) {
    register_fit_benchmark(std::string("BM_") + f.name + "_fit", f.fit, f.dev, f.b, f.c, 10000, f.max_n);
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
        ->Range(10000, f.max_n)
        ->Unit(benchmark::kMillisecond);
    return 0;
}

}  // namespace vbench

#endif
