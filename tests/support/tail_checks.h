// The tails X_P, X_Q and quantiles X_quantile, X_quantile_upper of every
// family (von Mises apart), and their reference tables
// (tests/data/tails/<family>.txt, written by tests/data/tails_reference.py).
#ifndef VELMORA_TAIL_CHECKS_H
#define VELMORA_TAIL_CHECKS_H

#include <ostream>
#include <string>
#include <vector>

#include "velmora.h"

namespace vtest {

// One reference point: the exact double arguments, the two tails, their
// condition numbers (ulps of the tail per ulp of every argument that
// matters) and x times the density (0 for the discrete families), from
// which the condition number of each tail in x alone follows.
struct TailRow {
    double b, c, x, P, Q, kP, kQ, xf;
};

// One family: its four functions, the table it is checked against (the
// Rice family's is the normal one), whether it is discrete, parameters in
// range and out of range, and the ends of the support at the valid ones.
struct TailFamily {
    const char *name;
    dist_pdf_fn P, Q, quantile, quantile_upper;
    const char *table;
    bool discrete;
    double b, c, bad_b, bad_c, lo, hi;
};

extern const std::vector<TailFamily> kTailFamilies;

// Whether a family's tails are built on the regularised incomplete beta
// function with its prefactor taken as the exponential of a sum of
// logarithms (the beta prime law's; the beta, symmetric beta, binomial and
// negative binomial tails carry that exponent in double-double).
bool on_incomplete_beta(const TailFamily &f);

// The continuous and the discrete ones among them.
std::vector<TailFamily> tail_families(bool discrete);

// A family prints as its name in test reports.
inline void PrintTo(const TailFamily &f, std::ostream *os) { *os << f.name; }

// The rows of a family's table (empty if the file cannot be read).
const std::vector<TailRow> &tail_table(const std::string &table);

// Distance from exact in units in the last place of exact (below the
// normal range, in units of the smallest subnormal); infinite for a NaN.
double ulps(double value, double exact);

}  // namespace vtest

#endif
