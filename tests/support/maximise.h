// A generic maximiser for the tests that compare a fit's estimates with the
// maximum of the log-likelihood: golden-section search on an interval, and
// cyclic coordinate ascent with it for two parameters (which converges to
// the maximum of a concave function).
#ifndef VELMORA_TEST_MAXIMISE_H
#define VELMORA_TEST_MAXIMISE_H

#include <functional>

namespace vtest {

// The maximiser of f on [lo, hi] (f unimodal there), to about 1e-12 relative.
double golden_max(const std::function<double(double)> &f, double lo, double hi);

// The maximiser of f(p0, p1) over p0, p1 > 0, starting from (*p0, *p1): each
// round maximises over one coordinate within a factor 4 of its current value,
// then over the other.
void coordinate_max(const std::function<double(double, double)> &f, double *p0, double *p1, int rounds = 300);

}  // namespace vtest

#endif
