// Beta prime distribution on the positive half-line with shapes b = alpha
// (the exponent alpha - 1 of x) and c = beta:
//   f(x) = x^(b-1) (1 + x)^(-b-c) / B(b, c)  for x >= 0.
// (c/b) X has the F distribution with 2b and 2c degrees of freedom, which
// gives the distribution function; the survival function and the interval
// probability are built from it.  A variate is the ratio of unit-scale gamma
// variates with shapes b and c.  The family has no expected log-likelihood.
//
// The fit solves the two maximum-likelihood equations in the mean logarithms
// L1 of x and L2 of 1 + x by two-dimensional Newton-Raphson from the moment
// estimates.
#include <cmath>
#include <cstdio>

#include "console.h"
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

// The log density (b - 1) ln x - ln B(b, c) + (-b - c) ln(1 + x), prepared for
// one (b, c): ln B and the exponent -b - c are taken once.  Below 0 it is
// -infinity.
// From a shape of kBetaLargeShape up, where the three terms cancel, it is
// formed from the offset of the beta variable x / (1 + x) from its mean.
struct BetaprimeLogDensity {
    double b, c, b_minus_1, minus_b_minus_c, ln_beta;
    bool large;
    BetaprimeLogDensity(double b_, double c_)
        : b(b_), c(c_), b_minus_1(b - 1), minus_b_minus_c(-b - c), ln_beta(velmora::sf_lnbeta(b, c)),
          large(std::fmax(b, c) >= velmora::kBetaLargeShape) {}
    // The same from the two logarithms ln x and ln(1 + x).
    double at(double x, double ln_x, double ln_1px) const {
        if (x < 0) return -INFINITY;
        if (x == INFINITY) return -INFINITY;  // where the written form is infinity less infinity
        if (large) return velmora::betaprime_log_density(b, c, x);
        return b_minus_1 * ln_x - ln_beta + minus_b_minus_c * ln_1px;
    }
    double operator()(double x) const { return at(x, std::log(x), std::log(1 + x)); }
};

// The log density as the fit sums it.  At huge shapes the two products
// (b - 1) ln x and (-b - c) ln(1 + x) grow far beyond their sum and cancel
// (shapes near 1e12 for data near 3e5 leave about 0.01 of each datum's
// log density to rounding); from b + c = 2^24 on, where the rounding of the
// written sum passes about 1e-8 per datum, the same log density is summed
// as -b ln(1 + 1/x) - ln x - c ln(1 + x) - ln B(b, c), whose terms stay
// of the size of the result.  Below that it is BetaprimeLogDensity.
struct BetaprimeFitLogDensity : BetaprimeLogDensity {
    static constexpr double kHugeShapes = 16777216.0;  // 2^24
    double b, c;
    BetaprimeFitLogDensity(double b_, double c_) : BetaprimeLogDensity(b_, c_), b(b_), c(c_) {}
    double at(double x, double ln_x, double ln_1px) const {
        if (!(b + c >= kHugeShapes) || !(x > 0)) return BetaprimeLogDensity::at(x, ln_x, ln_1px);
        return -b * std::log1p(1 / x) - ln_x - c * ln_1px - ln_beta;
    }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double betaprime_dev(double b, double c, const gsl_rng *r) {
    const double g1 = gamma_dev(1.0, b, r);
    return g1 / gamma_dev(1.0, c, r);
}

// The direct product below kBetaLargeShape, where its factors are normal
// doubles; otherwise the exponential of the log density formed without
// cancellation (the two powers overflow and underflow long before the
// density does: betaprime_pdf(10, 300, 30) is 0.2078).
double betaprime_pdf(double x, double b, double c) {
    if (x == INFINITY) return 0.0;  // where the formula is infinity times 0
    if (x < 0) return 0.0;
    if (std::fmax(b, c) < velmora::kBetaLargeShape) {
        const double f1 = std::pow(x, b - 1), f2 = std::pow(1 + x, -b - c), n = velmora::sf_beta(b, c);
        const double v = f1 * f2 / n;
        if (velmora::direct_density_holds(f1, f2, n, v)) return v;
    }
    return std::exp(velmora::betaprime_log_density(b, c, x));
}

double betaprime_lnpdf(double x, double b, double c) { return BetaprimeLogDensity(b, c)(x); }

// Nothing lies below 0.  From a shape of kBetaLargeShape up, where the F
// distribution function loses digits in proportion to the shapes (and is NaN
// from about 1e6), the incomplete beta of x / (1 + x) formed from x.
double betaprime_cdf(double x, double b, double c) {
    if (x < 0) return 0.0;
    if (std::fmax(b, c) >= velmora::kBetaLargeShape && x > 0 && std::isfinite(b) && std::isfinite(c)) {
        if (std::isinf(x)) return 1.0;
        return velmora::betaprime_inc(b, c, x);
    }
    return velmora::cdf_fdist_P(c * x / b, 2 * b, 2 * c);
}

double betaprime_sdf(double x, double b, double c) { return 1.0 - betaprime_cdf(x, b, c); }

double betaprime_int(double x, double y, double b, double c) { return betaprime_cdf(y, b, c) - betaprime_cdf(x, b, c); }

// ---- Fit --------------------------------------------------------------------

namespace {

const char kNegative[] = "\n ERROR345: betaprime distributed data must be >= 0.0";
const char kTooFew[] = "\n ERROR: betaprime_fit needs at least 2 data values ";

// What a zero puts into the sum of ln x in place of -infinity: ln 2^-52.
using velmora::kMinusLnEps;

// Newton-Raphson on (alpha, beta) in params for the mean logarithms L1 of x
// and L2 of 1 + x; a shape that a step drives to 0 or below is replaced by
// tol_step.
void mnewt_betaprimeML(int max_iter, double *params, double L1, double L2, double tol_step, double tol_f) {
    velmora::shape_newton(max_iter, params, L1, L2, tol_step, tol_f, velmora::evalbetaprimeML);
}

}  // namespace

double betaprime_fit(const double *data, int num, double *b, double *c, double *logL) try {
    if (num < 2) return velmora::report_invalid_data(kTooFew);
    velmora::ShapeSums sums(num);  // of x, ln x and ln(1 + x)
    for (int i = 0; i < num; ++i) {
        const double x = data[i];
        if (x < 0) return velmora::report_invalid_data(kNegative);
        sums.sum += x;
        if (x == 0) {
            sums.log_sum1 -= kMinusLnEps;
            sums.log1[i] = -INFINITY;  // ln 0
            sums.log2[i] = 0.0;        // ln 1
        } else {
            sums.log1[i] = std::log(x);
            sums.log2[i] = std::log(1 + x);
            sums.log_sum1 += sums.log1[i];
            sums.log_sum2 += sums.log2[i];
        }
    }
    // Moment estimates: the mean alpha / (beta - 1) and the variance match
    // the sample's m and v; printed before the solver starts from them.
    // Beyond about 5.6e102 the cube of the mean overflows; there the same
    // alpha is formed as (m / sqrt v)^2 (1 + m) + m.
    auto start = [](double m, double v, double *params) {
        double alpha = (velmora::mysquare(m) + velmora::mycube(m)) / v + m;
        if (std::isnan(alpha) || std::isinf(alpha)) alpha = velmora::mysquare(m / std::sqrt(v)) * (1 + m) + m;
        const double beta = alpha / m + 1;
        velmora::out_printf("\nalpha %e", alpha);
        velmora::out_printf("\nbeta  %e\n\n", beta);
        params[0] = alpha;
        params[1] = beta;
    };
    return velmora::fit_two_shapes<BetaprimeFitLogDensity>(data, num, sums, start, mnewt_betaprimeML, betaprime_int, b, c,
                                                        logL);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// Y = X/(1 + X) is beta distributed with shapes b, c.  Each tail is the
// incomplete beta function at whichever of y = x/(1 + x) and
// 1 - y = 1/(1 + x) is at most 1/2, formed from x itself, so that neither
// tail loses digits to 1 - y.
struct BetaprimeTails : velmora::PositiveLaw {
    double b, c;
    BetaprimeTails(double b_, double c_) : b(b_), c(c_) {}
    bool valid() const { return velmora::positive_finite(b) && velmora::positive_finite(c); }
    double P(double x) const {
        return x <= 1 ? velmora::sf_beta_inc(b, c, x / (1 + x)) : velmora::beta_inc_upper(c, b, 1 / (1 + x));
    }
    double Q(double x) const {
        return x >= 1 ? velmora::sf_beta_inc(c, b, 1 / (1 + x)) : velmora::beta_inc_upper(b, c, x / (1 + x));
    }
    double guess(velmora::Tail which, double t) const {
        const double y = velmora::beta_inc_guess(b, c, t, which);
        return y / (1 - y);
    }
};

}  // namespace

double betaprime_P(double x, double b, double c) { return velmora::tail_P(BetaprimeTails(b, c), x); }

double betaprime_Q(double x, double b, double c) { return velmora::tail_Q(BetaprimeTails(b, c), x); }

double betaprime_quantile(double p, double b, double c) {
    return velmora::quantile_of(BetaprimeTails(b, c), p, velmora::Tail::kLower);
}

double betaprime_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(BetaprimeTails(b, c), q, velmora::Tail::kUpper);
}
