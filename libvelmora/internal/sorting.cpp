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
    // All bits flipped for a negative number, the sign bit alone otherwise;
    // computed without a branch, since the signs of a sample come in no
    // predictable order.
    const std::uint64_t flip = (std::uint64_t(0) - (u >> 63)) | kSign;
    return u ^ flip;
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

// The keys of a sample of doubles, and keys gathered earlier.
struct DataKeys {
    const double *p;
    std::uint64_t operator[](std::size_t i) const { return key_of(p[i]); }
};
struct GatheredKeys {
    const std::uint64_t *p;
    std::uint64_t operator[](std::size_t i) const { return p[i]; }
};

// A monotone map from keys to buckets whose boundaries follow the keys
// themselves.  The leading 12 bits of a key (the sign and the exponent) pick
// its binade; within a binade the key grows linearly with the value, so a
// binade is cut into buckets of equal width in key units.  A deterministic
// subsample (one key in every n/s) gives each binade its share of the buckets,
// in proportion to the sampled keys it holds, and the range those sampled keys
// span; the keys of the binade below that range go to its first bucket, those
// above to its last.  Samples of both signs, heavy tails and samples crowded
// into a narrow range all spread over many buckets.
class BucketMap {
public:
    template <class Src>
    BucketMap(Src src, std::size_t n) : tab_(kBinades) {
        const std::size_t s = std::min(n / 4, kSampleSize);  // n >= kSelectThreshold: s >= 1024
        Scratch<std::uint32_t> cnt(kBinades);
        Scratch<std::uint64_t> lo(kBinades), hi(kBinades);
        std::fill(cnt.get(), cnt.get() + kBinades, std::uint32_t(0));
        std::fill(lo.get(), lo.get() + kBinades, ~std::uint64_t(0));
        std::fill(hi.get(), hi.get() + kBinades, std::uint64_t(0));
        // One key from each of s blocks of the sample, at a place within the
        // block that a multiplicative hash of the block number picks, so that
        // a sample with a period does not show the subsample one phase only.
        const std::size_t block = n / s;
        for (std::size_t i = 0; i < s; ++i) {
            const std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u;
            const std::uint64_t k = src[i * block + (h >> 8) % block];
            const std::size_t b = static_cast<std::size_t>(k >> kBinadeShift);
            ++cnt[b];
            lo[b] = std::min(lo[b], k);
            hi[b] = std::max(hi[b], k);
        }
        // About one bucket per key, and at most 2^16 in all with the one that
        // every binade has at least: the counts stay in cache and a bucket
        // number fits in 16 bits.
        const std::uint64_t target = std::min<std::uint64_t>(std::max<std::uint64_t>(n, 4096), kMaxBuckets - kBinades);
        std::uint32_t base = 0;
        for (std::size_t b = 0; b < kBinades; ++b) {
            Binade &e = tab_[b];
            if (cnt[b] == 0) {  // no sampled key: one bucket for the binade
                e = {0, base, 0, 0};
                ++base;
                continue;
            }
            const std::uint64_t want = std::max<std::uint64_t>(1, cnt[b] * target / s);
            const std::uint64_t range = hi[b] - lo[b];
            std::uint32_t shift = 0;
            while (shift < 63 && (range >> shift) >= want) ++shift;
            const std::uint32_t last = static_cast<std::uint32_t>(std::min(range >> shift, want - 1));
            e = {lo[b], base, static_cast<std::uint16_t>(last), static_cast<std::uint16_t>(shift)};
            base += last + 1;
        }
        size_ = base;
    }

    static constexpr std::size_t kMaxBuckets = 65536;
    std::size_t size() const { return size_; }

    std::uint32_t operator()(std::uint64_t k) const {
        const Binade &e = tab_[static_cast<std::size_t>(k >> kBinadeShift)];
        const std::uint64_t d = k - std::min(k, e.lo);
        const std::uint64_t i = std::min(d >> e.shift, std::uint64_t(e.last));
        return e.base + static_cast<std::uint32_t>(i);
    }

private:
    static constexpr int kBinadeShift = 52;
    static constexpr std::size_t kBinades = std::size_t(1) << (64 - kBinadeShift);
    static constexpr std::size_t kSampleSize = 16384;
    // Buckets base .. base + last; key k >= lo falls into base + (k - lo) >> shift
    // (at most base + last).
    struct Binade {
        std::uint64_t lo;
        std::uint32_t base;
        std::uint16_t last, shift;
    };
    Scratch<Binade> tab_;
    std::size_t size_ = 0;
};

template <class Src>
void select_keys(Src src, std::size_t n, const std::size_t *t, std::size_t nt, std::uint64_t *res, int depth);

// Puts the keys at the positions t[0..nt-1] (strictly ascending, < m) of a
// large segment a[0..m-1] in their sorted places.
void settle_segment(std::uint64_t *a, std::size_t m, const std::size_t *t, std::size_t nt, int depth) {
    std::uint64_t kmin = a[0], kmax = a[0];
    for (std::size_t i = 1; i < m; ++i) {
        kmin = std::min(kmin, a[i]);
        kmax = std::max(kmax, a[i]);
    }
    if (kmin == kmax) return;  // ties only: every position holds its key already
    if (depth == 0) {
        // Bucketed once more by the segment's own keys; the gathered keys
        // are read before any is overwritten.
        Scratch<std::uint64_t> found(nt);
        select_keys(GatheredKeys{a}, m, t, nt, found.get(), depth + 1);
        for (std::size_t j = 0; j < nt; ++j) a[t[j]] = found[j];
    } else if (m > kLargeSegment && nt > 8) {
        sort_keys(a, m);
    } else {
        multi_select(a, 0, m, t, nt);
    }
}

// The keys that the sorted src[0..n-1] holds at the positions t[0..nt-1]
// (ascending, each < n, repeats allowed), into res[0..nt-1].  The keys are
// counted by bucket, only the buckets that hold a wanted position are
// gathered, and each is searched apart; a bucket that still holds many keys
// and wanted positions is bucketed again (depth 0) or searched whole.  When
// the wanted buckets hold much of the sample, which ties make likely, a
// bucket found to hold one key only is answered without gathering it.
// Needs kSelectThreshold <= n < 2^32.
template <class Src>
void select_keys(Src src, std::size_t n, const std::size_t *t, std::size_t nt, std::uint64_t *res, int depth) {
    const BucketMap bucket_of(src, n);
    const std::size_t nbuckets = bucket_of.size();
    Scratch<std::uint32_t> table(nbuckets);
    std::fill(table.get(), table.get() + nbuckets, std::uint32_t(0));
    // Every key's bucket is kept for the later passes.
    Scratch<std::uint16_t> home(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t b = bucket_of(src[i]);
        home[i] = static_cast<std::uint16_t>(b);
        ++table[b];
    }

    // The buckets that hold a wanted position, and for every wanted position
    // its bucket among them and its place within that bucket.
    struct Wanted {
        std::size_t bucket, count, start;
        std::uint64_t key;  // the bucket's one key, when `single`
        bool single;
    };
    Scratch<Wanted> wanted(nt);
    Scratch<std::size_t> which(nt), within(nt);
    std::size_t nwanted = 0, gathered = 0;
    {
        std::size_t bucket = 0, first = 0;  // the first sorted position of `bucket`
        for (std::size_t j = 0; j < nt; ++j) {
            while (first + table[bucket] <= t[j]) first += table[bucket++];
            if (nwanted == 0 || wanted[nwanted - 1].bucket != bucket) {
                wanted[nwanted++] = {bucket, table[bucket], 0, 0, false};
                gathered += table[bucket];
            }
            which[j] = nwanted - 1;
            within[j] = t[j] - first;
        }
    }

    // Each wanted bucket's number in `table`, the others a value that no
    // bucket number or segment start reaches.
    constexpr std::uint32_t kUnwanted = 0xffffffffu;
    std::fill(table.get(), table.get() + nbuckets, kUnwanted);
    if (gathered > n / 8) {
        for (std::size_t w = 0; w < nwanted; ++w) table[wanted[w].bucket] = static_cast<std::uint32_t>(w);
        Scratch<std::uint8_t> seen(nwanted), mixed(nwanted);
        std::fill(seen.get(), seen.get() + nwanted, std::uint8_t(0));
        std::fill(mixed.get(), mixed.get() + nwanted, std::uint8_t(0));
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t w = table[home[i]];
            if (w == kUnwanted) continue;
            const std::uint64_t k = src[i];
            if (!seen[w]) {
                seen[w] = 1;
                wanted[w].key = k;
            }
            mixed[w] |= static_cast<std::uint8_t>(k != wanted[w].key);
        }
        for (std::size_t w = 0; w < nwanted; ++w) {
            wanted[w].single = !mixed[w];
            if (wanted[w].single) {
                table[wanted[w].bucket] = kUnwanted;
                gathered -= wanted[w].count;
            }
        }
    }
    // Each bucket still wanted gets the start of its segment.
    {
        std::size_t start = 0;
        for (std::size_t w = 0; w < nwanted; ++w) {
            if (wanted[w].single) continue;
            wanted[w].start = start;
            table[wanted[w].bucket] = static_cast<std::uint32_t>(start);
            start += wanted[w].count;
        }
    }
    Scratch<std::uint64_t> keys(gathered);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t &slot = table[home[i]];
        if (slot != kUnwanted) keys[slot++] = src[i];
    }

    // Select within each segment, each wanted position once.
    Scratch<std::size_t> distinct(nt);
    for (std::size_t j = 0; j < nt;) {
        const std::size_t w = which[j];
        const Wanted &b = wanted[w];
        std::size_t nd = 0;
        for (; j < nt && which[j] == w; ++j)
            if (nd == 0 || distinct[nd - 1] != within[j]) distinct[nd++] = within[j];
        if (b.single) continue;
        if (b.count >= kSelectThreshold && nd > 1)
            settle_segment(keys.get() + b.start, b.count, distinct.get(), nd, depth);
        else
            multi_select(keys.get() + b.start, 0, b.count, distinct.get(), nd);
    }
    for (std::size_t j = 0; j < nt; ++j) {
        const Wanted &b = wanted[which[j]];
        res[j] = b.single ? b.key : keys[b.start + within[j]];
    }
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
    Scratch<std::uint64_t> found(nranks);
    select_keys(DataKeys{data}, n, ranks, nranks, found.get(), 0);
    for (std::size_t j = 0; j < nranks; ++j) out[j] = value_of(found[j]);
}

}  // namespace velmora
