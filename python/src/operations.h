// What the Python objects of the families need beyond the registry's entry:
// the interval probability, the expected log-likelihood, the library's own
// _cdf and _sdf and the quantiles in both tails, one row per family.  A further operation of every
// family is one more column here.
#ifndef VELMORA_PYTHON_OPERATIONS_H
#define VELMORA_PYTHON_OPERATIONS_H

#include <cstddef>

#include "families.h"
#include "velmora.h"

namespace vpy {

using IntervalFn = double (*)(double x, double y, double b, double c);
using EntropyFn = double (*)(double b, double c);

struct Operations {
    const char *name;          // the family's prefix, as in the registry
    IntervalFn interval;       // X_int
    EntropyFn logL;            // X_logL (invgamma_ent for the inverse gamma); nullptr when the family has none
    vfit::DensityFn raw_cdf;   // X_cdf and X_sdf as the library exports them
    vfit::DensityFn raw_sdf;
    vfit::DensityFn quantile;        // X_quantile(p, b, c): the smallest x with P(X <= x) >= p
    vfit::DensityFn quantile_upper;  // X_quantile_upper(q, b, c): the x with P(X > x) = q
};

// The row of a registry family; nullptr for an unknown name.
const Operations *operations_of(const char *name);

}  // namespace vpy

#endif
