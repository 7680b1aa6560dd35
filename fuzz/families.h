// The operation sets of the library's families, for the fuzzers: every
// family's variate generator and probability functions, the second von Mises
// generator as a family of its own.
#ifndef VELMORA_FUZZ_FAMILIES_H
#define VELMORA_FUZZ_FAMILIES_H

#include "velmora.h"

namespace vfuzz {

using DevFn = double (*)(double, double, const gsl_rng *);
using ParamFn = double (*)(double, double);

// The operation set of one family; a null entry is a function it does not have.
struct Family {
    // Set in every row, including the second von Mises generator, whose other entries are all
    // null. A caller can therefore draw from any family without a check, but having a generator
    // does not imply having a density to test the draws against.
    DevFn dev;
    // The rows are filled by position, and these four share one type, as do the four tail and
    // quantile members below. Two swapped entries would still compile and quietly call the wrong
    // function, so a new row must follow the declared order exactly. Only the last row leaves
    // these null.
    dist_pdf_fn pdf, lnpdf, cdf, sdf;
    // Null only in the row of the second von Mises generator, so test it before a call that may
    // reach that row.
    dist_int_fn int_fn;
    // Takes only the two parameters, no sample. Null for invchisqr, invgauss, recinvgauss, EVD and
    // betaprime as well as for the second von Mises generator, so a family with a density may
    // still lack it; check this pointer itself rather than pdf. The invgamma row fills it with
    // invgamma_ent, which has the same shape.
    ParamFn logL;
    // The true tails and their inverses (same shapes: x or p, b, c).
    dist_pdf_fn P, Q, quantile, quantile_upper;
};

// Being inline, the table is one object shared by every source file that includes the header. It
// holds nothing but function addresses and nulls, so it is ready before any dynamic initialisation
// runs. A family is known only by its position, since rows carry no name: inserting or moving a
// row changes which family an index selects, while appending one keeps the existing indices. A row
// with fewer initialisers than members would compile, with the rest null.
inline const Family kFamilies[] = {
    {exp_dev, exp_pdf, exp_lnpdf, exp_cdf, exp_sdf, exp_int, exp_logL,
     exp_P, exp_Q, exp_quantile, exp_quantile_upper},
    {gamma_dev, gamma_pdf, gamma_lnpdf, gamma_cdf, gamma_sdf, gamma_int, gamma_logL,
     gamma_P, gamma_Q, gamma_quantile, gamma_quantile_upper},
    {chi_dev, chi_pdf, chi_lnpdf, chi_cdf, chi_sdf, chi_int, chi_logL,
     chi_P, chi_Q, chi_quantile, chi_quantile_upper},
    {chisqr_dev, chisqr_pdf, chisqr_lnpdf, chisqr_cdf, chisqr_sdf, chisqr_int, chisqr_logL,
     chisqr_P, chisqr_Q, chisqr_quantile, chisqr_quantile_upper},
    {chisqrgen_dev, chisqrgen_pdf, chisqrgen_lnpdf, chisqrgen_cdf, chisqrgen_sdf, chisqrgen_int, chisqrgen_logL,
     chisqrgen_P, chisqrgen_Q, chisqrgen_quantile, chisqrgen_quantile_upper},
    {invchisqr_dev, invchisqr_pdf, invchisqr_lnpdf, invchisqr_cdf, invchisqr_sdf, invchisqr_int, nullptr,
     invchisqr_P, invchisqr_Q, invchisqr_quantile, invchisqr_quantile_upper},
    {rayleigh_dev, rayleigh_pdf, rayleigh_lnpdf, rayleigh_cdf, rayleigh_sdf, rayleigh_int, rayleigh_logL,
     rayleigh_P, rayleigh_Q, rayleigh_quantile, rayleigh_quantile_upper},
    {maxwell_dev, maxwell_pdf, maxwell_lnpdf, maxwell_cdf, maxwell_sdf, maxwell_int, maxwell_logL,
     maxwell_P, maxwell_Q, maxwell_quantile, maxwell_quantile_upper},
    {pareto_dev, pareto_pdf, pareto_lnpdf, pareto_cdf, pareto_sdf, pareto_int, pareto_logL,
     pareto_P, pareto_Q, pareto_quantile, pareto_quantile_upper},
    {invgauss_dev, invgauss_pdf, invgauss_lnpdf, invgauss_cdf, invgauss_sdf, invgauss_int, nullptr,
     invgauss_P, invgauss_Q, invgauss_quantile, invgauss_quantile_upper},
    {recinvgauss_dev, recinvgauss_pdf, recinvgauss_lnpdf, recinvgauss_cdf, recinvgauss_sdf, recinvgauss_int,
     nullptr,
     recinvgauss_P, recinvgauss_Q, recinvgauss_quantile, recinvgauss_quantile_upper},
    {cauchy_dev, cauchy_pdf, cauchy_lnpdf, cauchy_cdf, cauchy_sdf, cauchy_int, cauchy_logL,
     cauchy_P, cauchy_Q, cauchy_quantile, cauchy_quantile_upper},
    {logistic_dev, logistic_pdf, logistic_lnpdf, logistic_cdf, logistic_sdf, logistic_int, logistic_logL,
     logistic_P, logistic_Q, logistic_quantile, logistic_quantile_upper},
    {EVD_dev, EVD_pdf, EVD_lnpdf, EVD_cdf, EVD_sdf, EVD_int, nullptr,
     EVD_P, EVD_Q, EVD_quantile, EVD_quantile_upper},
    {weibull_dev, weibull_pdf, weibull_lnpdf, weibull_cdf, weibull_sdf, weibull_int, weibull_logL,
     weibull_P, weibull_Q, weibull_quantile, weibull_quantile_upper},
    {invgamma_dev, invgamma_pdf, invgamma_lnpdf, invgamma_cdf, invgamma_sdf, invgamma_int, invgamma_ent,
     invgamma_P, invgamma_Q, invgamma_quantile, invgamma_quantile_upper},
    {beta_dev, beta_pdf, beta_lnpdf, beta_cdf, beta_sdf, beta_int, beta_logL,
     beta_P, beta_Q, beta_quantile, beta_quantile_upper},
    {betaprime_dev, betaprime_pdf, betaprime_lnpdf, betaprime_cdf, betaprime_sdf, betaprime_int, nullptr,
     betaprime_P, betaprime_Q, betaprime_quantile, betaprime_quantile_upper},
    {betasym_dev, betasym_pdf, betasym_lnpdf, betasym_cdf, betasym_sdf, betasym_int, betasym_logL,
     betasym_P, betasym_Q, betasym_quantile, betasym_quantile_upper},
    {normal_dev, normal_pdf, normal_lnpdf, normal_cdf, normal_sdf, normal_int, normal_logL,
     normal_P, normal_Q, normal_quantile, normal_quantile_upper},
    {rice_dev, rice_pdf, rice_lnpdf, rice_cdf, rice_sdf, rice_int, rice_logL,
     rice_P, rice_Q, rice_quantile, rice_quantile_upper},
    {lognormal_dev, lognormal_pdf, lognormal_lnpdf, lognormal_cdf, lognormal_sdf, lognormal_int, lognormal_logL,
     lognormal_P, lognormal_Q, lognormal_quantile, lognormal_quantile_upper},
    {laplace_dev, laplace_pdf, laplace_lnpdf, laplace_cdf, laplace_sdf, laplace_int, laplace_logL,
     laplace_P, laplace_Q, laplace_quantile, laplace_quantile_upper},
    {uniform_dev, uniform_pdf, uniform_lnpdf, uniform_cdf, uniform_sdf, uniform_int, uniform_logL,
     uniform_P, uniform_Q, uniform_quantile, uniform_quantile_upper},
    {binomial_dev, binomial_pdf, binomial_lnpdf, binomial_cdf, binomial_sdf, binomial_int, binomial_logL,
     binomial_P, binomial_Q, binomial_quantile, binomial_quantile_upper},
    {negbinom_dev, negbinom_pdf, negbinom_lnpdf, negbinom_cdf, negbinom_sdf, negbinom_int, negbinom_logL,
     negbinom_P, negbinom_Q, negbinom_quantile, negbinom_quantile_upper},
    {vonmises_dev, vonmises_pdf, vonmises_lnpdf, vonmises_cdf, vonmises_sdf, vonmises_int, vonmises_logL,
     vonmises_P, vonmises_Q, vonmises_quantile, vonmises_quantile_upper},
    {vonmises_dev2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
// Derived from the table, so it follows added or removed rows by itself; the 28 rows here give 28.
// Valid indices run from 0 to kFamilyCount - 1, and an arbitrary unsigned number reduced modulo
// this count always lands on a row: 200 % 28 = 4 selects chisqrgen.
inline constexpr unsigned kFamilyCount = sizeof kFamilies / sizeof kFamilies[0];

}  // namespace vfuzz

#endif
