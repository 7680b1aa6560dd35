// Per-datum values of samples of counts, computed once per distinct count.
//
// The discrete fits evaluate functions of a whole-valued datum k alone (for
// fixed parameters) for every datum of the sample, and sum them in the
// sample's order.  A sample of a million counts holds only a few hundred
// distinct values, so each such function is evaluated once per count that
// occurs, and the sums then run over the sample reading the table: every
// term is the very value the function gives for that datum, added in the same
// order, so the sums are bit for bit those of the direct evaluation.
#ifndef VELMORA_INTERNAL_COUNT_TABLE_H
#define VELMORA_INTERNAL_COUNT_TABLE_H

#include <cmath>
#include <cstddef>
#include <utility>

#include "scratch.h"

namespace velmora {

// Which counts 0 ... top occur in a sample.  The table is kept only where it
// is no larger than the sample (top <= num); otherwise it is empty and every
// lookup falls back to the direct evaluation.
class CountIndex {
public:
    CountIndex(const double *data, int num)
        : top_(largest_count(data, num)), occurs_(static_cast<std::size_t>(top_ + 1)),
          positions_(num > 0 ? static_cast<std::size_t>(num) : 0) {
        for (int k = 0; k <= top_; ++k) occurs_[k] = 0;
        for (int i = 0; i < num; ++i) {
            const int k = index(data[i]);
            positions_[i] = k;
            if (k >= 0) occurs_[k] = 1;
        }
    }

    // The table index of x: x itself where it is a count 0 ... top (-0.0 and
    // anything not whole excluded), else -1.
    int index(double x) const {
        if (!(x >= 0 && x <= top_) || std::signbit(x)) return -1;
        const int k = static_cast<int>(x);
        return k == x ? k : -1;
    }
    int top() const { return top_; }
    bool occurs(int k) const { return occurs_[k] != 0; }
    // The table index of each datum of the sample the index was made from.
    int position(int i) const { return positions_[i]; }

private:
    // The largest whole datum in 0 ... num, or -1 where there is none.
    static int largest_count(const double *data, int num) {
        double largest = -1.0;
        for (int i = 0; i < num; ++i) {
            const double x = data[i];
            if (x >= 0 && x <= num && x > largest && x == std::floor(x)) largest = x;
        }
        return static_cast<int>(largest);
    }

    int top_;
    Scratch<unsigned char> occurs_;
    Scratch<int> positions_;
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

}  // namespace velmora

#endif
