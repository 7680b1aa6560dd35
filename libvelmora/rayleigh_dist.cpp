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
#include "velmora.h"

namespace {

// The log density ln(t/b) - 0.5 t t with t = x/b.  Every term depends on x,
// so nothing is taken in advance.
struct RayleighLogDensity {
    double b;
    explicit RayleighLogDensity(double b_) : b(b_) {}
    double operator()(double x) const {
        const double t = x / b;
        return std::log(t / b) - 0.5 * t * t;
    }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double rayleigh_dev(double b, double c, const gsl_rng *r) {
    (void)c;
    return gsl_ran_rayleigh(r, b);
}

double rayleigh_pdf(double x, double b, double c) {
    (void)c;
    if (x <= 0) return 0.0;
    const double t = x / b;
    return (t / b) * std::exp(-0.5 * t * t);
}

double rayleigh_lnpdf(double x, double b, double c) {
    (void)c;
    return RayleighLogDensity(b)(x);
}

double rayleigh_cdf(double x, double b, double c) { return 1.0 - rayleigh_sdf(x, b, c); }

// Only an exact 0 is tested: the square makes the formula even in x.
double rayleigh_sdf(double x, double b, double c) {
    (void)c;
    if (x == 0) return 1.0;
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
