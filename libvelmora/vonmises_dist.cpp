// Von Mises distribution on the circle with mean direction b = mu (radians)
// and concentration c = kappa >= 0:
//   f(x) = exp(kappa cos(x - mu)) / (2 pi I0(kappa)).
// The distribution function is a Bessel series (the antiderivative of the
// density whose value at x = mu is mu / (2 pi)); the interval probability
// integrates the density numerically.  Variates come from the rejection
// method of Best and Fisher (1979), in two variants.
//
// The fit takes the mean direction and the concentration by two Newton
// iterations (vonmises_equations.h); after the pass that sums the angles'
// cosines and sines, the direction's steps need no further pass over the
// data.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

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
        std::printf("% f % f % f % f % f % f, %3d\n", mu, x, ij, sn, term, sum, j);
        std::fflush(nullptr);
        ++j;
        if (!(std::fabs(term) > 1.1920928955078125e-07 && j <= 99)) break;
    }
    std::printf("vonMises iters=%d\n", j);
    return (2 * sum / BesselI0(kappa) + x) / kTwoPi;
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

double vonmises_fit(const double *data, int num, double *b, double *c, double *logL) {
    velmora::Scratch<double> cos_d(num > 0 ? static_cast<std::size_t>(num) : 0);
    const velmora::VonMisesIteration it = velmora::vonmises_ml_iteration(data, num, cos_d.get());
    const double C = it.C, S = it.S, m = it.sum / num;
    double d = std::atan2(S, C);
    if (d < 0) d += kTwoPi;
    if (std::fabs((m - d) / m) > 50.0) std::printf("% f % f % f % f\n", C, S, d, m);
    const double mu = it.mu;
    *b = mu;
    *c = it.kappa0;
    const double kappa = it.kappa;
    *c = kappa;

    // The goodness of fit, with the density's factor taken once for all the
    // bins' integrals; the log density of each datum comes from the
    // cos(x_i - mu) already formed at the final direction.
    const VonMisesDensity pdf(mu, kappa);
    const double chi =
        velmora::adaptive_chi_square(velmora::adaptive_bins(data, num, nullptr, 0, nullptr), num, interval, &pdf);
    const VonMisesLogDensity lnpdf(mu, kappa);
    *logL = velmora::log_likelihood([&lnpdf](double cos_x) { return lnpdf.from_cos(cos_x); }, cos_d.get(), num);
    return chi;
}
