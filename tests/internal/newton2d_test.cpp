// The shared two-dimensional Newton-Raphson loop, driven by small evaluators
// whose behaviour is known exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "newton2d.h"

using velmora::newton2d;
using velmora::NonPositiveParams;

namespace {

// fval = params - root with the identity as its matrix: one Newton step lands
// on the root exactly.
struct Shifted {
    double root0, root1;
    int calls = 0;
    void operator()(const double *p, double *fval, double **jac) {
        ++calls;
        fval[0] = p[0] - root0;
        fval[1] = p[1] - root1;
        jac[0][0] = 1;
        jac[0][1] = 0;
        jac[1][0] = 0;
        jac[1][1] = 1;
    }
};

}  // namespace

TEST(Newton2d, NoPassesAllowed) {
    Shifted eval{0, 0};
    double p[2] = {3, 4};
    EXPECT_EQ(newton2d(0, p, 1e-8, 1e-8, NonPositiveParams::kKeep, eval), 0);
    EXPECT_EQ(eval.calls, 0);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[1], 4);
}

TEST(Newton2d, ConvergedStartIsLeftAlone) {
    Shifted eval{1, 2};
    double p[2] = {1 + 1e-10, 2 - 1e-10};
    EXPECT_EQ(newton2d(10, p, 1e-8, 1e-8, NonPositiveParams::kKeep, eval), 1);
    EXPECT_EQ(eval.calls, 1);
    EXPECT_EQ(p[0], 1 + 1e-10);
    EXPECT_EQ(p[1], 2 - 1e-10);
}

TEST(Newton2d, ToleranceTiesDoNotStop) {
    // |fval| sums to exactly tol_f at the start: the loop steps on.
    Shifted eval{0, 0};
    double p[2] = {0.5, 0.25};
    EXPECT_EQ(newton2d(10, p, 1e-300, 0.75, NonPositiveParams::kKeep, eval), 1);
    EXPECT_EQ(eval.calls, 2);  // the second pass sees fval = 0
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);

    // The step sums to exactly tol_step: the loop evaluates once more, takes a
    // zero step and stops through the step test.
    Shifted eval2{0, 0};
    double q[2] = {0.5, 0.25};
    EXPECT_EQ(newton2d(10, q, 0.75, 0.0, NonPositiveParams::kKeep, eval2), 1);
    EXPECT_EQ(eval2.calls, 2);
}

TEST(Newton2d, ConvergenceOnTheLastPermittedPass) {
    struct Case {
        int max_iter, result, calls;
    } cases[] = {{2, 1, 2}, {1, 0, 1}};
    for (const Case &c : cases) {
        Shifted eval{0, 0};
        double p[2] = {0.5, 0.25};
        EXPECT_EQ(newton2d(c.max_iter, p, 0.75, 0.0, NonPositiveParams::kKeep, eval), c.result) << c.max_iter;
        EXPECT_EQ(eval.calls, c.calls) << c.max_iter;
        EXPECT_EQ(p[0], 0);  // the step is applied before the step test
    }
}

TEST(Newton2d, NonPositiveParametersAreReset) {
    // The root has p0 = -1 and p1 = 0: both land at or below zero.
    Shifted keep{-1, 0}, reset{-1, 0};
    double p[2] = {2, 3}, q[2] = {2, 3};
    newton2d(1, p, 1e-8, 1e-8, NonPositiveParams::kKeep, keep);
    EXPECT_EQ(p[0], -1);
    EXPECT_EQ(p[1], 0);
    newton2d(1, q, 1e-8, 1e-8, NonPositiveParams::kResetToTolStep, reset);
    EXPECT_EQ(q[0], 1e-8);
    EXPECT_EQ(q[1], 1e-8);

    // The step test uses the full step solved for: from (1e-9, 5) towards the
    // root (-1e-9, 5) the step is 2e-9 < tol_step although the reset moves p0.
    Shifted small{-1e-9, 5};
    double r[2] = {1e-9, 5};
    EXPECT_EQ(newton2d(1, r, 1e-8, 0.0, NonPositiveParams::kResetToTolStep, small), 1);
    EXPECT_EQ(r[0], 1e-8);
    EXPECT_EQ(small.calls, 1);
}

TEST(Newton2d, NaNNeverConvergesAndIsNotReset) {
    int calls = 0;
    auto nan_eval = [&](const double *, double *fval, double **jac) {
        ++calls;
        fval[0] = NAN;
        fval[1] = 1;
        jac[0][0] = 1;
        jac[0][1] = 0;
        jac[1][0] = 0;
        jac[1][1] = 1;
    };
    double p[2] = {1, 1};
    EXPECT_EQ(newton2d(7, p, 1e-8, 1e-8, NonPositiveParams::kResetToTolStep, nan_eval), 0);
    EXPECT_EQ(calls, 7);
    EXPECT_TRUE(std::isnan(p[0]));
}

TEST(Newton2d, SingularMatrixRunsToTheCap) {
    int calls = 0;
    auto singular = [&](const double *, double *fval, double **jac) {
        ++calls;
        fval[0] = 1;
        fval[1] = 1;
        jac[0][0] = jac[0][1] = jac[1][0] = jac[1][1] = 0;
    };
    double p[2] = {1, 1};
    EXPECT_EQ(newton2d(5, p, 1e-8, 1e-8, NonPositiveParams::kKeep, singular), 0);
    EXPECT_EQ(calls, 5);
}
