// Von Mises distribution on the circle with mean direction b = mu (radians)
// and concentration c = kappa >= 0:
//   f(x) = exp(kappa cos(x - mu)) / (2 pi I0(kappa)).
// The distribution function prints a Bessel series (the antiderivative of
// the density whose value at x = mu is mu / (2 pi)) and returns
// P(0 <= X <= x) on [0, 2 pi); the tail probabilities vonmises_P and
// vonmises_Q and the quantiles integrate the density over arcs, to full
// relative precision in both tails.  The interval probability integrates the
// density numerically.  Variates come from the rejection method of Best and
// Fisher (1979), in two variants.
//
// The fit takes the mean direction and the concentration by two Newton
// iterations (vonmises_equations.h); after the pass that sums the angles'
// cosines and sines, the direction's steps need no further pass over the
// data.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include "console.h"
#include "double_double.h"
#include "fit_support.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "lane_sums.h"
#include "numeric_support.h"
#include "scratch.h"
#include "vonmises_equations.h"
#include "velmora.h"

using velmora::BesselI;
using velmora::BesselI0;
using velmora::BesselI1;
using velmora::mycube;
using velmora::mysquare;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kInvTwoPi = 0.15915494309189535;
constexpr double kLogTwoPi = 1.8378770664093453;
constexpr double kPi = 3.141592653589793;
constexpr double kEps = 2.220446049250313e-16;  // smallest concentration kept
constexpr double kUniform = 1e-8;               // below this the density is uniform
// How close the distribution function's series must come to the probability
// for its own value to be returned.
constexpr double kSeriesAgreement = 1e-15;

// Above this concentration I0(kappa) approaches the overflow (near 713.98,
// and exp(kappa) itself overflows beyond 709.78): the density, the log
// density and the expected log-likelihood then use the scaled Bessel
// functions exp(-kappa) I(kappa), which give the same values without the
// overflow.
constexpr double kScaledBessel = 700.0;

// Angles of larger magnitude than this are first reduced with fmod: the
// add/subtract loops would take too many steps (and none at all changes a
// value beyond 2^53 2 pi).
constexpr double kLoopLimit = 1e6 * kTwoPi;

// Whether the rejection step of the generators can accept with the envelope
// parameter s: for concentrations beyond about 1e16 s rounds to 1, every w
// to 0 and every candidate is rejected; beyond about 1.3e154 the set-up is
// not finite.
bool envelope_usable(double s) { return s > 1 && std::isfinite(s); }

// The envelope's rho = (tau - sqrt(2 tau)) / (2 kappa) without the
// cancellation of its numerator: tau - 2 = 4 kappa^2 / tau, so
//   tau - sqrt(2 tau) = tau (tau - 2) / (tau + sqrt(2 tau)) = 4 kappa^2 / (tau + sqrt(2 tau))
// and rho = 2 kappa / (tau + sqrt(2 tau)).  For concentrations below about
// 2e-8 tau rounds to 2, the direct numerator to 0 and s to infinity, so that
// every candidate is NaN.  The generators take this form only there (where
// their own set-up is not finite although tau is), so every envelope the
// direct form gives stays as it is.
double small_kappa_rho(double kappa, double tau) { return 2 * kappa / (tau + std::sqrt(2 * tau)); }

// Brings an angle into [0, 2 pi] by adding 2 pi while it is below 0, then
// subtracting 2 pi while it is above 2 pi.  Not finite: NaN.
double wrap_both(double a) {
    if (!std::isfinite(a)) return NAN;
    if (std::fabs(a) > kLoopLimit) a = std::fmod(a, kTwoPi);
    while (a < 0) a += kTwoPi;
    while (a > kTwoPi) a -= kTwoPi;
    return a;
}

// vonmises_pdf prepared for one (mu, kappa): the factor 2 pi I0(kappa) (or
// 2 pi e^-kappa I0(kappa) above kScaledBessel) is formed once, the other
// operations are vonmises_pdf's, so that every value is the same.
struct VonMisesDensity {
    double mu, kappa, norm = 0.0;
    bool uniform, scaled;
    VonMisesDensity(double b, double c) : mu(b), kappa(c), uniform(c <= kUniform), scaled(c > kScaledBessel) {
        if (!uniform) norm = scaled ? kTwoPi * velmora::sf_bessel_I0_scaled(c) : kTwoPi * BesselI0(c);
    }
    double operator()(double x) const {
        if (uniform) return kInvTwoPi;
        if (scaled) return std::exp(std::cos(x - mu) * kappa - kappa) / norm;
        return std::exp(std::cos(x - mu) * kappa) / norm;
    }
};

// vonmises_int at the prepared density *context: its Romberg integral.
double density_at(double x, const void *context) { return (*static_cast<const VonMisesDensity *>(context))(x); }
double interval(double x, double y, const void *context) {
    return velmora::integrate_romberg(density_at, context, x, y);
}

// The log density, prepared for one (mu, kappa): ln I0(kappa) is taken once.
//   cos(x - mu) kappa - ln(2 pi) - ln I0(kappa).
struct VonMisesLogDensity {
    double mu, kappa, log_i0;
    bool uniform;
    VonMisesLogDensity(double b, double c)
        : mu(b), kappa(c), log_i0(c > kScaledBessel ? c + std::log(velmora::sf_bessel_I0_scaled(c))
                                                     : std::log(BesselI0(c))),
          uniform(c <= kUniform) {}
    // The log density from cos(x - mu).
    double from_cos(double cos_d) const { return uniform ? -kLogTwoPi : cos_d * kappa - kLogTwoPi - log_i0; }
    double operator()(double x) const { return uniform ? -kLogTwoPi : from_cos(std::cos(x - mu)); }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double vonmises_dev(double b, double c, const gsl_rng *r) {
    const double mu = b, kappa = c;
    if (kappa < kEps) return mu;
    const double tau = 1 + std::sqrt(1 + 4 * kappa * kappa);
    double rho = (tau - std::sqrt(2 * tau)) * 0.5 / kappa;
    double s = (rho * rho + 1) * 0.5 / rho;
    if (!std::isfinite(s) && std::isfinite(tau)) {
        rho = small_kappa_rho(kappa, tau);
        s = (rho * rho + 1) * 0.5 / rho;
    }
    // (An s that is still not finite ends the loop at once with a NaN
    // candidate.)
    if (s <= 1) return NAN;
    double f, w, u2;
    do {
        const double z = std::cos(gsl_rng_uniform(r) * kPi);
        f = (s * z + 1) / (s + z);
        w = (s - f) * kappa;
        u2 = gsl_rng_uniform(r);
    } while (w > std::log(w / u2) + 1);
    const double angle = gsl_rng_uniform(r) > 0.5 ? mu + std::acos(f) : mu - std::acos(f);
    return wrap_both(angle);
}

double vonmises_dev2(double b, double c, const gsl_rng *r) {
    const double mu = b, kappa = c;
    if (std::isnan(kappa)) return NAN;
    // No concentration: the uniform law's draws are not needed, the mean
    // direction is returned as the first generator does for small kappa.
    if (kappa <= 0) return mu;
    const double tau = 1 + std::sqrt(1 + 4 * kappa * kappa);
    double rho = (tau - std::sqrt(2 * tau)) / (2 * kappa);
    double s = (1 + rho * rho) / (2 * rho);
    if (!std::isfinite(s) && std::isfinite(tau)) {
        rho = small_kappa_rho(kappa, tau);
        s = (1 + rho * rho) / (2 * rho);
        // s is about 1 / kappa, beyond the doubles for kappa below about
        // 5.6e-309: as for no concentration at all.
        if (!std::isfinite(s)) return mu;
    }
    // Here a set-up that is not finite would make the loop reject without end.
    if (!envelope_usable(s)) return NAN;
    double f;
    for (;;) {
        const double u1 = gsl_ran_flat(r, 0.0, 1.0);
        const double z = std::cos(kPi * u1);
        f = (1 + s * z) / (s + z);
        const double w = kappa * (s - f);
        const double u2 = gsl_ran_flat(r, 0.0, 1.0);
        if (w * (2 - w) - u2 > 0) break;
        if (std::log(w / u2) + 1 - w >= 0) break;
    }
    const double u3 = gsl_ran_flat(r, 0.0, 1.0);
    const double sign = u3 < 0.5 ? -1.0 : u3 > 0.5 ? 1.0 : 0.0;
    double angle = sign * std::acos(f) + mu;
    // Only angles of 2 pi and above are brought down; negative ones stay.
    if (!std::isfinite(angle)) return NAN;
    if (angle > kLoopLimit) angle = std::fmod(angle, kTwoPi);
    while (angle >= kTwoPi) angle -= kTwoPi;
    return angle;
}

double vonmises_pdf(double x, double b, double c) {
    if (c <= kUniform) return kInvTwoPi;
    if (c > kScaledBessel) return std::exp(std::cos(x - b) * c - c) / (kTwoPi * velmora::sf_bessel_I0_scaled(c));
    return std::exp(std::cos(x - b) * c) / (kTwoPi * BesselI0(c));
}

double vonmises_lnpdf(double x, double b, double c) { return VonMisesLogDensity(b, c)(x); }

double vonmises_cdf(double x, double b, double c) {
    const double mu = b, kappa = c;
    double sum = 0.0, term;
    int j = 1;
    for (;;) {
        const double ij = BesselI(j, kappa);
        const double sn = std::sin((x - mu) * j);
        term = sn * ij / j;
        sum = sum + term;
        velmora::out_printf("% f % f % f % f % f % f, %3d\n", mu, x, ij, sn, term, sum, j);
        velmora::flush_all();
        ++j;
        if (!(std::fabs(term) > 1.1920928955078125e-07 && j <= 99)) break;
    }
    velmora::out_printf("vonMises iters=%d\n", j);
    const double series = (2 * sum / BesselI0(kappa) + x) / kTwoPi;
    // The series is the antiderivative whose value at mu is mu / (2 pi), cut
    // at its first term below 2^-23 (which may be one that sin((x - mu) j)
    // makes small) or after 99 terms, with Bessel functions that overflow
    // beyond kappa of about 713.  Measured against P(0 <= X <= x) it is
    // right to the rounding of its sum (below 1e-15) for mu = 0 (and at
    // mu = pi away from x = 0) from kappa of about 25 to 170, and for
    // kappa below about 1e-5 -- elsewhere it is off by up to 0.34, outside
    // [0, 1], or NaN.  Its value is returned where it is that close to the
    // probability and within [0, 1]; everywhere else the probability itself.
    const double probability = vonmises_P(x, b, c);
    if (series >= 0 && series <= 1 && std::fabs(series - probability) <= kSeriesAgreement) return series;
    return probability;
}

double vonmises_sdf(double x, double b, double c) { return 1.0 - vonmises_cdf(x, b, c); }

double vonmises_int(double x, double y, double b, double c) {
    return velmora::integrate_romberg(vonmises_pdf, b, c, x, y);
}

double vonmises_logL(double b, double c) {
    (void)b;
    const double kappa = c;
    if (kappa > kScaledBessel) {
        const double i0 = velmora::sf_bessel_I0_scaled(kappa);
        return kappa * velmora::sf_bessel_I1_scaled(kappa) / i0 - (std::log(kTwoPi * i0) + kappa);
    }
    return kappa * BesselI1(kappa) / BesselI0(kappa) - std::log(kTwoPi * BesselI0(kappa));
}

void evalvonmisesML(double R, double kappa, int n, double *f, double *df) {
    const double i0 = BesselI0(kappa), i1 = BesselI1(kappa);
    *f = i0 * R - n * i1;
    *df = (R - 0.5 * n) * i1 - n * i0;
}

void evalvonmisesML_EHP(double R, double kappa, int n, double *f, double *df) {
    const double i0 = BesselI0(kappa), i1 = BesselI1(kappa);
    *f = n * i1 - R * i0;
    *df = n * i0 - (n / kappa + R) * i1;
}

// ---- Fit --------------------------------------------------------------------

namespace {

// Starting concentration for the mean resultant length A (Best and Fisher's
// approximation to the inverse of I1/I0).
double kappa_start(double A) {
    if (A < 0.53) return 2 * A + A * A * A + 5 * (A * mysquare(A * A)) / 6;
    if (A < 0.85) return 0.43 / (1 - A) + (1.39 * A - 0.4);
    return 1 / (mycube(A) - 4 * (A * A) + 3 * A);
}

// The three terms of an angle x, for W of them side by side.
struct AngleAt {};
template <int W>
struct AngleTerms {
    typedef typename velmora::Lanes<W>::D D;
    AngleAt at;
    VELMORA_LANES_INLINE void operator()(D x, D *t) const {
        t[0] = x;
        velmora::lane_sincos<W>(x, &t[2], &t[1]);
    }
};

// sum cos(x_i - mu) from the angle sums.
double cos_sum(double C, double S, double mu) { return C * std::cos(mu) + S * std::sin(mu); }

constexpr int kSteps = 1000;
constexpr double kTol = 1e-11;

}  // namespace

void velmora::vonmises_angle_sums(int width, const double *data, int num, double *sums) {
    lane_sums_in_width<3, AngleTerms>(width, data, num > 0 ? static_cast<std::size_t>(num) : 0, AngleAt{}, sums);
}

velmora::VonMisesIteration velmora::vonmises_ml_iteration(const double *data, int num, double *cos_d) {
    VonMisesIteration it;
    double sums[3];
    vonmises_angle_sums(0, data, num, sums);
    it.sum = sums[0];
    const double C = it.C = sums[1], S = it.S = sums[2];

    // Mean direction: Newton on sum sin(x - mu) = 0 from the arithmetic mean.
    double mu = it.sum / num;
    int j = 0;
    for (; j < kSteps; ++j) {
        const double sn = std::sin(mu), cs = std::cos(mu);
        const double fs = S * cs - C * sn;
        const double fd = -(C * cs + S * sn);
        const double step = fs / fd;
        if (j > 3 && (std::fabs(fs) < kTol || std::fabs(step) < kTol)) break;
        mu = mu - step;
    }
    it.direction_steps = j;
    if (cos_sum(C, S, mu) < 0) mu = mu + kPi;
    it.mu = mu = wrap_both(mu);

    // Concentration: Newton on n I1(kappa) - R I0(kappa) = 0.
    const double R = std::sqrt(mysquare(S) + mysquare(C));
    double T = 0.0;
    for (int i = 0; i < num; ++i) {
        cos_d[i] = std::cos(data[i] - mu);
        T += cos_d[i];
    }
    if (T < 0) T = T + kPi;
    const double kappa0 = it.kappa0 = kappa_start(T / num);
    double kappa = kappa0;
    for (j = 0; j < kSteps; ++j) {
        double f, df;
        evalvonmisesML_EHP(R, kappa, num, &f, &df);
        const double step = f / df;
        if (j > 3 && (std::fabs(f) < kTol || std::fabs(step) < kTol)) break;
        kappa = kappa - step;
        if (kappa < kEps) kappa = kEps;
    }
    it.concentration_steps = j;
    it.kappa = j == kSteps ? kappa0 : kappa;
    return it;
}

double vonmises_fit(const double *data, int num, double *b, double *c, double *logL) try {
    velmora::Scratch<double> cos_d(num > 0 ? static_cast<std::size_t>(num) : 0);
    const velmora::VonMisesIteration it = velmora::vonmises_ml_iteration(data, num, cos_d.get());
    const double C = it.C, S = it.S, m = it.sum / num;
    double d = std::atan2(S, C);
    if (d < 0) d += kTwoPi;
    if (std::fabs((m - d) / m) > 50.0) velmora::out_printf("% f % f % f % f\n", C, S, d, m);
    const double mu = it.mu;
    *b = mu;
    *c = it.kappa0;
    const double kappa = it.kappa;
    *c = kappa;

    // Equal angles give A = 1 and an infinite concentration.
    if (!std::isfinite(mu) || !std::isfinite(kappa)) return velmora::report_unfitted("vonmises_fit");
    // The goodness of fit, with the density's factor taken once for all the
    // bins' integrals; the log density of each datum comes from the
    // cos(x_i - mu) already formed at the final direction.
    const VonMisesDensity pdf(mu, kappa);
    const double chi =
        velmora::adaptive_chi_square(velmora::adaptive_bins(data, num, nullptr, 0, nullptr), num, interval, &pdf);
    const VonMisesLogDensity lnpdf(mu, kappa);
    const double l =
        velmora::log_likelihood([&lnpdf](double cos_x) { return lnpdf.from_cos(cos_x); }, cos_d.get(), num);
    if (!velmora::usable_logL(l)) return velmora::report_unfitted_logL("vonmises_fit", l);
    *logL = l;
    return chi;
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tail probabilities and quantiles ---------------------------------------
//
// vonmises_P(x) = P(0 <= X <= x) and vonmises_Q(x) = P(x < X < 2 pi) for the
// law on [0, 2 pi), each the integral of the density over its own arc, so
// that each keeps its relative accuracy far into its tail (neither is 1
// minus the other).  With the centred angle phi = t - mu the density is
//   f = exp(-2 kappa sin^2(phi / 2)) / (2 pi e^-kappa I0(kappa)),
// monotone between the mode (phi = 0 modulo 2 pi) and the antimode
// (phi = pi modulo 2 pi).  An arc is cut at those points into at most three
// pieces.  On a piece the distance theta from the mode grows from its value
// d at the piece's high end, and with sin^2 A - sin^2 B = sin(A - B) sin(A + B)
//   integral of exp(-2 kappa sin^2(theta / 2)) over the piece
//     = exp(-2 kappa sin^2(d / 2)) integral_0^len exp(-2 kappa sin(s / 2) sin(d + s / 2)) ds,
// the second integrand falling from 1.  It is summed by 16-point
// Gauss-Legendre rules on panels over which its logarithm changes by at most
// 8, outwards from the high end until the rest of the piece cannot add 1e-17
// of the sum.  The factor in front comes from an exponent in double-double:
// in a far tail it is in the hundreds, and its rounding would otherwise be
// the relative error of the result.  The ends of the arc and the cuts are
// placed in double-double too, so that an arc of 1e-300 beside mu = 1, or
// the arc from the double below 2 pi to 2 pi itself, keeps its length.
// Against 40-digit values (tests/data) both are within 5 ulps for kappa from
// 0 to 1e8, down to values of 1e-300.

namespace {

using velmora::DD;

constexpr double kTwoPiLo = 2.4492935982947064e-16;  // 2 pi - kTwoPi
constexpr double kPiLo = 1.2246467991473532e-16;     // pi - kPi
constexpr DD kTwoPiDD = {kTwoPi, kTwoPiLo};

// The 16-point Gauss-Legendre rule on [-1, 1]: its positive nodes and their
// weights (the rule is symmetric).
constexpr double kGaussNodes[8] = {0.09501250983763744, 0.2816035507792589, 0.45801677765722737, 0.6178762444026438,
                                   0.755404408355003,   0.8656312023878318, 0.9445750230732326,  0.9894009349916499};
constexpr double kGaussWeights[8] = {0.1894506104550685,   0.18260341504492358, 0.16915651939500254,
                                     0.14959598881657674,  0.12462897125553388, 0.09515851168249279,
                                     0.062253523938647894, 0.027152459411754096};

constexpr double kPanelLogChange = 8.0;  // at most this change of the log density over a panel
constexpr double kPanelWidthMax = 1.0;   // and at most this width (small kappa)
constexpr double kNegligible = 1e-17;    // what the rest of a piece may still add, relative
constexpr int kPanelsMax = 4096;         // a bound only: a piece takes a few dozen at most

// A law prepared for the tail probabilities: the mean direction reduced to
// [0, 2 pi) in double-double and the normalising constant 2 pi e^-kappa I0(kappa).
struct CircularLaw {
    DD mu;
    double kappa, norm;
};

// mu - 2 pi k in [0, 2 pi).  Up to |mu| of about 6e15 the multiple of 2 pi is
// removed in double-double; beyond, the direction is uncertain by more than
// the circle and the remainder of the double division serves.
DD reduce_direction(double mu) {
    if (mu >= 0 && mu < kTwoPi) return {mu, 0.0};
    const double k = std::floor(mu / kTwoPi);
    if (std::fabs(k) > 1e15) {
        double r = std::fmod(mu, kTwoPi);
        if (r < 0) r += kTwoPi;
        return {r < kTwoPi ? r : 0.0, 0.0};
    }
    DD r = velmora::dd_sub({mu, 0.0}, velmora::dd_add(velmora::two_prod(k, kTwoPi), {k * kTwoPiLo, 0.0}));
    if (r.hi < 0) r = velmora::dd_add(r, kTwoPiDD);
    if (r.hi >= kTwoPi) r = velmora::dd_sub(r, kTwoPiDD);
    if (r.hi < 0) r = {0.0, 0.0};
    return r;
}

// The law for (b, c), or false for a direction or concentration that is
// not a finite number, or a negative concentration.
bool circular_law(double b, double c, CircularLaw *law) {
    if (!std::isfinite(b) || !(c >= 0) || !std::isfinite(c)) return false;
    law->mu = reduce_direction(b);
    law->kappa = c;
    law->norm = kTwoPi * velmora::sf_bessel_I0_scaled(c);
    return true;
}

// Distance from the nearest mode of the centred angle phi in [-2 pi, 2 pi], in [0, pi].
DD mode_distance(DD phi) {
    if (phi.hi < 0) phi = velmora::dd_neg(phi);
    if (phi.hi > kPi) phi = velmora::dd_sub(kTwoPiDD, phi);
    if (phi.hi < 0) phi = {0.0, 0.0};
    return phi;
}

// sin y for 0 <= y <= pi / 2 (and a little beyond) in double-double, by its
// Taylor series: the last term, (pi / 2)^35 / 35!, is below 1e-33.
DD sin_dd(DD y) {
    const DD y2 = velmora::dd_mul(y, y);
    DD term = y, sum = y;
    for (int k = 1; k <= 17; ++k) {
        term = velmora::dd_div_d(velmora::dd_mul(term, y2), (2.0 * k) * (2.0 * k + 1));
        sum = k % 2 ? velmora::dd_sub(sum, term) : velmora::dd_add(sum, term);
    }
    return sum;
}

// The exponent 2 kappa sin^2(d / 2) of the density at distance d from the
// mode, in double-double: in the tails it is in the hundreds, and its
// rounding in double precision would be the relative error of the
// probability.
DD tail_exponent(double kappa, DD d) {
    const DD s = sin_dd({0.5 * d.hi, 0.5 * d.lo});
    return velmora::dd_mul_d(velmora::dd_mul(s, s), 2 * kappa);
}

// exp(-e) for a double-double e.
double exp_neg(DD e) { return std::exp(-e.hi) * (1 - e.lo); }

// exp(-2 kappa sin(s / 2) sin(d + s / 2)): the density at distance d + s
// from the mode relative to its value at distance d.
double decay(double kappa, double d, double s) {
    return std::exp(-2 * kappa * std::sin(0.5 * s) * std::sin(d + 0.5 * s));
}

// The integral over s in [0, len] of decay(kappa, d, s), d + len <= pi;
// `prior` is what the other pieces already hold, in the same unit.
double piece_integral(double kappa, double d, double len, double prior) {
    double s0 = 0.0, sum = 0.0;
    for (int panel = 0; panel < kPanelsMax && s0 < len; ++panel) {
        // The width over which kappa (sin(d + s0) w + w^2 / 2), a bound of the
        // change of the exponent, reaches kPanelLogChange.
        const double slope = std::fmax(kappa * std::sin(d + s0), 0.0);
        double w = 2 * kPanelLogChange / (slope + std::hypot(slope, std::sqrt(2 * kappa * kPanelLogChange)));
        w = std::fmin(std::fmin(w, kPanelWidthMax), len - s0);
        const double mid = s0 + 0.5 * w, half = 0.5 * w;
        double part = 0.0;
        for (int i = 0; i < 8; ++i) {
            const double off = half * kGaussNodes[i];
            part += kGaussWeights[i] * (decay(kappa, d, mid - off) + decay(kappa, d, mid + off));
        }
        sum += half * part;
        s0 += w;
        // The integrand falls along the piece: the rest is below its value at
        // s0 times the length left.
        if (decay(kappa, d, s0) * (len - s0) <= kNegligible * (sum + prior)) break;
    }
    return sum;
}

// The probability of the arc that starts at `start` (in [0, 2 pi)) and runs
// counterclockwise for `len` (> 0, start + len <= 2 pi), kappa > 0.
double arc_probability(const CircularLaw &law, double start, DD len) {
    struct Piece {
        DD d;        // distance of the high end from the mode
        double len;  // length
    };
    Piece pieces[3];
    int n = 0;
    // The centred start, in (-2 pi, 2 pi), and the cuts k pi after it.
    const DD phi = velmora::dd_sub({start, 0.0}, law.mu);
    const double k0 = std::floor(phi.hi / kPi);
    DD done = {0.0, 0.0};
    DD d_done = mode_distance(phi);
    auto nearer = [](DD a, DD b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo) ? a : b; };
    for (int i = 0; i <= 4 && n < 2; ++i) {
        const double k = k0 + i;
        const DD cut = velmora::dd_sub(velmora::dd_add(velmora::two_prod(k, kPi), {k * kPiLo, 0.0}), phi);
        if (!(cut.hi > 0)) continue;
        if (!(velmora::dd_sub(len, cut).hi > 0)) break;
        const DD d_cut = std::fmod(k, 2.0) == 0 ? DD{0.0, 0.0} : DD{kPi, kPiLo};
        pieces[n++] = {nearer(d_done, d_cut), velmora::dd_value(velmora::dd_sub(cut, done))};
        done = cut;
        d_done = d_cut;
    }
    pieces[n++] = {nearer(d_done, mode_distance(velmora::dd_add(phi, len))),
                   velmora::dd_value(velmora::dd_sub(len, done))};
    // Highest pieces first, so that the negligible ones are seen as such.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && pieces[j].d.hi < pieces[j - 1].d.hi; --j) std::swap(pieces[j], pieces[j - 1]);

    // Each piece's integral in units of the density's top value on the arc,
    // exp(-top) with top the exponent of the highest piece.
    const double kappa = law.kappa;
    const DD top = tail_exponent(kappa, pieces[0].d);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!(pieces[i].len > 0)) continue;
        const double scale = i == 0 ? 1.0 : exp_neg(velmora::dd_sub(tail_exponent(kappa, pieces[i].d), top));
        if (scale * pieces[i].len <= kNegligible * sum) continue;
        sum += scale * piece_integral(kappa, pieces[i].d.hi, pieces[i].len, sum / scale);
    }
    const double ratio = sum / law.norm;
    // exp(-top) ratio without an underflow of exp(-top) where the product
    // is still a normal double.
    if (top.hi < 700.0) return exp_neg(top) * ratio;
    return exp_neg({top.hi - 700.0, top.lo}) * ratio * 9.8596765437597708e-305;  // e^-700
}

// 2 pi - x in double-double.
DD rest_of_turn(double x) { return velmora::dd_add(velmora::two_sum(kTwoPi, -x), {kTwoPiLo, 0.0}); }

// v / (2 pi) for the uniform law, rounded once.
double over_two_pi(DD v) {
    const double q = v.hi / kTwoPi;
    const double r = (std::fma(-q, kTwoPi, v.hi) + v.lo - q * kTwoPiLo) / kTwoPi;
    return q + r;
}

double lower_probability(const CircularLaw &law, double x) {
    if (std::isnan(x)) return NAN;
    if (x <= 0) return 0.0;
    const DD rest = rest_of_turn(x);
    if (!(rest.hi > 0)) return 1.0;
    if (law.kappa == 0) return over_two_pi({x, 0.0});
    return std::fmin(arc_probability(law, 0.0, {x, 0.0}), 1.0);  // (rounding near the whole turn)
}

double upper_probability(const CircularLaw &law, double x) {
    if (std::isnan(x)) return NAN;
    if (x <= 0) return 1.0;
    const DD rest = rest_of_turn(x);
    if (!(rest.hi > 0)) return 0.0;
    if (law.kappa == 0) return over_two_pi(rest);
    return std::fmin(arc_probability(law, x, rest), 1.0);
}

// The density at x, from the same exponent as the tail probabilities.
double circular_density(const CircularLaw &law, double x) {
    const double s = std::sin(0.5 * velmora::dd_value(velmora::dd_sub({x, 0.0}, law.mu)));
    return std::exp(-2 * law.kappa * s * s) / law.norm;
}

}  // namespace

double vonmises_P(double x, double b, double c) {
    CircularLaw law;
    if (!circular_law(b, c, &law)) return NAN;
    return lower_probability(law, x);
}

double vonmises_Q(double x, double b, double c) {
    CircularLaw law;
    if (!circular_law(b, c, &law)) return NAN;
    return upper_probability(law, x);
}

namespace {

// A start for the quantiles: for concentrations from 1 on, the normal
// approximation z = 2 sqrt(kappa) sin(phi / 2) ~ N(0, 1) of the centred law,
// inverted with the rational approximation of Abramowitz and Stegun
// (26.2.23, within 4.5e-4 in z); below, the uniform law.  Only the number of
// steps of the root finder depends on it.
double normal_quantile_rough(double p) {
    const double u = p < 0.5 ? p : 1 - p;
    const double t = std::sqrt(-2 * std::log(u));
    const double z =
        t - (2.515517 + t * (0.802853 + t * 0.010328)) / (1 + t * (1.432788 + t * (0.189269 + t * 0.001308)));
    return p < 0.5 ? -z : z;
}

// The length of the arc from 0 (upper: to 2 pi) with probability about t.
double quantile_start(const CircularLaw &law, double t, bool upper) {
    if (law.kappa < 1) return kTwoPi * t;
    const double root = 2 * std::sqrt(law.kappa);
    const double mu = velmora::dd_value(law.mu);
    const double c0 = mu <= kPi ? -mu : kTwoPi - mu;  // the centred angle of 0 (and of 2 pi)
    const double g0 = 0.5 * std::erfc(-root * std::sin(0.5 * c0) / M_SQRT2);
    auto inverse = [root](double u) {
        if (!(u > 0 && u < 1)) return u <= 0 ? -kPi : kPi;
        return 2 * std::asin(std::fmax(-1.0, std::fmin(1.0, normal_quantile_rough(u) / root)));
    };
    double ell;
    if (!upper) {
        const double u = g0 + t;
        ell = (u < 1 ? inverse(u) : kTwoPi + inverse(u - 1)) - c0;
    } else {
        const double u = g0 - t;
        ell = c0 - (u > 0 ? inverse(u) : inverse(u + 1) - kTwoPi);
    }
    return ell > 0 && ell < kTwoPi ? ell : kTwoPi * t;
}

// The end x of the arc from 0 (upper: the start of the arc to 2 pi) whose
// probability is t, 0 < t < 1.  The probability F of the arc rises with its
// length ell (ell = x, or 2 pi - x), at the rate of the density at x.  The
// root is kept inside a bracket (a, b) of x that every evaluation narrows.
// A step is Newton's for ln F in x (the tails are nearly exponential), else
// Newton's for ln F in ln ell (short arcs: F nearly proportional to ell),
// else a bisection of the bracket's lengths, geometric while they span more
// than a factor 4.  It ends when a step no longer moves x or no double is
// left inside the bracket; the result is then the x on the side where
// F >= t.
double anchored_quantile(const CircularLaw &law, double t, bool upper) {
    const double sign = upper ? -1.0 : 1.0;  // F rises with sign * x
    auto x_at = [upper](double ell) {
        if (!upper) return ell;
        return ell >= kTwoPi ? 0.0 : velmora::dd_value(rest_of_turn(ell));
    };
    auto length_at = [upper](double x) { return upper ? velmora::dd_value(rest_of_turn(x)) : x; };
    auto mass = [&law, upper](double x) { return upper ? upper_probability(law, x) : lower_probability(law, x); };
    // The double next to x on the side of longer arcs.
    auto longer = [sign](double x) { return std::nextafter(x, sign * INFINITY); };

    // The arc of length 2 pi holds everything but the rounding of its end.
    if (!upper && mass(kTwoPi) < t) return kTwoPi;
    // The bracket as the x of its shorter and its longer arc.
    double shorter_x = upper ? kTwoPi : 0.0, longer_x = upper ? 0.0 : kTwoPi;
    double x = x_at(quantile_start(law, t, upper));
    auto inside = [&](double y) { return sign * (y - shorter_x) > 0 && sign * (longer_x - y) > 0; };
    for (int step = 0; step < 200; ++step) {
        const double v = mass(x);
        if (v == t) return x;
        if (v < t) {
            shorter_x = x;
        } else {
            longer_x = x;
        }
        if (!(longer(shorter_x) != longer_x && inside(longer(shorter_x)))) break;
        const double dens = circular_density(law, x);
        double next = NAN;
        if (v > 0 && dens > 0) {
            // ln(t / v), without the rounding of t / v near 1
            const double log_ratio = std::fabs(t - v) < 0.5 * v ? std::log1p((t - v) / v) : std::log(t) - std::log(v);
            const double r = log_ratio * v / dens;  // the Newton step in ell
            next = x + sign * r;
            if (!inside(next)) {
                const double ell = length_at(x);
                next = x_at(ell * std::exp(r / ell));
            }
        }
        if (!inside(next)) {
            const double lo = length_at(shorter_x), hi = length_at(longer_x);
            next = x_at(lo == 0 ? 0.125 * hi : hi > 4 * lo ? std::sqrt(lo * hi) : 0.5 * (lo + hi));
            if (!inside(next)) next = 0.5 * (shorter_x + longer_x);
        }
        if (next == x) return v < t ? longer(x) : x;
        x = next;
    }
    return longer_x;
}

// Checks shared by both quantiles: NaN for a probability outside [0, 1] or
// an invalid law.
bool quantile_law(double p, double b, double c, CircularLaw *law) {
    return p >= 0 && p <= 1 && circular_law(b, c, law);
}

}  // namespace

double vonmises_quantile(double p, double b, double c) {
    CircularLaw law;
    if (!quantile_law(p, b, c, &law)) return NAN;
    if (p == 0) return 0.0;
    if (p == 1) return kTwoPi;
    return anchored_quantile(law, p, false);
}

double vonmises_quantile_upper(double q, double b, double c) {
    CircularLaw law;
    if (!quantile_law(q, b, c, &law)) return NAN;
    if (q == 0) return kTwoPi;
    if (q == 1) return 0.0;
    return anchored_quantile(law, q, true);
}
