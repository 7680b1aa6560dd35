// Every fit of the library, and the solvers and evaluators that take a
// sample, on a sample and parameters read from the fuzzer's bytes: the first
// byte picks the call, its parameters follow, the rest is the sample.
//
// The fits documented to end the process run only on samples they accept:
// gamma_fit_no_stats and the posterior-mode gamma fits on positive finite
// data, invgamma_gamma_fit and invgamma_bayes_fit where at least two values
// are positive and no reciprocal is 0 or infinite, invgamma_fixed_c_EM_fit
// and invgamma_fixed_c_ML_fit where every observed value is positive.
// invgamma_eq_bc_fit, which ends it on a start or an iterate that is not
// finite, is left out.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "fuzz_input.h"
#include "fuzz_sample.h"
#include "quiet_output.h"
#include "velmora.h"

namespace {

using vfuzz::Halves;
using vfuzz::Input;
using vfuzz::Sample;

using FitFn = double (*)(const double *, int, double *, double *, double *);
using HistFitFn = double (*)(const double *, const double *, int, double *, double *, double *);

// A standard fit with the caller's c read as a start where the fit reads it.
void standard(FitFn fit, Input &in) {
    // Both starts are taken before the sample is built, because Sample consumes up to 2048 of the
    // values left. Declarators initialize left to right, so b always gets the earlier bytes.
    double b = in.value(), c = in.value(), logL = 0;
    const Sample s(in);
    // The returned statistic is dropped. What is checked is that the call ends normally and, when
    // s is destroyed after it, that the sample still holds the same bytes.
    fit(s.data(), s.num(), &b, &c, &logL);
}

// Halves cuts the remaining values in the middle and drops an odd last one: 7 values give 3
// positions and 3 counts. Both arrays thus share the one length passed. Unlike standard(), b
// starts at a fixed 1 and takes no bytes.
void histogram(HistFitFn fit, Input &in) {
    double b = 1, c = in.value(), logL = 0;
    const Halves h(in);
    fit(h.first.data(), h.second.data(), h.first.num(), &b, &c, &logL);
}

// The negated comparison also rejects NaN, which s[i] <= 0 would let through. An empty sample
// passes, so the fits behind this check can still be called with a count of 0.
bool positive_and_finite(const Sample &s) {
    for (int i = 0; i < s.num(); ++i)
        if (!(s[i] > 0) || !std::isfinite(s[i])) return false;
    return true;
}

// At least two values > 0, each with a reciprocal that is positive and finite.
bool reciprocals_fit(const Sample &s) {
    int positive = 0;
    for (int i = 0; i < s.num(); ++i)
        if (s[i] > 0) {
            // For 4e-309 the reciprocal overflows to infinity, and for +infinity it is 0; either
            // rejects the whole sample. Zeros, negative values and NaN never get here: they are
            // skipped without being counted.
            if (!(1 / s[i] > 0) || !std::isfinite(1 / s[i])) return false;
            ++positive;
        }
    return positive >= 2;
}

using EvalMLFn = void (*)(const double *, int, const double *, double *, double **);

void evaluator(EvalMLFn eval, Input &in) {
    const double params[2] = {in.value(), in.value()};
    const Sample s(in);
    double m[4], fval[2];
    // The two row pointers lay the 2 by 2 matrix over m row by row, so jac[1][0] is m[2].
    double *jac[2] = {m, m + 2};
    eval(s.data(), s.num(), params, fval, jac);
}

struct Entry {
    const char *name;
    void (*run)(Input &in);
};

// The function name is pasted into the lambda, so nothing is captured and the lambda converts to
// the plain function pointer that Entry holds.
#define STANDARD(fit) \
    { #fit, [](Input &in) { standard(fit, in); } }
#define HISTOGRAM(fit) \
    { #fit, [](Input &in) { histogram(fit, in); } }

// An entry's position is its selector value, so saved inputs depend on the order here. Inserting
// or removing an entry shifts those after it and changes the modulus, which makes old inputs run
// other calls.
const Entry kEntries[] = {
    STANDARD(exp_fit),
    HISTOGRAM(exp_histfit),
    STANDARD(gamma_MMfit),
    STANDARD(gamma_Stacyfit),
    STANDARD(gamma1_fit),
    STANDARD(gamma_fit_guess),
    STANDARD(gamma_fit),
    {"gamma_Stacyfit2",
     [](Input &in) {
         double b = 1, c = 1;
         const Sample s(in);
         gamma_Stacyfit2(s.data(), s.num(), &b, &c);
     }},
    {"gamma fits without goodness of fit",
     [](Input &in) {
         // The selector has to be read before the sample, which would otherwise consume its byte
         // as data.
         const unsigned which = in.choice(3);
         const Sample s(in);
         if (!positive_and_finite(s)) return;
         double b = 1, c = 1;
         if (which == 0) gamma_fit_no_stats(s.data(), s.num(), &b, &c);
         if (which == 1) gamma_bayes_fit_no_stats(s.data(), s.num(), &b, &c);
         if (which == 2) gamma_bayes_ref_fit_no_stats(s.data(), s.num(), &b, &c);
     }},
    {"gamma bounded-shape fits",
     [](Input &in) {
         const bool opt = in.choice(2);
         const double minc = in.value();
         double b = 1, c = in.value(), logL = 0;
         const Sample s(in);
         if (opt)
             gamma_minc_opt_fit(s.data(), s.num(), &b, &c, minc, &logL);
         else
             gamma_minc_fit(s.data(), s.num(), &b, &c, minc, &logL);
     }},
    HISTOGRAM(gamma_histfit),
    STANDARD(chi_fit),
    STANDARD(chisqr_fit),
    STANDARD(chisqrgen_fit),
    STANDARD(invchisqr_fit),
    STANDARD(rayleigh_fit),
    STANDARD(maxwell_fit),
    STANDARD(pareto_fit),
    STANDARD(invgauss_fit),
    STANDARD(recinvgauss_fit),
    STANDARD(cauchy_fit),
    STANDARD(logistic_fit),
    STANDARD(EVD_fit),
    STANDARD(weibull_fit),
    HISTOGRAM(weibull_histfit),
    STANDARD(invgamma_fit),
    STANDARD(invgamma1_fit),
    STANDARD(invgamma_fit_guess),
    STANDARD(invgamma_cond_alt_fit),
    {"invgamma fits of the reciprocals that need two positive values",
     [](Input &in) {
         const bool bayes = in.choice(2);
         const Sample s(in);
         if (!reciprocals_fit(s)) return;
         double b = 1, c = 1, logL = 0;
         if (bayes)
             invgamma_bayes_fit(s.data(), s.num(), &b, &c, &logL);
         else
             invgamma_gamma_fit(s.data(), s.num(), &b, &c, &logL);
     }},
    {"invgamma EM fits",
     [](Input &in) {
         const unsigned which = in.choice(5);
         // The range reaches past both ends of the possible sample sizes, 0 to 2048, so negative
         // counts and counts above the sample's length are tried too.
         const int nsmall = in.integer(-2, 2100);
         double b = in.value(), c = in.value(), logL = 0;
         const Sample s(in);
         if (which == 0) invgamma_fixed_c_EM_fit_bayes(s.data(), s.num(), nsmall, &b, c, &logL);
         if (which == 1) invgamma_fixed_c_EM_fit_old(s.data(), s.num(), nsmall, &b, c, &logL);
         if (which == 2) invgamma_EMsmall_fit(s.data(), s.num(), nsmall, &b, &c, &logL);
         // Only values from index nsmall on count as observed. With nsmall = 2, the sample -1, 0,
         // 3, 4 goes through, while 1, 1, 0, 4 returns early. If nsmall is negative or not below
         // the sample's length, no value is checked and the fit is called anyway.
         if (which >= 3) {
             // These end the process on an observed value that is not > 0.
             if (nsmall >= 0 && nsmall < s.num())
                 for (int i = nsmall; i < s.num(); ++i)
                     if (!(s[i] > 0)) return;
             if (which == 3) invgamma_fixed_c_EM_fit(s.data(), s.num(), nsmall, &b, c, &logL);
             if (which == 4) invgamma_fixed_c_ML_fit(s.data(), s.num(), nsmall, &b, c, &logL);
         }
     }},
    {"invgamma bounded-shape and mode fits",
     [](Input &in) {
         const unsigned which = in.choice(3);
         const double p = in.value();
         double b = 1, c = in.value(), logL = 0;
         const Sample s(in);
         if (which == 0) invgamma_minc_fit(s.data(), s.num(), &b, &c, p, &logL);
         if (which == 1) invgamma_minc_opt_fit(s.data(), s.num(), &b, &c, p, &logL);
         if (which == 2) invgamma_mode_fit(s.data(), s.num(), &b, &c, p, &logL);
     }},
    {"invgamma_logL",
     [](Input &in) {
         const double b = in.value(), c = in.value();
         const Sample s(in);
         invgamma_logL(s.data(), s.num(), b, c);
     }},
    STANDARD(beta_fit),
    STANDARD(betaprime_fit),
    STANDARD(betasym_fit),
    STANDARD(normal_fit),
    STANDARD(rice_fit),
    {"weighted normal and Rice fits",
     [](Input &in) {
         const bool rice = in.choice(2);
         // The halves serve as data and weights here, and the length goes between the two arrays,
         // not after both as in the histogram fits.
         const Halves h(in);
         double b = 1, c = 1, logL = 0;
         (rice ? rice_fit_w : normal_fit_w)(h.first.data(), h.first.num(), h.second.data(), &b, &c, &logL);
     }},
    {"mixture starting values",
     [](Input &in) {
         const bool rice = in.choice(2);
         // The upper limit equals the length of b and c below; raising it means enlarging both
         // arrays.
         const int ncomp = in.integer(0, 16);
         const Sample s(in);
         double b[16], c[16];
         (rice ? rice_init_mix_params : normal_init_mix_params)(s.data(), s.num(), ncomp, b, c);
     }},
    STANDARD(lognormal_fit),
    STANDARD(laplace_fit),
    STANDARD(laplace_MMfit),
    STANDARD(uniform_fit),
    STANDARD(binomial_fit),
    STANDARD(binomial_fit_old),
    STANDARD(negbinom_fit),
    STANDARD(vonmises_fit),
    // The two-parameter likelihood equations and their solvers.
    {"evalcauchyML", [](Input &in) { evaluator(evalcauchyML, in); }},
    {"evallogisticML", [](Input &in) { evaluator(evallogisticML, in); }},
    {"evalweibullML", [](Input &in) { evaluator(evalweibullML, in); }},
    {"eval_hist_weibullML",
     [](Input &in) {
         const double params[2] = {in.value(), in.value()};
         const Halves h(in);
         double m[4], fval[2];
         double *jac[2] = {m, m + 2};
         eval_hist_weibullML(h.first.data(), h.second.data(), h.first.num(), params, fval, jac);
     }},
    {"two-parameter solvers",
     [](Input &in) {
         const unsigned which = in.choice(4);
         // The range includes -1 and 0, so a solver is also asked for no passes at all, while 200
         // bounds the work of one input.
         const int max_iter = in.integer(-1, 200);
         double params[2] = {in.value(), in.value()};
         const double tol_step = in.value(), tol_f = in.value();
         // This case must branch off before the Sample below is built, since that would drain the
         // values Halves needs.
         if (which == 3) {
             const Halves h(in);
             mnewt_hist_weibullML(h.first.data(), h.second.data(), h.first.num(), max_iter, params, tol_step, tol_f);
             return;
         }
         const Sample s(in);
         if (which == 0) mnewt_cauchyML(max_iter, s.data(), s.num(), params, tol_step, tol_f);
         if (which == 1) mnewt_logisticML(max_iter, s.data(), s.num(), params, tol_step, tol_f);
         // The Weibull solver takes the data first and max_iter third, unlike the two calls above.
         if (which == 2) mnewt_weibullML(s.data(), s.num(), max_iter, params, tol_step, tol_f);
     }},
    {"Lawless416",
     [](Input &in) {
         // Lambda is passed unscreened: 0 makes 1/lambda infinite, and an empty sample makes the
         // equation 0/0, so infinite and NaN results are normal here.
         const double lambda = in.value();
         const Sample s(in);
         double f, df;
         Lawless416(s.data(), s.num(), lambda, &f, &df);
     }},
};

constexpr unsigned kEntryCount = sizeof kEntries / sizeof kEntries[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Input in(data, size);
    // With 54 entries, a first byte of 60 gives index 6, gamma_fit. Empty input reads as zeros,
    // which selects exp_fit with NaN for both starts and no data. The selector is one byte, so
    // entries past the 256th could not be reached.
    kEntries[in.choice(kEntryCount)].run(in);
    return 0;
}
