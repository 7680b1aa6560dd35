// Continuous uniform distribution on [b, c] (lower and upper bound):
//   f(x) = 1/(c - b),  F(x) = (x - b)/(c - b)  on [b, c].
// Outside [b, c] the density is 0 and the distribution and survival
// functions are 0 or 1; interval probabilities count only the part of the
// interval that lies in [b, c].  The log density has no support test: it is
// -ln(c - b) for every x.
#include <cmath>

#include "fit_support.h"
#include "goodness_of_fit.h"
#include "scratch.h"
#include "tail_inverse.h"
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
    if (x < b || x > c) return 0.0;
    return 1.0 / (c - b);
}

double uniform_lnpdf(double x, double b, double c) { return UniformLogDensity(b, c)(x); }

double uniform_cdf(double x, double b, double c) {
    if (x < b) return 0.0;
    if (x > c) return 1.0;
    return (x - b) / (c - b);
}

double uniform_sdf(double x, double b, double c) {
    if (x < b) return 1.0;
    if (x > c) return 0.0;
    return (c - x) / (c - b);
}

// (y - x)/(c - b) with x and y moved into [b, c]; 0 for an interval that
// misses [b, c].
double uniform_int(double x, double y, double b, double c) {
    if (y < b || x > c) return 0.0;
    const double lo = x < b ? b : x, hi = y > c ? c : y;
    return (hi - lo) / (c - b);
}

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

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// The shares (x - b)/(c - b) and (c - x)/(c - b) of the interval, and the
// points that many of its lengths from the nearer end.  Where c - b
// overflows, both are formed from halves.
struct UniformTails {
    static constexpr bool discrete = false;
    double b, c;
    UniformTails(double b_, double c_) : b(b_), c(c_) {}
    bool valid() const { return std::isfinite(b) && std::isfinite(c) && b < c; }
    double lo() const { return b; }
    double hi() const { return c; }
    double share(double from, double to) const {
        const double w = c - b;
        return std::isfinite(w) ? (to - from) / w : (0.5 * to - 0.5 * from) / (0.5 * c - 0.5 * b);
    }
    double along(double t) const {
        const double w = c - b;
        return std::isfinite(w) ? t * w : 2 * (t * (0.5 * c - 0.5 * b));
    }
    double P(double x) const { return share(b, x); }
    double Q(double x) const { return share(x, c); }
    double lower_inverse(double p) const { return p <= 0.5 ? b + along(p) : c - along(1 - p); }
    double upper_inverse(double q) const { return q <= 0.5 ? c - along(q) : b + along(1 - q); }
};

}  // namespace

double uniform_P(double x, double b, double c) { return velmora::tail_P(UniformTails(b, c), x); }

double uniform_Q(double x, double b, double c) { return velmora::tail_Q(UniformTails(b, c), x); }

double uniform_quantile(double p, double b, double c) {
    return velmora::quantile_of(UniformTails(b, c), p, velmora::Tail::kLower);
}

double uniform_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(UniformTails(b, c), q, velmora::Tail::kUpper);
}
