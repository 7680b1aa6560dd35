// The gamma family's shape equations, as its Newton-Raphson fits solve them.
// Internal to the library (not exported); kept in a header of their own so
// that their derivatives can be checked directly.
#ifndef VELMORA_INTERNAL_GAMMA_EQUATIONS_H
#define VELMORA_INTERNAL_GAMMA_EQUATIONS_H

#include <cmath>

#include "gsl_screened.h"
#include "numeric_support.h"

namespace velmora {

// The maximum-likelihood shape equation after b = m/c has been put in:
//   fx = ln c - psi(c) + logterm,  dfx = 1/c - psi'(c) (< 0 for c > 0).
inline void evalgammaML(double logterm, double c, double *fx, double *dfx) {
    *fx = std::log(c) - sf_psi(c) + logterm;
    *dfx = 1 / c - sf_psi_1(c);
}

// Posterior-mode shape equation with the prior 1/(b sqrt(c psi'(c) - 1)) and
// b = m/(1 + c) put in, D = c psi'(c) - 1:
//   fx = ln(1 + c) - psi(c) + logterm - (c psi''(c) + psi'(c)) / (2 D),
// and dfx its exact derivative in c.
inline void evalgammaML_bayes(double logterm, double c, double *fx, double *dfx) {
    const double psi0 = sf_psi(c), psi1 = sf_psi_1(c), psi2 = sf_psi_n(2, c), psi3 = sf_psi_n(3, c);
    const double d = c * psi1 - 1;
    *fx = std::log(1 + c) - psi0 + logterm - 0.5 * (c * psi2 + psi1) / d;
    *dfx = 0.5 * (mysquare(c) * mysquare(psi2) + mysquare(psi1) + 2 * psi2 - c * d * psi3) / mysquare(d) + 1 / (1 + c) -
           psi1;
}

// Shape equation of the reference-prior fit, 1/(b sqrt(psi'(c) - 1/c)), on
// the total log-likelihood of n values with log sum l at the fixed scale B;
// P = psi''(c) + 1/c^2 is the derivative of Q = psi'(c) - 1/c:
//   fx = l - n ln B - n psi(c) - P / (2 Q),
// and dfx its exact derivative in c.
inline void evalgammaML_bayes_ref(double l, double scale, double c, int n, double *fx, double *dfx) {
    const double psi0 = sf_psi(c), psi1 = sf_psi_1(c), psi2 = sf_psi_n(2, c), psi3 = sf_psi_n(3, c);
    const double nd = n;
    const double p = psi2 + 1 / mysquare(c);
    const double q = psi1 - 1 / c;
    *fx = l - nd * std::log(scale) - nd * psi0 - 0.5 * p / q;
    *dfx =
        -(nd * psi1) + 0.5 * mysquare(p) / mysquare(q) + 0.5 * (2 - mycube(c) * psi3) / (mysquare(c) * (c * psi1 - 1));
}

// The shape equation in s, with c = s s + minc kept at or above minc, and its
// derivative in s.
inline void evalgammaML_minc_opt(double logterm, double minc, double s, double *fx, double *dfx) {
    const double c = s * s + minc;
    *fx = std::log(c) - sf_psi(c) + logterm;
    *dfx = (s + s) / c - sf_psi_1(c) * (s + s);
}

}  // namespace velmora

#endif
