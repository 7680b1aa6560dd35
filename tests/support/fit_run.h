// One call of a standard fit with everything it answers: the estimates, the
// log-likelihood, the result and its console lines.
#ifndef VELMORA_TEST_FIT_RUN_H
#define VELMORA_TEST_FIT_RUN_H

#include <vector>

#include "test_support.h"

namespace vtest {

struct FitRun {
    double b, c, logL, result;
    Console con;
};

// b and logL start as the sentinel, c as given (the sentinel by default).
FitRun run_fit(FitFn fit, const std::vector<double> &sample, double c = sentinel());

}  // namespace vtest

#endif
