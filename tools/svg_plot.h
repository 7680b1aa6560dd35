// The picture of a fit, four panels for the best three ranked fits: the
// histogram with the densities (masses as sticks), the empirical and the
// fitted distribution functions, the Q-Q plot and the P-P plot.
#ifndef VELMORA_FIT_SVG_PLOT_H
#define VELMORA_FIT_SVG_PLOT_H

#include <cmath>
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

// The parts the tool's pictures are drawn with.
namespace svg {

// Where x lies between a and b (0 at a, 1 at b), in halves so that no
// difference of finite doubles overflows.
inline double fraction(double x, double a, double b) { return (x / 2 - a / 2) / (b / 2 - a / 2); }

// A plotting area: data ranges mapped onto a pixel rectangle, each axis
// linear or logarithmic.  x0 lies at the left, y0 at the bottom; an axis
// with its ends swapped is drawn reversed.
struct Panel {
    double left, top, width, height;
    double x0, x1, y0, y1;
    bool xlog = false, ylog = false;
    static double t(double v, bool log) { return log ? std::log10(v) : v; }
    double px(double x) const { return left + fraction(t(x, xlog), t(x0, xlog), t(x1, xlog)) * width; }
    double py(double y) const { return top + height - fraction(t(y, ylog), t(y0, ylog), t(y1, ylog)) * height; }
};

// Text made safe for an XML document, and numbers as its coordinates and labels give them.
std::string xml_text(const std::string &s);
std::string num(double v);
std::string label(double v);

// The document's opening: its size, a white ground and the title.
std::string document_head(int width, int height, const std::string &title);
// The panel's frame, its ticks (labels that never overlap) and the axis names.
void axes(std::string &svg, const Panel &p, const std::string &xlabel, const std::string &ylabel);
// The clip path, named id, that keeps drawing inside the panel.
std::string clip_rect(const std::string &id, const Panel &p);
// A polyline through the finite points of (xs, ys), broken where a value is not finite.
void curve(std::string &svg, const Panel &p, const std::vector<double> &xs, const std::vector<double> &ys,
           const char *colour, const char *dash, const std::string &clip, const char *cls = nullptr);
// A dot of radius r at (x, y).
void point(std::string &svg, const Panel &p, double x, double y, const char *colour, const std::string &clip,
           double r = 2, const char *cls = nullptr);
// The document written to path: SVG, or PNG for a name ending in ".png";
// false with *error set when it cannot be written.
bool write_picture(const std::string &path, const std::string &svg, std::string *error);

}  // namespace svg

}  // namespace vfit

#endif
