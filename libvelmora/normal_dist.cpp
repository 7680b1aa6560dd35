// Normal distribution with mean b and variance c:
//   f(x) = exp(-(x - b)^2 / (2 c)) / sqrt(2 pi c)  for every real x.
// The distribution and survival functions are both computed directly, from
// erf and erfc.  The formulas live in velmora::normal_law, which the Rice
// family exports as well.
#include <cmath>

#include <gsl/gsl_randist.h>

#include "fit_support.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "law_tails.h"
#include "normal_law.h"
#include "numeric_support.h"
#include "scratch.h"
#include "tail_inverse.h"
#include "velmora.h"

using velmora::mysquare;

namespace velmora {
namespace normal_law {

double pdf(double x, double b, double c) {
    // A variance of exactly 0 puts all the mass at b.
    if (c == 0) return x == b ? 1.0 : 0.0;
    return std::exp(-(x - b) * (x - b) / (2 * c)) / std::sqrt(kTwoPi * c);
}

double cdf(double x, double b, double c) { return (1.0 + std::erf((x - b) / std::sqrt(2 * c))) * 0.5; }

double sdf(double x, double b, double c) { return std::erfc((x - b) / std::sqrt(2 * c)) * 0.5; }

double interval(double x, double y, double b, double c) {
    const double z1 = (x - b) / std::sqrt(2 * c);
    const double z2 = (y - b) / std::sqrt(2 * c);
    // The midpoint of the interval picks the side: below the mean the
    // difference of erf, otherwise (also when a NaN fails the comparison)
    // the difference of erfc, which keeps its digits far into the upper tail.
    if (2 * b > x + y) return (std::erf(z2) - std::erf(z1)) * 0.5;
    return (std::erfc(z1) - std::erfc(z2)) * 0.5;
}

double logL(double b, double c) {
    (void)b;
    constexpr double kPi = 3.141592653589793, kE = 2.718281828459045;
    return -std::log(std::sqrt(2 * c * kPi * kE));
}

double fit(const double *data, int num, double *b, double *c, double *logL, dist_int_fn int_fn) {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) sum += data[i];
    const double mean = sum / num;
    // Two-pass variance with divisor num, corrected by the sum of the
    // deviations for the rounding in the mean.
    double ss = 0.0, t = 0.0;
    for (int i = 0; i < num; ++i) {
        const double d = data[i] - mean;
        ss += mysquare(d);
        t += d;
    }
    const double var = (ss - mysquare(t) / num) / num;
    *b = mean;
    *c = var;
    const double fb = *b, fc = *c;
    return chi_sqr_adapt_fit(data, num, logL, fb, fc, int_fn, LogDensity(fb, fc));
}

double fit_w(const double *data, int num, const double *w, double *b, double *c) {
    double swx = 0.0, sw = 0.0;
    for (int i = 0; i < num; ++i) {
        swx += data[i] * w[i];
        sw += w[i];
    }
    const double mean = swx / sw;
    double ss = 0.0;
    for (int i = 0; i < num; ++i) {
        const double d = data[i] - mean;
        ss += (w[i] * d) * d;
    }
    *b = mean;
    *c = ss / sw;
    return 1.0;
}

void init_mix_params(const double *data, int num, int ncomp, double *b, double *c, dist_int_fn int_fn) {
    double m, v, ignored_logL;
    fit(data, num, &m, &v, &ignored_logL, int_fn);
    // Means spread evenly over the interior of [m - 2 sd, m + 2 sd], each
    // component with an equal share of the variance.
    for (int i = 0; i < ncomp; ++i) {
        // (ncomp + 1.0: the same value as ncomp + 1, without int overflow.)
        b[i] = (i + 1) * (4 * std::sqrt(v)) / (ncomp + 1.0) + (m - 2 * std::sqrt(v));
        c[i] = v / ncomp;
    }
}

}  // namespace normal_law
}  // namespace velmora

namespace law = velmora::normal_law;

// ---- Operation set ----------------------------------------------------------

double normal_dev(double b, double c, const gsl_rng *r) { return b + gsl_ran_gaussian_ziggurat(r, std::sqrt(c)); }

double normal_pdf(double x, double b, double c) { return law::pdf(x, b, c); }

double normal_lnpdf(double x, double b, double c) { return law::LogDensity(b, c)(x); }

double normal_cdf(double x, double b, double c) { return law::cdf(x, b, c); }

double normal_sdf(double x, double b, double c) { return law::sdf(x, b, c); }

double normal_int(double x, double y, double b, double c) { return law::interval(x, y, b, c); }

double normal_logL(double b, double c) { return law::logL(b, c); }

// ---- Fits -------------------------------------------------------------------

double normal_fit(const double *data, int num, double *b, double *c, double *logL) try {
    return law::fit(data, num, b, c, logL, normal_int);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double normal_fit_w(const double *data, int num, const double *w, double *b, double *c, double *logL) {
    (void)logL;
    return law::fit_w(data, num, w, b, c);
}

void normal_init_mix_params(const double *data, int num, int ncomp, double *b, double *c) try {
    law::init_mix_params(data, num, ncomp, b, c, normal_int);
}
VELMORA_ALLOCATION_GUARD()

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// The standard normal tails at z = (x - b)/sqrt(c), z formed with the
// remainders of its three roundings (which would otherwise cost up to 1.5 z^2
// ulps in the tails), and the inverses b + sqrt(c) z from the standard
// normal quantiles, formed the same way.  The point mass of c = 0 has its support's ends at b
// and is handled by its own steps.
struct NormalTails : velmora::LineLaw {
    double b, c, sd, sd_lo;
    NormalTails(double b_, double c_) : b(b_), c(c_), sd(std::sqrt(c_)), sd_lo(std::fma(-sd, sd, c_) / (2 * sd)) {}
    bool valid() const { return std::isfinite(b) && c >= 0 && c < INFINITY; }
    double lo() const { return c == 0 ? b : -INFINITY; }
    double hi() const { return c == 0 ? b : INFINITY; }
    bool point_mass() const { return c == 0 && std::isfinite(b); }
    // z = (x - b)/sd with its remainder: x - b with its exact error, sd + sd_lo.
    velmora::Split z(double x) const {
        const double d = x - b;
        const double z = d / sd;
        if (!std::isfinite(z)) return {z, 0.0};
        return {z, (std::fma(-z, sd, d) + velmora::difference_error(x, b, d) - z * sd_lo) / sd};
    }
    double P(double x) const { return velmora::std_normal_P(z(x)); }
    double Q(double x) const { return velmora::std_normal_Q(z(x)); }
    // b + sd z with the remainders of sd and z, in one rounding where b and
    // sd z nearly cancel.
    double at(double t, velmora::Tail which) const {
        double z_lo;
        const double z = velmora::std_normal_quantile(t, which, &z_lo);
        const double x = std::fma(sd, z, b);
        const double lo = sd * z_lo + sd_lo * z;
        return std::isfinite(lo) ? x + lo : x;
    }
    double lower_inverse(double p) const { return at(p, velmora::Tail::kLower); }
    double upper_inverse(double q) const { return at(q, velmora::Tail::kUpper); }
};

}  // namespace

namespace velmora {
namespace normal_law {

double P(double x, double b, double c) {
    const NormalTails law(b, c);
    if (law.point_mass() && !std::isnan(x)) return x >= b ? 1.0 : 0.0;
    return tail_P(law, x);
}

double Q(double x, double b, double c) {
    const NormalTails law(b, c);
    if (law.point_mass() && !std::isnan(x)) return x >= b ? 0.0 : 1.0;
    return tail_Q(law, x);
}

double quantile(double p, double b, double c) { return quantile_of(NormalTails(b, c), p, Tail::kLower); }

double quantile_upper(double q, double b, double c) { return quantile_of(NormalTails(b, c), q, Tail::kUpper); }

}  // namespace normal_law
}  // namespace velmora

double normal_P(double x, double b, double c) { return law::P(x, b, c); }

double normal_Q(double x, double b, double c) { return law::Q(x, b, c); }

double normal_quantile(double p, double b, double c) { return law::quantile(p, b, c); }

double normal_quantile_upper(double q, double b, double c) { return law::quantile_upper(q, b, c); }
