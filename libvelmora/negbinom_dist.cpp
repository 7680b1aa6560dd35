// Negative binomial distribution of the number of failures before the b-th
// success, with b = r > 0 successes (not necessarily whole) and success
// probability c = p:
//   P(X = x) = Gamma(r + x) / (Gamma(r) x!) p^r (1 - p)^x  for x = 0, 1, ...,
//   F(x) = I_p(r, x + 1), the regularised incomplete beta function.
// The distribution function is the one computed directly; the survival
// function and the interval probability are built from it.  At an x that is
// not whole the formulas give their continuous extension in x; below 0, where
// nothing lies, the mass and F are 0.
//
// From r + x = 100 up the formulas as written lose digits in proportion to
// ln Gamma(r + x) (their terms cancel), and their factors leave the range of
// doubles (the product is then NaN or 0 where the mass is not).  There, and
// wherever a factor of the written mass leaves the normal range, the mass is
// r / (r + x) times the binomial mass of r successes in r + x trials in the
// saddle-point form (saddle_point.h), and F the incomplete beta function
// built on it.
//
// The fit runs a Newton iteration on r with p tied to r through the sample
// mean, p = r / (r + mean).
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <gsl/gsl_rng.h>

#include "console.h"
#include "count_table.h"
#include "fit_support.h"
#include "goodness_of_fit.h"
#include "gsl_screened.h"
#include "law_tails.h"
#include "numeric_support.h"
#include "saddle_point.h"
#include "scratch.h"
#include "velmora.h"

using velmora::log_gamma;

namespace {

// The largest expected number of trials the generator counts.
constexpr double kMaxTrials = 2147483647.0;  // 2^31 - 1
constexpr double kEps = 2.220446049250313e-16;

// Whether the saddle-point form serves: from r + x = kSaddlePointTrials up
// (finite, r > 0, x >= 0, 0 < p < 1).
bool saddle_point_serves(double r, double x, double p) {
    return x >= 0 && r > 0 && r + x >= velmora::kSaddlePointTrials && r + x < INFINITY && p > 0 && p < 1;
}

// ln(r / (r + x)), also where x / r is huge.
double log_share(double r, double x) {
    const double ratio = x / r;
    return ratio < INFINITY ? -std::log1p(ratio) : std::log(r) - std::log(r + x);
}

// The mass r / (r + x) D(r, x; p) in the saddle-point form, r > 0, x >= 0,
// 0 <= p <= 1; its logarithm where the product would leave the normal range.
double saddle_point_negbinom_mass(double r, double x, double p) {
    const double v = velmora::saddle_point_mass(r, x, p) * (r / (r + x));
    if (v >= DBL_MIN) return v;
    return std::exp(log_share(r, x) + velmora::saddle_point_log_mass(r, x, p));
}

// The log density, prepared for one (r, p): lgamma(r), r ln p and ln(1 - p)
// are taken once; the sum keeps the order of the formula
//   lgamma(r + x) - lgamma(r) - lgamma(x + 1) + r ln p + x ln(1 - p)
// (x ln(1 - p) is 0 at x = 0, also at p = 1; at x = +inf the limit -inf).
// For p outside [0, 1] it is the fixed value -1.0.  Large r + x: the
// saddle-point form.
// A count so far beyond the mean r (1 - p)/p that the law has no mass there
// a double can hold, where the saddle-point form's products overflow: the
// largest doubles, for laws whose mean is far below them.  It is read as the
// end of the support at +infinity.
bool beyond_every_mass(double x, double r, double p) {
    return x > 1e300 && x != INFINITY && p > 0 && p <= 1 && r > 0 && r * (1 - p) / p < 1e290;
}

struct NegbinomLogDensity {
    double r, p, lgamma_r, r_log_p, log_q;
    bool outside;
    NegbinomLogDensity(double b, double c)
        : r(b), p(c), lgamma_r(log_gamma(b)), r_log_p(b * std::log(c)), log_q(std::log(1 - c)),
          outside(c < 0 || c > 1) {}
    double operator()(double x) const {
        if (outside) return -1.0;
        if (x == INFINITY || beyond_every_mass(x, r, p)) return -INFINITY;
        if (saddle_point_serves(r, x, p)) return log_share(r, x) + velmora::saddle_point_log_mass(r, x, p);
        return log_gamma(r + x) - lgamma_r - log_gamma(x + 1) + r_log_p + (x == 0 ? 0.0 : x * log_q);
    }
};

// psi(r + m) - psi(r) and psi'(r + m) - psi'(r) for a count m >= 1: summed
// directly from the largest argument down up to kDirectTerms terms, and
// beyond in a number of operations that does not grow with m (where the
// direct sums would take m steps for every datum in every iteration).  Both
// are 1.0 for m = 0 (and 0.0 for a negative m).
struct DigammaSums {
    double s1, s2;
};

// The direct sums cost about 1.5 ns a term, the constant form 35 to 80 ns.
constexpr int kDirectTerms = 64;

DigammaSums digamma_sums(int m, double r) {
    if (m == 0) return {1.0, 1.0};
    if (m > kDirectTerms) {
        const velmora::ReciprocalSums s = velmora::reciprocal_sums(r, m);
        return {s.s1, s.s2};
    }
    DigammaSums s = {0.0, 0.0};
    for (int i = 1; i <= m; ++i) {
        const double t = 1 / (m + r - i);
        s.s1 += t;
        s.s2 -= t * t;
    }
    return s;
}

// The score in r over the rounded data: f = num ln p + sum s1, the derivative
// of the log-likelihood in r at fixed p, and df = (1/r - 1/(r + mean)) num +
// sum s2, the derivative of f in r along p = r / (r + mean).  The digamma
// sums are taken once per distinct count and summed by count.
void score(const velmora::CountIndex &counts, int num, double r, double p, double mean, double *f, double *df) {
    velmora::CountedSum F, D;
    counts.for_each_value([&](double k, double times) {
        const DigammaSums s = digamma_sums(static_cast<int>(k), r);
        F.add(s.s1, times);
        D.add(s.s2, times);
    });
    *f = num * std::log(p) + F.value();
    *df = (1 / r - 1 / (r + mean)) * num + D.value();
}

}  // namespace

// ---- Operation set ----------------------------------------------------------

double negbinom_dev(double b, double c, const gsl_rng *r) {
    if (std::isnan(b) || std::isnan(c)) return NAN;
    // Without a chance of success the b-th success never comes.
    if (c <= 0) return INFINITY;
    // The count waits for ceil(b) successes (one trial at least, whatever b),
    // which takes ceil(b)/c trials on average (ceil(b) for c >= 1, where
    // every trial succeeds); beyond 2^31 - 1 it is not counted.
    const double wanted = b > 0 ? std::ceil(b) : 0.0;
    const double trials = wanted / std::fmin(c, 1.0);
    if (!(trials <= kMaxTrials)) return NAN;
    if (trials > velmora::kStepLimit) {
        // So many trials are not run one by one: the failures before the
        // ceil(b)-th success follow the gamma-Poisson mixture, Poisson(g)
        // with g ~ Gamma(ceil(b), (1 - c)/c), drawn from the caller's
        // generator.  For c >= 1 there are none.
        if (c >= 1) return 0.0;
        return velmora::ran_poisson(r, gamma_dev((1 - c) / c, wanted, r));
    }
    std::int64_t successes = 0, failures = 0;
    do {
        const double u = gsl_rng_uniform(r);
        if (c >= u)
            ++successes;
        else
            ++failures;
    } while (b > successes);
    return static_cast<double>(failures);
}

double negbinom_pdf(double x, double b, double c) {
    if (c < 0 || c > 1) return 0.0;
    if (x < 0 || x == INFINITY || beyond_every_mass(x, b, c)) return 0.0;
    if (saddle_point_serves(b, x, c)) return saddle_point_negbinom_mass(b, x, c);
    const double coefficient = std::exp(log_gamma(b + x) - log_gamma(b) - log_gamma(x + 1));
    const double p_r = std::pow(c, b), q_x = std::pow(1 - c, x);
    const double v = coefficient * p_r * q_x;
    // A factor that left the normal range (p^r or (1 - p)^x below it, at a
    // small or large p, or the coefficient beyond it) has lost its digits or
    // turned the product into 0 or NaN; the saddle-point form keeps them, and
    // at p = 0 or 1 gives the limits.
    if (std::isnormal(coefficient) && std::isnormal(p_r) && std::isnormal(q_x)) return v;
    if (!(b > 0 && x >= 0)) return v;
    return saddle_point_negbinom_mass(b, x, c);
}

double negbinom_lnpdf(double x, double b, double c) { return NegbinomLogDensity(b, c)(x); }

double negbinom_cdf(double x, double b, double c) {
    if (x < 0) return 0.0;
    if (beyond_every_mass(x, b, c)) return 1.0;
    // F(x) = I_p(r, x + 1), whichever tail the fraction gives directly.
    if (saddle_point_serves(b, x, c)) {
        const velmora::BetaTail t = velmora::incomplete_beta_tail(b, x + 1, c);
        if (t.converged) return t.upper ? 1.0 - t.value : t.value;
    }
    return velmora::InBeta(b, x + 1, c);
}

double negbinom_sdf(double x, double b, double c) { return 1.0 - negbinom_cdf(x, b, c); }

double negbinom_int(double x, double y, double b, double c) { return negbinom_cdf(y, b, c) - negbinom_cdf(x, b, c); }

double negbinom_logL(double b, double c) {
    (void)b;
    (void)c;
    return 0.0;
}

// ---- Fit --------------------------------------------------------------------

double negbinom_fit(const double *data, int num, double *b, double *c, double *logL) try {
    velmora::Scratch<double> x(num > 0 ? static_cast<std::size_t>(num) : 0);
    x[0] = 0.0;  // the array has at least one slot; an empty sample reads none
    for (int i = 0; i < num; ++i) {
        x[i] = velmora::round_count(data[i]);
        // Each datum becomes an int count for the digamma sums.
        if (!(x[i] >= -2147483648.0 && x[i] <= 2147483647.0)) {
            velmora::err_printf("\n ERROR: negbinom_fit: data[%d] = %f is not a count in the int range \n", i,
                         data[i]);
            return velmora::kInvalidDataResult;
        }
    }
    const double mean = average(x.get(), num);
    const double var = variance(x.get(), num, mean);
    if (mean == 0)
        return velmora::report_invalid_data(
            "\n ERROR: negbinom_fit: the rounded data have mean 0.0, no number of successes can be estimated \n");
    // The likelihood has a finite maximum only for counts more spread than
    // their mean (variance with divisor num above the mean); below that it
    // grows toward the Poisson limit r -> infinity.
    if (var <= mean)
        return velmora::report_invalid_data(
            "\n ERROR: negbinom_fit: the variance of the rounded data does not exceed their mean, no finite number "
            "of successes can be estimated \n");
    const velmora::CountIndex counts(x.get(), num);

    // Moment start, kept for the case that the iteration does not converge.
    const double p0 = mean / var;
    const double r0 = mean * mean / (var - mean);
    double p = p0, r = r0;
    if (p <= 0)
        p = 0.1;
    else if (p >= 1)
        p = 0.9;
    if (r <= 0) r = kEps;

    int i = 0;
    for (; i < 100; ++i) {
        double f, df;
        score(counts, num, r, p, mean, &f, &df);
        const double step = f / df;
        if (std::fabs(f) < 1e-8 && std::fabs(step) < 1e-8) break;
        r = r - step;
        if (r <= 0) r = 0.1;
        p = r / (r + mean);
    }
    velmora::note_settled(i < 100);
    if (i == 100) {
        r = r0;
        p = p0;
    }
    r = std::round(r);
    p = r / (r + mean);
    *b = r;
    *c = p;
    return velmora::counted_chi_sqr_adapt_fit(counts, num, logL, r, p, negbinom_int, NegbinomLogDensity(r, p));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// For k = floor(x) >= 0: P(X <= k) = I_p(r, k + 1) and P(X > k) its
// complement, each at the exact p with its own digits.  The quantiles are
// whole numbers found by bisection from the normal approximation.
struct NegbinomTails : velmora::CountLaw {
    double r, p;
    NegbinomTails(double b, double c) : r(b), p(c) {}
    bool valid() const { return velmora::positive_finite(r) && p > 0 && p <= 1; }
    double hi() const { return INFINITY; }
    double spread() const { return std::sqrt(r * (1 - p)) / p; }
    double P(double x) const { return velmora::beta_inc_tail(r, std::floor(x) + 1, p, velmora::Tail::kLower); }
    double Q(double x) const { return velmora::beta_inc_tail(r, std::floor(x) + 1, p, velmora::Tail::kUpper); }
    double guess(velmora::Tail which, double t) const {
        const double w = velmora::cdf_ugaussian_Qinv(t);
        return r * (1 - p) / p + (which == velmora::Tail::kLower ? -w : w) * spread();
    }
};

}  // namespace

double negbinom_P(double x, double b, double c) { return velmora::tail_P(NegbinomTails(b, c), x); }

double negbinom_Q(double x, double b, double c) { return velmora::tail_Q(NegbinomTails(b, c), x); }

double negbinom_quantile(double p, double b, double c) {
    return velmora::quantile_of(NegbinomTails(b, c), p, velmora::Tail::kLower);
}

double negbinom_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(NegbinomTails(b, c), q, velmora::Tail::kUpper);
}
