// Calls whose written methods take work in proportion to an argument, at the
// sizes where that work used to run to seconds: variates of huge counts on
// both sides of the 10^4-step limit, digamma sums over huge counts, the
// negative binomial fit of a sample with huge counts, Romberg integration
// over hostile intervals and a histogram goodness of fit of 2000 bins at
// subnormal parameters.
#include <benchmark/benchmark.h>
#include <gsl/gsl_rng.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "bench_data.h"
#include "velmora.h"

namespace {

using DevFn = double (*)(double, double, const gsl_rng *);

void variate(benchmark::State &state, DevFn dev, double b, double c) {
    gsl_rng *r = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(r, 17);
    for (auto _ : state) benchmark::DoNotOptimize(dev(b, c, r));
    gsl_rng_free(r);
}

// The standard output and error streams sent to /dev/null while it lives (the
// library's bin tables and trace lines), restored after.
class Quiet {
public:
    Quiet() : out_(dup(1)), err_(dup(2)) {
        std::fflush(nullptr);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    ~Quiet() {
        std::fflush(nullptr);
        dup2(out_, 1);
        dup2(err_, 2);
        close(out_);
        close(err_);
    }
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;

private:
    int out_, err_;
};

}  // namespace

// ceil(n) trials for p > 0.01: step by step up to 10^4, drawn whole beyond.
BENCHMARK_CAPTURE(variate, binomial_1e4_trials, binomial_dev, 1e4, 0.5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(variate, binomial_10001_trials, binomial_dev, 10001, 0.5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(variate, binomial_1e9_trials, binomial_dev, 1e9, 0.5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(variate, binomial_2147483647_trials, binomial_dev, 2147483647, 0.5)->Unit(benchmark::kMicrosecond);
// Waiting gaps for p <= 0.01: about -n ln(1 - p) of them, 9950 and 10050 here.
BENCHMARK_CAPTURE(variate, binomial_gaps_9950, binomial_dev, 9.9e5, 0.01)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(variate, binomial_gaps_10050, binomial_dev, 1e6, 0.01)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(variate, binomial_gaps_1e7, binomial_dev, 2147483647, 0.005)->Unit(benchmark::kMicrosecond);
// ceil(b)/c expected trials: step by step up to 10^4, the gamma-Poisson mixture beyond.
BENCHMARK_CAPTURE(variate, negbinom_1e4_trials, negbinom_dev, 5000, 0.5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(variate, negbinom_10002_trials, negbinom_dev, 5001, 0.5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(variate, negbinom_2e9_trials, negbinom_dev, 1e9, 0.5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(variate, negbinom_1e15_trials, negbinom_dev, 1e-10, 1e-15)->Unit(benchmark::kMicrosecond);

// Sums of m terms: as written up to 10^4 terms, in constant time beyond.
static void BM_psigamma_sums(benchmark::State &state) {
    const int m = static_cast<int>(state.range(0));
    double s1 = 0, s2 = 0;
    for (auto _ : state) {
        psigamma_sums(m, m + 0.5, &s1, &s2);
        benchmark::DoNotOptimize(s1 + s2);
    }
}
BENCHMARK(BM_psigamma_sums)->Arg(10000)->Arg(10001)->Arg(2147483647)->Unit(benchmark::kMicrosecond);

// The negative binomial fit of 10^4 draws of (3, 0.4) with one datum replaced
// by a huge count.
static void BM_negbinom_fit_one_huge_count(benchmark::State &state) {
    std::vector<double> v = vbench::sample(negbinom_dev, 3, 0.4, 10000);
    v[17] = static_cast<double>(state.range(0));
    double b = 0, c = 0, logL = 0;
    for (auto _ : state) benchmark::DoNotOptimize(negbinom_fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL));
}
BENCHMARK(BM_negbinom_fit_one_huge_count)->Arg(100)->Arg(100000000)->Arg(2147483647)->Unit(benchmark::kMillisecond);

// Romberg integration at its level bound: an interval beyond which the
// density's cosines are no longer smooth, and a narrow von Mises density
// over the whole circle.
static void BM_vonmises_int_hostile_interval(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(vonmises_int(1e300, -1, 0, 0.5));
}
BENCHMARK(BM_vonmises_int_hostile_interval)->Unit(benchmark::kMillisecond);
static void BM_vonmises_int_whole_circle_kappa_1e6(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(vonmises_int(0, 6.283185307179586, 1, 1e6));
}
BENCHMARK(BM_vonmises_int_whole_circle_kappa_1e6)->Unit(benchmark::kMillisecond);

// chi_sqr_hist of 2000 bins (one every 0.015811 from -15.8) with the negative
// binomial law at r = 1e300 and the smallest subnormal p.
static void BM_chi_sqr_hist_2000_bins_subnormal(benchmark::State &state) {
    std::vector<double> xbin(2000), counts(2000, 1.0);
    for (int i = 0; i < 2000; ++i) xbin[i] = (i - 1000) * 0.015811;
    double logL = 0;
    const Quiet quiet;
    for (auto _ : state)
        benchmark::DoNotOptimize(chi_sqr_hist(xbin.data(), counts.data(), 2000, &logL, 1e300,
                                              4.9406564584124654e-324, negbinom_pdf, negbinom_lnpdf, negbinom_int));
}
BENCHMARK(BM_chi_sqr_hist_2000_bins_subnormal)->Unit(benchmark::kMillisecond);
