// The picture of a fit, four panels for the best three ranked fits: the
// histogram with the densities (masses as sticks), the empirical and the
// fitted distribution functions, the Q-Q plot and the P-P plot.
#ifndef VELMORA_FIT_SVG_PLOT_H
#define VELMORA_FIT_SVG_PLOT_H

#include <string>
#include <vector>

#include "fitting.h"

namespace vfit {

constexpr int kPlotWidth = 1000;
constexpr int kPlotHeight = 800;

// Writes the figure (kPlotWidth x kPlotHeight pixels) to path, as SVG, or
// as PNG for a name ending in ".png" (rendered by rsvg-convert); false with
// *error set when the file cannot be written.  rows are the fits as
// fit_families ranks them; none ranked gives the sample alone.  log_scale
// puts the value axes on a log scale (for a sample of positive values).
bool write_plot(const std::string &path, const std::string &title, const std::vector<double> &values,
                const std::vector<FitRow> &rows, bool log_scale, std::string *error);

// Why the plot cannot be written to path (its extension is neither .svg
// nor .png), or nullptr.
const char *plot_format_error(const std::string &path);

// The p-quantile of a family by bisection on its distribution function,
// bracketed from [lo, hi]; NaN when the function gives no bracket.
double quantile(const Family &f, double b, double c, double p, double lo, double hi);

}  // namespace vfit

#endif
