/*
 * Reduces a sample to single numbers, each by a plain left-to-right sum; the variance first calls
 * mean_of and so makes two passes. The averages divide by the size, so an empty sample gives NaN.
 */
#include "sample_summaries.h"

#include <cmath>

namespace vtest {

int size_of(const std::vector<double> &v) { return static_cast<int>(v.size()); }

double sum_of(const std::vector<double> &v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
}

double mean_of(const std::vector<double> &v) {
    double s = 0;
    for (double x : v) s += x;
    return s / v.size();
}

double mean_log_of(const std::vector<double> &v) {
    double s = 0;
    for (double x : v) s += std::log(x);
    return s / v.size();
}

double var_of(const std::vector<double> &v) {
    const double m = mean_of(v);
    double ss = 0;
    for (double x : v) ss += (x - m) * (x - m);
    return ss / v.size();
}

}  // namespace vtest
