#include "cullen_frey.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "svg_plot.h"
#include "velmora.h"

namespace vfit {

using namespace svg;

namespace {

// The shapes of the laws that have one: (square of skewness, kurtosis).
struct LawPoint {
    const char *name;
    double skew2, kurt;
    const char *colour;
    const char *shape;  // an SVG path about (0, 0)
};
const LawPoint kLawPoints[] = {
    {"normal", 0.0, 3.0, "#d62728", "M-5,-5h10v10h-10z"},
    {"uniform", 0.0, 1.8, "#1f77b4", "M0,-6L6,5H-6z"},
    {"logistic", 0.0, 4.2, "#2ca02c", "M-6,-2h4v-4h4v4h4v4h-4v4h-4v-4h-4z"},
    {"exponential", 4.0, 9.0, "#9467bd", "M0,-6L6,0L0,6L-6,0z"},
};
const char kSampleColour[] = "#111", kCloudColour[] = "#ff7f0e", kBetaFill[] = "#e4e4e4";
const char kGammaColour[] = "#444", kLognormalColour[] = "#8c564b", kLognormalDash[] = "7 4";

// splitmix64: a small generator whose stream depends on the seed alone.
struct Stream {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform on 0 ... n - 1 (n > 0), by rejection of the draws above the
    // last whole multiple of n; a draw is rejected with probability below
    // n / 2^64, so the bound on the tries is never reached in practice.
    std::uint64_t below(std::uint64_t n) {
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
        std::uint64_t x = next();
        for (int i = 0; i < 64 && x >= limit; ++i) x = next();
        return x % n;
    }
};

// The lognormal law's shape for sigma^2 = s: with w = exp(s), skewness
// (w + 2) sqrt(w - 1) and kurtosis w^4 + 2 w^3 + 3 w^2 - 3.
void lognormal_shape(double s, double *skew2, double *kurt) {
    const double w = std::exp(s), w1 = std::expm1(s);
    *skew2 = (w + 2) * (w + 2) * w1;
    *kurt = w * w * w * w + 2 * w * w * w + 3 * w * w - 3;
}

// The part of a polygon (in data coordinates) with kurtosis at most kmax:
// one pass of Sutherland-Hodgman clipping against that half-plane.
void clip_below(const std::vector<double> &xs, const std::vector<double> &ys, double kmax, std::vector<double> *cx,
                std::vector<double> *cy) {
    const std::size_t n = xs.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const bool in_i = ys[i] <= kmax, in_j = ys[j] <= kmax;
        if (in_i) cx->push_back(xs[i]), cy->push_back(ys[i]);
        if (in_i != in_j) {
            const double t = (kmax - ys[i]) / (ys[j] - ys[i]);
            cx->push_back(xs[i] + t * (xs[j] - xs[i]));
            cy->push_back(kmax);
        }
    }
}

// A law's marker at pixel (x, y); the graph's ranges always hold the laws'
// points, so the markers are not clipped (those at skewness 0 sit on the frame).
void law_marker(std::string &svg, double x, double y, const LawPoint &law, const char *cls) {
    svg += std::string("<g class=\"") + cls + "\" id=\"" + cls + "-" + law.name + "\"><path transform=\"translate(" + num(x) + " " +
           num(y) + ")\" d=\"" + law.shape + "\" fill=\"" + law.colour + "\" stroke=\"#000\" stroke-width=\"0.6\"/></g>\n";
}

}  // namespace

bool skewness_kurtosis(const std::vector<double> &values, double *skew2, double *kurt) {
    if (values.size() < 2 || values.size() > static_cast<std::size_t>(INT_MAX)) return false;
    double mean, median, mean_absdev, median_absdev, stdev, var, skew, k, maxval, minval;
    if (moments(values.data(), static_cast<int>(values.size()), &mean, &median, &mean_absdev, &median_absdev, &stdev,
                &var, &skew, &k, &maxval, &minval) != 1)
        return false;
    *skew2 = skew * skew;
    *kurt = k + 3.0;  // moments gives the excess kurtosis
    return std::isfinite(*skew2) && std::isfinite(*kurt);
}

const char *cullen_frey_error(const std::vector<double> &values) {
    if (values.size() < 2) return "the skewness-kurtosis graph needs at least two values";
    if (values.size() > static_cast<std::size_t>(INT_MAX)) return "the skewness-kurtosis graph takes at most 2^31 - 1 values";
    if (std::all_of(values.begin(), values.end(), [&](double x) { return x == values.front(); }))
        return "the skewness-kurtosis graph needs values that are not all equal";
    double s2, k;
    if (!skewness_kurtosis(values, &s2, &k)) return "the skewness-kurtosis graph needs a finite skewness and kurtosis";
    return nullptr;
}

int cullen_frey_replicates(std::size_t n) {
    const double fit = std::floor(kCullenFreyDraws / static_cast<double>(std::max<std::size_t>(n, 1)));
    return static_cast<int>(std::max(1.0, std::min<double>(kCullenFreyReplicates, fit)));
}

bool write_cullen_frey(const std::string &path, const std::string &title, const std::vector<double> &values,
                       unsigned long seed, std::string *error) {
    if (const char *why = cullen_frey_error(values)) {
        *error = path + ": " + why;
        return false;
    }
    double s2 = 0, k = 0;
    skewness_kurtosis(values, &s2, &k);

    // The cloud: replicates of the sample drawn with replacement; a
    // replicate of equal values has no shape and is left out.
    const std::size_t n = values.size();
    const int nrep = cullen_frey_replicates(n);
    std::vector<double> cloud_x, cloud_y, replicate(n);
    Stream stream{static_cast<std::uint64_t>(seed)};
    for (int r = 0; r < nrep; ++r) {
        for (double &v : replicate) v = values[stream.below(n)];
        double rs2, rk;
        if (skewness_kurtosis(replicate, &rs2, &rk)) {
            cloud_x.push_back(rs2);
            cloud_y.push_back(rk);
        }
    }

    // The axes reach the exponential law's point and every point drawn;
    // the kurtosis runs downward from 0.
    double xmax = std::max(4.0, s2), kmax = std::max(10.0, k);
    for (std::size_t i = 0; i < cloud_x.size(); ++i) {
        xmax = std::max(xmax, cloud_x[i]);
        kmax = std::max(kmax, cloud_y[i]);
    }
    xmax *= 1.05;
    kmax *= 1.05;
    Panel p{80, 60, 480, 460, 0.0, xmax, kmax, 0.0};

    std::string svg = document_head(kCullenFreyWidth, kCullenFreyHeight, title);
    svg += "<defs>" + clip_rect("cf", p) + "</defs>\n";

    // beta: between the limit kurtosis = 1 + skew^2 and the gamma line.
    {
        std::vector<double> bx, by;
        clip_below({0.0, xmax, xmax, 0.0}, {1.0, 1.0 + xmax, 3.0 + 1.5 * xmax, 3.0}, kmax, &bx, &by);
        std::string points;
        for (std::size_t i = 0; i < bx.size(); ++i) points += num(p.px(bx[i])) + "," + num(p.py(by[i])) + " ";
        svg += std::string("<polygon class=\"beta\" fill=\"") + kBetaFill +
               "\" stroke=\"#aaa\" clip-path=\"url(#cf)\" points=\"" + points + "\"/>\n";
    }
    // gamma: kurtosis = 3 + 1.5 skew^2, up to the edge of the graph.
    {
        const double xe = std::min(xmax, (kmax - 3.0) / 1.5);
        curve(svg, p, {0.0, xe}, {3.0, 3.0 + 1.5 * xe}, kGammaColour, "none", "cf", "gamma");
    }
    // lognormal: its shape for sigma^2 from 0 to where it leaves the graph
    // (found by bisection; the shape grows with sigma).
    {
        auto outside = [&](double s) {
            double x, y;
            lognormal_shape(s, &x, &y);
            return !(x <= xmax && y <= kmax);
        };
        double lo = 0.0, hi = 1.0;
        for (int i = 0; i < 64 && !outside(hi); ++i) lo = hi, hi *= 2;
        for (int i = 0; i < 100; ++i) {
            const double mid = 0.5 * (lo + hi);
            if (!(mid > lo && mid < hi)) break;
            (outside(mid) ? hi : lo) = mid;
        }
        constexpr int kSteps = 240;
        std::vector<double> xs, ys;
        for (int i = 0; i <= kSteps; ++i) {
            double x, y;
            lognormal_shape(lo * i / kSteps, &x, &y);
            xs.push_back(x);
            ys.push_back(y);
        }
        curve(svg, p, xs, ys, kLognormalColour, kLognormalDash, "cf", "lognormal");
    }
    for (std::size_t i = 0; i < cloud_x.size(); ++i) point(svg, p, cloud_x[i], cloud_y[i], kCloudColour, "cf", 1.5, "boot");
    for (const LawPoint &law : kLawPoints) law_marker(svg, p.px(law.skew2), p.py(law.kurt), law, "law");
    point(svg, p, s2, k, kSampleColour, "cf", 5, "observation");
    axes(svg, p, "square of skewness", "kurtosis (downward)");

    // The legend, right of the graph and outside it.
    const double lx = p.left + p.width + 30;
    double ly = p.top + 10;
    auto entry = [&](const std::string &symbol, const std::string &text) {
        svg += "<g class=\"legend\">" + symbol + "<text x=\"" + num(lx + 30) + "\" y=\"" + num(ly + 4) + "\">" +
               xml_text(text) + "</text></g>\n";
        ly += 22;
    };
    auto dot = [&](double r, const char *colour) {
        return "<circle cx=\"" + num(lx + 12) + "\" cy=\"" + num(ly) + "\" r=\"" + label(r) + "\" fill=\"" + colour +
               "\"/>";
    };
    auto stroke = [&](const char *colour, const char *dash) {
        return "<line x1=\"" + num(lx) + "\" y1=\"" + num(ly) + "\" x2=\"" + num(lx + 24) + "\" y2=\"" + num(ly) +
               "\" stroke=\"" + colour + "\" stroke-width=\"2\" stroke-dasharray=\"" + dash + "\"/>";
    };
    entry(dot(5, kSampleColour), "observation");
    char boot[64];
    std::snprintf(boot, sizeof boot, "bootstrap (%zu of %d)", cloud_x.size(), nrep);
    entry(dot(2.5, kCloudColour), boot);
    ly += 8;
    for (const LawPoint &law : kLawPoints) {
        std::string marker;
        law_marker(marker, lx + 12, ly, law, "key");
        entry(marker, law.name);
    }
    entry("<rect x=\"" + num(lx) + "\" y=\"" + num(ly - 7) + "\" width=\"24\" height=\"14\" fill=\"" + kBetaFill +
              "\" stroke=\"#aaa\"/>",
          "beta");
    entry(stroke(kLognormalColour, kLognormalDash), "lognormal");
    entry(stroke(kGammaColour, "none"), "gamma");
    ly += 8;
    char seed_text[64];
    std::snprintf(seed_text, sizeof seed_text, "resampled with seed %lu", seed);
    svg += "<text class=\"note\" x=\"" + num(lx) + "\" y=\"" + num(ly + 4) + "\">" + seed_text + "</text>\n";
    svg += "</svg>\n";
    return write_picture(path, svg, error);
}

}  // namespace vfit
