/*
 * velmora: probability distributions with variates, densities, distribution
 * and survival functions, interval probabilities, expected log-likelihoods
 * and fits, each fit ending in a chi-square goodness of fit and the sample's
 * log-likelihood.
 *
 * Every distribution takes its two parameters as the doubles b and c, in that
 * order; one-parameter families accept c and ignore it.  Samples are arrays of
 * doubles with an int count, owned by the caller and never written.  Variate
 * generators take the caller's GSL generator as their last argument.
 *
 * This header compiles as C99 and as C++.
 */
#ifndef VELMORA_H
#define VELMORA_H

#include <gsl/gsl_rng.h>

#if defined(VELMORA_BUILDING_LIBRARY)
#define VELMORA_API __attribute__((visibility("default")))
#else
#define VELMORA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Density or log density of a family at x with parameters b, c. */
typedef double (*dist_pdf_fn)(double x, double b, double c);
/* Probability of the interval from x to y (x <= y) with parameters b, c. */
typedef double (*dist_int_fn)(double x, double y, double b, double c);
/* Likelihood equations of a two-parameter fit: writes the two equation values
 * fval[0], fval[1] at params and their derivatives jac[i][j] (equation i with
 * respect to parameter j). */
typedef void (*eval_ml_fn)(const double *data, int num, const double *params, double *fval, double **jac);
/* The same for a histogram (bin positions xbin, counts per bin). */
typedef void (*eval_hist_ml_fn)(const double *xbin, const double *counts, int nbins, const double *params,
                                double *fval, double **jac);

/* ---- Descriptive statistics ------------------------------------------- */
VELMORA_API double average(const double *data, int num);
VELMORA_API double variance(const double *data, int num, double mean);
VELMORA_API double VarVariance(const double *data, int num, int n);
VELMORA_API int moments(const double *data, int num, double *mean, double *median, double *mean_absdev,
                        double *median_absdev, double *stdev, double *var, double *skew, double *kurt,
                        double *maxval, double *minval);
VELMORA_API int dblcmp(const void *a, const void *b);
VELMORA_API int dblcmp_rev(const void *a, const void *b);

/* ---- Goodness of fit and log-likelihood -------------------------------- */
VELMORA_API double dist_logL(dist_pdf_fn lnpdf, double b, double c, const double *data, int num);
VELMORA_API double chi_sqr_adapt(const double *data, int num, int nbins, double *logL, double b, double c,
                                 dist_pdf_fn pdf, dist_pdf_fn lnpdf, dist_int_fn int_fn);
VELMORA_API double chi_sqr_adapt_mix(const double *data, int num, int nbins, double *logL, const double *b,
                                     const double *c, const double *w, int ncomp, dist_pdf_fn pdf,
                                     dist_pdf_fn lnpdf, dist_int_fn int_fn);
VELMORA_API double chi_sqr_hist(const double *xbin, const double *counts, int nbins, double *logL, double b,
                                double c, dist_pdf_fn pdf, dist_pdf_fn lnpdf, dist_int_fn int_fn);
VELMORA_API double chi_sqr_one(const double *data, int num, int nbins, double *prob, double b, double c,
                               dist_pdf_fn pdf);

/* ---- Exponential: b = mean; c unused ----------------------------------- */
VELMORA_API double exp_dev(double b, double c, const gsl_rng *r);
VELMORA_API double exp_pdf(double x, double b, double c);
VELMORA_API double exp_lnpdf(double x, double b, double c);
VELMORA_API double exp_cdf(double x, double b, double c);
VELMORA_API double exp_sdf(double x, double b, double c);
VELMORA_API double exp_int(double x, double y, double b, double c);
VELMORA_API double exp_logL(double b, double c);
VELMORA_API double exp_fit(const double *data, int num, double *b, double *c, double *logL);
VELMORA_API double exp_histfit(const double *xbin, const double *counts, int nbins, double *b, double *c,
                               double *logL);

/* ---- Gamma: b = scale, c = shape ---------------------------------------- */
VELMORA_API double gamma_dev(double b, double c, const gsl_rng *r);
VELMORA_API double gamma_pdf(double x, double b, double c);
VELMORA_API double gamma_lnpdf(double x, double b, double c);
VELMORA_API double gamma_cdf(double x, double b, double c);
VELMORA_API double gamma_sdf(double x, double b, double c);
VELMORA_API double gamma_int(double x, double y, double b, double c);
VELMORA_API double gamma_logL(double b, double c);
/* Moment, closed-form (Stacy) and fixed-shape (c = 1, *c left as it is)
 * fits; gamma_Stacyfit2 writes the closed-form estimates only, and
 * gamma_fit_guess iterates to the maximum-likelihood shape from the caller's
 * *c. */
VELMORA_API double gamma_MMfit(const double *data, int num, double *b, double *c, double *logL);
VELMORA_API double gamma_Stacyfit(const double *data, int num, double *b, double *c, double *logL);
VELMORA_API void gamma_Stacyfit2(const double *data, int num, double *b, double *c);
VELMORA_API double gamma1_fit(const double *data, int num, double *b, double *c, double *logL);
VELMORA_API double gamma_fit_guess(const double *data, int num, double *b, double *c, double *logL);
/* Maximum-likelihood fits; gamma_fit_no_stats computes the estimates only and
 * ends the process (status 1) on a datum <= 0 or not finite. */
VELMORA_API double gamma_fit(const double *data, int num, double *b, double *c, double *logL);
VELMORA_API void gamma_fit_no_stats(const double *data, int num, double *b, double *c);
/* d/dc of the mean log-likelihood per datum at fixed scale b, for the mean
 * logarithm mean_log (*fx), and its derivative in c (*dfx). */
VELMORA_API void evalgammaEM(double mean_log, double b, double c, double *fx, double *dfx);
/* Posterior-mode fits; they end the process (status 1) on bad data. */
VELMORA_API void gamma_bayes_fit_no_stats(const double *data, int num, double *b, double *c);
VELMORA_API void gamma_bayes_ref_fit_no_stats(const double *data, int num, double *b, double *c);
/* Fits with the shape kept at or above minc (note minc before logL;
 * gamma_minc_opt_fit starts from the caller's *c), and the histogram fit. */
VELMORA_API double gamma_minc_fit(const double *data, int num, double *b, double *c, double minc, double *logL);
VELMORA_API double gamma_minc_opt_fit(const double *data, int num, double *b, double *c, double minc,
                                      double *logL);
VELMORA_API double gamma_histfit(const double *xbin, const double *counts, int nbins, double *b, double *c,
                                 double *logL);

/* ---- Chi: b = degrees of freedom; c unused ---------------------------- */
VELMORA_API double chi_dev(double b, double c, const gsl_rng *r);
VELMORA_API double chi_pdf(double x, double b, double c);
VELMORA_API double chi_lnpdf(double x, double b, double c);
VELMORA_API double chi_cdf(double x, double b, double c);
VELMORA_API double chi_sdf(double x, double b, double c);
VELMORA_API double chi_int(double x, double y, double b, double c);
VELMORA_API double chi_logL(double b, double c);
VELMORA_API double chi_fit(const double *data, int num, double *b, double *c, double *logL);
VELMORA_API void evalchiML(double a, double k, double *fx, double *dfx);

/* ---- Chi-square: b = degrees of freedom; c unused --------------------- */
VELMORA_API double chisqr_dev(double b, double c, const gsl_rng *r);
VELMORA_API double chisqr_pdf(double x, double b, double c);
VELMORA_API double chisqr_lnpdf(double x, double b, double c);
VELMORA_API double chisqr_cdf(double x, double b, double c);
VELMORA_API double chisqr_sdf(double x, double b, double c);
VELMORA_API double chisqr_int(double x, double y, double b, double c);
VELMORA_API double chisqr_logL(double b, double c);
VELMORA_API double chisqr_fit(const double *data, int num, double *b, double *c, double *logL);
VELMORA_API void evalchisqrML(double a, double k, double *fx, double *dfx);

/* ---- Generalised chi-square: b = degrees of freedom, c = scale -------- */
VELMORA_API double chisqrgen_dev(double b, double c, const gsl_rng *r);
VELMORA_API double chisqrgen_pdf(double x, double b, double c);
VELMORA_API double chisqrgen_lnpdf(double x, double b, double c);
VELMORA_API double chisqrgen_cdf(double x, double b, double c);
VELMORA_API double chisqrgen_sdf(double x, double b, double c);
VELMORA_API double chisqrgen_int(double x, double y, double b, double c);
VELMORA_API double chisqrgen_logL(double b, double c);
VELMORA_API double chisqrgen_fit(const double *data, int num, double *b, double *c, double *logL);

/* ---- Inverse chi-square: b = degrees of freedom; c unused; no _logL --- */
VELMORA_API double invchisqr_dev(double b, double c, const gsl_rng *r);
VELMORA_API double invchisqr_pdf(double x, double b, double c);
VELMORA_API double invchisqr_lnpdf(double x, double b, double c);
VELMORA_API double invchisqr_cdf(double x, double b, double c);
VELMORA_API double invchisqr_sdf(double x, double b, double c);
VELMORA_API double invchisqr_int(double x, double y, double b, double c);
VELMORA_API double invchisqr_fit(const double *data, int num, double *b, double *c, double *logL);
VELMORA_API void evalinvchisqrML(double a, double k, double *fx, double *dfx);

/* ---- Binomial: b = number of trials n, c = success probability p ------ */
VELMORA_API double binomial_dev(double b, double c, const gsl_rng *r);
VELMORA_API double binomial_pdf(double x, double b, double c);
VELMORA_API double binomial_lnpdf(double x, double b, double c);
VELMORA_API double binomial_cdf(double x, double b, double c);
VELMORA_API double binomial_sdf(double x, double b, double c);
VELMORA_API double binomial_int(double x, double y, double b, double c);
VELMORA_API double binomial_logL(double b, double c);
/* Both fits estimate n and p = mean / n from the rounded data: a search over
 * whole n for the largest log-likelihood, and (binomial_fit_old) a Newton
 * iteration on n that prints its iteration table. */
VELMORA_API double binomial_fit(const double *data, int num, double *b, double *c, double *logL);
VELMORA_API double binomial_fit_old(const double *data, int num, double *b, double *c, double *logL);
/* Sums over i = 0 ... m-1 of 1/(x - i) (*s1) and -1/(x - i)^2 (*s2): the
 * differences psi(x + 1) - psi(x + 1 - m) and psi'(x + 1) - psi'(x + 1 - m);
 * both are 1.0 for m = 0. */
VELMORA_API void psigamma_sums(int m, double x, double *s1, double *s2);

/* ---- Negative binomial: b = number of successes r, c = success probability p */
VELMORA_API double negbinom_dev(double b, double c, const gsl_rng *r);
VELMORA_API double negbinom_pdf(double x, double b, double c);
VELMORA_API double negbinom_lnpdf(double x, double b, double c);
VELMORA_API double negbinom_cdf(double x, double b, double c);
VELMORA_API double negbinom_sdf(double x, double b, double c);
VELMORA_API double negbinom_int(double x, double y, double b, double c);
VELMORA_API double negbinom_logL(double b, double c);
VELMORA_API double negbinom_fit(const double *data, int num, double *b, double *c, double *logL);

/* ---- Von Mises: b = mean direction mu (radians), c = concentration kappa - */
VELMORA_API double vonmises_dev(double b, double c, const gsl_rng *r);
VELMORA_API double vonmises_dev2(double b, double c, const gsl_rng *r);
VELMORA_API double vonmises_pdf(double x, double b, double c);
VELMORA_API double vonmises_lnpdf(double x, double b, double c);
/* The distribution function prints every term of its Bessel series. */
VELMORA_API double vonmises_cdf(double x, double b, double c);
VELMORA_API double vonmises_sdf(double x, double b, double c);
VELMORA_API double vonmises_int(double x, double y, double b, double c);
VELMORA_API double vonmises_logL(double b, double c);
VELMORA_API double vonmises_fit(const double *data, int num, double *b, double *c, double *logL);
/* The concentration equation I1(kappa)/I0(kappa) = R/n for the resultant
 * length R of n angles, in two forms (*f and a companion value *df; only in
 * evalvonmisesML_EHP is *df the derivative of *f in kappa). */
VELMORA_API void evalvonmisesML(double R, double kappa, int n, double *f, double *df);
VELMORA_API void evalvonmisesML_EHP(double R, double kappa, int n, double *f, double *df);

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_H */
