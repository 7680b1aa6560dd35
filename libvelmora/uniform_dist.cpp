// Continuous uniform distribution on [b, c] (lower and upper bound):
//   f(x) = 1/(c - b).
// No operation clamps x to [b, c]: the formulas are applied to any x.
#include <cmath>

#include "fit_support.h"
#include "goodness_of_fit.h"
#include "scratch.h"
#include "velmora.h"

namespace {

// The log density -ln(c - b), the same for every x.
struct UniformLogDensity {
    double value;
    UniformLogDensity(double b, double c) : value(-std::log(c - b)) {}
    double operator()(double) const { return value; }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double uniform_dev(double b, double c, const gsl_rng *r) { return b + (c - b) * gsl_rng_uniform(r); }

double uniform_pdf(double x, double b, double c) {
    (void)x;
    return 1.0 / (c - b);
}

double uniform_lnpdf(double x, double b, double c) { return UniformLogDensity(b, c)(x); }

double uniform_cdf(double x, double b, double c) { return (x - b) / (c - b); }

double uniform_sdf(double x, double b, double c) { return (c - x) / (c - b); }

double uniform_int(double x, double y, double b, double c) { return (y - x) / (c - b); }

double uniform_logL(double b, double c) { return -std::log(c - b); }

// ---- Fit --------------------------------------------------------------------

// The sample range: the smallest value goes to *b, the largest to *c.
double uniform_fit(const double *data, int num, double *b, double *c, double *logL) try {
    double lo = 1.7976931348623157e308, hi = -1.7976931348623157e308;
    for (int i = 0; i < num; ++i) {
        if (data[i] > hi) hi = data[i];
        if (lo > data[i]) lo = data[i];
    }
    *b = lo;
    *c = hi;
    return velmora::chi_sqr_adapt_fit(data, num, logL, lo, hi, uniform_int, UniformLogDensity(lo, hi));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)
