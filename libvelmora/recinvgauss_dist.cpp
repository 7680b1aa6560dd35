// Reciprocal inverse Gaussian distribution: the law of Y = 1/X for an inverse
// Gaussian X with mean b (mu) and shape c (lambda):
//   g(y) = sqrt(c/(2 pi y)) exp(c/b - c y/2 - c/(2 b^2 y))  for y > 0,
//   G(y) = P(X >= 1/y) = 1 - F_X(1/y).
// The distribution function comes from the inverse Gaussian one and the
// survival function is built from it; interval probabilities are the density
// integrated numerically.  The family has no expected log-likelihood.
#include <cmath>

#include "fit_support.h"
#include "goodness_of_fit.h"
#include "numeric_support.h"
#include "scratch.h"
#include "velmora.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The log density (c/b - 0.5 c y - 0.5 c/(b b y)) + 0.5 ln(0.5 c/(pi y)),
// prepared for one (b, c): c/b, 0.5 c and b b are taken once.
struct RecInvGaussLogDensity {
    double c_over_b, half_c, b_b;
    RecInvGaussLogDensity(double b, double c) : c_over_b(c / b), half_c(0.5 * c), b_b(b * b) {}
    double exponent(double y) const { return c_over_b - half_c * y - half_c / (b_b * y); }
    double root_arg(double y) const { return half_c / (kPi * y); }
    double operator()(double y) const { return exponent(y) + 0.5 * std::log(root_arg(y)); }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double recinvgauss_dev(double b, double c, const gsl_rng *r) { return 1.0 / invgauss_dev(b, c, r); }

double recinvgauss_pdf(double x, double b, double c) {
    if (x == 0) return 0.0;
    const RecInvGaussLogDensity t(b, c);
    return std::sqrt(t.root_arg(x)) * std::exp(t.exponent(x));
}

double recinvgauss_lnpdf(double x, double b, double c) { return RecInvGaussLogDensity(b, c)(x); }

// P(Y <= y) = P(X >= 1/y) for y > 0; nothing lies at or below 0.  For the
// smallest subnormal y, 1/y overflows: there P(X >= infinity) = 0.
double recinvgauss_cdf(double x, double b, double c) {
    if (x <= 0) return 0.0;
    const double inv = 1.0 / x;
    if (std::isinf(inv)) return 0.0;
    return 1.0 - invgauss_cdf(inv, b, c);
}

double recinvgauss_sdf(double x, double b, double c) { return 1.0 - recinvgauss_cdf(x, b, c); }

double recinvgauss_int(double x, double y, double b, double c) {
    return velmora::integrate_romberg(recinvgauss_pdf, b, c, x, y);
}

// ---- Fits -------------------------------------------------------------------

namespace {
const char kNotPositive[] = "\n ERROR234: reciprocal inverse gaussian distributed data must be > 0 ";
}

// The inverse Gaussian estimates for the reciprocals of the data: b = the
// mean of 1/y, c = num / (sum (y + 1/(b b y)) - 2 num/b).
double recinvgauss_fit(const double *data, int num, double *b, double *c, double *logL) try {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) {
        if (data[i] <= 0) return velmora::report_invalid_data(kNotPositive);
        sum += 1.0 / data[i];
    }
    const double mu = sum / num;
    *b = mu;
    const double mu_mu = mu * mu;
    double t = 0.0;
    for (int i = 0; i < num; ++i) t += data[i] + 1.0 / (mu_mu * data[i]);
    *c = num / (t - 2.0 * num / mu);
    // Equal values leave t - 2 num/mu at 0 (or a rounding error of either
    // sign): an infinite shape, or one whose log-likelihood is NaN.
    return velmora::checked_chi_sqr_adapt_fit("recinvgauss_fit", data, num, logL, *b, *c, recinvgauss_int,
                                              RecInvGaussLogDensity(*b, *c));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)
