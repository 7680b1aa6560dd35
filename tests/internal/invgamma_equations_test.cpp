// The inverse gamma family's likelihood equations and its log moment series.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "../support/test_support.h"
#include "invgamma_equations.h"

using vtest::simpson;

namespace {

// Mean log-likelihood per value for mean log L and mean reciprocal V.
double loglik(double L, double V, double b, double c) {
    return c * std::log(b) - std::lgamma(c) - (c + 1) * L - b * V;
}

double centred(const std::function<double(double)> &f, double x, double h) { return (f(x + h) - f(x - h)) / (2 * h); }

}  // namespace

TEST(InvgammaEquations, LogMomentSeriesAgreesWithItsIntegral) {
    // z^-a a^2 times the integral from 0 to z of t^(a-1) e^-t ln(z/t) dt,
    // after t = z exp(-a s): the integral over s > 0 of s e^-s exp(-z e^(-s/a)).
    for (double a : {0.5, 1.0, 2.5, 6.0})
        for (double z : {0.0, 0.3, 1.7, 5.0}) {
            auto f = [&](double s) { return s * std::exp(-s) * std::exp(-z * std::exp(-s / a)); };
            const double ref = simpson(f, 0, 60, 60000);
            EXPECT_NEAR(velmora::log_moment_series(a, z), ref, 1e-6) << a << " " << z;
        }
    // z = 0: one term, exactly 1.
    EXPECT_EQ(velmora::log_moment_series(2.0, 0.0), 1.0);
    // Far beyond its range the terms overflow; the loop still ends.
    EXPECT_FALSE(std::isfinite(velmora::log_moment_series(2.0, 1e6)));
}

TEST(InvgammaEquations, UpperLogMomentIsItsIntegral) {
    const double b = 2.0, x = 0.8, z = b / x;
    for (double c : {0.7, 3.0}) {
        auto f = [&](double t) { return std::pow(t, c - 1) * std::exp(-t) * std::log(t / z); };
        const double ref = simpson(f, z, z + 80, 160000);
        // The series stops at a change of 2^-23, which z^c/c^2 scales: an absolute bound.
        EXPECT_NEAR(velmora::upper_log_moment(b, c, x), ref, 1e-6) << c;
    }
}

TEST(InvgammaEquations, DerivativesOfTheLogLikelihood) {
    const double L = 0.3, V = 0.9, M = 0.4;
    const double h = 1e-5;
    double fx, dfx, f2, d2;
    for (double c : {0.8, 2.5, 9.0}) {
        // The shape equation after b = c H, and at a fixed scale.
        const double H = 1 / V, b = 1.3;
        velmora::evalinvgammaML(L, H, c, &fx, &dfx);
        EXPECT_NEAR(fx, centred([&](double s) { return loglik(L, V, s * H, s); }, c, h), 1e-8);
        velmora::evalinvgammaML_cond_alt(L, b, c, &fx, &dfx);
        EXPECT_NEAR(fx, centred([&](double s) { return loglik(L, V, b, s); }, c, h), 1e-8);
        EXPECT_NEAR(dfx, centred([&](double s) { velmora::evalinvgammaML_cond_alt(L, b, s, &f2, &d2); return f2; }, c, h), 1e-6);
        // b = c.
        velmora::evalinvgammaML_eq_bc(L, V, c, &fx, &dfx);
        EXPECT_NEAR(fx, centred([&](double s) { return loglik(L, V, s, s); }, c, h), 1e-8);
        EXPECT_NEAR(dfx, centred([&](double s) { velmora::evalinvgammaML_eq_bc(L, V, s, &f2, &d2); return f2; }, c, h), 1e-6);
        // The mode b/(c + 1) = M, as a function of b.
        const double bm = M * (c + 1);
        velmora::evalinvgammaML_mode(L, V, bm, M, &fx, &dfx);
        EXPECT_NEAR(fx, centred([&](double s) { return loglik(L, V, s, s / M - 1); }, bm, h), 1e-7);
        EXPECT_NEAR(dfx, centred([&](double s) { velmora::evalinvgammaML_mode(L, V, s, M, &f2, &d2); return f2; }, bm, h),
                    1e-5 * std::fabs(dfx));
    }
}
