// The normal law with mean b and variance c (not the standard deviation),
//   f(x) = exp(-(x - b)^2 / (2 c)) / sqrt(2 pi c),
// whose formulas two families export under their own names: the normal
// family, and the Rice family, which differs from it only in its variate
// generator.  Both modules forward here, so that the two sets of results
// cannot drift apart.
#ifndef VELMORA_INTERNAL_NORMAL_LAW_H
#define VELMORA_INTERNAL_NORMAL_LAW_H

#include <cmath>

#include "numeric_support.h"
#include "velmora.h"

namespace velmora {
namespace normal_law {

constexpr double kTwoPi = 6.283185307179586;

// The log density -0.5 ln(2 pi c) - (x - b)^2 / (2 c), prepared for one
// (b, c): the logarithm and 2c are formed once.  No special case for c = 0.
struct LogDensity {
    double b, two_c, log_term;
    LogDensity(double b_, double c_) : b(b_), two_c(2 * c_), log_term(-0.5 * std::log(kTwoPi * c_)) {}
    double operator()(double x) const { return log_term - mysquare(x - b) / two_c; }
};

double pdf(double x, double b, double c);
double cdf(double x, double b, double c);
double sdf(double x, double b, double c);
double interval(double x, double y, double b, double c);
double logL(double b, double c);

// The tails P(X <= x) and P(X > x), each to a few ulps in its own tail, and
// the quantiles of lower-tail probability p and of upper-tail probability q.
// NaN for a b that is not finite or a c outside [0, inf); c = 0 is the
// point mass at b.
double P(double x, double b, double c);
double Q(double x, double b, double c);
double quantile(double p, double b, double c);
double quantile_upper(double q, double b, double c);

// The closed-form maximum-likelihood fit; int_fn is the family's own
// interval probability, handed to the goodness of fit.
double fit(const double *data, int num, double *b, double *c, double *logL, dist_int_fn int_fn);
// The weighted fit: no goodness of fit, *logL is not written; returns 1.0.
double fit_w(const double *data, int num, const double *w, double *b, double *c);
// Starting values of ncomp components from the family's fit of the whole sample.
void init_mix_params(const double *data, int num, int ncomp, double *b, double *c, dist_int_fn int_fn);

}  // namespace normal_law
}  // namespace velmora

#endif
