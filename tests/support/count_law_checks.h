// The law of a sample of counts against a law on the whole numbers.
#ifndef VELMORA_COUNT_LAW_CHECKS_H
#define VELMORA_COUNT_LAW_CHECKS_H

#include <functional>
#include <string>
#include <vector>

namespace vtest {

// A law on the whole numbers from `lowest` on, by its distribution function
// cdf(k) = P(X <= k), with its mean and variance.
struct CountLaw {
    std::function<double(double)> cdf;
    double lowest, mean, var;
};

// A law on the whole numbers from `lowest` of large variance (10^6 and more),
// from its first three cumulants: the Edgeworth approximation
//   F(k) = Phi(z) - phi(z) skewness (z^2 - 1) / 6,  z = (k + 1/2 - mean) / sd,
// whose error is of the order of 1/var.
CountLaw edgeworth_law(double lowest, double mean, double var, double skewness);

// Every draw is a whole number >= law.lowest; the sample mean and variance lie
// within 5 standard errors of the law's (the variance's error from the
// sample's own fourth moment); and Pearson's chi-square over `cells` cells of
// about equal probability, bounded by the law's quantiles, has a p-value
// above 1e-4.  `what` names the case in the messages.
void expect_draws_follow(const std::vector<double> &draws, const CountLaw &law, int cells, const std::string &what);

}  // namespace vtest

#endif
