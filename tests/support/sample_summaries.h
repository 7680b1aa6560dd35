// Plain summaries of a sample for the tests: the mean, and the variance
// about it with divisor n.
#ifndef VELMORA_SAMPLE_SUMMARIES_H
#define VELMORA_SAMPLE_SUMMARIES_H

#include <vector>

namespace vtest {

double mean_of(const std::vector<double> &v);
double var_of(const std::vector<double> &v);

}  // namespace vtest

#endif
