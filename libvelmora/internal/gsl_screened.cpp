// Screened GSL calls (see gsl_screened.h).  Each wrapper first decides, from
// the arguments alone, whether GSL would report an error; only if it would not
// is the GSL function called, so its value comes back unchanged.  Where the
// decision depends on a quantity GSL computes internally (an exponent, a
// continued-fraction iteration count, the value of a Hurwitz zeta), the
// wrapper computes that quantity with the same public GSL building blocks and
// applies GSL's own test to it, with a small margin for rounding.  Outside the
// screened region the value is derived here from the mathematics: limits,
// asymptotic expansions, continued fractions evaluated in logarithmic form.
#include "gsl_screened.h"

#include "beta_large_shapes.h"
#include "incomplete_gamma.h"
#include "numeric_support.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_machine.h>
#include <gsl/gsl_math.h>
#include <gsl/gsl_pow_int.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_sf_bessel.h>
#include <gsl/gsl_sf_erf.h>
#include <gsl/gsl_sf_gamma.h>
#include <gsl/gsl_sf_log.h>
#include <gsl/gsl_sf_psi.h>
#include <gsl/gsl_sf_zeta.h>

#include <climits>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kLogMax = GSL_LOG_DBL_MAX;
const double kLogMin = GSL_LOG_DBL_MIN;
const double kEuler = 0.57721566490153286061;
// Arguments below this are treated by their small-argument limits.
const double kTiny = 1e-290;

bool is_nonpos_int(double x) { return x <= 0.0 && x == std::floor(x); }

// log|Gamma(x)| without touching the global signgam.
double lgam(double x) {
    int sign = 0;
    return ::lgamma_r(x, &sign);
}

// exp(l) for the log of a positive value; overflow and underflow give
// infinity and zero (or a subnormal), as IEEE arithmetic does.
double exp_log(double l) { return std::exp(l); }

// ---------------------------------------------------------------------------
// Incomplete gamma helpers.

// log Q(a, x) for large a and x > a, where Q itself underflows: the erfc in
// Temme's expansion replaced by its asymptotic series.
double temme_log_Q_tail(double a, double x) {
    const double eps = (x - a) / a;
    const double ln_term = log1p_minus(eps);
    const double eta = std::sqrt(-2.0 * ln_term);
    const double lam = x / a;
    const double c0 = 1.0 / eps - 1.0 / eta;
    const double c1 = -(eta * eta * eta * (lam * lam + 10.0 * lam + 1.0) - 12.0 * eps * eps * eps) /
                      (12.0 * eta * eta * eta * eps * eps * eps);
    const double w = 1.0 / (a * eta * eta);
    const double ser = 1.0 - w * (1.0 - 3.0 * w * (1.0 - 5.0 * w * (1.0 - 7.0 * w)));
    return a * ln_term - 0.5 * std::log(2.0 * M_PI * a) + std::log(ser / eta + c0 + c1 / a);
}

// Legendre's continued fraction Gamma(a, x) = x^a e^-x / (x + 1 - a - ...),
// evaluated by the modified Lentz method; returns the log of the fraction.
// Converges for every x > 0; used where x > a or a < 0.
double log_gamma_cf(double a, double x) {
    const double tiny = 1e-300;
    double b = x + 1.0 - a;
    double c = 1.0 / tiny;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i < 200000; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1.0) < 2.0 * GSL_DBL_EPSILON) break;
    }
    return std::log(h);
}

// ---------------------------------------------------------------------------
// Hurwitz zeta in logarithmic form, for psi_n where zeta(s, q) itself is out
// of range: log zeta = -s log q + log sum_k (1 + k/q)^-s, the sum taken
// directly and its tail by Euler-Maclaurin.
double log_hzeta(double s, double q) {
    const double l0 = -s * std::log(q);
    double sum = 0.0;
    const int n_direct = 64;
    for (int k = 0; k < n_direct; ++k) {
        const double t = std::exp(-s * std::log1p(k / q));
        sum += t;
        if (t < 1e-17 * sum) return l0 + std::log(sum);
    }
    const double y = q + n_direct;
    const double lead = std::exp(-s * std::log1p(n_direct / q));
    // Bernoulli numbers B_2j / (2j)!.
    static const double bern[] = {1.0 / 12.0, -1.0 / 720.0, 1.0 / 30240.0, -1.0 / 1209600.0, 1.0 / 47900160.0};
    double tail = y / (s - 1.0) + 0.5;
    double poch = s / y;  // (s)_{2j-1} / y^{2j-1}
    for (int j = 0; j < 5; ++j) {
        tail += bern[j] * poch;
        poch *= (s + 2 * j + 1) * (s + 2 * j + 2) / (y * y);
    }
    return l0 + std::log(sum + lead * tail);
}

// ---------------------------------------------------------------------------
// Modified Bessel functions in logarithmic form.

// log of exp(-x) I_nu(x) from Debye's uniform expansion (terms u1..u3).
double log_bessel_debye(double nu, double x) {
    const double z = x / nu;
    const double rt = std::hypot(1.0, z);
    const double t = 1.0 / rt;
    const double t2 = t * t;
    const double u1 = t * (3.0 - 5.0 * t2) / 24.0;
    const double u2 = t2 * (81.0 + t2 * (-462.0 + t2 * 385.0)) / 1152.0;
    const double u3 = t * t2 * (30375.0 + t2 * (-369603.0 + t2 * (765765.0 - t2 * 425425.0))) / 414720.0;
    const double sum = 1.0 + (u1 + (u2 + u3 / nu) / nu) / nu;
    double ex_arg;
    if (z < 1.0 / GSL_ROOT3_DBL_EPSILON)
        ex_arg = nu * (1.0 / (rt + z) + std::log(z) - std::log1p(rt));
    else
        ex_arg = -0.5 * nu / z * (1.0 - 1.0 / (12.0 * z * z));
    return ex_arg - 0.5 * std::log(2.0 * M_PI * nu * rt) + std::log(sum);
}

// The exponent GSL's uniform expansion tests against GSL_LOG_DBL_MIN.
double debye_exponent(double nu, double x) {
    const double z = x / nu;
    const double root_term = std::hypot(1.0, z);
    const double eta = root_term + std::log(z / (1.0 + root_term));
    return z < 1.0 / GSL_ROOT3_DBL_EPSILON ? nu * (-z + eta) : -0.5 * nu / z * (1.0 - 1.0 / (12.0 * z * z));
}

// log of exp(-x) I_nu(x) from the ascending series (x/2)^nu / Gamma(nu+1)
// sum_k (x^2/4)^k / (k! (nu+1)_k).
double log_bessel_series(double nu, double x) {
    const double y = 0.25 * x * x;
    double term = 1.0, sum = 1.0;
    for (int k = 1; k < 500; ++k) {
        term *= y / ((nu + k) * k);
        sum += term;
        if (term < 1e-17 * sum) break;
    }
    return nu * (std::log(x) - M_LN2) - lgam(nu + 1.0) + std::log(sum) - x;
}

// log of exp(-x) I_n(x), integer n >= 2, by Miller's backward recurrence
// normalised with exp(-x) (I_0 + 2 sum_k I_k) = 1.
double log_bessel_miller(double n, double x) {
    const double big = std::max(n, x);
    const double m_start = std::floor(big + 40.0 + 12.0 * std::sqrt(big + 1.0));
    double ikp1 = 0.0, ik = 1e-300, sum = 0.0, at_n = 0.0;
    for (double k = m_start; k >= 1.0; k -= 1.0) {
        const double ikm1 = ikp1 + 2.0 * k / x * ik;
        ikp1 = ik;
        ik = ikm1;
        sum += 2.0 * ikp1;
        if (k - 1.0 == n) at_n = ik;
        if (ik > 1e250) {  // rescale everything alike; only the ratio matters
            ik *= 1e-250;
            ikp1 *= 1e-250;
            sum *= 1e-250;
            at_n *= 1e-250;
        }
    }
    sum += ik;  // I_0
    return std::log(at_n) - std::log(sum);
}

// Whether gsl_sf_bessel_In_scaled(n, x) (n >= 2, x > 0 finite) would report
// an underflow; if so *logval receives log of the true value.
bool In_scaled_signals(double n, double x, double *logval) {
    if (x * x < 10.0 * (n + 1.0) / M_E) {
        if (n * (std::log(x) - M_LN2) - lgam(n + 1.0) < kLogMin + 0.05) {
            *logval = log_bessel_series(n, x);
            return true;
        }
        return false;
    }
    if (n < 150 && x < 1e7) return false;
    if (std::min(0.29 / (n * n), 0.5 / (n * n + x * x)) < 0.5 * GSL_ROOT3_DBL_EPSILON) {
        if (debye_exponent(n, x) < kLogMin + 1e-6) {
            *logval = log_bessel_debye(n, x);
            return true;
        }
        return false;
    }
    const double nhi = 2 + (int)(1.2 / GSL_ROOT6_DBL_EPSILON);
    if (debye_exponent(nhi + 1.0, x) < kLogMin + 1e-6 || debye_exponent(nhi, x) < kLogMin + 1e-6) {
        *logval = n >= 1e4 ? log_bessel_debye(n, x) : log_bessel_miller(n, x);
        return true;
    }
    return false;
}

// The same for gsl_sf_bessel_Inu_scaled(nu, x), nu >= 0, x > 0 finite.
bool Inu_scaled_signals(double nu, double x, double *logval) {
    if (x * x < 10.0 * (nu + 1.0)) {
        bool sig;
        if (nu < INT_MAX - 1) {
            const double N = std::floor(nu + 0.5);
            sig = N >= 2 && N * (std::log(x) - M_LN2) - lgam(N + 1.0) < kLogMin + 0.05;
        } else {
            sig = true;
        }
        if (sig) *logval = log_bessel_series(nu, x);
        return sig;
    }
    if (0.5 / (nu * nu + x * x) < GSL_ROOT3_DBL_EPSILON && debye_exponent(nu, x) < kLogMin + 1e-6) {
        *logval = log_bessel_debye(nu, x);
        return true;
    }
    return false;
}

// exp(x) * s for the scaled value s >= 0 of a Bessel function, without
// overflowing in the intermediate exp(x).
double unscale(double s, double x) {
    const double h = std::exp(0.5 * x);
    return (h * s) * h;
}

// ---------------------------------------------------------------------------
// Regularised incomplete beta: the standard continued fraction for I_x(a, b)
// (modified Lentz evaluation), used to foresee where the GSL call would run
// out of iterations or underflow, and (run further) as the substitute there.
struct BetaCf {
    double val;
    unsigned iters;
    bool converged;
};

BetaCf beta_cf(double a, double b, double x, unsigned max_iter) {
    const double cutoff = 2.0 * GSL_DBL_MIN;
    unsigned iter_count = 0;
    double num_term = 1.0;
    double den_term = 1.0 - (a + b) * x / (a + 1.0);
    if (std::fabs(den_term) < cutoff) den_term = cutoff;
    den_term = 1.0 / den_term;
    double cf = den_term;
    bool conv = false;
    while (iter_count < max_iter) {
        const int k = iter_count + 1;
        double coeff = k * (b - k) * x / (((a - 1.0) + 2 * k) * (a + 2 * k));
        den_term = 1.0 + coeff * den_term;
        num_term = 1.0 + coeff / num_term;
        if (std::fabs(den_term) < cutoff) den_term = cutoff;
        if (std::fabs(num_term) < cutoff) num_term = cutoff;
        den_term = 1.0 / den_term;
        double delta_frac = den_term * num_term;
        cf *= delta_frac;
        coeff = -(a + k) * (a + b + k) * x / ((a + 2 * k) * (a + 2 * k + 1.0));
        den_term = 1.0 + coeff * den_term;
        num_term = 1.0 + coeff / num_term;
        if (std::fabs(den_term) < cutoff) den_term = cutoff;
        if (std::fabs(num_term) < cutoff) num_term = cutoff;
        den_term = 1.0 / den_term;
        delta_frac = den_term * num_term;
        cf *= delta_frac;
        if (std::fabs(delta_frac - 1.0) < 2.0 * GSL_DBL_EPSILON) {
            conv = true;
            break;
        }
        ++iter_count;
    }
    return {cf, iter_count, conv};
}

// I_x(a, b) from the continued fraction, its prefactor x^a (1 - x)^b / B(a, b)
// from the offset of x (beta_log_prefactor), so that no digits are lost to
// the size of the shapes.  Above the fraction's switch point the complement
// 1 - I_y(b, a) is taken at y = 1 - x; where that difference rounds, the
// fraction is run at the exact x' = 1 - y and the strip between x' and x
// (at most half an ulp of 1 wide) is added as its width times the density.
// A fraction that does not converge within 20000 steps gives the uniform
// expansion.
double beta_inc_fraction(double a, double b, double x) {
    const bool direct = x < (a + 1.0) / (a + b + 2.0);
    const double y = 1.0 - x, xp = 1.0 - y;
    const double at = direct ? x : xp;
    const BetaCf cf = direct ? beta_cf(a, b, x, 20000) : beta_cf(b, a, y, 20000);
    const double d = beta_mean_offset(a, b, at);
    if (!cf.converged || !(cf.val > 0.0)) return beta_inc_uniform(a, b, d);
    const double tail = exp_log(beta_log_prefactor(a, b, d) + std::log(cf.val) - std::log(direct ? a : b));
    if (direct) return tail;
    double strip = 0.0;
    if (xp != x) {
        const double ln_density = beta_log_prefactor(a, b, beta_mean_offset(a, b, x)) - std::log(x) - std::log1p(-x);
        strip = (x - xp) * exp_log(ln_density);
    }
    const double v = 1.0 - (tail - strip);
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

}  // namespace

// ---------------------------------------------------------------------------
// Digamma.  Screens: the poles x = 0, -1, -2, ... (every x <= -2^52 is one)
// give NaN.  GSL itself signals only at 0, -1, -2; at the other poles it
// would return a rounding artefact.  Everything else goes to GSL.
double sf_psi(double x) {
    if (std::isnan(x)) return x;
    if (is_nonpos_int(x)) return kNaN;
    return gsl_sf_psi(x);
}

// Trigamma.  Screens: poles (NaN); x <= ~1.23e-154, where GSL's Hurwitz zeta
// overflows, gives 1/x^2 (the other terms are below an ulp), as (1/x)/x so
// that it overflows only when the value does; x >= ~4.07e153, where GSL
// reports underflow, gives 1/x (+inf gives 0).
double sf_psi_1(double x) {
    if (std::isnan(x)) return x;
    if (is_nonpos_int(x)) return kNaN;
    if (x > 0.0) {
        const double ln_term0 = -2.0 * std::log(x);
        if (ln_term0 > kLogMax - 1.0 - 1e-12) return (1.0 / x) / x;
        if (ln_term0 < kLogMin + 1.0 + 1e-12) return 1.0 / x;
    }
    return gsl_sf_psi_1(x);
}

// Polygamma psi^(n)(x) = (-1)^(n+1) n! zeta(n+1, x).  Screens: n < 0 and, for
// n >= 2, x <= 0 (outside GSL's domain) give NaN; +inf gives a signed zero;
// where zeta(n+1, x) or the product with n! leaves the double range GSL
// reports an error, and the value is formed here as exp(log n! + log zeta)
// (infinity or zero when it does not fit).
double sf_psi_n(int n, double x) {
    if (std::isnan(x)) return x;
    if (n < 0) return kNaN;
    if (n == 0) return sf_psi(x);
    if (n == 1) return sf_psi_1(x);
    if (x <= 0.0) return kNaN;
    const double sign = (n % 2 == 1) ? 1.0 : -1.0;
    if (std::isinf(x)) return sign * 0.0;
    const double s = n + 1.0;
    const double lnf = gsl_sf_lnfact((unsigned)n);
    const double ln_term0 = -s * std::log(x);
    if (ln_term0 < kLogMin + 1.0 + 1e-9 || ln_term0 > kLogMax - 1.0 - 1e-9)
        return sign * exp_log(lnf + log_hzeta(s, x));
    const double hz = gsl_sf_hzeta(s, x);
    // GSL multiplies with gsl_sf_exp_mult_err_e(lnf, hz), which signals when
    // its result leaves the range.
    if (!(lnf < 0.5 * kLogMax && lnf > 0.5 * kLogMin && hz < 0.8 * GSL_SQRT_DBL_MAX && hz > 1.2 * GSL_SQRT_DBL_MIN)) {
        const double lnr = lnf + std::log(hz);
        if (lnr > kLogMax - 0.01 - 1e-9 || lnr < kLogMin + 0.01 + 1e-9) return sign * exp_log(lnr);
    }
    return gsl_sf_psi_n(n, x);
}

// Gamma function.  Screens: poles (0, negative integers, -inf) give NaN;
// x > 171, where GSL reports overflow although Gamma is finite up to
// ~171.62, gives (x-1) Gamma(x-1) (overflowing to +inf beyond); for x < -190
// the value is below the smallest subnormal and a signed zero is returned;
// for -190 <= x < -169 GSL exponentiates log|Gamma| and reports underflow
// when it is below log(DBL_MIN) + 0.01, and that exponential is returned.
double sf_gamma(double x) {
    if (std::isnan(x)) return x;
    if (is_nonpos_int(x)) return kNaN;
    if (x > GSL_SF_GAMMA_XMAX) {
        if (x < 172.0) return (x - 1.0) * gsl_sf_gamma(x - 1.0);
        return kInf;
    }
    if (x < -169.0) {
        // Gamma(x) for x in (-n-1, -n) has the sign (-1)^(n+1).
        const double n = std::floor(-x);
        const double sgn = std::fmod(n, 2.0) == 0.0 ? -1.0 : 1.0;
        if (x < -190.0) return sgn * 0.0;
        gsl_sf_result lg;
        double s;
        gsl_sf_lngamma_sgn_e(x, &lg, &s);
        if (lg.val < kLogMin + 0.01 + 1e-9) return s * exp_log(lg.val);
    }
    return gsl_sf_gamma(x);
}

// Upper incomplete gamma Gamma(a, x), any real a, x >= 0.  Screens: NaN,
// x < 0 give NaN; x = 0 is Gamma(a) (screened as sf_gamma); x = +inf gives 0;
// a = +inf gives +inf, a = -inf gives +inf for x < 1 and 0 otherwise; a = 0
// with x beyond GSL's E1 underflow limit gives the asymptotic series
// e^-x/x (1 - 1/x + 2/x^2 - ...); a > 171, where GSL overflows forming
// Gamma(a) Q(a, x), gives exp(log Gamma(a) + log Q) or, when Q underflows,
// the continued fraction (or Temme's expansion) in log form; a < 0, x > 0.25,
// where GSL's prefactor x^(a-1) e^-x leaves the range, gives the continued
// fraction in log form; a <= -520 with x <= 0.25 (GSL would recur |a| times)
// gives +inf, the value exceeding DBL_MAX there.
double sf_gamma_inc(double a, double x) {
    if (std::isnan(a) || std::isnan(x)) return a + x;
    if (x < 0.0) return kNaN;
    if (x == 0.0) return sf_gamma(a);
    if (std::isinf(x)) return std::isinf(a) && a > 0 ? kNaN : 0.0;
    if (a == kInf) return kInf;
    if (a == -kInf) return x < 1.0 ? kInf : 0.0;
    if (a == 0.0) {
        const double xmaxt = -kLogMin;
        const double xmax = xmaxt - std::log(xmaxt);
        if (x > xmax - 1e-9) {
            const double r = 1.0 / x;
            double term = 1.0, sum = 1.0;
            for (int k = 1; k <= 12; ++k) {
                term *= -k * r;
                sum += term;
            }
            return exp_log(-x - std::log(x)) * sum;
        }
        return gsl_sf_gamma_inc(a, x);
    }
    if (a > 0.0) {
        if (a <= GSL_SF_GAMMA_XMAX) return gsl_sf_gamma_inc(a, x);
        const double q = sf_gamma_inc_Q(a, x);
        if (q >= 1e-300) return exp_log(lgam(a) + std::log(q));
        if (x <= a) return kInf;  // not reached for tiny q; Gamma(a, x) >= Gamma(a)/2 there
        if (a < 1e6) return exp_log(a * std::log(x) - x + log_gamma_cf(a, x));
        return exp_log(lgam(a) + temme_log_Q_tail(a, x));
    }
    // a < 0
    if (x > 0.25) {
        const double t = (a - 1.0) * std::log(x) - x;
        if (t > kLogMax - 1e-9 * (1.0 + std::fabs(t)) || t < kLogMin + 1e-9 * (1.0 + std::fabs(t)))
            return exp_log(a * std::log(x) - x + log_gamma_cf(a, x));
        return gsl_sf_gamma_inc(a, x);
    }
    if (a <= -520.0) return kInf;
    return gsl_sf_gamma_inc(a, x);
}

// Regularised lower incomplete gamma P(a, x).  Screens: NaN, a < 0, x < 0
// give NaN; a = 0 gives the limit 1 (x > 0) or 0 (x = 0); x = +inf gives 1
// (NaN if a is +inf too); the regions where GSL's value is measured to lose
// accuracy (gamma_inc_P_here) are evaluated by gamma_inc_PQ.  These include
// every a >= 1e4, and so a > 1e150 just below x = a, where GSL's series
// would fail.
double sf_gamma_inc_P(double a, double x) {
    if (std::isnan(a) || std::isnan(x)) return a + x;
    if (a < 0.0 || x < 0.0) return kNaN;
    if (a == 0.0) return x > 0.0 ? 1.0 : 0.0;
    if (std::isinf(x)) return std::isinf(a) ? kNaN : 1.0;
    if (x > 0.0 && !std::isinf(a) && gamma_inc_P_here(a, x)) {
        double P, Q;
        gamma_inc_PQ(a, x, &P, &Q);
        return P;
    }
    return gsl_sf_gamma_inc_P(a, x);
}

// Regularised upper incomplete gamma Q(a, x).  Screens: NaN, a < 0, x < 0
// give NaN; x = +inf gives 0 (NaN if a is +inf too); the regions where GSL's
// value is measured to lose accuracy (gamma_inc_Q_here) are evaluated by
// gamma_inc_PQ.  These include the regions where GSL's series or large-x
// asymptotic series would run out of terms (a > 1e150 just below x = a;
// x > 1e6 with a >= 4000).
double sf_gamma_inc_Q(double a, double x) {
    if (std::isnan(a) || std::isnan(x)) return a + x;
    if (a < 0.0 || x < 0.0) return kNaN;
    if (std::isinf(x)) return std::isinf(a) ? kNaN : 0.0;
    if (x > 0.0 && a > 0.0 && !std::isinf(a) && gamma_inc_Q_here(a, x)) {
        double P, Q;
        gamma_inc_PQ(a, x, &P, &Q);
        return Q;
    }
    return gsl_sf_gamma_inc_Q(a, x);
}

namespace {

// Beta and its logarithm near a vanishing argument s (|s| < kTiny):
// B(s, l) = 1/s - (gamma + psi(l)) + O(s).
double beta_small(double s, double l) {
    if (std::fabs(l) < kTiny) return 1.0 / s + 1.0 / l;
    return 1.0 / s - (kEuler + sf_psi(l));
}

bool is_negint(double x) { return x < 0.0 && x == std::floor(x); }

}  // namespace

// Beta function.  Screens: NaN gives NaN; poles (a or b zero or a negative
// integer) give NaN; a + b a non-positive integer gives 0; an argument below
// 1e-290 in magnitude gives 1/s - (gamma + psi(other)); +inf with a positive
// other argument gives 0; an argument or a + b below -2e9 (where GSL cannot
// reduce the reflection formula) gives NaN; otherwise, outside GSL's direct
// range 0 < a, b < 50, GSL exponentiates log|B| and reports overflow or
// underflow outside [log DBL_MIN, log DBL_MAX]: there the exponential is
// returned (infinity or zero).
double sf_beta(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return a + b;
    if (a == 0.0 || b == 0.0 || is_negint(a) || is_negint(b)) return kNaN;
    const double ab = a + b;
    if (ab == 0.0 || is_negint(ab)) return 0.0;
    if (std::isinf(a) || std::isinf(b)) {
        if (a > 0.0 && b > 0.0) return 0.0;
        return kNaN;
    }
    if (std::fabs(a) < kTiny || std::fabs(b) < kTiny)
        return std::fabs(a) <= std::fabs(b) ? beta_small(a, b) : beta_small(b, a);
    if (a < -2e9 || b < -2e9 || ab < -2e9) return kNaN;
    if (a > 0.0 && b > 0.0 && a < 50.0 && b < 50.0) return gsl_sf_beta(a, b);
    gsl_sf_result lb;
    double sgn;
    gsl_sf_lnbeta_sgn_e(a, b, &lb, &sgn);
    const double m = 1e-9 * (1.0 + std::fabs(lb.val));
    if (lb.val + std::fabs(lb.err) > kLogMax - m || lb.val - std::fabs(lb.err) < kLogMin + m)
        return sgn * exp_log(lb.val);
    return gsl_sf_beta(a, b);
}

// log Beta(a, b), defined where Beta > 0.  Screens as sf_beta; where Beta is
// negative (GSL's domain error) NaN, where it is 0, -inf; small arguments
// give log(1/s + 1/l) evaluated as log1p(s/l) - log s.
double sf_lnbeta(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return a + b;
    if (a == 0.0 || b == 0.0 || is_negint(a) || is_negint(b)) return kNaN;
    const double ab = a + b;
    if (ab == 0.0 || is_negint(ab)) return -kInf;
    if (std::isinf(a) || std::isinf(b)) {
        if (a > 0.0 && b > 0.0) return -kInf;
        return kNaN;
    }
    if (std::fabs(a) < kTiny || std::fabs(b) < kTiny) {
        const double s = std::fabs(a) <= std::fabs(b) ? a : b;
        const double l = std::fabs(a) <= std::fabs(b) ? b : a;
        const double v = beta_small(s, l);
        if (std::isfinite(v)) return v > 0.0 ? std::log(v) : kNaN;
        if (std::fabs(l) >= 1e-20) return s > 0.0 ? -std::log(s) : kNaN;
        const double w = 1.0 + s / l;  // B = w / s
        return (w / s > 0.0) ? std::log(std::fabs(w)) - std::log(std::fabs(s)) : kNaN;
    }
    if (a < -2e9 || b < -2e9 || ab < -2e9) return kNaN;
    if (a < 0.0 || b < 0.0) {
        gsl_sf_result lb;
        double sgn;
        gsl_sf_lnbeta_sgn_e(a, b, &lb, &sgn);
        if (sgn < 0.0) return kNaN;
    }
    return gsl_sf_lnbeta(a, b);
}

// Regularised incomplete beta I_x(a, b) for a, b > 0, 0 <= x <= 1.
// Screens: NaN, x outside [0, 1], a <= 0 or b <= 0 give NaN (GSL's
// hypergeometric continuation to non-positive a, b is not used); an infinite
// a or b gives the limit (0 or 1; NaN for both); an argument below 1e-290
// gives the small-parameter limit (b/(a+b) when both are below 1e-20, else
// 1 or 0).  At large shapes GSL's value loses digits in proportion to the
// shapes (beta_large_shapes.h), and three evaluations take its place:
// min(a, b) >= 1e8 gives Temme's uniform expansion; one shape from 1e3 up with
// the other small beside it (beta_inc_gamma_limit_applies) the expansion in
// the gamma limit; any other pair with a shape from kBetaLargeShape up the
// continued fraction with the prefactor formed without cancellation
// (beta_inc_fraction).  Otherwise GSL's evaluation is retraced: its
// prefactor exp(a log x + b log(1-x) - log B) is tested as gsl_sf_exp_err_e
// tests it, and its continued fraction is run here step for step to see
// whether it converges within GSL's 512 iterations and whether the result
// underflows.  Where GSL would signal, the value is formed from the same
// pieces (the fraction run to convergence, up to 20000 steps), or from the
// uniform expansion when the fraction does not converge.
double sf_beta_inc(double a, double b, double x) {
    if (std::isnan(a) || std::isnan(b) || std::isnan(x)) return a + b + x;
    if (x < 0.0 || x > 1.0 || a <= 0.0 || b <= 0.0) return kNaN;
    if (x == 0.0) return 0.0;
    if (x == 1.0) return 1.0;
    if (std::isinf(a) || std::isinf(b)) {
        if (std::isinf(a) && std::isinf(b)) return kNaN;
        return std::isinf(a) ? 0.0 : 1.0;
    }
    if (a < kTiny || b < kTiny) {
        if (a < 1e-20 && b < 1e-20) return b / (a + b);
        return a < kTiny ? 1.0 : 0.0;
    }
    // For very large shapes GSL's prefactor, formed as a difference of terms
    // of size a |ln x|, keeps only about 16 - log10(a) digits, and its
    // fraction's steps differ from 1 by less than its tolerance long before
    // it has converged: the uniform expansion is the accurate value there.
    if (std::min(a, b) >= 1e8) return beta_inc_uniform(a, b, beta_mean_offset(a, b, x));
    if (beta_inc_gamma_limit_applies(a, b)) return beta_inc_gamma_limit(a, b, std::log(x), std::log1p(-x));
    if (std::max(a, b) >= kBetaLargeShape) return beta_inc_fraction(a, b, x);
    gsl_sf_result ln_beta, ln_1mx, ln_x;
    gsl_sf_lnbeta_e(a, b, &ln_beta);
    gsl_sf_log_1plusx_e(-x, &ln_1mx);
    gsl_sf_log_e(x, &ln_x);
    const double ln_pre = -ln_beta.val + a * ln_x.val + b * ln_1mx.val;
    // A prefactor beyond e^(+-1e6) always ends in the uniform expansion
    // below; the continued fractions (up to 20512 steps) are not run for it.
    if (std::fabs(ln_pre) > 1e6) return beta_inc_uniform(a, b, x);
    const double ln_pre_err = ln_beta.err + std::fabs(a * ln_x.err) + std::fabs(b * ln_1mx.err);
    const double m = 1e-9 * (1.0 + std::fabs(ln_pre));
    bool sig = ln_pre + ln_pre_err > kLogMax - m || ln_pre - ln_pre_err < kLogMin + m;
    const bool direct = x < (a + 1.0) / (a + b + 2.0);
    const BetaCf cf = direct ? beta_cf(a, b, x, 512) : beta_cf(b, a, 1.0 - x, 512);
    if (!cf.converged || cf.iters > 500) sig = true;
    if (!sig) {
        const double prefactor = std::exp(ln_pre);
        const double r = direct ? prefactor * cf.val / a : 1.0 - prefactor * cf.val / b;
        if (std::fabs(r) < GSL_DBL_MIN) sig = true;
    }
    if (!sig) return gsl_sf_beta_inc(a, b, x);
    const BetaCf full = direct ? beta_cf(a, b, x, 20000) : beta_cf(b, a, 1.0 - x, 20000);
    if (!full.converged || !(full.val > 0.0) || !std::isfinite(ln_pre) || std::fabs(ln_pre) > 1e6)
        return beta_inc_uniform(a, b, beta_mean_offset(a, b, x));
    if (direct) return exp_log(ln_pre + std::log(full.val) - std::log(a));
    return 1.0 - exp_log(ln_pre + std::log(full.val) - std::log(b));
}

// n! (GSL_SF_FACT_NMAX = 170 is the largest that fits; beyond, +inf).
double sf_fact(unsigned int n) {
    if (n > GSL_SF_FACT_NMAX) return kInf;
    return gsl_sf_fact(n);
}

// x^n; never signals.  n = INT_MIN is passed as the unsigned power of 1/x so
// that the negation of n never overflows.
double pow_int(double x, int n) {
    if (n == INT_MIN) return gsl_pow_uint(1.0 / x, 2147483648u);
    return gsl_pow_int(x, n);
}

// F distribution lower tail.  Screens: NaN gives NaN; nu1 <= 0 or nu2 <= 0
// give NaN; x < 0 gives 0 (below the support); an infinite nu gives the
// chi-squared limit (nu2 = inf: P(nu1/2, nu1 x/2); nu1 = inf:
// Q(nu2/2, nu2/(2x)); both: the step at x = 1); a nu below 1e-280 gives the
// screened incomplete beta of the same argument.  GSL is not known to signal
// elsewhere for positive finite arguments.
double cdf_fdist_P(double x, double nu1, double nu2) {
    if (std::isnan(x) || std::isnan(nu1) || std::isnan(nu2)) return x + nu1 + nu2;
    if (nu1 <= 0.0 || nu2 <= 0.0) return kNaN;
    if (x < 0.0) return 0.0;
    if (std::isinf(nu1) || std::isinf(nu2)) {
        if (std::isinf(nu1) && std::isinf(nu2)) return x < 1.0 ? 0.0 : (x > 1.0 ? 1.0 : 0.5);
        if (std::isinf(nu2)) return sf_gamma_inc_P(0.5 * nu1, 0.5 * nu1 * x);
        if (x == 0.0) return 0.0;
        return sf_gamma_inc_Q(0.5 * nu2, 0.5 * nu2 / x);
    }
    if (nu1 < 1e-280 || nu2 < 1e-280) {
        if (std::isinf(x)) return 1.0;
        const double r = nu2 / nu1;
        if (x < r) return sf_beta_inc(0.5 * nu1, 0.5 * nu2, x / (r + x));
        return 1.0 - sf_beta_inc(0.5 * nu2, 0.5 * nu1, r / (r + x));
    }
    return gsl_cdf_fdist_P(x, nu1, nu2);
}

// Standard normal quantiles.  Screens: NaN and probabilities outside [0, 1]
// give NaN.  GSL gives the infinities at 0 and 1 itself and signals nowhere
// inside.
double cdf_ugaussian_Pinv(double p) {
    if (!(p >= 0.0 && p <= 1.0)) return kNaN;
    return gsl_cdf_ugaussian_Pinv(p);
}

double cdf_ugaussian_Qinv(double q) {
    if (!(q >= 0.0 && q <= 1.0)) return kNaN;
    return gsl_cdf_ugaussian_Qinv(q);
}

// I0.  Screens: |x| >= log(DBL_MAX) - 1, where GSL reports overflow although
// I0 is finite up to ~713.99, gives exp(|x|) I0_scaled(|x|) formed without
// intermediate overflow.
double sf_bessel_I0(double x) {
    if (std::isnan(x)) return x;
    const double y = std::fabs(x);
    if (std::isinf(y)) return kInf;
    if (!(y < kLogMax - 1.0)) return unscale(gsl_sf_bessel_I0_scaled(y), y);
    return gsl_sf_bessel_I0(x);
}

// I1.  Screens: 0 < |x| < 2 DBL_MIN (GSL: underflow) gives x/2, the correctly
// rounded value; |x| >= log(DBL_MAX) gives exp(|x|) I1_scaled(|x|) with the
// sign of x.
double sf_bessel_I1(double x) {
    if (std::isnan(x)) return x;
    const double y = std::fabs(x);
    if (y != 0.0 && y < 2.0 * GSL_DBL_MIN) return 0.5 * x;
    if (std::isinf(y)) return x;
    if (!(y < kLogMax)) return std::copysign(unscale(gsl_sf_bessel_I1_scaled(y), y), x);
    return gsl_sf_bessel_I1(x);
}

// exp(-|x|) I0(x).  GSL never signals here.
double sf_bessel_I0_scaled(double x) {
    if (std::isnan(x)) return x;
    return gsl_sf_bessel_I0_scaled(x);
}

// exp(-|x|) I1(x).  Screens: 0 < |x| < 2 DBL_MIN gives x/2.
double sf_bessel_I1_scaled(double x) {
    if (std::isnan(x)) return x;
    const double y = std::fabs(x);
    if (y != 0.0 && y < 2.0 * GSL_DBL_MIN) return 0.5 * x;
    return gsl_sf_bessel_I1_scaled(x);
}

// exp(-|x|) I_n(x), I_{-n} = I_n.  Screens: |x| = inf gives 0; where GSL's
// ascending series, uniform expansion or the expansion it starts its
// backward recurrence from underflows, the value is formed here in log form
// (ascending series, Debye's expansion, or Miller's recurrence normalised
// by the sum rule).  n = INT_MIN is taken as the order 2^31.
double sf_bessel_In_scaled(int n, double x) {
    if (std::isnan(x)) return x;
    const double m = n < 0 ? -(double)n : (double)n;
    const double odd_sign = (x < 0.0 && std::fmod(m, 2.0) == 1.0) ? -1.0 : 1.0;
    const double ax = std::fabs(x);
    if (m == 1.0 && ax != 0.0 && ax < 2.0 * GSL_DBL_MIN) return 0.5 * x;
    if (m <= 1.0 || x == 0.0) return gsl_sf_bessel_In_scaled(n, x);
    if (std::isinf(ax)) return odd_sign * 0.0;
    double lv;
    if (n == INT_MIN || In_scaled_signals(m, ax, &lv)) {
        if (n == INT_MIN && !In_scaled_signals(m, ax, &lv)) lv = log_bessel_debye(m, ax);
        return odd_sign * exp_log(lv);
    }
    return gsl_sf_bessel_In_scaled(n, x);
}

// I_n(x).  Screens as sf_bessel_In_scaled; |x| > log(DBL_MAX) - 1, where GSL
// reports overflow, gives exp(|x|) times the scaled value without
// intermediate overflow.
double sf_bessel_In(int n, double x) {
    if (std::isnan(x)) return x;
    const double m = n < 0 ? -(double)n : (double)n;
    const double ax = std::fabs(x);
    const double odd_sign = (x < 0.0 && std::fmod(m, 2.0) == 1.0) ? -1.0 : 1.0;
    if (std::isinf(ax)) return odd_sign * kInf;
    if (m == 1.0 && ax != 0.0 && ax < 2.0 * GSL_DBL_MIN) return 0.5 * x;
    double lv;
    if (m >= 2.0 && x != 0.0 && (n == INT_MIN || In_scaled_signals(m, ax, &lv))) {
        if (n == INT_MIN && !In_scaled_signals(m, ax, &lv)) lv = log_bessel_debye(m, ax);
        return odd_sign * exp_log(lv + ax);
    }
    if (ax > kLogMax - 1.0) return odd_sign * unscale(std::fabs(gsl_sf_bessel_In_scaled(n, ax)), ax);
    return gsl_sf_bessel_In(n, x);
}

// I_nu(x) for nu >= 0, x >= 0.  Screens: NaN, nu < 0, x < 0 give NaN; x or nu
// infinite give the limits (inf for x = inf, 0 for nu = inf); where GSL's
// scaled evaluation underflows the value is formed in log form; GSL's final
// exp(x) * scaled product (gsl_sf_exp_mult_err_e) is tested as GSL tests it,
// and out of range the product is formed without intermediate overflow.
double sf_bessel_Inu(double nu, double x) {
    if (std::isnan(nu) || std::isnan(x)) return nu + x;
    if (nu < 0.0 || x < 0.0) return kNaN;
    if (std::isinf(x)) return kInf;
    if (std::isinf(nu)) return 0.0;
    if (x == 0.0) return gsl_sf_bessel_Inu(nu, x);
    double lv;
    if (Inu_scaled_signals(nu, x, &lv)) return exp_log(lv + x);
    const double s = gsl_sf_bessel_Inu_scaled(nu, x);
    if (!(x < 0.5 * kLogMax && x > 0.5 * kLogMin && s < 0.8 * GSL_SQRT_DBL_MAX && s > 1.2 * GSL_SQRT_DBL_MIN) &&
        s != 0.0) {
        const double lnr = x + std::log(s);
        if (lnr > kLogMax - 0.01 - 1e-9) return unscale(s, x);
        if (lnr < kLogMin + 0.01 + 1e-9) return exp_log(lnr);
    }
    return gsl_sf_bessel_Inu(nu, x);
}

// log erfc(x).  Screens: NaN gives NaN.  GSL's asymptotic form loses the
// value for |x| beyond about 2e51 (-infinity, then NaN), so from |x| > 1e50
// the limits are taken here: ln 2 on the left, and on the right the leading
// terms -x^2 - ln(x sqrt(pi)) of log erfc(x) = -x^2 - ln(x sqrt(pi)) +
// ln(1 - 1/(2 x^2) + ...), whose remainder is far below one ulp there;
// -x^2 overflows to -infinity, as the value does, past about 1.3e154.
double sf_log_erfc(double x) {
    if (std::isnan(x)) return x;
    if (x < -1e50) return M_LN2;
    if (x > 1e50) return -x * x - std::log(x * M_SQRTPI);
    return gsl_sf_log_erfc(x);
}

// Binomial variate.  Screens: n not whole or outside [0, 2^32 - 1], p outside
// [0, 1] (or NaN) give NaN.  GSL's generator is drawn in pieces of at most
// 2^24 trials, the sum of independent Binomial(n_i, p) counts being
// Binomial(sum n_i, p): measured on 2e5 draws with p = 0.5, the variance of
// its counts is 1.07 times the binomial variance at 10^9 trials and 1.18
// times at 2^31 - 1, while up to 6.4e7 trials 4e6 draws found it within
// their sampling error.
double ran_binomial(const gsl_rng *r, double p, double n) {
    constexpr double kPiece = 16777216.0;  // 2^24
    if (!(n >= 0.0 && n <= 4294967295.0 && n == std::floor(n)) || !(p >= 0.0 && p <= 1.0)) return kNaN;
    double count = 0.0;
    for (double left = n; left > 0.0; left -= kPiece)
        count += static_cast<double>(gsl_ran_binomial(r, p, static_cast<unsigned int>(std::fmin(left, kPiece))));
    return count;
}

// Poisson variate.  Screens: mu outside [0, 2^40] (or NaN) gives NaN.  GSL's
// count of mean up to 2^31 stays far below 2^32 (the mean lies 46000
// standard deviations below it); larger means are split into that many equal
// pieces, at most 512.
double ran_poisson(const gsl_rng *r, double mu) {
    constexpr double kPiece = 2147483648.0;  // 2^31
    if (!(mu >= 0.0 && mu <= 512 * kPiece)) return kNaN;
    if (mu <= kPiece) return static_cast<double>(gsl_ran_poisson(r, mu));
    const int pieces = static_cast<int>(std::ceil(mu / kPiece));
    double count = 0.0;
    for (int i = 0; i < pieces; ++i) count += static_cast<double>(gsl_ran_poisson(r, mu / pieces));
    return count;
}

}  // namespace velmora
