// Rice family: the probability functions, the fits and the mixture starting
// values are those of the normal law with mean b and variance c (see
// normal_law.h), computed by the same code.  Only the variate generator
// differs: it draws the length of a two-dimensional normal vector with mean
// (b/sqrt 2, b/sqrt 2) and variance c in each coordinate, a Rice variate with
// noncentrality b and scale sqrt(c).
#include <cmath>

#include <gsl/gsl_randist.h>

#include "fit_support.h"
#include "normal_law.h"
#include "scratch.h"
#include "velmora.h"

namespace law = velmora::normal_law;

// ---- Operation set ----------------------------------------------------------

double rice_dev(double b, double c, const gsl_rng *r) {
    const double m = b * 0.7071067811865476;  // b / sqrt(2)
    const double s = std::sqrt(c);
    const double u = m + gsl_ran_gaussian_ziggurat(r, s);
    const double v = m + gsl_ran_gaussian_ziggurat(r, s);
    return std::sqrt(u * u + v * v);
}

double rice_pdf(double x, double b, double c) { return law::pdf(x, b, c); }

double rice_lnpdf(double x, double b, double c) { return law::LogDensity(b, c)(x); }

double rice_cdf(double x, double b, double c) { return law::cdf(x, b, c); }

double rice_sdf(double x, double b, double c) { return law::sdf(x, b, c); }

double rice_int(double x, double y, double b, double c) { return law::interval(x, y, b, c); }

double rice_logL(double b, double c) { return law::logL(b, c); }

// ---- Fits -------------------------------------------------------------------

double rice_fit(const double *data, int num, double *b, double *c, double *logL) try {
    return law::fit(data, num, b, c, logL, rice_int);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double rice_fit_w(const double *data, int num, const double *w, double *b, double *c, double *logL) {
    (void)logL;
    return law::fit_w(data, num, w, b, c);
}

void rice_init_mix_params(const double *data, int num, int ncomp, double *b, double *c) try {
    law::init_mix_params(data, num, ncomp, b, c, rice_int);
}
VELMORA_ALLOCATION_GUARD()

// ---- Tails and quantiles ----------------------------------------------------

double rice_P(double x, double b, double c) { return law::P(x, b, c); }

double rice_Q(double x, double b, double c) { return law::Q(x, b, c); }

double rice_quantile(double p, double b, double c) { return law::quantile(p, b, c); }

double rice_quantile_upper(double q, double b, double c) { return law::quantile_upper(q, b, c); }
