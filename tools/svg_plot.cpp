#include "svg_plot.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vfit {

namespace {

// The best fit solid, the next two dashed, so that curves that coincide still show.
const char *const kColours[] = {"#d62728", "#1f77b4", "#2ca02c"};
const char *const kDashes[] = {"none", "7 5", "2 4"};
constexpr std::size_t kCurves = 3;
constexpr int kCurvePoints = 241;
constexpr int kQQPoints = 200;

std::string xml_text(const std::string &s) {
    std::string q;
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (ch == '&') q += "&amp;";
        else if (ch == '<') q += "&lt;";
        else if (ch == '>') q += "&gt;";
        else if (ch == '"') q += "&quot;";
        else if (c < 0x20 || c >= 0x7f) q += '?';  // keeps the document well-formed whatever the name
        else q += ch;
    }
    return q;
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string label(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", std::fabs(v) < 1e-12 ? 0.0 : v);
    return buf;
}

// Where x lies between a and b (0 at a, 1 at b), in halves so that no
// difference of finite doubles overflows.
double fraction(double x, double a, double b) { return (x / 2 - a / 2) / (b / 2 - a / 2); }

// A step of 1, 2 or 5 times a power of ten giving about `count` ticks.
double tick_step(double lo, double hi, int count) {
    const double range = hi - lo;
    if (std::isinf(range) && std::isfinite(lo) && std::isfinite(hi)) return 2 * tick_step(lo / 2, hi / 2, count);
    if (!(range > 0) || !std::isfinite(range)) return 1.0;
    const double raw = range / count;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    const double m = raw / p;
    return (m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10) * p;
}

// A plotting area: data ranges mapped onto a pixel rectangle.
struct Panel {
    double left, top, width, height;
    double x0, x1, y0, y1;
    double px(double x) const { return left + fraction(x, x0, x1) * width; }
    double py(double y) const { return top + height - fraction(y, y0, y1) * height; }
};

void axes(std::string &svg, const Panel &p, const std::string &xlabel, const std::string &ylabel) {
    svg += "<rect x=\"" + num(p.left) + "\" y=\"" + num(p.top) + "\" width=\"" + num(p.width) + "\" height=\"" +
           num(p.height) + "\" fill=\"none\" stroke=\"#333\"/>\n";
    const double xs = tick_step(p.x0, p.x1, 5), ys = tick_step(p.y0, p.y1, 5);
    for (int i = 0; i < 40; ++i) {
        const double t = (std::ceil(p.x0 / xs) + i) * xs;
        if (!(t <= p.x1 + 1e-9 * xs)) break;
        const double x = p.px(t), y = p.top + p.height;
        svg += "<line x1=\"" + num(x) + "\" y1=\"" + num(y) + "\" x2=\"" + num(x) + "\" y2=\"" + num(y + 5) +
               "\" stroke=\"#333\"/>\n<text x=\"" + num(x) + "\" y=\"" + num(y + 18) +
               "\" text-anchor=\"middle\">" + label(t) + "</text>\n";
    }
    for (int i = 0; i < 40; ++i) {
        const double t = (std::ceil(p.y0 / ys) + i) * ys;
        if (!(t <= p.y1 + 1e-9 * ys)) break;
        const double y = p.py(t);
        svg += "<line x1=\"" + num(p.left - 5) + "\" y1=\"" + num(y) + "\" x2=\"" + num(p.left) + "\" y2=\"" +
               num(y) + "\" stroke=\"#333\"/>\n<text x=\"" + num(p.left - 8) + "\" y=\"" + num(y + 4) +
               "\" text-anchor=\"end\">" + label(t) + "</text>\n";
    }
    svg += "<text x=\"" + num(p.left + p.width / 2) + "\" y=\"" + num(p.top + p.height + 38) +
           "\" text-anchor=\"middle\">" + xml_text(xlabel) + "</text>\n";
    const double yx = p.left - 52, yy = p.top + p.height / 2;
    svg += "<text x=\"" + num(yx) + "\" y=\"" + num(yy) + "\" text-anchor=\"middle\" transform=\"rotate(-90 " +
           num(yx) + " " + num(yy) + ")\">" + xml_text(ylabel) + "</text>\n";
}

// A polyline through the finite points, broken where a value is not finite.
void curve(std::string &svg, const Panel &p, const std::vector<double> &xs, const std::vector<double> &ys,
           const char *colour, const char *dash, const char *clip) {
    std::string points;
    auto flush = [&] {
        if (!points.empty())
            svg += std::string("<polyline fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"2\" stroke-dasharray=\"" +
                   dash + "\" clip-path=\"url(#" + clip + ")\" points=\"" + points + "\"/>\n";
        points.clear();
    };
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (!std::isfinite(ys[i])) {
            flush();
            continue;
        }
        // Values far outside the panel are held just outside it, where the clip hides them.
        const double y = std::max(p.top - 10, std::min(p.top + p.height + 10, p.py(ys[i])));
        points += num(p.px(xs[i])) + "," + num(y) + " ";
    }
    flush();
}

// Whether every value is a whole number small enough for bins of whole widths.
bool whole_numbers(const std::vector<double> &sorted) {
    if (!(std::fabs(sorted.front()) < 0x1p50 && std::fabs(sorted.back()) < 0x1p50)) return false;
    for (double x : sorted)
        if (x != std::floor(x)) return false;
    return true;
}

// The mass a fit on the whole numbers puts in [a, z): exactly over up to
// kMassTerms whole numbers, beyond that from as many evenly spread ones.  The
// loops count with integers: from 2^53 on, adding 1 to a double no longer
// changes it (first + i then rounds to a neighbour, whose mass stands in).
constexpr int kMassTerms = 64;

double bin_mass(const FitRow &r, double a, double z) {
    const double first = std::ceil(a), count = std::ceil(z) - first;
    if (!(count > 0)) return 0.0;
    double m = 0.0;
    if (!(count > kMassTerms)) {
        for (int i = 0; i < static_cast<int>(count); ++i) m += r.family->pdf(first + i, r.b, r.c);
        return m;
    }
    for (int i = 0; i < kMassTerms; ++i)
        m += r.family->pdf(first + std::floor((i + 0.5) * count / kMassTerms), r.b, r.c);
    return m * count / kMassTerms;
}

}  // namespace

double quantile(const Family &f, double b, double c, double p, double lo, double hi) {
    double w = std::max({hi - lo, std::fabs(hi), std::fabs(lo), 1e-300});
    for (int i = 0; i < 1100 && !(f.cdf(lo, b, c) <= p); ++i, w *= 2) {
        if (std::isnan(f.cdf(lo, b, c))) return NAN;
        lo -= w;
    }
    w = std::max({hi - lo, std::fabs(hi), std::fabs(lo), 1e-300});
    for (int i = 0; i < 1100 && !(f.cdf(hi, b, c) >= p); ++i, w *= 2) {
        if (std::isnan(f.cdf(hi, b, c))) return NAN;
        hi += w;
    }
    if (!(f.cdf(lo, b, c) <= p && f.cdf(hi, b, c) >= p)) return NAN;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi) break;
        if (f.cdf(mid, b, c) < p)
            lo = mid;
        else
            hi = mid;
    }
    const double q = 0.5 * (lo + hi);
    if (!f.discrete || !(std::fabs(q) < 0x1p52)) return q;
    // A law on the whole numbers: the smallest k with P(X <= k) >= p.  Its
    // distribution function between whole numbers joins their values, so k
    // is the next whole number up, give or take the last step of the bisection.
    double k = std::ceil(q);
    for (int i = 0; i < 2 && f.cdf(k - 1, b, c) >= p; ++i) k -= 1;
    for (int i = 0; i < 2 && f.cdf(k, b, c) < p; ++i) k += 1;
    return k;
}

bool write_plot(const std::string &path, const std::string &title, const std::vector<double> &values,
                const std::vector<FitRow> &rows, std::string *error) {
    std::vector<double> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    double lo = sorted.front(), hi = sorted.back();
    const bool whole = whole_numbers(sorted);
    // A heavy tail would squeeze the body of the sample into a bin or two:
    // when the extremes lie far beyond the central 99% of the sample, the
    // histogram shows that central part (densities stay those of the whole
    // sample) and says how many values lie outside.
    std::size_t outside = 0;
    if (!whole && n >= 200) {
        const double c0 = sorted[n / 200], c1 = sorted[n - 1 - n / 200];
        const double inner = c1 / 2 - c0 / 2;
        if (inner > 0 && (c0 / 2 - lo / 2 > 2 * inner || hi / 2 - c1 / 2 > 2 * inner)) {
            lo = std::max(lo, c0 - inner / 4);
            hi = std::min(hi, c1 + inner / 4);
            for (double x : sorted) outside += x < lo || x > hi;
        }
    }
    if (!whole && !(hi > lo)) {
        const double pad = std::max(std::fabs(lo) * 0.1, 0.5);
        lo = std::max(lo - pad, -DBL_MAX);
        hi = std::min(hi + pad, DBL_MAX);
    }
    std::vector<const FitRow *> best;
    for (const FitRow &r : rows)
        if (r.ranked && best.size() < kCurves) best.push_back(&r);

    // Histogram on the density scale, bins by the Rice rule.  A sample of
    // whole numbers gets bins of a whole width, centred on whole numbers, so
    // that every bin holds as many of the possible values.
    int nbins = std::max(5, std::min(60, static_cast<int>(std::ceil(2 * std::cbrt(static_cast<double>(n))))));
    if (whole) {
        const double span = hi - lo + 1;  // the whole numbers lo ... hi
        const double width = std::max(1.0, std::ceil(span / nbins));
        nbins = std::max(1, static_cast<int>(std::ceil(span / width)));
        lo -= 0.5;
        hi = lo + nbins * width;
    }
    const double bw = (hi / 2 - lo / 2) / nbins * 2;  // may be infinite for the widest samples: densities 0
    std::vector<double> counts(static_cast<std::size_t>(nbins), 0.0);
    for (double x : sorted) {
        if (x < lo || x > hi) continue;
        const double t = fraction(x, lo, hi) * nbins;
        const int j = t >= 1 ? static_cast<int>(std::min<double>(t, nbins - 1)) : 0;
        counts[static_cast<std::size_t>(j)] += 1;
    }
    double hmax = 0.0;
    for (double &c : counts) {
        c /= n * bw;
        hmax = std::max(hmax, c);
    }
    std::vector<double> grid(kCurvePoints);
    for (int i = 0; i < kCurvePoints; ++i) {
        const double t = static_cast<double>(i) / (kCurvePoints - 1);
        grid[i] = (1 - t) * lo + t * hi;
    }
    std::vector<std::vector<double>> xs, ys;
    double ymax = hmax;
    for (const FitRow *r : best) {
        std::vector<double> x, y;
        if (r->family->discrete) {
            // A probability mass: the density the histogram expects of it,
            // the mass of each bin over its width, as steps.
            for (int j = 0; j < nbins; ++j) {
                const double a = lo + j * bw, z = j + 1 == nbins ? hi : lo + (j + 1) * bw;
                const double v = bin_mass(*r, a, z) / bw;
                x.insert(x.end(), {a, z});
                y.insert(y.end(), {v, v});
            }
        } else {
            x = grid;
            for (double t : grid) y.push_back(r->family->pdf(t, r->b, r->c));
        }
        for (double v : y)
            if (std::isfinite(v)) ymax = std::max(ymax, std::min(v, 2 * hmax));
        xs.push_back(x);
        ys.push_back(y);
    }
    ymax *= 1.05;

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kPlotWidth) + "\" height=\"" +
           std::to_string(kPlotHeight) + "\" viewBox=\"0 0 " + std::to_string(kPlotWidth) + " " +
           std::to_string(kPlotHeight) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"" + std::to_string(kPlotWidth / 2) + "\" y=\"22\" text-anchor=\"middle\" font-size=\"15\">" +
           xml_text(title) + "</text>\n";

    const Panel hist{80, 40, 520, 320, lo, hi, 0.0, ymax > 0 ? ymax : 1.0};
    svg += "<defs><clipPath id=\"hist\"><rect x=\"" + num(hist.left) + "\" y=\"" + num(hist.top) + "\" width=\"" +
           num(hist.width) + "\" height=\"" + num(hist.height) + "\"/></clipPath>";
    const Panel qq0{700, 40, 240, 320, 0, 1, 0, 1};
    svg += "<clipPath id=\"qq\"><rect x=\"" + num(qq0.left) + "\" y=\"" + num(qq0.top) + "\" width=\"" +
           num(qq0.width) + "\" height=\"" + num(qq0.height) + "\"/></clipPath></defs>\n";
    for (int j = 0; j < nbins; ++j) {
        const double x = hist.left + hist.width * j / nbins, y = hist.py(std::min(counts[j], hist.y1));
        svg += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(hist.width / nbins) + "\" height=\"" +
               num(hist.top + hist.height - y) + "\" fill=\"#c8d3e0\" stroke=\"#8497ad\"/>\n";
    }
    for (std::size_t i = 0; i < best.size(); ++i) curve(svg, hist, xs[i], ys[i], kColours[i], kDashes[i], "hist");
    axes(svg, hist, "value", "density");
    // Legend, top right of the histogram, on a pale ground.
    if (!best.empty())
        svg += "<rect x=\"" + num(hist.left + hist.width - 218) + "\" y=\"" + num(hist.top + 4) +
               "\" width=\"212\" height=\"" + num(18 * static_cast<double>(best.size()) + 6) +
               "\" fill=\"white\" fill-opacity=\"0.85\" stroke=\"#bbb\"/>\n";
    for (std::size_t i = 0; i < best.size(); ++i) {
        const double y = hist.top + 16 + 18 * static_cast<double>(i);
        const double x = hist.left + hist.width - 210;
        char aic[48];
        std::snprintf(aic, sizeof aic, "%.6g", best[i]->aic);
        svg += "<line x1=\"" + num(x) + "\" y1=\"" + num(y - 4) + "\" x2=\"" + num(x + 24) + "\" y2=\"" + num(y - 4) +
               "\" stroke=\"" + kColours[i] + "\" stroke-width=\"2\" stroke-dasharray=\"" + kDashes[i] + "\"/>\n<text x=\"" + num(x + 30) + "\" y=\"" +
               num(y) + "\">" + xml_text(best[i]->family->name) + "  AIC = " + aic + "</text>\n";
    }
    if (outside > 0)
        svg += "<text x=\"" + num(hist.left + 8) + "\" y=\"" + num(hist.top + 16) + "\">" + std::to_string(outside) +
               (outside == 1 ? " value lies" : " values lie") + " outside the range shown</text>\n";
    if (best.empty())
        svg += "<text x=\"" + num(hist.left + hist.width / 2) + "\" y=\"" + num(hist.top + 20) +
               "\" text-anchor=\"middle\">no family was ranked</text>\n";

    // Q-Q plot of the best fit: sample quantiles against the fit's.
    if (!best.empty()) {
        const FitRow &r = *best[0];
        const std::size_t m = std::min<std::size_t>(n, kQQPoints);
        std::vector<double> tq, sq;
        for (std::size_t i = 0; i < m; ++i) {
            const double p = (static_cast<double>(i) + 0.5) / static_cast<double>(m);
            const std::size_t at = std::min(n - 1, static_cast<std::size_t>(p * static_cast<double>(n)));
            const double q = quantile(*r.family, r.b, r.c, p, sorted.front(), sorted.back());
            if (!std::isfinite(q)) continue;
            tq.push_back(q);
            sq.push_back(sorted[at]);
        }
        // The axes span the points drawn, not the sample's extremes, which
        // lie beyond the quantiles plotted.
        double a = sorted.front(), z = sorted.back();
        if (!tq.empty()) a = z = tq[0];
        for (double q : tq) a = std::min(a, q), z = std::max(z, q);
        for (double q : sq) a = std::min(a, q), z = std::max(z, q);
        if (!(z > a)) a -= 0.5, z += 0.5;
        const double margin = 0.03 * (z / 2 - a / 2);
        a = std::max(a - margin * 2, -DBL_MAX);
        z = std::min(z + margin * 2, DBL_MAX);
        Panel qq = qq0;
        qq.x0 = qq.y0 = a;
        qq.x1 = qq.y1 = z;
        svg += "<line x1=\"" + num(qq.px(a)) + "\" y1=\"" + num(qq.py(a)) + "\" x2=\"" + num(qq.px(z)) + "\" y2=\"" +
               num(qq.py(z)) + "\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n";
        for (std::size_t i = 0; i < tq.size(); ++i)
            svg += "<circle cx=\"" + num(qq.px(tq[i])) + "\" cy=\"" + num(qq.py(sq[i])) + "\" r=\"2.2\" fill=\"" +
                   kColours[0] + "\" clip-path=\"url(#qq)\"/>\n";
        axes(svg, qq, std::string("quantile of the ") + r.family->name + " fit", "sample quantile");
        svg += "<text x=\"" + num(qq.left + qq.width / 2) + "\" y=\"" + num(qq.top - 8) +
               "\" text-anchor=\"middle\">Q-Q plot, " + xml_text(r.family->name) + "</text>\n";
    }
    svg += "</svg>\n";

    std::FILE *out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        *error = path + ": cannot write the plot: " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(svg.data(), 1, svg.size(), out) == svg.size();
    const int saved = errno;
    if (std::fclose(out) != 0 || !ok) {
        *error = path + ": cannot write the plot: " + std::strerror(ok ? errno : saved);
        return false;
    }
    return true;
}

}  // namespace vfit
