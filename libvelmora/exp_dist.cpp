// Exponential distribution with mean b (the scale theta); c is accepted by
// every operation and ignored.
//   f(x) = exp(-x/b) / b  and  F(x) = 1 - exp(-x/b)  for x >= 0.
// The survival function is the one computed directly; the distribution
// function and the interval probability are built from it.
#include <cmath>
#include <cstdio>

#include "fit_support.h"
#include "goodness_of_fit.h"
#include "scratch.h"
#include "tail_inverse.h"
#include "velmora.h"

namespace {

// The log density -x/b - ln b, prepared for one b: ln b is taken once.
struct ExpLogDensity {
    double b, log_b;
    ExpLogDensity(double b_, double) : b(b_), log_b(std::log(b_)) {}
    double operator()(double x) const { return -x / b - log_b; }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double exp_dev(double b, double c, const gsl_rng *r) {
    (void)c;
    return -b * std::log(gsl_rng_uniform(r));
}

double exp_pdf(double x, double b, double c) {
    (void)c;
    if (x < 0) return 0.0;
    return std::exp(-x / b) / b;
}

double exp_lnpdf(double x, double b, double c) { return ExpLogDensity(b, c)(x); }

double exp_cdf(double x, double b, double c) {
    if (x <= 0) return 0.0;
    return 1.0 - exp_sdf(x, b, c);
}

double exp_sdf(double x, double b, double c) {
    (void)c;
    if (x <= 0) return 1.0;
    return std::exp(-x / b);
}

double exp_int(double x, double y, double b, double c) {
    if (x <= 0) return exp_cdf(y, b, c);
    return exp_sdf(x, b, c) - exp_sdf(y, b, c);
}

double exp_logL(double b, double c) {
    (void)c;
    return -(std::log(b) + 1.0);
}

// ---- Fits -------------------------------------------------------------------

namespace {
const char kNegativeData[] = "\n ERROR345: exponentially distributed data must be >= 0.0 ";
}

double exp_fit(const double *data, int num, double *b, double *c, double *logL) try {
    (void)c;
    double sum = 0.0;
    for (int i = 0; i < num; ++i) {
        if (data[i] < 0) return velmora::report_invalid_data(kNegativeData);
        sum += data[i];
    }
    double mean = sum / num;
    *b = mean;
    // The value 0.0 stands in for the parameter the family does not have.
    return velmora::chi_sqr_adapt_fit(data, num, logL, mean, 0.0, exp_int, ExpLogDensity(mean, 0.0));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double exp_histfit(const double *xbin, const double *counts, int nbins, double *b, double *c, double *logL) {
    double norm = 0.0;
    for (int i = 0; i < nbins; ++i) norm += counts[i];
    SCREAME(norm);
    double sum = 0.0;
    for (int i = 0; i < nbins; ++i) {
        if (xbin[i] < 0) return velmora::report_invalid_data(kNegativeData);
        sum += xbin[i] * counts[i];
    }
    *b = sum / norm;
    return chi_sqr_hist(xbin, counts, nbins, logL, *b, *c, exp_pdf, exp_lnpdf, exp_int);
}

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// P(X <= x) = 1 - exp(-x/b), through expm1, and P(X > x) = exp(-x/b), each
// keeping its digits in its own tail, and their inverses -b ln(1 - p) and
// -b ln q.
struct ExpTails : velmora::PositiveLaw {
    double b;
    ExpTails(double b_, double) : b(b_) {}
    bool valid() const { return velmora::positive_finite(b); }
    double P(double x) const { return -std::expm1(-x / b); }
    double Q(double x) const { return std::exp(-x / b); }
    double lower_inverse(double p) const { return -b * std::log1p(-p); }
    double upper_inverse(double q) const { return -b * std::log(q); }
};

}  // namespace

double exp_P(double x, double b, double c) { return velmora::tail_P(ExpTails(b, c), x); }

double exp_Q(double x, double b, double c) { return velmora::tail_Q(ExpTails(b, c), x); }

double exp_quantile(double p, double b, double c) {
    return velmora::quantile_of(ExpTails(b, c), p, velmora::Tail::kLower);
}

double exp_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(ExpTails(b, c), q, velmora::Tail::kUpper);
}
