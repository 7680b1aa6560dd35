#include "fitting.h"

#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>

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
        r.rejected = is_rejection(result);
        if (r.rejected) r.b = r.c = r.logL = NAN;
        if (f->c_name == nullptr) r.c = NAN;
        r.aic = 2.0 * f->k - 2.0 * r.logL;
        r.bic = f->k * std::log(static_cast<double>(n)) - 2.0 * r.logL;
        r.bins = f->nbins > 0 ? f->nbins : static_cast<int>(std::floor(std::sqrt(static_cast<double>(n))));
        r.dof = std::max(1, r.bins - 1 - f->k);
        r.chi2 = r.rejected ? NAN : result * r.bins;
        r.p_value = std::isfinite(r.chi2) && r.chi2 >= 0 ? gsl_cdf_chisq_Q(r.chi2, r.dof) : NAN;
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

}  // namespace vfit
