#include "sample_summaries.h"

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

}  // namespace vtest
