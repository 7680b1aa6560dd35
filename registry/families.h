// The family registry: one entry per family of the library (and the
// uniform law on the circle, which has no parameters to fit), in the order
// ties are ranked, with what a host needs to fit and judge it (its parameter
// names, its functions, the checks of its data and of its fit's
// convergence).  velmora-fit and the Python package both read this table.
#ifndef VELMORA_FIT_FAMILIES_H
#define VELMORA_FIT_FAMILIES_H

#include <gsl/gsl_rng.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace vfit {

// What the tool knows about the sample before fitting, for the checks below.
struct SampleSummary {
    int n = 0;
    double min = 0.0, max = 0.0, mean = 0.0;
    double variance = 0.0;  // with divisor n
    double mean_log = 0.0;  // mean of ln x over the values that are not 0 (zeros counted in n)
    int distinct = 0;       // number of distinct values, counted up to 3
};

// The library's shapes: a standard fit (sample in, b, c and the sample's
// log-likelihood out, chi-square per bin returned), a density and a
// distribution function.
using FitFn = double (*)(const double *data, int num, double *b, double *c, double *logL);
using DensityFn = double (*)(double x, double b, double c);
using DevFn = double (*)(double b, double c, const gsl_rng *r);

// For fits whose fallback is silent: true when the fitted b, c satisfy the
// likelihood equations the fit solves (nullptr: the fit's own lines tell).
// It is asked only about finite estimates, and reads the sample, not s (a
// host that has no summary passes an empty one).
using ConvergedFn = bool (*)(const double *data, int num, const SampleSummary &s, double b, double c);

// For families whose fit would take data outside their support without a
// word (it rounds them, say): the reason the data do not suit the family, in
// the words of a row, or nullptr when they do.  A sample it refuses is not
// fitted.  Like the convergence checks it reads the sample, not s.
using DataCheckFn = const char *(*)(const double *data, int num, const SampleSummary &s);

struct Family {
    const char *name;         // the library's prefix
    const char *description;  // the distribution, for --help
    FitFn fit;                // its standard fit
    const char *b_name;       // what b is, as the rows name it; nullptr when the law has no parameters
    const char *c_name;       // what c is; nullptr when c is not a parameter
    int k;                    // free parameters (AIC, BIC, degrees of freedom of the test)
    DensityFn pdf, cdf;       // cdf is the library's X_P, P(X <= x): the tests, the plots
    DensityFn sf;             // the library's X_Q, P(X > x), accurate in the upper tail
    DensityFn lnpdf;          // the log density, for the standard errors
    DevFn dev;                // the generator, for the bootstrap
    ConvergedFn converged = nullptr;
    int nbins = 0;            // bins of the fit's chi-square; 0: floor(sqrt(n)), the library's default
    DataCheckFn check = nullptr;
    bool discrete = false;    // pdf is a probability mass on the whole numbers
    // A law on the circle, for samples of angles: ranked with --circular and
    // then alone; without it fitted only when named.
    bool circular = false;
    // Another entry's name when this one is the same law in other
    // parameters (its fit then gives that one's likelihood): the two are
    // not ranked against each other.
    const char *same_law_as = nullptr;
};

// Every convergence check in two steps, for a host that runs the first
// beside the fit: `survey` reads the sample alone (what the judgement needs
// whatever the estimates; nullptr when it needs nothing), `judge` then takes
// the estimates, perhaps with a crew of threads for a pass over the sample
// of its own.  A family's `converged` is judge(survey(sample)) on the
// calling thread.
class Survey {
public:
    virtual ~Survey() = default;
};
// Runs piece(i) for every i < count, perhaps on threads of its own, and
// returns once every piece has run.
class Crew {
public:
    virtual ~Crew() = default;
    virtual void run(std::size_t count, const std::function<void(std::size_t)> &piece) = 0;
};
struct ConvergenceStages {
    std::unique_ptr<Survey> (*survey)(const double *data, int num);
    // crew: the threads for its pass over the sample, or nullptr for the
    // calling thread alone (the answer is the same).
    bool (*judge)(const Survey *survey, const double *data, int num, double b, double c, Crew *crew);
    bool judge_passes;  // whether the judgement makes a pass over the sample
    // For a host that has the fit's own note (settled, as
    // velmora_capture_settled gives it for the call): true when the note and
    // the estimates already show that judge would pass, so that the
    // judgement can be left out; nullptr when they never do.
    bool (*vouched)(const Survey *survey, double b, double c, int settled) = nullptr;
    bool vouch_reads_survey = false;  // whether vouched reads the survey (otherwise it may be nullptr)
};

extern const Family kFamilies[];
extern const std::size_t kFamilyCount;

// The two steps of a family's convergence check; nullptr when it has none.
const ConvergenceStages *convergence_stages(const Family &f);

// The values a standard fit returns for data it rejects (its message then
// says why).
extern const double kRejectionResults[];
extern const std::size_t kRejectionResultCount;

// Lines (or parts of lines) the library writes when a fit stops without
// converging or falls back to its starting values.
extern const char *const kNoConvergenceTexts[];
extern const std::size_t kNoConvergenceTextCount;

}  // namespace vfit

#endif
