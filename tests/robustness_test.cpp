// Every exported function called with hostile arguments: each call must
// return (no crash, no endless loop, nothing read or written out of bounds
// under the sanitizers) within a second, GSL's error handler must never be
// reached, and no fit may change the caller's sample.
#include <gtest/gtest.h>
#include <gsl/gsl_errno.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tail_checks.h"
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
    // Rayleigh, Maxwell and Pareto families
    {"rayleigh", rayleigh_dev, rayleigh_pdf, rayleigh_lnpdf, rayleigh_cdf, rayleigh_sdf, rayleigh_int, rayleigh_logL},
    {"maxwell", maxwell_dev, maxwell_pdf, maxwell_lnpdf, maxwell_cdf, maxwell_sdf, maxwell_int, maxwell_logL},
    {"pareto", pareto_dev, pareto_pdf, pareto_lnpdf, pareto_cdf, pareto_sdf, pareto_int, pareto_logL},
    // Inverse Gaussian families
    {"invgauss", invgauss_dev, invgauss_pdf, invgauss_lnpdf, invgauss_cdf, invgauss_sdf, invgauss_int, nullptr},
    {"recinvgauss", recinvgauss_dev, recinvgauss_pdf, recinvgauss_lnpdf, recinvgauss_cdf, recinvgauss_sdf,
     recinvgauss_int, nullptr},
    // Location-scale families with iterative fits
    {"cauchy", cauchy_dev, cauchy_pdf, cauchy_lnpdf, cauchy_cdf, cauchy_sdf, cauchy_int, cauchy_logL},
    {"logistic", logistic_dev, logistic_pdf, logistic_lnpdf, logistic_cdf, logistic_sdf, logistic_int, logistic_logL},
    {"EVD", EVD_dev, EVD_pdf, EVD_lnpdf, EVD_cdf, EVD_sdf, EVD_int, nullptr},
    {"weibull", weibull_dev, weibull_pdf, weibull_lnpdf, weibull_cdf, weibull_sdf, weibull_int, weibull_logL},
    // Inverse gamma (its expected log density is invgamma_ent)
    {"invgamma", invgamma_dev, invgamma_pdf, invgamma_lnpdf, invgamma_cdf, invgamma_sdf, invgamma_int, invgamma_ent},
    // Beta families
    {"beta", beta_dev, beta_pdf, beta_lnpdf, beta_cdf, beta_sdf, beta_int, beta_logL},
    {"betaprime", betaprime_dev, betaprime_pdf, betaprime_lnpdf, betaprime_cdf, betaprime_sdf, betaprime_int,
     nullptr},
    {"betasym", betasym_dev, betasym_pdf, betasym_lnpdf, betasym_cdf, betasym_sdf, betasym_int, betasym_logL},
    // Normal, Rice, lognormal, Laplace and uniform families
    {"normal", normal_dev, normal_pdf, normal_lnpdf, normal_cdf, normal_sdf, normal_int, normal_logL},
    {"rice", rice_dev, rice_pdf, rice_lnpdf, rice_cdf, rice_sdf, rice_int, rice_logL},
    {"lognormal", lognormal_dev, lognormal_pdf, lognormal_lnpdf, lognormal_cdf, lognormal_sdf, lognormal_int,
     lognormal_logL},
    {"laplace", laplace_dev, laplace_pdf, laplace_lnpdf, laplace_cdf, laplace_sdf, laplace_int, laplace_logL},
    {"uniform", uniform_dev, uniform_pdf, uniform_lnpdf, uniform_cdf, uniform_sdf, uniform_int, uniform_logL},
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
        // Rayleigh, Maxwell and Pareto
        standard("rayleigh_fit", rayleigh_fit),
        standard("maxwell_fit", maxwell_fit),
        standard("pareto_fit", pareto_fit),
        // Inverse Gaussian families
        standard("invgauss_fit", invgauss_fit),
        standard("recinvgauss_fit", recinvgauss_fit),
        // Location-scale families with iterative fits
        standard("cauchy_fit", cauchy_fit),
        standard("logistic_fit", logistic_fit),
        standard("EVD_fit", EVD_fit),
        standard("weibull_fit", weibull_fit),
        histogram("weibull_histfit", weibull_histfit),
        // Inverse gamma
        standard("invgamma_fit", invgamma_fit),
        standard("invgamma1_fit", invgamma1_fit),
        standard("invgamma_fit_guess", invgamma_fit_guess),
        // These end the process with fewer than two values > 0, or when a
        // reciprocal is one the gamma fit ends the process on: they run on the
        // other samples only.
        Fit{"invgamma_gamma_fit, invgamma_bayes_fit",
            [](const double *d, int n) {
                int positive = 0;
                for (int i = 0; i < n; ++i)
                    if (d[i] > 0) {
                        if (!std::isfinite(1 / d[i]) || !(1 / d[i] > 0)) return;
                        ++positive;
                    }
                if (positive < 2) return;
                for (auto fn : {invgamma_gamma_fit, invgamma_bayes_fit}) {
                    double b = 1, c = 1, logL = 0;
                    fn(d, n, &b, &c, &logL);
                }
            }},
        // The fixed-shape fits that end the process on an observed value <= 0
        // run only where every observed value is > 0.
        Fit{"invgamma EM fits",
            [](const double *d, int n) {
                for (int nsmall : {-1, 0, 1, n - 1, n, n + 1})
                    for (double start : {1.0, double(NAN), 0.0}) {
                        double b = start, c = 2.0, logL = 0;
                        invgamma_fixed_c_EM_fit_bayes(d, n, nsmall, &b, 2.0, &logL);
                        b = start;
                        invgamma_fixed_c_EM_fit_old(d, n, nsmall, &b, 2.0, &logL);
                        b = start;
                        invgamma_EMsmall_fit(d, n, nsmall, &b, &c, &logL);
                        bool observed_positive = true;
                        for (int i = nsmall < 0 ? 0 : nsmall; i < n; ++i)
                            if (!(d[i] > 0)) observed_positive = false;
                        if (!observed_positive) continue;
                        b = start;
                        invgamma_fixed_c_EM_fit(d, n, nsmall, &b, 2.0, &logL);
                        b = start;
                        invgamma_fixed_c_ML_fit(d, n, nsmall, &b, 2.0, &logL);
                    }
            }},
        Fit{"invgamma_minc_fit, invgamma_minc_opt_fit",
            [](const double *d, int n) {
                for (double minc : {0.5, 0.0, -1.0, 1e300, double(NAN), double(INFINITY)})
                    for (double start : {0.25, 3.0, double(NAN)}) {
                        double b = 1, c = start, logL = 0;
                        invgamma_minc_opt_fit(d, n, &b, &c, minc, &logL);
                        c = start;
                        invgamma_minc_fit(d, n, &b, &c, minc, &logL);
                    }
            }},
        Fit{"invgamma_mode_fit",
            [](const double *d, int n) {
                for (double mode : {0.5, 3.0, 0.0, -1.0, double(NAN), double(INFINITY)}) {
                    double b = 1, c = 1, logL = 0;
                    invgamma_mode_fit(d, n, &b, &c, mode, &logL);
                }
            }},
        standard("invgamma_cond_alt_fit", invgamma_cond_alt_fit),
        // invgamma_eq_bc_fit is not swept: on every sample here its start or
        // an iterate is not finite, and it ends the process (its death tests
        // cover those paths).
        Fit{"invgamma_logL",
            [](const double *d, int n) {
                for (double b : {1.0, double(NAN), 0.0})
                    for (double c : {1.0, -1.0, double(INFINITY)}) invgamma_logL(d, n, b, c);
            }},
        // Beta families
        standard("beta_fit", beta_fit),
        standard("betaprime_fit", betaprime_fit),
        standard("betasym_fit", betasym_fit),
        // Normal, Rice, lognormal, Laplace and uniform families
        standard("normal_fit", normal_fit),
        standard("rice_fit", rice_fit),
        Fit{"normal_fit_w, rice_fit_w",
            [](const double *d, int n) {
                std::vector<double> weights(static_cast<std::size_t>(n), 0.5);
                for (auto fn : {normal_fit_w, rice_fit_w}) {
                    double b = 1, c = 1, logL = 0;
                    fn(d, n, weights.data(), &b, &c, &logL);
                }
                for (double w : weights) EXPECT_EQ(w, 0.5) << "a weighted fit changed its weights";
            }},
        Fit{"normal_init_mix_params, rice_init_mix_params",
            [](const double *d, int n) {
                for (int ncomp : {0, 1, 3}) {
                    double b[3], c[3];
                    normal_init_mix_params(d, n, ncomp, b, c);
                    rice_init_mix_params(d, n, ncomp, b, c);
                }
            }},
        standard("lognormal_fit", lognormal_fit),
        standard("laplace_fit", laplace_fit),
        standard("laplace_MMfit", laplace_MMfit),
        standard("uniform_fit", uniform_fit),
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
    // Counts whose digamma sums or trials would run over every unit of them.
    {3, 1e8, 2147483647},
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

// The longest that any one call on these inputs may take.
constexpr double kCallBudgetSeconds = 1.0;

// Times calls one by one and keeps those over the budget, named by `name()`
// (formed only for them).
class CallClock {
public:
    template <class Call, class Name>
    void time(const Call &call, const Name &name) {
        const auto start = std::chrono::steady_clock::now();
        call();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > kCallBudgetSeconds) slow_.push_back(name() + " took " + std::to_string(seconds) + " s");
    }
    const std::vector<std::string> &slow() const { return slow_; }

private:
    std::vector<std::string> slow_;
};

// "name(a, b, ...)" with the arguments at full precision.
std::string call_text(const std::string &name, std::initializer_list<double> args) {
    std::string text = name + "(";
    for (double a : args) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%.17g", text.back() == '(' ? "" : ", ", a);
        text += buf;
    }
    return text + ")";
}

// Runs body with the library's console lines captured, the GSL handler
// recorded and a clock for its calls; fails the test on any handler call
// and on any call that the clock found over the budget.
void sweep(const std::string &what, const std::function<void(CallClock &)> &body) {
    GslHandlerGuard guard;
    GslHandlerGuard::calls().clear();
    CallClock clock;
    vtest::capture([&] { body(clock); });
    EXPECT_TRUE(GslHandlerGuard::calls().empty())
        << what << ": GSL's error handler was called " << GslHandlerGuard::calls().size()
        << " times, first: " << GslHandlerGuard::calls().front();
    for (const std::string &slow : clock.slow()) ADD_FAILURE() << what << ": " << slow;
}

}  // namespace

TEST(Robustness, EvaluationFunctionsOnHostileArguments) {
    vtest::Rng r(4242);
    for (const Family &f : kFamilies) {
        const std::string name = f.name;
        sweep(name, [&](CallClock &clock) {
            for (double b : kValues)
                for (double c : kValues) {
                    if (f.dev)
                        clock.time([&] { f.dev(b, c, r.get()); }, [&] { return call_text(name + "_dev", {b, c}); });
                    if (f.logL) clock.time([&] { f.logL(b, c); }, [&] { return call_text(name + "_logL", {b, c}); });
                    for (double x : kValues) {
                        for (dist_pdf_fn fn : {f.pdf, f.lnpdf, f.cdf, f.sdf})
                            if (fn)
                                clock.time([&] { fn(x, b, c); },
                                           [&] {
                                               return call_text(name + " (x, b, c)", {x, b, c});
                                           });
                        if (f.int_fn)
                            for (double y : kValues)
                                clock.time([&] { f.int_fn(x, y, b, c); },
                                           [&] {
                                               return call_text(name + "_int", {x, y, b, c});
                                           });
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
    sweep("evaluators", [](CallClock &clock) {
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
        for (int m : {0, 1, 2, -1, -2147483647 - 1, 100000, 2147483647})
            for (double x : kValues)
                clock.time([&] { psigamma_sums(m, x, &s1, &s2); },
                           [&] { return call_text("psigamma_sums", {1.0 * m, x}); });
    });
}

// The exported two-parameter likelihood-equation evaluators and their
// solvers (the solvers run a few passes from each starting point).
using EvalMLFn = void (*)(const double *, int, const double *, double *, double **);
const EvalMLFn kEvaluatorsML[] = {
    // Location-scale families with iterative fits
    evalcauchyML, evallogisticML, evalweibullML,
};

TEST(Robustness, TwoParameterEvaluatorsAndSolversOnHostileArguments) {
    for (const std::vector<double> &sample : kSamples) {
        const double *d = sample.data();
        const int n = static_cast<int>(sample.size());
        const std::vector<double> counts(sample.size(), 2.0);
        sweep("two-parameter evaluators", [&](CallClock &) {
            double m[4], fval[2], f = 0, df = 0;
            double *jac[2] = {m, m + 2};
            for (double p0 : kValues)
                for (double p1 : kValues) {
                    const double start[2] = {p0, p1};
                    for (EvalMLFn e : kEvaluatorsML) e(d, n, start, fval, jac);
                    eval_hist_weibullML(d, counts.data(), n, start, fval, jac);
                    double p[2] = {p0, p1};
                    mnewt_cauchyML(3, d, n, p, 1e-8, 1e-8);
                    p[0] = p0, p[1] = p1;
                    mnewt_logisticML(3, d, n, p, 1e-9, 1e-9);
                    p[0] = p0, p[1] = p1;
                    mnewt_weibullML(d, n, 3, p, 1e-8, 1e-8);
                    p[0] = p0, p[1] = p1;
                    mnewt_hist_weibullML(d, counts.data(), n, 3, p, 1e-6, 1e-6);
                }
            for (double lambda : kValues) Lawless416(d, n, lambda, &f, &df);
            for (double x : kValues) {
                sech(x);
                for (double y : kValues) samesign(x, y);
            }
        });
    }
}

// The exported expectations below a threshold, of shape (b, c, x).
using Expectation3Fn = double (*)(double, double, double);
const Expectation3Fn kExpectations3[] = {
    // Inverse gamma
    ExpXn, ExpLogXn, ExpInvXn,
};

TEST(Robustness, ExpectationsOnHostileArguments) {
    sweep("expectations", [](CallClock &) {
        for (double b : kValues)
            for (double c : kValues)
                for (double x : kValues)
                    for (Expectation3Fn e : kExpectations3) e(b, c, x);
    });
}

TEST(Robustness, FitsOnHostileSamples) {
    for (const Fit &fit : fits()) {
        for (const std::vector<double> &sample : kSamples) {
            // The samples are exactly as long as they say, so AddressSanitizer
            // sees any read beyond them; the copy shows any write.
            std::vector<double> data = sample, before = sample;
            sweep(fit.name, [&](CallClock &clock) {
                clock.time([&] { fit.call(data.data(), static_cast<int>(data.size())); },
                           [&] { return "on a sample of " + std::to_string(data.size()); });
            });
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
        sweep("statistics", [&](CallClock &clock) {
            // Every routine on this sample within the budget of one call.
            clock.time(
                [&] {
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
                },
                [&] { return "the statistics routines on a sample of " + std::to_string(sample.size()); });
        });
    }
}

// The goodness of fit of a histogram of 2000 bins (one every 0.015811, from
// -15.8 to 15.8) with every family's functions at subnormal parameters (and
// at the smallest normal one), the other parameter subnormal too, ordinary or
// hostile.
TEST(Robustness, HistogramOfTwoThousandBinsAtSubnormalParameters) {
    constexpr int kBins = 2000;
    std::vector<double> xbin(kBins), counts(kBins, 1.0);
    for (int i = 0; i < kBins; ++i) xbin[i] = (i - kBins / 2) * 0.015811;
    std::vector<std::pair<double, double>> params;
    for (double s : {4.9406564584124654e-324, 1e-310, 2.2250738585072014e-308})
        for (double v : kValues) {
            params.emplace_back(s, v);
            params.emplace_back(v, s);
        }
    for (const Family &f : kFamilies) {
        if (!f.int_fn) continue;
        const std::string name = f.name;
        sweep(name + " in chi_sqr_hist", [&](CallClock &clock) {
            for (const auto &bc : params) {
                double logL = 0;
                clock.time(
                    [&] {
                        chi_sqr_hist(xbin.data(), counts.data(), kBins, &logL, bc.first, bc.second, f.pdf, f.lnpdf,
                                     f.int_fn);
                    },
                    [&] {
                        const std::string what = "chi_sqr_hist of 2000 bins with " + name + "_int, (b, c) = ";
                        return call_text(what, {bc.first, bc.second});
                    });
            }
        });
    }
}

// Variates whose written methods take a step per trial or per success.
TEST(Robustness, VariatesOfHugeCounts) {
    struct Case {
        const char *name;
        DevFn dev;
        double b, c;
    };
    const Case cases[] = {
        {"binomial_dev", binomial_dev, 1e9, 0.5},   {"binomial_dev", binomial_dev, 2147483647, 0.5},
        {"binomial_dev", binomial_dev, 2147483647, 0.005}, {"negbinom_dev", negbinom_dev, 1e9, 0.5},
        {"negbinom_dev", negbinom_dev, 1e-10, 1e-15}, {"negbinom_dev", negbinom_dev, 1, 4.7e-10},
    };
    vtest::Rng r(4343);
    sweep("variates of huge counts", [&](CallClock &clock) {
        for (const Case &k : cases)
            for (int i = 0; i < 10; ++i)
                clock.time([&] { k.dev(k.b, k.c, r.get()); }, [&] { return call_text(k.name, {k.b, k.c}); });
    });
}

// The tails and quantiles of every family but von Mises, each group of
// four calls within the budget.
TEST(Robustness, TailsAndQuantilesOnHostileArguments) {
    for (const vtest::TailFamily &f : vtest::kTailFamilies) {
        sweep(f.name, [&](CallClock &clock) {
            for (double b : kValues)
                for (double c : kValues)
                    for (double x : kValues)
                        clock.time(
                            [&] {
                                for (dist_pdf_fn fn : {f.P, f.Q, f.quantile, f.quantile_upper}) fn(x, b, c);
                            },
                            [&] { return call_text(std::string(f.name) + " tails and quantiles at", {x, b, c}); });
        });
    }
}
