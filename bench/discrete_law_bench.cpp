// The binomial and negative binomial masses and distribution functions near
// the mean, x = mean + z sd for |z| <= 3, from 99 trials (the written
// formulas) to 1e12 (the saddle-point form, and the incomplete beta
// function's continued fraction with its prefactor), against the written
// formula's GSL incomplete beta function on the same arguments (GSL's error
// handler off: at large shapes it reports failures).
#include <benchmark/benchmark.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_gamma.h>

#include <cmath>
#include <vector>

#include "velmora.h"

namespace {

constexpr double kP = 0.3;

// Counts near the mean of the binomial law with n trials (or of the
// negative binomial law with r = n (1 - p) successes, whose mean is n p).
std::vector<double> near_mean(double n, double sd) {
    std::vector<double> x;
    for (int i = 0; i < 64; ++i) x.push_back(std::round(n * kP + (-3.0 + 6.0 * i / 63.0) * sd));
    return x;
}

double gsl_binomial_cdf(double x, double n, double p) { return gsl_sf_beta_inc(n - x, x + 1, 1 - p); }
double gsl_negbinom_cdf(double x, double r, double p) { return gsl_sf_beta_inc(r, x + 1, p); }

template <double (*F)(double, double, double), bool kNegbinom>
void run(benchmark::State &state) {
    const double n = state.range(0) == 2 ? 99.0 : std::pow(10.0, static_cast<double>(state.range(0)));
    // The negative binomial with mean n p: r (1 - p') / p' = n p at p' = 1 - p.
    const double b = kNegbinom ? n * (1 - kP) : n, c = kNegbinom ? 1 - kP : kP;
    const std::vector<double> xs = near_mean(n, std::sqrt(kNegbinom ? n * kP / (1 - kP) : n * kP * (1 - kP)));
    gsl_error_handler_t *previous = gsl_set_error_handler_off();
    for (auto _ : state) {
        double s = 0.0;
        for (double x : xs) s += F(x, b, c);
        benchmark::DoNotOptimize(s);
    }
    gsl_set_error_handler(previous);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(xs.size()));
}

}  // namespace

static void BM_binomial_pdf(benchmark::State &state) { run<binomial_pdf, false>(state); }
static void BM_binomial_cdf(benchmark::State &state) { run<binomial_cdf, false>(state); }
static void BM_gsl_binomial_cdf(benchmark::State &state) { run<gsl_binomial_cdf, false>(state); }
static void BM_negbinom_pdf(benchmark::State &state) { run<negbinom_pdf, true>(state); }
static void BM_negbinom_cdf(benchmark::State &state) { run<negbinom_cdf, true>(state); }
static void BM_gsl_negbinom_cdf(benchmark::State &state) { run<gsl_negbinom_cdf, true>(state); }

// The argument is log10 n (2: 99 trials, below the switch).
BENCHMARK(BM_binomial_pdf)->Arg(2)->Arg(3)->Arg(6)->Arg(9)->Arg(12);
BENCHMARK(BM_binomial_cdf)->Arg(2)->Arg(3)->Arg(6)->Arg(9)->Arg(12);
BENCHMARK(BM_gsl_binomial_cdf)->Arg(2)->Arg(3)->Arg(6)->Arg(9)->Arg(12);
BENCHMARK(BM_negbinom_pdf)->Arg(2)->Arg(3)->Arg(6)->Arg(9)->Arg(12);
BENCHMARK(BM_negbinom_cdf)->Arg(2)->Arg(3)->Arg(6)->Arg(9)->Arg(12);
BENCHMARK(BM_gsl_negbinom_cdf)->Arg(2)->Arg(3)->Arg(6)->Arg(9)->Arg(12);
