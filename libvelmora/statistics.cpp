// Descriptive statistics of a sample, and the goodness-of-fit and
// log-likelihood routines that every fit of the library ends with.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "goodness_of_fit.h"
#include "numeric_support.h"
#include "scratch.h"
#include "sorting.h"
#include "trace.h"
#include "velmora.h"

using velmora::mysquare;
using velmora::Scratch;
using velmora::sorted_copy;

namespace {

// Number of adaptive bins: floor(sqrt(num)) by default.  Returns 0 when the
// binning cannot be made: no data, a negative count, or more bins than the
// sample can fill so that every edge is a sample value (n (n - 1) >= num).
int adaptive_bin_count(int num, int nbins) {
    if (num < 1 || nbins < 0) return 0;
    if (nbins == 0) return static_cast<int>(std::floor(std::sqrt(static_cast<double>(num))));
    if (static_cast<std::int64_t>(nbins) * (nbins - 1) >= num) return 0;
    return nbins;
}

// The edges of the n equal-count bins of a sample: the values a sorted copy
// holds at positions 0, n, 2n, ..., (n - 1) n and num - 1.  Only these are
// needed, so the sample is not sorted whole.
Scratch<double> bin_edges(const double *data, int num, int n) {
    const std::size_t nn = static_cast<std::size_t>(n);
    Scratch<std::size_t> ranks(nn + 1);
    for (std::size_t i = 0; i < nn; ++i) ranks[i] = i * nn;
    ranks[nn] = static_cast<std::size_t>(num) - 1;
    Scratch<double> edges(nn + 1);
    velmora::order_statistics(data, static_cast<std::size_t>(num), ranks.get(), nn + 1, edges.get());
    return edges;
}

// Sums (O - E)^2 / E over the n equal-count bins of the sample: bin i runs
// from the sorted value at i n to the one at (i + 1) n and holds n values;
// the last runs to the largest value and holds the num - n (n - 1) left.
// The bin probability is prob(lower edge, upper edge).  Bins of zero
// probability are skipped; the sum is divided by n all the same.
template <class BinProbability>
double binned_chi_square(const double *data, int num, int n, BinProbability prob) {
    Scratch<double> edges = bin_edges(data, num, n);
    double chi = 0.0;
    for (int i = 0; i < n; ++i) {
        const bool last = (i == n - 1);
        double observed = last ? static_cast<double>(num - static_cast<std::int64_t>(n) * (n - 1)) : n;
        double p = prob(edges[i], edges[i + 1]);
        if (p == 0.0) continue;
        double expected = num * p;
        chi += mysquare(observed - expected) / expected;
        if (last) std::fflush(nullptr);
    }
    return chi / n;
}

}  // namespace

// ---- Descriptive statistics ------------------------------------------------

double average(const double *data, int num) {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) sum += data[i];
    return sum / num;
}

double variance(const double *data, int num, double mean) {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) sum += mysquare(data[i] - mean);
    return sum / num;
}

double VarVariance(const double *data, int num, int n) {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) sum += data[i] * data[i];
    // n^3 num in 64-bit integers, where it fits; beyond that the exact
    // product is formed in floating point instead of overflowing.
    std::int64_t n2, n3, denom;
    double d;
    if (!__builtin_mul_overflow(static_cast<std::int64_t>(n), static_cast<std::int64_t>(n), &n2) &&
        !__builtin_mul_overflow(n2, static_cast<std::int64_t>(n), &n3) &&
        !__builtin_mul_overflow(n3, static_cast<std::int64_t>(num), &denom))
        d = static_cast<double>(denom);
    else
        d = static_cast<double>(n) * n * n * num;
    return static_cast<double>(static_cast<std::int64_t>(n) - 1) * (2.0 * sum) / d;
}

int moments(const double *data, int num, double *mean, double *median, double *mean_absdev, double *median_absdev,
            double *stdev, double *var, double *skew, double *kurt, double *maxval, double *minval) try {
    if (num < 2) {
        std::fputs("\nERROR: #data points in 'moments' is less than 2 \n", stderr);
        return 0;
    }
    Scratch<double> sorted = sorted_copy(data, num);
    const double *s = sorted.get();

    // Everything is computed in locals and stored once at the end, so that
    // out-parameters that share storage cannot feed back into the sums.
    const double med = (num % 2 == 0) ? (s[num / 2] + s[(num - 1) / 2]) / 2.0 : s[(num - 1) / 2];
    double sum = 0.0;
    for (int i = 0; i < num; ++i) sum += s[i];
    const double m = sum / num;

    double absdev = 0.0, med_absdev = 0.0, t = 0.0, v = 0.0, sk = 0.0, ku = 0.0;
    for (int i = 0; i < num; ++i) {
        double d = s[i] - m;
        absdev += std::fabs(d);
        med_absdev += std::fabs(s[i] - med);
        t += d;
        v += d * d;
        sk += (d * d) * d;
        ku += ((d * d) * d) * d;
    }
    // Two-pass variance with the correction for rounding in the mean.
    v = (v - t * t / num) / (num - 1.0);
    const double sd = std::sqrt(v);
    const bool spread = (v != 0.0);
    if (spread) {
        sk = sk / (v * num * sd);
        ku = ku / (v * num * v) - 3.0;
    }
    *median = med;
    *maxval = s[num - 1];
    *minval = s[0];
    *mean = m;
    *mean_absdev = absdev / num;
    *median_absdev = med_absdev / num;
    *var = v;
    *stdev = sd;
    // Without spread, skew and kurt keep the plain sums of cubed and fourth
    // powers of the deviations.
    *skew = sk;
    *kurt = ku;
    return spread ? 1 : 0;
}
VELMORA_ALLOCATION_GUARD(0)

int dblcmp(const void *a, const void *b) {
    double x = *static_cast<const double *>(a), y = *static_cast<const double *>(b);
    if (x < y) return -1;
    if (x == y) return 0;
    return 1;
}

int dblcmp_rev(const void *a, const void *b) {
    double x = *static_cast<const double *>(a), y = *static_cast<const double *>(b);
    if (x > y) return -1;
    if (x == y) return 0;
    return 1;
}

// ---- Goodness of fit and log-likelihood -------------------------------------

double velmora::adaptive_chi_square(const double *data, int num, int nbins, double b, double c, dist_int_fn int_fn) {
    const int n = adaptive_bin_count(num, nbins);
    if (n == 0) return NAN;
    return binned_chi_square(data, num, n, [&](double lo, double hi) { return int_fn(lo, hi, b, c); });
}

double dist_logL(dist_pdf_fn lnpdf, double b, double c, const double *data, int num) {
    return velmora::log_likelihood([&](double x) { return lnpdf(x, b, c); }, data, num);
}

double chi_sqr_adapt(const double *data, int num, int nbins, double *logL, double b, double c, dist_pdf_fn pdf,
                     dist_pdf_fn lnpdf, dist_int_fn int_fn) try {
    (void)pdf;
    double chi = velmora::adaptive_chi_square(data, num, nbins, b, c, int_fn);
    *logL = dist_logL(lnpdf, b, c, data, num);
    return chi;
}
VELMORA_ALLOCATION_GUARD(NAN)

double chi_sqr_adapt_mix(const double *data, int num, int nbins, double *logL, const double *b, const double *c,
                         const double *w, int ncomp, dist_pdf_fn pdf, dist_pdf_fn lnpdf, dist_int_fn int_fn) try {
    (void)logL;
    (void)pdf;
    (void)lnpdf;
    const int n = adaptive_bin_count(num, nbins);
    if (n == 0) return NAN;
    return binned_chi_square(data, num, n, [&](double lo, double hi) {
        double p = 0.0;
        for (int j = 0; j < ncomp; ++j) p += w[j] * int_fn(lo, hi, b[j], c[j]);
        return p;
    });
}
VELMORA_ALLOCATION_GUARD(NAN)

double chi_sqr_hist(const double *xbin, const double *counts, int nbins, double *logL, double b, double c,
                    dist_pdf_fn pdf, dist_pdf_fn lnpdf, dist_int_fn int_fn) {
    (void)pdf;
    // Every bin spans a fixed width of 0.015811 around its position.
    constexpr double kHalfWidth = 0.0079055;
    double norm = 0.0;
    for (int i = 0; i < nbins; ++i) norm += counts[i];
    SCREAMF(norm);
    double total = 0.0;
    for (int i = 0; i < nbins; ++i) {
        double expected = int_fn(xbin[i] - kHalfWidth, xbin[i] + kHalfWidth, b, c) * norm;
        if (expected == 0.0) continue;
        double d = mysquare(counts[i] - expected);
        total += d;
        std::printf("%-7d range [%11.3f] %-8.3f %-8.3f %-14.5f\n", i + 1, xbin[i], counts[i], expected, d);
        std::fflush(nullptr);
    }
    *logL = dist_logL(lnpdf, b, c, xbin, nbins);
    return total / nbins;
}

double chi_sqr_one(const double *data, int num, int nbins, double *prob, double b, double c, dist_pdf_fn pdf) try {
    if (num < 1 || nbins < 0) {
        *prob = 0.0;
        return NAN;
    }
    if (nbins == 0) {
        nbins = num / 10;
        if (nbins > 100) nbins = 100;
        if (nbins <= 4) nbins = 5;
    }
    Scratch<double> sorted = sorted_copy(data, num);
    const double *s = sorted.get();
    Scratch<double> counts(static_cast<std::size_t>(nbins));
    for (int k = 0; k < nbins; ++k) counts[k] = 0.0;

    double binrange = (s[num - 1] - s[0]) / nbins;
    SCREAMF(binrange);
    int j = 0;
    while (j < num && s[j] <= s[0] + binrange) ++j;
    counts[0] = j;
    SCREAMD(j);
    for (int k = 1; k < nbins && j < num; ++k) {
        int in_bin = 0;
        while (j < num && s[j] <= (k + 1) * binrange + s[0]) {
            ++j;
            ++in_bin;
        }
        counts[k] = in_bin;
    }
    SCREAMD(nbins);
    SCREAMD(num);

    double chi = 0.0;
    for (int k = 0; k < nbins; ++k) {
        double p = velmora::integrate_romberg(pdf, b, c, s[0] + k * binrange, s[0] + (k + 1) * binrange);
        if (p == 0.0) continue;
        double expected = num * p;
        double g = mysquare(counts[k] - expected) / expected;
        chi += g;
        std::printf("%-8d %-14.5f %-14.5f %-14.5f\n", k + 1, counts[k], expected, g);
    }
    std::fflush(nullptr);

    double total = 0.0;
    for (int k = 0; k < nbins; ++k) total += counts[k];
    *prob = total;
    SCREAMD((int) *prob);
    SCREAMD((int) num);
    return chi / nbins;
}
VELMORA_ALLOCATION_GUARD(NAN)
