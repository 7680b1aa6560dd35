// The regularised incomplete gamma functions near the mean, x = a + z sqrt(a)
// for |z| <= 3, at a = 1e2, 1e4, 1e6: the screened wrappers (which evaluate
// Temme's expansion there wherever GSL loses accuracy) against GSL's own
// functions on the same arguments (GSL's error handler off: at 1e6 its Q
// reports a failure of its large-x series for some of them).
#include <benchmark/benchmark.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_gamma.h>

#include <cmath>
#include <vector>

#include "gsl_screened.h"

namespace {

std::vector<double> near_mean(double a) {
    std::vector<double> x;
    for (int i = 0; i < 64; ++i) x.push_back(a + (-3.0 + 6.0 * i / 63.0) * std::sqrt(a));
    return x;
}

template <double (*F)(double, double)>
void run(benchmark::State &state) {
    const double a = std::pow(10.0, static_cast<double>(state.range(0)));
    const std::vector<double> xs = near_mean(a);
    gsl_error_handler_t *previous = gsl_set_error_handler_off();
    for (auto _ : state) {
        double s = 0.0;
        for (double x : xs) s += F(a, x);
        benchmark::DoNotOptimize(s);
    }
    gsl_set_error_handler(previous);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(xs.size()));
}

}  // namespace

static void BM_sf_gamma_inc_P(benchmark::State &state) { run<velmora::sf_gamma_inc_P>(state); }
static void BM_gsl_sf_gamma_inc_P(benchmark::State &state) { run<gsl_sf_gamma_inc_P>(state); }
static void BM_sf_gamma_inc_Q(benchmark::State &state) { run<velmora::sf_gamma_inc_Q>(state); }
static void BM_gsl_sf_gamma_inc_Q(benchmark::State &state) { run<gsl_sf_gamma_inc_Q>(state); }

// The argument is log10 a.
BENCHMARK(BM_sf_gamma_inc_P)->Arg(2)->Arg(4)->Arg(6);
BENCHMARK(BM_gsl_sf_gamma_inc_P)->Arg(2)->Arg(4)->Arg(6);
BENCHMARK(BM_sf_gamma_inc_Q)->Arg(2)->Arg(4)->Arg(6);
BENCHMARK(BM_gsl_sf_gamma_inc_Q)->Arg(2)->Arg(4)->Arg(6);
