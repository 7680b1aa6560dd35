// Checks of the binomial and negative binomial operation sets against the
// multiple-precision tables in tests/data (binomial_reference.inc,
// negbinom_reference.inc, each written by the script beside it).
#ifndef VELMORA_DISCRETE_LAW_CHECKS_H
#define VELMORA_DISCRETE_LAW_CHECKS_H

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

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
    dist_int_fn int_fn;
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

// The errors over the admitted rows are reported under the title and stay
// within the bounds, in the units of LawErrors.
struct LawBounds {
    double pdf, lnpdf, cdf, sdf;
};
void expect_law_within(const char *title, const LawRow *rows, std::size_t n, const LawFunctions &f,
                       const std::function<bool(const LawRow &)> &select, const LawBounds &bounds);

// GSL's own incomplete beta function I_x(a, b), or NaN where it reports an
// error (with its error handler off for the call).
double gsl_beta_inc_or_nan(double a, double b, double x);

// Over the admitted rows (the side of the switch where the written formulas
// are kept) the mass, its logarithm and F are those of `written`, bit for
// bit, wherever `written` gives a value (NaN: nothing to compare, as where
// GSL reports an error and the library forms the value itself); the written
// formulas' relative error in the mass and F is reported and stays within
// max_relative.
void expect_written_formulas(const char *title, const LawRow *rows, std::size_t n, const LawFunctions &f,
                             const LawFunctions &written, const std::function<bool(const LawRow &)> &select,
                             double max_relative);

// For every b, c and x of the grids: the mass is a number >= 0, F and the
// survival function lie in [0, 1], the interval probability from x to the
// largest x lies in [0, 1] (to rounding), and at x >= 0 the log mass is not
// NaN.
void expect_probabilities_in_range(const LawFunctions &f, const std::vector<double> &bs,
                                   const std::vector<double> &cs, const std::vector<double> &xs);

// At every row the survival function is 1 - F bit for bit, and between
// neighbouring rows of one (b, c) the interval probability is the difference
// of F.
void expect_tails_from_distribution_function(const LawRow *rows, std::size_t n, const LawFunctions &f);

}  // namespace vtest

#endif
