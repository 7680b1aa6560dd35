// Checks shared by the families whose fit solves one likelihood equation in
// the degrees of freedom k by Newton-Raphson (chi, chi-square, inverse
// chi-square).
#ifndef VELMORA_DOF_FAMILY_CHECKS_H
#define VELMORA_DOF_FAMILY_CHECKS_H

#include <vector>

#include "test_support.h"
#include "velmora.h"

namespace vtest {

struct DofFamily {
    double (*dev)(double, double, const gsl_rng *);
    FitFn fit;
    void (*eval)(double a, double k, double *fx, double *dfx);
    dist_pdf_fn pdf, lnpdf;
    dist_int_fn int_fn;
    // The statistic a that the fit hands its evaluator, for a sample.
    double (*statistic)(const std::vector<double> &);
    // fx is this factor times the derivative in k of the mean log-likelihood.
    double score_factor;
    double tol;  // the fit's tolerance on |fx|
};

// At each k: dfx is the centred difference of fx, and fx the score of a
// sample drawn with k_true times the family's factor.
void expect_evaluator_consistent(const DofFamily &f, double k_true, const std::vector<double> &ks);

// The fit of draws with k_true: b within k_tol of it and a root of the
// likelihood equation, c untouched, and the result and logL those of
// chi_sqr_adapt at the fitted k.
void expect_fit_recovers(const DofFamily &f, double k_true, double k_tol);

// The same with a zero among the draws: it is accepted, counted in num and
// left out of the logarithm sum; the log-likelihood is then logL_with_zero
// (the log density at 0 has no support test).
void expect_zero_accepted(const DofFamily &f, double k_true, double k_tol, double logL_with_zero);

}  // namespace vtest

#endif
