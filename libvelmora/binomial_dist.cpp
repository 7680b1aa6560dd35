// Binomial distribution with b = n trials and success probability c = p:
//   P(X = x) = C(n, x) p^x (1 - p)^(n - x)  for x = 0 ... n,
//   F(x) = I_(1-p)(n - x, x + 1), the regularised incomplete beta function.
// The distribution function is the one computed directly; the survival
// function and the interval probability are built from it.  n is a double
// and is never rounded by the operations; at an x that is not whole the
// formulas give their continuous extension in x (the masses through the gamma
// function, F through the incomplete beta function), not P(X <= floor(x)).
//
// From 100 trials up the formulas as written lose digits in
// proportion to ln Gamma(n + 1) (their terms cancel), and the mass, its
// logarithm and F come from the saddle-point form instead
// (saddle_point.h).  Below it, where the written forms are kept, their
// error stays within about 2e-13 relative.
//
// Both fits estimate n and p together from a sample of counts, with p tied
// to n through the sample mean (p = mean / n): binomial_fit searches the
// whole numbers n for the largest log-likelihood, binomial_fit_old runs a
// Newton iteration on n.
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

// The largest number of trials the generator counts.
constexpr double kMaxTrials = 2147483647.0;  // 2^31 - 1

// Whether the saddle-point form serves: from kSaddlePointTrials trials up
// (finite n, 0 < p < 1).
bool saddle_point_serves(double n, double p) {
    return n >= velmora::kSaddlePointTrials && n < INFINITY && p > 0 && p < 1;
}

// k ln(y) with the limit 0 ln 0 = 0 of a factor y^0.
double xlog(double k, double log_y) { return k == 0 ? 0.0 : k * log_y; }

// The log density, prepared for one (n, p): lgamma(n + 1), ln p and
// ln(1 - p) are taken once; the sum keeps the order of the formula
//   lgamma(n + 1) - lgamma(n - x + 1) - lgamma(x + 1) + x ln p + (n - x) ln(1 - p)
// (a term whose exponent is 0 is 0, also at p = 1).  Many trials: the
// saddle-point form, for 0 <= x <= n.
struct BinomialLogDensity {
    double n, p, lgamma_n1, log_p, log_q;
    bool outside;  // p <= 0 or p > 1 (or NaN: no comparison holds)
    bool large;
    BinomialLogDensity(double b, double c)
        : n(b), p(c), lgamma_n1(log_gamma(b + 1)), log_p(std::log(c)), log_q(std::log(1 - c)),
          outside(c <= 0 || c > 1), large(saddle_point_serves(b, c)) {}
    double operator()(double x) const {
        if (outside) return -INFINITY;
        if (x > n) return -INFINITY;
        if (large && x >= 0) return velmora::saddle_point_log_mass(x, n - x, p);
        if (x == 0) return xlog(n, log_q);
        return lgamma_n1 - log_gamma(n - x + 1) - log_gamma(x + 1) + x * log_p + xlog(n - x, log_q);
    }
};

// The sample of a fit rounded to whole numbers, with its largest value M
// (the element findmax points to), its mean and its variance about the mean
// (divisor num).
struct RoundedSample {
    velmora::Scratch<double> x;
    double top, mean, var;
    bool whole;  // every datum is its own rounding: x holds the caller's data
    explicit RoundedSample(const double *data, int num)
        : x(num > 0 ? static_cast<std::size_t>(num) : 0), whole(true) {
        x[0] = 0.0;  // the array has at least one slot; an empty sample reads none
        for (int i = 0; i < num; ++i) {
            x[i] = velmora::round_count(data[i]);
            // (round keeps the sign of zero, so equal values are the same bits.)
            whole = whole && x[i] == data[i];
        }
        top = num > 0 ? x[velmora::findmax(x.get(), num)] : NAN;
        mean = average(x.get(), num);
        var = variance(x.get(), num, mean);
    }
};

// Samples whose rounded mean is 0 leave nothing to estimate n and p from (the
// moment start would be 0/0).
bool mean_is_zero(const RoundedSample &s, const char *fit) {
    if (s.mean != 0) return false;
    velmora::err_printf("\n ERROR: %s: the rounded data have mean 0.0, no number of trials can be estimated \n",
                 fit);
    return true;
}

// The end of both fits: adaptive chi-square over the caller's unrounded data
// and the log-likelihood, with the log density tabulated over the counts
// that occur (over the rounded sample itself where the data are whole).
double binomial_goodness_of_fit(const double *data, int num, const RoundedSample &s,
                                const velmora::CountIndex &counts, double *logL, double b, double c) {
    if (s.whole)
        return velmora::counted_chi_sqr_adapt_fit(counts, num, logL, b, c, binomial_int, BinomialLogDensity(b, c));
    return velmora::chi_sqr_adapt_fit(data, num, logL, b, c, binomial_int,
                                      velmora::tabulate(counts, BinomialLogDensity(b, c)));
}

}  // namespace

// ---- Operation set ----------------------------------------------------------

double binomial_dev(double b, double c, const gsl_rng *r) {
    const double n = b, p = c;
    // Beyond 2^31 - 1 trials (or with n not a number) no count is drawn.
    if (!(n <= kMaxTrials)) return NAN;
    if (p > 0.01) {
        // One Bernoulli trial per draw of the process-wide generator, for
        // i = 0, 1, ... while i < n: ceil(n) trials.
        const double trials = n > 0 ? std::ceil(n) : 0.0;
        if (trials > velmora::kStepLimit) {
            // The count of so many trials is drawn whole, by its law
            // Binomial(trials, p), from the caller's generator.  For p >= 1
            // every trial succeeds (each uniform lies below 1).
            if (p >= 1) return trials;
            return velmora::ran_binomial(r, p, trials);
        }
        std::int64_t count = 0;
        for (std::int64_t i = 0; static_cast<double>(i) < n; ++i)
            if (p > velmora::genrand_real2()) ++count;
        return static_cast<double>(count);
    }
    // Waiting gaps between successes: each gap is geometric, drawn by
    // inversion.  No success happens for p <= 0, nor for a p so small that
    // ln(1 - p) is 0; the gaps would then never add up.
    const double log_q = std::log(1 - p);
    if (p <= 0 || log_q == 0) return 0.0;
    // The gaps ln(u)/ln(1 - p) are exponential with rate l = -ln(1 - p), and
    // the loop ends at the first k whose k gaps reach beyond n: k is one more
    // than the arrivals of a Poisson process of rate l within n, whose count
    // is Poisson(n l).  Where that many steps are expected, the count is
    // drawn whole by that law.
    const double arrivals = -n * log_q;
    if (arrivals > velmora::kStepLimit) return 1.0 + velmora::ran_poisson(r, arrivals);
    std::int64_t k = 0;
    double sum = 0.0;
    do {
        // Every gap exceeds -1, so only a generator stuck just below 1 could
        // keep the sum from growing; its count is not a binomial one.
        if (k == INT32_MAX) return NAN;
        ++k;
        sum = sum + (std::log(gsl_rng_uniform(r)) / log_q - 1.0);
    } while (n - k >= sum);
    return static_cast<double>(k);
}

double binomial_pdf(double x, double b, double c) {
    if (c <= 0 || c > 1) return 0.0;
    if (x < 0) return 0.0;
    if (saddle_point_serves(b, c) && x >= 0) return x > b ? 0.0 : velmora::saddle_point_mass(x, b - x, c);
    if (x == 0) return std::pow(1 - c, b);
    return std::exp(binomial_lnpdf(x, b, c));
}

double binomial_lnpdf(double x, double b, double c) { return BinomialLogDensity(b, c)(x); }

double binomial_cdf(double x, double b, double c) {
    if (x == b) return 1.0;
    // Outside 0 ... n the incomplete beta function is undefined; nothing lies
    // below 0 and everything lies below a point beyond n.
    if (x < 0) return 0.0;
    if (x > b) return 1.0;
    // F(x) = I_(1-p)(n - x, x + 1) = 1 - I_p(x + 1, n - x), whichever tail
    // the fraction gives directly.
    if (saddle_point_serves(b, c) && x >= 0) {
        const velmora::BetaTail t = velmora::incomplete_beta_tail(x + 1, b - x, c);
        if (t.converged) return t.upper ? t.value : 1.0 - t.value;
    }
    return velmora::sf_beta_inc(b - x, x + 1, 1 - c);
}

double binomial_sdf(double x, double b, double c) { return 1.0 - binomial_cdf(x, b, c); }

double binomial_int(double x, double y, double b, double c) { return binomial_cdf(y, b, c) - binomial_cdf(x, b, c); }

double binomial_logL(double b, double c) {
    (void)b;
    (void)c;
    return 0.0;
}

void psigamma_sums(int m, double x, double *s1, double *s2) {
    if (m == 0) {
        *s1 = *s2 = 1.0;
        return;
    }
    if (m > velmora::kStepLimit) {
        // The terms 1/x, 1/(x - 1), ..., 1/(x - m + 1) are those of the
        // arguments from x - (m - 1) upwards, summed in a number of steps
        // that does not grow with m.  At x = -0 the first term is -infinity.
        if (x == 0 && std::signbit(x)) {
            *s1 = *s2 = -INFINITY;
            return;
        }
        const velmora::ReciprocalSums s = velmora::reciprocal_sums(x - (m - 1), m);
        *s1 = s.s1;
        *s2 = s.s2;
        return;
    }
    double a = 0.0, d = 0.0;
    for (int i = 0; i < m; ++i) {
        a += 1 / (x - i);
        d -= 1 / velmora::mysquare(x - i);
    }
    *s1 = a;
    *s2 = d;
}

// ---- Fits -------------------------------------------------------------------

double binomial_fit(const double *data, int num, double *b, double *c, double *logL) try {
    const RoundedSample s(data, num);
    if (mean_is_zero(s, "binomial_fit")) return velmora::kInvalidDataResult;
    const velmora::CountIndex counts(s.x.get(), num);
    const double mean = s.mean, top = s.top;

    // Moment start, never below the largest count.
    double n0 = mean * mean / (mean - s.var);
    if (top > n0) n0 = top;
    *b = n0;
    *c = mean / n0;

    // The sample log-likelihood at n trials with p = mean / n, summed by
    // count.
    auto L = [&](double n) { return velmora::counted_log_likelihood(counts, BinomialLogDensity(n, mean / n)); };
    auto compare = [](double l_new, double l_old, int dir) { return l_new > l_old ? dir : l_new < l_old ? -dir : 0; };

    // The search runs over whole numbers from trunc(n0); a start that is not
    // finite or lies beyond the int range has no whole neighbours to compare,
    // and the moment start stands (as when the search runs out of moves).
    // It settles where it stops on a move that loses likelihood (every move
    // before it gained) or at the largest count; a tie is no maximum.
    bool settled = false;
    if (n0 > -2147483649.0 && n0 < 2147483648.0) {
        // n0 truncated to int (-0.5 gives 0, never -0).
        const double n1 = static_cast<int>(n0), n2 = n1 + 1;
        const double L1 = L(n1), L2 = L(n2);
        const int d = L2 > L1 ? 1 : L1 > L2 ? -1 : 0;
        int last = d;
        double cur = n2, cur_L = L2;
        for (int move = 0; move < 100; ++move) {
            const int prev = last;
            if (cur == top && d == -1) {
                *b = cur;
                *c = mean / cur;
                settled = true;
                break;
            }
            const double cand = cur + d;
            const double cand_L = L(cand);
            last = compare(cand_L, cur_L, d);
            if (last == 0) {
                *b = cand;
                *c = mean / cand;
                break;
            }
            if (last != prev) {
                *b = cur;
                *c = mean / cur;
                settled = d != 0;
                break;
            }
            cur = cand;
            cur_L = cand_L;
        }
    }
    velmora::note_settled(settled);
    return binomial_goodness_of_fit(data, num, s, counts, logL, *b, *c);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

double binomial_fit_old(const double *data, int num, double *b, double *c, double *logL) try {
    const RoundedSample s(data, num);
    if (mean_is_zero(s, "binomial_fit_old")) return velmora::kInvalidDataResult;
    const velmora::CountIndex counts(s.x.get(), num);
    const double mean = s.mean, top = s.top;

    double p = (mean - s.var) / mean;
    if (p < 0) p = 0.1;
    *c = p;
    *b = mean / p;
    if (top > *b) *b = top + 1.0;
    double n = *b;
    double f = 0.0, df = 1.0;
    velmora::out_printf("    % 10.6e % 10.6e % 10.6e % 10.6e % 10.6e\n", n, p, f, df, f / df);

    for (int i = 0; i < 100; ++i) {
        // d/dn of the log-likelihood at fixed p, and its derivative in n.
        const auto psi = velmora::tabulate(counts, [n](double x) { return velmora::sf_psi(n - x + 1); });
        const auto psi_1 = velmora::tabulate(counts, [n](double x) { return velmora::sf_psi_1(n - x + 1); });
        double sum_psi = 0.0, sum_psi_1 = 0.0;
        for (int j = 0; j < num; ++j) {
            const int k = counts.position(j);
            sum_psi += psi.at(k, s.x[j]);
            sum_psi_1 += psi_1.at(k, s.x[j]);
        }
        f = num * velmora::sf_psi(n + 1) - sum_psi + num * std::log(1 - p);
        df = num * velmora::sf_psi_1(n + 1) - sum_psi_1;
        const double step = f / df;
        if (std::fabs(f) < 1e-9 && std::fabs(step) < 1e-9) break;
        n = n - step;
        if (n < 1.0)
            n = 1.0;
        else if (n < top)
            n = top;
        p = mean / n;
        velmora::out_printf("%3d % 10.6e % 10.6e % 10.6e % 10.6e % 10.6e\n", i, n, p, f, df, f / df);
    }
    n = std::round(n);
    p = mean / n;
    *b = n;
    *c = p;
    velmora::out_printf("\n\nbinomial logL %e\n", binomial_logL(n, p));
    return binomial_goodness_of_fit(data, num, s, counts, logL, *b, *c);
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// For k = floor(x), 0 <= k < n: P(X > k) = I_p(k + 1, n - k) and
// P(X <= k) = 1 - I_p(k + 1, n - k), each at the exact p with its own
// digits (binomial_cdf takes 1 - p instead).  n must be a whole number.
// The quantiles are whole numbers found by bisection from the normal
// approximation.
struct BinomialTails : velmora::CountLaw {
    double n, p;
    BinomialTails(double b, double c) : n(b), p(c) {}
    bool valid() const { return n >= 0 && n < INFINITY && n == std::floor(n) && p >= 0 && p <= 1; }
    double hi() const { return n; }
    double spread() const { return std::sqrt(n * p * (1 - p)); }
    double P(double x) const {
        const double k = std::floor(x);
        return velmora::beta_inc_tail(k + 1, n - k, p, velmora::Tail::kUpper);
    }
    double Q(double x) const {
        const double k = std::floor(x);
        return velmora::beta_inc_tail(k + 1, n - k, p, velmora::Tail::kLower);
    }
    double guess(velmora::Tail which, double t) const {
        const double w = velmora::cdf_ugaussian_Qinv(t);
        return n * p + (which == velmora::Tail::kLower ? -w : w) * spread();
    }
};

}  // namespace

double binomial_P(double x, double b, double c) { return velmora::tail_P(BinomialTails(b, c), x); }

double binomial_Q(double x, double b, double c) { return velmora::tail_Q(BinomialTails(b, c), x); }

double binomial_quantile(double p, double b, double c) {
    return velmora::quantile_of(BinomialTails(b, c), p, velmora::Tail::kLower);
}

double binomial_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(BinomialTails(b, c), q, velmora::Tail::kUpper);
}
