// Sorting of samples.  Every sort inside the library orders doubles by one
// total order: the numeric order on numbers, -0.0 before +0.0 (which compare
// equal numerically), and every NaN after every number, so that sorting a
// sample that holds NaN is well defined.  NaN payloads are not kept: the
// key sort of large arrays gives every NaN back as the quiet NaN with all
// significand bits set, the comparison sort of small ones leaves them as
// they were.
#ifndef VELMORA_INTERNAL_SORTING_H
#define VELMORA_INTERNAL_SORTING_H

#include <cstddef>

#include "scratch.h"

namespace velmora {

// Sorts a[0..n-1] ascending in place, NaNs last.
void sort_ascending(double *a, std::size_t n);
// Sorts a[0..n-1] descending in place, NaNs last.
void sort_descending(double *a, std::size_t n);
// A sorted heap copy of data[0..num-1] (ascending, NaNs last); num < 0 counts as 0.
Scratch<double> sorted_copy(const double *data, int num);

// The values that a sorted copy of data[0..n-1] would hold at the positions
// ranks[0..nranks-1] (ascending, each < n; a position may repeat), into
// out[0..nranks-1], without sorting the whole sample: the keys are bucketed
// by boundaries that a subsample of them sets, and only the
// buckets that hold a wanted position are gathered and searched.
void order_statistics(const double *data, std::size_t n, const std::size_t *ranks, std::size_t nranks,
                      double *out);


}  // namespace velmora

#endif
