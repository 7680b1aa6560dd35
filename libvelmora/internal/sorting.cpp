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

Scratch<double> sorted_copy(const double *data, int num) {
    std::size_t n = num > 0 ? static_cast<std::size_t>(num) : 0;
    Scratch<double> s(n);
    if (n >= kRadixThreshold) {
        radix_sort(data, n, s.get());
    } else if (n > 0) {
        std::memcpy(s.get(), data, n * sizeof(double));
        sort_small(s.get(), n);
    }
    return s;
}

}  // namespace velmora
