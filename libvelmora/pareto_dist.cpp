// Pareto distribution with scale b (x_m, the lower end of the support) and
// shape c (alpha):
//   f(x) = c b^c / x^(c+1)  and  F(x) = 1 - (b/x)^c  for x >= b.
// The survival function is the one computed directly; the distribution
// function and the interval probability are built from it.
#include <cmath>
#include <cstdio>

#include "console.h"
#include "fit_support.h"
#include "goodness_of_fit.h"
#include "scratch.h"
#include "tail_inverse.h"
#include "velmora.h"

namespace {

// The log density ln c + c ln b - (c + 1) ln x, prepared for one (b, c): the
// leading terms in b and c alone, and c + 1, are taken once.  At x exactly 0
// the logarithm of x is left out.
struct ParetoLogDensity {
    double head, c_plus_1;
    ParetoLogDensity(double b, double c) : head(std::log(c) + c * std::log(b)), c_plus_1(c + 1.0) {}
    double operator()(double x) const {
        if (x == 0) return head;
        return head - c_plus_1 * std::log(x);
    }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

// Inversion: b (1 - U)^(-1/c).
double pareto_dev(double b, double c, const gsl_rng *r) {
    return std::exp(std::log(b) - std::log(1.0 - gsl_rng_uniform(r)) / c);
}

double pareto_pdf(double x, double b, double c) {
    if (b > x) return 0.0;
    const ParetoLogDensity lnpdf(b, c);
    return std::exp(lnpdf.head - lnpdf.c_plus_1 * std::log(x));
}

double pareto_lnpdf(double x, double b, double c) { return ParetoLogDensity(b, c)(x); }

double pareto_cdf(double x, double b, double c) {
    if (b > x) return 0.0;
    return 1.0 - pareto_sdf(x, b, c);
}

double pareto_sdf(double x, double b, double c) {
    if (b >= x) return 1.0;
    if (b == 0) return 0.0;
    if (c == 0) return 1.0;
    return std::exp(c * std::log(b / x));
}

double pareto_int(double x, double y, double b, double c) { return pareto_sdf(x, b, c) - pareto_sdf(y, b, c); }

// Minus the entropy ln(b/c) + 1 + 1/c.
double pareto_logL(double b, double c) { return -std::log(b / c) - 1.0 - 1.0 / c; }

// ---- Fits -------------------------------------------------------------------

// Maximum likelihood: b = the sample minimum m, c = num / sum ln(x/m).  A
// sample without a finite positive shape is not fitted (NaN).
double pareto_fit(const double *data, int num, double *b, double *c, double *logL) try {
    double m = 1.7976931348623157e308;  // the largest finite double
    for (int i = 0; i < num; ++i)
        if (data[i] < m) m = data[i];
    if (m <= 0) {
        velmora::err_printf("\n ERROR345: min data = %e; Pareto distributed data must be > 0.0 ", m);
        return velmora::kInvalidDataResult;
    }
    *b = m;
    double sum = 0.0;
    for (int i = 0; i < num; ++i) sum += std::log(data[i] / m);
    const double s = sum / num;
    *c = 1.0 / s;
    // Equal values give s = 0 and an infinite shape; an infinite datum gives
    // s = infinity and the shape 0, which is no Pareto law either.
    if (*c == 0) return velmora::report_unfitted("pareto_fit");
    return velmora::checked_chi_sqr_adapt_fit("pareto_fit", data, num, logL, *b, *c, pareto_int,
                                              ParetoLogDensity(*b, *c));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// With e = c ln(x/b): P(X > x) = exp(-e) and P(X <= x) = 1 - exp(-e)
// through expm1.  Near b the logarithm is log1p((x - b)/b), x - b being
// exact there, so that the lower tail keeps its digits.  The inverses
// b (1 - p)^(-1/c) and b q^(-1/c) are formed as b + b expm1(...), which keeps
// the digits of x - b.
struct ParetoTails {
    static constexpr bool discrete = false;
    double b, c;
    ParetoTails(double b_, double c_) : b(b_), c(c_) {}
    bool valid() const { return velmora::positive_finite(b) && velmora::positive_finite(c); }
    double lo() const { return b; }
    double hi() const { return INFINITY; }
    double exponent(double x) const { return c * (x < 2 * b ? std::log1p((x - b) / b) : std::log(x / b)); }
    double P(double x) const { return -std::expm1(-exponent(x)); }
    double Q(double x) const { return std::exp(-exponent(x)); }
    double lower_inverse(double p) const { return b + b * std::expm1(-std::log1p(-p) / c); }
    double upper_inverse(double q) const { return b + b * std::expm1(-std::log(q) / c); }
};

}  // namespace

double pareto_P(double x, double b, double c) { return velmora::tail_P(ParetoTails(b, c), x); }

double pareto_Q(double x, double b, double c) { return velmora::tail_Q(ParetoTails(b, c), x); }

double pareto_quantile(double p, double b, double c) {
    return velmora::quantile_of(ParetoTails(b, c), p, velmora::Tail::kLower);
}

double pareto_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(ParetoTails(b, c), q, velmora::Tail::kUpper);
}
