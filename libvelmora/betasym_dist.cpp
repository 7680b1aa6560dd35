// Symmetric beta distribution: the beta law with both shapes equal to b; c is
// accepted by every operation and ignored.
//   f(x) = (x - x^2)^(b-1) Gamma(2b) / Gamma(b)^2  for 0 <= x <= 1,
//   F(x) = I_x(b, b).
// The distribution function is the one computed directly; the survival
// function and the interval probability are built from it.  A variate is
// g1 / (g1 + g2) for two unit-scale gamma variates with shape b.
//
// The fit solves the one likelihood equation psi(2b) - psi(b) + L = 0, L half
// the mean of ln(x - x^2), by Newton-Raphson from the moment estimate.
#include <cmath>
#include <cstdio>

#include "beta_equations.h"
#include "beta_fit.h"
#include "beta_large_shapes.h"
#include "fit_support.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "numeric_support.h"
#include "scratch.h"
#include "velmora.h"

using velmora::log_gamma;

namespace {

// The log density lgamma(2b) - 2 lgamma(b) + (b - 1) ln(x - x x), prepared for
// one b: the normalising term is taken once.  Outside [0, 1] it is -infinity.
// From a shape of kBetaLargeShape up, where lgamma(2b) - 2 lgamma(b) and the
// last term cancel, it is the beta log density formed without cancellation.
struct BetasymLogDensity {
    double b, ln_norm, b_minus_1;
    bool large;
    explicit BetasymLogDensity(double b_)
        : b(b_), ln_norm(log_gamma(2 * b) - 2 * log_gamma(b)), b_minus_1(b - 1), large(b >= velmora::kBetaLargeShape) {}
    double operator()(double x) const {
        if (x < 0 || x > 1) return -INFINITY;
        if (large) return velmora::beta_log_density(b, b, x);
        return ln_norm + b_minus_1 * std::log(x - x * x);
    }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double betasym_dev(double b, double c, const gsl_rng *r) {
    (void)c;
    const double g1 = gamma_dev(1.0, b, r);
    const double g2 = gamma_dev(1.0, b, r);
    return g1 / (g1 + g2);
}

// The direct product below kBetaLargeShape, where its factors are normal
// doubles; otherwise the exponential of the log density formed without
// cancellation (Gamma(2b) / Gamma(b)^2 overflows, and the power underflows,
// from shapes of about 540 on).
double betasym_pdf(double x, double b, double c) {
    (void)c;
    if (x < 0 || x > 1) return 0.0;
    if (b < velmora::kBetaLargeShape) {
        const double norm = std::exp(log_gamma(2 * b) - 2 * log_gamma(b)), f = std::pow(x - x * x, b - 1);
        const double v = norm * f;
        if (velmora::direct_density_holds(norm, f, 1.0, v)) return v;
    }
    return std::exp(velmora::beta_log_density(b, b, x));
}

double betasym_lnpdf(double x, double b, double c) {
    (void)c;
    return BetasymLogDensity(b)(x);
}

// Nothing lies below 0 and everything below a point above 1.
double betasym_cdf(double x, double b, double c) {
    (void)c;
    return velmora::beta_inc_clamped(b, b, x);
}

double betasym_sdf(double x, double b, double c) { return 1.0 - betasym_cdf(x, b, c); }

double betasym_int(double x, double y, double b, double c) { return betasym_cdf(y, b, c) - betasym_cdf(x, b, c); }

// Minus the entropy 2 lgamma(b) - lgamma(2b) - 2 (b - 1) (psi(b) - psi(2b)).
double betasym_logL(double b, double c) {
    (void)c;
    const double b_minus_1 = b - 1;
    return -(2 * log_gamma(b) - log_gamma(2 * b) -
             (b_minus_1 + b_minus_1) * (velmora::sf_psi(b) - velmora::sf_psi(2 * b)));
}

// ---- Fit --------------------------------------------------------------------

namespace {

const char kOutside[] = "\n ERROR345: beta distributed data must be >= 0.0 && <= 1.0";

// The floor of the shape (2^-52) and the Newton-Raphson limits.
constexpr double kShapeFloor = 0x1p-52;
constexpr double kTol = 1e-8;
constexpr int kMaxIter = 100;
static_assert(kShapeFloor == 2.220446049250313e-16, "2^-52 in decimal");

}  // namespace

double betasym_fit(const double *data, int num, double *b, double *c, double *logL) try {
    double s = 0.0;
    for (int i = 0; i < num; ++i) {
        const double x = data[i];
        if (x < 0 || x > 1) return velmora::report_invalid_data(kOutside);
        // A zero is left out of the sum (it still counts in num); a one makes
        // it -infinity, which drives the shape to the floor.
        if (x != 0) s += std::log(x - x * x);
    }
    const double L = s / (2.0 * num);  // 2 num formed without int overflow

    // Moment estimate about the fixed mean 1/2: for this law
    // E (x - 1/2)^2 = v = 1 / (4 (2b + 1)), so b = (1 - 4v) / (8v).
    double ss = 0.0;
    for (int i = 0; i < num; ++i) ss += velmora::mysquare(data[i] - 0.5);
    const double v = ss / num;
    double shape = (1 - 4 * v) / (8 * v);
    if (shape <= 0) shape = 1.0;

    for (int iter = 0; iter < kMaxIter; ++iter) {
        double fx, dfx;
        velmora::evalbetasymML(L, shape, &fx, &dfx);
        shape = shape - fx / dfx;
        if (shape < kShapeFloor) {
            shape = kShapeFloor;
            break;
        }
        if (std::fabs(fx) < kTol) break;
    }
    *b = shape;
    return velmora::chi_sqr_adapt_fit(data, num, logL, shape, *c, betasym_int, BetasymLogDensity(shape));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

// The beta law's with both shapes b (c, unused, is left unnamed).
double betasym_P(double x, double b, double) { return beta_P(x, b, b); }

double betasym_Q(double x, double b, double) { return beta_Q(x, b, b); }

double betasym_quantile(double p, double b, double) { return beta_quantile(p, b, b); }

double betasym_quantile_upper(double q, double b, double) { return beta_quantile_upper(q, b, b); }
