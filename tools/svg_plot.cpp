#include "svg_plot.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cctype>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace vfit {

namespace svg {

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

// The width of a tick label in pixels at the figure's font size: at most
// this much per character.
constexpr double kCharWidth = 7.0;
constexpr double kLineHeight = 14.0;

// The ticks of an axis from a to z: 1, 2 or 5 times powers of ten (on a
// log axis spanning a decade or more, powers of ten), thinned until no two
// labels overlap along the axis (`extent` gives a label's size in pixels
// along it).
template <class Pixel, class Extent>
std::vector<double> ticks(double a, double z, bool log, Pixel pixel, Extent extent) {
    std::vector<double> t;
    for (int count = 6; count >= 1; --count) {
        t.clear();
        if (log && z / a >= 10) {
            const double d0 = std::ceil(std::log10(a) - 1e-9), d1 = std::floor(std::log10(z) + 1e-9);
            const double every = std::max(1.0, std::ceil((d1 - d0 + 1) / count));
            for (double d = d0; d <= d1 && t.size() < 40; d += every) t.push_back(std::pow(10.0, d));
        } else {
            const double step = tick_step(a, z, count);
            for (int i = 0; i < 40; ++i) {
                const double v = (std::ceil(a / step) + i) * step;
                if (!(v <= z + 1e-9 * step)) break;
                if (!log || v > 0) t.push_back(v);
            }
        }
        bool clear = true;
        for (std::size_t i = 1; i < t.size(); ++i)
            if (std::fabs(pixel(t[i]) - pixel(t[i - 1])) < (extent(t[i]) + extent(t[i - 1])) / 2 + 6) clear = false;
        if (clear) break;
    }
    return t;
}

void axes(std::string &svg, const Panel &p, const std::string &xlabel, const std::string &ylabel) {
    svg += "<rect x=\"" + num(p.left) + "\" y=\"" + num(p.top) + "\" width=\"" + num(p.width) + "\" height=\"" +
           num(p.height) + "\" fill=\"none\" stroke=\"#333\"/>\n";
    // An axis may run either way (x0 > x1 draws it reversed); its ticks run upward.
    const std::vector<double> xt = ticks(
        std::min(p.x0, p.x1), std::max(p.x0, p.x1), p.xlog, [&](double v) { return p.px(v); },
        [](double v) { return kCharWidth * static_cast<double>(label(v).size()); });
    for (double v : xt) {
        const double x = p.px(v), y = p.top + p.height;
        svg += "<line x1=\"" + num(x) + "\" y1=\"" + num(y) + "\" x2=\"" + num(x) + "\" y2=\"" + num(y + 5) +
               "\" stroke=\"#333\"/>\n<text class=\"xtick\" x=\"" + num(x) + "\" y=\"" + num(y + 18) +
               "\" text-anchor=\"middle\">" + label(v) + "</text>\n";
    }
    const std::vector<double> yt = ticks(
        std::min(p.y0, p.y1), std::max(p.y0, p.y1), p.ylog, [&](double v) { return p.py(v); }, [](double) { return kLineHeight; });
    for (double v : yt) {
        const double y = p.py(v);
        svg += "<line x1=\"" + num(p.left - 5) + "\" y1=\"" + num(y) + "\" x2=\"" + num(p.left) + "\" y2=\"" +
               num(y) + "\" stroke=\"#333\"/>\n<text class=\"ytick\" x=\"" + num(p.left - 8) + "\" y=\"" +
               num(y + 4) + "\" text-anchor=\"end\">" + label(v) + "</text>\n";
    }
    svg += "<text x=\"" + num(p.left + p.width / 2) + "\" y=\"" + num(p.top + p.height + 38) +
           "\" text-anchor=\"middle\">" + xml_text(xlabel) + "</text>\n";
    const double yx = p.left - 58, yy = p.top + p.height / 2;
    svg += "<text x=\"" + num(yx) + "\" y=\"" + num(yy) + "\" text-anchor=\"middle\" transform=\"rotate(-90 " +
           num(yx) + " " + num(yy) + ")\">" + xml_text(ylabel) + "</text>\n";
}

// A polyline through the finite points, broken where a value is not finite.
void curve(std::string &svg, const Panel &p, const std::vector<double> &xs, const std::vector<double> &ys,
           const char *colour, const char *dash, const std::string &clip, const char *cls) {
    std::string points;
    const std::string attr = cls == nullptr ? std::string() : std::string(" class=\"") + cls + "\"";
    auto flush = [&] {
        if (!points.empty())
            svg += "<polyline" + attr + std::string(" fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"2\" stroke-dasharray=\"" +
                   dash + "\" clip-path=\"url(#" + clip + ")\" points=\"" + points + "\"/>\n";
        points.clear();
    };
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (!std::isfinite(ys[i]) || (p.ylog && !(ys[i] > 0)) || (p.xlog && !(xs[i] > 0))) {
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

}  // namespace svg

using namespace svg;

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

namespace svg {

// The indices of the sorted sample that a panel draws: all of them up to
// kAllPoints; beyond, the lowest and highest 1 % (and at least
// kEndPoints at each end) and kQQPoints evenly spread over the middle.
constexpr std::size_t kAllPoints = 400, kEndPoints = 20;

std::vector<std::size_t> drawn_points(std::size_t n) {
    std::vector<std::size_t> at;
    if (n <= kAllPoints) {
        for (std::size_t i = 0; i < n; ++i) at.push_back(i);
        return at;
    }
    const std::size_t end = std::max(kEndPoints, (n + 99) / 100);
    for (std::size_t i = 0; i < end; ++i) at.push_back(i);
    const std::size_t middle = n - 2 * end;
    for (int j = 0; j < kQQPoints; ++j) {
        const std::size_t i = end + static_cast<std::size_t>((j + 0.5) * static_cast<double>(middle) / kQQPoints);
        if (i > at.back()) at.push_back(i);
    }
    for (std::size_t i = n - end; i < n; ++i)
        if (i > at.back()) at.push_back(i);
    return at;
}

std::string clip_rect(const std::string &id, const Panel &p) {
    return "<clipPath id=\"" + id + "\"><rect x=\"" + num(p.left - 3) + "\" y=\"" + num(p.top - 3) +
           "\" width=\"" + num(p.width + 6) + "\" height=\"" + num(p.height + 6) + "\"/></clipPath>";
}

void heading(std::string &svg, const Panel &p, const std::string &text) {
    svg += "<text class=\"panel\" x=\"" + num(p.left + p.width / 2) + "\" y=\"" + num(p.top - 8) +
           "\" text-anchor=\"middle\" font-weight=\"bold\">" + xml_text(text) + "</text>\n";
}

void point(std::string &svg, const Panel &p, double x, double y, const char *colour, const std::string &clip,
           double r, const char *cls) {
    if (cls != nullptr) svg += std::string("<circle class=\"") + cls + "\"";
    else svg += "<circle";
    svg += " cx=\"" + num(p.px(x)) + "\" cy=\"" + num(p.py(y)) + "\" r=\"" + label(r) + "\" fill=\"" + colour +
           "\" clip-path=\"url(#" + clip + ")\"/>\n";
}

// A range with room around it; on a log axis by factors.
void pad(double *a, double *z, bool log) {
    if (log) {
        const double f = std::pow(*z / *a, 0.03);
        *a /= f > 1 ? f : 2;
        *z *= f > 1 ? f : 2;
        return;
    }
    if (!(*z > *a)) {
        const double w = std::max(std::fabs(*a) * 0.1, 0.5);
        *a = std::max(*a - w, -DBL_MAX);
        *z = std::min(*z + w, DBL_MAX);
        return;
    }
    const double m = 0.04 * (*z / 2 - *a / 2);
    *a = std::max(*a - 2 * m, -DBL_MAX);
    *z = std::min(*z + 2 * m, DBL_MAX);
}

bool write_file(const std::string &path, const std::string &data, std::string *error) {
    std::FILE *out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        *error = path + ": cannot write the plot: " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    const int saved = errno;
    if (std::fclose(out) != 0 || !ok) {
        *error = path + ": cannot write the plot: " + std::strerror(ok ? errno : saved);
        return false;
    }
    return true;
}

bool ends_with(const std::string &s, const char *end) {
    const std::size_t n = std::strlen(end);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != end[i]) return false;
    return true;
}

// PNG: the SVG rendered by rsvg-convert (Debian's librsvg2-bin), from a
// file of its own beside the target.
bool write_png(const std::string &path, const std::string &svg, std::string *error) {
    std::string tmp = path + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) {
        *error = path + ": cannot write the plot: " + std::strerror(errno);
        return false;
    }
    close(fd);
    if (!write_file(tmp, svg, error)) {
        unlink(tmp.c_str());
        return false;
    }
    std::vector<std::string> args = {"rsvg-convert", "--format", "png", "--output", path, tmp};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    const int rc = posix_spawnp(&pid, "rsvg-convert", nullptr, nullptr, argv.data(), environ);
    int status = 0;
    if (rc == 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    unlink(tmp.c_str());
    if (rc != 0) {
        *error = path + ": cannot write the plot: rsvg-convert (librsvg2-bin) is needed for PNG: " + std::strerror(rc);
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = path + ": cannot write the plot: rsvg-convert failed";
        return false;
    }
    return true;
}

std::string document_head(int width, int height, const std::string &title) {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg += "<text x=\"" + std::to_string(width / 2) + "\" y=\"22\" text-anchor=\"middle\" font-size=\"15\">" +
           xml_text(title) + "</text>\n";
    return svg;
}

bool write_picture(const std::string &path, const std::string &svg, std::string *error) {
    if (ends_with(path, ".png")) return write_png(path, svg, error);
    return write_file(path, svg, error);
}

}  // namespace svg

const char *plot_format_error(const std::string &path) {
    if (ends_with(path, ".svg") || ends_with(path, ".png")) return nullptr;
    return "the plot's file name must end in .svg or .png";
}

bool write_plot(const std::string &path, const std::string &title, const std::vector<double> &values,
                const std::vector<FitRow> &rows, bool log_scale, std::string *error) {
    std::vector<double> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const bool log = log_scale && sorted.front() > 0;
    double lo = sorted.front(), hi = sorted.back();
    const bool whole = !log && whole_numbers(sorted);
    // A heavy tail would squeeze the body of the sample into a bar or two
    // of the histogram: when the extremes lie far beyond the central 99% of
    // the sample, the histogram shows that central part (densities stay
    // those of the whole sample) and says how many values lie outside; the
    // other panels show every value.
    std::size_t outside = 0;
    if (!whole && !log && n >= 200) {
        const double c0 = sorted[n / 200], c1 = sorted[n - 1 - n / 200];
        const double inner = c1 / 2 - c0 / 2;
        if (inner > 0 && (c0 / 2 - lo / 2 > 2 * inner || hi / 2 - c1 / 2 > 2 * inner)) {
            lo = std::max(lo, c0 - inner / 4);
            hi = std::min(hi, c1 + inner / 4);
            for (double x : sorted) outside += x < lo || x > hi;
        }
    }
    if (!whole && !(hi > lo)) pad(&lo, &hi, log);
    std::vector<const FitRow *> best;
    for (const FitRow &r : rows)
        if (r.ranked && best.size() < kCurves) best.push_back(&r);

    // Histogram on the density scale, bins by the Rice rule (of equal
    // width in ln x on a log axis).  A sample of whole numbers gets bins of
    // a whole width, centred on whole numbers, so that every bin holds as
    // many of the possible values.
    int nbins = std::max(5, std::min(60, static_cast<int>(std::ceil(2 * std::cbrt(static_cast<double>(n))))));
    if (whole) {
        const double span = hi - lo + 1;  // the whole numbers lo ... hi
        const double width = std::max(1.0, std::ceil(span / nbins));
        nbins = std::max(1, static_cast<int>(std::ceil(span / width)));
        lo -= 0.5;
        hi = lo + nbins * width;
    }
    auto edge = [&](int j) {
        if (j >= nbins) return hi;
        const double t = static_cast<double>(j) / nbins;
        return log ? lo * std::pow(hi / lo, t) : lo + (hi / 2 - lo / 2) * 2 * t;
    };
    std::vector<double> counts(static_cast<std::size_t>(nbins), 0.0);
    for (double x : sorted) {
        if (x < lo || x > hi) continue;
        const double t = (log ? std::log(x / lo) / std::log(hi / lo) : fraction(x, lo, hi)) * nbins;
        const int j = t >= 1 ? static_cast<int>(std::min<double>(t, nbins - 1)) : 0;
        counts[static_cast<std::size_t>(j)] += 1;
    }
    double hmax = 0.0;
    for (int j = 0; j < nbins; ++j) {
        double &c = counts[static_cast<std::size_t>(j)];
        const double w = edge(j + 1) - edge(j);
        c = w > 0 ? c / (static_cast<double>(n) * w) : 0.0;
        hmax = std::max(hmax, c);
    }
    const double bw = (hi / 2 - lo / 2) / nbins * 2;  // for whole numbers; may be infinite for the widest samples
    std::vector<double> grid(kCurvePoints);
    for (int i = 0; i < kCurvePoints; ++i) {
        const double t = static_cast<double>(i) / (kCurvePoints - 1);
        grid[i] = log ? lo * std::pow(hi / lo, t) : (1 - t) * lo + t * hi;
    }

    constexpr int kWidth = kPlotWidth, kHeight = kPlotHeight;
    std::string svg = document_head(kWidth, kHeight, title);
    // The legend, above the panels and outside them all.
    for (std::size_t i = 0; i < best.size(); ++i) {
        const double x = 80 + 300 * static_cast<double>(i), y = 46;
        char aic[48];
        std::snprintf(aic, sizeof aic, "%.6g", best[i]->aic);
        svg += "<g class=\"legend\"><line x1=\"" + num(x) + "\" y1=\"" + num(y - 4) + "\" x2=\"" + num(x + 24) +
               "\" y2=\"" + num(y - 4) + "\" stroke=\"" + kColours[i] + "\" stroke-width=\"2\" stroke-dasharray=\"" +
               kDashes[i] + "\"/><text x=\"" + num(x + 30) + "\" y=\"" + num(y) + "\">" +
               xml_text(best[i]->family->name) + "  AIC = " + aic + "</text></g>\n";
    }
    if (best.empty())
        svg += "<text x=\"" + std::to_string(kWidth / 2) + "\" y=\"46\" text-anchor=\"middle\">no family was ranked</text>\n";

    const double L0 = 90, L1 = 590, T0 = 90, T1 = 470, W = 380, H = 270;
    Panel hist{L0, T0, W, H, lo, hi, 0.0, 1.0};
    hist.xlog = log;
    Panel cdf{L1, T0, W, H, 0, 1, 0, 1};
    Panel qq{L0, T1, W, H, 0, 1, 0, 1};
    Panel pp{L1, T1, W, H, 0, 1, 0, 1};
    svg += "<defs>" + clip_rect("hist", hist) + clip_rect("cdf", cdf) + clip_rect("qq", qq) + clip_rect("pp", pp) +
           "</defs>\n";

    // 1. The histogram with the densities (masses as sticks).
    std::vector<std::vector<double>> xs, ys;
    std::vector<bool> sticks;
    double ymax = hmax;
    for (const FitRow *r : best) {
        std::vector<double> x, y;
        const bool stick = r->family->discrete && whole && bw == 1;
        if (r->family->discrete && whole && !stick) {
            // A probability mass over bins wider than 1: the mass of each bin over its width, as steps.
            for (int j = 0; j < nbins; ++j) {
                const double a = lo + j * bw, z = j + 1 == nbins ? hi : lo + (j + 1) * bw;
                const double v = bin_mass(*r, a, z) / bw;
                x.insert(x.end(), {a, z});
                y.insert(y.end(), {v, v});
            }
        } else if (stick) {
            for (int j = 0; j < nbins; ++j) {
                x.push_back(lo + 0.5 + j);
                y.push_back(r->family->pdf(lo + 0.5 + j, r->b, r->c));
            }
        } else {
            x = grid;
            for (double t : grid) y.push_back(r->family->pdf(t, r->b, r->c));
        }
        for (double v : y)
            if (std::isfinite(v)) ymax = std::max(ymax, std::min(v, 2 * hmax));
        xs.push_back(x);
        ys.push_back(y);
        sticks.push_back(stick);
    }
    hist.y1 = ymax > 0 ? ymax * 1.05 : 1.0;
    for (int j = 0; j < nbins; ++j) {
        const double x0 = hist.px(edge(j)), x1 = hist.px(edge(j + 1));
        const double y = hist.py(std::min(counts[static_cast<std::size_t>(j)], hist.y1));
        svg += "<rect x=\"" + num(x0) + "\" y=\"" + num(y) + "\" width=\"" + num(x1 - x0) + "\" height=\"" +
               num(hist.top + hist.height - y) + "\" fill=\"#c8d3e0\" stroke=\"#8497ad\"/>\n";
    }
    for (std::size_t i = 0; i < best.size(); ++i) {
        if (!sticks[i]) {
            curve(svg, hist, xs[i], ys[i], kColours[i], kDashes[i], "hist");
            continue;
        }
        // Sticks side by side when several fits share a whole number.
        const double shift = (static_cast<double>(i) - 0.5 * (static_cast<double>(best.size()) - 1)) * 3;
        for (std::size_t j = 0; j < xs[i].size(); ++j) {
            if (!std::isfinite(ys[i][j])) continue;
            const double x = hist.px(xs[i][j]) + shift;
            svg += "<line class=\"stick\" x1=\"" + num(x) + "\" y1=\"" + num(hist.py(0)) + "\" x2=\"" + num(x) +
                   "\" y2=\"" + num(std::max(hist.top, hist.py(ys[i][j]))) + "\" stroke=\"" + kColours[i] +
                   "\" stroke-width=\"2\" clip-path=\"url(#hist)\"/>\n";
        }
    }
    axes(svg, hist, "value", whole && bw == 1 ? "proportion, probability" : "density");
    heading(svg, hist, "histogram and densities");
    if (outside > 0)
        svg += "<text x=\"" + num(hist.left + 8) + "\" y=\"" + num(hist.top + 16) + "\">" + std::to_string(outside) +
               (outside == 1 ? " value lies" : " values lie") + " outside the range shown</text>\n";

    // The value axis of the other panels spans the whole sample.
    double a = sorted.front(), z = sorted.back();
    if (whole) a -= 0.5, z += 0.5;
    pad(&a, &z, log);
    const std::vector<std::size_t> at = drawn_points(n);
    const double nn = static_cast<double>(n);

    // 2. The empirical distribution function (steps) with the fitted ones.
    cdf.x0 = a;
    cdf.x1 = z;
    cdf.xlog = log;
    cdf.y0 = 0;
    cdf.y1 = 1;
    {
        std::vector<double> ex{a}, ey{0};
        for (std::size_t i : at) {
            ex.insert(ex.end(), {sorted[i], sorted[i]});
            ey.insert(ey.end(), {static_cast<double>(i) / nn, (static_cast<double>(i) + 1) / nn});
        }
        ex.push_back(z);
        ey.push_back(1);
        curve(svg, cdf, ex, ey, "#555", "none", "cdf");
    }
    for (std::size_t i = 0; i < best.size(); ++i) {
        const FitRow &r = *best[i];
        std::vector<double> x, y;
        if (r.family->discrete && whole && z - a <= 2 * kCurvePoints) {
            for (double k = std::ceil(a); k <= z; k += 1) {
                const double F = r.family->cdf(k, r.b, r.c);
                x.insert(x.end(), {k, std::min(k + 1, z)});
                y.insert(y.end(), {F, F});
            }
        } else {
            for (int j = 0; j < kCurvePoints; ++j) {
                const double t = static_cast<double>(j) / (kCurvePoints - 1);
                const double v = log ? a * std::pow(z / a, t) : (1 - t) * a + t * z;
                x.push_back(v);
                y.push_back(r.family->cdf(v, r.b, r.c));
            }
        }
        curve(svg, cdf, x, y, kColours[i], kDashes[i], "cdf");
    }
    axes(svg, cdf, "value", "distribution function");
    heading(svg, cdf, "empirical and fitted distribution functions");

    // 3. The Q-Q plot: sample quantiles against those of each fit, on axes
    // that span the sample.
    qq.x0 = qq.y0 = a;
    qq.x1 = qq.y1 = z;
    qq.xlog = qq.ylog = log;
    svg += "<line x1=\"" + num(qq.px(a)) + "\" y1=\"" + num(qq.py(a)) + "\" x2=\"" + num(qq.px(z)) + "\" y2=\"" +
           num(qq.py(z)) + "\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n";
    // 4. The P-P plot: the fits' distribution functions at the sample
    // against the plotting positions.
    svg += "<line x1=\"" + num(pp.px(0)) + "\" y1=\"" + num(pp.py(0)) + "\" x2=\"" + num(pp.px(1)) + "\" y2=\"" +
           num(pp.py(1)) + "\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n";
    for (std::size_t k = best.size(); k-- > 0;) {  // the best fit drawn last, on top
        const FitRow &r = *best[k];
        for (std::size_t i : at) {
            const double p = (static_cast<double>(i) + 0.5) / nn;
            const double q = quantile(*r.family, r.b, r.c, p, sorted[i], sorted[i]);
            if (std::isfinite(q)) point(svg, qq, std::max(a, std::min(z, q)), sorted[i], kColours[k], "qq");
            const double F = r.family->cdf(sorted[i], r.b, r.c);
            if (std::isfinite(F)) point(svg, pp, p, F, kColours[k], "pp");
        }
    }
    axes(svg, qq, "quantile of the fit", "sample quantile");
    heading(svg, qq, "Q-Q plot");
    axes(svg, pp, "plotting position (i - 1/2) / n", "fitted distribution function");
    heading(svg, pp, "P-P plot");
    svg += "</svg>\n";

    return write_picture(path, svg, error);
}

}  // namespace vfit
