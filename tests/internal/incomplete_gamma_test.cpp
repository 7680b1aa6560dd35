// The regularised incomplete gamma functions against 70-digit reference
// values (tests/data/incomplete_gamma_reference.txt and
// incomplete_gamma_small_shapes.txt, written by the scripts beside them): a
// from 1e-3 to 1e10, x on a grid of a + z sqrt(a), |z| <= 8, and in both
// tails down to values of about 1e-300; and a from 1e-300 to 0.04 at x from
// 1e-300 to 700.
#include "incomplete_gamma.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_gamma.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../support/test_support.h"
#include "gsl_screened.h"

namespace {

struct Reference {
    double a, x, P, Q;
};

const char kGeneralTable[] = "incomplete_gamma_reference.txt";
const char kSmallShapesTable[] = "incomplete_gamma_small_shapes.txt";

std::string data_file(const char *name) {
    std::string here = __FILE__;  // .../tests/internal/incomplete_gamma_test.cpp
    for (int i = 0; i < 2; ++i) here = here.substr(0, here.find_last_of('/'));
    return here + "/data/" + name;
}

void read_table(const char *name, std::vector<Reference> *v) {
    for (const std::vector<double> &r : vtest::read_rows(data_file(name), 4)) v->push_back({r[0], r[1], r[2], r[3]});
}

// Both tables, the small shapes after the general grid.
const std::vector<Reference> &table() {
    static const std::vector<Reference> rows = [] {
        std::vector<Reference> v;
        read_table(kGeneralTable, &v);
        read_table(kSmallShapesTable, &v);
        return v;
    }();
    return rows;
}

std::size_t rows_below(double a_max) {
    std::size_t n = 0;
    for (const Reference &r : table()) n += r.a < a_max;
    return n;
}

using vtest::ulps;

struct Worst {
    double err = 0.0, a = 0.0, x = 0.0, value = 0.0, exact = 0.0;
    void note(double v, double ex, double a_, double x_) {
        const double d = ulps(v, ex);
        if (d > err) *this = {d, a_, x_, v, ex};
    }
    std::string text(const char *name) const {
        char buf[200];
        std::snprintf(buf, sizeof buf, "worst %s(%.17g, %.17g) = %.17g, exact %.17g: %.0f ulps", name, a, x, value,
                      exact, err);
        return buf;
    }
};

TEST(IncompleteGamma, ReferenceTablesAreThere) {
    ASSERT_GT(table().size(), 2000u) << data_file(kGeneralTable);
    ASSERT_GT(rows_below(1e-3), 400u) << data_file(kSmallShapesTable);
}

// Every point of the table within 100 ulps, for both functions.
TEST(IncompleteGamma, WrappersWithin100UlpsOfTheReference) {
    Worst wp, wq;
    for (const Reference &r : table()) {
        wp.note(velmora::sf_gamma_inc_P(r.a, r.x), r.P, r.a, r.x);
        wq.note(velmora::sf_gamma_inc_Q(r.a, r.x), r.Q, r.a, r.x);
    }
    EXPECT_LE(wp.err, 100.0) << wp.text("P");
    EXPECT_LE(wq.err, 100.0) << wq.text("Q");
    std::printf("%s\n%s\n", wp.text("P").c_str(), wq.text("Q").c_str());
}

// Where the wrappers do not pass GSL's value through, theirs is not worse
// than GSL's beyond a few ulps of rounding (GSL's error handler is off for
// the comparison: some of these points are outside GSL's range).
TEST(IncompleteGamma, OwnValuesNoWorseThanGsl) {
    gsl_error_handler_t *previous = gsl_set_error_handler_off();
    int own_p = 0, own_q = 0, worse = 0;
    std::string text;
    for (const Reference &r : table()) {
        gsl_sf_result g;
        for (int which = 0; which < 2; ++which) {
            const bool here = which == 0 ? velmora::gamma_inc_P_here(r.a, r.x) : velmora::gamma_inc_Q_here(r.a, r.x);
            if (!here) continue;
            (which == 0 ? own_p : own_q)++;
            const int status = which == 0 ? gsl_sf_gamma_inc_P_e(r.a, r.x, &g) : gsl_sf_gamma_inc_Q_e(r.a, r.x, &g);
            const double exact = which == 0 ? r.P : r.Q;
            const double ours = which == 0 ? velmora::sf_gamma_inc_P(r.a, r.x) : velmora::sf_gamma_inc_Q(r.a, r.x);
            const double gsl_err = status == GSL_SUCCESS ? ulps(g.val, exact) : INFINITY;
            if (ulps(ours, exact) > std::fmax(gsl_err, 16.0) && ++worse <= 8) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "\n  %c(%.17g, %.17g): %.0f ulps, GSL %.0f", which == 0 ? 'P' : 'Q', r.a,
                              r.x, ulps(ours, exact), gsl_err);
                text += buf;
            }
        }
    }
    gsl_set_error_handler(previous);
    EXPECT_GT(own_p, 500);
    EXPECT_GT(own_q, 500);
    EXPECT_EQ(worse, 0) << text;
}

// Where the wrappers pass GSL's value through, GSL is within 80 ulps of the
// reference: the regions evaluated here take every point GSL gets wrong by
// more than that.
TEST(IncompleteGamma, GslKeptOnlyWhereAccurate) {
    gsl_error_handler_t *previous = gsl_set_error_handler_off();
    Worst wp, wq;
    for (const Reference &r : table()) {
        gsl_sf_result g;
        if (!velmora::gamma_inc_P_here(r.a, r.x)) {
            wp.note(gsl_sf_gamma_inc_P_e(r.a, r.x, &g) == GSL_SUCCESS ? g.val : NAN, r.P, r.a, r.x);
        }
        if (!velmora::gamma_inc_Q_here(r.a, r.x)) {
            wq.note(gsl_sf_gamma_inc_Q_e(r.a, r.x, &g) == GSL_SUCCESS ? g.val : NAN, r.Q, r.a, r.x);
        }
    }
    gsl_set_error_handler(previous);
    EXPECT_LE(wp.err, 80.0) << wp.text("GSL P");
    EXPECT_LE(wq.err, 80.0) << wq.text("GSL Q");
}

// Ordinary shapes in the bulk of the distribution (chi-square with 1 to 20
// degrees of freedom, gamma shapes up to 5 and 10 and up to 15 below the
// mean): GSL's values, bit for bit.
TEST(IncompleteGamma, OrdinaryShapesKeepGslValues) {
    const double shapes[] = {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 5.5, 10.0, 12.5, 15.0};
    int n = 0;
    for (double a : shapes) {
        for (int i = -12; i <= 16; ++i) {
            const double x = a + 0.25 * i * std::sqrt(a);
            if (x <= 0.0 || (a > 10.0 && x > a)) continue;
            ++n;
            EXPECT_EQ(velmora::sf_gamma_inc_P(a, x), gsl_sf_gamma_inc_P(a, x)) << a << ", " << x;
            EXPECT_EQ(velmora::sf_gamma_inc_Q(a, x), gsl_sf_gamma_inc_Q(a, x)) << a << ", " << x;
        }
    }
    EXPECT_GT(n, 250);
}

// The two functions from one evaluation complement each other.
TEST(IncompleteGamma, OwnEvaluationSumsToOne) {
    for (const Reference &r : table()) {
        double P = 0.0, Q = 0.0;
        velmora::gamma_inc_PQ(r.a, r.x, &P, &Q);
        EXPECT_NEAR(P + Q, 1.0, 4e-16) << r.a << ", " << r.x;
    }
}

// Points where GSL, unscreened, is silently wrong by far more than rounding:
// near the mean at large shapes, and the upper function at small shapes.
TEST(IncompleteGamma, PointsWhereGslLosesAccuracy) {
    struct Case {
        double a, x, exact;
        bool upper;
    };
    const Case cases[] = {
        // chi-square distribution function at 1e6 degrees of freedom, one
        // standard deviation below the mean
        {5e5, 0.5 * 998585.7864376269, 0.158655173193353945516, false},
        // gamma survival function at shape 5e5
        {5e5, 499434.3145750508, 0.78809548063870872875, true},
        {0.1, 0.1, 0.17244824041414946336, true},
        // the upper function at the shape floor of the fits, 9e-5 off in GSL
        {2.22e-16, 1e-300, 1.53224025315783569139e-13, true},
        {1e-10, 1e-20, 4.54744860916651846562e-9, true},
    };
    for (const Case &c : cases) {
        const double v = c.upper ? velmora::sf_gamma_inc_Q(c.a, c.x) : velmora::sf_gamma_inc_P(c.a, c.x);
        EXPECT_LE(ulps(v, c.exact), 100.0) << c.a << ", " << c.x << ": " << v;
    }
}

}  // namespace
