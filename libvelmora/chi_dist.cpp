// Chi distribution with b degrees of freedom k; c is accepted by every
// operation and ignored.  With h = k/2:
//   f(x) = x^(k-1) exp(-x^2/2) / (2^(h-1) Gamma(h))  for x > 0,
//   F(x) = P(h, x^2/2), the lower regularised incomplete gamma function.
// The distribution function is the one computed directly; the survival
// function and the interval probability are built from it.  A variate is the
// square root of a chi-square variate, drawn as twice a unit-scale gamma.
#include <cmath>

#include "dof_newton.h"
#include "fit_support.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "law_tails.h"
#include "scratch.h"
#include "velmora.h"

namespace {

constexpr double kLn2 = 0.6931471805599453;
constexpr double kHalfLn2 = 0.34657359027997264;

// The log density (k - 1) ln x - 0.5 x x - (h - 1) ln 2 - lgamma(h), prepared
// for one k: the terms in k alone are taken once, the subtractions keep their
// order.
struct ChiLogDensity {
    double b_minus_1, ln2_term, lgamma_h;
    explicit ChiLogDensity(double b) {
        const double h = 0.5 * b;
        b_minus_1 = b - 1;
        ln2_term = (h - 1) * kLn2;
        lgamma_h = velmora::log_gamma(h);
    }
    // At x = +infinity the density's limit, -infinity (the formula would
    // give infinity - infinity).
    double operator()(double x) const {
        if (x == INFINITY) return -INFINITY;
        return b_minus_1 * std::log(x) - 0.5 * x * x - ln2_term - lgamma_h;
    }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double chi_dev(double b, double c, const gsl_rng *r) {
    (void)c;
    return std::sqrt(2 * gamma_dev(1.0, 0.5 * b, r));
}

double chi_pdf(double x, double b, double c) {
    (void)c;
    if (0 >= x) return 0.0;
    return std::exp(ChiLogDensity(b)(x));
}

double chi_lnpdf(double x, double b, double c) {
    (void)c;
    return ChiLogDensity(b)(x);
}

// Below the support the probability is 0 (x^2 alone would mirror the
// function onto x < 0); a NaN x fails the test and stays NaN.
double chi_cdf(double x, double b, double c) {
    (void)c;
    if (x < 0) return 0.0;
    return velmora::sf_gamma_inc_P(0.5 * b, 0.5 * x * x);
}

double chi_sdf(double x, double b, double c) { return 1.0 - chi_cdf(x, b, c); }

double chi_int(double x, double y, double b, double c) { return chi_cdf(y, b, c) - chi_cdf(x, b, c); }

// Minus the entropy ln Gamma(h) - ln 2 / 2 - (h - 1/2) psi(h) + h.
double chi_logL(double b, double c) {
    (void)c;
    const double h = 0.5 * b;
    return -(velmora::log_gamma(h) - kHalfLn2 - (h - 0.5) * velmora::sf_psi(h) + h);
}

// ---- Fits -------------------------------------------------------------------

// Twice the derivative in k of the mean log-likelihood per datum, with a =
// 2 (mean ln x) - ln 2, and its derivative in k.
void evalchiML(double a, double k, double *fx, double *dfx) {
    *fx = a - velmora::sf_psi(0.5 * k);
    *dfx = -0.5 * velmora::sf_psi_1(0.5 * k);
}

namespace {
const char kNegativeData[] = "\n ERROR345: chi distributed data must be >= 0.0 ";
constexpr double kTol = 1e-10;
}  // namespace

// Maximum likelihood for k: psi(k/2) = 2 (mean ln x) - ln 2, by Newton-Raphson
// from the mean square (E[X^2] = k).  Zeros are accepted and left out of the
// logarithm sum; without convergence k falls back to the mean square.
double chi_fit(const double *data, int num, double *b, double *c, double *logL) try {
    (void)c;
    velmora::NonNegativeSums sums;
    if (!velmora::nonnegative_sums(data, num, velmora::mysquare, &sums))
        return velmora::report_invalid_data(kNegativeData);
    const double k0 = sums.sum / num;  // the mean square
    const double a = 2 * sums.log_sum / num - kLn2;
    double k = k0;
    *b = k;
    if (!velmora::dof_newton(&k, kTol, [a](double kk, double *fx, double *dfx) { evalchiML(a, kk, fx, dfx); }))
        k = k0;
    *b = k;
    // The value 0.0 stands in for the parameter the family does not have.
    return velmora::chi_sqr_adapt_fit(data, num, logL, k, 0.0, chi_int, ChiLogDensity(k));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// P(h, x^2/2) and Q(h, x^2/2), h = k/2, each computed directly.  Below
// x = 1e-150, x^2/2 leaves the double range while P ~ x^k need not: there
// P = z^h / Gamma(h + 1) (1 + O(z)), z = x^2/2, is taken in logarithmic
// form, its exponent carried with the remainders of its roundings (each ulp
// of an exponent near -700 would cost 700 ulps of P).
struct ChiTails : velmora::PositiveLaw {
    double b;
    ChiTails(double b_, double) : b(b_) {}
    bool valid() const { return velmora::positive_finite(b); }
    static constexpr double kTinyX = 1e-150;
    static constexpr double kLn2Lo = 2.3190468138462996e-17;  // ln 2 - kLn2
    // h ln(x^2/2) - ln Gamma(h + 1) as hi + lo.
    velmora::Split log_lower(double x) const {
        const double h = 0.5 * b;
        double l_lo;
        const double l = velmora::log_split(x, &l_lo);
        const double t = 2 * l - kLn2;
        const double t_lo = velmora::difference_error(2 * l, kLn2, t) + (2 * l_lo - kLn2Lo);
        const double e = h * t;
        const double e_lo = std::fma(h, t, -e) + h * t_lo;
        const double g = velmora::log_gamma(h + 1);
        const double s = e - g;
        return {s, velmora::difference_error(e, g, s) + e_lo};
    }
    double P(double x) const {
        if (!(x < kTinyX)) return velmora::sf_gamma_inc_P(0.5 * b, 0.5 * x * x);
        const velmora::Split s = log_lower(x);
        const double p = std::exp(s.hi);
        return p + p * s.lo;
    }
    double Q(double x) const {
        if (!(x < kTinyX)) return velmora::sf_gamma_inc_Q(0.5 * b, 0.5 * x * x);
        const velmora::Split s = log_lower(x);
        return -std::expm1(s.hi) - std::exp(s.hi) * s.lo;
    }
    double guess(velmora::Tail which, double t) const {
        return std::sqrt(2 * velmora::gamma_inc_guess(0.5 * b, t, which));
    }
};

}  // namespace

double chi_P(double x, double b, double c) { return velmora::tail_P(ChiTails(b, c), x); }

double chi_Q(double x, double b, double c) { return velmora::tail_Q(ChiTails(b, c), x); }

double chi_quantile(double p, double b, double c) {
    return velmora::quantile_of(ChiTails(b, c), p, velmora::Tail::kLower);
}

double chi_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(ChiTails(b, c), q, velmora::Tail::kUpper);
}
