#include "discrete_law_checks.h"

#include <cmath>
#include <cstdio>

namespace vtest {

namespace {

constexpr double kUnit = 1.1102230246251565e-16;  // 2^-53

double relative_units(double v, double exact) {
    if (v == exact) return 0.0;
    return std::fabs(v - exact) / (std::fabs(exact) * kUnit * (1.0 + std::fabs(std::log(exact))));
}

}  // namespace

std::string Worst::text(const char *what) const {
    char buf[240];
    std::snprintf(buf, sizeof buf, "worst %s(%.17g, %.17g, %.17g) = %.17g: %.1f units", what, at.x, at.b, at.c, value,
                  err);
    return buf;
}

LawErrors law_errors(const LawRow *rows, std::size_t n, const LawFunctions &f,
                     const std::function<bool(const LawRow &)> &select) {
    LawErrors e;
    for (std::size_t i = 0; i < n; ++i) {
        const LawRow &r = rows[i];
        if (!select(r)) continue;
        ++e.rows;
        const double pdf = f.pdf(r.x, r.b, r.c), lnpdf = f.lnpdf(r.x, r.b, r.c);
        const double cdf = f.cdf(r.x, r.b, r.c), sdf = f.sdf(r.x, r.b, r.c);
        e.pdf.note(relative_units(pdf, r.mass), r, pdf);
        e.lnpdf.note(std::fabs(lnpdf - r.log_mass) / (kUnit * (1.0 + std::fabs(r.log_mass))), r, lnpdf);
        if (r.lower > 0) e.cdf.note(relative_units(cdf, r.lower), r, cdf);
        e.sdf.note(std::fabs(sdf - r.upper) / kUnit, r, sdf);
    }
    return e;
}

void print_law_errors(const char *title, const LawErrors &e) {
    std::printf("%s (%zu points)\n  %s\n  %s\n  %s\n  %s\n", title, e.rows, e.pdf.text("pdf").c_str(),
                e.lnpdf.text("lnpdf").c_str(), e.cdf.text("cdf").c_str(), e.sdf.text("sdf").c_str());
}

}  // namespace vtest
