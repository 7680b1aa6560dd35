// Regularised incomplete gamma functions (see incomplete_gamma.h).
//
// Everything rests on the exponent t = a mu - a ln(1 + mu), mu = x/a - 1,
// written t = (x - a) - a ln(x/a) and computed in double-double arithmetic,
// so that its absolute error stays far below 1e-16 even where t is in the
// hundreds (the relative error of exp(-t) is the absolute error of t, and in
// plain double precision that is t times the rounding unit).  With Gamma*(a) = Gamma(a) / (sqrt(2 pi) a^(a-1/2) e^-a)
// (Stirling's series for a >= 10) the prefactor is
//   D(a, x) = x^a e^-x / Gamma(a + 1) = e^-t / (sqrt(2 pi a) Gamma*(a)).
// Then, by region:
//   * a >= 50 and |eta| <= 1 (eta^2 = 2t/a): Temme's uniform expansion
//       Q = erfc(s sqrt(t)) / 2 + e^-t / sqrt(2 pi a) sum_k C_k(eta) a^-k,
//     s the sign of x - a, P = erfc(-s sqrt(t)) / 2 minus the same second
//     term, with C_k as Taylor series in eta (incomplete_gamma_coefficients.h);
//   * a < 0.2, x <= 1: both from the series of the lower function, Q written
//     so that 1 - x^a / Gamma(1 + a) is an expm1 and log Gamma(1 + a) a
//     series in a, which keeps every digit of Q;
//   * otherwise x < a: P = D sum_n x^n / ((a+1)...(a+n)); x >= a: Legendre's
//     continued fraction Q = a D / (x + 1 - a - 1 (1 - a) / (x + 3 - a - ...)).
// The complement of the directly computed function is 1 minus it.
#include "incomplete_gamma.h"

#include <cmath>

#include "double_double.h"
#include "incomplete_gamma_coefficients.h"

namespace velmora {

namespace {

using incgamma::kLogGamma1p;
using incgamma::kStirling;
using incgamma::kTemme;
using incgamma::kTemmeOrders;
using incgamma::kTemmeTerms;

const double kSqrt2Pi = 2.5066282746310007;
const double kTwoOverSqrtPi = 1.1283791670955126;
const double kEuler = 0.5772156649015329;

const DD kLn2 = {0.6931471805599453, 2.3190468138462996e-17};
const DD kThird = {0.3333333333333333, 1.850371707708594e-17};

// ln v for finite v > 0 to about 1e-31 relative: v = 2^e m with
// m in [1/sqrt 2, sqrt 2), ln m = 2 atanh(s), s = (m - 1)/(m + 1), |s| < 0.172,
//   ln m = 2 s + 2 s^3 (1/3 + s^2/5 + s^4/7 + ...).
DD log_dd(double v) {
    int e = 0;
    double m = std::frexp(v, &e);
    if (m < M_SQRT1_2) {
        m *= 2.0;
        --e;
    }
    const double f = m - 1.0;  // exact
    const DD den = two_sum(m, 1.0);
    const double s_hi = f / den.hi;
    const DD p = two_prod(s_hi, den.hi);
    const double s_lo = ((f - p.hi) - p.lo - s_hi * den.lo) / den.hi;
    const DD s = {s_hi, s_lo};
    const double s2 = s_hi * s_hi;
    // s2/5 + s2^2/7 + ... + s2^13/29; the leading 1/3 is added in double-double.
    double r = 1.0 / 29.0;
    for (int j = 12; j >= 1; --j) r = 1.0 / (2 * j + 3) + s2 * r;
    const double rest = s2 * r;
    const DD c = dd_add(kThird, {rest, 0.0});
    const DD s3 = dd_mul(dd_mul(s, s), s);
    const DD lnm = dd_add(dd_mul_d(s, 2.0), dd_mul_d(dd_mul(s3, c), 2.0));
    const DD el = dd_mul_d(kLn2, static_cast<double>(e));
    return dd_add(el, lnm);
}

// The exponent t = (x - a) - a ln(x/a) >= 0 in double-double.  Beyond
// a = 1e15 the logarithms' rounding, multiplied by a, would no longer be
// negligible; there t = a (mu - ln(1 + mu)) by its power series in mu
// (only |mu| < 1e-5 or so leaves a result other than 0 or 1).
DD tail_exponent(double a, double x) {
    const DD d = two_sum(x, -a);
    if (a > 1e15) {
        const double mu = d.hi / a;
        if (std::fabs(mu) < 0.1) {
            double s = 0.0;
            for (int k = 40; k >= 3; --k) s = (k % 2 ? -1.0 : 1.0) / k + mu * s;
            // mu - ln(1 + mu) = mu^2 (1/2 - mu/3 + ...)
            const double mu_lo = (std::fma(-mu, a, d.hi) + d.lo) / a;
            const DD mu_dd = quick_two_sum(mu, mu_lo);
            const DD half_plus = quick_two_sum(0.5, mu * s);
            return dd_mul_d(dd_mul(dd_mul(mu_dd, mu_dd), half_plus), a);
        }
        return {(x - a) - a * std::log(x / a), 0.0};
    }
    DD L;
    const double r = x / a;
    if (r > 1e-300 && r < 1e300) {
        const double r_lo = std::fma(-r, a, x) / a;
        L = dd_add(log_dd(r), {r_lo / r, 0.0});
    } else {
        L = dd_add(log_dd(x), dd_neg(log_dd(a)));
    }
    DD t = dd_add(d, dd_neg(dd_mul_d(L, a)));
    if (t.hi < 0.0) t = {0.0, 0.0};  // rounding at x = a
    return t;
}

// exp(-t) / scale for a double-double t >= 0 and scale > 0, without
// losing the low part and without a premature underflow.
double exp_neg_over(DD t, double scale) {
    const double corr = 1.0 - t.lo;
    if (t.hi < 700.0) return std::exp(-t.hi) * corr / scale;
    const double half = std::exp(-0.5 * t.hi);  // t.hi / 2 is exact
    return (half * corr / scale) * half;
}

// Gamma*(a) = Gamma(a) / (sqrt(2 pi) a^(a - 1/2) e^-a), -> 1 as a -> inf.
double gamma_star(double a) {
    if (a >= 10.0) {
        const double w = 1.0 / (a * a);
        double s = kStirling[9];
        for (int j = 8; j >= 0; --j) s = kStirling[j] + w * s;
        return std::exp(s / a);
    }
    return std::tgamma(a) * std::exp(a) * std::sqrt(a) / (std::pow(a, a) * kSqrt2Pi);
}

// log Gamma(1 + a) for 0 <= a < 0.2 from its power series.
double log_gamma_1p_small(double a) {
    double s = kLogGamma1p[25];
    for (int k = 24; k >= 0; --k) s = kLogGamma1p[k] + a * s;
    return a * (-kEuler + a * s);
}

// ---------------------------------------------------------------------------
// Temme's expansion, a >= 50, |eta| <= 1.
void temme(double a, double x, DD t, double *P, double *Q) {
    const double sgn = x >= a ? 1.0 : -1.0;
    const double eta = sgn * std::sqrt(2.0 * t.hi / a);
    const double ae = std::fabs(eta);
    // Terms of the a^-k sum and orders of the eta series needed for double
    // precision (the coefficients decay like 3.5^-n in n and are below
    // 1e-2 in k).
    const int nk = a >= 1e8 ? 3 : a >= 1e5 ? 4 : a >= 1e3 ? 6 : a >= 200 ? 8 : kTemmeTerms;
    const int nn = ae < 1e-3 ? 6 : ae < 0.03 ? 10 : ae < 0.2 ? 16 : ae < 0.5 ? 22 : kTemmeOrders;
    const double ia = 1.0 / a;
    double sum = 0.0;
    for (int n = nn - 1; n >= 0; --n) {
        double c = kTemme[nk - 1][n];
        for (int k = nk - 2; k >= 0; --k) c = kTemme[k][n] + ia * c;
        sum = c + eta * sum;
    }
    const double R = exp_neg_over(t, kSqrt2Pi * std::sqrt(a)) * sum;
    // erfc at s sqrt(t), sqrt(t) = y + delta: erfc(y + delta) = erfc(y) -
    // delta 2/sqrt(pi) e^-y^2 to first order.
    const double y = std::sqrt(t.hi);
    const double delta = y > 0.0 ? (std::fma(-y, y, t.hi) + t.lo) / (2.0 * y) : 0.0;
    const double g = delta * kTwoOverSqrtPi * std::exp(-t.hi);
    const double e_small = std::erfc(y) - g;   // erfc(+sqrt(t))
    const double e_large = std::erfc(-y) + g;  // erfc(-sqrt(t))
    if (sgn > 0.0) {
        *Q = 0.5 * e_small + R;
        *P = 0.5 * e_large - R;
    } else {
        *Q = 0.5 * e_large + R;
        *P = 0.5 * e_small - R;
    }
}

// sum_n x^n / ((a+1)...(a+n)), x < a + 1 or so.
double lower_series(double a, double x) {
    double term = 1.0, sum = 1.0;
    for (int n = 1; n < 200000; ++n) {
        term *= x / (a + n);
        sum += term;
        if (term < 1e-17 * sum) break;
    }
    return sum;
}

// Legendre's continued fraction
//   1 / (b_0 + a_1 / (b_1 + a_2 / (b_2 + ...))),  b_i = x + 2i + 1 - a,  a_i = -i (i - a).
// The modified Lentz method finds how many terms are needed; the fraction is
// then summed from that depth upwards, which rounds far less than the
// forward product where convergence is slow (small x).
double upper_cf(double a, double x) {
    const double tiny = 1e-300;
    double b = x + 1.0 - a;
    double c = 1.0 / tiny;
    double d = 1.0 / b;
    int n = 1;
    for (; n < 200000; ++n) {
        const double an = -n * (n - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        if (std::fabs(d * c - 1.0) < 2e-16) break;
    }
    n += 2;
    double v = x + 2.0 * n + 1.0 - a;
    for (int i = n; i >= 1; --i) v = (x + 2.0 * i - 1.0 - a) + (-i * (i - a)) / v;
    return 1.0 / v;
}

// P and Q for a < 0.2, x <= 1, from the series of the lower function,
//   P = e^u (1 + a S),  Q = -expm1(u) - e^u a S,
//   S = sum_(n>=1) (-x)^n / (n! (a + n)),  u = a ln x - ln Gamma(1 + a)
// (so e^u = x^a / Gamma(1 + a)): no digit of Q is lost to 1 - P.  u is
// formed in double-double: at tiny x, a ln x is in the hundreds and its
// rounding would be the relative error of e^u.
void small_a(double a, double x, double *P, double *Q) {
    const DD ud = dd_add(dd_mul_d(log_dd(x), a), {-log_gamma_1p_small(a), 0.0});
    const double u = ud.hi;
    double term = 1.0, sum = 0.0;
    for (int n = 1; n < 60; ++n) {
        term *= -x / n;
        const double v = term / (a + n);
        sum += v;
        if (std::fabs(v) < 1e-18 * std::fabs(sum)) break;
    }
    const double eu = std::exp(u);
    // e^(u.hi + u.lo) = e^u.hi (1 + u.lo), expm1 likewise
    *P = eu * (1.0 + ud.lo) * (1.0 + a * sum);
    *Q = -std::expm1(u) - eu * ud.lo - eu * (1.0 + ud.lo) * a * sum;
}

// The tail exponent in plain double precision, enough to choose a region.
double rough_tail_exponent(double a, double x) {
    const double r = x / a;
    const double l = (r > 1e-300 && r < 1e300) ? std::log(r) : std::log(x) - std::log(a);
    return (x - a) - a * l;
}

// Where GSL's values are kept and where they are not, measured against
// 70-digit values on dense grids and random points (7e5 in all, a up to
// 2e4): a point is evaluated here where GSL's error near it exceeds about
// 80 ulps, too close to 100, and GSL's value is kept everywhere else (its
// worst there is 81 ulps, mostly below 50).  GSL's error grows with the tail
// exponent t (to about t ulps), the more so the larger a is, which gives the
// thresholds t_min below; for a in [6, 10) it reaches 90 to 115 ulps at any
// x, against at most 77 for a in [5, 6) and from a = 10 below t = 30.
bool both_here(double a, double t) {
    if (a >= 1e4 || (a >= 6.0 && a < 10.0) || t >= 60.0) return true;
    const double t_min = a >= 60.0 ? 8.0 : a >= 40.0 ? 15.0 : a >= 20.0 ? 20.0 : a >= 10.0 ? 30.0 : a >= 5.0 ? 25.0 : a >= 1.0 ? 30.0 : 60.0;
    return t >= t_min;
}

}  // namespace

bool gamma_inc_P_here(double a, double x) {
    const double t = rough_tail_exponent(a, x);
    if (both_here(a, t)) return true;
    // Just below x = a from a = 20 (GSL up to 140 ulps off there, against
    // below 35 from t = 1 on), just above it from a = 2000.
    return (x <= a && t < 1.0 && a >= 20.0) || (x > a && t < 1.0 && a >= 2000.0);
}

bool gamma_inc_Q_here(double a, double x) {
    const double t = rough_tail_exponent(a, x);
    if (both_here(a, t)) return true;
    // Small shapes up to x = 5 wherever Q is not close to 1, i.e. where
    // u = a ln(1/x) is below 0.1 (0.25 from a = 0.01, 0.5 from a = 0.05).
    // GSL is within 50 ulps for 1e-4 <= a < 0.05 at 0 < u < 1e-3 and keeps
    // its values there; below a = 1e-4 it is off by up to 500 ulps at
    // a = 1e-5 and by whole digits further down (Q(2.22e-16, 1e-300) by
    // 9e-5 relative), against at most 20 ulps here (a down to 1e-300).
    // Just below x = a from a = 60, and above x = a from a = 500.
    if (a < 0.2) {
        const double u = -a * std::log(x);
        return x <= 5.0 && u < (a >= 0.05 ? 0.5 : a >= 0.01 ? 0.25 : 0.1) &&
               (a >= 0.05 || a < 1e-4 || u <= 0.0 || u >= 1e-3);
    }
    return (x <= a && t < 1.0 && a >= 60.0) || (x > a && a >= 500.0);
}

void gamma_inc_PQ(double a, double x, double *P, double *Q) {
    const DD t = tail_exponent(a, x);
    if (a >= 50.0 && t.hi <= 0.5 * a) {  // |eta| <= 1
        temme(a, x, t, P, Q);
        return;
    }
    if (a < 0.2 && x <= 1.0) {
        small_a(a, x, P, Q);
        return;
    }
    const double D = exp_neg_over(t, kSqrt2Pi * std::sqrt(a) * gamma_star(a));
    // The tail that D scales vanishes with it; the series or the fraction
    // (up to 2e5 steps each) would only be multiplied by 0.
    if (D == 0.0) {
        *P = x < a ? 0.0 : 1.0;
        *Q = 1.0 - *P;
        return;
    }
    if (x < a) {
        *P = D * lower_series(a, x);
        *Q = 1.0 - *P;
    } else {
        *Q = a * D * upper_cf(a, x);
        *P = 1.0 - *Q;
    }
}

}  // namespace velmora
