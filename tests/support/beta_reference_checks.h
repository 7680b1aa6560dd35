// The beta families against 50-digit reference tables at large shapes
// (tests/internal/data/beta*_reference.txt, written by the scripts beside
// them): every density, log density and distribution function value within a
// bound in units of eps (1 + kappa), kappa the condition number of the value
// in x (for the densities also |ln f|, the size of the exponent), and the
// worst point reported.
#ifndef VELMORA_BETA_REFERENCE_CHECKS_H
#define VELMORA_BETA_REFERENCE_CHECKS_H

#include "velmora.h"

namespace vtest {

// The family's three functions and the derivative of its log density in
// ln x (the condition number of ln f), at shapes (a, b).
struct BetaFamily {
    const char *table;  // file name in tests/internal/data
    dist_pdf_fn pdf, lnpdf, cdf;
    double (*dlnf_dlnx)(double x, double a, double b);
};

// Checks every row of the family's table: the densities within
// density_bound units, the distribution function within cdf_bound units.
void expect_reference_table(const BetaFamily &family, double density_bound, double cdf_bound);

}  // namespace vtest

#endif
