// Sorting of samples.
//
// Large arrays are sorted by their IEEE bit patterns.  A double becomes an
// unsigned key whose unsigned order is the numeric order: positive numbers
// get the sign bit set, negative numbers have all bits inverted, and every
// NaN becomes the largest key (so NaNs go last; their payloads are not kept).
// A least-significant-digit radix sort on the upper 33 bits of the keys (the
// sign, the exponent and 21 bits of the significand) leaves only keys that
// share those bits out of order; a final scan sorts each such run, which for
// samples of real measurements is a pair or two at most.  Three passes over
// the data instead of six, and never worse than a comparison sort.
#include "sorting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace velmora {
namespace {

constexpr std::uint64_t kSign = 0x8000000000000000ULL;
constexpr int kLowBits = 31;  // bits below the radix digits
// Three digits of 11 bits, lowest first: bits 31-41, 42-52 and 53-63.
constexpr int kDigits = 3;
constexpr int kDigitBits = 11;
constexpr std::size_t kBuckets = std::size_t(1) << kDigitBits;
constexpr std::size_t kHistSize = kDigits * kBuckets;
inline std::size_t digit(std::uint64_t k, int d) { return (k >> (kLowBits + d * kDigitBits)) & (kBuckets - 1); }
constexpr std::size_t kRadixThreshold = 768;  // below this a comparison sort is faster

inline std::uint64_t key_of(double d) {
    if (d != d) return ~std::uint64_t(0);
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return (u & kSign) ? ~u : (u | kSign);
}

inline double value_of(std::uint64_t k) {
    std::uint64_t u = (k & kSign) ? (k & ~kSign) : ~k;
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// The library's order on doubles, for the comparison sorts.
inline bool key_less(double x, double y) { return key_of(x) < key_of(y); }

void sort_small(double *a, std::size_t n) { std::sort(a, a + n, key_less); }

// Sorts a short run of keys in place.
void insertion_sort(std::uint64_t *a, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
        std::uint64_t k = a[i];
        std::size_t j = i;
        for (; j > 0 && a[j - 1] > k; --j) a[j] = a[j - 1];
        a[j] = k;
    }
}

// Sorts n doubles from src into out (which may be src itself).
void radix_sort(const double *src, std::size_t n, double *out) {
    static_assert(kLowBits + kDigits * kDigitBits == 64, "digits must reach the top bit");
    // One pass counts the digits; the keys are formed again where they are
    // first scattered, which saves writing them out once.
    Scratch<std::uint32_t> hist(kHistSize);
    std::fill(hist.get(), hist.get() + kHistSize, std::uint32_t(0));
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t k = key_of(src[i]);
        for (int d = 0; d < kDigits; ++d) ++hist[d * kBuckets + digit(k, d)];
    }

    Scratch<std::uint64_t> buf(2 * n);
    std::uint64_t *a = nullptr;  // the keys in their current order, once formed
    std::uint64_t *free_half = buf.get();
    const std::uint64_t first_key = key_of(src[0]);
    for (int d = 0; d < kDigits; ++d) {
        std::uint32_t *h = hist.get() + d * kBuckets;
        const int shift = kLowBits + d * kDigitBits;
        const std::uint64_t mask = kBuckets - 1;
        // A digit that is the same for every key leaves the order as it is.
        if (h[digit(first_key, d)] == n) continue;
        std::uint32_t sum = 0;
        for (std::size_t k = 0; k <= mask; ++k) {
            std::uint32_t c = h[k];
            h[k] = sum;
            sum += c;
        }
        std::uint64_t *dst = free_half;
        if (a == nullptr) {
            for (std::size_t i = 0; i < n; ++i) {
                std::uint64_t k = key_of(src[i]);
                dst[h[(k >> shift) & mask]++] = k;
            }
            free_half = buf.get() + n;
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                std::uint64_t k = a[i];
                dst[h[(k >> shift) & mask]++] = k;
            }
            free_half = a;
        }
        a = dst;
    }
    if (a == nullptr) {  // every upper digit alike: the runs below hold everything
        a = buf.get();
        for (std::size_t i = 0; i < n; ++i) a[i] = key_of(src[i]);
    }

    // Keys that share their upper bits are still in input order: sort each
    // run, and turn the keys back into doubles on the way.
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i + 1;
        const std::uint64_t top = a[i] >> kLowBits;
        while (j < n && (a[j] >> kLowBits) == top) ++j;
        if (j - i > 16)
            std::sort(a + i, a + j);
        else if (j - i > 1)
            insertion_sort(a + i, j - i);
        for (; i < j; ++i) out[i] = value_of(a[i]);
    }
}

}  // namespace

void sort_ascending(double *a, std::size_t n) {
    if (n < 2) return;
    if (n < kRadixThreshold || n > 0xffffffffu)
        sort_small(a, n);
    else
        radix_sort(a, n, a);
}

void sort_descending(double *a, std::size_t n) {
    if (n < 2) return;
    sort_ascending(a, n);
    std::size_t m = n;
    while (m > 0 && a[m - 1] != a[m - 1]) --m;
    std::reverse(a, a + m);
}

namespace {

// A sorted heap copy of data[0..n-1].  The radix sort counts in 32 bits, so
// larger arrays take the comparison sort.
Scratch<double> sorted_copy_of(const double *data, std::size_t n) {
    Scratch<double> s(n);
    if (n >= kRadixThreshold && n <= 0xffffffffu) {
        radix_sort(data, n, s.get());
    } else if (n > 0) {
        std::memcpy(s.get(), data, n * sizeof(double));
        sort_small(s.get(), n);
    }
    return s;
}

}  // namespace

Scratch<double> sorted_copy(const double *data, int num) {
    return sorted_copy_of(data, num > 0 ? static_cast<std::size_t>(num) : 0);
}

namespace {

// Puts the keys at the absolute positions t[0..nt-1] (strictly ascending,
// within [lo, hi)) of base in their sorted places.  The middle wanted
// position is selected first and the two sides are searched apart, so the
// work is O((hi - lo) log nt) and the recursion is log2(nt) deep.
void multi_select(std::uint64_t *base, std::size_t lo, std::size_t hi, const std::size_t *t, std::size_t nt) {
    while (nt > 0) {
        if (hi - lo <= 16) {
            insertion_sort(base + lo, hi - lo);
            return;
        }
        std::size_t mid = nt / 2, p = t[mid];
        std::nth_element(base + lo, base + p, base + hi);
        multi_select(base, lo, p, t, mid);
        lo = p + 1;
        t += mid + 1;
        nt -= mid + 1;
    }
}

constexpr std::size_t kSelectThreshold = 4096;  // below this a sorted copy is cheaper
constexpr std::size_t kLargeSegment = 65536;

// Sorts keys in place through the radix sort of their doubles (the keys and
// the doubles correspond one to one, NaNs aside, which are all one key).
void sort_keys(std::uint64_t *a, std::size_t m) {
    Scratch<double> v(m);
    for (std::size_t i = 0; i < m; ++i) v[i] = value_of(a[i]);
    sort_ascending(v.get(), m);
    for (std::size_t i = 0; i < m; ++i) a[i] = key_of(v[i]);
}

// Two monotone maps of the keys onto buckets, both non-decreasing in the
// library's order, so that the buckets hold consecutive runs of the sorted
// sample.
//
// By the leading bits of the key's offset from the smallest key: every binade
// gets the same share of buckets, which suits samples spread over many orders
// of magnitude, but a sample on both sides of 0 spans nearly all keys and
// leaves only a few buckets per binade.
struct KeyBuckets {
    std::uint64_t kmin;
    int shift;
    std::size_t operator()(double, std::uint64_t k) const { return static_cast<std::size_t>((k - kmin) >> shift); }
};
// Linear in the value between the smallest and the largest (both finite):
// suits samples of moderate range, whichever their signs.  Subtraction,
// multiplication by a positive factor and truncation are each monotone
// under IEEE rounding; the clamp catches a product rounded up to the top.
struct ValueBuckets {
    double lo, scale;
    std::size_t last;
    std::size_t operator()(double x, std::uint64_t) const {
        // In [0, nbuckets] before the clamp: the signed conversion is exact.
        const std::size_t b = static_cast<std::size_t>(static_cast<std::int64_t>((x - lo) * scale));
        return b < last ? b : last;
    }
};

// How many keys the buckets that hold a wanted position hold together, for
// the bucket counts in table.
std::size_t gathered_count(const std::uint32_t *table, const std::size_t *ranks, std::size_t nranks) {
    std::size_t bucket = 0, first = 0, gathered = 0;  // first: the first sorted position of `bucket`
    bool counted = false;                             // whether `bucket` is in `gathered`
    for (std::size_t j = 0; j < nranks; ++j) {
        while (first + table[bucket] <= ranks[j]) {
            first += table[bucket++];
            counted = false;
        }
        if (!counted) gathered += table[bucket];
        counted = true;
    }
    return gathered;
}

// Selects the wanted positions with the buckets of bucket_of, whose counts
// are in table[0..nbuckets-1] (the table is reused).
template <class BucketOf>
void select_in_buckets(const double *data, std::size_t n, const std::size_t *ranks, std::size_t nranks, double *out,
                       std::uint32_t *table, std::size_t nbuckets, BucketOf bucket_of) {
    // The buckets that hold a wanted position, each with its size, and every
    // wanted position's place in the gathered keys of those buckets.
    struct Wanted {
        std::size_t bucket, count;
    };
    Scratch<Wanted> wanted(nranks);
    Scratch<std::size_t> local(nranks);
    std::size_t nwanted = 0, gathered = 0;
    {
        std::size_t bucket = 0, first = 0;  // the first sorted position of `bucket`
        for (std::size_t j = 0; j < nranks; ++j) {
            while (first + table[bucket] <= ranks[j]) first += table[bucket++];
            if (nwanted == 0 || wanted[nwanted - 1].bucket != bucket) {
                wanted[nwanted++] = {bucket, table[bucket]};
                gathered += table[bucket];
            }
            local[j] = gathered - table[bucket] + (ranks[j] - first);
        }
    }

    // Each wanted bucket gets the start of its segment; the others a value
    // that no segment reaches.
    constexpr std::uint32_t kUnwanted = 0xffffffffu;
    std::fill(table, table + nbuckets, kUnwanted);
    {
        std::size_t start = 0;
        for (std::size_t w = 0; w < nwanted; ++w) {
            table[wanted[w].bucket] = static_cast<std::uint32_t>(start);
            start += wanted[w].count;
        }
    }
    Scratch<std::uint64_t> keys(gathered);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t k = key_of(data[i]);
        std::uint32_t &slot = table[bucket_of(data[i], k)];
        if (slot != kUnwanted) keys[slot++] = k;
    }

    // Select within each segment, each wanted position once.
    Scratch<std::size_t> distinct(nranks);
    std::size_t ndistinct = 0;
    for (std::size_t j = 0; j < nranks; ++j)
        if (ndistinct == 0 || distinct[ndistinct - 1] != local[j]) distinct[ndistinct++] = local[j];
    std::size_t j = 0, start = 0;
    for (std::size_t w = 0; w < nwanted; ++w) {
        const std::size_t end = start + wanted[w].count, j0 = j;
        while (j < ndistinct && distinct[j] < end) ++j;
        if (end - start > kLargeSegment && j - j0 > 8)
            // A bucket that holds most of the sample (a few far outliers
            // stretch the range) is sorted whole rather than searched.
            sort_keys(keys.get() + start, end - start);
        else
            multi_select(keys.get(), start, end, distinct.get() + j0, j - j0);
        start = end;
    }
    for (std::size_t k = 0; k < nranks; ++k) out[k] = value_of(keys[local[k]]);
}

}  // namespace

void order_statistics(const double *data, std::size_t n, const std::size_t *ranks, std::size_t nranks,
                      double *out) {
    if (nranks == 0 || n == 0) return;
    if (n < kSelectThreshold || n > 0xfffffffeu) {  // the buckets count in 32 bits
        Scratch<double> s = sorted_copy_of(data, n);
        for (std::size_t j = 0; j < nranks; ++j) out[j] = s[ranks[j]];
        return;
    }

    // About one bucket per datum and at most 2^16 (the tables stay in cache).
    std::uint64_t kmin = ~std::uint64_t(0), kmax = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t k = key_of(data[i]);
        kmin = std::min(kmin, k);
        kmax = std::max(kmax, k);
    }
    int bits = 12;
    while (bits < 16 && (std::size_t(1) << bits) < n) ++bits;
    const std::size_t nbuckets = std::size_t(1) << bits;
    int span = 0;  // bits needed for the largest offset
    for (std::uint64_t d = kmax - kmin; d != 0; d >>= 1) ++span;
    const KeyBuckets by_key{kmin, span > bits ? span - bits : 0};
    // The linear map needs a finite range (no NaN, no infinity, no overflow)
    // and a finite factor (not for a range below 2^-1006).
    const double lo = value_of(kmin), hi = value_of(kmax);
    const double range = hi - lo;
    const double scale = range > 0 ? static_cast<double>(nbuckets) / range : 0.0;
    const bool linear = std::isfinite(range) && std::isfinite(scale) && scale > 0;
    const ValueBuckets by_value{lo, linear ? scale : 0.0, nbuckets - 1};

    // The key map first; a sample whose wanted buckets under it hold more
    // than an eighth of the data (one on both sides of 0, say) is counted
    // once more under the linear map, which is kept if it gathers fewer.
    Scratch<std::uint32_t> key_table(nbuckets);
    std::fill(key_table.get(), key_table.get() + nbuckets, std::uint32_t(0));
    for (std::size_t i = 0; i < n; ++i) ++key_table[by_key(data[i], key_of(data[i]))];
    const std::size_t key_gathered = gathered_count(key_table.get(), ranks, nranks);
    if (linear && key_gathered > n / 8) {
        Scratch<std::uint32_t> value_table(nbuckets);
        std::fill(value_table.get(), value_table.get() + nbuckets, std::uint32_t(0));
        for (std::size_t i = 0; i < n; ++i) ++value_table[by_value(data[i], 0)];
        if (gathered_count(value_table.get(), ranks, nranks) < key_gathered) {
            select_in_buckets(data, n, ranks, nranks, out, value_table.get(), nbuckets, by_value);
            return;
        }
    }
    select_in_buckets(data, n, ranks, nranks, out, key_table.get(), nbuckets, by_key);
}

}  // namespace velmora
