// The two halves of the goodness of fit that ends every fit: the chi-square
// statistic over adaptive equal-count bins, and the log-likelihood of the
// sample.  The exported chi_sqr_adapt and dist_logL are built from these.
//
// A family's fits pass a prepared log density -- an object made once from b
// and c that computes the parameter-only terms (ln b, lgamma(c), ...) in its
// constructor and the per-datum terms in operator()(x), in the same order of
// operations as the family's exported _lnpdf -- so the log-likelihood comes
// out bit for bit as dist_logL gives it, without recomputing constant terms
// for every datum.
#ifndef VELMORA_INTERNAL_GOODNESS_OF_FIT_H
#define VELMORA_INTERNAL_GOODNESS_OF_FIT_H

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "console.h"
#include "fit_support.h"
#include "scratch.h"
#include "velmora.h"

namespace velmora {

// The two finite doubles of largest magnitude, +-kOutlierHigh: a log density
// of exactly one of them flags an outlier that the log-likelihood leaves out.
constexpr double kOutlierHigh = 1.7976931348623157e308;

// The notice of a log-likelihood that left out flagged outliers (none for 0).
inline void report_outliers(int outliers) {
    if (outliers > 0) {
        velmora::out_printf(" --vv logL calculated without %d outliers \n", outliers);
        velmora::flush_all();
    }
}

// Sum of lnpdf_at(i), the log density of the i-th datum, for i = 0 .. num - 1
// in order, leaving out flagged outliers and reporting how many there were on
// the standard output.  (A fit that has kept per-datum terms from its own
// pass over the data, such as ln x_i, hands them in through lnpdf_at.)
template <class LogDensityAt>
double log_likelihood_at(const LogDensityAt &lnpdf_at, int num) {
    double sum = 0.0;
    int outliers = 0;
    for (int i = 0; i < num; ++i) {
        double v = lnpdf_at(i);
        if (std::fabs(v) == kOutlierHigh)  // +-1.7976931348623157e308
            ++outliers;
        else
            sum += v;
    }
    report_outliers(outliers);
    return sum;
}

// Sum of lnpdf(data[i]) in the caller's order, as log_likelihood_at.
template <class LogDensity>
double log_likelihood(const LogDensity &lnpdf, const double *data, int num) {
    return log_likelihood_at([&](int i) { return lnpdf(data[i]); }, num);
}

// The chi-square per bin over adaptive equal-count bins (nbins 0: the
// default floor(sqrt(num)) bins), with the bin probabilities from int_fn.
// NaN when the bins cannot be made (num < 1, nbins < 0, or nbins (nbins - 1)
// >= num, so that some edge would not be a sample value).
double adaptive_chi_square(const double *data, int num, int nbins, double b, double c, dist_int_fn int_fn);

// The same statistic for a sample of num values whose n (>= 1) equal-count
// bins have the edges edges[0 .. n]: the sorted values at positions 0, n,
// 2n, ..., (n - 1) n and num - 1 (for a fit that knows them without
// sorting).  int_fn is taken to be a function of its arguments alone, as
// every family's interval probability is: consecutive bins with the same
// edges share one call.
double adaptive_chi_square_at_edges(const double *edges, int num, int nbins, double b, double c, dist_int_fn int_fn);

// The default adaptive bins of a sample (floor(sqrt(num)) of them, n = 0
// when num < 1) with their n + 1 edges, selected in one pass together with
// the values a sorted copy holds at the positions ranks[0 .. nranks-1]
// (each < num), which go to at[0 .. nranks-1]: for a fit that needs order
// statistics of its own before its goodness of fit.
struct AdaptiveBins {
    int n;
    Scratch<double> edges;
};
AdaptiveBins adaptive_bins(const double *data, int num, const std::size_t *ranks, std::size_t nranks, double *at);

// The adaptive chi-square over bins from adaptive_bins (NaN when n is 0),
// with the bin probabilities prob(lower, upper, context).
using BinProbability = double (*)(double lower, double upper, const void *context);
double adaptive_chi_square(const AdaptiveBins &bins, int num, BinProbability prob, const void *context);

// The end of a fit: the adaptive chi-square with the default bins, and the
// log-likelihood through *logL.
template <class LogDensity>
double chi_sqr_adapt_fit(const double *data, int num, double *logL, double b, double c, dist_int_fn int_fn,
                         const LogDensity &lnpdf) {
    double chi = adaptive_chi_square(data, num, 0, b, c, int_fn);
    *logL = log_likelihood(lnpdf, data, num);
    return chi;
}

// chi_sqr_adapt_fit for a fit whose sample can leave it without an answer
// (fit names it in the message): estimates b, c that are not finite, or a
// log-likelihood that is NaN or +infinity, end the fit with one line and
// kUnfittedResult, *logL left as it was (fit_support.h).
template <class LogDensity>
double checked_chi_sqr_adapt_fit(const char *fit, const double *data, int num, double *logL, double b, double c,
                                 dist_int_fn int_fn, const LogDensity &lnpdf) {
    if (!std::isfinite(b) || !std::isfinite(c)) return report_unfitted(fit);
    const double chi = adaptive_chi_square(data, num, 0, b, c, int_fn);
    const double l = log_likelihood(lnpdf, data, num);
    if (!usable_logL(l)) return report_unfitted_logL(fit, l);
    *logL = l;
    return chi;
}

}  // namespace velmora

#endif
