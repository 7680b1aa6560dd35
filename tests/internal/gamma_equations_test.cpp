// The gamma family's shape equations: each dfx is the derivative of its fx.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "gamma_equations.h"

namespace {

struct Equation {
    const char *name;
    std::function<void(double c, double *fx, double *dfx)> eval;
};

}  // namespace

TEST(GammaEquations, DerivativesMatchCentredDifferences) {
    // Statistics of a plausible sample: logterm < 0, a log sum and a scale
    // for the reference-prior equation of 50 values.
    const double logterm = -0.18, log_sum = 41.3, scale = 1.7, minc = 0.3;
    const Equation equations[] = {
        {"evalgammaML", [&](double c, double *f, double *d) { velmora::evalgammaML(logterm, c, f, d); }},
        {"evalgammaML_bayes", [&](double c, double *f, double *d) { velmora::evalgammaML_bayes(logterm, c, f, d); }},
        {"evalgammaML_bayes_ref",
         [&](double c, double *f, double *d) { velmora::evalgammaML_bayes_ref(log_sum, scale, c, 50, f, d); }},
        // One value: the prior's terms are then as large as the likelihood's.
        {"evalgammaML_bayes_ref, n = 1",
         [&](double c, double *f, double *d) { velmora::evalgammaML_bayes_ref(0.8, scale, c, 1, f, d); }},
        // In s, with c = s s + minc.
        {"evalgammaML_minc_opt",
         [&](double s, double *f, double *d) { velmora::evalgammaML_minc_opt(logterm, minc, s, f, d); }},
    };
    for (const Equation &e : equations) {
        for (double c : {0.5, 1.0, 2.5, 7.0, 20.0}) {
            const double h = 1e-5;
            double fx, dfx, fp, dfp, fm, dfm;
            e.eval(c, &fx, &dfx);
            e.eval(c + h, &fp, &dfp);
            e.eval(c - h, &fm, &dfm);
            const double numeric = (fp - fm) / (2 * h);
            EXPECT_NEAR(dfx, numeric, 1e-6 * std::fabs(numeric) + 1e-9) << e.name << " at " << c;
        }
    }
}

TEST(GammaEquations, MaximumLikelihoodEquationValues) {
    double fx, dfx;
    velmora::evalgammaML(-0.25, 2.0, &fx, &dfx);
    EXPECT_EQ(fx, std::log(2.0) - velmora::sf_psi(2.0) - 0.25);
    EXPECT_EQ(dfx, 1 / 2.0 - velmora::sf_psi_1(2.0));
    EXPECT_LT(dfx, 0.0);
    // c = s s + minc: the same equation at c, its derivative times 2 s.
    double gx, dgx;
    velmora::evalgammaML_minc_opt(-0.25, 1.0, 1.0, &gx, &dgx);
    EXPECT_EQ(gx, fx);
    EXPECT_EQ(dgx, (1.0 + 1.0) / 2.0 - velmora::sf_psi_1(2.0) * (1.0 + 1.0));
}
