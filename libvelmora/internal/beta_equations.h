// The likelihood equations of the beta families, as their Newton-Raphson fits
// solve them.  Internal to the library (not exported); kept in a header of
// their own so that the equations and their derivatives can be checked
// directly.
//
// For the beta law with shapes (alpha, beta) the mean log-likelihood per datum
// is (alpha - 1) L1 + (beta - 1) L2 - ln B(alpha, beta), L1 and L2 the mean
// logarithms of x and 1 - x; its gradient is
//   (psi(alpha + beta) - psi(alpha) + L1, psi(alpha + beta) - psi(beta) + L2).
// The beta prime law has the same form with L1 - L2 and -L2 (L2 the mean of
// ln(1 + x)), so both share one matrix of derivatives, the Hessian of
// -ln B(alpha, beta).
#ifndef VELMORA_INTERNAL_BETA_EQUATIONS_H
#define VELMORA_INTERNAL_BETA_EQUATIONS_H

#include "gsl_screened.h"

namespace velmora {

// The matrix of both beta families: psi'(alpha + beta) off the diagonal, less
// psi'(alpha) and psi'(beta) on it.
inline void beta_shape_jacobian(double alpha, double beta, double **jac) {
    jac[1][0] = sf_psi_1(alpha + beta);
    jac[0][1] = jac[1][0];
    jac[0][0] = jac[0][1] - sf_psi_1(alpha);
    jac[1][1] = jac[0][1] - sf_psi_1(beta);
}

// Beta: fval = (psi(a + b) + L1 - psi(a), psi(a + b) + L2 - psi(b)) at
// (a, b) = (params[0], params[1]), with L1 the mean of ln x, L2 of ln(1 - x).
inline void evalbetaML(const double *params, double L1, double L2, double *fval, double **jac) {
    const double alpha = params[0], beta = params[1];
    const double psi_sum = sf_psi(alpha + beta);
    fval[0] = psi_sum + L1 - sf_psi(alpha);
    fval[1] = psi_sum + L2 - sf_psi(beta);
    beta_shape_jacobian(alpha, beta, jac);
}

// Beta prime: fval = (psi(a + b) + (L1 - L2) - psi(a), psi(a + b) - L2 -
// psi(b)), with L1 the mean of ln x and L2 the mean of ln(1 + x).
inline void evalbetaprimeML(const double *params, double L1, double L2, double *fval, double **jac) {
    const double alpha = params[0], beta = params[1];
    const double psi_sum = sf_psi(alpha + beta);
    fval[0] = psi_sum + (L1 - L2) - sf_psi(alpha);
    fval[1] = psi_sum - L2 - sf_psi(beta);
    beta_shape_jacobian(alpha, beta, jac);
}

// Symmetric beta (both shapes b): half the derivative in b of the mean
// log-likelihood, fx = psi(2b) - psi(b) + L with L = mean of ln(x - x^2) / 2,
// and its derivative dfx = 2 psi'(2b) - psi'(b).
inline void evalbetasymML(double L, double b, double *fx, double *dfx) {
    *fx = sf_psi(2 * b) - sf_psi(b) + L;
    const double psi1_2b = sf_psi_1(2 * b);
    *dfx = psi1_2b + psi1_2b - sf_psi_1(b);
}

}  // namespace velmora

#endif
