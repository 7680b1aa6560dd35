/*
 * Locates a maximum by function values alone: golden_max narrows an interval around it, and
 * coordinate_max applies that to each of two parameters in turn, overwriting the caller's starting
 * values.
 */
#include "maximise.h"

#include <cmath>

namespace vtest {

double golden_max(const std::function<double(double)> &f, double lo, double hi) {
    const double g = (std::sqrt(5.0) - 1) / 2;
    double c = hi - g * (hi - lo), d = lo + g * (hi - lo);
    double fc = f(c), fd = f(d);
    // The width shrinks by about 0.618 a pass; the cap ends the search when the maximum lies at 0,
    // where a relative width may never get small.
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
        const double b = *p1;
        *p0 = golden_max([&](double a) { return f(a, b); }, *p0 / 4, *p0 * 4);
        const double a = *p0;
        *p1 = golden_max([&](double bb) { return f(a, bb); }, *p1 / 4, *p1 * 4);
    }
}

}  // namespace vtest
