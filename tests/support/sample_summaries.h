// Plain summaries of a sample for the tests: its size as the fits take it,
// the sum, the mean, the mean logarithm, and the variance about the mean
// with divisor n.
#ifndef VELMORA_SAMPLE_SUMMARIES_H
#define VELMORA_SAMPLE_SUMMARIES_H

#include <vector>

namespace vtest {

int size_of(const std::vector<double> &v);
double sum_of(const std::vector<double> &v);
double mean_of(const std::vector<double> &v);
double mean_log_of(const std::vector<double> &v);
double var_of(const std::vector<double> &v);

}  // namespace vtest

#endif
