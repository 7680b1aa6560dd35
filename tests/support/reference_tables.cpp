/*
 * Reads a table of exact values, evaluates the family at each row and measures the error in units
 * in the last place. expect_reference_table keeps only the worst row of each function, prints it,
 * and then compares it with the bound given for that function. A table that yields no rows fails
 * the test, so a missing data file cannot pass as success.
 */
#include "reference_tables.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vtest {

std::vector<ReferenceRow> read_reference_table(const std::string &file) {
    std::vector<ReferenceRow> rows;
    const std::string path = std::string(VELMORA_SOURCE_DIR) + "/tests/data/" + file;
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return rows;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        if (line[0] == '#') continue;
        // Each buffer is one character longer than its width in the sscanf format, which leaves
        // room for the terminating null.
        char fn[16], a[5][64];
        const int n = std::sscanf(line, "%15s %63s %63s %63s %63s %63s", fn, a[0], a[1], a[2], a[3], a[4]);
        // The shortest valid row has five fields, the function name and four numbers; blank and
        // incomplete lines are dropped here.
        if (n < 5) continue;
        // strtod rounds the 21-digit values correctly: to 0 below the
        // subnormal range and to an infinity beyond the largest double.
        double v[5];
        for (int i = 0; i < n - 1; ++i) v[i] = std::strtod(a[i], nullptr);
        // The field count decides the layout: "int" has six fields with y second, while a row such
        // as "pdf 1 2 3 0.5" has five and gives x = 1, b = 2, c = 3, value = 0.5, with y set to
        // NaN.
        if (std::strcmp(fn, "int") == 0 && n == 6)
            rows.push_back({fn, v[0], v[1], v[2], v[3], v[4]});
        else if (n == 5)
            rows.push_back({fn, v[0], NAN, v[1], v[2], v[3]});
    }
    std::fclose(f);
    return rows;
}

double ulps_from(double value, double exact, double floor) {
    if (std::isnan(value)) return INFINITY;
    // Equality comes first because subtracting equal infinities would give NaN.
    if (value == exact) return 0.0;
    if (std::isinf(exact) || std::isinf(value)) return INFINITY;
    int e = 0;
    // frexp writes a number as m * 2^e with m in [0.5, 1), so a double's last place is worth 2^(e
    // - 53). For an exact value of 1, e is 1 and the unit 2^-52.
    std::frexp(std::fmax(std::fabs(exact), floor), &e);
    // Below the normal range the spacing of doubles stops shrinking, so the unit is held at the
    // smallest subnormal and never becomes 0.
    const double u = std::fmax(std::ldexp(1.0, e - 53), DBL_TRUE_MIN);
    return std::fabs(value - exact) / u;
}

namespace {

struct Worst {
    // Starts below any real distance, so the first row of a function is recorded even when its
    // error is 0.
    double err = -1.0;
    ReferenceRow row;
    double value = 0.0;
};

double evaluate(const Operations &ops, const ReferenceRow &r) {
    if (r.fn == "pdf") return ops.pdf(r.x, r.b, r.c);
    if (r.fn == "lnpdf") return ops.lnpdf(r.x, r.b, r.c);
    if (r.fn == "cdf") return ops.cdf(r.x, r.b, r.c);
    if (r.fn == "sdf") return ops.sdf(r.x, r.b, r.c);
    if (r.fn == "int") return ops.int_fn(r.x, r.y, r.b, r.c);
    ADD_FAILURE() << "unknown function " << r.fn;
    return NAN;
}

}  // namespace

void expect_reference_table(const std::string &file, const Operations &ops,
                            const std::map<std::string, double> &bounds) {
    const std::vector<ReferenceRow> rows = read_reference_table(file);
    ASSERT_FALSE(rows.empty()) << "no reference table " << file;
    std::map<std::string, Worst> worst;
    for (const ReferenceRow &r : rows) {
        const double v = evaluate(ops, r);
        // A log density passes through 0 where the density is 1; the floor of 1 keeps a tiny
        // absolute error there from counting as a huge number of units.
        const double d = ulps_from(v, r.value, r.fn == "lnpdf" ? 1.0 : 0.0);
        Worst &w = worst[r.fn];
        if (d > w.err) w = {d, r, v};
    }
    for (const auto &[fn, w] : worst) {
        char text[300];
        const ReferenceRow &r = w.row;
        if (fn == "int")
            std::snprintf(text, sizeof text, "%s: worst %s(%.17g, %.17g; %.17g, %.17g) = %.17g, exact %.17g: %.3g ulps",
                          file.c_str(), fn.c_str(), r.x, r.y, r.b, r.c, w.value, r.value, w.err);
        else
            std::snprintf(text, sizeof text, "%s: worst %s(%.17g; %.17g, %.17g) = %.17g, exact %.17g: %.3g ulps",
                          file.c_str(), fn.c_str(), r.x, r.b, r.c, w.value, r.value, w.err);
        std::printf("%s\n", text);
        const auto bound = bounds.find(fn);
        // A function without a bound is reported as a failure, and the loop goes on so that the
        // remaining functions are still printed and checked.
        if (bound == bounds.end()) {
            ADD_FAILURE() << "no bound for " << fn << "; " << text;
            continue;
        }
        EXPECT_LE(w.err, bound->second) << text;
    }
}

}  // namespace vtest
