// The inverse gamma family's likelihood equations and the log moment behind
// its expectation below a threshold.  Internal to the library (not exported);
// kept in a header of their own so that they can be checked directly.
//
// With L the mean of ln x and V the mean of 1/x (H = 1/V the harmonic mean),
// the log-likelihood per value is  c ln b - lnGamma(c) - (c + 1) L - b V.
#ifndef VELMORA_INTERNAL_INVGAMMA_EQUATIONS_H
#define VELMORA_INTERNAL_INVGAMMA_EQUATIONS_H

#include <cmath>

#include "gsl_screened.h"
#include "numeric_support.h"

namespace velmora {

// The shape equation after b = c H has been put in, and its derivative in c:
//   fx = ln(c H) - psi(c) - L,  dfx = 1/c - psi'(c).
inline void evalinvgammaML(double L, double H, double c, double *fx, double *dfx) {
    *fx = std::log(c * H) - sf_psi(c) - L;
    *dfx = 1 / c - sf_psi_1(c);
}

// The mode b/(c + 1) held at M: with c = b/M - 1 = g put in, the first and
// second derivatives in b of the log-likelihood per value.
inline void evalinvgammaML_mode(double L, double V, double b, double M, double *fx, double *dfx) {
    const double g = b / M - 1;
    *fx = g / b - V - L / M + std::log(b) / M - sf_psi(g) / M;
    *dfx = -g / mysquare(b) + 2.0 / (b * M) - sf_psi_1(g) / mysquare(M);
}

// The constraint b = c: the first and second derivatives in the common value.
inline void evalinvgammaML_eq_bc(double L, double V, double c, double *fx, double *dfx) {
    *fx = std::log(c) + 1.0 - sf_psi(c) - L - V;
    *dfx = 1 / c - sf_psi_1(c);
}

// The shape equation at a fixed scale b, and its derivative in c.
inline void evalinvgammaML_cond_alt(double L, double b, double c, double *fx, double *dfx) {
    *fx = std::log(b) - sf_psi(c) - L;
    *dfx = -sf_psi_1(c);
}

// 1 + sum_{k >= 1} (-z)^k / k! (a/(a + k))^2: the alternating series of
// z^-a a^2 times the integral from 0 to z of t^(a-1) e^-t ln(z/t) dt.
// Terms are added until one changes the partial sum by at most 2^-23 (a NaN
// change does not stop it), at most 169 of them, so that k! stays finite.
inline double log_moment_series(double a, double z) {
    constexpr int kMaxTerms = 169;
    constexpr double kTol = 1.1920928955078125e-07;  // 2^-23
    double s = 0;
    for (int k = 1; k <= kMaxTerms; ++k) {
        const double t = a / (k + a);
        const double term = pow_int(-z, k) * t * t / sf_fact(static_cast<unsigned>(k));
        const double before = s;
        s += term;
        if (std::fabs(s - before) <= kTol) break;
    }
    return 1.0 + s;
}

// The integral from z = b/x to infinity of t^(c-1) e^-t ln(t/z) dt, as the
// whole integral Gamma(c) (psi(c) - ln z) less the part from 0 to z.
inline double upper_log_moment(double b, double c, double x) {
    const double z = b / x;
    return sf_gamma(c) * (sf_psi_n(0, c) - std::log(z)) + std::pow(z, c) * log_moment_series(c, z) / mysquare(c);
}

}  // namespace velmora

#endif
