// Descriptive statistics of a sample, and the goodness-of-fit and
// log-likelihood routines that every fit of the library ends with.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "edf_laws.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "information.h"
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
// needed, so the sample is not sorted whole.  The values at the positions
// extra[0 .. nextra-1] (each < num) are selected with them, into at.
Scratch<double> bin_edges(const double *data, int num, int n, const std::size_t *extra = nullptr,
                          std::size_t nextra = 0, double *at = nullptr) {
    const std::size_t nn = static_cast<std::size_t>(n), nedges = nn + 1, nranks = nedges + nextra;
    auto edge_rank = [&](std::size_t i) { return i < nn ? i * nn : static_cast<std::size_t>(num) - 1; };
    // The extra positions in ascending order, merged into the ascending
    // edge positions; slot[i] is where the i-th value goes (from nedges on:
    // the extra ones).
    Scratch<std::size_t> order(nextra), ranks(nranks), slot(nranks);
    for (std::size_t j = 0; j < nextra; ++j) order[j] = j;
    std::sort(order.get(), order.get() + nextra, [&](std::size_t a, std::size_t b) { return extra[a] < extra[b]; });
    for (std::size_t i = 0, e = 0, j = 0; i < nranks; ++i) {
        if (j < nextra && (e == nedges || extra[order[j]] < edge_rank(e))) {
            ranks[i] = extra[order[j]];
            slot[i] = nedges + order[j++];
        } else {
            ranks[i] = edge_rank(e);
            slot[i] = e++;
        }
    }
    Scratch<double> values(nranks), edges(nedges);
    velmora::order_statistics(data, static_cast<std::size_t>(num), ranks.get(), nranks, values.get());
    for (std::size_t i = 0; i < nranks; ++i) {
        if (slot[i] < nedges)
            edges[slot[i]] = values[i];
        else
            at[slot[i] - nedges] = values[i];
    }
    return edges;
}

// Sums (O - E)^2 / E over the n equal-count bins of a sample of num values
// with the given edges: bin i runs from the sorted value at i n to the one at
// (i + 1) n and holds n values; the last runs to the largest value and holds
// the num - n (n - 1) left.  The bin probability is prob(lower edge, upper
// edge).  Bins of zero
// probability are skipped; the sum is divided by n all the same.
template <class BinProbability>
double binned_chi_square_at(const double *edges, int num, int n, BinProbability prob) {
    double chi = 0.0;
    for (int i = 0; i < n; ++i) {
        const bool last = (i == n - 1);
        double observed = last ? static_cast<double>(num - static_cast<std::int64_t>(n) * (n - 1)) : n;
        double p = prob(edges[i], edges[i + 1]);
        if (p == 0.0) continue;
        double expected = num * p;
        chi += mysquare(observed - expected) / expected;
        if (last) velmora::flush_all();
    }
    return chi / n;
}

// The same over the bins of the sample data.
template <class BinProbability>
double binned_chi_square(const double *data, int num, int n, BinProbability prob) {
    Scratch<double> edges = bin_edges(data, num, n);
    return binned_chi_square_at(edges.get(), num, n, prob);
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
        velmora::err_puts("\nERROR: #data points in 'moments' is less than 2 \n");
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

double velmora::adaptive_chi_square_at_edges(const double *edges, int num, int nbins, double b, double c,
                                             dist_int_fn int_fn) {
    // Samples with many equal values (counts) give runs of bins with the same
    // two edges; the probability of a run is taken once.
    std::uint64_t last_lo = 0, last_hi = 0;
    double last_p = 0.0;
    bool known = false;
    return binned_chi_square_at(edges, num, nbins, [&](double lo, double hi) {
        std::uint64_t l, h;
        std::memcpy(&l, &lo, sizeof l);
        std::memcpy(&h, &hi, sizeof h);
        if (!known || l != last_lo || h != last_hi) {
            last_p = int_fn(lo, hi, b, c);
            last_lo = l;
            last_hi = h;
            known = true;
        }
        return last_p;
    });
}

velmora::AdaptiveBins velmora::adaptive_bins(const double *data, int num, const std::size_t *ranks, std::size_t nranks,
                                             double *at) {
    const int n = adaptive_bin_count(num, 0);
    if (n == 0) return {0, Scratch<double>(0)};
    return {n, bin_edges(data, num, n, ranks, nranks, at)};
}

double velmora::adaptive_chi_square(const AdaptiveBins &bins, int num, BinProbability prob, const void *context) {
    if (bins.n == 0) return NAN;
    return binned_chi_square_at(bins.edges.get(), num, bins.n,
                                [prob, context](double lo, double hi) { return prob(lo, hi, context); });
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
        velmora::out_printf("%-7d range [%11.3f] %-8.3f %-8.3f %-14.5f\n", i + 1, xbin[i], counts[i], expected, d);
        velmora::flush_all();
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

    // Up to 128 bins each integration may take every level; beyond, the
    // levels are cut so that all the bins together evaluate the density no
    // more often than 128 bins at every level would (about 8.4 million
    // times): a density that no bin's integration can settle (a periodic one
    // over bins of many periods, say) then costs a bounded time.
    constexpr double kEvaluationBudget = 128.0 * 65537.0;
    int levels = velmora::kRombergMaxLevels;
    while (levels > velmora::kRombergMinLevels && nbins * (std::ldexp(1.0, levels - 1) + 1) > kEvaluationBudget)
        --levels;
    double chi = 0.0;
    for (int k = 0; k < nbins; ++k) {
        double p = velmora::integrate_romberg(pdf, b, c, s[0] + k * binrange, s[0] + (k + 1) * binrange, levels);
        if (p == 0.0) continue;
        double expected = num * p;
        double g = mysquare(counts[k] - expected) / expected;
        chi += g;
        velmora::out_printf("%-8d %-14.5f %-14.5f %-14.5f\n", k + 1, counts[k], expected, g);
    }
    velmora::flush_all();

    double total = 0.0;
    for (int k = 0; k < nbins; ++k) total += counts[k];
    *prob = total;
    SCREAMD((int) *prob);
    SCREAMD((int) num);
    return chi / nbins;
}
VELMORA_ALLOCATION_GUARD(NAN)

// ---- After a fit: standard errors, EDF tests and Pearson's test ------------

int fit_covariance(const double *data, int num, double b, double c, int nfree, dist_pdf_fn lnpdf, double *info,
                   double *cov, const char **reason) {
    velmora::Information r = velmora::observed_information(data, num, b, c, nfree, lnpdf);
    for (int i = 0; i < 4; ++i) {
        if (info != nullptr) info[i] = r.info[i];
        if (cov != nullptr) cov[i] = r.cov[i];
    }
    if (reason != nullptr) *reason = r.reason;
    return r.status;
}

namespace {

// The three EDF statistics of a sorted sample s[0..n-1] against a law with
// lower tail P and upper tail Q.  Each datum costs one tail: the lower half of
// the sorted sample takes P, the upper half Q, so that ln F and ln (1 - F)
// in the Anderson-Darling sum keep their digits in both tails.
bool edf_of_sorted(const double *s, int n, double b, double c, dist_cdf_fn P, dist_cdf_fn Q, double *stats) {
    const double dn = n;
    // ln F and ln (1 - F) are kept for the Anderson-Darling sum, which pairs
    // the i-th value with the (n - 1 - i)-th; D and W^2 are summed on the way.
    Scratch<double> ln_lower(static_cast<std::size_t>(n)), ln_upper(static_cast<std::size_t>(n));
    double d = 0.0, w2 = 1.0 / (12.0 * dn);
    for (int i = 0; i < n; ++i) {
        double u;
        if (i < n / 2) {
            const double p = P(s[i], b, c);
            if (!(p >= 0.0 && p <= 1.0)) return false;
            u = p;
            ln_lower[i] = std::log(p);
            ln_upper[i] = std::log1p(-p);
        } else {
            const double q = Q(s[i], b, c);
            if (!(q >= 0.0 && q <= 1.0)) return false;
            u = 1.0 - q;
            ln_lower[i] = std::log1p(-q);
            ln_upper[i] = std::log(q);
        }
        // D+ = max (i + 1)/n - u, D- = max u - i/n.
        d = std::fmax(d, std::fmax((i + 1) / dn - u, u - i / dn));
        w2 += mysquare(u - (2.0 * i + 1.0) / (2.0 * dn));
    }
    double a2 = 0.0;
    for (int i = 0; i < n; ++i) a2 += (2.0 * i + 1.0) * (ln_lower[i] + ln_upper[n - 1 - i]);
    stats[0] = d;
    stats[1] = w2;
    stats[2] = -dn - a2 / dn;
    return true;
}

void fill_nan(double *a, int k) {
    for (int i = 0; i < k; ++i) a[i] = NAN;
}

}  // namespace

int edf_statistics(const double *data, int num, double b, double c, dist_cdf_fn P, dist_cdf_fn Q, double *stats) try {
    if (stats == nullptr) return -1;
    fill_nan(stats, 3);
    if (data == nullptr || num < 1 || P == nullptr || Q == nullptr) return -1;
    for (int i = 0; i < num; ++i)
        if (std::isnan(data[i])) return -1;
    Scratch<double> sorted = sorted_copy(data, num);
    double out[3];
    if (!edf_of_sorted(sorted.get(), num, b, c, P, Q, out)) return -1;
    for (int k = 0; k < 3; ++k) stats[k] = out[k];
    return 0;
}
VELMORA_ALLOCATION_GUARD(-1)

double ks_pvalue(double d, int num) {
    if (num < 1 || std::isnan(d)) return NAN;
    return velmora::kolmogorov_sf(num, d);
}

double cvm_pvalue(double w2, int num) {
    if (num < 1 || std::isnan(w2)) return NAN;
    // Stephens' modification, which makes the limiting law serve from n = 5:
    // W* = (W^2 - 0.4/n + 0.6/n^2)(1 + 1/n).
    const double n = num;
    return velmora::cvm_asymptotic_sf((w2 - 0.4 / n + 0.6 / (n * n)) * (1.0 + 1.0 / n));
}

double ad_pvalue(double a2, int num) {
    if (num < 1 || std::isnan(a2)) return NAN;
    return velmora::ad_asymptotic_sf(a2);
}

namespace {

// The seed of bootstrap replicate i: SplitMix64 of the caller's seed and i,
// so that every replicate has its own stream whoever computes it.
unsigned long replicate_seed(unsigned long seed, int i) {
    std::uint64_t z = static_cast<std::uint64_t>(seed) + 0x9E3779B97F4A7C15ULL * (static_cast<std::uint64_t>(i) + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<unsigned long>(z);
}

// A refit failed when it returned a rejection value or NaN, or left an
// estimate that is not finite (c only where it was finite to begin with: a
// one-parameter family leaves it as it was given).
bool fit_failed(double result, double b, double c, double c_given) {
    return std::isnan(result) || result == -1.0 || result == velmora::kOutlierHigh || !std::isfinite(b) ||
           (std::isfinite(c_given) && !std::isfinite(c));
}

}  // namespace

int edf_bootstrap(int num, double b, double c, dist_dev_fn dev, dist_fit_fn fit, dist_cdf_fn P, dist_cdf_fn Q,
                  unsigned long seed, int first, int count, double *stats) try {
    if (stats == nullptr || count < 0) return -1;
    fill_nan(stats, 3 * count);
    if (num < 1 || first < 0 || dev == nullptr || fit == nullptr || P == nullptr || Q == nullptr) return -1;
    // A Mersenne Twister of the replicate's own seed, on state this call
    // owns (no GSL allocation, whose failure GSL would report itself).
    gsl_rng r;
    r.type = gsl_rng_mt19937;
    Scratch<unsigned char> state(r.type->size);
    r.state = state.get();
    Scratch<double> sample(static_cast<std::size_t>(num));
    int failed = 0;
    for (int k = 0; k < count; ++k) {
        gsl_rng_set(&r, replicate_seed(seed, first + k));
        for (int i = 0; i < num; ++i) sample[i] = dev(b, c, &r);
        double bb = b, cc = c, logL = NAN;
        double result = fit(sample.get(), num, &bb, &cc, &logL);
        double out[3];
        if (fit_failed(result, bb, cc, c)) {
            ++failed;
            continue;
        }
        velmora::sort_ascending(sample.get(), static_cast<std::size_t>(num));
        if (std::isnan(sample[num - 1]) || !edf_of_sorted(sample.get(), num, bb, cc, P, Q, out)) {
            ++failed;
            continue;
        }
        for (int j = 0; j < 3; ++j) stats[3 * k + j] = out[j];
    }
    return failed;
}
VELMORA_ALLOCATION_GUARD(-1)

int edf_bootstrap_pvalues(const double *observed, const double *stats, int nrep, double *pvalues) {
    if (pvalues == nullptr) return -1;
    fill_nan(pvalues, 3);
    if (observed == nullptr || stats == nullptr || nrep < 1) return -1;
    int valid = 0;
    double exceed[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < nrep; ++k) {
        const double *t = stats + 3 * k;
        if (std::isnan(t[0]) || std::isnan(t[1]) || std::isnan(t[2])) continue;
        ++valid;
        for (int j = 0; j < 3; ++j)
            if (t[j] >= observed[j]) exceed[j] += 1.0;
    }
    if (valid == 0) return 0;
    for (int j = 0; j < 3; ++j)
        pvalues[j] = std::isnan(observed[j]) ? NAN : (1.0 + exceed[j]) / (1.0 + valid);
    return valid;
}

int pearson_test(const double *data, int num, int nbins, double b, double c, int nfree, dist_cdf_fn P,
                 dist_cdf_fn Q, double *stat, int *cells, int *dof, double *pvalue) try {
    double s_out = NAN, p_out = NAN;
    int cells_out = 0, dof_out = 0;
    int status = -1;
    const int n = adaptive_bin_count(num, nbins);
    bool ok = (data != nullptr && n >= 1 && nfree >= 0 && P != nullptr && Q != nullptr);
    for (int i = 0; ok && i < num; ++i)
        if (std::isnan(data[i])) ok = false;
    if (ok) {
        Scratch<double> sorted = sorted_copy(data, num);
        const double *s = sorted.get();
        // The inner edges of the equal-count bins, s[n], s[2n], ...,
        // s[(n - 1) n]; equal edges are one edge, so ties fall into one cell.
        Scratch<double> edges(static_cast<std::size_t>(n));
        int m = 0;
        for (int i = 1; i < n; ++i) {
            double e = s[static_cast<std::size_t>(i) * n];
            if (m == 0 || e > edges[m - 1]) edges[m++] = e;
        }
        // Cells (-inf, e_1], (e_1, e_2], ..., (e_m, +inf): observed counts
        // by the sorted sample, expected ones from the law, each cell's
        // probability from the tail that keeps its digits.
        double total = 0.0;
        int j = 0;
        double lo_p = 0.0, lo_q = 1.0;
        bool finite = true;
        for (int k = 0; k <= m; ++k) {
            double hi_p = 1.0, hi_q = 0.0;
            int count = 0;
            if (k < m) {
                hi_p = P(edges[k], b, c);
                hi_q = Q(edges[k], b, c);
                while (j < num && s[j] <= edges[k]) ++j, ++count;
            } else {
                count = num - j;
            }
            if (!(hi_p >= 0.0 && hi_p <= 1.0 && hi_q >= 0.0 && hi_q <= 1.0)) {
                finite = false;
                break;
            }
            double prob = (lo_p < 0.5) ? hi_p - lo_p : lo_q - hi_q;
            if (prob < 0.0) prob = 0.0;
            double expected = num * prob;
            if (expected > 0.0)
                total += mysquare(count - expected) / expected;
            else if (count > 0)
                total = INFINITY;
            lo_p = hi_p;
            lo_q = hi_q;
        }
        if (finite) {
            cells_out = m + 1;
            dof_out = cells_out - 1 - nfree;
            s_out = total;
            if (dof_out >= 1) {
                p_out = velmora::sf_gamma_inc_Q(0.5 * dof_out, 0.5 * total);
                status = 0;
            } else {
                status = 1;
            }
        }
    }
    if (stat != nullptr) *stat = s_out;
    if (cells != nullptr) *cells = cells_out;
    if (dof != nullptr) *dof = dof_out;
    if (pvalue != nullptr) *pvalue = p_out;
    return status;
}
VELMORA_ALLOCATION_GUARD(-1)
