// Helpers shared by the tests of the exported interface.
#ifndef VELMORA_TEST_SUPPORT_H
#define VELMORA_TEST_SUPPORT_H

#include <gsl/gsl_rng.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vtest {

// A GSL generator with a fixed seed, released with the holder.
class Rng {
public:
    explicit Rng(unsigned long seed = 12345) : r_(gsl_rng_alloc(gsl_rng_mt19937)) { gsl_rng_set(r_, seed); }
    ~Rng() { gsl_rng_free(r_); }
    Rng(const Rng &) = delete;
    Rng &operator=(const Rng &) = delete;
    gsl_rng *get() const { return r_; }

private:
    gsl_rng *r_;
};

// A generator type whose uniform deviates are all exactly 0 (for the
// generators' exits from rejection loops that never accept).
extern const gsl_rng_type kZeroRngType;

// num variates from a family's generator.
std::vector<double> draw(double (*dev)(double, double, const gsl_rng *), double b, double c, int num,
                         unsigned long seed = 12345);

// num values of dev(r), drawn from one generator seeded with seed (for
// samples of laws that GSL draws directly).
std::vector<double> draw_from(const std::function<double(const gsl_rng *)> &dev, int num, unsigned long seed);

// What a piece of code wrote to the standard output and error streams.
struct Console {
    std::string out, err;
};
Console capture(const std::function<void()> &body);

// Bitwise equality of doubles (NaN equals NaN of the same pattern; -0 differs from 0).
inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool same_value(double a, double b) { return (std::isnan(a) && std::isnan(b)) || same_bits(a, b); }

// Distance of value from exact in units in the last place of exact; below
// the normal range in units of the smallest subnormal.  NaN is infinitely far.
inline double ulps(double value, double exact) {
    if (std::isnan(value)) return INFINITY;
    int e = 0;
    std::frexp(exact, &e);
    const double u = std::fmax(std::ldexp(1.0, e - 53), 4.9406564584124654e-324);
    return std::fabs(value - exact) / u;
}

// The rows of a reference table under tests/data (or tests/internal/data):
// lines of at least `columns` numbers separated by blanks, lines starting
// with '#' skipped.  strtod rounds the decimal digits correctly; values below
// the subnormal range become 0.  A missing file gives no rows.
inline std::vector<std::vector<double>> read_rows(const std::string &path, std::size_t columns) {
    std::vector<std::vector<double>> rows;
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return rows;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        if (line[0] == '#') continue;
        std::vector<double> row;
        char *p = line, *end = nullptr;
        for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
            row.push_back(v);
            p = end;
        }
        if (row.size() >= columns) rows.push_back(row);
    }
    std::fclose(f);
    return rows;
}

// Composite Simpson rule of f over [lo, hi] with n (even) intervals.
inline double simpson(const std::function<double(double)> &f, double lo, double hi, int n) {
    const double h = (hi - lo) / n;
    double s = f(lo) + f(hi);
    for (int i = 1; i < n; ++i) s += (i % 2 ? 4 : 2) * f(lo + i * h);
    return s * h / 3;
}

// An untouched out-parameter: a NaN with a payload no computation produces.
double sentinel();
bool is_sentinel(double v);

// The standard fit shape.
using FitFn = double (*)(const double *data, int num, double *b, double *c, double *logL);

// Runs a fit on a sample it must reject and checks the whole answer: the
// error value, exactly `message` on the standard error stream, nothing on
// the standard output, and b, c and logL left as the caller set them.
void expect_rejected(FitFn fit, std::vector<double> sample, const std::string &message, double error_value = -1.0);

// A literal text as a POSIX extended regular expression matching exactly it
// (for the death tests, which match the standard error stream by pattern).
std::string literal_regex(const std::string &text);

}  // namespace vtest

#endif
