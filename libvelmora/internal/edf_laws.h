// The null distributions of the EDF goodness-of-fit statistics of a sample
// from a fully specified continuous law: Kolmogorov's D (exactly for small
// samples, asymptotically for large ones), and the limiting laws of the
// Cramer-von Mises W^2 and the Anderson-Darling A^2.
#ifndef VELMORA_INTERNAL_EDF_LAWS_H
#define VELMORA_INTERNAL_EDF_LAWS_H

namespace velmora {

// P(D_n < d) for the two-sided Kolmogorov-Smirnov statistic of n values,
// exactly, by the matrix power of Marsaglia, Tsang and Wang (2003).  The cost
// grows as (n d)^3 log n; callers keep n small or d small.
double kolmogorov_exact_cdf(int n, double d);

// P(K > t) for Kolmogorov's limiting law of sqrt(n) D_n.
double kolmogorov_asymptotic_sf(double t);

// P(D_n >= d): the exact law for n up to kKolmogorovExactMax, Kolmogorov's
// limit with Stephens' correction t = d (sqrt n + 0.12 + 0.11 / sqrt n)
// beyond, and the limit also wherever the exact law's complement would have
// lost its digits (p below about 1e-10).
constexpr int kKolmogorovExactMax = 500;
double kolmogorov_sf(int n, double d);

// Upper tails of the limiting laws of W^2 = sum_j Y_j / (j pi)^2 and
// A^2 = sum_j Y_j / (j (j + 1)), Y_j independent chi-square variates with one
// degree of freedom.  Accurate in relative terms far into the tail.
double cvm_asymptotic_sf(double x);
double ad_asymptotic_sf(double x);

}  // namespace velmora

#endif
