// The samples on which the iterations of the logistic, Weibull and von Mises
// fits are held against the iterations as they are written (ordinary,
// heavy-tailed, tiny and huge parameters, small samples), and the von Mises
// fit's two iterations as written, which no exported function computes.
// Header-only, for the tests of the exported interface and the internal
// tests alike.
#ifndef VELMORA_ITERATION_SAMPLES_H
#define VELMORA_ITERATION_SAMPLES_H

#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "velmora.h"

namespace vtest {

struct NamedSample {
    std::string name;
    std::vector<double> x;
};

// num draws of dev(r), from a generator seeded with seed.
inline std::vector<double> drawn(int num, unsigned long seed, const std::function<double(gsl_rng *)> &dev) {
    gsl_rng *r = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(r, seed);
    std::vector<double> v(static_cast<std::size_t>(num));
    for (double &x : v) x = dev(r);
    gsl_rng_free(r);
    return v;
}

// (The fits' tolerances are absolute: at scales far beyond 10^3 for the
// logistic and 10^5 for the Weibull law, and at concentrations beyond about
// 150 for the von Mises law, the rounding of the equations or of the steps
// exceeds them, and whether and when an iteration stops is a matter of
// rounding alone, in the written iteration as in any other: there the
// written von Mises fit changes its answer for a third of the samples when
// their order is reversed.)
inline std::vector<NamedSample> logistic_samples() {
    auto law = [](double mu, double s) { return [=](gsl_rng *r) { return mu + gsl_ran_logistic(r, s); }; };
    return {
        {"ordinary", drawn(3000, 1, law(1.0, 0.5))},
        {"heavy-tailed (Student t, 2 degrees)", drawn(3000, 2, [](gsl_rng *r) { return 3 + 1.5 * gsl_ran_tdist(r, 2); })},
        {"tiny scale", drawn(3000, 3, law(3e-12, 1e-12))},
        {"large scale", drawn(3000, 4, law(5e3, 1e3))},
        {"twelve values", drawn(12, 5, law(-4.0, 2.0))},
    };
}

inline std::vector<NamedSample> weibull_samples() {
    auto law = [](double lambda, double k) { return [=](gsl_rng *r) { return gsl_ran_weibull(r, lambda, k); }; };
    std::vector<double> zeros = drawn(3000, 16, law(2.0, 1.7));
    zeros[7] = zeros[100] = zeros[2999] = 0.0;
    return {
        {"ordinary", drawn(3000, 11, law(2.0, 1.7))},
        {"heavy-tailed (shape 0.35)", drawn(3000, 12, law(1.0, 0.35))},
        {"tiny scale", drawn(3000, 13, law(1e-200, 2.5))},
        {"large scale", drawn(3000, 14, law(1e5, 1.2))},
        // The sums of x^k overflow at the quantile start.
        {"huge shape", drawn(100, 1, law(3e5, 3800))},
        {"with zeros", zeros},
        {"ten values", drawn(10, 17, law(5.0, 3.0))},
    };
}

inline std::vector<NamedSample> vonmises_samples() {
    auto law = [](double mu, double kappa) { return [=](gsl_rng *r) { return vonmises_dev(mu, kappa, r); }; };
    return {
        {"ordinary", drawn(3000, 21, law(2.0, 3.0))},
        {"nearly uniform", drawn(3000, 22, law(4.0, 0.05))},
        {"tiny concentration", drawn(3000, 23, law(3.0, 1e-3))},
        {"large concentration", drawn(2000, 24, law(1.0, 100.0))},
        // I0 overflows: the concentration's steps run out.
        {"huge concentration", drawn(2000, 27, law(1.0, 2e4))},
        // Angles on both sides of 0: the arithmetic mean lies near pi.
        {"around 0", drawn(2000, 25, law(0.02, 2.0))},
        {"seven values", drawn(7, 26, law(5.0, 4.0))},
    };
}

// The von Mises fit's iterations on x as they are written: the direction by
// Newton's method on sum sin(x_i - mu) from the arithmetic mean, every sum
// over the data in order, turned round by pi where it ends on the
// antipode; the concentration from evalvonmisesML_EHP.
struct WrittenVonMises {
    double mu, kappa;
    int direction_steps, concentration_steps;
};

inline WrittenVonMises written_vonmises(const std::vector<double> &x) {
    constexpr double kPi = 3.141592653589793, kTwoPi = 6.283185307179586;
    const int n = static_cast<int>(x.size());
    double sum = 0, C = 0, S = 0;
    for (double v : x) {
        sum += v;
        C += std::cos(v);
        S += std::sin(v);
    }
    auto sums = [&](double mu, double *sin_sum, double *cos_sum) {
        *sin_sum = *cos_sum = 0;
        for (double v : x) {
            *sin_sum += std::sin(v - mu);
            *cos_sum += std::cos(v - mu);
        }
    };
    WrittenVonMises w;
    double mu = sum / n, fs, fc;
    int j = 0;
    for (; j < 1000; ++j) {
        sums(mu, &fs, &fc);
        const double step = fs / -fc;
        if (j > 3 && (std::fabs(fs) < 1e-11 || std::fabs(step) < 1e-11)) break;
        mu = mu - step;
    }
    w.direction_steps = j;
    sums(mu, &fs, &fc);
    if (fc < 0) mu += kPi;
    while (mu < 0) mu += kTwoPi;
    while (mu > kTwoPi) mu -= kTwoPi;
    w.mu = mu;

    const double R = std::sqrt(S * S + C * C);
    double T;
    sums(mu, &fs, &T);
    if (T < 0) T += kPi;
    const double A = T / n;
    const double kappa0 = A < 0.53   ? 2 * A + A * A * A + 5 * (A * ((A * A) * (A * A))) / 6
                          : A < 0.85 ? 0.43 / (1 - A) + (1.39 * A - 0.4)
                                     : 1 / (A * A * A - 4 * (A * A) + 3 * A);
    double kappa = kappa0;
    for (j = 0; j < 1000; ++j) {
        double f, df;
        evalvonmisesML_EHP(R, kappa, n, &f, &df);
        const double step = f / df;
        if (j > 3 && (std::fabs(f) < 1e-11 || std::fabs(step) < 1e-11)) break;
        kappa = kappa - step;
        if (kappa < 2.220446049250313e-16) kappa = 2.220446049250313e-16;
    }
    w.concentration_steps = j;
    w.kappa = j == 1000 ? kappa0 : kappa;
    return w;
}

}  // namespace vtest

#endif
