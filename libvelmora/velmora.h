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
 * Failures.  A fit returns -1.0 for data outside its family's support
 * (gamma_fit: 1.7976931348623157e308) and writes nothing.  The fits of the
 * Weibull, Pareto, von Mises, reciprocal inverse Gaussian and Rayleigh
 * families, gamma_fit_guess and the inverse gamma fits return NaN, after one
 * line on the standard error stream, for a sample they cannot fit (an
 * estimate that is not finite or stands in for an infinite one, or a
 * log-likelihood that is NaN or +infinity); they store the estimates as
 * computed and leave *logL alone.  A scratch allocation that fails ends the
 * call, not the process: one line on the standard error stream, everything
 * released, *logL not written, and the result -1.0 for a fit (gamma_fit:
 * 1.7976931348623157e308), NaN for chi_sqr_adapt, chi_sqr_adapt_mix and
 * chi_sqr_one, 0 for moments and the mnewt_ solvers that return a value;
 * the mixture starting values are then not written.
 *
 * The process ends (exit status 1, after the fit's messages) in these cases
 * only, each marked at its declaration: gamma_fit_no_stats and the two
 * posterior-mode gamma fits on bad data, invgamma_gamma_fit and
 * invgamma_bayes_fit, invgamma_fixed_c_EM_fit and invgamma_fixed_c_ML_fit,
 * and invgamma_eq_bc_fit.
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

/* ---- Console capture ----------------------------------------------------
 * The library writes messages, warnings, iteration and bin tables, notices
 * and trace lines to the standard output and error streams.  A host that
 * wants them as data opens a capture: from velmora_capture_begin() to
 * velmora_capture_end(), every such line of the library's calls on the
 * calling thread is collected instead of written (both streams, in the order
 * written), and the library's flushes of all output streams are skipped.
 * Calls on other threads are not affected.  The capture is per thread and
 * needs no set-up.
 *
 * velmora_capture_begin() returns 0, or 1 when the thread already has a
 * capture open (which then simply goes on).  velmora_capture_end() closes the
 * capture and returns the collected text, NUL-terminated ("" when nothing
 * was written), to be released with velmora_capture_free(); NULL when no
 * capture was open, or when memory for the text ran out (the text is then
 * dropped whole).  A fit that ends the process writes the capture's text to
 * the standard error first. */
VELMORA_API int velmora_capture_begin(void);
VELMORA_API char *velmora_capture_end(void);
VELMORA_API void velmora_capture_free(char *text);

/* Some fits say nothing when their iteration stops without meeting its
 * stopping rule (they keep the last iterate, or go back to their start):
 * logistic_fit, weibull_fit, binomial_fit and negbinom_fit.  While a capture
 * is open, each of them notes on it whether the rule was met (binomial_fit:
 * whether its search ended on a whole number more likely than both its
 * neighbours, or on the largest count; negbinom_fit: whether its iteration
 * found the root it reports rounded).  velmora_capture_settled() reads the
 * calling thread's open capture: 1 when every such fit since
 * velmora_capture_begin() met its rule, 0 when one did not, -1 when none ran
 * or no capture is open.  A met rule is no proof of convergence (the rules
 * are absolute tolerances); a rule not met is the sign of a fit that fell
 * short. */
VELMORA_API int velmora_capture_settled(void);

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

/* ---- After a fit: standard errors, EDF tests and Pearson's test ----------
 * These take a family's functions as callbacks: its log density, its true
 * tails P(X <= x) and P(X > x), its generator and its standard fit. */
typedef double (*dist_cdf_fn)(double x, double b, double c);
typedef double (*dist_dev_fn)(double b, double c, const gsl_rng *r);
typedef double (*dist_fit_fn)(const double *data, int num, double *b, double *c, double *logL);

/* Observed information of the sample's log-likelihood at the estimates (b, c)
 * and its inverse, the asymptotic covariance of the estimates: info and cov
 * are 2x2, row-major, in the order (b, c); with nfree = 1 only b is free and
 * the entries for c are NaN.  Closed-form second derivatives serve the
 * exponential, normal, Rice, lognormal, gamma, Weibull, Rayleigh, Laplace
 * (the expected information of its median location) and Pareto laws; every
 * other log density is differentiated numerically (about 1e-9 relative
 * error on ordinary samples).  Returns 0 when every entry of the free
 * parameters is defined; 1 when a parameter is a whole number (binomial
 * trials, negative binomial successes) or lies on the support's edge (the
 * uniform bounds, the Pareto scale): its rows and columns are NaN and
 * *reason says why; -1 on failure (empty sample, a datum or estimate that is
 * not finite, a log-likelihood that is not finite, a matrix that is not
 * positive definite): every entry NaN, *reason says why.  info, cov and
 * reason may be NULL. */
VELMORA_API int fit_covariance(const double *data, int num, double b, double c, int nfree, dist_pdf_fn lnpdf,
                               double *info, double *cov, const char **reason);

/* EDF statistics of a sample against the law (b, c) with lower tail P and
 * upper tail Q: stats[0] = Kolmogorov-Smirnov D, stats[1] = Cramer-von Mises
 * W^2, stats[2] = Anderson-Darling A^2.  One sort, and one tail per datum.
 * Returns 0, or -1 (all three NaN) for an empty sample, a NaN datum or a
 * tail outside [0, 1]. */
VELMORA_API int edf_statistics(const double *data, int num, double b, double c, dist_cdf_fn P, dist_cdf_fn Q,
                               double *stats);
/* p-values of the three for a fully specified law (parameters not estimated
 * from the sample): D by the exact law for num <= 500 and Kolmogorov's limit
 * with Stephens' correction beyond; W^2 by its limiting law after Stephens'
 * modification (W^2 - 0.4/n + 0.6/n^2)(1 + 1/n); A^2 by its limiting law.
 * NaN for a NaN statistic or num < 1. */
VELMORA_API double ks_pvalue(double d, int num);
VELMORA_API double cvm_pvalue(double w2, int num);
VELMORA_API double ad_pvalue(double a2, int num);

/* Parametric bootstrap of the EDF statistics for parameters estimated from
 * the sample: replicates first .. first + count - 1 of num draws each from
 * the law (b, c) with dev, refitted with fit, their statistics at the refitted
 * parameters into stats[3 k .. 3 k + 2].  Replicate i draws from its own
 * Mersenne Twister seeded from (seed, i) alone, so the replicates are the
 * same however a caller splits them over threads.  A replicate whose fit
 * fails (-1.0, 1.7976931348623157e308, NaN, or an estimate that is not
 * finite; a NaN c given for a one-parameter family stays NaN) gets NaN.
 * The binomial generator draws from the library's shared generator, not
 * from r, so its replicates are not reproducible by seed.  Returns the
 * number of failed replicates, or -1 for bad arguments. */
VELMORA_API int edf_bootstrap(int num, double b, double c, dist_dev_fn dev, dist_fit_fn fit, dist_cdf_fn P,
                              dist_cdf_fn Q, unsigned long seed, int first, int count, double *stats);
/* Bootstrap p-values (1 + #{T* >= T}) / (1 + valid replicates) of the three
 * observed statistics from nrep replicates.  Returns the number of valid
 * replicates (0: p-values NaN), or -1 for bad arguments. */
VELMORA_API int edf_bootstrap_pvalues(const double *observed, const double *stats, int nrep, double *pvalues);

/* Pearson's chi-square test over the cells that the inner edges of the
 * equal-count bins of chi_sqr_adapt cut the whole support into (nbins 0:
 * floor(sqrt(num)) bins): cells (-inf, e_1], (e_1, e_2], ..., (e_m, +inf),
 * equal edges merged, observed counts counted, expected counts num times the
 * law's cell probabilities.  Writes the statistic, the cells, the degrees
 * of freedom cells - 1 - nfree and the p-value.  Returns 0; 1 when there
 * are too few cells for a degree of freedom (p-value NaN); -1 on bad input
 * (NaN datum, empty sample, a tail outside [0, 1]), statistic NaN. */
VELMORA_API int pearson_test(const double *data, int num, int nbins, double b, double c, int nfree,
                             dist_cdf_fn P, dist_cdf_fn Q, double *stat, int *cells, int *dof, double *pvalue);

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
/* Posterior-mode fits; like gamma_fit_no_stats they end the process (status
 * 1) on a datum <= 0 or not finite. */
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

/* ---- Rayleigh: b = scale sigma; c unused ------------------------------ */
VELMORA_API double rayleigh_dev(double b, double c, const gsl_rng *r);
VELMORA_API double rayleigh_pdf(double x, double b, double c);
VELMORA_API double rayleigh_lnpdf(double x, double b, double c);
VELMORA_API double rayleigh_cdf(double x, double b, double c);
VELMORA_API double rayleigh_sdf(double x, double b, double c);
VELMORA_API double rayleigh_int(double x, double y, double b, double c);
/* The entropy itself (not minus the entropy). */
VELMORA_API double rayleigh_logL(double b, double c);
VELMORA_API double rayleigh_fit(const double *data, int num, double *b, double *c, double *logL);

/* ---- Maxwell: b = 1/a^2, the inverse squared scale; c unused ---------- */
VELMORA_API double maxwell_dev(double b, double c, const gsl_rng *r);
VELMORA_API double maxwell_pdf(double x, double b, double c);
VELMORA_API double maxwell_lnpdf(double x, double b, double c);
VELMORA_API double maxwell_cdf(double x, double b, double c);
VELMORA_API double maxwell_sdf(double x, double b, double c);
VELMORA_API double maxwell_int(double x, double y, double b, double c);
VELMORA_API double maxwell_logL(double b, double c);
VELMORA_API double maxwell_fit(const double *data, int num, double *b, double *c, double *logL);

/* ---- Pareto: b = scale x_m (lower end of the support), c = shape ------ */
VELMORA_API double pareto_dev(double b, double c, const gsl_rng *r);
VELMORA_API double pareto_pdf(double x, double b, double c);
VELMORA_API double pareto_lnpdf(double x, double b, double c);
VELMORA_API double pareto_cdf(double x, double b, double c);
VELMORA_API double pareto_sdf(double x, double b, double c);
VELMORA_API double pareto_int(double x, double y, double b, double c);
VELMORA_API double pareto_logL(double b, double c);
VELMORA_API double pareto_fit(const double *data, int num, double *b, double *c, double *logL);

/* ---- Inverse Gaussian: b = mean mu, c = shape lambda; no _logL -------- */
VELMORA_API double invgauss_dev(double b, double c, const gsl_rng *r);
VELMORA_API double invgauss_pdf(double x, double b, double c);
VELMORA_API double invgauss_lnpdf(double x, double b, double c);
VELMORA_API double invgauss_cdf(double x, double b, double c);
VELMORA_API double invgauss_sdf(double x, double b, double c);
VELMORA_API double invgauss_int(double x, double y, double b, double c);
VELMORA_API double invgauss_fit(const double *data, int num, double *b, double *c, double *logL);

/* ---- Reciprocal inverse Gaussian: 1/X for an inverse Gaussian X with
 *      b = mean mu, c = shape lambda of X; no _logL -------------------- */
VELMORA_API double recinvgauss_dev(double b, double c, const gsl_rng *r);
VELMORA_API double recinvgauss_pdf(double x, double b, double c);
VELMORA_API double recinvgauss_lnpdf(double x, double b, double c);
/* P(Y <= y) = 1 - invgauss_cdf(1/y, b, c) for y > 0, and 0 for y <= 0. */
VELMORA_API double recinvgauss_cdf(double x, double b, double c);
VELMORA_API double recinvgauss_sdf(double x, double b, double c);
/* The density integrated numerically (Romberg) from x to y. */
VELMORA_API double recinvgauss_int(double x, double y, double b, double c);
VELMORA_API double recinvgauss_fit(const double *data, int num, double *b, double *c, double *logL);

/* ---- Cauchy: b = location, c = scale ---------------------------------- */
/* cauchy_cdf is the upper tail P(X > x) and cauchy_sdf the lower tail
 * P(X <= x); cauchy_int(x, y) is P(x < X <= y).  cauchy_logL is -4 pi c. */
VELMORA_API double cauchy_dev(double b, double c, const gsl_rng *r);
VELMORA_API double cauchy_pdf(double x, double b, double c);
VELMORA_API double cauchy_lnpdf(double x, double b, double c);
VELMORA_API double cauchy_cdf(double x, double b, double c);
VELMORA_API double cauchy_sdf(double x, double b, double c);
VELMORA_API double cauchy_int(double x, double y, double b, double c);
VELMORA_API double cauchy_logL(double b, double c);
VELMORA_API double cauchy_fit(const double *data, int num, double *b, double *c, double *logL);
/* Likelihood equations in params = (location, scale), and their
 * Newton-Raphson solver: 1 when a tolerance test ended it, 0 after max_iter
 * passes. */
VELMORA_API void evalcauchyML(const double *data, int num, const double *params, double *fval, double **jac);
VELMORA_API int mnewt_cauchyML(int max_iter, const double *data, int num, double *params, double tol_step,
                               double tol_f);
/* 1 when a and b are both > 0 or both < 0, else 0. */
VELMORA_API int samesign(double a, double b);

/* ---- Logistic: b = location, c = scale -------------------------------- */
/* logistic_cdf is the upper tail P(X > x) and logistic_sdf the lower tail
 * P(X <= x); logistic_int(x, y) is P(x < X <= y). */
VELMORA_API double logistic_dev(double b, double c, const gsl_rng *r);
VELMORA_API double logistic_pdf(double x, double b, double c);
VELMORA_API double logistic_lnpdf(double x, double b, double c);
VELMORA_API double logistic_cdf(double x, double b, double c);
VELMORA_API double logistic_sdf(double x, double b, double c);
VELMORA_API double logistic_int(double x, double y, double b, double c);
VELMORA_API double logistic_logL(double b, double c);
VELMORA_API double logistic_fit(const double *data, int num, double *b, double *c, double *logL);
/* Likelihood equations in params = (location, scale), and their
 * Newton-Raphson solver, which reports nothing. */
VELMORA_API void evallogisticML(const double *data, int num, const double *params, double *fval, double **jac);
VELMORA_API void mnewt_logisticML(int max_iter, const double *data, int num, double *params, double tol_step,
                                  double tol_f);
/* 1/cosh(x). */
VELMORA_API double sech(double x);

/* ---- Extreme value (largest, Gumbel): b = location, c = rate; no _logL -- */
VELMORA_API double EVD_dev(double b, double c, const gsl_rng *r);
VELMORA_API double EVD_pdf(double x, double b, double c);
VELMORA_API double EVD_lnpdf(double x, double b, double c);
VELMORA_API double EVD_cdf(double x, double b, double c);
VELMORA_API double EVD_sdf(double x, double b, double c);
VELMORA_API double EVD_int(double x, double y, double b, double c);
VELMORA_API double EVD_fit(const double *data, int num, double *b, double *c, double *logL);
/* The likelihood equation for the rate lambda (*f) and its derivative (*df). */
VELMORA_API void Lawless416(const double *data, int num, double lambda, double *f, double *df);

/* ---- Weibull: b = scale, c = shape -------------------------------------- */
/* weibull_logL is the entropy (positive sign). */
VELMORA_API double weibull_dev(double b, double c, const gsl_rng *r);
VELMORA_API double weibull_pdf(double x, double b, double c);
VELMORA_API double weibull_lnpdf(double x, double b, double c);
VELMORA_API double weibull_cdf(double x, double b, double c);
VELMORA_API double weibull_sdf(double x, double b, double c);
VELMORA_API double weibull_int(double x, double y, double b, double c);
VELMORA_API double weibull_logL(double b, double c);
VELMORA_API double weibull_fit(const double *data, int num, double *b, double *c, double *logL);
VELMORA_API double weibull_histfit(const double *xbin, const double *counts, int nbins, double *b, double *c,
                                   double *logL);
/* Likelihood equations in params = (scale, shape) for a sample and for a
 * histogram, and their Newton-Raphson solvers (note max_iter after the data);
 * a parameter driven to 0 or below is replaced by tol_step. */
VELMORA_API void evalweibullML(const double *data, int num, const double *params, double *fval, double **jac);
VELMORA_API void eval_hist_weibullML(const double *xbin, const double *counts, int nbins, const double *params,
                                     double *fval, double **jac);
VELMORA_API int mnewt_weibullML(const double *data, int num, int max_iter, double *params, double tol_step,
                                double tol_f);
VELMORA_API int mnewt_hist_weibullML(const double *xbin, const double *counts, int nbins, int max_iter,
                                     double *params, double tol_step, double tol_f);

/* ---- Inverse gamma: b = scale, c = shape ------------------------------ */
VELMORA_API double invgamma_dev(double b, double c, const gsl_rng *r);
VELMORA_API double invgamma_pdf(double x, double b, double c);
VELMORA_API double invgamma_lnpdf(double x, double b, double c);
VELMORA_API double invgamma_cdf(double x, double b, double c);
VELMORA_API double invgamma_sdf(double x, double b, double c);
VELMORA_API double invgamma_int(double x, double y, double b, double c);
/* The expected log density of one variate (minus the entropy), and the
 * log-likelihood of a sample. */
VELMORA_API double invgamma_ent(double b, double c);
VELMORA_API double invgamma_logL(const double *data, int num, double b, double c);
/* Expectations of Y, ln Y and 1/Y for an inverse gamma Y known to lie below
 * the threshold x; ExpInvXn is the one for shape 1/2, whatever c is. */
VELMORA_API double ExpXn(double b, double c, double x);
VELMORA_API double ExpLogXn(double b, double c, double x);
VELMORA_API double ExpInvXn(double b, double c, double x);

/* Maximum likelihood by Newton-Raphson on the shape; zeros are accepted and
 * left out of the estimates. */
VELMORA_API double invgamma_fit(const double *data, int num, double *b, double *c, double *logL);
/* d/dc of the log-likelihood of num values with log sum S at the fixed scale
 * b (*fx), and its derivative in c (*dfx). */
VELMORA_API void evalinvgammaML2(int num, double S, double b, double c, double *fx, double *dfx);
/* Gamma fits of the reciprocals: maximum likelihood of the positive values,
 * the shape fixed at 1 (*c left as it is), and maximum likelihood from the
 * caller's *c.  invgamma_gamma_fit ends the process (status 1) when at most
 * one datum is > 0, and on the reciprocals gamma_fit_no_stats ends it on: a
 * datum +infinity (reciprocal 0) and a positive datum below 2^-1024 (its
 * reciprocal overflows to infinity). */
VELMORA_API double invgamma_gamma_fit(const double *data, int num, double *b, double *c, double *logL);
VELMORA_API double invgamma1_fit(const double *data, int num, double *b, double *c, double *logL);
VELMORA_API double invgamma_fit_guess(const double *data, int num, double *b, double *c, double *logL);

/* Posterior mode of the positive values, as a gamma fit of the reciprocals;
 * it ends the process (status 1) in the cases of invgamma_gamma_fit. */
VELMORA_API double invgamma_bayes_fit(const double *data, int num, double *b, double *c, double *logL);
/* EM fits of a sample whose nsmall smallest values are known only to lie below
 * the smallest of the others (0 <= nsmall < num).  The first three take the
 * sample in ascending order and fit the scale *b (read as the start) for the
 * fixed shape c, returning 0.0; invgamma_fixed_c_EM_fit_old takes any order
 * and returns the chi-square of the observed values; invgamma_EMsmall_fit
 * fits *b and *c (both read as the start) and returns 0.0.
 * invgamma_fixed_c_EM_fit and invgamma_fixed_c_ML_fit end the process
 * (status 1) on an observed value data[nsmall .. num - 1] that is not > 0:
 * zero, negative or NaN. */
VELMORA_API double invgamma_fixed_c_EM_fit(const double *data, int num, int nsmall, double *b, double c,
                                           double *logL);
VELMORA_API double invgamma_fixed_c_EM_fit_bayes(const double *data, int num, int nsmall, double *b, double c,
                                                 double *logL);
VELMORA_API double invgamma_fixed_c_ML_fit(const double *data, int num, int nsmall, double *b, double c,
                                           double *logL);
VELMORA_API double invgamma_fixed_c_EM_fit_old(const double *data, int num, int nsmall, double *b, double c,
                                               double *logL);
VELMORA_API double invgamma_EMsmall_fit(const double *data, int num, int nsmall, double *b, double *c,
                                        double *logL);

/* Constrained fits: the shape bounded below by minc, as gamma fits of the
 * reciprocals (invgamma_minc_opt_fit starts from the caller's *c); the mode
 * b/(c + 1) held at mode; b = c (starting from the caller's *b when
 * start_from_b is nonzero); and alternating steps on the shape and the scale.
 * invgamma_eq_bc_fit ends the process (status 1) on a starting value that is
 * not finite -- the caller's *b with start_from_b nonzero, else the moment
 * start of the values > 0, which is not finite when fewer than two values are
 * > 0 (num = 0 included), when they are all equal, or when their reciprocals
 * or sums overflow -- and on an iterate that is not finite (as an infinite
 * datum gives). */
VELMORA_API double invgamma_minc_fit(const double *data, int num, double *b, double *c, double minc, double *logL);
VELMORA_API double invgamma_minc_opt_fit(const double *data, int num, double *b, double *c, double minc,
                                         double *logL);
VELMORA_API double invgamma_mode_fit(const double *data, int num, double *b, double *c, double mode, double *logL);
VELMORA_API double invgamma_eq_bc_fit(const double *data, int num, double *b, double *c, double *logL,
                                      int start_from_b);
VELMORA_API double invgamma_cond_alt_fit(const double *data, int num, double *b, double *c, double *logL);

/* ---- Beta: b = alpha (shape of x), c = beta (shape of 1 - x) ---------- */
VELMORA_API double beta_dev(double b, double c, const gsl_rng *r);
VELMORA_API double beta_pdf(double x, double b, double c);
VELMORA_API double beta_lnpdf(double x, double b, double c);
VELMORA_API double beta_cdf(double x, double b, double c);
VELMORA_API double beta_sdf(double x, double b, double c);
VELMORA_API double beta_int(double x, double y, double b, double c);
VELMORA_API double beta_logL(double b, double c);
VELMORA_API double beta_fit(const double *data, int num, double *b, double *c, double *logL);

/* ---- Beta prime: b = alpha (shape of x), c = beta; no _logL ------------ */
VELMORA_API double betaprime_dev(double b, double c, const gsl_rng *r);
VELMORA_API double betaprime_pdf(double x, double b, double c);
VELMORA_API double betaprime_lnpdf(double x, double b, double c);
VELMORA_API double betaprime_cdf(double x, double b, double c);
VELMORA_API double betaprime_sdf(double x, double b, double c);
VELMORA_API double betaprime_int(double x, double y, double b, double c);
VELMORA_API double betaprime_fit(const double *data, int num, double *b, double *c, double *logL);

/* ---- Symmetric beta: b = both shapes; c unused -------------------------- */
VELMORA_API double betasym_dev(double b, double c, const gsl_rng *r);
VELMORA_API double betasym_pdf(double x, double b, double c);
VELMORA_API double betasym_lnpdf(double x, double b, double c);
VELMORA_API double betasym_cdf(double x, double b, double c);
VELMORA_API double betasym_sdf(double x, double b, double c);
VELMORA_API double betasym_int(double x, double y, double b, double c);
VELMORA_API double betasym_logL(double b, double c);
VELMORA_API double betasym_fit(const double *data, int num, double *b, double *c, double *logL);

/* ---- Normal: b = mean, c = variance ------------------------------------ */
VELMORA_API double normal_dev(double b, double c, const gsl_rng *r);
VELMORA_API double normal_pdf(double x, double b, double c);
VELMORA_API double normal_lnpdf(double x, double b, double c);
VELMORA_API double normal_cdf(double x, double b, double c);
VELMORA_API double normal_sdf(double x, double b, double c);
VELMORA_API double normal_int(double x, double y, double b, double c);
VELMORA_API double normal_logL(double b, double c);
VELMORA_API double normal_fit(const double *data, int num, double *b, double *c, double *logL);
VELMORA_API double normal_fit_w(const double *data, int num, const double *w, double *b, double *c,
                                double *logL);
VELMORA_API void normal_init_mix_params(const double *data, int num, int ncomp, double *b, double *c);

/* ---- Rice: b = mean, c = variance (the normal formulas); rice_dev draws
 * Rice variates of noncentrality b and scale sqrt(c) */
VELMORA_API double rice_dev(double b, double c, const gsl_rng *r);
VELMORA_API double rice_pdf(double x, double b, double c);
VELMORA_API double rice_lnpdf(double x, double b, double c);
VELMORA_API double rice_cdf(double x, double b, double c);
VELMORA_API double rice_sdf(double x, double b, double c);
VELMORA_API double rice_int(double x, double y, double b, double c);
VELMORA_API double rice_logL(double b, double c);
VELMORA_API double rice_fit(const double *data, int num, double *b, double *c, double *logL);
VELMORA_API double rice_fit_w(const double *data, int num, const double *w, double *b, double *c, double *logL);
VELMORA_API void rice_init_mix_params(const double *data, int num, int ncomp, double *b, double *c);

/* ---- Lognormal: b = mean of ln x, c = standard deviation of ln x ------- */
VELMORA_API double lognormal_dev(double b, double c, const gsl_rng *r);
VELMORA_API double lognormal_pdf(double x, double b, double c);
VELMORA_API double lognormal_lnpdf(double x, double b, double c);
VELMORA_API double lognormal_cdf(double x, double b, double c);
VELMORA_API double lognormal_sdf(double x, double b, double c);
VELMORA_API double lognormal_int(double x, double y, double b, double c);
VELMORA_API double lognormal_logL(double b, double c);
VELMORA_API double lognormal_fit(const double *data, int num, double *b, double *c, double *logL);

/* ---- Laplace: b = location, c = scale ---------------------------------- */
VELMORA_API double laplace_dev(double b, double c, const gsl_rng *r);
VELMORA_API double laplace_pdf(double x, double b, double c);
VELMORA_API double laplace_lnpdf(double x, double b, double c);
VELMORA_API double laplace_cdf(double x, double b, double c);
VELMORA_API double laplace_sdf(double x, double b, double c);
VELMORA_API double laplace_int(double x, double y, double b, double c);
VELMORA_API double laplace_logL(double b, double c);
VELMORA_API double laplace_fit(const double *data, int num, double *b, double *c, double *logL);
VELMORA_API double laplace_MMfit(const double *data, int num, double *b, double *c, double *logL);

/* ---- Uniform: b = lower bound, c = upper bound ------------------------- */
VELMORA_API double uniform_dev(double b, double c, const gsl_rng *r);
VELMORA_API double uniform_pdf(double x, double b, double c);
VELMORA_API double uniform_lnpdf(double x, double b, double c);
VELMORA_API double uniform_cdf(double x, double b, double c);
VELMORA_API double uniform_sdf(double x, double b, double c);
VELMORA_API double uniform_int(double x, double y, double b, double c);
VELMORA_API double uniform_logL(double b, double c);
VELMORA_API double uniform_fit(const double *data, int num, double *b, double *c, double *logL);

/* ---- Binomial: b = number of trials n, c = success probability p ------ */
/* For p > 0.01, ceil(n) trials of the library's own process-wide generator
 * (r is not used) up to 10^4 trials; beyond, the count is drawn from r by its
 * law.  For p <= 0.01, waiting gaps drawn from r: one more than a
 * Poisson(-n ln(1 - p)) count.  NaN for n beyond 2^31 - 1. */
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
/* The failures before the ceil(b)-th success, counted over one trial at
 * least: trial by trial from r up to 10^4 expected trials, by the
 * gamma-Poisson mixture beyond; NaN beyond 2^31 - 1 expected trials,
 * +infinity for p <= 0. */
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
/* The distribution function prints every term of its Bessel series and
 * returns P(0 <= X <= x) for the law on [0, 2 pi) (0 below, 1 beyond), to
 * within 1e-14; NaN for a negative concentration. */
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
/* The law on [0, 2 pi) with accurate tails, printing nothing:
 * vonmises_P(x) = P(0 <= X <= x) and vonmises_Q(x) = P(x < X < 2 pi), each to
 * full relative precision in its own tail (0 and 1 beyond the ends, NaN for
 * a non-finite direction or a concentration that is negative or not
 * finite).  vonmises_quantile(p) is the smallest x in [0, 2 pi] with
 * P(x) >= p, vonmises_quantile_upper(q) the x with Q(x) = q; p or q outside
 * [0, 1] gives NaN, 0 and 1 the ends 0 and 2 pi. */
VELMORA_API double vonmises_P(double x, double b, double c);
VELMORA_API double vonmises_Q(double x, double b, double c);
VELMORA_API double vonmises_quantile(double p, double b, double c);
VELMORA_API double vonmises_quantile_upper(double q, double b, double c);

/* ---- Tails and quantiles ----------------------------------------------
 * For every family X but von Mises (whose four are with its family):
 *   X_P(x, b, c)              P(X <= x), accurate to full relative precision
 *                             in the lower tail;
 *   X_Q(x, b, c)              P(X > x), the same in the upper tail;
 *   X_quantile(p, b, c)       the smallest x with P(X <= x) >= p;
 *   X_quantile_upper(q, b, c) the smallest x with P(X > x) <= q, accurate
 *                             for q down to the smallest doubles.
 * X_P and X_Q are the true lower and upper tails, also for the Cauchy and
 * logistic families, whose _cdf gives the upper tail.  Discrete quantiles
 * are whole numbers.  NaN for a NaN argument, a probability outside [0, 1]
 * or parameters outside their ranges; the probabilities 0 and 1 give the
 * ends of the support. */
VELMORA_API double exp_P(double x, double b, double c);
VELMORA_API double exp_Q(double x, double b, double c);
VELMORA_API double exp_quantile(double p, double b, double c);
VELMORA_API double exp_quantile_upper(double q, double b, double c);
VELMORA_API double gamma_P(double x, double b, double c);
VELMORA_API double gamma_Q(double x, double b, double c);
VELMORA_API double gamma_quantile(double p, double b, double c);
VELMORA_API double gamma_quantile_upper(double q, double b, double c);
VELMORA_API double chi_P(double x, double b, double c);
VELMORA_API double chi_Q(double x, double b, double c);
VELMORA_API double chi_quantile(double p, double b, double c);
VELMORA_API double chi_quantile_upper(double q, double b, double c);
VELMORA_API double chisqr_P(double x, double b, double c);
VELMORA_API double chisqr_Q(double x, double b, double c);
VELMORA_API double chisqr_quantile(double p, double b, double c);
VELMORA_API double chisqr_quantile_upper(double q, double b, double c);
VELMORA_API double chisqrgen_P(double x, double b, double c);
VELMORA_API double chisqrgen_Q(double x, double b, double c);
VELMORA_API double chisqrgen_quantile(double p, double b, double c);
VELMORA_API double chisqrgen_quantile_upper(double q, double b, double c);
VELMORA_API double invchisqr_P(double x, double b, double c);
VELMORA_API double invchisqr_Q(double x, double b, double c);
VELMORA_API double invchisqr_quantile(double p, double b, double c);
VELMORA_API double invchisqr_quantile_upper(double q, double b, double c);
VELMORA_API double rayleigh_P(double x, double b, double c);
VELMORA_API double rayleigh_Q(double x, double b, double c);
VELMORA_API double rayleigh_quantile(double p, double b, double c);
VELMORA_API double rayleigh_quantile_upper(double q, double b, double c);
VELMORA_API double maxwell_P(double x, double b, double c);
VELMORA_API double maxwell_Q(double x, double b, double c);
VELMORA_API double maxwell_quantile(double p, double b, double c);
VELMORA_API double maxwell_quantile_upper(double q, double b, double c);
VELMORA_API double pareto_P(double x, double b, double c);
VELMORA_API double pareto_Q(double x, double b, double c);
VELMORA_API double pareto_quantile(double p, double b, double c);
VELMORA_API double pareto_quantile_upper(double q, double b, double c);
VELMORA_API double invgauss_P(double x, double b, double c);
VELMORA_API double invgauss_Q(double x, double b, double c);
VELMORA_API double invgauss_quantile(double p, double b, double c);
VELMORA_API double invgauss_quantile_upper(double q, double b, double c);
VELMORA_API double recinvgauss_P(double x, double b, double c);
VELMORA_API double recinvgauss_Q(double x, double b, double c);
VELMORA_API double recinvgauss_quantile(double p, double b, double c);
VELMORA_API double recinvgauss_quantile_upper(double q, double b, double c);
VELMORA_API double cauchy_P(double x, double b, double c);
VELMORA_API double cauchy_Q(double x, double b, double c);
VELMORA_API double cauchy_quantile(double p, double b, double c);
VELMORA_API double cauchy_quantile_upper(double q, double b, double c);
VELMORA_API double logistic_P(double x, double b, double c);
VELMORA_API double logistic_Q(double x, double b, double c);
VELMORA_API double logistic_quantile(double p, double b, double c);
VELMORA_API double logistic_quantile_upper(double q, double b, double c);
VELMORA_API double EVD_P(double x, double b, double c);
VELMORA_API double EVD_Q(double x, double b, double c);
VELMORA_API double EVD_quantile(double p, double b, double c);
VELMORA_API double EVD_quantile_upper(double q, double b, double c);
VELMORA_API double weibull_P(double x, double b, double c);
VELMORA_API double weibull_Q(double x, double b, double c);
VELMORA_API double weibull_quantile(double p, double b, double c);
VELMORA_API double weibull_quantile_upper(double q, double b, double c);
VELMORA_API double invgamma_P(double x, double b, double c);
VELMORA_API double invgamma_Q(double x, double b, double c);
VELMORA_API double invgamma_quantile(double p, double b, double c);
VELMORA_API double invgamma_quantile_upper(double q, double b, double c);
VELMORA_API double beta_P(double x, double b, double c);
VELMORA_API double beta_Q(double x, double b, double c);
VELMORA_API double beta_quantile(double p, double b, double c);
VELMORA_API double beta_quantile_upper(double q, double b, double c);
VELMORA_API double betaprime_P(double x, double b, double c);
VELMORA_API double betaprime_Q(double x, double b, double c);
VELMORA_API double betaprime_quantile(double p, double b, double c);
VELMORA_API double betaprime_quantile_upper(double q, double b, double c);
VELMORA_API double betasym_P(double x, double b, double c);
VELMORA_API double betasym_Q(double x, double b, double c);
VELMORA_API double betasym_quantile(double p, double b, double c);
VELMORA_API double betasym_quantile_upper(double q, double b, double c);
VELMORA_API double normal_P(double x, double b, double c);
VELMORA_API double normal_Q(double x, double b, double c);
VELMORA_API double normal_quantile(double p, double b, double c);
VELMORA_API double normal_quantile_upper(double q, double b, double c);
VELMORA_API double rice_P(double x, double b, double c);
VELMORA_API double rice_Q(double x, double b, double c);
VELMORA_API double rice_quantile(double p, double b, double c);
VELMORA_API double rice_quantile_upper(double q, double b, double c);
VELMORA_API double lognormal_P(double x, double b, double c);
VELMORA_API double lognormal_Q(double x, double b, double c);
VELMORA_API double lognormal_quantile(double p, double b, double c);
VELMORA_API double lognormal_quantile_upper(double q, double b, double c);
VELMORA_API double laplace_P(double x, double b, double c);
VELMORA_API double laplace_Q(double x, double b, double c);
VELMORA_API double laplace_quantile(double p, double b, double c);
VELMORA_API double laplace_quantile_upper(double q, double b, double c);
VELMORA_API double uniform_P(double x, double b, double c);
VELMORA_API double uniform_Q(double x, double b, double c);
VELMORA_API double uniform_quantile(double p, double b, double c);
VELMORA_API double uniform_quantile_upper(double q, double b, double c);
VELMORA_API double binomial_P(double x, double b, double c);
VELMORA_API double binomial_Q(double x, double b, double c);
VELMORA_API double binomial_quantile(double p, double b, double c);
VELMORA_API double binomial_quantile_upper(double q, double b, double c);
VELMORA_API double negbinom_P(double x, double b, double c);
VELMORA_API double negbinom_Q(double x, double b, double c);
VELMORA_API double negbinom_quantile(double p, double b, double c);
VELMORA_API double negbinom_quantile_upper(double q, double b, double c);

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_H */
