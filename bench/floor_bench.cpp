// Every standard fit against its floor: the least work any fit of the family
// must do on a sample, which is one pass of log densities at the estimates
// (the family's log density with its parameter-only terms taken once, summed
// as the fits sum it, through the table of distinct counts for the two
// discrete families) plus the selection of the edges of the equal-count bins.
// The bin probabilities are not part of the floor.
//
// For each family and size the floor and the fit run by turns on the same
// sample of the family's own law, and the run ends with a table of their
// ratio, velmora/floor, from the fastest run of each:
//
//   floor_bench [--floor_max_n=10000000] [benchmark options]
//
// Sizes run from 10^4 to 10^6 by default, by factors of 10 up to
// --floor_max_n.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gsl/gsl_rng.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "count_table.h"
#include "goodness_of_fit.h"
#include "sorting.h"
#include "velmora.h"

namespace {

using FitFn = double (*)(const double *, int, double *, double *, double *);
using DevFn = double (*)(double, double, const gsl_rng *);
using FloorLogLik = double (*)(const double *, int, double, double);

constexpr double kLn2 = 0.6931471805599453;
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

double ln_beta(double a, double b) { return std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b); }

// ---- The families' log densities, parameter-only terms taken once ------------

struct Beta {
    double b1, c1, lb;
    Beta(double b, double c) : b1(b - 1), c1(c - 1), lb(ln_beta(b, c)) {}
    double operator()(double x) const {
        if (x < 0 || x >= 1) return -INFINITY;
        return b1 * std::log(x) - lb + c1 * std::log(1 - x);
    }
};
struct Betaprime {
    double b1, mbc, lb;
    Betaprime(double b, double c) : b1(b - 1), mbc(-b - c), lb(ln_beta(b, c)) {}
    double operator()(double x) const {
        if (x < 0) return -INFINITY;
        return b1 * std::log(x) - lb + mbc * std::log(1 + x);
    }
};
struct Betasym {
    double norm, b1;
    Betasym(double b, double) : norm(std::lgamma(2 * b) - 2 * std::lgamma(b)), b1(b - 1) {}
    double operator()(double x) const {
        if (x < 0 || x > 1) return -INFINITY;
        return norm + b1 * std::log(x - x * x);
    }
};
struct Binomial {
    double n, lg, lp, lq;
    Binomial(double b, double c) : n(b), lg(std::lgamma(b + 1)), lp(std::log(c)), lq(std::log(1 - c)) {}
    double operator()(double x) const {
        if (x > n) return -INFINITY;
        if (x == 0) return n * lq;
        return lg - std::lgamma(n - x + 1) - std::lgamma(x + 1) + x * lp + (n - x) * lq;
    }
};
struct Cauchy {
    double b, c, head;
    Cauchy(double b_, double c_) : b(b_), c(c_), head(-std::log(kPi * c_)) {}
    double operator()(double x) const {
        const double t = (x - b) / c;
        return head - std::log(t * t + 1);
    }
};
struct Chi {
    double b1, tail;
    Chi(double b, double) : b1(b - 1), tail((0.5 * b - 1) * kLn2 + std::lgamma(0.5 * b)) {}
    double operator()(double x) const { return b1 * std::log(x) - 0.5 * x * x - tail; }
};
struct Chisqr {
    double h1, tail;
    Chisqr(double b, double) : h1(0.5 * b - 1), tail(0.5 * b * kLn2 + std::lgamma(0.5 * b)) {}
    double operator()(double x) const { return h1 * std::log(x) - 0.5 * x - tail; }
};
struct Chisqrgen {
    double c, h1, tail;
    Chisqrgen(double b, double c_)
        : c(c_), h1(0.5 * b - 1), tail(0.5 * b * kLn2 + std::lgamma(0.5 * b) + std::log(c_)) {}
    double operator()(double x) const { return h1 * std::log(x / c) - 0.5 * x / c - tail; }
};
struct EVD {
    double b, c, lc;
    EVD(double b_, double c_) : b(b_), c(c_), lc(std::log(c_)) {}
    double operator()(double x) const {
        const double a = -c * (x - b);
        return lc + a - std::exp(a);
    }
};
struct Exp {
    double b, lb;
    Exp(double b_, double) : b(b_), lb(std::log(b_)) {}
    double operator()(double x) const { return -x / b - lb; }
};
struct Gamma {
    double b, c1, tail;
    Gamma(double b_, double c) : b(b_), c1(c - 1), tail(std::log(b_) + std::lgamma(c)) {}
    double operator()(double x) const {
        if (0 > x) return 0.0;
        return c1 * std::log(x / b) - x / b - tail;
    }
};
struct Invchisqr {
    double power, tail;
    Invchisqr(double b, double) : power(-0.5 * b - 1), tail(0.5 * b * kLn2 + std::lgamma(0.5 * b)) {}
    double operator()(double x) const { return power * std::log(x) - 0.5 / x - tail; }
};
struct Invgamma {
    double b, c1, head;
    Invgamma(double b_, double c) : b(b_), c1(c + 1), head(c * std::log(b_) - std::lgamma(c)) {}
    double operator()(double x) const {
        if (0 >= x) return -INFINITY;
        return head - c1 * std::log(x) - b / x;
    }
};
struct Invgauss {
    double b, c, two_bb;
    Invgauss(double b_, double c_) : b(b_), c(c_), two_bb(2 * b_ * b_) {}
    double operator()(double x) const {
        return -c * (x - b) * (x - b) / (two_bb * x) + 0.5 * std::log(c / (x * x * x * kTwoPi));
    }
};
struct Laplace {
    double b, c, l2c;
    Laplace(double b_, double c_) : b(b_), c(c_), l2c(std::log(2 * c_)) {}
    double operator()(double x) const { return -std::fabs(x - b) / c - l2c; }
};
struct Logistic {
    double b, c;
    Logistic(double b_, double c_) : b(b_), c(c_) {}
    double operator()(double x) const {
        const double e = std::exp((x - b) / c);
        return std::log(e / ((1 + e) * ((1 + e) * c)));
    }
};
struct Lognormal {
    double b, c, ac;
    Lognormal(double b_, double c_) : b(b_), c(c_), ac(std::fabs(c_)) {}
    double operator()(double x) const {
        const double t = (std::log(x) - b) / c;
        return -std::log(ac * x) - 0.9189385332046727 - t * t / 2.0;
    }
};
struct Maxwell {
    double head, half_b;
    Maxwell(double b, double) : head(1.5 * std::log(b) - 0.2257913526447274), half_b(0.5 * b) {}
    double operator()(double x) const { return head + 2 * std::log(x) - half_b * x * x; }
};
struct Negbinom {
    double r, lgr, rlp, lq;
    Negbinom(double b, double c) : r(b), lgr(std::lgamma(b)), rlp(b * std::log(c)), lq(std::log(1 - c)) {}
    double operator()(double x) const { return std::lgamma(r + x) - lgr - std::lgamma(x + 1) + rlp + x * lq; }
};
struct Normal {
    double b, two_c, head;
    Normal(double b_, double c) : b(b_), two_c(2 * c), head(-0.5 * std::log(kTwoPi * c)) {}
    double operator()(double x) const { return head - (x - b) * (x - b) / two_c; }
};
struct Pareto {
    double head, c1;
    Pareto(double b, double c) : head(std::log(c) + c * std::log(b)), c1(c + 1) {}
    double operator()(double x) const { return x == 0 ? head : head - c1 * std::log(x); }
};
struct Rayleigh {
    double b;
    Rayleigh(double b_, double) : b(b_) {}
    double operator()(double x) const {
        const double t = x / b;
        return std::log(t / b) - 0.5 * t * t;
    }
};
struct Recinvgauss {
    double cb, hc, bb;
    Recinvgauss(double b, double c) : cb(c / b), hc(0.5 * c), bb(b * b) {}
    double operator()(double y) const { return cb - hc * y - hc / (bb * y) + 0.5 * std::log(hc / (kPi * y)); }
};
struct Uniform {
    double v;
    Uniform(double b, double c) : v(-std::log(c - b)) {}
    double operator()(double) const { return v; }
};
struct Vonmises {
    double mu, kappa, tail;
    Vonmises(double b, double c) : mu(b), kappa(c), tail(1.8378770664093453 + std::log(std::cyl_bessel_i(0.0, c))) {}
    double operator()(double x) const { return std::cos(x - mu) * kappa - tail; }
};
struct Weibull {
    double b, c, head, c1;
    Weibull(double b_, double c_) : b(b_), c(c_), head(std::log(c_ / b_)), c1(c_ - 1) {}
    double operator()(double x) const {
        const double t = x / b;
        return head + c1 * std::log(t) - std::pow(t, c);
    }
};

// The floor's pass of log densities, as the fits sum them.
template <class Density>
double summed(const double *x, int n, double b, double c) {
    return velmora::log_likelihood(Density(b, c), x, n);
}
// The same for counts: each distinct count's log density once, then the sum.
template <class Density>
double tabulated(const double *x, int n, double b, double c) {
    const velmora::CountIndex index(x, n);
    const auto table = velmora::tabulate(index, Density(b, c));
    return velmora::log_likelihood_at([&](int i) { return table.at(index.position(i), x[i]); }, n);
}

struct Family {
    const char *name;
    DevFn dev;
    double b, c;  // the drawn law
    FitFn fit;
    dist_pdf_fn lnpdf;
    FloorLogLik floor;
};

const Family kFamilies[] = {
    {"beta", beta_dev, 2.5, 4.0, beta_fit, beta_lnpdf, summed<Beta>},
    {"betaprime", betaprime_dev, 3.0, 5.0, betaprime_fit, betaprime_lnpdf, summed<Betaprime>},
    {"betasym", betasym_dev, 2.5, 0.0, betasym_fit, betasym_lnpdf, summed<Betasym>},
    {"binomial", binomial_dev, 20.0, 0.3, binomial_fit, binomial_lnpdf, tabulated<Binomial>},
    {"cauchy", cauchy_dev, 1.0, 0.5, cauchy_fit, cauchy_lnpdf, summed<Cauchy>},
    {"chi", chi_dev, 3.0, 0.0, chi_fit, chi_lnpdf, summed<Chi>},
    {"chisqr", chisqr_dev, 5.0, 0.0, chisqr_fit, chisqr_lnpdf, summed<Chisqr>},
    {"chisqrgen", chisqrgen_dev, 5.0, 2.0, chisqrgen_fit, chisqrgen_lnpdf, summed<Chisqrgen>},
    {"EVD", EVD_dev, 1.0, 2.0, EVD_fit, EVD_lnpdf, summed<EVD>},
    {"exp", exp_dev, 2.0, 0.0, exp_fit, exp_lnpdf, summed<Exp>},
    {"gamma", gamma_dev, 3.0, 2.5, gamma_fit, gamma_lnpdf, summed<Gamma>},
    {"invchisqr", invchisqr_dev, 6.0, 0.0, invchisqr_fit, invchisqr_lnpdf, summed<Invchisqr>},
    {"invgamma", invgamma_dev, 2.0, 3.0, invgamma_fit, invgamma_lnpdf, summed<Invgamma>},
    {"invgauss", invgauss_dev, 1.5, 2.0, invgauss_fit, invgauss_lnpdf, summed<Invgauss>},
    {"laplace", laplace_dev, 1.0, 2.0, laplace_fit, laplace_lnpdf, summed<Laplace>},
    {"logistic", logistic_dev, 1.0, 0.5, logistic_fit, logistic_lnpdf, summed<Logistic>},
    {"lognormal", lognormal_dev, 0.5, 0.8, lognormal_fit, lognormal_lnpdf, summed<Lognormal>},
    {"maxwell", maxwell_dev, 0.5, 0.0, maxwell_fit, maxwell_lnpdf, summed<Maxwell>},
    {"negbinom", negbinom_dev, 40.0, 0.5, negbinom_fit, negbinom_lnpdf, tabulated<Negbinom>},
    {"normal", normal_dev, 1.0, 4.0, normal_fit, normal_lnpdf, summed<Normal>},
    {"pareto", pareto_dev, 2.0, 3.0, pareto_fit, pareto_lnpdf, summed<Pareto>},
    {"rayleigh", rayleigh_dev, 2.0, 0.0, rayleigh_fit, rayleigh_lnpdf, summed<Rayleigh>},
    {"recinvgauss", recinvgauss_dev, 1.5, 2.0, recinvgauss_fit, recinvgauss_lnpdf, summed<Recinvgauss>},
    {"rice", rice_dev, 2.0, 1.0, rice_fit, rice_lnpdf, summed<Normal>},
    {"uniform", uniform_dev, -1.0, 3.0, uniform_fit, uniform_lnpdf, summed<Uniform>},
    {"vonmises", vonmises_dev, 1.0, 2.0, vonmises_fit, vonmises_lnpdf, summed<Vonmises>},
    {"weibull", weibull_dev, 2.0, 1.7, weibull_fit, weibull_lnpdf, summed<Weibull>},
};

// The standard output sent to /dev/null while a fit runs (some fits print
// on every call), restored afterwards.
class Quiet {
public:
    Quiet() : saved_(-1) {
        std::fflush(nullptr);
        saved_ = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~Quiet() {
        std::fflush(nullptr);
        dup2(saved_, 1);
        close(saved_);
    }
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;

private:
    int saved_;
};

// The sample of one family and size, with the fit's estimates on it: only
// the latest is kept (the floor and the fit of one size run one after the
// other), so that samples of 10^7 values do not pile up.
struct Sample {
    const Family *family = nullptr;
    long n = 0;
    std::vector<double> x;
    double b = 0, c = 0;
};

const Sample &sample_of(const Family &f, long n) {
    static Sample s;
    if (s.family == &f && s.n == n) return s;
    s.family = &f;
    s.n = n;
    s.x.assign(static_cast<std::size_t>(n), 0.0);
    gsl_rng *r = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(r, 20261220);
    for (double &v : s.x) v = f.dev(f.b, f.c, r);
    gsl_rng_free(r);
    double logL = 0;
    s.c = 0;
    {
        Quiet quiet;
        f.fit(s.x.data(), static_cast<int>(n), &s.b, &s.c, &logL);
    }
    // The floor's log densities are those of the family.
    const double floor = f.floor(s.x.data(), static_cast<int>(n), s.b, s.c);
    const double ref = dist_logL(f.lnpdf, s.b, s.c, s.x.data(), static_cast<int>(n));
    if (!(std::fabs(floor - ref) <= 1e-9 * std::fabs(ref)))
        std::fprintf(stderr, "floor_bench: the floor's log-likelihood of %s is %.17g, dist_logL gives %.17g\n", f.name,
                     floor, ref);
    return s;
}

// The edges of the floor(sqrt(n)) equal-count bins, as the goodness of fit
// selects them.
void select_edges(const std::vector<double> &x, std::vector<std::size_t> &ranks, std::vector<double> &edges) {
    const std::size_t num = x.size();
    const std::size_t nb = static_cast<std::size_t>(std::floor(std::sqrt(static_cast<double>(num))));
    ranks.resize(nb + 1);
    edges.resize(nb + 1);
    for (std::size_t i = 0; i < nb; ++i) ranks[i] = i * nb;
    ranks[nb] = num - 1;
    velmora::order_statistics(x.data(), num, ranks.data(), nb + 1, edges.data());
}

// One iteration runs the floor and then the fit on the same sample, each
// timed on its own; the counters are the fastest of each over the
// iterations, which a busy machine disturbs least, and their ratio.
void run_pair(benchmark::State &state, const Family *f) {
    const Sample &s = sample_of(*f, state.range(0));
    const int n = static_cast<int>(s.n);
    std::vector<std::size_t> ranks;
    std::vector<double> edges;
    double floor_s = INFINITY, fit_s = INFINITY;
    Quiet quiet;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        double logL = f->floor(s.x.data(), n, s.b, s.c);
        select_edges(s.x, ranks, edges);
        benchmark::DoNotOptimize(logL);
        benchmark::DoNotOptimize(edges.data());
        const auto t1 = std::chrono::steady_clock::now();
        double b = 0, c = 0;
        double chi = f->fit(s.x.data(), n, &b, &c, &logL);
        benchmark::DoNotOptimize(chi);
        const auto t2 = std::chrono::steady_clock::now();
        floor_s = std::min(floor_s, std::chrono::duration<double>(t1 - t0).count());
        fit_s = std::min(fit_s, std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["floor_ms"] = floor_s * 1e3;
    state.counters["fit_ms"] = fit_s * 1e3;
    state.counters["fit/floor"] = fit_s / floor_s;
}

// The console report, and the fastest floor and fit it saw for each family
// and size (over the repetitions, if there are several).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_Color : OO_None) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            Best &b = best_[r.run_name.function_name + "/" + r.run_name.args];
            b.floor_ms = std::min(b.floor_ms, r.counters.at("floor_ms").value);
            b.fit_ms = std::min(b.fit_ms, r.counters.at("fit_ms").value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Best {
        double floor_ms = INFINITY, fit_ms = INFINITY;
    };
    const Best *best(const std::string &name) const {
        auto it = best_.find(name);
        return it == best_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Best> best_;
};

}  // namespace

int main(int argc, char **argv) {
    long max_n = 1000000;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--floor_max_n=", 14) == 0)
            max_n = std::atol(argv[i] + 14);
        else
            args.push_back(argv[i]);
    }
    std::vector<long> sizes;
    for (long n = 10000; n <= max_n; n *= 10) sizes.push_back(n);
    for (const Family &f : kFamilies)
        for (long n : sizes)
            benchmark::RegisterBenchmark((std::string("floor_and_fit/") + f.name).c_str(), run_pair, &f)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond);
    int nargs = static_cast<int>(args.size());
    benchmark::Initialize(&nargs, args.data());
    if (benchmark::ReportUnrecognizedArguments(nargs, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-12s %9s %10s %10s %11s\n", "family", "n", "fit ms", "floor ms", "fit/floor");
    for (const Family &f : kFamilies)
        for (long n : sizes) {
            const RatioReporter::Best *b = reporter.best(std::string("floor_and_fit/") + f.name + "/" + std::to_string(n));
            if (b == nullptr) continue;
            std::printf("%-12s %9ld %10.3f %10.3f %10.2fx\n", f.name, n, b->fit_ms, b->floor_ms, b->fit_ms / b->floor_ms);
        }
    benchmark::Shutdown();
    return 0;
}
