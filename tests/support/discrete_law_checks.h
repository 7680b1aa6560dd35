// Checks of the binomial and negative binomial operation sets against the
// multiple-precision tables in tests/data (binomial_reference.inc,
// negbinom_reference.inc, each written by the script beside it).
#ifndef VELMORA_DISCRETE_LAW_CHECKS_H
#define VELMORA_DISCRETE_LAW_CHECKS_H

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>

#include "velmora.h"

namespace vtest {

constexpr double kInf = INFINITY;

// One point of a table: the mass at x for the family's (b, c), its
// logarithm, P(X <= x) and P(X > x).
struct LawRow {
    double x, b, c, mass, log_mass, lower, upper;
};

struct LawFunctions {
    dist_pdf_fn pdf, lnpdf, cdf, sdf;
};

// The largest error over a set of points, where it occurs, and its report
// line.
struct Worst {
    double err = 0.0;
    LawRow at{};
    double value = 0.0;
    void note(double e, const LawRow &r, double v) {
        if (e > err || e != e) *this = {e, r, v};
    }
    std::string text(const char *what) const;
};

// The errors of the four functions over the rows that `select` admits, each
// in units of 2^-53:
//   mass and P(X <= x): relative error over (1 + |ln value|), so that a
//     bound holds alike near the mode and in the tails, where the value is
//     the exponential of a large number that carries its own rounding;
//   ln mass: absolute error over (1 + |ln mass|);
//   P(X > x): absolute error (it is 1 - P(X <= x)).
struct LawErrors {
    Worst pdf, lnpdf, cdf, sdf;
    std::size_t rows = 0;
};
LawErrors law_errors(const LawRow *rows, std::size_t n, const LawFunctions &f,
                     const std::function<bool(const LawRow &)> &select);

// Prints the four worst points under a title (the test's report).
void print_law_errors(const char *title, const LawErrors &e);

}  // namespace vtest

#endif
