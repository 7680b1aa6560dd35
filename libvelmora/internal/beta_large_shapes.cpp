// The beta law at large shapes (see beta_large_shapes.h).
#include "beta_large_shapes.h"

#include <algorithm>
#include <cmath>

#include "gsl_screened.h"
#include "incomplete_gamma_coefficients.h"
#include "numeric_support.h"

namespace velmora {

namespace {

constexpr double kLnSqrt2Pi = 0.91893853320467274178;  // ln sqrt(2 pi)

// The exact rounding error of s = p + q: p + q = s + two_sum_err(p, q, s).
double two_sum_err(double p, double q, double s) {
    const double qq = s - p;
    return (p - (s - qq)) + (q - qq);
}

// (ln(1 + y) - y + y^2/2) / y^3 = 1/3 - y/4 + y^2/5 - ..., for |y| <= 1/2.
double log1p_cubic(double y) {
    double sum = 0.0, pw = 1.0;
    for (int k = 3; k < 64; ++k) {
        const double term = pw / k;
        sum += (k % 2 == 1) ? term : -term;
        if (std::fabs(term) < 1e-17 * std::fabs(sum)) break;
        pw *= y;
    }
    return sum;
}

// S(a) + S(b) - S(a + b).
double stirling_beta(double a, double b) {
    return stirling_remainder(a) + stirling_remainder(b) - stirling_remainder(a + b);
}

// B_2j / (2j (2j)!), j = 1..12: the Taylor coefficients of
// ln(sinh(v/2) / (v/2)) = v^2/24 - v^4/2880 + ... in v^2j.
constexpr int kSinhTerms = 12;
constexpr double kLnSinhc[kSinhTerms] = {
    0.041666666666666664,    -0.00034722222222222224, 5.5114638447971785e-06, -1.033399470899471e-07,
    2.08767569878681e-09,    -4.403491782239578e-11,  9.55895466477477e-13,   -2.1185501852016142e-14,
    4.770034475709914e-16,   -1.087434349279031e-17,  2.5040921947091955e-19, -5.814360285755218e-21};

// The gamma-limit series: at most this many terms.
constexpr int kGammaLimitTerms = 80;

// ln R = ln Gamma(s + l) - ln Gamma(l) - s ln N, N = l + (s - 1)/2.  By
// Stirling's formula, with l + s - 1/2 = N + s/2, l - 1/2 = N - s/2,
// p = (s + 1) / (2N) and q = (s - 1) / (2N), the terms of size s ln N and s
// cancel exactly and
//   ln R = s / (2N) + (N + s/2) L(p) - (N - s/2) L(-q) + S(s + l) - S(l),
// whose terms are of size s^2 / N.
double gamma_limit_log_ratio(double s, double l, double N) {
    const double p = (s + 1) / (2 * N), q = (s - 1) / (2 * N);
    return s / (2 * N) + (N + 0.5 * s) * log1p_minus(p) - (N - 0.5 * s) * log1p_minus(-q) +
           (stirling_remainder(s + l) - stirling_remainder(l));
}

// R sum_k c_k T(s + 2k, z), T = Q if upper, else P (see the header).
double gamma_limit_tail(double s, double l, double z, bool upper) {
    const double N = l + 0.5 * (s - 1);
    const double inv_n2 = 1.0 / (N * N);
    double G[kSinhTerms];  // (s - 1) times the coefficients of ln sinhc
    for (int j = 0; j < kSinhTerms; ++j) G[j] = (s - 1) * kLnSinhc[j];
    double e[kGammaLimitTerms];
    e[0] = 1.0;
    double poch = 1.0;  // (s)_2k / N^2k
    double sum = upper ? sf_gamma_inc_Q(s, z) : sf_gamma_inc_P(s, z);
    double prev = sum;
    for (int k = 1; k < kGammaLimitTerms; ++k) {
        // e_k = (1/k) sum_j j G_j e_(k-j), the coefficients of exp(sum_j G_j v^2j).
        double ek = 0.0;
        for (int j = 1; j <= std::min(k, kSinhTerms); ++j) ek += j * G[j - 1] * e[k - j];
        e[k] = ek / k;
        poch *= (s + (2 * k - 2)) * (s + (2 * k - 1)) * inv_n2;
        const double term = e[k] * poch * (upper ? sf_gamma_inc_Q(s + 2 * k, z) : sf_gamma_inc_P(s + 2 * k, z));
        sum += term;
        // Past the largest term the terms fall off like q^k / k!, q the
        // s^3 / (24 N^2) of the header: two negligible terms in a row end it.
        if (std::fabs(term) + std::fabs(prev) <= 1e-17 * std::fabs(sum)) break;
        prev = term;
    }
    return std::exp(gamma_limit_log_ratio(s, l, N)) * sum;
}

}  // namespace

double stirling_remainder(double z) {
    if (z >= 10.0) {
        const double w = 1.0 / (z * z);
        double s = incgamma::kStirling[9];
        for (int j = 8; j >= 0; --j) s = incgamma::kStirling[j] + w * s;
        return s / z;
    }
    return log_gamma(z) - ((z - 0.5) * std::log(z) - z + kLnSqrt2Pi);
}

double beta_mean_offset(double a, double b, double x) {
    const double r = a + b;
    const double r_err = two_sum_err(a, b, r);
    const double p = x * r;
    const double p_err = std::fma(x, r, -p);
    const double d = p - a;
    const double d_err = two_sum_err(p, -a, d);
    return d + (d_err + (p_err + x * r_err));
}

double betaprime_mean_offset(double a, double b, double x) {
    const double p = x * b;
    const double p_err = std::fma(x, b, -p);
    const double d = p - a;
    const double d_err = two_sum_err(p, -a, d);
    return (d + (d_err + p_err)) / (1 + x);
}

namespace {

// The prefactor's sum with its two terms term(a, d/a, 0) and term(b, -d/b, 1)
// (a (ln(1 + d/a) - d/a) and b (ln(1 - d/b) + d/b)), in the one order of
// operations both forms below share.
template <class Term>
double log_prefactor_with(double a, double b, double d, const Term &term) {
    const double r = a + b;
    return term(a, d / a, 0) + term(b, -d / b, 1) + (0.5 * std::log(a * (b / r)) - kLnSqrt2Pi) - stirling_beta(a, b);
}

}  // namespace

double beta_log_prefactor(double a, double b, double d) {
    return log_prefactor_with(a, b, d, [](double s, double mu, int) { return s * log1p_minus(mu); });
}

namespace {

// ln f(0) of a law whose density near 0 is x^(a-1) / B(a, b): -inf, +inf or,
// for a = 1, ln(1 / B(1, b)) = ln b.
double log_density_at_zero(double a, double b) {
    if (a > 1) return -INFINITY;
    if (a < 1) return INFINITY;
    return std::log(b);
}

// beta_log_prefactor(a, b, d) with 1 + d/a and 1 - d/b also given, formed
// from x: a term whose argument mu (d/a, or -d/b) lies below -1/2 takes the
// logarithm of the 1 + mu given, since 1 + mu formed from mu keeps only the
// digits that the rounding of d leaves (x near an end of the beta law's
// support, or far above the beta prime law's mean, where 1 - d/b is tiny).
// Elsewhere the same operations as beta_log_prefactor.
double log_prefactor_from_x(double a, double b, double d, double one_plus_da, double one_minus_db) {
    const double one_plus_mu[2] = {one_plus_da, one_minus_db};
    return log_prefactor_with(a, b, d, [&one_plus_mu](double s, double mu, int which) {
        return s * (mu < -0.5 ? std::log(one_plus_mu[which]) - mu : log1p_minus(mu));
    });
}

}  // namespace

// With r = a + b: 1 + d/a = x r / a and 1 - d/b = (1 - x) r / b.
double beta_log_density(double a, double b, double x) {
    if (x == 0) return log_density_at_zero(a, b);
    if (x == 1) return log_density_at_zero(b, a);
    const double r = a + b;
    return log_prefactor_from_x(a, b, beta_mean_offset(a, b, x), x * r / a, (1 - x) * r / b) - std::log(x) -
           std::log1p(-x);
}

double betaprime_log_density(double a, double b, double x) {
    if (x == 0) return log_density_at_zero(a, b);
    if (std::isinf(x)) return -INFINITY;
    // So far out that x b overflows, the offset cannot be formed; there the
    // density is x^-(b+1) (1 + 1/x)^-(a+b) / B(a, b), whose logarithm has no
    // cancellation at all.
    if (!std::isfinite(x * b) || !std::isfinite(x * a))
        return -(b + 1) * std::log(x) - (a + b) * std::log1p(1 / x) - sf_lnbeta(a, b);
    // With r = a + b: 1 + d/a = x r / ((1 + x) a) and 1 - d/b = r / ((1 + x) b).
    const double r = a + b, q = 1 + x;
    return log_prefactor_from_x(a, b, betaprime_mean_offset(a, b, x), x * r / (q * a), r / (q * b)) - std::log(x);
}

// Temme's uniform expansion of I_x(a, b) for large r = a + b, about the mode
// x0 = a / r of t^a (1 - t)^b.  With phi(x) = x0 ln(x / x0) + (1 - x0)
// ln((1 - x) / (1 - x0)) <= 0 and eta = sign(x - x0) sqrt(-2 phi),
//   I_x(a, b) = erfc(-eta sqrt(r/2)) / 2 + exp(-r eta^2 / 2) / sqrt(2 pi r)
//               (c0(eta) + O(1/r)),
//   c0 = 1/eta - sigma / (x - x0),  sigma = sqrt(x0 (1 - x0)),
// so the error is O(r^-3/2) relative near the mode and O(eta / r) in the
// tails.  With the offset d = r (x - x0) carried exactly, eta is accurate to
// a few ulps even where x - x0 is a tiny fraction of x0.
double beta_inc_uniform(double a, double b, double d) {
    const double r = a + b;
    const double u = d / r;  // x - x0
    const double x0 = a / r, y0 = b / r;
    const double sigma = std::sqrt(x0 * y0);
    // s = u / x0 and w = u / (1 - x0) lie in [-1, ...] and [..., 1].
    const double s = std::max(-1.0, d / a);
    const double w = std::min(1.0, d / b);
    double eta, c0;
    if (std::fabs(s) <= 0.5 && std::fabs(w) <= 0.5) {
        // eta^2 = z^2 (1 + q) with z = u / sigma: the quadratic terms of
        // -2 phi add up to z^2 exactly, and q / z is formed from the cubic
        // remainders of the two logarithms, so nothing cancels.
        const double z = u / sigma;
        const double q_z =
            -2.0 * (y0 * std::sqrt(y0 / x0) * log1p_cubic(s) - x0 * std::sqrt(x0 / y0) * log1p_cubic(-w));
        const double root = std::sqrt(1.0 + z * q_z);
        eta = z * root;
        c0 = -q_z / (root * (1.0 + root));  // 1/eta - 1/z
    } else {
        const double phi = x0 * log1p_minus(s) + y0 * log1p_minus(-w);
        eta = (u >= 0 ? 1.0 : -1.0) * std::sqrt(std::max(0.0, -2.0 * phi));
        c0 = 1.0 / eta - sigma / u;
    }
    const double main = 0.5 * std::erfc(-eta * std::sqrt(0.5 * r));
    const double corr = std::exp(-0.5 * r * eta * eta) / std::sqrt(2.0 * M_PI * r) * c0;
    const double v = main + corr;
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

bool beta_inc_gamma_limit_applies(double a, double b) {
    const double s = std::min(a, b), l = std::max(a, b);
    if (!(l >= 1e3) || !(s <= 1e8)) return false;
    const double N = l + 0.5 * (s - 1);
    return s * s * s <= 480.0 * N * N;  // s^3 / (24 N^2) <= 20
}

double beta_inc_gamma_limit(double a, double b, double ln_x, double ln_1mx) {
    // The variable y whose exponent is the smaller shape: y = x if b is the
    // larger shape, else y = 1 - x (and I_x(a, b) = 1 - I_y(b, a)).
    const bool swap = a > b;
    const double s = swap ? b : a, l = swap ? a : b;
    const double N = l + 0.5 * (s - 1);
    const double z = -N * (swap ? ln_x : ln_1mx);
    // The lower tail of the gamma law below its mean s, the upper above.
    const bool lower = z < s;
    const double tail = gamma_limit_tail(s, l, z, !lower);
    // tail is I_y(s, l) when lower, 1 - I_y(s, l) otherwise.
    const double iy = lower ? tail : 1.0 - tail;
    const double v = swap ? (lower ? 1.0 - tail : tail) : iy;
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

double betaprime_inc(double a, double b, double x) {
    if (std::min(a, b) >= 1e8) return beta_inc_uniform(a, b, betaprime_mean_offset(a, b, x));
    if (beta_inc_gamma_limit_applies(a, b)) return beta_inc_gamma_limit(a, b, -std::log1p(1 / x), -std::log1p(x));
    // At or below the mean a / (a + b) of t (x b <= a), the lower tail
    // directly; above it the complement of the upper tail at 1 - t = 1 / (1 + x).
    if (x * b <= a) return sf_beta_inc(a, b, x / (1 + x));
    return 1.0 - sf_beta_inc(b, a, 1 / (1 + x));
}

}  // namespace velmora
