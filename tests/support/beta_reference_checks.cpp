/*
 * Measures how far a beta family's density, log density and distribution function stray from
 * tabulated values, and fails when the worst error of one of them exceeds its bound. The table is
 * read whole from the source tree, then each row goes through the family's functions, and three
 * running maxima keep the worst points. The bounds are tested once after the loop, so a failure
 * names the worst row and not the first bad one.
 */
#include "beta_reference_checks.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vtest {

namespace {

struct Row {
    double a, b, x, ln_f, cdf;
};

// A file that cannot be opened gives no rows, which the row count test in expect_reference_table
// turns into a failure. Lines without five fields are passed over.
std::vector<Row> read_table(const char *name) {
    std::vector<Row> rows;
    const std::string path = std::string(VELMORA_SOURCE_DIR) + "/tests/internal/data/" + name;
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return rows;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        if (line[0] == '#') continue;
        char a[64], b[64], x[64], l[64], c[64];
        if (std::sscanf(line, "%63s %63s %63s %63s %63s", a, b, x, l, c) != 5) continue;
        // strtod rounds the 25-digit values correctly.
        rows.push_back({std::strtod(a, nullptr), std::strtod(b, nullptr), std::strtod(x, nullptr),
                        std::strtod(l, nullptr), std::strtod(c, nullptr)});
    }
    std::fclose(f);
    return rows;
}

// The largest error seen, in units of eps (1 + kappa), and where.
struct Worst {
    double units = 0.0, a = 0.0, b = 0.0, x = 0.0, value = 0.0, exact = 0.0;
    void note(double u, const Row &r, double v, double exact_) {
        // The negated comparison also admits NaN, and storing it as infinity keeps a later finite
        // error from displacing it.
        if (!(u <= units)) *this = {std::isnan(u) ? INFINITY : u, r.a, r.b, r.x, v, exact_};
    }
    std::string text(const char *name) const {
        char buf[240];
        std::snprintf(buf, sizeof buf, "worst %s at (x, a, b) = (%.17g, %.17g, %.17g): %.17g, exact %.17g, %.1f units",
                      name, x, a, b, value, exact, units);
        return buf;
    }
};

}  // namespace

void expect_reference_table(const BetaFamily &family, double density_bound, double cdf_bound) {
    const std::vector<Row> rows = read_table(family.table);
    ASSERT_GT(rows.size(), 80u) << family.table;
    Worst pdf, lnpdf, cdf;
    for (const Row &r : rows) {
        const double kappa_f = std::fabs(family.dlnf_dlnx(r.x, r.a, r.b)) + std::fabs(r.ln_f);
        const double f = std::exp(r.ln_f);
        const double ln_v = family.lnpdf(r.x, r.a, r.b);
        lnpdf.note(std::fabs(ln_v - r.ln_f) / (DBL_EPSILON * (1 + kappa_f)), r, ln_v, r.ln_f);
        // Below DBL_MIN a double loses digits and a relative error says little. A row with ln_f =
        // -800, whose exponential is 0, therefore tests lnpdf but not pdf.
        if (f >= DBL_MIN && std::isfinite(f)) {
            const double v = family.pdf(r.x, r.a, r.b);
            pdf.note(std::fabs(v - f) / f / (DBL_EPSILON * (1 + kappa_f)), r, v, f);
        }
        if (r.cdf >= DBL_MIN) {
            // kappa = x f(x) / F(x): the relative change of F per relative
            // change of x.
            const double kappa_c = r.x * f / r.cdf;
            const double v = family.cdf(r.x, r.a, r.b);
            cdf.note(std::fabs(v - r.cdf) / r.cdf / (DBL_EPSILON * (1 + kappa_c)), r, v, r.cdf);
        }
    }
    EXPECT_LE(pdf.units, density_bound) << pdf.text("pdf");
    EXPECT_LE(lnpdf.units, density_bound) << lnpdf.text("lnpdf");
    EXPECT_LE(cdf.units, cdf_bound) << cdf.text("cdf");
    std::printf("%s\n%s\n%s\n", pdf.text("pdf").c_str(), lnpdf.text("lnpdf").c_str(), cdf.text("cdf").c_str());
}

}  // namespace vtest
