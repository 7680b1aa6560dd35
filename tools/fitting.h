// Fitting the families to a sample and judging each fit: ranked by AIC when
// its parameters and log-likelihood are finite, otherwise listed with the
// reason in words.
#ifndef VELMORA_FIT_FITTING_H
#define VELMORA_FIT_FITTING_H

#include <cmath>
#include <string>
#include <vector>

#include "families.h"
#include "library_console.h"

namespace vfit {

struct FitRow {
    const Family *family = nullptr;
    bool rejected = false;   // the library refused the data: no estimates
    bool ranked = false;
    bool masses = false;     // a law on the whole numbers, ranked among those alone
    int rank = 0;            // 1 for the best ranked fit of its kind; 0 when not ranked
    std::string reason;      // why the fit is not ranked
    std::string lines;       // the library's console lines of the fit
    double b = 0.0, c = 0.0, logL = 0.0;
    double aic = 0.0, bic = 0.0;
    double daic = 0.0, weight = 0.0;  // among the ranked rows; NaN for the others
    // The library's goodness of fit: the fit's chi-square per bin over `bins`
    // equal-count bins from the sample's minimum to its maximum.
    double chi_per_bin = 0.0;
    int bins = 0;
    // Pearson's test over the whole support: the statistic over `cells`
    // cells cut by the same edges, dof = cells - 1 - k, and its p-value.
    // NaN (0 cells) for a row that is not ranked.
    double chi2 = NAN;
    int cells = 0, dof = 0;
    double p_value = NAN;
    // Standard errors and covariance of (b, c) from the observed
    // information; NaN where not defined, with the library's reason.
    double se_b = NAN, se_c = NAN;
    double cov[4] = {NAN, NAN, NAN, NAN};
    std::string se_reason;
    // The Kolmogorov-Smirnov D, Cramer-von Mises W^2 and Anderson-Darling
    // A^2 and their p-values: for a law with known parameters, or from a
    // parametric bootstrap of `replicates` refits (0: no bootstrap).
    double edf[3] = {NAN, NAN, NAN};
    double edf_p[3] = {NAN, NAN, NAN};
    int replicates = 0;
};

// What follows the fits for every ranked row.
struct InferenceOptions {
    int bootstrap = 0;        // replicates of the parametric bootstrap; 0: none
    unsigned long seed = 1;   // its seed
    int threads = 0;          // 0: one per core
};

SampleSummary summarise(const std::vector<double> &values);

// Fits each family to the sample (with `circular`, only the laws on the
// circle); false (errno set) when the library's console's lines could not be
// kept.  The rows come back ranked rows first -- the masses, then the
// densities, each by AIC (ties in the families' order) with its own dAIC
// and weights -- then the others in the families' order.
bool fit_families(const std::vector<double> &values, const SampleSummary &summary,
                  const std::vector<const Family *> &families, bool circular, LibraryConsole &console,
                  std::vector<FitRow> *rows);

// The standard errors, the EDF tests and Pearson's test of every ranked row,
// on a pool of threads; the lines of the bootstrap's refits are captured on
// the threads that run them.  False (errno set) when they could not be kept.
bool infer_fits(const std::vector<double> &values, const InferenceOptions &options, LibraryConsole &console,
                std::vector<FitRow> *rows);

}  // namespace vfit

#endif
