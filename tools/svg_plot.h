// The picture of a fit: a histogram of the sample on the density scale with
// the densities of the best ranked fits over it, and a Q-Q plot of the best.
#ifndef VELMORA_FIT_SVG_PLOT_H
#define VELMORA_FIT_SVG_PLOT_H

#include <string>
#include <vector>

#include "fitting.h"

namespace vfit {

constexpr int kPlotWidth = 960;
constexpr int kPlotHeight = 420;

// Writes the SVG document (kPlotWidth x kPlotHeight pixels) to path; false
// with *error set when the file cannot be written.  rows are the fits as
// fit_families ranks them; none ranked gives the histogram alone.
bool write_plot(const std::string &path, const std::string &title, const std::vector<double> &values,
                const std::vector<FitRow> &rows, std::string *error);

// The p-quantile of a family by bisection on its distribution function,
// bracketed from [lo, hi]; NaN when the function gives no bracket.
double quantile(const Family &f, double b, double c, double p, double lo, double hi);

}  // namespace vfit

#endif
