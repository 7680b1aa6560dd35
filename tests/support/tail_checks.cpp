/*
 * Holds the table of families whose tails and quantiles are checked, reads their reference rows
 * and measures errors in units in the last place. A family's table field leads to its rows:
 * tail_table looks that string up in a map filled once, on the first call, from text files under
 * VELMORA_SOURCE_DIR. That first call walks kTailFamilies, so it must come after the vector is
 * initialised, not from another file's static initialiser.
 */
#include "tail_checks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace vtest {

namespace {
constexpr double kInf = INFINITY;
}

// The name and the four functions of a family.
#define VTEST_TAILS(prefix) #prefix, prefix##_P, prefix##_Q, prefix##_quantile, prefix##_quantile_upper

// After the table name each row gives discrete, valid b and c, invalid b and c, and the support
// ends: uniform is valid at (2, 5) with support 2 to 5, and out of range at (5, 2).
const std::vector<TailFamily> kTailFamilies = {
    {VTEST_TAILS(exp), "exp", false, 2, 0, -1, 0, 0, kInf},
    {VTEST_TAILS(normal), "normal", false, 0, 1, 0, -1, -kInf, kInf},
    {VTEST_TAILS(rice), "normal", false, 0, 1, 0, -1, -kInf, kInf},
    {VTEST_TAILS(lognormal), "lognormal", false, 0, 1, 0, 0, 0, kInf},
    {VTEST_TAILS(laplace), "laplace", false, 0, 1, 0, -1, -kInf, kInf},
    {VTEST_TAILS(uniform), "uniform", false, 2, 5, 5, 2, 2, 5},
    {VTEST_TAILS(rayleigh), "rayleigh", false, 2, 0, -2, 0, 0, kInf},
    {VTEST_TAILS(maxwell), "maxwell", false, 2, 0, 0, 0, 0, kInf},
    {VTEST_TAILS(pareto), "pareto", false, 2, 3, 0, 3, 2, kInf},
    {VTEST_TAILS(invgauss), "invgauss", false, 1, 2, 1, 0, 0, kInf},
    {VTEST_TAILS(recinvgauss), "recinvgauss", false, 1, 2, -1, 2, 0, kInf},
    {VTEST_TAILS(gamma), "gamma", false, 2, 3, 2, -1, 0, kInf},
    {VTEST_TAILS(chi), "chi", false, 3, 0, -3, 0, 0, kInf},
    {VTEST_TAILS(chisqr), "chisqr", false, 3, 0, 0, 0, 0, kInf},
    {VTEST_TAILS(chisqrgen), "chisqrgen", false, 3, 2, 3, 0, 0, kInf},
    {VTEST_TAILS(invchisqr), "invchisqr", false, 3, 0, -3, 0, 0, kInf},
    {VTEST_TAILS(invgamma), "invgamma", false, 2, 3, -2, 3, 0, kInf},
    {VTEST_TAILS(beta), "beta", false, 2, 3, 2, 0, 0, 1},
    {VTEST_TAILS(betasym), "betasym", false, 2, 0, -2, 0, 0, 1},
    {VTEST_TAILS(betaprime), "betaprime", false, 2, 3, kInf, 3, 0, kInf},
    {VTEST_TAILS(cauchy), "cauchy", false, 1, 2, 1, 0, -kInf, kInf},
    {VTEST_TAILS(logistic), "logistic", false, 1, 2, 1, -2, -kInf, kInf},
    {VTEST_TAILS(EVD), "EVD", false, 1, 2, kInf, 2, -kInf, kInf},
    {VTEST_TAILS(weibull), "weibull", false, 2, 3, 2, -3, 0, kInf},
    {VTEST_TAILS(binomial), "binomial", true, 10, 0.3, 10.5, 0.3, 0, 10},
    {VTEST_TAILS(negbinom), "negbinom", true, 3, 0.4, 3, 0, 0, kInf},
};

#undef VTEST_TAILS

bool on_incomplete_beta(const TailFamily &f) {
    for (const char *name : {"betaprime"})
        if (f.table == std::string(name)) return true;
    return false;
}

std::vector<TailFamily> tail_families(bool discrete) {
    std::vector<TailFamily> v;
    for (const TailFamily &f : kTailFamilies)
        if (f.discrete == discrete) v.push_back(f);
    return v;
}

const std::vector<TailRow> &tail_table(const std::string &table) {
    static const std::map<std::string, std::vector<TailRow>> tables = [] {
        std::map<std::string, std::vector<TailRow>> all;
        for (const TailFamily &f : kTailFamilies) {
            std::vector<TailRow> &rows = all[f.table];
            // Rice names the normal table too; the rows already read are kept, as reading the file
            // again would append a second copy.
            if (!rows.empty()) continue;
            const std::string path = std::string(VELMORA_SOURCE_DIR) + "/tests/data/tails/" + f.table + ".txt";
            FILE *in = std::fopen(path.c_str(), "r");
            if (!in) continue;
            char line[512];
            while (std::fgets(line, sizeof line, in)) {
                if (line[0] == '#') continue;
                double v[8];
                char *s = line;
                int n = 0;
                // strtod rounds the 21-digit values correctly.
                for (; n < 8; ++n) {
                    char *end;
                    v[n] = std::strtod(s, &end);
                    // strtod leaves end at s when no number follows, so a blank or short line
                    // stops with n below 8 and is dropped.
                    if (end == s) break;
                    s = end;
                }
                if (n == 8) rows.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
            }
            std::fclose(in);
        }
        return all;
    }();
    // Static, since a reference to it is returned.
    static const std::vector<TailRow> none;
    const auto it = tables.find(table);
    return it == tables.end() ? none : it->second;
}

double ulps(double value, double exact) {
    if (std::isnan(value)) return INFINITY;
    int e = 0;
    std::frexp(exact, &e);
    // frexp writes exact as m * 2^e with m in [0.5, 1), so the last place is 2^(e - 53): for exact
    // = 1, e is 1 and the unit 2^-52. For subnormals that power is too small, and fmax holds it at
    // the smallest subnormal.
    const double u = std::fmax(std::ldexp(1.0, e - 53), 4.9406564584124654e-324);
    return std::fabs(value - exact) / u;
}

}  // namespace vtest
