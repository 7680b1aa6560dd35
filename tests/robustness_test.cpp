// Every exported function called with hostile arguments: each call must
// return (no crash, no endless loop, nothing read or written out of bounds
// under the sanitizers), GSL's error handler must never be reached, and no
// fit may change the caller's sample.
#include <gtest/gtest.h>
#include <gsl/gsl_errno.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"
#include "velmora.h"

namespace {

const double kValues[] = {NAN, INFINITY, -INFINITY, 0.0, -0.0, -1.0, 1e-300, 0.5, 1.0, 3.0, 1e300};

using DevFn = double (*)(double, double, const gsl_rng *);
using ParamFn = double (*)(double, double);

// The evaluation functions of one family; a null entry is a function the
// family does not have.
struct Family {
    const char *name;
    DevFn dev;
    dist_pdf_fn pdf, lnpdf, cdf, sdf;
    dist_int_fn int_fn;
    ParamFn logL;
};

const Family kFamilies[] = {
    {"exp", exp_dev, exp_pdf, exp_lnpdf, exp_cdf, exp_sdf, exp_int, exp_logL},
    // Gamma and chi-square families
    {"gamma", gamma_dev, gamma_pdf, gamma_lnpdf, gamma_cdf, gamma_sdf, gamma_int, gamma_logL},
    {"chi", chi_dev, chi_pdf, chi_lnpdf, chi_cdf, chi_sdf, chi_int, chi_logL},
    {"chisqr", chisqr_dev, chisqr_pdf, chisqr_lnpdf, chisqr_cdf, chisqr_sdf, chisqr_int, chisqr_logL},
    {"chisqrgen", chisqrgen_dev, chisqrgen_pdf, chisqrgen_lnpdf, chisqrgen_cdf, chisqrgen_sdf, chisqrgen_int,
     chisqrgen_logL},
    {"invchisqr", invchisqr_dev, invchisqr_pdf, invchisqr_lnpdf, invchisqr_cdf, invchisqr_sdf, invchisqr_int,
     nullptr},
    // Discrete families
    {"binomial", binomial_dev, binomial_pdf, binomial_lnpdf, binomial_cdf, binomial_sdf, binomial_int, binomial_logL},
    {"negbinom", negbinom_dev, negbinom_pdf, negbinom_lnpdf, negbinom_cdf, negbinom_sdf, negbinom_int, negbinom_logL},
    // Von Mises
    {"vonmises", vonmises_dev, vonmises_pdf, vonmises_lnpdf, vonmises_cdf, vonmises_sdf, vonmises_int, vonmises_logL},
    {"vonmises (second generator)", vonmises_dev2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

using FitFn = double (*)(const double *, int, double *, double *, double *);
using HistFitFn = double (*)(const double *, const double *, int, double *, double *, double *);

// A fit, called on a sample with every out-parameter pointing at valid storage.
struct Fit {
    const char *name;
    std::function<void(const double *data, int num)> call;
};

Fit standard(const char *name, FitFn fn) {
    return {name, [fn](const double *d, int n) {
                double b = 1, c = 1, logL = 0;
                fn(d, n, &b, &c, &logL);
            }};
}

// A histogram fit, called with the sample as bin positions and unit counts.
Fit histogram(const char *name, HistFitFn fn) {
    return {name, [fn](const double *d, int n) {
                std::vector<double> counts(static_cast<std::size_t>(n), 1.0);
                double b = 1, c = 1, logL = 0;
                fn(d, counts.data(), n, &b, &c, &logL);
                for (double w : counts) EXPECT_EQ(w, 1.0) << "a histogram fit changed its counts";
            }};
}

const std::vector<Fit> &fits() {
    static const std::vector<Fit> all = {
        standard("exp_fit", exp_fit),
        histogram("exp_histfit", exp_histfit),
        // Gamma
        standard("gamma_MMfit", gamma_MMfit),
        standard("gamma_Stacyfit", gamma_Stacyfit),
        standard("gamma1_fit", gamma1_fit),
        standard("gamma_fit_guess", gamma_fit_guess),
        standard("gamma_fit", gamma_fit),
        Fit{"gamma_Stacyfit2",
            [](const double *d, int n) {
                double b = 1, c = 1;
                gamma_Stacyfit2(d, n, &b, &c);
            }},
        // These end the process on a datum <= 0 or not finite: they run on
        // the other samples only.
        Fit{"gamma_fit_no_stats, gamma_bayes_fit_no_stats, gamma_bayes_ref_fit_no_stats",
            [](const double *d, int n) {
                for (int i = 0; i < n; ++i)
                    if (!(d[i] > 0) || !std::isfinite(d[i])) return;
                for (auto fn : {gamma_fit_no_stats, gamma_bayes_fit_no_stats, gamma_bayes_ref_fit_no_stats}) {
                    double b = 1, c = 1;
                    fn(d, n, &b, &c);
                }
            }},
        Fit{"gamma_minc_fit, gamma_minc_opt_fit",
            [](const double *d, int n) {
                for (double minc : {0.5, 0.0, -1.0, 1e300, double(NAN), double(INFINITY)})
                    for (double start : {0.25, 3.0, double(NAN)}) {
                        double b = 1, c = start, logL = 0;
                        gamma_minc_opt_fit(d, n, &b, &c, minc, &logL);
                        c = start;
                        gamma_minc_fit(d, n, &b, &c, minc, &logL);
                    }
            }},
        histogram("gamma_histfit", gamma_histfit),
        // Chi-square families
        standard("chi_fit", chi_fit),
        standard("chisqr_fit", chisqr_fit),
        standard("chisqrgen_fit", chisqrgen_fit),
        standard("invchisqr_fit", invchisqr_fit),
        // Discrete families
        standard("binomial_fit", binomial_fit),
        standard("binomial_fit_old", binomial_fit_old),
        standard("negbinom_fit", negbinom_fit),
        // Von Mises
        standard("vonmises_fit", vonmises_fit),
    };
    return all;
}

const std::vector<std::vector<double>> kSamples = {
    {}, {NAN}, {INFINITY}, {0.0}, {-1.0}, {1, 1, 1}, {1e-300, 1e300},
};

// Records every call of GSL's error handler while it is installed.
class GslHandlerGuard {
public:
    GslHandlerGuard() { previous_ = gsl_set_error_handler(&GslHandlerGuard::record); }
    ~GslHandlerGuard() { gsl_set_error_handler(previous_); }
    static std::vector<std::string> &calls() {
        static std::vector<std::string> c;
        return c;
    }

private:
    static void record(const char *reason, const char *file, int line, int err) {
        calls().push_back(std::string(file) + ":" + std::to_string(line) + ": " + reason + " (" +
                          std::to_string(err) + ")");
    }
    gsl_error_handler_t *previous_;
};

// Runs body with the library's console lines captured and the GSL handler
// recorded; fails the test on any handler call.
void sweep(const std::string &what, const std::function<void()> &body) {
    GslHandlerGuard guard;
    GslHandlerGuard::calls().clear();
    vtest::capture(body);
    EXPECT_TRUE(GslHandlerGuard::calls().empty())
        << what << ": GSL's error handler was called " << GslHandlerGuard::calls().size()
        << " times, first: " << GslHandlerGuard::calls().front();
}

}  // namespace

TEST(Robustness, EvaluationFunctionsOnHostileArguments) {
    vtest::Rng r(4242);
    for (const Family &f : kFamilies) {
        sweep(f.name, [&] {
            for (double b : kValues)
                for (double c : kValues) {
                    if (f.dev) f.dev(b, c, r.get());
                    if (f.logL) f.logL(b, c);
                    for (double x : kValues) {
                        for (dist_pdf_fn fn : {f.pdf, f.lnpdf, f.cdf, f.sdf})
                            if (fn) fn(x, b, c);
                        if (f.int_fn)
                            for (double y : kValues) f.int_fn(x, y, b, c);
                    }
                }
        });
    }
}

// The exported one-dimensional likelihood-equation evaluators, by shape.
using Eval2Fn = void (*)(double, double, double *, double *);
using Eval3Fn = void (*)(double, double, double, double *, double *);
const Eval2Fn kEvaluators2[] = {
    evalchiML, evalchisqrML, evalinvchisqrML,
};
const Eval3Fn kEvaluators3[] = {
    evalgammaEM,
};
using EvalCountFn = void (*)(double, double, int, double *, double *);
const EvalCountFn kEvaluatorsCount[] = {
    // Von Mises
    evalvonmisesML, evalvonmisesML_EHP,
};
const int kCounts[] = {0, 1, -1, 1000, 2147483647};

TEST(Robustness, EvaluatorsOnHostileArguments) {
    sweep("evaluators", [] {
        double fx = 0, dfx = 0;
        for (double a : kValues)
            for (double k : kValues) {
                for (Eval2Fn e : kEvaluators2) e(a, k, &fx, &dfx);
                for (double c : kValues)
                    for (Eval3Fn e : kEvaluators3) e(a, k, c, &fx, &dfx);
                for (int n : kCounts)
                    for (EvalCountFn e : kEvaluatorsCount) e(a, k, n, &fx, &dfx);
            }
        double s1 = 0, s2 = 0;
        for (int m : {0, 1, 2, -1, -2147483647 - 1, 100000})
            for (double x : kValues) psigamma_sums(m, x, &s1, &s2);
    });
}

TEST(Robustness, FitsOnHostileSamples) {
    for (const Fit &fit : fits()) {
        for (const std::vector<double> &sample : kSamples) {
            // The samples are exactly as long as they say, so AddressSanitizer
            // sees any read beyond them; the copy shows any write.
            std::vector<double> data = sample, before = sample;
            sweep(fit.name, [&] { fit.call(data.data(), static_cast<int>(data.size())); });
            ASSERT_EQ(data.size(), before.size());
            for (std::size_t i = 0; i < data.size(); ++i)
                EXPECT_TRUE(vtest::same_bits(data[i], before[i])) << fit.name << " changed its sample";
        }
    }
}

TEST(Robustness, StatisticsOnHostileSamples) {
    for (const std::vector<double> &sample : kSamples) {
        const double *d = sample.data();
        int n = static_cast<int>(sample.size());
        sweep("statistics", [&] {
            double m[10], logL = 0, prob = 0;
            average(d, n);
            variance(d, n, 1.0);
            VarVariance(d, n, 3);
            moments(d, n, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9]);
            dist_logL(exp_lnpdf, 1, 0, d, n);
            for (int nbins : {0, 1, 2, -1}) {
                chi_sqr_adapt(d, n, nbins, &logL, 1, 0, exp_pdf, exp_lnpdf, exp_int);
                double bb[] = {1, 2}, cc[] = {0, 0}, ww[] = {0.5, 0.5};
                chi_sqr_adapt_mix(d, n, nbins, &logL, bb, cc, ww, 2, exp_pdf, exp_lnpdf, exp_int);
                chi_sqr_one(d, n, nbins, &prob, 1, 0, exp_pdf);
            }
            std::vector<double> counts(sample.size() + 1, 2.0);
            chi_sqr_hist(d, counts.data(), n, &logL, 1, 0, exp_pdf, exp_lnpdf, exp_int);
        });
    }
}
