// Screened GSL calls.  Every GSL special function or distribution function
// the library uses is reached through one of these wrappers, which look at
// the arguments first and never let GSL report an error: where GSL would
// signal one (an argument outside the domain, a NaN or an infinity, a result
// that overflows or underflows, an iteration that would not converge) the
// wrapper returns the IEEE value instead -- NaN where the function is
// undefined, +-infinity or 0 where the result overflows or underflows, and the
// limit where the function has one.  Inside the domain GSL's own value is
// returned unchanged, so results agree with GSL to the last bit there.
#ifndef VELMORA_INTERNAL_GSL_SCREENED_H
#define VELMORA_INTERNAL_GSL_SCREENED_H

#include <gsl/gsl_rng.h>

namespace velmora {

// Digamma psi(x), trigamma psi'(x) and polygamma psi^(n)(x).
double sf_psi(double x);
double sf_psi_1(double x);
double sf_psi_n(int n, double x);

// Gamma function, and the incomplete gamma functions: the unnormalised upper
// Gamma(a, x), the regularised lower P(a, x) and upper Q(a, x).  P and Q are
// the exception to GSL's values inside its domain: where those are measured
// to be inaccurate (large a near x = a, the tails, Q at small a) they are
// evaluated without GSL (incomplete_gamma.h), to within a few ulps.
double sf_gamma(double x);
double sf_gamma_inc(double a, double x);
double sf_gamma_inc_P(double a, double x);
double sf_gamma_inc_Q(double a, double x);

// Beta function, its logarithm and the regularised incomplete beta I_x(a, b)
// (which from a shape of 100 up is evaluated without GSL, whose digits run
// out in proportion to the shapes: beta_large_shapes.h).
double sf_beta(double a, double b);
double sf_lnbeta(double a, double b);
double sf_beta_inc(double a, double b, double x);

// n! as a double (+infinity once it overflows).
double sf_fact(unsigned int n);

// x^n by repeated multiplication.
double pow_int(double x, int n);

// Lower tail of the F distribution with nu1 and nu2 degrees of freedom.
double cdf_fdist_P(double x, double nu1, double nu2);

// Standard normal quantiles: the z with P(Z <= z) = p, and the z with
// P(Z > z) = q; -+infinity at the ends, NaN outside [0, 1].
double cdf_ugaussian_Pinv(double p);
double cdf_ugaussian_Qinv(double q);

// Modified Bessel functions of the first kind: I0, I1, I_n for integer n,
// I_nu for real nu >= 0, and the scaled forms exp(-|x|) I(x).
double sf_bessel_I0(double x);
double sf_bessel_I1(double x);
double sf_bessel_In(int n, double x);
double sf_bessel_Inu(double nu, double x);
double sf_bessel_I0_scaled(double x);
double sf_bessel_I1_scaled(double x);
double sf_bessel_In_scaled(int n, double x);

// log erfc(x), finite where erfc(x) itself underflows (x up to about
// 1.3e154; beyond, -infinity).
double sf_log_erfc(double x);

// Variates from the caller's generator r, as doubles.  GSL counts them in an
// unsigned int and never signals; the screens keep its arguments where the
// count fits and give NaN elsewhere.
// Binomial(n, p) by GSL's BTPE generator (constant expected time, in at most
// 256 pieces), for whole n in [0, 2^32 - 1] and p in [0, 1].
double ran_binomial(const gsl_rng *r, double p, double n);
// Poisson(mu) for 0 <= mu <= 2^40: GSL's generator (expected time growing
// with log mu), in pieces of mean at most 2^31 where mu is larger, their sum
// being Poisson(mu) again.
double ran_poisson(const gsl_rng *r, double mu);

}  // namespace velmora

#endif
