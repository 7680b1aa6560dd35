#include "fit_checks.h"

#include <gtest/gtest.h>

namespace vtest {

double mean_of(const std::vector<double> &v) {
    double s = 0;
    for (double x : v) s += x;
    return s / v.size();
}

double var_of(const std::vector<double> &v) {
    const double m = mean_of(v);
    double ss = 0;
    for (double x : v) ss += (x - m) * (x - m);
    return ss / v.size();
}

FitResult run_fit(FitFn fit, const std::vector<double> &data) {
    FitResult r = {0, 0, 0, 0, {}};
    std::vector<double> copy = data;
    r.console = capture([&] { r.chi = fit(copy.data(), static_cast<int>(copy.size()), &r.b, &r.c, &r.logL); });
    EXPECT_EQ(copy, data) << "the fit changed its sample";
    return r;
}

void expect_goodness_of_fit(const FitResult &r, const std::vector<double> &data, dist_pdf_fn pdf,
                            dist_pdf_fn lnpdf, dist_int_fn int_fn) {
    double logL = 0, chi = 0;
    capture([&] { chi = chi_sqr_adapt(data.data(), static_cast<int>(data.size()), 0, &logL, r.b, r.c, pdf, lnpdf, int_fn); });
    EXPECT_TRUE(same_value(r.chi, chi)) << r.chi << " against " << chi;
    EXPECT_TRUE(same_value(r.logL, logL)) << r.logL << " against " << logL;
}

}  // namespace vtest
