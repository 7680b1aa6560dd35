/*
 * Searches for the maximum of a two-parameter function without derivatives, and holds fits and
 * equation evaluators against independent numerical answers. maximise moves a simplex of three
 * points, while coordinate_max alternates golden_max over the two parameters.
 * expect_maximum_likelihood_fit runs a fit once, compares its estimates with the drawn law and
 * with the point from maximise, then passes the same run on to the goodness-of-fit check. No state
 * is kept between calls.
 */
#include "likelihood_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vtest {

std::array<double, 2> maximise(const std::function<double(double, double)> &f, double p0, double p1, double h0,
                               double h1) {
    // v holds -f, so the simplex walks downhill and the smallest v marks the best point.
    struct Vertex {
        double x[2];
        double v;
    };
    auto at = [&](double a, double b) { return Vertex{{a, b}, -f(a, b)}; };
    Vertex s[3] = {at(p0, p1), at(p0 + h0, p1), at(p0, p1 + h1)};
    for (int it = 0; it < 20000; ++it) {
        // The steps below rely on this order: s[0] is the best vertex, s[2] the worst and the one
        // to be replaced.
        std::sort(s, s + 3, [](const Vertex &a, const Vertex &b) { return a.v < b.v; });
        double size = 0;
        // The spread is taken relative to the best vertex, so parameters of very different size
        // count alike; 1e-300 keeps the division defined when a coordinate is 0.
        for (int j = 0; j < 2; ++j)
            size = std::max(size, std::fabs(s[2].x[j] - s[0].x[j]) / (std::fabs(s[0].x[j]) + 1e-300));
        if (size < 1e-12) break;
        const double c0 = (s[0].x[0] + s[1].x[0]) / 2, c1 = (s[0].x[1] + s[1].x[1]) / 2;
        // Points on the line through the worst vertex (t = 1) and the midpoint of the other two (t
        // = 0): -1 reflects the worst vertex, -2 goes twice as far, and -0.5 or 0.5 contracts on
        // the far or the near side.
        auto along = [&](double t) { return at(c0 + t * (s[2].x[0] - c0), c1 + t * (s[2].x[1] - c1)); };
        Vertex r = along(-1);
        if (r.v < s[0].v) {
            Vertex e = along(-2);
            s[2] = e.v < r.v ? e : r;
        } else if (r.v < s[1].v) {
            s[2] = r;
        } else {
            Vertex k = along(r.v < s[2].v ? -0.5 : 0.5);
            if (k.v < std::min(r.v, s[2].v)) {
                s[2] = k;
            } else {
                // No point on the line helped, so both other vertices move halfway towards s[0],
                // which stays and keeps the best value found.
                for (int i = 1; i < 3; ++i) s[i] = at((s[i].x[0] + s[0].x[0]) / 2, (s[i].x[1] + s[0].x[1]) / 2);
            }
        }
    }
    // When the iterations run out, the last replacement may have put a new best point in s[2], so
    // the order has to be restored before s[0] is returned.
    std::sort(s, s + 3, [](const Vertex &a, const Vertex &b) { return a.v < b.v; });
    return {s[0].x[0], s[0].x[1]};
}

std::array<double, 2> expect_reaches_maximum(double logL, const std::function<double(double, double)> &loglik,
                                             double p0, double p1, double h0, double h1, double tol) {
    const std::array<double, 2> ml = maximise(loglik, p0, p1, h0, h1);
    const double max = loglik(ml[0], ml[1]);
    // One-sided on purpose: a fit that climbs higher than the simplex did passes.
    EXPECT_GE(logL, max - tol) << "the maximum " << max << " lies at " << ml[0] << ", " << ml[1];
    return ml;
}

void expect_matrix_is_derivative(const EquationsAt &eq, double p0, double p1, double h, double rel_tol) {
    const Equations e = eq(p0, p1);
    const double p[2] = {p0, p1};
    for (int j = 0; j < 2; ++j) {
        // The step scales with the parameter, so h = 1e-6 at p = 200 moves it by 2e-4; at p = 0
        // the step is h itself, which avoids a zero divisor.
        const double step = h * (std::fabs(p[j]) > 0 ? std::fabs(p[j]) : 1.0);
        double lo[2] = {p0, p1}, hi[2] = {p0, p1};
        lo[j] -= step;
        hi[j] += step;
        const Equations a = eq(lo[0], lo[1]), b = eq(hi[0], hi[1]);
        for (int i = 0; i < 2; ++i) {
            // An entry that is nearly 0 is judged by the largest entry of its row, since a
            // tolerance relative to itself would demand more than differences can give.
            const double scale = std::max(std::fabs(e.jac[i][0]), std::fabs(e.jac[i][1]));
            const double fd = (b.fval[i] - a.fval[i]) / (2 * step);
            EXPECT_NEAR(e.jac[i][j], fd, rel_tol * scale) << "jac[" << i << "][" << j << "] at " << p0 << ", " << p1;
        }
    }
}

double golden_max(const std::function<double(double)> &f, double lo, double hi) {
    // g is about 0.618 and satisfies g*g = 1 - g, so one inner point of the old interval is an
    // inner point of the new one. On [0, 1] the points are 0.382 and 0.618; if the left is higher,
    // [0, 0.618] remains, 0.382 becomes its right point and only 0.236 is evaluated.
    const double g = (std::sqrt(5.0) - 1) / 2;
    double c = hi - g * (hi - lo), d = lo + g * (hi - lo);
    double fc = f(c), fd = f(d);
    for (int i = 0; i < 200 && hi - lo > 1e-13 * (std::fabs(lo) + std::fabs(hi)); ++i) {
        if (fc > fd) {
            hi = d;
            d = c;
            fd = fc;
            c = hi - g * (hi - lo);
            fc = f(c);
        } else {
            lo = c;
            c = d;
            fc = fd;
            d = lo + g * (hi - lo);
            fd = f(d);
        }
    }
    return 0.5 * (lo + hi);
}

void coordinate_max(const std::function<double(double, double)> &f, double *p0, double *p1, int rounds) {
    for (int r = 0; r < rounds; ++r) {
        // The other coordinate is held at its newest value. A start of 2 is searched on [0.5, 8],
        // so both starts must be positive for the interval to run upwards.
        const double b = *p1;
        *p0 = golden_max([&](double a) { return f(a, b); }, *p0 / 4, *p0 * 4);
        const double a = *p0;
        *p1 = golden_max([&](double bb) { return f(a, bb); }, *p1 / 4, *p1 * 4);
    }
}

Equations evaluate_equations(SampleEquationsFn eval, const std::vector<double> &v, double p0, double p1) {
    Equations e;
    // The evaluator takes its matrix as row pointers; these point into e.jac, so it fills e
    // directly.
    double *rows[2] = {e.jac[0], e.jac[1]};
    const double p[2] = {p0, p1};
    eval(v.data(), static_cast<int>(v.size()), p, e.fval, rows);
    return e;
}

FitResult expect_maximum_likelihood_fit(const MaximumLikelihoodFit &f, const std::vector<double> &v, double b,
                                        double c, double b_tol, double c_tol,
                                        const std::function<double(double, double)> &loglik, double p0, double p1) {
    const FitResult r = run_fit(f.fit, v);
    EXPECT_EQ(r.con.out + r.con.err, "");
    EXPECT_NEAR(r.b, b, b_tol);
    EXPECT_NEAR(r.c, c, c_tol);
    const std::array<double, 2> ml = maximise(loglik, p0, p1, 0.3, 0.3);
    EXPECT_NEAR(r.b, ml[0], 1e-6);
    EXPECT_NEAR(r.c, ml[1], 1e-6);
    expect_adaptive_goodness_of_fit(r, v, f.pdf, f.lnpdf, f.int_fn);
    return r;
}

}  // namespace vtest
