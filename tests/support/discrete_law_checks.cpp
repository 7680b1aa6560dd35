/*
 * Compares a discrete family's mass, log mass, distribution function and survival function with
 * tabulated rows, and checks properties that need no table, such as values staying in range. The
 * accuracy check runs in two stages: law_errors gathers the worst point of each function over the
 * selected rows, then expect_law_within prints these and holds them to the bounds. The other
 * checks assert point by point, and two of them demand equality to the last bit.
 */
#include "discrete_law_checks.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_gamma.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "test_support.h"

namespace vtest {

namespace {

constexpr double kUnit = 1.1102230246251565e-16;  // 2^-53

// The error of v in units that grow with the logarithm of the exact value. For exact = e^-9 and a
// relative error of 1e-14, the result is 1e-14 / (1.11e-16 * 10), about 9 units.
double relative_units(double v, double exact) {
    // This also settles v = exact = 0, where the division below would give NaN. A nonzero v
    // against an exact 0 does give NaN, which Worst::note records and no later error replaces.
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
        // A tabulated probability of 0 has no relative error to measure, so such a row is left out
        // for the distribution function only.
        if (r.lower > 0) e.cdf.note(relative_units(cdf, r.lower), r, cdf);
        e.sdf.note(std::fabs(sdf - r.upper) / kUnit, r, sdf);
    }
    return e;
}

void print_law_errors(const char *title, const LawErrors &e) {
    std::printf("%s (%zu points)\n  %s\n  %s\n  %s\n  %s\n", title, e.rows, e.pdf.text("pdf").c_str(),
                e.lnpdf.text("lnpdf").c_str(), e.cdf.text("cdf").c_str(), e.sdf.text("sdf").c_str());
}

void expect_law_within(const char *title, const LawRow *rows, std::size_t n, const LawFunctions &f,
                       const std::function<bool(const LawRow &)> &select, const LawBounds &bounds) {
    const LawErrors e = law_errors(rows, n, f, select);
    // Printing comes before the assertions, so the worst points are reported on a passing run too.
    // A NaN error fails its comparison below.
    print_law_errors(title, e);
    EXPECT_LE(e.pdf.err, bounds.pdf) << e.pdf.text("pdf");
    EXPECT_LE(e.lnpdf.err, bounds.lnpdf) << e.lnpdf.text("lnpdf");
    EXPECT_LE(e.cdf.err, bounds.cdf) << e.cdf.text("cdf");
    EXPECT_LE(e.sdf.err, bounds.sdf) << e.sdf.text("sdf");
}

double gsl_beta_inc_or_nan(double a, double b, double x) {
    // GSL's default handler aborts the program on an error, so it is switched off to let the
    // status come back. The previous handler is restored before returning, because the setting is
    // global to the process.
    gsl_error_handler_t *previous = gsl_set_error_handler_off();
    gsl_sf_result r;
    const int status = gsl_sf_beta_inc_e(a, b, x, &r);
    gsl_set_error_handler(previous);
    return status == GSL_SUCCESS ? r.val : NAN;
}

void expect_written_formulas(const char *title, const LawRow *rows, std::size_t n, const LawFunctions &f,
                             const LawFunctions &written, const std::function<bool(const LawRow &)> &select,
                             double max_relative) {
    double worst_pdf = 0, worst_cdf = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const LawRow &r = rows[i];
        if (!select(r)) continue;
        // The three pairs share one type, since pdf, lnpdf and cdf have the same signature. The
        // survival function is not compared here.
        for (auto fn : {std::make_pair(f.pdf, written.pdf), std::make_pair(f.lnpdf, written.lnpdf),
                        std::make_pair(f.cdf, written.cdf)}) {
            const double w = fn.second(r.x, r.b, r.c);
            if (!std::isnan(w)) {
                EXPECT_TRUE(same_bits(fn.first(r.x, r.b, r.c), w)) << r.x << " " << r.b << " " << r.c;
            }
        }
        // The error is taken from f, not from written, so it also covers rows where written gives
        // NaN.
        worst_pdf = std::fmax(worst_pdf, std::fabs(f.pdf(r.x, r.b, r.c) / r.mass - 1));
        worst_cdf = std::fmax(worst_cdf, std::fabs(f.cdf(r.x, r.b, r.c) / r.lower - 1));
    }
    std::printf("%s: relative error of the mass %.2g, of F %.2g\n", title, worst_pdf, worst_cdf);
    EXPECT_LE(worst_pdf, max_relative);
    EXPECT_LE(worst_cdf, max_relative);
}

void expect_probabilities_in_range(const LawFunctions &f, const std::vector<double> &bs,
                                   const std::vector<double> &cs, const std::vector<double> &xs) {
    // The last x is the upper end of every interval below, so xs must be non-empty and end with
    // its largest value.
    const double top = xs.back();
    for (double b : bs)
        for (double c : cs)
            for (double x : xs) {
                const double pdf = f.pdf(x, b, c), lnpdf = f.lnpdf(x, b, c);
                const double cdf = f.cdf(x, b, c), sdf = f.sdf(x, b, c), in = f.int_fn(x, top, b, c);
                EXPECT_GE(pdf, 0.0) << x << " " << b << " " << c;
                EXPECT_TRUE(cdf >= 0 && cdf <= 1) << cdf << " at " << x << " " << b << " " << c;
                EXPECT_TRUE(sdf >= 0 && sdf <= 1) << sdf << " at " << x << " " << b << " " << c;
                // The margin of 1e-15 allows for rounding, which can carry an empty interval
                // slightly below 0 or a full one slightly above 1.
                EXPECT_TRUE(in >= -1e-15 && in <= 1 + 1e-15) << in << " at " << x << " " << b << " " << c;
                if (x >= 0) {
                    EXPECT_FALSE(std::isnan(lnpdf)) << x << " " << b << " " << c;
                }
            }
}

void expect_tails_from_distribution_function(const LawRow *rows, std::size_t n, const LawFunctions &f) {
    for (std::size_t i = 0; i < n; ++i) {
        const LawRow &r = rows[i];
        EXPECT_TRUE(same_bits(f.sdf(r.x, r.b, r.c), 1.0 - f.cdf(r.x, r.b, r.c))) << r.x << " " << r.b << " " << r.c;
        // The last row has no successor, but its survival function has been checked by now.
        if (i + 1 == n) continue;
        const LawRow &s = rows[i + 1];
        // Only a pair with the same b and c and a rising x forms an interval, so the step from one
        // parameter block to the next is skipped.
        if (s.b == r.b && s.c == r.c && s.x > r.x) {
            EXPECT_TRUE(same_bits(f.int_fn(r.x, s.x, r.b, r.c), f.cdf(s.x, r.b, r.c) - f.cdf(r.x, r.b, r.c)))
                << r.x << " " << s.x << " " << r.b << " " << r.c;
        }
    }
}

}  // namespace vtest
