#include "fitting.h"

#include <algorithm>
#include <cfloat>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <thread>

#include "velmora.h"

namespace vfit {

namespace {

bool is_rejection(double result) {
    for (std::size_t i = 0; i < kRejectionResultCount; ++i)
        if (result == kRejectionResults[i]) return true;
    return false;
}

// The library's messages about data a fit refuses, in the words of the
// rows: "gamma distributed data must be > 0.0" (or "min data = -1; Pareto
// distributed data must be > 0.0") reads "values must be > 0".
std::string data_reason(const std::string &message) {
    if (message.empty()) return "the library rejected the values";
    struct Words {
        const char *said, *reason;
    };
    static const Words kWords[] = {
        {"data must be >= 0.0 && <= 1.0", "values must lie in [0, 1]"},
        {"data must be >= 0.0", "values must be >= 0"},
        {"data must be > 0", "values must be > 0"},
        {"data must be finite", "values must be finite"},
        {"too similar to fit", "values are too similar to fit"},
        {"at least 2 data", "at least 2 values are needed"},
        {"variance of the rounded data does not exceed",
         "no finite estimate: the variance does not exceed the mean, as a negative binomial law's does"},
    };
    for (const Words &w : kWords)
        if (message.find(w.said) != std::string::npos) return w.reason;
    return message;
}

// Why a fit with finite parameters has no finite log-likelihood: the first
// value where the density is not finite and positive, told apart by where
// it lies -- on the support's edge (the density is positive just inside)
// with an infinite or a zero density there, or outside the support.
std::string likelihood_reason(const std::vector<double> &values, const FitRow &r) {
    const Family &f = *r.family;
    for (double x : values) {
        const double p = f.pdf(x, r.b, r.c);
        if (p > 0 && p < INFINITY) continue;
        // Just inside an edge the density may still round to 0 (that of the
        // inverse chi-square vanishes like exp(-1/x) at 0): steps of up to
        // 1e-3 are tried at 0, the common edge, of 1e-9 x elsewhere.
        bool edge = false;
        for (double step : {0.0, 1e-12, 1e-9, 1e-6, 1e-3}) {
            if (x != 0 && step > 1e-9) break;
            const double d = step * std::max(std::fabs(x), 1.0);
            const double up = step == 0 ? std::nextafter(x, INFINITY) : x + d;
            const double down = step == 0 ? std::nextafter(x, -INFINITY) : x - d;
            edge = edge || f.pdf(up, r.b, r.c) > 0 || f.pdf(down, r.b, r.c) > 0;
        }
        char at[40];
        std::snprintf(at, sizeof at, "%.6g", x);
        if (p == INFINITY)
            return std::string("infinite likelihood: a value lies on the edge of the support (") + at +
                   "), where the density is infinite";
        if (edge)
            return std::string("zero likelihood: a value lies on the edge of the support (") + at +
                   "), where the density is 0";
        return std::string("zero likelihood: a value lies outside the support (") + at + ")";
    }
    return "no finite estimate";
}

// Values this far from zero compared with their spread strain fits that
// work on the values themselves (powers, exponentials, logarithms of ratios).
constexpr double kFarFromZero = 100.0;

void judge(const std::vector<double> &values, const SampleSummary &s, const Heard &heard, FitRow *r) {
    const Family &f = *r->family;
    const bool params_finite =
        (f.b_name == nullptr || std::isfinite(r->b)) && (f.c_name == nullptr || std::isfinite(r->c));
    auto failed = [&] {
        return heard.no_convergence || (params_finite && f.converged != nullptr &&
                                        !f.converged(values.data(), static_cast<int>(values.size()), s, r->b, r->c));
    };
    // A fit that gives up with a failure line returns the rejection value as
    // well (its estimates are then NaN, as for any rejected fit).
    if (r->rejected && !heard.no_convergence) {
        r->reason = data_reason(heard.message);
    } else if (params_finite && r->logL == -INFINITY) {
        r->reason = likelihood_reason(values, *r);
    } else if (s.distinct < f.k) {
        // Rounding alone moves such estimates off infinity.
        r->reason = "no finite estimate: " + std::to_string(s.distinct) + " distinct value" +
                    (s.distinct == 1 ? "" : "s") + " cannot fix " + std::to_string(f.k) + " parameters";
    } else if (failed()) {
        r->reason = "did not converge";
        if (std::fabs(s.mean) > kFarFromZero * std::sqrt(s.variance))
            r->reason += "; the values are far from zero compared with their spread";
    } else if (params_finite && !std::isfinite(r->logL)) {
        r->reason = likelihood_reason(values, *r);
    } else if (!params_finite || !std::isfinite(r->logL)) {
        r->reason = "no finite estimate";
    } else {
        r->ranked = true;
    }
}

}  // namespace

SampleSummary summarise(const std::vector<double> &values) {
    SampleSummary s;
    s.n = static_cast<int>(values.size());
    if (values.empty()) return s;
    s.min = s.max = values[0];
    double sum = 0.0, sum_log = 0.0;
    double first = values[0], second = NAN;
    s.distinct = 1;
    for (double x : values) {
        sum += x;
        if (x != 0) sum_log += std::log(x);
        s.min = std::min(s.min, x);
        s.max = std::max(s.max, x);
        if (s.distinct < 3 && x != first) {
            if (s.distinct == 1) {
                second = x;
                s.distinct = 2;
            } else if (x != second) {
                s.distinct = 3;
            }
        }
    }
    s.mean = sum / s.n;
    if (!std::isfinite(s.mean)) {  // the sum overflowed: the mean of values that large, term by term
        s.mean = 0.0;
        for (double x : values) s.mean += x / s.n;
    }
    s.mean_log = sum_log / s.n;
    double ss = 0.0;
    for (double x : values) ss += (x - s.mean) * (x - s.mean);
    s.variance = ss / s.n;
    return s;
}

bool fit_families(const std::vector<double> &values, const SampleSummary &summary,
                  const std::vector<const Family *> &families, bool circular, LibraryConsole &console,
                  std::vector<FitRow> *rows) {
    rows->clear();
    const int n = static_cast<int>(values.size());
    for (const Family *f : families) {
        FitRow r;
        r.family = f;
        double result = 0.0;
        Heard heard;
        const char *unsuited = circular && !f->circular
                                   ? "not a law on the circle (--circular ranks von Mises and uniform_circle)"
                                   : f->check != nullptr ? f->check(values.data(), n, summary)
                                                         : nullptr;
        if (unsuited != nullptr) {
            result = kRejectionResults[0];
        } else if (!console.run([&] { result = f->fit(values.data(), n, &r.b, &r.c, &r.logL); }, &heard)) {
            return false;
        }
        r.lines = heard.text;
        r.rejected = is_rejection(result);
        if (r.rejected) r.b = r.c = r.logL = NAN;
        if (f->c_name == nullptr) r.c = NAN;
        r.aic = 2.0 * f->k - 2.0 * r.logL;
        r.bic = f->k * std::log(static_cast<double>(n)) - 2.0 * r.logL;
        r.bins = f->nbins > 0 ? f->nbins : static_cast<int>(std::floor(std::sqrt(static_cast<double>(n))));
        r.chi_per_bin = r.rejected ? NAN : result;
        if (unsuited != nullptr)
            r.reason = unsuited;
        else
            judge(values, summary, heard, &r);
        r.daic = r.weight = NAN;
        r.masses = f->discrete;
        rows->push_back(r);
    }
    // A law fitted under a second name leaves the ranking to the first.
    for (FitRow &r : *rows) {
        if (!r.ranked || r.family->same_law_as == nullptr) continue;
        for (const FitRow &twin : *rows)
            if (twin.ranked && &twin != &r && std::strcmp(twin.family->name, r.family->same_law_as) == 0) {
                r.ranked = false;
                r.reason = std::string("same law as ") + r.family->same_law_as;
            }
    }
    // Masses and densities are ranked apart, each with its own dAIC and
    // weights: the masses first (ranked rows are there only for counts).
    std::stable_sort(rows->begin(), rows->end(), [](const FitRow &x, const FitRow &y) {
        if (x.ranked != y.ranked) return x.ranked;
        if (!x.ranked) return false;
        if (x.masses != y.masses) return x.masses;
        return x.aic < y.aic;
    });
    for (bool masses : {true, false}) {
        double best = NAN, total = 0.0;
        for (FitRow &r : *rows)
            if (r.ranked && r.masses == masses) {
                if (std::isnan(best)) best = r.aic;
                r.daic = r.aic - best;
                total += std::exp(-0.5 * r.daic);
            }
        int rank = 0;
        for (FitRow &r : *rows)
            if (r.ranked && r.masses == masses) {
                r.rank = ++rank;
                r.weight = std::exp(-0.5 * r.daic) / total;
            }
    }
    return true;
}

// ---- After the fits ----------------------------------------------------------------

namespace {

// Replicates of one row's bootstrap handed to a thread at a time.
constexpr int kReplicateChunk = 16;

void infer_row(const std::vector<double> &values, FitRow *r) {
    const Family &f = *r->family;
    const int n = static_cast<int>(values.size());
    if (f.k > 0) {
        const char *reason = nullptr;
        double info[4];
        fit_covariance(values.data(), n, r->b, r->c, f.k, f.lnpdf, info, r->cov, &reason);
        r->se_b = std::sqrt(r->cov[0]);
        r->se_c = f.k == 2 ? std::sqrt(r->cov[3]) : NAN;
        r->se_reason = reason != nullptr ? reason : "";
    } else {
        r->se_reason = "no parameters";
    }
    edf_statistics(values.data(), n, r->b, r->c, f.cdf, f.sf, r->edf);
    r->edf_p[0] = ks_pvalue(r->edf[0], n);
    r->edf_p[1] = cvm_pvalue(r->edf[1], n);
    r->edf_p[2] = ad_pvalue(r->edf[2], n);
    pearson_test(values.data(), n, f.nbins, r->b, r->c, f.k, f.cdf, f.sf, &r->chi2, &r->cells, &r->dof, &r->p_value);
}

// Runs task(i) for i = 0 .. count - 1 on `threads` threads.
template <class Task>
void run_pool(int count, int threads, const Task &task) {
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int i = next++; i < count; i = next++) task(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads && t < count; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread &th : pool) th.join();
}

}  // namespace

bool infer_fits(const std::vector<double> &values, const InferenceOptions &options, LibraryConsole &console,
                std::vector<FitRow> *rows) {
    std::vector<FitRow *> ranked;
    for (FitRow &r : *rows)
        if (r.ranked) ranked.push_back(&r);
    int threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    if (threads < 1) threads = 1;
    run_pool(static_cast<int>(ranked.size()), threads, [&](int i) { infer_row(values, ranked[i]); });
    if (options.bootstrap < 1 || ranked.empty()) return true;

    // The bootstrap: every row's replicates in chunks, each chunk its own
    // task; replicate i of every row draws from the stream of (seed, i), so
    // the p-values do not depend on the threads.
    const int nrep = options.bootstrap, n = static_cast<int>(values.size());
    const int chunks = (nrep + kReplicateChunk - 1) / kReplicateChunk;
    std::vector<std::vector<double>> stats(ranked.size(), std::vector<double>(3 * static_cast<std::size_t>(nrep)));
    // Each refit's lines are captured on the thread that runs it.
    std::atomic<bool> heard_all{true};
    run_pool(static_cast<int>(ranked.size()) * chunks, threads, [&](int task) {
        const int row = task / chunks, first = (task % chunks) * kReplicateChunk;
        const int count = std::min(kReplicateChunk, nrep - first);
        const FitRow &r = *ranked[row];
        const Family &f = *r.family;
        Heard heard;
        if (!console.run(
                [&] {
                    edf_bootstrap(n, r.b, r.c, f.dev, f.fit, f.cdf, f.sf, options.seed, first, count,
                                  stats[row].data() + 3 * static_cast<std::size_t>(first));
                },
                &heard))
            heard_all = false;
    });
    if (!heard_all) return false;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        FitRow &r = *ranked[i];
        double p[3];
        r.replicates = edf_bootstrap_pvalues(r.edf, stats[i].data(), nrep, p);
        for (int k = 0; k < 3; ++k) r.edf_p[k] = p[k];
    }
    return true;
}

}  // namespace vfit

