/*
 * Checks fits that estimate a single parameter k, together with the evaluator of the equation they
 * solve. The evaluator is compared with centred differences of itself and of the sample's mean
 * log-likelihood. A fit is then run on drawn samples, its root is put back into the evaluator, and
 * its goodness of fit is recomputed independently.
 */
#include "dof_family_checks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vtest {

namespace {

double mean_lnpdf(const DofFamily &f, const std::vector<double> &v, double k) {
    double s = 0;
    for (double x : v) s += f.lnpdf(x, k, 0);
    return s / static_cast<double>(v.size());
}

// Fits v and checks what every converged fit must give; returns its result.
double expect_converged_fit(const DofFamily &f, std::vector<double> v, double k_true, double k_tol,
                            double *logL_out) {
    // The sentinels show what the fit wrote: b and logL must be replaced, while c must come back
    // unchanged.
    double b = sentinel(), c = sentinel(), logL = sentinel();
    const int n = static_cast<int>(v.size());
    const double chi = f.fit(v.data(), n, &b, &c, &logL);
    EXPECT_NEAR(b, k_true, k_tol);
    EXPECT_TRUE(is_sentinel(c)) << "c was written";
    double fx, dfx;
    f.eval(f.statistic(v), b, &fx, &dfx);
    EXPECT_LT(std::fabs(fx), f.tol);
    double ref_logL = 0;
    EXPECT_TRUE(same_value(chi, chi_sqr_adapt(v.data(), n, 0, &ref_logL, b, 0.0, f.pdf, f.lnpdf, f.int_fn)));
    EXPECT_TRUE(same_value(logL, ref_logL));
    *logL_out = logL;
    return chi;
}

}  // namespace

void expect_evaluator_consistent(const DofFamily &f, double k_true, const std::vector<double> &ks) {
    const std::vector<double> v = draw(f.dev, k_true, 0, 2000, 31);
    const double a = f.statistic(v);
    for (double k : ks) {
        double fx, dfx, fp, dfp, fm, dfm;
        // The step scales with k: at k = 10 it is 1e-4, and the differences span 2e-4.
        const double d = 1e-5 * k;
        f.eval(a, k, &fx, &dfx);
        f.eval(a, k + d, &fp, &dfp);
        f.eval(a, k - d, &fm, &dfm);
        EXPECT_NEAR(dfx, (fp - fm) / (2 * d), 1e-6 * std::fabs(dfx)) << k;
        const double score = (mean_lnpdf(f, v, k + d) - mean_lnpdf(f, v, k - d)) / (2 * d);
        // The added 1 keeps the tolerance from vanishing when k lies near the root, where fx is
        // close to 0.
        EXPECT_NEAR(fx, f.score_factor * score, 1e-6 * (1 + std::fabs(fx))) << k;
    }
}

void expect_fit_recovers(const DofFamily &f, double k_true, double k_tol) {
    const std::vector<double> v = draw(f.dev, k_true, 0, 4000);
    double logL = 0;
    const double chi = expect_converged_fit(f, v, k_true, k_tol, &logL);
    EXPECT_TRUE(std::isfinite(logL));
    EXPECT_LT(chi, 3.0);  // a chi-square per bin near 1 for the right law
}

void expect_zero_accepted(const DofFamily &f, double k_true, double k_tol, double logL_with_zero) {
    std::vector<double> v = draw(f.dev, k_true, 0, 4000);
    // The zero joins the 4000 draws, so the fit and the recomputed goodness of fit both see 4001
    // values.
    v.push_back(0.0);
    double logL = 0;
    expect_converged_fit(f, v, k_true, k_tol, &logL);
    EXPECT_TRUE(same_value(logL, logL_with_zero)) << logL;
}

}  // namespace vtest
