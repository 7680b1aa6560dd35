#include "fitting.h"

#include <algorithm>
#include <atomic>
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

// "gamma distributed data must be > 0.0" (or "min data = -1; Pareto
// distributed data must be > 0.0") reads "data must be > 0.0" in the row of
// the family it names.
std::string data_reason(const std::string &message) {
    if (message.empty()) return "the library rejected the data";
    const std::size_t at = message.find("data must be ");
    if (at != std::string::npos) return message.substr(at);
    return message;
}

bool any_outside_support(const std::vector<double> &values, const FitRow &r) {
    for (double x : values)
        if (!(r.family->pdf(x, r.b, r.c) > 0.0)) return true;
    return false;
}

void judge(const std::vector<double> &values, const SampleSummary &s, const Heard &heard, FitRow *r) {
    const Family &f = *r->family;
    const bool params_finite = std::isfinite(r->b) && (f.c_name == nullptr || std::isfinite(r->c));
    auto failed = [&] {
        return heard.no_convergence || (params_finite && f.converged != nullptr &&
                                        !f.converged(values.data(), static_cast<int>(values.size()), s, r->b, r->c));
    };
    // A fit that gives up with a failure line returns the rejection value as
    // well (its estimates are then NaN, as for any rejected fit).
    if (r->rejected && !heard.no_convergence) {
        r->reason = data_reason(heard.message);
    } else if (params_finite && r->logL == -INFINITY) {
        r->reason = "zero likelihood: a datum lies outside the support";
    } else if (s.distinct < f.k) {
        // Rounding alone moves such estimates off infinity.
        r->reason = "no finite estimate: " + std::to_string(s.distinct) + " distinct value" +
                    (s.distinct == 1 ? "" : "s") + " cannot fix " + std::to_string(f.k) + " parameters";
    } else if (failed()) {
        r->reason = "did not converge";
    } else if (params_finite && !std::isfinite(r->logL) && any_outside_support(values, *r)) {
        r->reason = "zero likelihood: a datum lies outside the support";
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
    return s;
}

bool fit_families(const std::vector<double> &values, const SampleSummary &summary,
                  const std::vector<const Family *> &families, LibraryConsole &console, std::vector<FitRow> *rows) {
    rows->clear();
    const int n = static_cast<int>(values.size());
    for (const Family *f : families) {
        FitRow r;
        r.family = f;
        double result = 0.0;
        Heard heard;
        const char *unsuited = f->check != nullptr ? f->check(values.data(), n, summary) : nullptr;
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
        rows->push_back(r);
    }
    std::stable_sort(rows->begin(), rows->end(), [](const FitRow &x, const FitRow &y) {
        if (x.ranked != y.ranked) return x.ranked;
        return x.ranked && x.aic < y.aic;
    });
    double best = NAN, total = 0.0;
    for (FitRow &r : *rows)
        if (r.ranked) {
            if (std::isnan(best)) best = r.aic;
            r.daic = r.aic - best;
            total += std::exp(-0.5 * r.daic);
        }
    int rank = 0;
    for (FitRow &r : *rows)
        if (r.ranked) {
            r.rank = ++rank;
            r.weight = std::exp(-0.5 * r.daic) / total;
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
    const char *reason = nullptr;
    double info[4];
    fit_covariance(values.data(), n, r->b, r->c, f.k, f.lnpdf, info, r->cov, &reason);
    r->se_b = std::sqrt(r->cov[0]);
    r->se_c = f.k == 2 ? std::sqrt(r->cov[3]) : NAN;
    r->se_reason = reason != nullptr ? reason : "";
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

