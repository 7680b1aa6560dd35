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

#include "beta_equations.h"
#include "beta_fit.h"
#include "fit_support.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "numeric_support.h"
#include "scratch.h"
#include "velmora.h"

namespace {

// The log density (b - 1) ln x - ln B(b, c) + (-b - c) ln(1 + x), prepared for
// one (b, c): ln B and the exponent -b - c are taken once.  Below 0 it is
// -infinity.
struct BetaprimeLogDensity {
    double b_minus_1, minus_b_minus_c, ln_beta;
    BetaprimeLogDensity(double b, double c)
        : b_minus_1(b - 1), minus_b_minus_c(-b - c), ln_beta(velmora::sf_lnbeta(b, c)) {}
    // The same from the two logarithms ln x and ln(1 + x).
    double at(double x, double ln_x, double ln_1px) const {
        if (x < 0) return -INFINITY;
        return b_minus_1 * ln_x - ln_beta + minus_b_minus_c * ln_1px;
    }
    double operator()(double x) const { return at(x, std::log(x), std::log(1 + x)); }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double betaprime_dev(double b, double c, const gsl_rng *r) {
    const double g1 = gamma_dev(1.0, b, r);
    return g1 / gamma_dev(1.0, c, r);
}

double betaprime_pdf(double x, double b, double c) {
    if (x < 0) return 0.0;
    return std::pow(x, b - 1) * std::pow(1 + x, -b - c) / velmora::sf_beta(b, c);
}

double betaprime_lnpdf(double x, double b, double c) { return BetaprimeLogDensity(b, c)(x); }

// Nothing lies below 0.
double betaprime_cdf(double x, double b, double c) {
    if (x < 0) return 0.0;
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
    auto start = [](double m, double v, double *params) {
        const double alpha = (velmora::mysquare(m) + velmora::mycube(m)) / v + m;
        const double beta = alpha / m + 1;
        std::printf("\nalpha %e", alpha);
        std::printf("\nbeta  %e\n\n", beta);
        params[0] = alpha;
        params[1] = beta;
    };
    return velmora::fit_two_shapes<BetaprimeLogDensity>(data, num, sums, start, mnewt_betaprimeML, betaprime_int, b, c,
                                                        logL);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)
