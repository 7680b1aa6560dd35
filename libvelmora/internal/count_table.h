// Per-datum values of samples of counts, computed once per distinct count.
//
// The discrete fits evaluate functions of a whole-valued datum k alone (for
// fixed parameters) for every datum of the sample.  A sample of a million
// counts holds only a few hundred distinct values, so each such function is
// evaluated once per count that occurs.  Two kinds of sums are then made:
//
// - in the sample's order, reading the table: every term is the very value
//   the function gives for that datum, added in the same order, so the sums
//   are bit for bit those of the direct evaluation (the log-likelihood a fit
//   stores);
// - by count: each distinct count's value taken as many times as the count
//   occurs, summed in double-double arithmetic (CountedSum).  These cost a
//   few operations per distinct count instead of one addition per datum, and
//   are nearer the exact sum of the terms than the left-to-right sum over
//   the sample (whose rounding grows with the number of data); the fits'
//   iterations use them.
#ifndef VELMORA_INTERNAL_COUNT_TABLE_H
#define VELMORA_INTERNAL_COUNT_TABLE_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "double_double.h"
#include "goodness_of_fit.h"
#include "scratch.h"

namespace velmora {

// round(x), the nearest whole number with halves away from zero; data that
// are whole already (as samples of counts are) are given back as they are,
// without the call.
inline double round_count(double x) {
    if (std::fabs(x) < 9007199254740992.0 && static_cast<double>(static_cast<std::int64_t>(x)) == x) return x;
    return std::round(x);
}

// Which counts 0 ... top occur in a sample, and how often.  The table is kept
// only where it is no larger than the sample (top <= num); the data it does
// not hold (negative, not whole, -0.0, or beyond num) are the sample's
// outside data, evaluated directly.  The index refers to the sample it was
// made from, which must outlive it.
class CountIndex {
public:
    CountIndex(const double *data, int num)
        : data_(data), num_(num > 0 ? num : 0), top_(largest_count(data, num)),
          counts_(static_cast<std::size_t>(top_ + 1)), outside_(count_all()),
          outside_at_(static_cast<std::size_t>(outside_)) {
        for (int i = 0, j = 0; i < num_ && j < outside_; ++i)
            if (index(data[i]) < 0) outside_at_[j++] = i;
    }

    // The table index of x: x itself where it is a count 0 ... top (-0.0 and
    // anything not whole excluded), else -1.
    int index(double x) const {
        if (!(x >= 0 && x <= top_) || std::signbit(x)) return -1;
        const int k = static_cast<int>(x);
        return k == x ? k : -1;
    }
    int top() const { return top_; }
    bool occurs(int k) const { return counts_[k] != 0; }
    // How many data equal the count k (0 ... top).
    int count(int k) const { return counts_[k]; }
    // The table index of the i-th datum of the sample.
    int position(int i) const { return index(data_[i]); }
    // The number of outside data, and the sample position of the j-th of
    // them (in the sample's order).
    int outside() const { return outside_; }
    int outside_position(int j) const { return outside_at_[j]; }
    const double *data() const { return data_; }

    // visit(x, times) for each count x that occurs, ascending, with the
    // number of data equal to it; then visit(x, 1.0) for each outside datum
    // x, in the sample's order.
    template <class Visit>
    void for_each_value(Visit visit) const {
        for (int k = 0; k <= top_; ++k)
            if (counts_[k] != 0) visit(static_cast<double>(k), static_cast<double>(counts_[k]));
        for (int j = 0; j < outside_; ++j) visit(data_[outside_at_[j]], 1.0);
    }

    // The edges of the n equal-count bins of the sample, the values a sorted
    // copy holds at positions 0, n, 2n, ..., (n - 1) n and num - 1, read from
    // the table: only where every datum is a count of the table (no outside
    // data) and 1 <= n, n (n - 1) < num.
    Scratch<double> bin_edges(int n) const {
        Scratch<double> edges(static_cast<std::size_t>(n) + 1);
        int k = 0;
        std::int64_t below = counts_[0];  // the data up to k
        for (int i = 0; i <= n; ++i) {
            const std::int64_t rank = i < n ? static_cast<std::int64_t>(i) * n : num_ - 1;
            while (below <= rank && k < top_) below += counts_[++k];
            edges[i] = static_cast<double>(k);
        }
        return edges;
    }

private:
    // The largest whole datum in 0 ... num, or -1 where there is none.
    static int largest_count(const double *data, int num) {
        double largest = -1.0;
        for (int i = 0; i < num; ++i) {
            const double x = data[i];
            // (In 0 ... num the conversion to int is defined.)
            if (x >= 0 && x <= num && x > largest && static_cast<int>(x) == x) largest = x;
        }
        return static_cast<int>(largest);
    }

    // Fills the table with the number of data equal to each count and
    // returns the number of outside data.
    int count_all() {
        for (int k = 0; k <= top_; ++k) counts_[k] = 0;
        int outside = 0;
        for (int i = 0; i < num_; ++i) {
            const int k = index(data_[i]);
            if (k >= 0)
                ++counts_[k];
            else
                ++outside;
        }
        return outside;
    }

    const double *data_;
    int num_;
    int top_;
    Scratch<int> counts_;
    int outside_;
    Scratch<int> outside_at_;
};

// f(k) for every count k of a CountIndex that occurs; lookups of any other
// value evaluate f directly.  f may return any trivially copyable value.
template <class F>
class CountValues {
public:
    using Value = decltype(std::declval<const F &>()(0.0));

    CountValues(const CountIndex &index, F f)
        : index_(index), f_(f), values_(static_cast<std::size_t>(index.top() + 1)) {
        for (int k = 0; k <= index.top(); ++k)
            if (index.occurs(k)) values_[k] = f_(static_cast<double>(k));
    }
    Value operator()(double x) const { return at(index_.index(x), x); }
    // The value for datum x at table index k (from CountIndex::position).
    Value at(int k, double x) const { return k >= 0 ? values_[k] : f_(x); }

private:
    const CountIndex &index_;
    F f_;
    Scratch<Value> values_;
};

template <class F>
CountValues<F> tabulate(const CountIndex &index, F f) {
    return CountValues<F>(index, f);
}

// A sum of terms `times` * v, each product and each addition exact in
// double-double arithmetic, rounded once at the end.  Terms that are not
// finite (an infinite log density, a NaN) are summed apart in plain
// arithmetic and added last, so that they give what they give in any
// ordinary sum: +-infinity, or NaN for infinities of both signs or a NaN; so
// is a sum of finite terms that overflows.
class CountedSum {
public:
    void add(double v, double times) {
        const double p = times * v;
        if (!std::isfinite(p)) {
            rest_ += p;
            return;
        }
        const DD s = dd_add(sum_, two_prod(times, v));
        if (std::isfinite(s.hi)) {
            sum_ = s;
        } else {
            // The sum leaves the doubles: it is +-infinity from here on.
            rest_ += dd_value(sum_) + p;
            sum_ = {0.0, 0.0};
        }
    }
    double value() const { return dd_value(sum_) + rest_; }

private:
    DD sum_ = {0.0, 0.0};
    double rest_ = 0.0;
};

// The log-likelihood of the index's sample by count: lnpdf at each distinct
// value, taken as often as it occurs, leaving out flagged outliers (a log
// density of +-kOutlierHigh) and reporting their number as the in-order
// log-likelihood does.
template <class LogDensity>
double counted_log_likelihood(const CountIndex &index, const LogDensity &lnpdf) {
    CountedSum sum;
    int outliers = 0;
    index.for_each_value([&](double x, double times) {
        const double v = lnpdf(x);
        if (std::fabs(v) == kOutlierHigh)
            outliers += static_cast<int>(times);
        else
            sum.add(v, times);
    });
    report_outliers(outliers);
    return sum.value();
}

// The end of a fit to the index's own sample, as chi_sqr_adapt_fit with the
// log density tabulated over the counts; where every datum is a count of the
// table, the bin edges are read from it rather than selected from the sample.
template <class LogDensity>
double counted_chi_sqr_adapt_fit(const CountIndex &index, int num, double *logL, double b, double c,
                                 dist_int_fn int_fn, const LogDensity &lnpdf) {
    const double *data = index.data();
    const auto table = tabulate(index, lnpdf);
    if (num < 1 || index.outside() > 0) return chi_sqr_adapt_fit(data, num, logL, b, c, int_fn, table);
    const int n = static_cast<int>(std::floor(std::sqrt(static_cast<double>(num))));
    const Scratch<double> edges = index.bin_edges(n);
    const double chi = adaptive_chi_square_at_edges(edges.get(), num, n, b, c, int_fn);
    *logL = log_likelihood(table, data, num);
    return chi;
}

}  // namespace velmora

#endif
