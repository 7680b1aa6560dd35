// The cost of the tails and quantiles: X_P and X_Q at points across both
// tails, and X_quantile and X_quantile_upper at probabilities from 1e-300 to
// 1/2, for families with closed-form inverses (normal, Weibull) and for ones
// the root finder inverts (gamma, beta, inverse Gaussian, binomial).  Items
// are single calls, so the ratio of a family's two rates is the cost of a
// quantile in tail evaluations.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "velmora.h"

namespace {

struct Family {
    const char *name;
    dist_pdf_fn P, Q, quantile, quantile_upper;
    double b, c;
};

const Family kFamilies[] = {
    {"normal", normal_P, normal_Q, normal_quantile, normal_quantile_upper, 0.0, 1.0},
    {"weibull", weibull_P, weibull_Q, weibull_quantile, weibull_quantile_upper, 2.0, 1.5},
    {"gamma", gamma_P, gamma_Q, gamma_quantile, gamma_quantile_upper, 2.0, 3.7},
    {"beta", beta_P, beta_Q, beta_quantile, beta_quantile_upper, 2.0, 3.0},
    {"invgauss", invgauss_P, invgauss_Q, invgauss_quantile, invgauss_quantile_upper, 1.0, 2.0},
    {"binomial", binomial_P, binomial_Q, binomial_quantile, binomial_quantile_upper, 1000.0, 0.3},
    // The incomplete beta families at ordinary and at large shapes.
    {"beta-mid", beta_P, beta_Q, beta_quantile, beta_quantile_upper, 20.0, 30.0},
    {"beta-large", beta_P, beta_Q, beta_quantile, beta_quantile_upper, 2e4, 3e4},
    {"binomial-small", binomial_P, binomial_Q, binomial_quantile, binomial_quantile_upper, 20.0, 0.3},
    {"binomial-large", binomial_P, binomial_Q, binomial_quantile, binomial_quantile_upper, 1e6, 0.5},
    {"negbinom", negbinom_P, negbinom_Q, negbinom_quantile, negbinom_quantile_upper, 3.0, 0.4},
    {"negbinom-large", negbinom_P, negbinom_Q, negbinom_quantile, negbinom_quantile_upper, 1e5, 0.01},
};

const double kProbabilities[] = {1e-300, 1e-100, 1e-20, 1e-5, 0.01, 0.2, 0.5};

void tails(benchmark::State &state, const Family &f) {
    std::vector<double> xs;
    for (double p : kProbabilities) {
        xs.push_back(f.quantile(p, f.b, f.c));
        xs.push_back(f.quantile_upper(p, f.b, f.c));
    }
    for (auto _ : state)
        for (double x : xs) {
            benchmark::DoNotOptimize(f.P(x, f.b, f.c));
            benchmark::DoNotOptimize(f.Q(x, f.b, f.c));
        }
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<long>(xs.size()));
}

void quantiles(benchmark::State &state, const Family &f) {
    for (auto _ : state)
        for (double p : kProbabilities) {
            benchmark::DoNotOptimize(f.quantile(p, f.b, f.c));
            benchmark::DoNotOptimize(f.quantile_upper(p, f.b, f.c));
        }
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<long>(sizeof kProbabilities / sizeof(double)));
}

const int registered = [] {
    for (const Family &f : kFamilies) {
        benchmark::RegisterBenchmark((std::string(f.name) + "/tails").c_str(), tails, f);
        benchmark::RegisterBenchmark((std::string(f.name) + "/quantiles").c_str(), quantiles, f);
    }
    return 0;
}();

}  // namespace
