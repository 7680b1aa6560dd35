// Beta distribution on the unit interval with shapes b = alpha (the exponent
// of x) and c = beta (the exponent of 1 - x):
//   f(x) = x^(b-1) (1 - x)^(c-1) / B(b, c)  for 0 <= x < 1,
//   F(x) = I_x(b, c), the regularised incomplete beta function.
// The distribution function is the one computed directly; the survival
// function and the interval probability are built from it.  A variate is
// g1 / (g1 + g2) for unit-scale gamma variates with shapes b and c.
//
// The fit solves the two maximum-likelihood equations in the mean logarithms
// L1 of x and L2 of 1 - x by two-dimensional Newton-Raphson from the moment
// estimates.
#include <cmath>
#include <cstdio>

#include "beta_equations.h"
#include "beta_fit.h"
#include "beta_large_shapes.h"
#include "fit_support.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "law_tails.h"
#include "numeric_support.h"
#include "scratch.h"
#include "velmora.h"

namespace {

// The log density (b - 1) ln x - ln B(b, c) + (c - 1) ln(1 - x), prepared for
// one (b, c): ln B is taken once.  Outside [0, 1) it is -infinity.
// at(x, ln x, ln(1 - x)) is the same from the two logarithms.  From a shape
// of kBetaLargeShape up, where those three terms of size b |ln x| cancel,
// the log density is formed from the offset of x from the mean instead.
struct BetaLogDensity {
    double b, c, b_minus_1, c_minus_1, ln_beta;
    bool large;
    BetaLogDensity(double b_, double c_)
        : b(b_), c(c_), b_minus_1(b - 1), c_minus_1(c - 1), ln_beta(velmora::sf_lnbeta(b, c)),
          large(std::fmax(b, c) >= velmora::kBetaLargeShape) {}
    double at(double x, double ln_x, double ln_1mx) const {
        if (x < 0 || x >= 1) return -INFINITY;
        if (large) return velmora::beta_log_density(b, c, x);
        return b_minus_1 * ln_x - ln_beta + c_minus_1 * ln_1mx;
    }
    double operator()(double x) const { return at(x, std::log(x), std::log(1 - x)); }
};

// The log density as the fit sums it: at a datum of exactly 0 or 1, which the
// fit accepts, the term of the infinite logarithm is its limit, +infinity
// for a shape below 1 (the density is infinite there), -infinity for one
// above 1 and 0 for a shape of exactly 1; elsewhere it is BetaLogDensity.
struct BetaFitLogDensity : BetaLogDensity {
    using BetaLogDensity::BetaLogDensity;
    static double boundary_term(double shape_minus_1, double ln) {
        if (ln != -INFINITY) return shape_minus_1 * ln;
        if (shape_minus_1 == 0) return 0.0;
        return shape_minus_1 < 0 ? INFINITY : -INFINITY;
    }
    double at(double x, double ln_x, double ln_1mx) const {
        if (x != 0 && x != 1) return BetaLogDensity::at(x, ln_x, ln_1mx);
        return boundary_term(b_minus_1, ln_x) - ln_beta + boundary_term(c_minus_1, ln_1mx);
    }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double beta_dev(double b, double c, const gsl_rng *r) {
    const double g1 = gamma_dev(1.0, b, r);
    const double g2 = gamma_dev(1.0, c, r);
    const double x = g1 / (g1 + g2);
    if (x >= 1) return 1.0;
    if (x <= 0) return 2.2250738585072014e-308;  // the smallest normal double
    return x;
}

// The direct product below kBetaLargeShape, where its factors are normal
// doubles; otherwise the exponential of the log density formed without
// cancellation (from the log-beta of large shapes, not from B(b, c), which
// underflows from shapes of about 540 while the density is finite).
double beta_pdf(double x, double b, double c) {
    if (x < 0 || x >= 1) return 0.0;
    if (std::fmax(b, c) < velmora::kBetaLargeShape) {
        const double f1 = std::pow(x, b - 1), f2 = std::pow(1 - x, c - 1), n = velmora::sf_beta(b, c);
        const double v = f1 * f2 / n;
        if (velmora::direct_density_holds(f1, f2, n, v)) return v;
    }
    return std::exp(velmora::beta_log_density(b, c, x));
}

double beta_lnpdf(double x, double b, double c) { return BetaLogDensity(b, c)(x); }

// Nothing lies below 0 and everything below a point above 1.
double beta_cdf(double x, double b, double c) { return velmora::beta_inc_clamped(b, c, x); }

double beta_sdf(double x, double b, double c) { return 1.0 - beta_cdf(x, b, c); }

double beta_int(double x, double y, double b, double c) { return beta_cdf(y, b, c) - beta_cdf(x, b, c); }

// Minus the entropy ln B(b, c) - (b - 1) psi(b) - (c - 1) psi(c) + (b + c - 2) psi(b + c).
double beta_logL(double b, double c) {
    using velmora::log_gamma;
    using velmora::sf_psi;
    const double psi_sum = sf_psi(b + c);
    return -(log_gamma(b) + log_gamma(c) - log_gamma(b + c) - (b - 1) * (sf_psi(b) - psi_sum) -
             (c - 1) * (sf_psi(c) - psi_sum));
}

// ---- Fit --------------------------------------------------------------------

namespace {

const char kOutside[] = "\n ERROR345: beta distributed data must be >= 0.0 && <= 1.0";
const char kTooFew[] = "\n ERROR: beta_fit needs at least 2 data values ";

// What a boundary value puts into the logarithm sums in place of the
// infinite logarithm, as if it lay 2^-52 inside the interval: for a 1, ln x
// becomes -2.2204460492503136e-16 (the double just above 2^-52, close to
// ln(1 - 2^-52)) and ln(1 - x) becomes ln 2^-52; for a 0, ln x becomes ln 2^-52.
constexpr double kLnOneMinusEps = 2.2204460492503136e-16;
using velmora::kMinusLnEps;

// Newton-Raphson on (alpha, beta) in params for the mean logarithms L1, L2;
// a shape that a step drives to 0 or below is replaced by tol_step.
void mnewt_betaML(int max_iter, double *params, double L1, double L2, double tol_step, double tol_f) {
    velmora::shape_newton(max_iter, params, L1, L2, tol_step, tol_f, velmora::evalbetaML);
}

}  // namespace

double beta_fit(const double *data, int num, double *b, double *c, double *logL) try {
    if (num < 2) return velmora::report_invalid_data(kTooFew);
    velmora::ShapeSums sums(num);  // of x, ln x and ln(1 - x)
    for (int i = 0; i < num; ++i) {
        const double x = data[i];
        if (x < 0 || x > 1) return velmora::report_invalid_data(kOutside);
        sums.sum += x;
        if (x == 1) {
            sums.log_sum1 -= kLnOneMinusEps;
            sums.log_sum2 -= kMinusLnEps;
            sums.log1[i] = 0.0;  // not read: 1 lies outside the density's support
            sums.log2[i] = -INFINITY;
        } else if (x == 0) {
            sums.log_sum1 -= kMinusLnEps;
            sums.log1[i] = -INFINITY;  // ln 0
            sums.log2[i] = 0.0;        // ln 1
        } else {
            sums.log1[i] = std::log(x);
            sums.log2[i] = std::log(1 - x);
            sums.log_sum1 += sums.log1[i];
            sums.log_sum2 += sums.log2[i];
        }
    }
    // Moment estimates: k = m (1 - m) / v - 1, alpha = k m, beta = k (1 - m),
    // taken as they come (the solver resets a shape that a step makes <= 0).
    auto start = [](double m, double v, double *params) {
        const double k = m * (1 - m) / v - 1;
        params[0] = k * m;
        params[1] = k * (1 - m);
    };
    return velmora::fit_two_shapes<BetaFitLogDensity>(data, num, sums, start, mnewt_betaML, beta_int, b, c, logL);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// I_x(b, c) and 1 - I_x(b, c), each with its own digits (beta_inc_tail).
struct BetaTails : velmora::UnitLaw {
    double b, c;
    BetaTails(double b_, double c_) : b(b_), c(c_) {}
    bool valid() const { return velmora::positive_finite(b) && velmora::positive_finite(c); }
    double P(double x) const { return velmora::beta_inc_tail(b, c, x, velmora::Tail::kLower); }
    double Q(double x) const { return velmora::beta_inc_tail(b, c, x, velmora::Tail::kUpper); }
    double guess(velmora::Tail which, double t) const { return velmora::beta_inc_guess(b, c, t, which); }
};

}  // namespace

double beta_P(double x, double b, double c) { return velmora::tail_P(BetaTails(b, c), x); }

double beta_Q(double x, double b, double c) { return velmora::tail_Q(BetaTails(b, c), x); }

double beta_quantile(double p, double b, double c) {
    return velmora::quantile_of(BetaTails(b, c), p, velmora::Tail::kLower);
}

double beta_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(BetaTails(b, c), q, velmora::Tail::kUpper);
}
