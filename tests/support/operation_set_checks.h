// Checks of a family's operation set and of a fit that ends in the goodness
// of fit, shared by the families whose estimates have closed forms.
#ifndef VELMORA_OPERATION_SET_CHECKS_H
#define VELMORA_OPERATION_SET_CHECKS_H

#include <vector>

#include "fit_checks.h"
#include "test_support.h"
#include "velmora.h"

namespace vtest {

// A family's exported operation set; a null logL is a family without one.
struct Operations {
    double (*dev)(double, double, const gsl_rng *);
    dist_pdf_fn pdf, lnpdf, cdf, sdf;
    dist_int_fn int_fn;
    double (*logL)(double, double);
    FitFn fit;
};

// A value of one of the family's functions at x (and y for the interval)
// against an independent reference, to a relative tolerance.
struct Reference {
    const char *what;  // "pdf", "cdf", "sdf" or "int"
    double x, y, expected, rel_tol;
};
void expect_references(const Operations &ops, double b, double c, const std::vector<Reference> &refs);

// A family whose support is the half-line from 0: below 0 the density and
// the distribution function are 0 and the survival function 1, an interval
// from there counts from 0 and one that ends there is 0; at +infinity the
// density is 0, the log density -infinity, the distribution function 1, the
// survival function 0 and an interval up to it the survival function.
void expect_half_line_support(const Operations &ops, double b, double c);

// A one-parameter family gives the same value for any c, in every operation.
void expect_second_parameter_ignored(const Operations &ops, double x, double y, double b);

// Runs the fit on v (c starts as the untouched sentinel) and checks that its
// result and *logL are bit for bit those of chi_sqr_adapt with the family's
// own functions at the stored estimates.
FitResult fit_and_check_goodness(const Operations &ops, std::vector<double> v);

// The fit of num draws with (b, c): the estimates within the tolerances and a
// chi-square per bin below 3 (near 1 for the right law).
FitResult expect_fit_recovers(const Operations &ops, double b, double c, double b_tol, double c_tol,
                               int num = 20000);

}  // namespace vtest

#endif
