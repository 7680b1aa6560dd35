// Rayleigh distribution with scale b (sigma); c is accepted by every
// operation and ignored.
//   f(x) = (x/b^2) exp(-x^2/(2 b^2))  and  F(x) = 1 - exp(-x^2/(2 b^2))  for x >= 0.
// The survival function is the one computed directly; the distribution
// function and the interval probability are built from it.
#include <cmath>

#include <gsl/gsl_randist.h>

#include "fit_support.h"
#include "goodness_of_fit.h"
#include "scratch.h"
#include "tail_inverse.h"
#include "velmora.h"

namespace {

// The log density ln(t/b) - 0.5 t t with t = x/b.  Every term depends on x,
// so nothing is taken in advance.  Where t or t/b is no normal double (tiny x
// against a huge b, huge x against a tiny b) the logarithm is taken by parts,
// ln x - 2 ln b, and at x = +infinity the value is -infinity.
struct RayleighLogDensity {
    double b;
    explicit RayleighLogDensity(double b_) : b(b_) {}
    double operator()(double x) const {
        if (x == INFINITY) return -INFINITY;
        const double t = x / b;
        if (std::isnormal(t) && std::isnormal(t / b)) return std::log(t / b) - 0.5 * t * t;
        return std::log(x) - 2 * std::log(b) - 0.5 * t * t;
    }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double rayleigh_dev(double b, double c, const gsl_rng *r) {
    (void)c;
    return gsl_ran_rayleigh(r, b);
}

// Nothing lies at or below 0, nor at +infinity.  The written product is kept
// wherever its factors are normal doubles; elsewhere (t/b out of range, or
// the exponential underflowing against a large t/b) the density is the
// exponential of the log density.
double rayleigh_pdf(double x, double b, double c) {
    (void)c;
    if (x <= 0 || x == INFINITY) return 0.0;
    const double t = x / b;
    const double head = t / b, tail = std::exp(-0.5 * t * t);
    if (std::isnormal(t) && std::isnormal(head) && std::isnormal(tail)) return head * tail;
    return std::exp(RayleighLogDensity(b)(x));
}

double rayleigh_lnpdf(double x, double b, double c) {
    (void)c;
    return RayleighLogDensity(b)(x);
}

double rayleigh_cdf(double x, double b, double c) { return 1.0 - rayleigh_sdf(x, b, c); }

// All of the law lies above any x <= 0.
double rayleigh_sdf(double x, double b, double c) {
    (void)c;
    if (x <= 0) return 1.0;
    return std::exp((-0.5 * x * x) / (b * b));
}

double rayleigh_int(double x, double y, double b, double c) { return rayleigh_sdf(x, b, c) - rayleigh_sdf(y, b, c); }

// The entropy ln(b/sqrt 2) + gamma_E/2 + 1 itself, with the sign opposite to
// that of the other families' expected log-likelihoods.
double rayleigh_logL(double b, double c) {
    (void)c;
    return std::log(b / 1.4142135623730951) + 0.28860783245076643 + 1.0;
}

// ---- Fits -------------------------------------------------------------------

namespace {
const char kNegativeData[] = "\n ERROR345: rayleigh distributed data must be >= 0.0 ";
}

// Maximum likelihood: b = sqrt(sum x^2 / (2 num)).  A negative datum lies
// outside the support and is rejected; a sample without a finite scale, or
// whose log-likelihood is NaN (all zeros), is not fitted.
double rayleigh_fit(const double *data, int num, double *b, double *c, double *logL) try {
    (void)c;
    double sum = 0.0;
    for (int i = 0; i < num; ++i) {
        if (data[i] < 0) return velmora::report_invalid_data(kNegativeData);
        sum += data[i] * data[i];
    }
    const double sigma = std::sqrt(0.5 * sum / num);
    *b = sigma;
    // The value 0.0 stands in for the parameter the family does not have.
    return velmora::checked_chi_sqr_adapt_fit("rayleigh_fit", data, num, logL, sigma, 0.0, rayleigh_int,
                                              RayleighLogDensity(sigma));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// With s = t^2/2, t = x/b: P(X <= x) = 1 - exp(-s) through expm1 and
// P(X > x) = exp(-s); the inverses b sqrt(-2 ln(1 - p)) and b sqrt(-2 ln q).
// Nothing lies below 0 (unlike rayleigh_sdf, which mirrors the formula).
struct RayleighTails : velmora::PositiveLaw {
    double b;
    RayleighTails(double b_, double) : b(b_) {}
    bool valid() const { return velmora::positive_finite(b); }
    double half_square(double x) const {
        const double t = x / b;
        return 0.5 * t * t;
    }
    double P(double x) const { return -std::expm1(-half_square(x)); }
    double Q(double x) const { return std::exp(-half_square(x)); }
    double lower_inverse(double p) const { return b * std::sqrt(-2 * std::log1p(-p)); }
    double upper_inverse(double q) const { return b * std::sqrt(-2 * std::log(q)); }
};

}  // namespace

double rayleigh_P(double x, double b, double c) { return velmora::tail_P(RayleighTails(b, c), x); }

double rayleigh_Q(double x, double b, double c) { return velmora::tail_Q(RayleighTails(b, c), x); }

double rayleigh_quantile(double p, double b, double c) {
    return velmora::quantile_of(RayleighTails(b, c), p, velmora::Tail::kLower);
}

double rayleigh_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(RayleighTails(b, c), q, velmora::Tail::kUpper);
}
