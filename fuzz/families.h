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
    DevFn dev;
    dist_pdf_fn pdf, lnpdf, cdf, sdf;
    dist_int_fn int_fn;
    ParamFn logL;
};

inline const Family kFamilies[] = {
    {exp_dev, exp_pdf, exp_lnpdf, exp_cdf, exp_sdf, exp_int, exp_logL},
    {gamma_dev, gamma_pdf, gamma_lnpdf, gamma_cdf, gamma_sdf, gamma_int, gamma_logL},
    {chi_dev, chi_pdf, chi_lnpdf, chi_cdf, chi_sdf, chi_int, chi_logL},
    {chisqr_dev, chisqr_pdf, chisqr_lnpdf, chisqr_cdf, chisqr_sdf, chisqr_int, chisqr_logL},
    {chisqrgen_dev, chisqrgen_pdf, chisqrgen_lnpdf, chisqrgen_cdf, chisqrgen_sdf, chisqrgen_int, chisqrgen_logL},
    {invchisqr_dev, invchisqr_pdf, invchisqr_lnpdf, invchisqr_cdf, invchisqr_sdf, invchisqr_int, nullptr},
    {rayleigh_dev, rayleigh_pdf, rayleigh_lnpdf, rayleigh_cdf, rayleigh_sdf, rayleigh_int, rayleigh_logL},
    {maxwell_dev, maxwell_pdf, maxwell_lnpdf, maxwell_cdf, maxwell_sdf, maxwell_int, maxwell_logL},
    {pareto_dev, pareto_pdf, pareto_lnpdf, pareto_cdf, pareto_sdf, pareto_int, pareto_logL},
    {invgauss_dev, invgauss_pdf, invgauss_lnpdf, invgauss_cdf, invgauss_sdf, invgauss_int, nullptr},
    {recinvgauss_dev, recinvgauss_pdf, recinvgauss_lnpdf, recinvgauss_cdf, recinvgauss_sdf, recinvgauss_int,
     nullptr},
    {cauchy_dev, cauchy_pdf, cauchy_lnpdf, cauchy_cdf, cauchy_sdf, cauchy_int, cauchy_logL},
    {logistic_dev, logistic_pdf, logistic_lnpdf, logistic_cdf, logistic_sdf, logistic_int, logistic_logL},
    {EVD_dev, EVD_pdf, EVD_lnpdf, EVD_cdf, EVD_sdf, EVD_int, nullptr},
    {weibull_dev, weibull_pdf, weibull_lnpdf, weibull_cdf, weibull_sdf, weibull_int, weibull_logL},
    {invgamma_dev, invgamma_pdf, invgamma_lnpdf, invgamma_cdf, invgamma_sdf, invgamma_int, invgamma_ent},
    {beta_dev, beta_pdf, beta_lnpdf, beta_cdf, beta_sdf, beta_int, beta_logL},
    {betaprime_dev, betaprime_pdf, betaprime_lnpdf, betaprime_cdf, betaprime_sdf, betaprime_int, nullptr},
    {betasym_dev, betasym_pdf, betasym_lnpdf, betasym_cdf, betasym_sdf, betasym_int, betasym_logL},
    {normal_dev, normal_pdf, normal_lnpdf, normal_cdf, normal_sdf, normal_int, normal_logL},
    {rice_dev, rice_pdf, rice_lnpdf, rice_cdf, rice_sdf, rice_int, rice_logL},
    {lognormal_dev, lognormal_pdf, lognormal_lnpdf, lognormal_cdf, lognormal_sdf, lognormal_int, lognormal_logL},
    {laplace_dev, laplace_pdf, laplace_lnpdf, laplace_cdf, laplace_sdf, laplace_int, laplace_logL},
    {uniform_dev, uniform_pdf, uniform_lnpdf, uniform_cdf, uniform_sdf, uniform_int, uniform_logL},
    {binomial_dev, binomial_pdf, binomial_lnpdf, binomial_cdf, binomial_sdf, binomial_int, binomial_logL},
    {negbinom_dev, negbinom_pdf, negbinom_lnpdf, negbinom_cdf, negbinom_sdf, negbinom_int, negbinom_logL},
    {vonmises_dev, vonmises_pdf, vonmises_lnpdf, vonmises_cdf, vonmises_sdf, vonmises_int, vonmises_logL},
    {vonmises_dev2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
inline constexpr unsigned kFamilyCount = sizeof kFamilies / sizeof kFamilies[0];

}  // namespace vfuzz

#endif
