/*
 * Exercises a family through its table of function pointers, so the same checks serve different
 * families. Some compare single values with references, with the limits at the ends of the
 * half-line, or between different second parameters. The others draw a sample, run the fit on it
 * and hold its answer against the goodness of fit computed from the same table's functions.
 */
#include "operation_set_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace vtest {

void expect_references(const Operations &ops, double b, double c, const std::vector<Reference> &refs) {
    for (const Reference &r : refs) {
        // A name that matches none of the four leaves NaN, which fails the comparison below
        // instead of passing unnoticed.
        double v = NAN;
        if (std::strcmp(r.what, "pdf") == 0) v = ops.pdf(r.x, b, c);
        if (std::strcmp(r.what, "cdf") == 0) v = ops.cdf(r.x, b, c);
        if (std::strcmp(r.what, "sdf") == 0) v = ops.sdf(r.x, b, c);
        if (std::strcmp(r.what, "int") == 0) v = ops.int_fn(r.x, r.y, b, c);
        EXPECT_NEAR(v, r.expected, r.rel_tol * std::fabs(r.expected)) << r.what << "(" << r.x << ")";
        if (std::strcmp(r.what, "pdf") == 0) {
            // A relative error in the density is an absolute error in its logarithm, hence the 1 +
            // |log|: at a density of 1 the logarithm is 0 and a purely relative tolerance would
            // allow nothing. The reference density must be positive.
            EXPECT_NEAR(ops.lnpdf(r.x, b, c), std::log(r.expected), r.rel_tol * (1 + std::fabs(std::log(r.expected))))
                << "lnpdf(" << r.x << ")";
        }
    }
}

void expect_half_line_support(const Operations &ops, double b, double c) {
    for (double x : {-1e-300, -1.0, -1e300, -double(INFINITY)}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(ops.pdf(x, b, c), 0.0);
        EXPECT_EQ(ops.cdf(x, b, c), 0.0);
        EXPECT_EQ(ops.sdf(x, b, c), 1.0);
        // Exact equality: the part of the interval below 0 must add nothing, not even a rounding
        // error.
        EXPECT_EQ(ops.int_fn(x, 1, b, c), ops.int_fn(0, 1, b, c));
        EXPECT_EQ(ops.int_fn(x, -1e-300, b, c), 0.0);
    }
    const double inf = INFINITY;
    EXPECT_EQ(ops.pdf(inf, b, c), 0.0);
    EXPECT_EQ(ops.lnpdf(inf, b, c), -inf);
    EXPECT_EQ(ops.cdf(inf, b, c), 1.0);
    EXPECT_EQ(ops.sdf(inf, b, c), 0.0);
    EXPECT_NEAR(ops.int_fn(1, inf, b, c), ops.sdf(1, b, c), 1e-15);
    EXPECT_NEAR(ops.int_fn(-inf, inf, b, c), 1.0, 1e-15);
}

void expect_second_parameter_ignored(const Operations &ops, double x, double y, double b) {
    // Two generators with the same seed stay in step as long as both calls use up equally many
    // random numbers, so a draw that depended on c would show up here or in a later round.
    Rng r1(7), r2(7);
    for (double c : {-1.0, 0.0, 3.0, double(NAN), double(INFINITY)}) {
        EXPECT_TRUE(same_value(ops.pdf(x, b, c), ops.pdf(x, b, 0)));
        EXPECT_TRUE(same_value(ops.lnpdf(x, b, c), ops.lnpdf(x, b, 0)));
        EXPECT_TRUE(same_value(ops.cdf(x, b, c), ops.cdf(x, b, 0)));
        EXPECT_TRUE(same_value(ops.sdf(x, b, c), ops.sdf(x, b, 0)));
        EXPECT_TRUE(same_value(ops.int_fn(x, y, b, c), ops.int_fn(x, y, b, 0)));
        // A family without a log-likelihood function leaves the pointer null, and the comparison
        // is skipped.
        if (ops.logL) {
            EXPECT_TRUE(same_value(ops.logL(b, c), ops.logL(b, 0)));
        }
        EXPECT_TRUE(same_value(ops.dev(b, c, r1.get()), ops.dev(b, 0, r2.get())));
    }
}

FitResult fit_and_check_goodness(const Operations &ops, std::vector<double> v) {
    const FitResult f = run_fit(ops.fit, v);
    expect_adaptive_goodness_of_fit(f, v, ops.pdf, ops.lnpdf, ops.int_fn);
    return f;
}

FitResult expect_fit_recovers(const Operations &ops, double b, double c, double b_tol, double c_tol, int num) {
    const FitResult f = fit_and_check_goodness(ops, draw(ops.dev, b, c, num));
    EXPECT_NEAR(f.b, b, b_tol);
    // A tolerance of 0 or less means that c is not checked, as for a family whose fit does not
    // estimate it.
    if (c_tol > 0) {
        EXPECT_NEAR(f.c, c, c_tol);
    }
    EXPECT_LT(f.chi, 3.0);
    return f;
}

}  // namespace vtest
