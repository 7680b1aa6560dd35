// The binomial law in the saddle-point form (C. Loader, "Fast and accurate
// computation of binomial probabilities", 2000), and the regularised
// incomplete beta function built on it.
//
// The mass of a successes and b failures in n = a + b trials of success
// probability p,
//   D(a, b; p) = Gamma(n + 1) / (Gamma(a + 1) Gamma(b + 1)) p^a (1 - p)^b,
// is written
//   D = sqrt(n / (2 pi a b)) exp(delta(n) - delta(a) - delta(b) - d(a, n p) - d(b, n (1 - p))),
// with Stirling's remainder
//   delta(z) = ln Gamma(z + 1) - (z + 1/2) ln z + z - ln sqrt(2 pi)
// and the deviance of a count x from a mean m,
//   d(x, m) = x ln(x / m) + m - x >= 0.
// Each term is small near the mode, none cancels against another, and the
// means n p and n (1 - p) are carried in double-double (the deviance's
// sensitivity to its mean is the distance of x from it).  The error is a few
// ulps near the mode and a few ulps of ln D in the tails, for any n, where the
// direct form ln Gamma(n + 1) - ln Gamma(a + 1) - ... loses digits in
// proportion to ln Gamma(n + 1).  a and b need not be whole.
#ifndef VELMORA_INTERNAL_SADDLE_POINT_H
#define VELMORA_INTERNAL_SADDLE_POINT_H

namespace velmora {

// The number of trials (for the negative binomial law r + x, the trials of
// its binomial mass) from which the binomial and negative binomial families
// take their masses and distribution functions from the forms of this file.
// Below it the written log-gamma forms and GSL's incomplete beta function
// stay within about 2e-13 relative (against values at 60 digits, over every
// count and p from 1e-6 to 0.99); their error grows with ln Gamma(n + 1), to
// 1.7e-12 at 1000 trials and 1.4e-6 at 1e9.
constexpr double kSaddlePointTrials = 100;

// delta(z) for z > 0 (NaN otherwise): the table of half-integers up to 15,
// Stirling's series beyond, its recurrence from the series at other points
// from 1 to 15, and ln Gamma below 1.
double stirling_error(double z);

// d(x, m + m_lo) for x >= 0 and a mean m > 0 with its low part m_lo.
double binomial_deviance(double x, double m, double m_lo);

// D(a, b; p) and ln D(a, b; p) for a, b >= 0 finite and 0 <= p <= 1 (at
// p = 0 or 1 the limits: 1 where no trial has the impossible outcome, else 0).
double saddle_point_mass(double a, double b, double p);
double saddle_point_log_mass(double a, double b, double p);

// The regularised incomplete beta function I_p(a, b) for a, b > 0 finite and
// 0 < p < 1 given exactly (1 - p is formed, but only where its rounding
// costs nothing): the tail on p's side of the switch point (a + 1)/(a + b + 2)
// comes directly, as
//   I_p(a, b)     = D(a, b; p) b / (a + b) F(a, b, p)       below it,
//   1 - I_p(a, b) = D(a, b; p) a / (a + b) F(b, a, 1 - p)   above it,
// with F the continued fraction of the incomplete beta function in its even
// form, whose terms take lambda = a - (a + b) p from p itself (through an
// fma), so that no digit of it is lost where p is small and 1 - p rounds.
struct BetaTail {
    double value;    // I_p(a, b), or 1 - I_p(a, b) where upper
    bool upper;      // the value is the upper tail 1 - I_p(a, b)
    bool converged;  // false: the fraction did not settle (shapes too large)
};
// With split_exponent, the exponent of D is carried in double-double
// (saddle_point_mass_split), for tails far below 1 whose value should keep
// its digits; without, D is saddle_point_mass.
BetaTail incomplete_beta_tail(double a, double b, double p, bool split_exponent = false);

// The other tail than incomplete_beta_tail's, with the split exponent: the
// fraction run beyond its switch point, where it converges more slowly (and
// not at all at large shapes far beyond), for a complement that would lose
// digits.
BetaTail incomplete_beta_tail_beyond(double a, double b, double p);

// D(a, b; p) times factor > 0, for a, b > 0 and 0 < p < 1, with the
// deviances and the exponent they form carried in double-double, so that a
// value far in a tail (an exponent in the hundreds) has an error of a few
// ulps, not of a few ulps of its exponent; a shape below 1 enters through
// ln Gamma(z + 1) - z ln z + z, without the -ln sqrt(2 pi z) of Stirling's
// remainder that the square root would cancel.
double saddle_point_mass_split(double a, double b, double p, double factor);

}  // namespace velmora

#endif
