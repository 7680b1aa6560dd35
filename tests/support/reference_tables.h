// Tables of high-precision reference values of a family's functions
// (tests/data/<family>_reference.txt, each written by the script beside it),
// and the check of a family against its table.
#ifndef VELMORA_REFERENCE_TABLES_H
#define VELMORA_REFERENCE_TABLES_H

#include <map>
#include <string>
#include <vector>

#include "operation_set_checks.h"

namespace vtest {

// One line of a table: a function ("pdf", "lnpdf", "cdf", "sdf" or "int"),
// its arguments (y only for "int") and the exact value rounded to a double
// (0 or an infinity where it lies beyond the double range).
struct ReferenceRow {
    std::string fn;
    double x, y, b, c, value;
};

// The rows of tests/data/<file>; empty when the file cannot be read.
std::vector<ReferenceRow> read_reference_table(const std::string &file);

// Distance of value from exact in units in the last place of
// max(|exact|, floor); below the normal range in units of the smallest
// subnormal.  Equal infinities are 0 apart; a NaN is infinitely far.
double ulps_from(double value, double exact, double floor);

// Every row of the table against the family's function, in ulps of the
// exact value (of max(|exact|, 1) for the log density): the worst point of
// each function is printed and must lie within bounds[fn].  Every function of
// the table needs a bound.
void expect_reference_table(const std::string &file, const Operations &ops,
                            const std::map<std::string, double> &bounds);

}  // namespace vtest

#endif
