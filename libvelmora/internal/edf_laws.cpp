// Null distributions of the EDF statistics.  See edf_laws.h.
#include "edf_laws.h"

#include <cmath>
#include <vector>

namespace velmora {

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- Gauss-Legendre rule ------------------------------------------------------

constexpr int kGaussPoints = 20;

struct GaussRule {
    double node[kGaussPoints];    // on [-1, 1]
    double weight[kGaussPoints];
};

// The nodes are the roots of the Legendre polynomial P_20, found by Newton's
// method from Tricomi's approximation; the weights 2 / ((1 - t^2) P'(t)^2).
GaussRule make_gauss_rule() {
    GaussRule rule{};
    const int n = kGaussPoints;
    for (int i = 0; i < n; ++i) {
        double t = std::cos(kPi * (i + 0.75) / (n + 0.5));
        double dp = 1.0;
        for (int iter = 0; iter < 100; ++iter) {
            double p0 = 1.0, p1 = t;
            for (int k = 2; k <= n; ++k) {
                double p2 = ((2.0 * k - 1.0) * t * p1 - (k - 1.0) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (t * p1 - p0) / (t * t - 1.0);
            double step = p1 / dp;
            t -= step;
            if (std::fabs(step) < 1e-16) break;
        }
        rule.node[i] = t;
        rule.weight[i] = 2.0 / ((1.0 - t * t) * dp * dp);
    }
    return rule;
}

const GaussRule &gauss_rule() {
    static const GaussRule rule = make_gauss_rule();
    return rule;
}

// ---- Smirnov's formula -------------------------------------------------------
//
// For Q = sum_j lambda_j Y_j with distinct lambda_j > 0 and the Y_j
// independent chi-square(1) variates, with u_j = 1 / lambda_j ascending and
// D(u) = prod_j (1 - lambda_j u), Smirnov's inversion of the characteristic
// function gives
//   P(Q > x) = (1/pi) sum_k (-1)^(k+1) int_{u_{2k-1}}^{u_{2k}} exp(-x u / 2) / (u sqrt(-D(u))) du.
// Both laws here have u_j = g(s_j) on an equally spaced grid s_j, and each
// term is integrated in s over [a, a + L] through s = a + L sin^2(phi/2),
// which removes the inverse square-root singularities of 1/sqrt(-D) at both
// ends and leaves an analytic integrand in phi.  For large x the integrand
// is concentrated near the left end, so [0, pi] is cut into panels that grow
// geometrically from a first panel as wide as that boundary layer.
//
// A law supplies, for a point s of the interval with offset e = s - a
// (0 <= e <= L) and the zero's sine factor z = |sin(pi e / L)| (computed
// from the nearer end to keep its digits), the value of
//   (du/ds) / (u sqrt(-D(u)))
// and the exponent's increment u(s) - u(a).
struct CvmLaw {
    // u = s^2 with s_j = j pi: D(u) = sin s / s.
    static constexpr double kSpacing = kPi;
    static double u_of(double s) { return s * s; }
    static double rise(double a, double e) { return e * (2.0 * a + e); }
    static double density(double s, double z) { return 2.0 / std::sqrt(s * z); }
    static double first(int k) { return (2.0 * k - 1.0) * kPi; }
};

struct AdLaw {
    // u = s^2 - 1/4 with s_j = j + 1/2: u_j = j (j + 1), and
    // D(u) = (4 / pi) cos(pi s) / (1 - 4 s^2).
    static constexpr double kSpacing = 1.0;
    static double u_of(double s) { return s * s - 0.25; }
    static double rise(double a, double e) { return e * (2.0 * a + e); }
    static double density(double s, double z) {
        return 4.0 * std::sqrt(kPi) * s / std::sqrt((4.0 * s * s - 1.0) * z);
    }
    static double first(int k) { return 2.0 * k - 0.5; }
};

// The k-th term's integral, times exp(x u(a) / 2).
template <class Law>
double smirnov_term_scaled(int k, double x) {
    const GaussRule &g = gauss_rule();
    const double a = Law::first(k);
    const double L = Law::kSpacing;
    // Width in phi of the layer where x (u - u(a)) / 2 grows to about 1:
    // u - u(a) ~ 2 a L phi^2 / 4.
    double layer = (x > 0.0) ? 2.0 / std::sqrt(x * a * L) : kPi;
    double lo = 0.0, width = (layer < kPi) ? layer : kPi;
    double sum = 0.0;
    for (int panel = 0; panel < 64 && lo < kPi; ++panel) {
        double hi = lo + width;
        if (hi > kPi) hi = kPi;
        double half = 0.5 * (hi - lo), mid = 0.5 * (hi + lo);
        double part = 0.0;
        for (int i = 0; i < kGaussPoints; ++i) {
            double phi = mid + half * g.node[i];
            double sh = std::sin(0.5 * phi), ch = std::cos(0.5 * phi);
            double e = L * sh * sh;
            double z = (phi <= 0.5 * kPi) ? std::sin(kPi * sh * sh) : std::sin(kPi * ch * ch);
            double s = a + e;
            double ds = 0.5 * L * std::sin(phi);
            double expo = 0.5 * x * Law::rise(a, e);
            part += g.weight[i] * Law::density(s, z) * ds * std::exp(-expo);
        }
        sum += half * part;
        // Past the point where the exponential has fallen by e^-60 nothing
        // that is left can matter.
        double e_hi = L * std::sin(0.5 * hi) * std::sin(0.5 * hi);
        if (0.5 * x * Law::rise(a, e_hi) > 60.0) break;
        lo = hi;
        width *= 2.0;
    }
    return sum;
}

// P(Q > x) by Smirnov's formula, for x >= x_min (below which it is 1 to
// double precision).
template <class Law>
double smirnov_sf(double x, double x_min) {
    if (std::isnan(x)) return NAN;
    if (x <= x_min) return 1.0;
    if (x == INFINITY) return 0.0;
    // Each term is exp(-x u(a_k) / 2) times its scaled integral; the terms
    // decrease in size and alternate in sign.
    const double u1 = Law::u_of(Law::first(1));
    double total = 0.0;
    for (int k = 1; k <= 4000; ++k) {
        double ua = Law::u_of(Law::first(k));
        // Relative to the first term's exponential, to keep the sum's scale.
        double rel = std::exp(-0.5 * x * (ua - u1));
        if (rel == 0.0) break;
        double term = rel * smirnov_term_scaled<Law>(k, x);
        total += (k % 2 == 1) ? term : -term;
        if (k > 1 && std::fabs(term) < 1e-17 * std::fabs(total)) break;
    }
    double p = std::exp(-0.5 * x * u1) * total / kPi;
    if (p > 1.0) p = 1.0;
    if (p < 0.0) p = 0.0;
    return p;
}

// ---- Kolmogorov ----------------------------------------------------------------

// Square matrices of order m, row-major, with a power-of-2 exponent kept
// beside them so that high powers neither overflow nor underflow.
struct ScaledMatrix {
    int m;
    std::vector<double> a;
    int exponent;  // value = a * 2^exponent
};

ScaledMatrix multiply(const ScaledMatrix &x, const ScaledMatrix &y) {
    const int m = x.m;
    ScaledMatrix r{m, std::vector<double>(static_cast<std::size_t>(m) * m, 0.0), x.exponent + y.exponent};
    for (int i = 0; i < m; ++i)
        for (int k = 0; k < m; ++k) {
            double xik = x.a[static_cast<std::size_t>(i) * m + k];
            if (xik == 0.0) continue;
            const double *yk = &y.a[static_cast<std::size_t>(k) * m];
            double *ri = &r.a[static_cast<std::size_t>(i) * m];
            for (int j = 0; j < m; ++j) ri[j] += xik * yk[j];
        }
    // Renormalise by the largest entry's binade.
    double big = 0.0;
    for (double v : r.a) big = std::fmax(big, std::fabs(v));
    if (big > 0.0 && std::isfinite(big)) {
        int e = 0;
        std::frexp(big, &e);
        for (double &v : r.a) v = std::ldexp(v, -e);
        r.exponent += e;
    }
    return r;
}

// One-sided Smirnov-Birnbaum-Tingey sum: P(D_n^+ >= d)
//   = d sum_{j=0}^{floor(n (1 - d))} C(n, j) (1 - d - j/n)^(n - j) (d + j/n)^(j - 1),
// a sum of positive terms taken in logarithms.
double smirnov_one_sided_sf(int n, double d) {
    const int jmax = static_cast<int>(std::floor(n * (1.0 - d)));
    const double lgn1 = std::lgamma(n + 1.0);
    double total = 0.0;
    for (int j = 0; j <= jmax; ++j) {
        double left = 1.0 - d - static_cast<double>(j) / n;
        if (left <= 0.0) break;
        double right = d + static_cast<double>(j) / n;
        double lt = lgn1 - std::lgamma(j + 1.0) - std::lgamma(n - j + 1.0) + (n - j) * std::log(left) +
                    (j - 1.0) * std::log(right);
        total += std::exp(lt);
    }
    return d * total;
}

}  // namespace

double kolmogorov_exact_cdf(int n, double d) {
    if (std::isnan(d) || n < 1) return NAN;
    if (d <= 0.5 / n) return 0.0;
    if (d >= 1.0) return 1.0;
    const double nd = n * d;
    const int k = static_cast<int>(nd) + 1;
    const int m = 2 * k - 1;
    const double h = k - nd;
    ScaledMatrix H{m, std::vector<double>(static_cast<std::size_t>(m) * m, 0.0), 0};
    auto at = [&](int i, int j) -> double & { return H.a[static_cast<std::size_t>(i) * m + j]; };
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) at(i, j) = (i - j + 1 >= 0) ? 1.0 : 0.0;
    for (int i = 0; i < m; ++i) {
        at(i, 0) -= std::pow(h, i + 1);
        at(m - 1, i) -= std::pow(h, m - i);
    }
    if (2.0 * h - 1.0 > 0.0) at(m - 1, 0) += std::pow(2.0 * h - 1.0, m);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            if (i - j + 1 > 0) at(i, j) /= std::exp(std::lgamma(i - j + 2.0));
    // H^n by repeated squaring.
    ScaledMatrix result{m, std::vector<double>(static_cast<std::size_t>(m) * m, 0.0), 0};
    for (int i = 0; i < m; ++i) result.a[static_cast<std::size_t>(i) * m + i] = 1.0;
    ScaledMatrix base = H;
    for (int e = n; e > 0; e >>= 1) {
        if (e & 1) result = multiply(result, base);
        if (e > 1) base = multiply(base, base);
    }
    // n! / n^n times the central entry, in logarithms.
    double s = result.a[static_cast<std::size_t>(k - 1) * m + (k - 1)];
    if (s <= 0.0) return 0.0;
    double log_p = std::log(s) + result.exponent * std::log(2.0) + std::lgamma(n + 1.0) - n * std::log(n);
    double p = std::exp(log_p);
    return p > 1.0 ? 1.0 : p;
}

double kolmogorov_asymptotic_sf(double t) {
    if (std::isnan(t)) return NAN;
    if (t <= 0.18) return 1.0;
    if (t < 1.0) {
        // P(K <= t) = sqrt(2 pi) / t sum_k exp(-(2k - 1)^2 pi^2 / (8 t^2)).
        double sum = 0.0;
        for (int k = 1; k <= 20; ++k) {
            double term = std::exp(-(2.0 * k - 1.0) * (2.0 * k - 1.0) * kPi * kPi / (8.0 * t * t));
            sum += term;
            if (term < 1e-18 * sum) break;
        }
        return 1.0 - std::sqrt(2.0 * kPi) / t * sum;
    }
    // P(K > t) = 2 sum_k (-1)^(k-1) exp(-2 k^2 t^2).
    double sum = 0.0;
    for (int k = 1; k <= 100; ++k) {
        double term = std::exp(-2.0 * k * k * t * t);
        sum += (k % 2 == 1) ? term : -term;
        if (term < 1e-18 * sum) break;
    }
    return 2.0 * sum;
}

double kolmogorov_sf(int n, double d) {
    if (std::isnan(d) || n < 1) return NAN;
    if (d <= 0.5 / n) return 1.0;
    if (d >= 1.0) return 0.0;
    if (n <= kKolmogorovExactMax) {
        // For d >= 1/2 the two one-sided events are disjoint and the law is
        // exactly twice the one-sided one; below, twice the one-sided law
        // exceeds the two-sided one by less than its own square, so it is
        // the accurate form wherever the complement 1 - P(D < d) would have
        // lost its digits.
        double twice_one_sided = 2.0 * smirnov_one_sided_sf(n, d);
        if (d >= 0.5 || twice_one_sided < 1e-6) return twice_one_sided > 1.0 ? 1.0 : twice_one_sided;
        double p = 1.0 - kolmogorov_exact_cdf(n, d);
        return p < 0.0 ? 0.0 : p;
    }
    double rn = std::sqrt(static_cast<double>(n));
    return kolmogorov_asymptotic_sf(d * (rn + 0.12 + 0.11 / rn));
}

double cvm_asymptotic_sf(double x) { return smirnov_sf<CvmLaw>(x, 0.0015); }

double ad_asymptotic_sf(double x) { return smirnov_sf<AdLaw>(x, 0.03); }

}  // namespace velmora
