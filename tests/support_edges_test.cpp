// Every family over the whole real line.  For valid parameters, ordinary and
// extreme, and for x from minus to plus infinity -- far out, on both sides of
// every end of the support and at the ends themselves -- the density is a
// number >= 0 (0 at the infinities), the distribution and survival functions
// are probabilities that add up to 1, the log density is a number wherever
// the density lives and is the logarithm of the density wherever that is a
// normal double, and the probabilities of the intervals between neighbouring
// points are probabilities that add up to 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "velmora.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kInf = INFINITY;

enum class Support {
    kRealLine,   // every real x
    kHalfLine,   // x >= 0 (or x > 0)
    kAboveB,     // x >= b
    kBToC,       // b <= x <= c
    kUnit,       // 0 <= x <= 1
    kCircle,     // 0 <= x <= 2 pi
    kCountsToB,  // whole x from 0 to b
    kCounts,     // whole x >= 0
};

struct Family {
    const char *name;
    dist_pdf_fn pdf, lnpdf, cdf, sdf;
    dist_int_fn int_fn;
    Support support;
    std::vector<std::pair<double, double>> params;
    // _int integrates the density numerically, which needs finite limits.
    bool quadrature = false;
};

std::vector<double> support_ends(Support s, double b, double c) {
    switch (s) {
        case Support::kRealLine:
            return {};
        case Support::kHalfLine:
            return {0.0};
        case Support::kAboveB:
            return {b};
        case Support::kBToC:
            return {b, c};
        case Support::kUnit:
            return {0.0, 1.0};
        case Support::kCircle:
            return {0.0, kTwoPi};
        case Support::kCountsToB:
            return {0.0, b};
        case Support::kCounts:
            return {0.0};
    }
    return {};
}

// x strictly inside the support, or at an infinite end of it.
bool inside(Support s, double x, double b, double c) {
    const bool whole = std::isfinite(x) && x == std::floor(x);
    switch (s) {
        case Support::kRealLine:
            return true;
        case Support::kHalfLine:
            return x > 0;
        case Support::kAboveB:
            return x > b;
        case Support::kBToC:
            return x > b && x < c;
        case Support::kUnit:
            return x > 0 && x < 1;
        case Support::kCircle:
            return x > 0 && x < kTwoPi;
        case Support::kCountsToB:
            return whole && x >= 0 && x <= b;
        case Support::kCounts:
            return whole && x >= 0;
    }
    return false;
}

// The points of the sweep, ascending: the infinities, far out and near 0 on
// both sides, and each end e of the support with its neighbours e -+ 1 ulp,
// e -+ 1e-9 (relative) and, for the counts, e -+ 1/2 and e -+ 1.
std::vector<double> sweep_points(Support s, double b, double c) {
    std::vector<double> x = {-kInf,  -DBL_MAX, -1e300, -1e10, -3.0, -1.0, -1e-300, -DBL_TRUE_MIN, -0.0,    DBL_TRUE_MIN,
                             1e-300, 1e-100,   1e-10,  0.5,   1.0,  3.0,  1e10,    1e300,         DBL_MAX, kInf};
    for (double e : support_ends(s, b, c)) {
        const double d = 1e-9 * std::max(1.0, std::fabs(e));
        for (double v : {e, std::nextafter(e, -kInf), std::nextafter(e, kInf), e - d, e + d, e - 0.5, e + 0.5, e - 1,
                         e + 1, e + 2})
            x.push_back(v);
    }
    std::sort(x.begin(), x.end());
    x.erase(std::unique(x.begin(), x.end()), x.end());
    return x;
}

const double kPi = 3.141592653589793;

// A family's name and its five functions.
#define OPS(prefix) #prefix, prefix##_pdf, prefix##_lnpdf, prefix##_cdf, prefix##_sdf, prefix##_int

std::vector<Family> families() {
    using S = Support;
    return {
        {OPS(beta), S::kUnit, {{2, 3}, {0.5, 0.5}, {1, 1}, {1e3, 1e3}, {2.5, 1e12}}},
        {OPS(betaprime), S::kHalfLine, {{2, 3}, {0.5, 4}, {300, 30}}},
        {OPS(betasym), S::kUnit, {{2, 0}, {0.5, 0}, {1e3, 0}}},
        {OPS(binomial), S::kCountsToB, {{20, 0.3}, {1, 1}, {1e6, 1e-3}}},
        {OPS(cauchy), S::kRealLine, {{0, 1}, {3, 1e-10}, {-1e10, 1e5}}},
        {OPS(chi), S::kHalfLine, {{1, 0}, {5, 0}, {0.5, 0}, {300, 0}}},
        {OPS(chisqr), S::kHalfLine, {{2, 0}, {5, 0}, {0.5, 0}, {1e4, 0}}},
        {OPS(chisqrgen), S::kHalfLine, {{2, 1}, {5, 3}, {0.5, 1e-3}, {2, 7100}}},
        {OPS(EVD), S::kRealLine, {{0, 1}, {3, 0.2}, {0, 1e10}}},
        {OPS(exp), S::kHalfLine, {{1, 0}, {1e-5, 0}, {1e200, 0}}},
        {OPS(gamma), S::kHalfLine, {{1, 1}, {2, 0.5}, {0.5, 3.7}, {1e-3, 1e3}}},
        {OPS(invchisqr), S::kHalfLine, {{1, 0}, {5, 0}, {0.5, 0}}},
        {OPS(invgamma), S::kHalfLine, {{1, 1}, {2, 0.5}, {0.5, 3.7}}},
        {OPS(invgauss), S::kHalfLine, {{1, 1}, {1.5, 2}, {1, 1e-4}, {1, 1e4}}},
        {OPS(laplace), S::kRealLine, {{0, 1}, {-2, 1e-3}}},
        {OPS(logistic), S::kRealLine, {{0, 1}, {5, 0.1}, {0, 1e-10}}},
        {OPS(lognormal), S::kHalfLine, {{0, 1}, {2.2, 0.5}, {0, 0.01}}},
        {OPS(maxwell), S::kHalfLine, {{1, 0}, {1e-3, 0}, {1e3, 0}}},
        {OPS(negbinom), S::kCounts, {{5, 0.3}, {100, 1e-4}, {1e4, 0.5}}},
        {OPS(normal), S::kRealLine, {{0, 1}, {3, 1e-6}}},
        {OPS(pareto), S::kAboveB, {{2, 3}, {1e-3, 0.5}}},
        {OPS(rayleigh), S::kHalfLine, {{1.3, 0}, {1e150, 0}, {1e-150, 0}}},
        {OPS(recinvgauss), S::kHalfLine, {{1, 1}, {1.5, 2}, {1e4, 1e10}}},
        {OPS(rice), S::kRealLine, {{0, 1}, {3, 1e-6}}},
        {OPS(uniform), S::kBToC, {{0.3, 2}, {-1, 1}, {-1e300, 1e300}}},
        {OPS(vonmises), S::kCircle, {{kPi, 2}, {1, 2}, {kPi, 1000}}, true},
        {OPS(weibull), S::kHalfLine, {{1, 1}, {2, 0.5}, {1, 3}, {1e4, 1}, {1, 1e4}}},
    };
}
#undef OPS

std::string at(const char *what, double x, double b, double c, double v, double y = NAN) {
    std::ostringstream s;
    s.precision(17);
    s << what << "(" << x;
    if (!std::isnan(y)) s << ", " << y;
    s << "; " << b << ", " << c << ") = " << v;
    return s.str();
}

// Every violation of the rules above for one family, one line each.
std::vector<std::string> violations(const Family &f) {
    std::vector<std::string> out;
    const auto fail = [&](const std::string &why, const char *what, double x, double b, double c, double v,
                          double y = NAN) { out.push_back(at(what, x, b, c, v, y) + ": " + why); };
    for (const auto &[b, c] : f.params) {
        const std::vector<double> xs = sweep_points(f.support, b, c);
        for (double x : xs) {
            const double p = f.pdf(x, b, c), F = f.cdf(x, b, c), S = f.sdf(x, b, c);
            // (An angle that is not finite has no direction: NaN on the circle.)
            if (!(p >= 0) && !(f.support == Support::kCircle && !std::isfinite(x)))
                fail("density not a number >= 0", "pdf", x, b, c, p);
            // (On the circle the density repeats itself along the line.)
            if (std::isinf(x) && p != 0 && f.support != Support::kCircle)
                fail("density not 0 at an infinity", "pdf", x, b, c, p);
            if (!(F >= 0 && F <= 1)) fail("not a probability", "cdf", x, b, c, F);
            if (!(S >= 0 && S <= 1)) fail("not a probability", "sdf", x, b, c, S);
            if (!(std::fabs(F + S - 1) <= 1e-12)) fail("cdf + sdf is not 1", "cdf", x, b, c, F + S);
            if (!inside(f.support, x, b, c)) continue;
            const double lp = f.lnpdf(x, b, c);
            if (std::isnan(lp)) fail("log density not a number inside the support", "lnpdf", x, b, c, lp);
            if (std::isnormal(p) && !(std::fabs(lp - std::log(p)) <= 1e-9 * std::max(1.0, std::fabs(lp))))
                fail("log density is not the log of the density", "lnpdf", x, b, c, lp);
            // A density that underflows has a log density below that of the
            // smallest normal double.
            if (p == 0 && !(lp < -708)) fail("density 0 where the log density is not", "pdf", x, b, c, p);
        }
        double total = 0.0;
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            const double x = xs[i], y = xs[i + 1];
            if (f.quadrature && !(std::isfinite(x) && std::isfinite(y))) continue;
            // On the circle the density repeats itself along the line: only
            // arcs within one turn are probabilities.
            if (f.support == Support::kCircle && !(x >= 0 && y <= kTwoPi)) continue;
            const double q = f.int_fn(x, y, b, c);
            if (!(q >= 0 && q <= 1)) fail("not a probability", "int", x, b, c, q, y);
            total += q;
        }
        if (!f.quadrature && !(std::fabs(total - 1) <= 1e-9))
            fail("intervals over the whole line do not add up to 1", "int", -kInf, b, c, total, kInf);
    }
    return out;
}

}  // namespace

TEST(SupportEdges, EveryFamilyOverTheWholeLine) {
    for (const Family &f : families()) {
        std::vector<std::string> v;
        // The von Mises distribution function prints its series.
        vtest::capture([&] { v = violations(f); });
        std::string text;
        for (std::size_t i = 0; i < v.size() && i < 40; ++i) text += "\n  " + v[i];
        if (v.size() > 40) text += "\n  ...";
        EXPECT_TRUE(v.empty()) << f.name << ":" << text;
    }
}
