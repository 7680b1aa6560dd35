#include "fits.h"

#include <unistd.h>

#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "fitting.h"
#include "library_console.h"
#include "velmora.h"

namespace vpy {

namespace {

using Fit5 = double (*)(const double *, int, double *, double *, double *);
using Fit4 = void (*)(const double *, int, double *, double *);
using FitX = double (*)(const double *, int, double *, double *, double, double *);
using FitFixedShape = double (*)(const double *, int, int, double *, double, double *);
using FitSmall = double (*)(const double *, int, int, double *, double *, double *);
using FitTied = double (*)(const double *, int, double *, double *, double *, int);
using FitHist = double (*)(const double *, const double *, int, double *, double *, double *);
using FitWeighted = double (*)(const double *, int, const double *, double *, double *, double *);

template <class F>
void (*erase(F f))() {
    return reinterpret_cast<void (*)()>(f);
}
template <class F>
F restore(void (*f)()) {
    return reinterpret_cast<F>(f);
}

// ---- The conditions under which a fit ends the process ------------------------

// The gamma fits without goodness of fit end the process on a datum <= 0
// (values that are not finite never reach a fit).
const char *gamma_positive(const double *data, int num, const FitInput &, char *buf, std::size_t size) {
    for (int i = 0; i < num; ++i)
        if (!(data[i] > 0)) {
            std::snprintf(buf, size, "Gamma distributed data must be > 0.0: data[%d] = %g", i, data[i]);
            return buf;
        }
    return nullptr;
}

// The fits of the reciprocals through a gamma fit without goodness of fit
// end the process with fewer than two values > 0, and the gamma fit ends it
// on a reciprocal that is not finite.
const char *two_positive_reciprocals(const double *data, int num, const FitInput &, char *buf, std::size_t size) {
    int positive = 0;
    for (int i = 0; i < num; ++i) {
        if (!(data[i] > 0)) continue;
        if (!std::isfinite(1 / data[i])) {
            std::snprintf(buf, size, "data[%d] = %g has no finite reciprocal", i, data[i]);
            return buf;
        }
        ++positive;
    }
    if (positive <= 1) {
        std::snprintf(buf, size, "Number of data points > 0.0 is only %d", positive);
        return buf;
    }
    return nullptr;
}

// The fixed-shape EM and ML fits end the process on an observed value <= 0.
const char *observed_positive(const double *data, int num, const FitInput &in, char *buf, std::size_t size) {
    for (int i = static_cast<int>(in.nsmall); i < num; ++i)
        if (!(data[i] > 0)) {
            std::snprintf(buf, size, "Inverse gamma distributed data must be > 0.0: data[%d] = %g", i, data[i]);
            return buf;
        }
    return nullptr;
}

// invgamma_eq_bc_fit ends the process when its start or an iterate is not
// finite.  Its Newton steps on the common value c stay finite from a start
// in [1e-100, 1e12]: the derivative 1/c - psi'(c) is then neither 0 nor
// overflowing, and from such a start the iterates stay below the larger of
// the start and the root (which lies below 5e8 unless the steps stop on
// |fx| < 1e-9 first).  The start is the caller's b, or the moment value of
// the reciprocals of the values > 0.
constexpr double kTiedStartLow = 1e-100, kTiedStartHigh = 1e12;

const char *tied_start(const double *data, int num, const FitInput &in, char *buf, std::size_t size) {
    double c = in.b0;
    const char *what = "the start b0";
    if (!in.has_b0) {
        int n = 0;
        double sum = 0.0;
        for (int i = 0; i < num; ++i)
            if (data[i] > 0) {
                sum += 1 / data[i];
                ++n;
            }
        const double V = sum / n;
        double ss = 0.0;
        for (int i = 0; i < num; ++i)
            if (data[i] > 0) ss += (1 / data[i] - V) * (1 / data[i] - V);
        c = V * V / (ss / (n - 1));
        what = "the moment start of the reciprocals";
    }
    if (!(c >= kTiedStartLow && c <= kTiedStartHigh)) {
        std::snprintf(buf, size, "%s, %g, is outside [1e-100, 1e12], where the fit's iteration stays finite", what, c);
        return buf;
    }
    return nullptr;
}

// ---- The table ---------------------------------------------------------------------

struct Builder {
    Variant v;
    Builder(const char *family, const char *name, const char *c_name, Shape shape, void (*fn)()) {
        v.family = family;
        v.name = name;
        v.c_name = c_name;
        v.shape = shape;
        v.fn = fn;
    }
    Builder &reads(unsigned r) { v.reads |= r; return *this; }
    Builder &x(const char *n) { v.reads |= kReadsX; v.x_name = n; return *this; }
    Builder &nfree(int k) { v.nfree = k; return *this; }
    Builder &shape_fixed_at(double c) { v.c_fixed = true; v.c_preset = c; return *this; }
    Builder &tied() { v.tied = true; return *this; }
    Builder &censored() { v.censored = true; return *this; }
    Builder &ascending() { v.ascending = true; return *this; }
    Builder &precheck(PrecheckFn p) { v.precheck = p; return *this; }
    operator Variant() const { return v; }
};

Builder std5(const char *family, const char *name, const char *c_name, Fit5 f) {
    return Builder(family, name, c_name, Shape::kStandard, erase(f));
}

std::vector<Variant> build_table() {
    std::vector<Variant> t;
    // Every family's standard fit is its `fit`.
    for (std::size_t i = 0; i < vfit::kFamilyCount; ++i) {
        const vfit::Family &f = vfit::kFamilies[i];
        Variant v = Builder(f.name, "fit", nullptr, Shape::kStandard, erase(f.fit));
        t.push_back(v);
    }
    const Variant further[] = {
        Builder("exp", "histfit", "exp_histfit", Shape::kHistogram, erase<FitHist>(exp_histfit)),
        std5("gamma", "fit_moments", "gamma_MMfit", gamma_MMfit),
        std5("gamma", "fit_stacy", "gamma_Stacyfit", gamma_Stacyfit),
        Builder("gamma", "stacy_estimates", "gamma_Stacyfit2", Shape::kNoStats, erase<Fit4>(gamma_Stacyfit2)),
        std5("gamma", "fit_shape1", "gamma1_fit", gamma1_fit).nfree(1).shape_fixed_at(1.0),
        std5("gamma", "fit_guess", "gamma_fit_guess", gamma_fit_guess).reads(kReadsC0),
        Builder("gamma", "fit_estimates", "gamma_fit_no_stats", Shape::kNoStats, erase<Fit4>(gamma_fit_no_stats))
            .precheck(gamma_positive),
        Builder("gamma", "fit_bayes", "gamma_bayes_fit_no_stats", Shape::kNoStats,
                erase<Fit4>(gamma_bayes_fit_no_stats))
            .precheck(gamma_positive),
        Builder("gamma", "fit_bayes_ref", "gamma_bayes_ref_fit_no_stats", Shape::kNoStats,
                erase<Fit4>(gamma_bayes_ref_fit_no_stats))
            .precheck(gamma_positive),
        Builder("gamma", "fit_minc", "gamma_minc_fit", Shape::kExtra, erase<FitX>(gamma_minc_fit)).x("minc"),
        Builder("gamma", "fit_minc_opt", "gamma_minc_opt_fit", Shape::kExtra, erase<FitX>(gamma_minc_opt_fit))
            .x("minc")
            .reads(kReadsC0),
        Builder("gamma", "histfit", "gamma_histfit", Shape::kHistogram, erase<FitHist>(gamma_histfit)),
        std5("invgamma", "fit_gamma", "invgamma_gamma_fit", invgamma_gamma_fit).precheck(two_positive_reciprocals),
        std5("invgamma", "fit_shape1", "invgamma1_fit", invgamma1_fit).nfree(1).shape_fixed_at(1.0),
        std5("invgamma", "fit_guess", "invgamma_fit_guess", invgamma_fit_guess).reads(kReadsC0),
        std5("invgamma", "fit_bayes", "invgamma_bayes_fit", invgamma_bayes_fit).precheck(two_positive_reciprocals),
        Builder("invgamma", "fit_em_fixed_c", "invgamma_fixed_c_EM_fit", Shape::kFixedShape,
                erase<FitFixedShape>(invgamma_fixed_c_EM_fit))
            .reads(kReadsNsmall | kReadsB0)
            .x("c")
            .nfree(1)
            .censored()
            .ascending()
            .precheck(observed_positive),
        Builder("invgamma", "fit_em_fixed_c_bayes", "invgamma_fixed_c_EM_fit_bayes", Shape::kFixedShape,
                erase<FitFixedShape>(invgamma_fixed_c_EM_fit_bayes))
            .reads(kReadsNsmall | kReadsB0)
            .x("c")
            .nfree(1)
            .censored()
            .ascending(),
        Builder("invgamma", "fit_ml_fixed_c", "invgamma_fixed_c_ML_fit", Shape::kFixedShape,
                erase<FitFixedShape>(invgamma_fixed_c_ML_fit))
            .reads(kReadsNsmall | kReadsB0)
            .x("c")
            .nfree(1)
            .censored()
            .ascending()
            .precheck(observed_positive),
        Builder("invgamma", "fit_em_fixed_c_old", "invgamma_fixed_c_EM_fit_old", Shape::kFixedShape,
                erase<FitFixedShape>(invgamma_fixed_c_EM_fit_old))
            .reads(kReadsNsmall | kReadsB0)
            .x("c")
            .nfree(1)
            .censored(),
        Builder("invgamma", "fit_em_small", "invgamma_EMsmall_fit", Shape::kSmallValues,
                erase<FitSmall>(invgamma_EMsmall_fit))
            .reads(kReadsNsmall | kReadsB0 | kReadsC0)
            .censored(),
        Builder("invgamma", "fit_minc", "invgamma_minc_fit", Shape::kExtra, erase<FitX>(invgamma_minc_fit)).x("minc"),
        Builder("invgamma", "fit_minc_opt", "invgamma_minc_opt_fit", Shape::kExtra, erase<FitX>(invgamma_minc_opt_fit))
            .x("minc")
            .reads(kReadsC0),
        Builder("invgamma", "fit_mode", "invgamma_mode_fit", Shape::kExtra, erase<FitX>(invgamma_mode_fit))
            .x("mode")
            .nfree(1)
            .tied(),
        Builder("invgamma", "fit_eq_bc", "invgamma_eq_bc_fit", Shape::kTied, erase<FitTied>(invgamma_eq_bc_fit))
            .reads(kReadsB0 | kOptionalB0)
            .nfree(1)
            .tied()
            .precheck(tied_start),
        std5("invgamma", "fit_alternating", "invgamma_cond_alt_fit", invgamma_cond_alt_fit),
        Builder("normal", "fit_weighted", "normal_fit_w", Shape::kWeighted, erase<FitWeighted>(normal_fit_w)),
        Builder("rice", "fit_weighted", "rice_fit_w", Shape::kWeighted, erase<FitWeighted>(rice_fit_w)),
        std5("laplace", "fit_moments", "laplace_MMfit", laplace_MMfit),
        std5("binomial", "fit_newton", "binomial_fit_old", binomial_fit_old),
        Builder("weibull", "histfit", "weibull_histfit", Shape::kHistogram, erase<FitHist>(weibull_histfit)),
    };
    for (const Variant &v : further) t.push_back(v);
    return t;
}

const std::vector<Variant> &table() {
    static const std::vector<Variant> t = build_table();
    return t;
}

bool is_rejection(double result) {
    for (std::size_t i = 0; i < vfit::kRejectionResultCount; ++i)
        if (result == vfit::kRejectionResults[i]) return true;
    return false;
}

// The first value of an array that is not finite, or -1.
long long first_nonfinite(const double *x, long long n) {
    for (long long i = 0; i < n; ++i)
        if (!std::isfinite(x[i])) return i;
    return -1;
}

std::string formatted(const char *format, const char *what, long long i, double v) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, what, i, v);
    return buf;
}

// The checks of the arguments before any call: "" when they suit.  With
// scan_data false the sample's own values are left to data_refusal.
std::string data_refusal(const FitInput &in, const char *what) {
    if (long long i = first_nonfinite(in.data, in.num); i >= 0)
        return formatted("%s[%lld] = %g is not finite", what, i, in.data[i]);
    return "";
}

std::string refusal(const Variant &v, const FitInput &in, bool scan_data = true) {
    const bool hist = v.shape == Shape::kHistogram;
    const char *what = hist ? "centres" : "data";
    if (in.num < 1) return hist ? "the histogram has no bins" : "the sample is empty";
    if (in.num > INT_MAX) return "the library takes at most 2147483647 values";
    if (scan_data)
        if (std::string why = data_refusal(in, what); !why.empty()) return why;
    if (v.shape == Shape::kHistogram || v.shape == Shape::kWeighted) {
        const char *second = hist ? "counts" : "weights";
        if (in.second_num != in.num) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s has %lld values and %s %lld", second, in.second_num, what, in.num);
            return buf;
        }
        if (long long i = first_nonfinite(in.second, in.num); i >= 0)
            return formatted("%s[%lld] = %g is not finite", second, i, in.second[i]);
    }
    if ((v.reads & kReadsX) && !std::isfinite(in.x)) return std::string(v.x_name) + " must be finite";
    if (v.x_name != nullptr && std::strcmp(v.x_name, "mode") == 0 && !(in.x > 0)) return "mode must be > 0";
    if ((v.reads & kReadsB0) && (in.has_b0 || !(v.reads & kOptionalB0)) && !std::isfinite(in.b0))
        return "the start b0 must be finite";
    if ((v.reads & kReadsC0) && !std::isfinite(in.c0)) return "the start c0 must be finite";
    if (v.reads & kReadsNsmall) {
        if (in.nsmall < 0 || in.nsmall >= in.num) return "nsmall must be in [0, len(data) - 1]";
        if (v.ascending)
            for (long long i = 1; i < in.num; ++i)
                if (in.data[i] < in.data[i - 1]) return "data must be in ascending order";
        if (v.shape == Shape::kSmallValues) {
            double top = in.data[0];
            for (long long i = 1; i < in.num; ++i) top = std::fmax(top, in.data[i]);
            if (!(top > DBL_MIN)) return "no value above 2.2250738585072014e-308 to observe";
        }
    }
    return "";
}

// Samples from this size on have their checks run beside a single fit.
constexpr long long kBesideFrom = 1 << 16;
// Threads besides the calling one for the checks of such samples: one
// scans a sample, one surveys it, and all of them share a judgement's pass.
constexpr unsigned kCrewThreads = 7;

// Threads that take posted jobs in turn, for any number of callers.  A
// job's exception reaches its future.  When no thread can be started, jobs
// run as they are posted.
class Crew final : public vfit::Crew {
public:
    explicit Crew(unsigned workers) {
        threads_.reserve(workers);
        for (unsigned i = 0; i < workers; ++i) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error &) {
                break;
            }
        }
    }
    Crew(const Crew &) = delete;
    Crew &operator=(const Crew &) = delete;
    ~Crew() override {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        for (std::thread &t : threads_) t.join();
    }

    std::future<void> post(std::function<void()> job) {
        std::packaged_task<void()> task(std::move(job));
        std::future<void> done = task.get_future();
        if (threads_.empty()) {
            task();
            return done;
        }
        {
            std::lock_guard<std::mutex> lock(m_);
            queue_.push_back(std::move(task));
        }
        cv_.notify_one();
        return done;
    }

    // The calling thread takes piece 0 and then whatever is still queued.
    void run(std::size_t count, const std::function<void(std::size_t)> &piece) override {
        std::vector<std::future<void>> done;
        done.reserve(count);
        for (std::size_t i = 1; i < count; ++i) done.push_back(post([&piece, i] { piece(i); }));
        if (count > 0) piece(0);
        for (std::packaged_task<void()> task; take(&task, false);) task();
        for (std::future<void> &d : done) d.get();
    }

private:
    bool take(std::packaged_task<void()> *task, bool wait) {
        std::unique_lock<std::mutex> lock(m_);
        if (wait) cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return false;
        *task = std::move(queue_.front());
        queue_.pop_front();
        return true;
    }
    void work() {
        for (std::packaged_task<void()> task; take(&task, true);) task();
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::packaged_task<void()>> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// The crew of this process, started at its first use and kept (its threads
// sleep between fits, so that no fit waits for threads to start).  A child
// process forked from one that had a crew has none of its threads: it
// starts its own.  No lock guards the choice, so that a fork cannot leave
// one taken: two threads that start crews at once keep the first that is
// published, and the other is let go.  The crew is never destroyed, so that
// no thread is joined while the interpreter shuts down.
struct OwnedCrew {
    OwnedCrew() : crew(kCrewThreads), owner(getpid()) {}
    Crew crew;
    pid_t owner;
};

Crew &process_crew() {
    static std::atomic<OwnedCrew *> current{nullptr};
    OwnedCrew *seen = current.load(std::memory_order_acquire);
    if (seen != nullptr && seen->owner == getpid()) return seen->crew;
    auto *mine = new OwnedCrew();
    if (current.compare_exchange_strong(seen, mine, std::memory_order_acq_rel)) return mine->crew;
    delete mine;  // another thread published its crew first (seen is that one now)
    return seen->crew;
}

}  // namespace

const vfit::Family *registry_family(const char *name) {
    for (std::size_t i = 0; i < vfit::kFamilyCount; ++i)
        if (std::strcmp(vfit::kFamilies[i].name, name) == 0) return &vfit::kFamilies[i];
    return nullptr;
}

const std::vector<Variant> &variants() { return table(); }

FitOutput run_fit(const Variant &v, const vfit::Family &f, const FitInput &in) {
    FitOutput out;
    out.b = out.c = out.logL = out.result = NAN;
    const bool standard = v.c_name == nullptr;
    // A standard fit of a large sample runs while another thread scans the
    // values and applies the registry's data check, and a third surveys the
    // sample for the convergence check: no standard fit ends the process or
    // runs unbounded on any sample, and when a check refuses the sample the
    // fit's output is dropped, so the answer is that of the checks made
    // first.  (The checks that keep the process alive always come first.)
    const bool beside = in.beside && standard && v.precheck == nullptr && in.num >= kBesideFrom;
    if (std::string why = refusal(v, in, !beside); !why.empty()) {
        out.status = Status::kInvalid;
        out.error = why;
        return out;
    }
    const int num = static_cast<int>(in.num);
    if (v.precheck != nullptr) {
        char buf[200];
        if (const char *why = v.precheck(in.data, num, in, buf, sizeof buf)) {
            out.status = Status::kInvalid;
            out.error = why;
            return out;
        }
    }
    // The registry's checks read the sample alone: no summary is formed.
    const vfit::SampleSummary summary;
    const bool checked = v.shape != Shape::kHistogram && f.check != nullptr;
    const vfit::ConvergenceStages *stages = standard ? vfit::convergence_stages(f) : nullptr;
    std::string why_not;
    std::unique_ptr<vfit::Survey> survey;
    Crew *crew = beside ? &process_crew() : nullptr;
    std::future<void> screened, surveyed;
    // (The jobs use the variables above: every return below waits for them
    // first, through the futures' guard.)
    struct Waiter {
        std::future<void> *a, *b;
        ~Waiter() {
            for (std::future<void> *f : {a, b})
                if (f->valid()) f->wait();
        }
    } waiter{&screened, &surveyed};
    if (beside) {
        // (Also a survey that only a failed vouch needs: it costs no time here.)
        const bool surveys = stages != nullptr && stages->survey != nullptr;
        screened = crew->post([&] {
            why_not = data_refusal(in, "data");
            if (why_not.empty() && checked)
                if (const char *why = f.check(in.data, num, summary)) why_not = why;
        });
        if (surveys) surveyed = crew->post([&] { survey = stages->survey(in.data, num); });
    } else if (checked) {
        if (const char *why = f.check(in.data, num, summary)) {
            out.status = Status::kInvalid;
            out.error = why;
            return out;
        }
    }

    double b = (v.reads & kReadsB0) ? in.b0 : NAN;
    double c = (v.reads & kReadsC0) ? in.c0 : v.c_fixed ? v.c_preset : NAN;
    if (v.shape == Shape::kFixedShape) c = in.x;
    double logL = NAN, result = NAN;
    bool writes_logL = true;
    out.has_result = true;
    auto call = [&] {
        switch (v.shape) {
        case Shape::kStandard:
            result = restore<Fit5>(v.fn)(in.data, num, &b, &c, &logL);
            break;
        case Shape::kNoStats:
            restore<Fit4>(v.fn)(in.data, num, &b, &c);
            break;
        case Shape::kExtra:
            result = restore<FitX>(v.fn)(in.data, num, &b, &c, in.x, &logL);
            break;
        case Shape::kFixedShape:
            result = restore<FitFixedShape>(v.fn)(in.data, num, static_cast<int>(in.nsmall), &b, in.x, &logL);
            break;
        case Shape::kSmallValues:
            result = restore<FitSmall>(v.fn)(in.data, num, static_cast<int>(in.nsmall), &b, &c, &logL);
            break;
        case Shape::kTied:
            result = restore<FitTied>(v.fn)(in.data, num, &b, &c, &logL, in.has_b0 ? 1 : 0);
            break;
        case Shape::kHistogram:
            result = restore<FitHist>(v.fn)(in.data, in.second, num, &b, &c, &logL);
            break;
        case Shape::kWeighted:
            result = restore<FitWeighted>(v.fn)(in.data, num, in.second, &b, &c, &logL);
            break;
        }
    };
    vfit::LibraryConsole console;
    vfit::Heard heard;
    const bool heard_all = console.run(call, &heard);
    if (crew) {
        screened.get();
        if (!why_not.empty()) {
            out.status = Status::kInvalid;
            out.error = why_not;
            return out;
        }
    }
    if (!heard_all) {
        out.status = Status::kNoMemory;
        out.error = "no memory for the library's lines";
        return out;
    }
    out.text = heard.text;
    // The fits without goodness of fit, and the EM fits of samples with small
    // values (which return 0.0 and leave logL alone but for the one that
    // computes its chi-square), give neither value.
    if (v.shape == Shape::kNoStats) {
        out.has_result = false;
    } else if (v.censored && std::strcmp(v.c_name, "invgamma_fixed_c_EM_fit_old") != 0) {
        out.has_result = false;
        writes_logL = false;
    }
    const bool rejected = out.has_result ? is_rejection(result)
                                         : (v.shape == Shape::kNoStats && !heard.message.empty());
    if (rejected && !heard.no_convergence) {
        out.status = Status::kRejected;
        out.error = heard.message.empty() ? "the library rejected the data" : heard.message;
        return out;
    }
    if (rejected) {
        b = c = logL = NAN;
    } else if (v.shape == Shape::kNoStats) {
        logL = dist_logL(f.lnpdf, b, c, in.data, num);
    } else if (!writes_logL) {
        logL = NAN;
    }
    if (f.c_name == nullptr) c = NAN;
    out.converged = !heard.no_convergence;
    const bool params_finite = std::isfinite(b) && (f.c_name == nullptr || std::isfinite(c));
    if (out.converged && params_finite && stages != nullptr) {
        auto ensure_survey = [&] {
            if (surveyed.valid())
                surveyed.get();
            else if (stages->survey != nullptr && survey == nullptr)
                survey = stages->survey(in.data, num);
        };
        // What the fit noted of its own iteration can settle the question
        // without the judgement's pass.
        if (stages->vouched != nullptr && stages->vouch_reads_survey) ensure_survey();
        const bool vouched = stages->vouched != nullptr && stages->vouched(survey.get(), b, c, heard.settled);
        if (!vouched) {
            ensure_survey();
            if (!stages->judge(survey.get(), in.data, num, b, c, crew)) out.converged = false;
        }
    } else if (out.converged && standard && params_finite && f.converged != nullptr &&
               !f.converged(in.data, num, summary, b, c)) {
        out.converged = false;
    }
    out.b = b;
    out.c = c;
    out.logL = logL;
    out.result = out.has_result ? result : NAN;
    return out;
}

}  // namespace vpy
