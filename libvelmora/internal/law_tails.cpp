// Shared tail pieces (see law_tails.h).
#include "law_tails.h"

#include <cmath>

#include "beta_large_shapes.h"
#include "gsl_screened.h"
#include "numeric_support.h"
#include "saddle_point.h"

namespace velmora {

namespace {

// 1/sqrt 2 as the double kInvSqrt2 plus the remainder kInvSqrt2Lo.
constexpr double kInvSqrt2 = 0.7071067811865476;
constexpr double kInvSqrt2Lo = -4.8336466567264565e-17;
constexpr double kTwoOverSqrtPi = 1.1283791670955126;
constexpr double kInvSqrtPi = 0.5641895835477563;
constexpr double kSqrtPiOver2 = 1.2533141373155003;
constexpr double kInvSqrt2Pi = 0.3989422804014327;

// Beyond this u, erfc(u) and exp(-u^2) leave the normal range; the
// asymptotic forms take over.
constexpr double kLargeU = 26.0;

}  // namespace

double log_split(double x, double *lo) {
    // ln 2 = kLn2Hi + kLn2Lo, kLn2Hi with 11 trailing zero bits, so that
    // e kLn2Hi is exact for every binary exponent e of a double.
    constexpr double kLn2Hi = 6.93147180369123816490e-01;
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kSqrtHalf = 0.7071067811865476;
    int e;
    double m = std::frexp(x, &e);  // [1/2, 1)
    if (m < kSqrtHalf) {
        m *= 2;
        --e;
    }
    const double lm = std::log1p(m - 1);  // m - 1 is exact
    const double head = e * kLn2Hi;
    const double tail = e * kLn2Lo;
    const double t = tail + lm;
    const double hi = head + t;
    *lo = difference_error(head, -t, hi) + difference_error(tail, -lm, t);
    return hi;
}

double std_normal_Q(double z, double z_lo) {
    if (std::isnan(z)) return z;
    // u = (z + z_lo)/sqrt 2 = u + u_lo up to the second-order terms.
    const double u = z * kInvSqrt2;
    const double u_lo = std::fma(z, kInvSqrt2, -u) + (z * kInvSqrt2Lo + z_lo * kInvSqrt2);
    const double e = std::erfc(u);
    if (e == 0.0 || u_lo == 0.0 || std::isinf(u)) return 0.5 * e;
    // erfc(u + d) = erfc(u) (1 - d r) to first order, r = (2/sqrt pi)
    // exp(-u^2)/erfc(u), which is 2u + 1/u for large u.
    const double r = u < kLargeU ? kTwoOverSqrtPi * std::exp(-u * u) / e : 2.0 * u + 1.0 / u;
    return 0.5 * (e - e * (u_lo * r));
}

double std_normal_density(double z, double z_lo) {
    if (std::isnan(z)) return z;
    const double s = z * z;
    if (std::isinf(s)) return 0.0;
    // (z + z_lo)^2 = s + s_lo to first order in z_lo.
    const double s_lo = std::fma(z, z, -s) + 2.0 * z * z_lo;
    return kInvSqrt2Pi * (std::exp(-0.5 * s) * (1.0 - 0.5 * s_lo));
}

double std_normal_quantile(double t, Tail which, double *z_lo) {
    // The lower quantile of the smaller of t and 1 - t (exact above 1/2),
    // then the sign for the tail asked.
    const bool small = t <= 0.5;
    const double s = small ? t : 1.0 - t;
    const double z0 = cdf_ugaussian_Pinv(s);  // <= 0
    const double tail = std_normal_P(z0);
    const double density = std_normal_density(z0);
    // Newton on ln P(Z <= z) = ln s: the step ln(P/s) P / density (the
    // logarithm of the ratio, not a difference of logarithms, which would
    // keep only 1e-13 of it in the far tail).
    const double step = tail > 0.0 && density > 0.0 ? std::log(tail / s) * (tail / density) : 0.0;
    const double z = z0 - step;
    const double sign = small == (which == Tail::kLower) ? 1.0 : -1.0;
    if (z_lo) *z_lo = std::isfinite(z) ? sign * difference_error(z0, step, z) : 0.0;
    return sign * z;
}

double mills_ratio(double t) {
    if (std::isnan(t)) return t;
    const double u = t * kInvSqrt2;
    double erfcx;
    if (u < kLargeU) {
        // erfc(u) exp(u^2) with u^2 = s + s_lo exactly.
        const double s = u * u;
        const double s_lo = std::fma(u, u, -s);
        erfcx = std::erfc(u) * std::exp(s) * (1.0 + s_lo);
    } else {
        // erfcx(u) = 1/(u sqrt pi) sum_k (-1)^k (2k - 1)!! / (2u^2)^k,
        // summed while the terms fall (below 1e-17 from u = 26 on).
        const double w = 1.0 / (2.0 * u * u);
        double term = 1.0, sum = 1.0;
        for (int k = 1; k < 12; ++k) {
            term *= -(2 * k - 1) * w;
            sum += term;
            if (std::fabs(term) < 1e-17) break;
        }
        erfcx = kInvSqrtPi / u * sum;
    }
    return kSqrtPiOver2 * erfcx;
}

double beta_inc_upper(double a, double b, double x) {
    if (std::isnan(x)) return x;
    if (x >= 0.5) return sf_beta_inc(b, a, 1.0 - x);
    const double lower = sf_beta_inc(a, b, x);
    if (!(lower > 0.5)) return 1.0 - lower;
    // Most of the mass lies below x.  1 - x = y + dy with y the nearest
    // double and dy exact (1 - y is exact and within a factor 2 of x).
    const double y = 1.0 - x;
    if (y == 1.0 || x < 0x1p-30) return 1.0 - lower;
    const double dy = (1.0 - y) - x;
    const double upper = sf_beta_inc(b, a, y);
    const double density = std::exp((b - 1) * std::log(y) + (a - 1) * std::log(1.0 - y) - sf_lnbeta(a, b));
    return upper + dy * density;
}

double beta_inc_tail(double a, double b, double x, Tail which) {
    const bool upper = which == Tail::kUpper;
    if (x > 0.0 && x < 1.0 && positive_finite(a) && positive_finite(b)) {
        const BetaTail t = incomplete_beta_tail(a, b, x, true);
        if (t.converged && t.value >= 0.0 && t.value <= 1.0) {
            if (t.upper == upper) return t.value;
            if (t.value <= kBetaTailComplement) return 1.0 - t.value;
            // (Beside a shape from 1e3 up, the expansion in the gamma limit
            // of the written forms has the digits the fraction would lose.)
            if (!beta_inc_gamma_limit_applies(a, b)) {
                const BetaTail u = incomplete_beta_tail_beyond(a, b, x);
                if (u.converged && u.value >= 0.0 && u.value <= 1.0) return u.value;
            }
        }
    }
    return upper ? beta_inc_upper(a, b, x) : sf_beta_inc(a, b, x);
}

double gamma_inc_guess(double a, double t, Tail which) {
    // Wilson and Hilferty: (z/a)^(1/3) is nearly normal with mean
    // 1 - 1/(9a) and variance 1/(9a).
    const double w = which == Tail::kLower ? -cdf_ugaussian_Qinv(t) : cdf_ugaussian_Qinv(t);
    const double g = 1.0 - 1.0 / (9.0 * a) + w / (3.0 * std::sqrt(a));
    const double z_wh = g > 0 ? a * g * g * g : 0.0;
    const double log_t = std::log(t);
    double z;
    if (which == Tail::kLower) {
        // P(a, z) <= z^a / Gamma(a + 1): the root lies above this z.
        z = std::exp((log_t + log_gamma(a + 1.0)) / a);
    } else {
        // Q(a, z) ~ z^(a-1) e^-z / Gamma(a) for large z.
        z = std::fmax(1.0, -log_t);
        for (int i = 0; i < 3; ++i) z = std::fmax(-log_t + (a - 1.0) * std::log(z) - log_gamma(a), 1e-300);
    }
    z = std::fmax(z, z_wh);
    return std::isfinite(z) && z > 0 ? z : a;
}

double beta_inc_guess(double a, double b, double t, Tail which) {
    // The tail near an end: I_x(a, b) ~ x^a / (a B(a, b)) as x -> 0, and
    // 1 - I_x(a, b) ~ (1 - x)^b / (b B(a, b)) as x -> 1.
    const double ln_beta = sf_lnbeta(a, b);
    const double s = a + b;
    const double mean = a / s;
    const double sd = std::sqrt(a * b / (s * s * (s + 1.0)));
    const double w = cdf_ugaussian_Qinv(t);  // > 0 for t < 1/2
    double x;
    if (which == Tail::kLower) {
        const double end = std::exp((std::log(t) + std::log(a) + ln_beta) / a);
        x = std::fmax(end, mean - sd * w);
    } else {
        const double end = std::exp((std::log(t) + std::log(b) + ln_beta) / b);
        x = 1.0 - std::fmax(end, (1.0 - mean) - sd * w);
    }
    if (!(x > 0.0)) x = 0.5 * mean;
    if (!(x < 1.0)) x = std::nextafter(1.0, 0.0);
    return x;
}

}  // namespace velmora
