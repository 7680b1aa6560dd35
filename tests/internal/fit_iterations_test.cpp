// The iterations of the logistic, Weibull and von Mises fits make the
// stopping decisions of the iterations as written, on the samples of
// iteration_samples.h: the same number of evaluations or steps, the same
// exit, and estimates within 1e-12.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../support/iteration_samples.h"
#include "logistic_equations.h"
#include "newton2d.h"
#include "quantile_starts.h"
#include "vonmises_equations.h"
#include "weibull_equations.h"

using velmora::NewtonOutcome;
using velmora::NonPositiveParams;

namespace {

constexpr double kPi = 3.141592653589793;

// p holds the estimates of the written iteration and q those of the fast one. The bound is
// relative to p, so an estimate of exactly 0 must be matched exactly.
void expect_same_outcome(const NewtonOutcome &fast, const NewtonOutcome &written, const double *p,
                         const double *q) {
    EXPECT_EQ(fast.converged, written.converged);
    EXPECT_EQ(fast.evaluations, written.evaluations);
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(q[i], p[i], 1e-12 * std::fabs(p[i])) << i;
}

}  // namespace

TEST(FitIterations, LogisticStopsWhereTheWrittenIterationStops) {
    for (const vtest::NamedSample &s : vtest::logistic_samples()) {
        SCOPED_TRACE(s.name);
        const double *x = s.x.data();
        const int n = static_cast<int>(s.x.size());
        double mean = 0, ss = 0;
        for (double v : s.x) mean += v;
        mean /= n;
        for (double v : s.x) ss += (v - mean) * (v - mean);
        // Moment start: the logistic variance is pi^2 b^2 / 3, so a sample variance of pi^2 / 3
        // gives b = 1. q is copied before either iteration runs, because both update their array
        // in place and equal step counts need equal starts.
        double p[2] = {mean, std::sqrt(3.0 * ss / (n * kPi * kPi))}, q[2] = {p[0], p[1]};
        const NewtonOutcome written = velmora::newton2d_counted(
            100, p, 1e-9, 1e-9, NonPositiveParams::kKeep,
            [&](const double *at, double *fval, double **jac) { evallogisticML(x, n, at, fval, jac); });
        expect_same_outcome(velmora::logistic_ml_iteration(x, n, q), written, p, q);
    }
}

TEST(FitIterations, WeibullStopsWhereTheWrittenIterationStops) {
    std::vector<vtest::NamedSample> samples = vtest::weibull_samples();
    // Without a finite largest value the fit keeps to the written equations.
    samples.push_back({"a NaN", {1.0, 2.0, NAN, 4.0, 5.0}});
    // Zeros alone are a degenerate sample, for which both iterations must still agree on how they
    // end.
    samples.push_back({"only zeros", {0.0, 0.0, 0.0}});
    for (const vtest::NamedSample &s : samples) {
        SCOPED_TRACE(s.name);
        const double *x = s.x.data();
        const int n = static_cast<int>(s.x.size());
        const velmora::QuantileStart start = velmora::weibull_quantile_start(x, n);
        // A negative start becomes 1e-8, so -0.3 enters as 1e-8. A NaN fails the comparison and
        // passes through unchanged.
        double p[2] = {start.first < 0 ? 1e-8 : start.first, start.second < 0 ? 1e-8 : start.second};
        double q[2] = {p[0], p[1]};
        const NewtonOutcome written = velmora::newton2d_counted(
            100, p, 1e-8, 1e-8, NonPositiveParams::kResetToTolStep,
            [&](const double *at, double *fval, double **jac) { evalweibullML(x, n, at, fval, jac); });
        const NewtonOutcome fast = velmora::weibull_ml_iteration(x, n, q);
        // A NaN estimate can meet no tolerance, as comparisons with NaN are false, so only the
        // exit and the evaluation count are compared.
        if (std::isnan(p[0])) {
            EXPECT_EQ(fast.converged, written.converged);
            EXPECT_EQ(fast.evaluations, written.evaluations);
        } else {
            expect_same_outcome(fast, written, p, q);
        }
    }
}

TEST(FitIterations, VonMisesStopsWhereTheWrittenIterationsStop) {
    for (const vtest::NamedSample &s : vtest::vonmises_samples()) {
        SCOPED_TRACE(s.name);
        const vtest::WrittenVonMises w = vtest::written_vonmises(s.x);
        // The iteration writes one cosine per datum into this buffer, so it needs the sample's
        // length.
        std::vector<double> cos_d(s.x.size());
        const velmora::VonMisesIteration it =
            velmora::vonmises_ml_iteration(s.x.data(), static_cast<int>(s.x.size()), cos_d.data());
        EXPECT_EQ(it.direction_steps, w.direction_steps);
        EXPECT_EQ(it.concentration_steps, w.concentration_steps);
        // Both bounds are relative and take no absolute value, so the samples must give a positive
        // mu and kappa.
        EXPECT_NEAR(it.mu, w.mu, 1e-12 * w.mu);
        EXPECT_NEAR(it.kappa, w.kappa, 1e-12 * w.kappa);
        // The cosines handed back must belong to the final mu, bit for bit up to the sign of zero,
        // not to the direction one step earlier.
        for (std::size_t i = 0; i < s.x.size(); ++i) ASSERT_EQ(cos_d[i], std::cos(s.x[i] - it.mu)) << i;
    }
}
