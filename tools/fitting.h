// Fitting the families to a sample and judging each fit: ranked by AIC when
// its parameters and log-likelihood are finite, otherwise listed with the
// reason in words.
#ifndef VELMORA_FIT_FITTING_H
#define VELMORA_FIT_FITTING_H

#include <string>
#include <vector>

#include "families.h"
#include "library_console.h"

namespace vfit {

struct FitRow {
    const Family *family = nullptr;
    bool rejected = false;   // the library refused the data: no estimates
    bool ranked = false;
    int rank = 0;            // 1 for the best ranked fit; 0 when not ranked
    std::string reason;      // why the fit is not ranked
    double b = 0.0, c = 0.0, logL = 0.0;
    double aic = 0.0, bic = 0.0;
    double daic = 0.0, weight = 0.0;  // among the ranked rows; NaN for the others
    // The fit's chi-square goodness of fit as a test.
    double chi2 = 0.0;  // the statistic: the fit's chi-square per bin times the bins
    int bins = 0, dof = 0;
    double p_value = 0.0;
};

SampleSummary summarise(const std::vector<double> &values);

// Fits each family to the sample; false (errno set) when the library's
// console could not be diverted.  The rows come back ranked rows first, by
// AIC (ties in the families' order), then the others in the families' order.
bool fit_families(const std::vector<double> &values, const SampleSummary &summary,
                  const std::vector<const Family *> &families, LibraryConsole &console, std::vector<FitRow> *rows);

}  // namespace vfit

#endif
