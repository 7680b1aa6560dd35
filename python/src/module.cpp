// velmora._velmora: the library's families on numpy arrays.  Every loop over
// values runs here with the interpreter's lock released and the library's
// console lines captured on the running thread, so that nothing reaches the
// process's standard streams.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "families.h"
#include "fits.h"
#include "fitting.h"
#include "library_console.h"
#include "operations.h"
#include "velmora.h"

namespace py = pybind11;

namespace vpy {

namespace {

using Array = py::array_t<double, py::array::forcecast>;

const vfit::Family &family_at(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= vfit::kFamilyCount) throw py::index_error("no such family");
    return vfit::kFamilies[i];
}

const Variant &variant_at(int i) {
    const std::vector<Variant> &t = variants();
    if (i < 0 || static_cast<std::size_t>(i) >= t.size()) throw py::index_error("no such fit");
    return t[static_cast<std::size_t>(i)];
}

// Runs f with the calling thread's library lines captured and dropped: the
// evaluation functions write only trace lines (the von Mises series writes
// its terms).
template <class F>
void quietly(F &&f) {
    const bool nested = velmora_capture_begin() != 0;
    f();
    if (!nested) velmora_capture_free(velmora_capture_end());
}

// ---- Broadcasting ---------------------------------------------------------------

// "(2,3)", "(3,)" or "()", as numpy writes a shape.
std::string shape_text(const Array &a) {
    std::string t = "(";
    for (py::ssize_t d = 0; d < a.ndim(); ++d) t += (d ? "," : "") + std::to_string(a.shape(d));
    return t + (a.ndim() == 1 ? ",)" : ")");
}

// op(values) for every element of the broadcast of the N arrays, by numpy's
// rules; a float when every operand is a scalar.
template <std::size_t N, class Op>
py::object broadcast(const std::array<Array, N> &in, Op op) {
    py::ssize_t ndim = 0;
    for (const Array &a : in) ndim = std::max(ndim, a.ndim());
    std::vector<py::ssize_t> shape(static_cast<std::size_t>(ndim), 1);
    for (const Array &a : in)
        for (py::ssize_t d = 0; d < a.ndim(); ++d) {
            const py::ssize_t at = ndim - a.ndim() + d, n = a.shape(d);
            py::ssize_t &s = shape[static_cast<std::size_t>(at)];
            if (n == s || n == 1) continue;
            if (s != 1) {
                std::string msg = "operands could not be broadcast together with shapes";
                for (const Array &b : in) msg += " " + shape_text(b);
                throw py::value_error(msg);
            }
            s = n;
        }
    // Byte strides of each operand over the broadcast shape (0 along a
    // broadcast dimension).
    std::array<std::vector<py::ssize_t>, N> stride;
    std::array<const char *, N> base;
    bool flat = true;
    py::ssize_t total = 1;
    for (py::ssize_t s : shape) total *= s;
    for (std::size_t k = 0; k < N; ++k) {
        const Array &a = in[k];
        base[k] = reinterpret_cast<const char *>(a.data());
        stride[k].assign(static_cast<std::size_t>(ndim), 0);
        for (py::ssize_t d = 0; d < a.ndim(); ++d)
            if (a.shape(d) != 1) stride[k][static_cast<std::size_t>(ndim - a.ndim() + d)] = a.strides(d);
        const bool whole = a.size() == total && (a.flags() & py::array::c_style);
        if (!(a.size() == 1 || whole)) flat = false;
    }
    Array out(shape);
    double *o = out.mutable_data();
    {
        py::gil_scoped_release release;
        quietly([&] {
            std::array<double, N> v;
            if (flat) {
                // Each operand is one value or the whole contiguous shape.
                std::array<py::ssize_t, N> step;
                std::array<const double *, N> p;
                for (std::size_t k = 0; k < N; ++k) {
                    p[k] = reinterpret_cast<const double *>(base[k]);
                    step[k] = in[k].size() == 1 ? 0 : 1;
                }
                if (step[0] == 1) {
                    bool rest_scalar = true;
                    for (std::size_t k = 1; k < N; ++k) rest_scalar = rest_scalar && step[k] == 0;
                    if (rest_scalar) {  // the usual case: values of x at one set of parameters
                        for (std::size_t k = 1; k < N; ++k) v[k] = *p[k];
                        const double *x = p[0];
                        for (py::ssize_t i = 0; i < total; ++i) {
                            v[0] = x[i];
                            o[i] = op(v);
                        }
                        return;
                    }
                }
                for (py::ssize_t i = 0; i < total; ++i) {
                    for (std::size_t k = 0; k < N; ++k) v[k] = p[k][i * step[k]];
                    o[i] = op(v);
                }
                return;
            }
            std::vector<py::ssize_t> index(static_cast<std::size_t>(ndim), 0);
            for (py::ssize_t i = 0; i < total; ++i) {
                for (std::size_t k = 0; k < N; ++k) {
                    const char *p = base[k];
                    for (py::ssize_t d = 0; d < ndim; ++d)
                        p += index[static_cast<std::size_t>(d)] * stride[k][static_cast<std::size_t>(d)];
                    v[k] = *reinterpret_cast<const double *>(p);
                }
                o[i] = op(v);
                for (py::ssize_t d = ndim - 1; d >= 0; --d) {
                    if (++index[static_cast<std::size_t>(d)] < shape[static_cast<std::size_t>(d)]) break;
                    index[static_cast<std::size_t>(d)] = 0;
                }
            }
        });
    }
    bool scalars = true;
    for (const Array &a : in) scalars = scalars && a.ndim() == 0;
    if (scalars) return py::float_(o[0]);
    return std::move(out);
}

enum Operation { kPdf, kLogpdf, kCdf, kSf, kRawCdf, kRawSdf, kQuantile, kQuantileUpper };

py::object evaluate(int family, int operation, const Array &x, const Array &b, const Array &c) {
    const vfit::Family &f = family_at(family);
    const Operations *ops = operations_of(f.name);
    vfit::DensityFn fn = nullptr;
    switch (operation) {
    case kPdf: fn = f.pdf; break;
    case kLogpdf: fn = f.lnpdf; break;
    case kCdf: fn = f.cdf; break;
    case kSf: fn = f.sf; break;
    case kRawCdf: fn = ops->raw_cdf; break;
    case kRawSdf: fn = ops->raw_sdf; break;
    case kQuantile: fn = ops->quantile; break;
    case kQuantileUpper: fn = ops->quantile_upper; break;
    default: throw py::value_error("no such operation");
    }
    return broadcast<3>({x, b, c}, [fn](const std::array<double, 3> &v) { return fn(v[0], v[1], v[2]); });
}

py::object interval(int family, const Array &x, const Array &y, const Array &b, const Array &c) {
    IntervalFn fn = operations_of(family_at(family).name)->interval;
    return broadcast<4>({x, y, b, c}, [fn](const std::array<double, 4> &v) { return fn(v[0], v[1], v[2], v[3]); });
}

py::object entropy(int family, const Array &b, const Array &c) {
    EntropyFn fn = operations_of(family_at(family).name)->logL;
    if (fn == nullptr) throw py::attribute_error("the family has no expected log-likelihood");
    return broadcast<2>({b, c}, [fn](const std::array<double, 2> &v) { return fn(v[0], v[1]); });
}

// ---- Variates -----------------------------------------------------------------------

// A Mersenne Twister on state of its own, set as gsl_rng_set does (no GSL
// allocation, whose failure GSL would report through its error handler).
class Generator {
public:
    explicit Generator(unsigned long seed) : state_((gsl_rng_mt19937->size + 7) / 8 + 1) {
        rng_.type = gsl_rng_mt19937;
        rng_.state = state_.data();
        gsl_rng_set(&rng_, seed);
    }
    const gsl_rng *get() const { return &rng_; }

private:
    std::vector<std::uint64_t> state_;
    gsl_rng rng_;
};

py::object rvs(int family, double b, double c, const std::vector<py::ssize_t> &shape, bool scalar,
               unsigned long seed) {
    const vfit::Family &f = family_at(family);
    Array out(shape);
    double *o = out.mutable_data();
    const py::ssize_t n = out.size();
    {
        py::gil_scoped_release release;
        Generator g(seed);
        quietly([&] {
            for (py::ssize_t i = 0; i < n; ++i) o[i] = f.dev(b, c, g.get());
        });
    }
    if (scalar) return py::float_(o[0]);
    return std::move(out);
}

// ---- Fits ---------------------------------------------------------------------------

py::dict output_dict(const FitOutput &o) {
    py::dict d;
    d["status"] = static_cast<int>(o.status);
    d["error"] = o.error;
    d["b"] = o.b;
    d["c"] = o.c;
    d["logL"] = o.logL;
    d["result"] = o.result;
    d["has_result"] = o.has_result;
    d["converged"] = o.converged;
    d["text"] = py::bytes(o.text);
    return d;
}

struct Arguments {
    double x = 0.0, b0 = 0.0, c0 = 0.0;
    long long nsmall = 0;
    bool has_b0 = false;
};

FitInput input_of(const Arguments &a, const double *data, long long num) {
    FitInput in;
    in.data = data;
    in.num = num;
    in.x = a.x;
    in.nsmall = a.nsmall;
    in.b0 = a.b0;
    in.c0 = a.c0;
    in.has_b0 = a.has_b0;
    return in;
}

const double *data_of(const Array &a) { return a.size() > 0 ? a.data() : nullptr; }

py::dict fit(int variant, const Array &data, const Array &second, double x, long long nsmall, double b0, double c0,
             bool has_b0) {
    const Variant &v = variant_at(variant);
    const vfit::Family &f = *registry_family(v.family);
    FitInput in = input_of({x, b0, c0, nsmall, has_b0}, data_of(data), data.size());
    in.second = data_of(second);
    in.second_num = second.size();
    in.beside = true;
    FitOutput out;
    {
        py::gil_scoped_release release;
        out = run_fit(v, f, in);
    }
    return output_dict(out);
}

// Runs task(i) for i = 0 .. count - 1 on `threads` threads of its own,
// taking the tasks in order, while the calling thread hands each finished
// one, in order, to collect(i).  The caller holds the interpreter's lock: it
// is kept while collect runs (which may build Python objects) and released
// while the caller waits, so that the serial work of collecting overlaps the
// fits instead of following them.  The caller looks for finished tasks
// every 100 microseconds rather than being woken for each, so that the
// threads that fit make no call to wake it.  When a task or collect throws,
// the threads take no further tasks, are joined, and the exception goes on.
template <class Task, class Collect>
void run_pool_collecting(std::size_t count, unsigned threads, const Task &task, const Collect &collect) {
    if (count == 0) return;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[count]);
    for (std::size_t i = 0; i < count; ++i) done[i].store(false, std::memory_order_relaxed);
    // A task's exception (no memory, say) reaches the caller when its turn
    // to be collected comes.
    std::vector<std::exception_ptr> failure(count);
    auto worker = [&] {
        for (std::size_t i = next++; i < count && !stop.load(std::memory_order_relaxed); i = next++) {
            try {
                task(i);
            } catch (...) {
                failure[i] = std::current_exception();
            }
            done[i].store(true, std::memory_order_release);
        }
    };
    std::vector<std::thread> pool;
    {
        py::gil_scoped_release release;
        for (unsigned t = 0; t < std::max(1u, threads) && t < count; ++t) pool.emplace_back(worker);
    }
    auto join = [&] {
        py::gil_scoped_release release;
        for (std::thread &th : pool) th.join();
    };
    try {
        for (std::size_t i = 0; i < count; ++i) {
            if (!done[i].load(std::memory_order_acquire)) {
                py::gil_scoped_release release;
                while (!done[i].load(std::memory_order_acquire))
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            if (failure[i]) std::rethrow_exception(failure[i]);
            collect(i);
        }
    } catch (...) {
        stop.store(true);
        join();
        throw;
    }
    join();
}

unsigned thread_count(int threads) {
    if (threads > 0) return static_cast<unsigned>(threads);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

// The state FitResult.__init__ gives the result of a fit that succeeded, in
// its order, built here for every sample at once: the fields that depend on
// the fit, and those the caller's `common` gives every result.  aic and bic
// are formed as FitResult forms them.
class ResultBuilder {
public:
    ResultBuilder(py::object cls, py::dict common, int nfree) : cls_(std::move(cls)), common_(std::move(common)) {
        nfree_ = nfree;
        for (const char *k : {"family", "method", "b", "c", "loglik", "chisq", "n", "nfree", "converged", "_text",
                              "error", "aic", "bic", "_names", "_index", "_k", "_data", "_inference_ok", "_row"})
            keys_.push_back(py::str(k));
        new_ = cls_.attr("__new__");
    }

    py::object operator()(const FitOutput &o, long long n, py::handle data) const {
        py::dict d;
        const double aic = 2.0 * nfree_ - 2.0 * o.logL;
        const double bic = n > 0 ? nfree_ * std::log(static_cast<double>(n)) - 2.0 * o.logL : NAN;
        std::size_t k = 0;
        auto put = [&](py::handle value) { d[keys_[k++]] = value; };
        put(common_["family"]);
        put(common_["method"]);
        put(py::float_(o.b));
        put(py::float_(o.c));
        put(py::float_(o.logL));
        put(py::float_(o.result));
        put(py::int_(n));
        put(py::int_(nfree_));
        put(py::bool_(o.converged));
        put(py::bytes(o.text));
        put(py::none());
        put(py::float_(aic));
        put(py::float_(bic));
        put(common_["_names"]);
        put(common_["_index"]);
        put(common_["_k"]);
        put(data);
        put(common_["_inference_ok"]);
        put(py::none());
        py::object r = new_(cls_);
        if (PyObject_GenericSetDict(r.ptr(), d.ptr(), nullptr) != 0) throw py::error_already_set();
        return r;
    }

private:
    py::object cls_, new_;
    py::dict common_;
    long nfree_ = 0;
    std::vector<py::str> keys_;
};

// Fits of many samples: a list of arrays, or one array cut at offsets
// (sample i is data[offsets[i]:offsets[i + 1]]).  For a list, `kept` is the
// package's check of one sample, called for every sample that is not a 1-D
// contiguous float64 array already (those are borrowed as they are); for
// offsets it is the list of the slices.  Returns the results, with the
// output of a fit that failed in place of its result, the places of those,
// the places of the results that did not converge, and the arrays the
// results keep for their standard errors and tests.
py::tuple fit_many(int variant, const py::list &samples, const Array &data,
                   const py::array_t<long long, py::array::forcecast> &offsets, int threads, double x, long long nsmall,
                   double b0, double c0, bool has_b0, const py::object &kept_or_check, const py::object &cls,
                   const py::dict &common, int nfree) {
    const Variant &v = variant_at(variant);
    const vfit::Family &f = *registry_family(v.family);
    const Arguments args{x, b0, c0, nsmall, has_b0};
    std::vector<FitInput> inputs;
    py::list kept;
    if (!samples.empty()) {
        inputs.reserve(samples.size());
        kept = py::list(samples.size());
        std::size_t i = 0;
        for (py::handle h : samples) {
            using Contiguous = py::array_t<double, py::array::c_style>;
            py::object a;
            if (Contiguous::check_(h) && py::reinterpret_borrow<py::array>(h).ndim() == 1)
                a = py::reinterpret_borrow<py::object>(h);  // borrowed as it is
            else
                a = kept_or_check(h, "samples[" + std::to_string(i) + "]");  // a contiguous float64 array
            const auto arr = py::reinterpret_borrow<Contiguous>(a);
            if (!Contiguous::check_(arr)) throw py::type_error("the sample check gave no float64 array");
            inputs.push_back(input_of(args, arr.size() > 0 ? arr.data() : nullptr, arr.size()));
            kept[i++] = a;
        }
    } else {
        const long long *o = offsets.data();
        const py::ssize_t groups = offsets.size() - 1;
        for (py::ssize_t i = 0; i < groups; ++i) {
            if (o[i] < 0 || o[i + 1] < o[i] || o[i + 1] > data.size())
                throw py::value_error("offsets must rise from 0 to at most len(data), offsets[" + std::to_string(i) +
                                      "] = " + std::to_string(o[i]));
            inputs.push_back(input_of(args, data_of(data) + o[i], o[i + 1] - o[i]));
        }
    }
    if (samples.empty()) kept = py::reinterpret_borrow<py::list>(kept_or_check);
    if (kept.size() != inputs.size()) throw py::value_error("one kept array per sample");
    std::vector<FitOutput> outputs(inputs.size());
    const ResultBuilder build(cls, common, nfree);
    py::list result(outputs.size());
    py::list failed, unconverged;
    run_pool_collecting(
        inputs.size(), thread_count(threads), [&](std::size_t i) { outputs[i] = run_fit(v, f, inputs[i]); },
        [&](std::size_t i) {
            FitOutput &o = outputs[i];
            if (o.status != Status::kOk) {
                result[i] = output_dict(o);
                failed.append(i);
            } else {
                result[i] = build(o, inputs[i].num, kept[i]);
                if (!o.converged) unconverged.append(i);
            }
            o = FitOutput();  // its text is in the result now
        });
    return py::make_tuple(result, failed, unconverged, kept);
}

// ---- After a fit, and all the families at once ----------------------------------------

py::dict row_dict(const vfit::FitRow &r) {
    py::dict d;
    d["family"] = r.family->name;
    d["rejected"] = r.rejected;
    d["ranked"] = r.ranked;
    d["rank"] = r.rank;
    d["reason"] = r.reason;
    d["lines"] = py::bytes(r.lines);
    d["b"] = r.b;
    d["c"] = r.c;
    d["logL"] = r.logL;
    d["aic"] = r.aic;
    d["bic"] = r.bic;
    d["daic"] = r.daic;
    d["weight"] = r.weight;
    d["chi_per_bin"] = r.chi_per_bin;
    d["bins"] = r.bins;
    d["chi2"] = r.chi2;
    d["cells"] = r.cells;
    d["dof"] = r.dof;
    d["p_value"] = r.p_value;
    d["se_b"] = r.se_b;
    d["se_c"] = r.se_c;
    d["cov"] = std::vector<double>(r.cov, r.cov + 4);
    d["se_reason"] = r.se_reason;
    d["edf"] = std::vector<double>(r.edf, r.edf + 3);
    d["edf_p"] = std::vector<double>(r.edf_p, r.edf_p + 3);
    d["replicates"] = r.replicates;
    return d;
}

vfit::InferenceOptions inference_options(int bootstrap, unsigned long seed, int threads) {
    vfit::InferenceOptions o;
    o.bootstrap = bootstrap;
    o.seed = seed;
    o.threads = static_cast<int>(thread_count(threads));
    return o;
}

// Standard errors, EDF tests and Pearson's test of a fit with nfree free
// parameters, as velmora-fit computes them for its ranked rows.
py::dict infer(int family, int nfree, const Array &data, double b, double c, int bootstrap, unsigned long seed,
               int threads) {
    vfit::Family f = family_at(family);
    f.k = nfree;
    std::vector<double> values(data.data(), data.data() + data.size());
    std::vector<vfit::FitRow> rows(1);
    rows[0].family = &f;
    rows[0].ranked = true;
    rows[0].b = b;
    rows[0].c = c;
    bool ok = false;
    {
        py::gil_scoped_release release;
        vfit::LibraryConsole console;
        ok = vfit::infer_fits(values, inference_options(bootstrap, seed, threads), console, &rows);
    }
    if (!ok) throw std::bad_alloc();
    return row_dict(rows[0]);
}

py::list fit_all(const Array &data, const std::vector<int> &families, bool circular, int bootstrap,
                 unsigned long seed, int threads) {
    std::vector<double> values(data.data(), data.data() + data.size());
    std::vector<const vfit::Family *> chosen;
    for (int i : families) chosen.push_back(&family_at(i));
    std::vector<vfit::FitRow> rows;
    bool ok = false;
    {
        py::gil_scoped_release release;
        vfit::LibraryConsole console;
        const vfit::SampleSummary summary = vfit::summarise(values);
        ok = vfit::fit_families(values, summary, chosen, circular, console, &rows) &&
             vfit::infer_fits(values, inference_options(bootstrap, seed, threads), console, &rows);
    }
    if (!ok) throw std::bad_alloc();
    py::list out;
    for (const vfit::FitRow &r : rows) out.append(row_dict(r));
    return out;
}

py::list family_list() {
    py::list out;
    for (std::size_t i = 0; i < vfit::kFamilyCount; ++i) {
        const vfit::Family &f = vfit::kFamilies[i];
        const Operations *ops = operations_of(f.name);
        // The tool's uniform law on the circle has no parameters and no
        // functions of the library: it is no family of the package.
        if (ops == nullptr) continue;
        py::dict d;
        d["index"] = static_cast<int>(i);
        d["name"] = f.name;
        d["description"] = f.description;
        d["b_name"] = f.b_name;
        d["c_name"] = f.c_name != nullptr ? py::object(py::str(f.c_name)) : py::object(py::none());
        d["k"] = f.k;
        d["discrete"] = f.discrete;
        d["circular"] = f.circular;
        d["has_logL"] = ops->logL != nullptr;
        out.append(d);
    }
    return out;
}

const char *shape_name(Shape s) {
    switch (s) {
    case Shape::kStandard: return "standard";
    case Shape::kNoStats: return "no_stats";
    case Shape::kExtra: return "extra";
    case Shape::kFixedShape: return "fixed_shape";
    case Shape::kSmallValues: return "small_values";
    case Shape::kTied: return "tied";
    case Shape::kHistogram: return "histogram";
    case Shape::kWeighted: return "weighted";
    }
    return "";
}

py::list variant_list() {
    py::list out;
    for (const Variant &v : variants()) {
        py::dict d;
        d["family"] = v.family;
        d["name"] = v.name;
        d["c_name"] = v.c_name != nullptr ? std::string(v.c_name) : std::string(v.family) + "_fit";
        d["shape"] = shape_name(v.shape);
        d["x_name"] = v.x_name != nullptr ? py::object(py::str(v.x_name)) : py::object(py::none());
        d["reads_nsmall"] = (v.reads & kReadsNsmall) != 0;
        d["reads_b0"] = (v.reads & kReadsB0) != 0;
        d["optional_b0"] = (v.reads & kOptionalB0) != 0;
        d["reads_c0"] = (v.reads & kReadsC0) != 0;
        d["nfree"] = v.nfree;
        d["tied"] = v.tied;
        d["censored"] = v.censored;
        d["standard"] = v.c_name == nullptr;
        out.append(d);
    }
    return out;
}

}  // namespace

}  // namespace vpy

PYBIND11_MODULE(_velmora, m) {
    using namespace vpy;
    m.doc() = "The velmora library's families on numpy arrays (the package velmora wraps this module).";
    m.def("families", &family_list);
    m.def("variants", &variant_list);
    m.def("evaluate", &evaluate);
    m.def("interval", &interval);
    m.def("entropy", &entropy);
    m.def("rvs", &rvs);
    m.def("fit", &fit);
    m.def("fit_many", &fit_many);
    m.def("infer", &infer);
    m.def("fit_all", &fit_all);
    m.attr("PDF") = static_cast<int>(kPdf);
    m.attr("LOGPDF") = static_cast<int>(kLogpdf);
    m.attr("CDF") = static_cast<int>(kCdf);
    m.attr("SF") = static_cast<int>(kSf);
    m.attr("QUANTILE") = static_cast<int>(kQuantile);
    m.attr("QUANTILE_UPPER") = static_cast<int>(kQuantileUpper);
    m.attr("RAW_CDF") = static_cast<int>(kRawCdf);
    m.attr("RAW_SDF") = static_cast<int>(kRawSdf);
}
