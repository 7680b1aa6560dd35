/*
 * Presets the out-parameters, makes one captured call of the fit and returns everything it left.
 */
#include "fit_run.h"

namespace vtest {

FitRun run_fit(FitFn fit, const std::vector<double> &sample, double c) {
    FitRun f{sentinel(), c, sentinel(), 0, {}};
    f.con = capture([&] { f.result = fit(sample.data(), static_cast<int>(sample.size()), &f.b, &f.c, &f.logL); });
    return f;
}

}  // namespace vtest
