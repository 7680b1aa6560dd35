// Generalised (scaled) chi-square distribution: X = c Y with Y chi-square
// with b degrees of freedom k, c > 0 the scale.  With h = k/2:
//   f(x) = g(x/c) / c, g the chi-square density,
//   F(x) = P(h, x/(2c)), the lower regularised incomplete gamma function.
// The distribution function is the one computed directly; the survival
// function and the interval probability are built from it.  A variate is a
// unit-scale gamma variate of shape h times 2c.
#include <cmath>

#include "dof_newton.h"
#include "fit_support.h"
#include "gamma_equations.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "law_tails.h"
#include "scratch.h"
#include "velmora.h"

namespace {

constexpr double kLn2 = 0.6931471805599453;

// The exponent (h - 1) ln(x/c) - 0.5 x/c - h ln 2 - lgamma(h) of the density,
// and the log density, that exponent minus ln c, prepared for one k and c:
// the terms in k and c alone are taken once, the subtractions keep their
// order.
struct ChisqrgenLogDensity {
    double c, h_minus_1, h_ln2, lgamma_h, log_c;
    ChisqrgenLogDensity(double b, double c_) : c(c_) {
        const double h = 0.5 * b;
        h_minus_1 = h - 1;
        h_ln2 = h * kLn2;
        lgamma_h = velmora::log_gamma(h);
        log_c = std::log(c_);
    }
    // Where x/c is no normal double (tiny x against a large scale) ln(x/c) is
    // taken by parts, ln x - ln c, instead of ln 0 = -infinity.  At x =
    // +infinity the value is -infinity.
    double exponent(double x) const {
        if (x == INFINITY) return -INFINITY;
        const double t = x / c;
        const double log_t = std::isnormal(t) ? std::log(t) : std::log(x) - std::log(c);
        return h_minus_1 * log_t - 0.5 * x / c - h_ln2 - lgamma_h;
    }
    double operator()(double x) const { return exponent(x) - log_c; }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double chisqrgen_dev(double b, double c, const gsl_rng *r) { return gamma_dev(1.0, 0.5 * b, r) * (c + c); }

// The written quotient is kept wherever the exponential is a normal double;
// elsewhere the density is the exponential of the log density.
double chisqrgen_pdf(double x, double b, double c) {
    if (0 >= x) return 0.0;
    const ChisqrgenLogDensity d(b, c);
    const double e = std::exp(d.exponent(x));
    return std::isnormal(e) ? e / c : std::exp(d.exponent(x) - std::log(c));
}

double chisqrgen_lnpdf(double x, double b, double c) { return ChisqrgenLogDensity(b, c)(x); }

double chisqrgen_cdf(double x, double b, double c) {
    if (0 >= x) return 0.0;
    return velmora::sf_gamma_inc_P(0.5 * b, 0.5 * x / c);
}

double chisqrgen_sdf(double x, double b, double c) {
    if (0 >= x) return 1.0;
    return 1.0 - chisqrgen_cdf(x, b, c);
}

double chisqrgen_int(double x, double y, double b, double c) {
    if (0 >= x) return chisqrgen_cdf(y, b, c);
    return chisqrgen_cdf(y, b, c) - chisqrgen_cdf(x, b, c);
}

// Minus the entropy: that of the unscaled chi-square less ln c.
double chisqrgen_logL(double b, double c) { return chisqr_logL(b, c) - std::log(c); }

// ---- Fits -------------------------------------------------------------------

namespace {

// Twice the derivative in k of the mean log-likelihood per datum at scale c,
// with a = mean ln x, and its derivative in k.
void evalchisqrgenML(double a, double k, double c, double *fx, double *dfx) {
    *fx = a - velmora::sf_psi(0.5 * k) - std::log(c + c);
    *dfx = -0.5 * velmora::sf_psi_1(0.5 * k);
}

const char kNegativeData[] = "\n ERROR345: chi^2 distributed data must be >= 0.0 ";
constexpr double kTol = 1e-8;

}  // namespace

// Maximum likelihood for k and c: psi(k/2) = mean ln x - ln(2c) together with
// c = mean/k, solved by alternating one Newton step in k at the current c
// with the update of c, from the moment estimates (E[X] = k c, Var X =
// 2 k c^2).  Zeros are accepted and left out of the logarithm sum.
//
// The alternation converges linearly, at the rate 1/(h psi'(h)) with h = k/2,
// which comes near 1 for large k.  When its passes run out, the profile
// equation in k alone -- the gamma shape equation ln h - psi(h) = ln mean -
// mean ln x for h = k/2, the law being the gamma law of shape k/2 and scale
// 2c -- is solved by Newton's method from h = 1/(2 (ln mean - mean ln x)):
// ln h - psi(h) > 1/(2h) puts that start below the root, and from there the
// steps on the convex, decreasing function rise to the root without
// overshooting it.  Then c = mean/k, as after a converged alternation.
// Where that equation has no root (ln mean <= mean ln x, which zeros can
// bring about) or does not converge either, k falls back to its moment
// estimate while c keeps the value of the last alternating pass.
double chisqrgen_fit(const double *data, int num, double *b, double *c, double *logL) try {
    velmora::NonNegativeSums sums;
    if (!velmora::nonnegative_sums(data, num, &sums)) return velmora::report_invalid_data(kNegativeData);
    const double sum = sums.sum, sum_log = sums.log_sum;
    const double mean = sum / num;
    double sum_dev2 = 0.0;
    for (int i = 0; i < num; ++i) sum_dev2 += (data[i] - mean) * (data[i] - mean);
    const double v = sum_dev2 / num;
    const double k0 = 2 * mean * mean / v;
    double scale = 0.5 * v / mean;
    const double a = sum_log / num;
    double k = k0;
    *b = k;
    *c = scale;
    bool converged = velmora::dof_newton(
        &k, kTol, [a, &scale](double kk, double *fx, double *dfx) { evalchisqrgenML(a, kk, scale, fx, dfx); },
        [mean, &scale](double kk) { scale = mean / kk; });
    if (!converged) {
        const double logterm = a - std::log(mean);
        if (logterm < 0 && std::isfinite(logterm)) {
            double h = -0.5 / logterm;
            if (velmora::dof_newton(&h, kTol, [logterm](double hh, double *fx, double *dfx) {
                    velmora::evalgammaML(logterm, hh, fx, dfx);
                })) {
                k = 2 * h;
                scale = mean / k;
                converged = true;
            }
        }
    }
    if (!converged) k = k0;
    *b = k;
    *c = scale;
    return velmora::chi_sqr_adapt_fit(data, num, logL, k, scale, chisqrgen_int, ChisqrgenLogDensity(k, scale));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// P(h, x/(2c)) and Q(h, x/(2c)), h = k/2, each computed directly.
struct ChisqrgenTails : velmora::PositiveLaw {
    double b, c;
    ChisqrgenTails(double b_, double c_) : b(b_), c(c_) {}
    bool valid() const { return velmora::positive_finite(b) && velmora::positive_finite(c); }
    double P(double x) const { return velmora::sf_gamma_inc_P(0.5 * b, 0.5 * x / c); }
    double Q(double x) const { return velmora::sf_gamma_inc_Q(0.5 * b, 0.5 * x / c); }
    double guess(velmora::Tail which, double t) const { return 2 * c * velmora::gamma_inc_guess(0.5 * b, t, which); }
};

}  // namespace

double chisqrgen_P(double x, double b, double c) { return velmora::tail_P(ChisqrgenTails(b, c), x); }

double chisqrgen_Q(double x, double b, double c) { return velmora::tail_Q(ChisqrgenTails(b, c), x); }

double chisqrgen_quantile(double p, double b, double c) {
    return velmora::quantile_of(ChisqrgenTails(b, c), p, velmora::Tail::kLower);
}

double chisqrgen_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(ChisqrgenTails(b, c), q, velmora::Tail::kUpper);
}
