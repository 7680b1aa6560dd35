#include "families.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_bessel.h>
#include <gsl/gsl_sf_psi.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "piece_sums.h"
#include "velmora.h"

namespace vfit {

namespace {

// ---- Degrees-of-freedom fits ------------------------------------------------

// The degrees-of-freedom fits fall back to their moment estimate without a
// word; at a true solution the likelihood equation (the library's own
// evaluator) is 0 to within the fit's tolerance.
constexpr double kEquationTol = 1e-6;
constexpr double kLn2 = 0.6931471805599453;

bool equation_holds(void (*eval)(double, double, double *, double *), double a, double k) {
    double fx = NAN, dfx = NAN;
    eval(a, k, &fx, &dfx);
    return std::fabs(fx) < kEquationTol;
}

template <class Term>
double term_sum(const double *data, int num, Term term) {
    double s = 0.0;
    for (int i = 0; i < num; ++i) s += term(data[i]);
    return s;
}

double sum_of(const double *data, int num) { return term_sum(data, num, [](double x) { return x; }); }

// The mean of ln x over the values that are not 0, zeros counted in num.
double mean_log(const double *data, int num) {
    double s = 0.0;
    for (int i = 0; i < num; ++i)
        if (data[i] != 0) s += std::log(data[i]);
    return s / num;
}

// One number the survey of a sample leaves for its judgement.
struct ValueSurvey : Survey {
    explicit ValueSurvey(double v) : value(v) {}
    double value;
};

double surveyed(const Survey *s) { return static_cast<const ValueSurvey *>(s)->value; }

// Each of these fits starts Newton's method from a moment estimate k0 of its
// sample, formed as here, and returns k0 itself when the method fails; the
// method succeeds only once |f| < 1e-10 at the very k it reports and at its
// own a (2 mean ln x - ln 2, say).  An estimate other than k0 is therefore a
// root to far within kEquationTol, and only at k0 are the equation, and with
// it a logarithm of every datum, needed.  k0 costs a pass of additions: the
// survey.
double chi_start(const double *data, int num) { return term_sum(data, num, [](double x) { return x * x; }) / num; }
double chisqr_start(const double *data, int num) { return sum_of(data, num) / num; }
double invchisqr_start(const double *data, int num) { return 1.0 / (sum_of(data, num) / num) + 2.0; }

template <double (*Start)(const double *, int)>
std::unique_ptr<Survey> start_survey(const double *data, int num) {
    return std::make_unique<ValueSurvey>(Start(data, num));
}

bool dof_judged(const Survey *s, const double *data, int num, double b, double (*a)(double),
                void (*eval)(double, double, double *, double *)) {
    if (b != surveyed(s)) return true;
    return equation_holds(eval, a(mean_log(data, num)), b);
}

bool chi_judge(const Survey *s, const double *data, int num, double b, double, Crew *) {
    return dof_judged(s, data, num, b, [](double L) { return 2 * L - kLn2; }, evalchiML);
}
bool chisqr_judge(const Survey *s, const double *data, int num, double b, double, Crew *) {
    return dof_judged(s, data, num, b, [](double L) { return L - kLn2; }, evalchisqrML);
}
bool invchisqr_judge(const Survey *s, const double *data, int num, double b, double, Crew *) {
    return dof_judged(s, data, num, b, [](double L) { return L + kLn2; }, evalinvchisqrML);
}

// The scale follows the degrees of freedom (c = mean / b) at every step; the
// fallback resets b alone, which breaks b c = mean.
double sample_mean(const double *data, int num) {
    double mean = sum_of(data, num) / num;  // as the tool's summary has it
    if (!std::isfinite(mean)) mean = term_sum(data, num, [num](double x) { return x / num; });
    return mean;
}
bool chisqrgen_judge(const Survey *s, const double *, int, double b, double c, Crew *) {
    const double mean = surveyed(s);
    return std::fabs(b * c - mean) <= 1e-9 * std::fabs(mean);
}

// ---- Two-parameter Newton-Raphson fits --------------------------------------

// These fits keep whatever their iteration left (Cauchy after its third
// start, logistic, the beta families) or go back to their starting values
// (Weibull) without a word.  At a maximum of the likelihood the score, the
// gradient of logL / n, is 0.  Each component is taken in the parameter's
// own unit -- times the scale for a location or a scale, times the shape for
// a shape -- so that it measures roughly the relative error of the estimate,
// whatever the unit of the data.  The fits stop on absolute tolerances, so
// on data of a very small or very large scale a converged fit can leave a
// few 1e-6; a fit that ran off or fell back leaves 1e-1 and more.
constexpr double kScoreTol = 1e-4;

bool score_small(double s0, double s1) { return std::fabs(s0) < kScoreTol && std::fabs(s1) < kScoreTol; }

// The Cauchy and logistic iterations keep a scale that a step makes negative;
// the equations hold at the mirror image of the maximum, which is no estimate.
// Both are formed here from the terms the library's evaluators sum, without
// the sums that only the derivatives need.
//
// The sums of the four checks below are taken in the lanes and pieces of
// piece_sums.h, by the crew when there is one (so not in the evaluators'
// order: their roundings differ, far below the checks' tolerance).
template <int W>
using LaneD = typename velmora::Lanes<W>::D;

// Cauchy: fval = (d logL / d location, d logL / d scale)
//   = (2 sum d / s, n / scale - 2 scale sum 1 / s),  d = x - location, s = scale^2 + d^2.
struct CauchyAt {
    double location, scale2;
};
template <int W>
struct CauchyTerms {
    CauchyAt at;
    VELMORA_LANES_INLINE void operator()(LaneD<W> x, LaneD<W> *t) const {
        const LaneD<W> d = x - at.location;
        const LaneD<W> inv_s = 1.0 / (at.scale2 + d * d);
        t[0] = d * inv_s;
        t[1] = inv_s;
    }
};

bool cauchy_judge(const Survey *, const double *data, int num, double b, double c, Crew *crew) {
    if (!(c > 0)) return false;
    double sums[2];
    piece_sums<2, CauchyTerms>(data, static_cast<std::size_t>(num), CauchyAt{b, c * c}, sums, crew);
    const double f0 = 2 * sums[0], f1 = num / c - 2 * c * sums[1];
    return score_small(f0 * c / num, f1 * c / num);
}

// Logistic: fval = (-scale d logL / d location, scale^2 d logL / d scale)
//   = (sum t, sum t d - scale n),  d = location - x, t = tanh(d / (2 scale)),
// with tanh(z/2) = sign(z) (1 - e) / (1 + e), e = exp(-|z|): one exponential
// per datum (the evaluator's derivatives take three hyperbolic functions).
struct LogisticAt {
    double location, inv_scale;
};
template <int W>
struct LogisticTerms {
    LogisticAt at;
    VELMORA_LANES_INLINE void operator()(LaneD<W> x, LaneD<W> *t) const {
        const LaneD<W> d = at.location - x;
        const LaneD<W> z = d * at.inv_scale;
        const LaneD<W> e = velmora::lane_exp<W>(-velmora::lanes_abs<W>(z));
        const LaneD<W> tanh_half = velmora::lanes_with_sign_of<W>((1.0 - e) / (1.0 + e), z);
        t[0] = tanh_half;
        t[1] = tanh_half * d;
    }
};

// The fit's Newton iteration settles when |f0| + |f1| < 1e-9 or a step moves
// the two parameters by less than 1e-9 in all.  Near a root f0 / n changes
// by at most the step in the location over twice the scale, and
// f1 / (scale n) by about twice the step in the scale over the scale, so
// that from a scale of 1e-3 on a settled iteration leaves both below 2e-6
// (the check asks for 1e-4) -- provided the location's own rounding, 1e-16
// of it, is as small beside the scale.
bool logistic_vouched(const Survey *, double b, double c, int settled) {
    return settled == 1 && c >= 1e-3 && c <= 1e300 && std::fabs(b) <= 1e6 * c;
}

bool logistic_judge(const Survey *, const double *data, int num, double b, double c, Crew *crew) {
    if (!(c > 0)) return false;
    double sums[2];
    piece_sums<2, LogisticTerms>(data, static_cast<std::size_t>(num), LogisticAt{b, 1 / c}, sums, crew);
    const double f0 = sums[0], f1 = sums[1] - c * static_cast<double>(num);
    return score_small(f0 / num, f1 / (c * num));
}

// The library's evaluator gives, with its derivatives,
//   f0 = scale - (mean of x^shape)^(1/shape),  f1 = n / shape + sum ln v - sum v^shape ln v,
// v = x / scale, zeros left out of the sums.  With x^shape = scale^shape v^shape,
// f0 / scale = 1 - (mean of v^shape)^(1/shape): the same sums of v give both
// equations, at a logarithm and an exponential per datum (v^shape as
// exp(shape ln v); the evaluator takes four calls, two of them powers).  Near
// a root v^shape is about 1, so the form needs none of the evaluator's
// rescaling against overflow.
struct WeibullAt {
    double inv_scale, shape;
};
template <int W>
struct WeibullTerms {
    WeibullAt at;
    VELMORA_LANES_INLINE void operator()(LaneD<W> x, LaneD<W> *t) const {
        const LaneD<W> zero = LaneD<W>{};
        const auto present = x != 0.0;
        const LaneD<W> lv = velmora::lane_log<W>(present ? x * at.inv_scale : zero + 1.0);
        const LaneD<W> vk = velmora::lane_exp<W>(at.shape * lv);
        t[0] = lv;
        t[1] = vk * lv;
        t[2] = present ? vk : zero;
    }
};

// The fit's iteration settles when |f0| + |f1| < 1e-8 or a step moves scale
// and shape by less than 1e-8 in all (it goes back to its start otherwise).
// Near a root the check's first value changes by the step in the scale over
// the scale, its second by about the step in the shape over the shape and
// shape^2 times the step in the scale over the scale: from a scale and a
// shape of 1e-2 on, with shape^2 <= 1e3 scale, a settled iteration leaves
// both below 1e-5.
bool weibull_vouched(const Survey *, double b, double c, int settled) {
    return settled == 1 && b >= 1e-2 && b <= 1e300 && c >= 1e-2 && c * c <= 1e3 * b;
}

bool weibull_judge(const Survey *, const double *data, int num, double b, double c, Crew *crew) {
    double sums[3];
    piece_sums<3, WeibullTerms>(data, static_cast<std::size_t>(num), WeibullAt{1 / b, c}, sums, crew);
    const double n = static_cast<double>(num);
    const double f1 = n / c + sums[0] - sums[1];
    return score_small(1.0 - std::pow(sums[2] / n, 1 / c), f1 * c / num);
}

// The extreme-value fit writes a line when it fails, but it stops once its
// rate equation, which is in the unit of x, is below 1e-8: on data of a small
// scale that is far from the root.  Times the rate the equation is free of
// the unit:
//   f c = 1 + c (sum x w / sum w - mean) = 1 + c sum (x - mean) w / sum w,
// with the weights w = e^(-rate (x - min x)) <= 1 (the smallest datum's is 1,
// so that nothing overflows and the sum of the weights is at least 1).  The
// survey takes the mean and the smallest datum.
struct EVDSurvey : Survey {
    double mean = 0.0, least = 0.0, magnitude = 0.0;  // magnitude: the largest |x|
};
std::unique_ptr<Survey> EVD_survey(const double *data, int num) {
    auto s = std::make_unique<EVDSurvey>();
    s->mean = sample_mean(data, num);
    s->least = num > 0 ? data[0] : 0.0;
    for (int i = 0; i < num; ++i) {
        s->least = std::min(s->least, data[i]);
        s->magnitude = std::max(s->magnitude, std::fabs(data[i]));
    }
    return s;
}
// Every rate the fit reports has its rate equation below 1e-8 in size (it
// fails with a line otherwise), so |f c| < 1e-8 c; the written equation's
// rounding is within about 1e-10 of the data's magnitude.  From a rate of
// 1e3 down, with the magnitude times the rate at most 1e5, the check's value
// stays below 2e-5.
bool EVD_vouched(const Survey *s, double, double c, int) {
    const auto &v = *static_cast<const EVDSurvey *>(s);
    return c > 0 && c <= 1e3 && v.magnitude * c <= 1e5;
}
struct EVDAt {
    double rate, least, mean;
};
template <int W>
struct EVDTerms {
    EVDAt at;
    VELMORA_LANES_INLINE void operator()(LaneD<W> x, LaneD<W> *t) const {
        const LaneD<W> w = velmora::lane_exp<W>(-at.rate * (x - at.least));
        t[0] = w;
        t[1] = (x - at.mean) * w;
    }
};
bool EVD_judge(const Survey *s, const double *data, int num, double, double c, Crew *crew) {
    if (!(c > 0)) return false;
    const auto &v = *static_cast<const EVDSurvey *>(s);
    double sums[2];
    piece_sums<2, EVDTerms>(data, static_cast<std::size_t>(num), EVDAt{c, v.least, v.mean}, sums, crew);
    return std::fabs(1.0 + c * (sums[1] / sums[0])) < kScoreTol;
}

// ---- The beta families: equations in digamma ---------------------------------

// psi(x) for a positive normal x up to 1e300, NaN elsewhere: no argument
// that GSL would report an error for reaches it.
double psi(double x) {
    if (!(x >= DBL_MIN && x <= 1e300)) return NAN;
    gsl_sf_result r;
    return gsl_sf_psi_e(x, &r) == GSL_SUCCESS ? r.val : NAN;
}

// The mean logarithms the beta likelihoods depend on: of x and of 1 + sign x.
struct MeanLogs {
    double l1 = 0.0, l2 = 0.0;
};

// A sum of logarithms at one logarithm per block of values: with
// x = m 2^e, m in [1/2, 1), sum ln x = sum over blocks of ln(product of m)
// + ln 2 sum e.  A block of 32 such m has a product above 2^-32, formed to
// within 32 roundings, so each term is as good as its own logarithm would
// be.  Values that are not normal positive numbers (0, a subnormal, a
// negative, inf or NaN) take their own logarithm, and with it its infinity
// or NaN.
class LogSum {
public:
    void add(double x) {
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        const std::uint64_t exponent = bits >> 52;  // the sign bit set for a negative x
        if (exponent == 0 || exponent >= 0x7ff) {
            rest_ += std::log(x);
            return;
        }
        exponents_ += static_cast<std::int64_t>(exponent) - 1022;
        bits = (bits & 0x000fffffffffffffULL) | (std::uint64_t{1022} << 52);
        double m;
        std::memcpy(&m, &bits, sizeof m);
        product_ *= m;
        if (++in_block_ == 32) flush();
    }
    double sum() {
        flush();
        return blocks_ + rest_ + kLn2 * static_cast<double>(exponents_);
    }

private:
    void flush() {
        if (in_block_ == 0) return;
        blocks_ += std::log(product_);
        product_ = 1.0;
        in_block_ = 0;
    }
    double product_ = 1.0, blocks_ = 0.0, rest_ = 0.0;
    std::int64_t exponents_ = 0;
    int in_block_ = 0;
};

// ln(1 + sign x) as ln of 1 + sign x: exact for 1 - x with x in [1/2, 1],
// otherwise within half a unit of 1 + sign x, which moves the logarithm by
// at most 1.2e-16 -- far below what the checks resolve.
MeanLogs mean_logs(const double *data, int num, double sign) {
    LogSum l1, l2;
    for (int i = 0; i < num; ++i) {
        l1.add(data[i]);
        l2.add(1.0 + sign * data[i]);
    }
    MeanLogs m;
    m.l1 = l1.sum() / num;
    m.l2 = l2.sum() / num;
    return m;
}

// A datum on the edge of the support makes a mean logarithm infinite; the
// library's fits put a finite stand-in in its place, and the log-likelihood
// is infinite there anyway, so such a sample is left to the likelihood's own
// checks (true).
bool shape_scores_small(const MeanLogs &m, double a, double b, double g0, double g1) {
    if (!std::isfinite(m.l1) || !std::isfinite(m.l2)) return true;
    return score_small(a * g0, b * g1);
}

struct MeanLogsSurvey : Survey {
    MeanLogs m;
};
template <int Sign>
std::unique_ptr<Survey> mean_logs_survey(const double *data, int num) {
    auto s = std::make_unique<MeanLogsSurvey>();
    s->m = mean_logs(data, num, Sign);
    return s;
}
const MeanLogs &logs_of(const Survey *s) { return static_cast<const MeanLogsSurvey *>(s)->m; }

// Beta: psi(a + b) - psi(a) + mean ln x = 0, psi(a + b) - psi(b) + mean ln(1 - x) = 0.
bool beta_judge(const Survey *s, const double *, int, double a, double b, Crew *) {
    const MeanLogs &m = logs_of(s);
    const double ps = psi(a + b);
    return shape_scores_small(m, a, b, ps - psi(a) + m.l1, ps - psi(b) + m.l2);
}

// Beta prime: with L1 = mean ln x and L2 = mean ln(1 + x),
// psi(a + b) - psi(a) + L1 - L2 = 0, psi(a + b) - psi(b) - L2 = 0.
bool betaprime_judge(const Survey *s, const double *, int, double a, double b, Crew *) {
    const MeanLogs &m = logs_of(s);
    const double ps = psi(a + b);
    return shape_scores_small(m, a, b, ps - psi(a) + (m.l1 - m.l2), ps - psi(b) - m.l2);
}

// Symmetric beta: psi(2b) - psi(b) + L = 0, L half the mean of ln(x (1 - x)).
// The fit also stops when a step drives b to its floor 2^-52, which is no
// solution either.
bool betasym_judge(const Survey *s, const double *, int, double b, double, Crew *) {
    const MeanLogs &m = logs_of(s);
    return shape_scores_small(m, b, b, psi(2 * b) - psi(b) + (m.l1 + m.l2) / 2, 0.0);
}

// ---- The discrete families: counts ----------------------------------------

// x >= 0 and whole (infinity included), as x >= 0 && x == floor(x) has it,
// by a conversion to an integer instead of a call: every double from 2^52
// on is whole.
bool whole_count(double x) {
    return x >= 0 && (x >= 4503599627370496.0 || x == static_cast<double>(static_cast<std::int64_t>(x)));
}

// The binomial and negative binomial fits round every datum to a whole
// number without a word; the tool takes them only for samples of counts.
const char *counts_only(const double *data, int num, const SampleSummary &) {
    for (int i = 0; i < num; ++i)
        if (!whole_count(data[i])) return "values must be whole numbers >= 0 (counts)";
    return nullptr;
}

// Every binomial law has a variance below its mean, every negative
// binomial law one above it: counts spread otherwise have no finite
// maximum-likelihood estimate (the number of trials, or of successes, runs
// off to infinity, towards the Poisson law).
// The mean and the variance (divisor n) of the sample, from the data
// themselves: hosts need not have summarised it.
std::pair<double, double> mean_and_variance(const double *data, int num) {
    double sum = 0.0;
    for (int i = 0; i < num; ++i) sum += data[i];
    const double mean = sum / num;
    double ss = 0.0;
    for (int i = 0; i < num; ++i) ss += (data[i] - mean) * (data[i] - mean);
    return {mean, ss / num};
}

const char *binomial_counts(const double *data, int num, const SampleSummary &s) {
    if (const char *reason = counts_only(data, num, s)) return reason;
    const auto [mean, variance] = mean_and_variance(data, num);
    if (!(variance < mean))
        return "no finite estimate: the variance is not below the mean, as a binomial law's is";
    return nullptr;
}
const char *negbinom_counts(const double *data, int num, const SampleSummary &s) {
    if (const char *reason = counts_only(data, num, s)) return reason;
    const auto [mean, variance] = mean_and_variance(data, num);
    if (!(variance > mean))
        return "no finite estimate: the variance does not exceed the mean, as a negative binomial law's does";
    return nullptr;
}

// A sample of counts as its distinct values, ascending, and how often each
// occurs, so that a log-likelihood costs one term per distinct value.  The
// values are tallied in a table indexed by the count when the counts are
// whole numbers no larger than about the sample's size, and sorted
// otherwise; both give the same values and tallies, and the same sum:
// whole numbers add without rounding while the total stays below 2^53.
struct Counts : Survey {
    std::vector<double> value, times;
    double n = 0.0, mean = 0.0, top = 0.0;
    Counts(const double *data, int num) : n(num) {
        if (!tallied(data, num)) sorted(data, num);
    }

    bool tallied(const double *data, int num) {
        double hi = 0.0, sum = 0.0;
        for (int i = 0; i < num; ++i) {
            if (!whole_count(data[i])) return false;
            hi = std::max(hi, data[i]);
            sum += data[i];
        }
        if (!(hi <= 2.0 * num + 1024 && hi * num < 9007199254740992.0)) return false;
        // Four interleaved tallies, so that runs of one count do not wait
        // on each other's increments.
        const std::size_t width = static_cast<std::size_t>(hi) + 1;
        std::vector<std::uint32_t> tally(4 * width, 0);
        for (int i = 0; i < num; ++i)
            ++tally[(static_cast<std::size_t>(i) & 3) * width + static_cast<std::size_t>(data[i])];
        for (std::size_t v = 0; v < width; ++v) {
            const std::uint64_t t = std::uint64_t{tally[v]} + tally[width + v] + tally[2 * width + v] +
                                    tally[3 * width + v];
            if (t > 0) {
                value.push_back(static_cast<double>(v));
                times.push_back(static_cast<double>(t));
            }
        }
        mean = sum / num;
        top = hi;
        return true;
    }

    void sorted(const double *data, int num) {
        std::vector<double> x(data, data + num);
        std::sort(x.begin(), x.end());
        double sum = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            sum += x[i];
            if (i == 0 || x[i] != x[i - 1]) {
                value.push_back(x[i]);
                times.push_back(0.0);
            }
            times.back() += 1;
        }
        mean = sum / num;
        top = x.empty() ? 0.0 : x.back();
    }

    template <class F>
    double sum(F f) const {
        double s = 0.0;
        for (std::size_t i = 0; i < value.size(); ++i) s += times[i] * f(value[i]);
        return s;
    }
};

// Relative slack for comparing log-likelihoods of neighbouring trials: as n
// grows the binomial tends to the Poisson law and its likelihood flattens.
constexpr double kLikelihoodSlack = 1e-12;

// binomial_fit searches the whole numbers n (with p = mean / n) for the
// largest log-likelihood, from a moment start that it keeps when the search
// finds no maximum within its moves -- as on a sample more spread than any
// binomial, whose likelihood grows without end towards the Poisson law.  A
// found maximum is no lower than its whole neighbours (n = the largest count
// is the smallest n there is).
std::unique_ptr<Survey> counts_survey(const double *data, int num) { return std::make_unique<Counts>(data, num); }

// A settled search ended on a whole number of trials more likely than both
// its neighbours, or on the largest count reached from above by moves that
// each gained: the check's two comparisons.
bool binomial_vouched(const Survey *, double, double, int settled) { return settled == 1; }

bool binomial_judge(const Survey *s, const double *, int, double b, double, Crew *) {
    if (b != std::floor(b)) return false;
    const Counts &k = *static_cast<const Counts *>(s);
    auto L = [&](double n) { return k.sum([&](double x) { return binomial_lnpdf(x, n, k.mean / n); }); };
    const double here = L(b), slack = kLikelihoodSlack * std::fabs(here);
    if (!(here >= L(b + 1) - slack)) return false;
    return b <= k.top || here >= L(b - 1) - slack;
}

// binomial_dev draws each Bernoulli trial of its small cases (p > 0.01, at
// most 10^4 trials) from the library's process-wide generator, whatever
// generator it is handed, so that those draws follow no seed.  The hosts
// promise seeded draws (the bootstrap's replicates, the package's rvs), so
// they take the same law from the generator they hand over: ceil(n) trials,
// each a success when p exceeds a uniform on [0, 1).  Every other case is
// binomial_dev's own, which draws from the generator it is handed.
constexpr double kMaxTrials = 2147483647.0, kTrialsDrawnOneByOne = 1e4;

double binomial_seeded_dev(double b, double c, const gsl_rng *r) {
    const double n = b, p = c;
    if (n <= kMaxTrials && p > 0.01 && (n > 0 ? std::ceil(n) : 0.0) <= kTrialsDrawnOneByOne) {
        double count = 0.0;
        for (std::int64_t i = 0; static_cast<double>(i) < n; ++i)
            if (p > gsl_rng_uniform(r)) count += 1;
        return count;
    }
    return binomial_dev(b, c, r);
}

// psi(r + m) - psi(r) = 1/r + 1/(r + 1) + ... + 1/(r + m - 1), summed
// directly for small counts.
double digamma_difference(double r, double m) {
    if (m <= 64) {
        double s = 0.0;
        for (double j = m - 1; j >= 0; --j) s += 1 / (r + j);
        return s;
    }
    return psi(r + m) - psi(r);
}

// negbinom_fit solves, for r with p = r / (r + mean),
//   num ln p + sum_i S(x_i) = 0,  S(m) = psi(r + m) - psi(r) for m >= 1,
// where its sum counts 1 for every datum 0, and reports round(r).  When the
// iteration does not settle (on many samples with zeros the equation has no
// root) it reports its moment start instead, rounded the same way.  A
// rounded root leaves a root of the equation within half a success of b.
// A settled iteration found a root r of the equation (|f| and the last step
// below 1e-8) and reports round(r): the root lies within half a success.
bool negbinom_vouched(const Survey *, double b, double c, int settled) {
    return settled == 1 && b >= 1 && c > 0 && c <= 1;
}

bool negbinom_judge(const Survey *s, const double *, int, double b, double c, Crew *) {
    if (!(b > 0 && c > 0 && c <= 1)) return false;  // the moment start of a sample less spread than the mean
    const Counts &k = *static_cast<const Counts *>(s);
    auto f = [&](double r) {
        const double p = r / (r + k.mean);
        return k.n * std::log(p) + k.sum([r](double m) { return m == 0 ? 1.0 : digamma_difference(r, m); });
    };
    const double lo = f(std::max(b - 0.5, DBL_EPSILON)), hi = f(b + 0.5);
    return (lo <= 0 && hi >= 0) || (lo >= 0 && hi <= 0);
}

// The mass of the negative binomial law at the whole numbers; the
// library's formula takes no datum below 0.
double negbinom_mass(double x, double b, double c) { return x < 0 ? 0.0 : negbinom_pdf(x, b, c); }

// ---- The von Mises family: angles ---------------------------------------------

constexpr double kTwoPi = 6.283185307179586;

// The tool reads the law on [0, 2 pi), where the fit reports its mean
// direction; angles given in another turn are to be brought there first.
const char *angles_only(const double *data, int num, const SampleSummary &) {
    for (int i = 0; i < num; ++i)
        if (!(data[i] >= 0 && data[i] <= kTwoPi)) return "values must be angles in radians in [0, 2 pi]";
    return nullptr;
}

// I1(kappa) / I0(kappa) and ln I0(kappa) from the scaled functions, which
// do not overflow; arguments are screened so that GSL reports no error.
struct Bessel {
    double ratio = NAN, log_i0 = NAN;
};

Bessel bessel(double kappa) {
    Bessel r;
    if (!(kappa >= 0 && kappa <= 1e300)) return r;
    if (kappa < 1e-150) {  // I1 / I0 = kappa / 2, I0 = 1 to the last bit
        r.ratio = kappa / 2;
        r.log_i0 = 0.0;
        return r;
    }
    gsl_sf_result i0, i1;
    if (gsl_sf_bessel_I0_scaled_e(kappa, &i0) != GSL_SUCCESS || gsl_sf_bessel_I1_scaled_e(kappa, &i1) != GSL_SUCCESS)
        return r;
    r.ratio = i1.val / i0.val;
    r.log_i0 = kappa + std::log(i0.val);
    return r;
}

// vonmises_fit solves sum sin(x_i - mu) = 0 for the direction and
// I1(kappa) / I0(kappa) = R / n for the concentration, R the length of the
// resultant (sum cos x_i, sum sin x_i), with Bessel functions that overflow
// once I0(kappa) exceeds the largest double (kappa of about 714): its
// iteration then runs to its end and it reports its starting kappa, Best and
// Fisher's approximation, which for such concentrations is within about
// 1e-7 of the root.  A kappa there is no converged estimate; below it both
// equations are checked as the size of the Newton step they would still
// take, relative to the estimate (the fit itself stops below 1e-11).
constexpr double kDirectionTol = 1e-6;
constexpr double kConcentrationTol = 1e-9;
constexpr double kLogDblMax = 709.782712893384;

// The survey: the sums of cos x and sin x.
struct AngleSums : Survey {
    double C = 0.0, S = 0.0;
};
template <int W>
struct AngleTerms {
    int unused;
    VELMORA_LANES_INLINE void operator()(LaneD<W> x, LaneD<W> *t) const {
        velmora::lane_sincos<W>(x, &t[1], &t[0]);
    }
};
std::unique_ptr<Survey> angles_survey(const double *data, int num) {
    auto s = std::make_unique<AngleSums>();
    double sums[2];
    piece_sums<2, AngleTerms>(data, static_cast<std::size_t>(num), 0, sums, nullptr);
    s->C = sums[0];
    s->S = sums[1];
    return s;
}

bool vonmises_judge(const Survey *s, const double *, int num, double mu, double kappa, Crew *) {
    const Bessel k = bessel(kappa);
    if (!(k.log_i0 < kLogDblMax)) return false;
    const double C = static_cast<const AngleSums *>(s)->C, S = static_cast<const AngleSums *>(s)->S;
    // Direction: the step sum sin(x - mu) / sum cos(x - mu), in radians.
    const double s_mu = S * std::cos(mu) - C * std::sin(mu), c_mu = C * std::cos(mu) + S * std::sin(mu);
    if (!(std::fabs(s_mu) <= kDirectionTol * std::fabs(c_mu))) return false;
    // Concentration: with A = I1 / I0, dA / dkappa = 1 - A / kappa - A^2.
    const double R = std::sqrt(S * S + C * C);
    const double A = k.ratio, slope = kappa > 0 ? 1 - A / kappa - A * A : 0.5;
    return std::fabs(A - R / num) <= kConcentrationTol * std::max(kappa, 1.0) * std::fabs(slope);
}

// ---- The uniform law on the circle --------------------------------------------

// Density 1 / (2 pi) on [0, 2 pi], nothing to fit: the law of angles with no
// preferred direction, against which a von Mises fit earns its two
// parameters.  Its "fit" states the log-likelihood -n ln(2 pi) and the
// chi-square per bin over the library's equal-count bins.
constexpr double kLnTwoPi = 1.8378770664093453;

double circle_pdf(double x, double, double) { return x >= 0 && x <= kTwoPi ? 1 / kTwoPi : 0.0; }
double circle_lnpdf(double x, double, double) { return x >= 0 && x <= kTwoPi ? -kLnTwoPi : -INFINITY; }
double circle_cdf(double x, double, double) { return x <= 0 ? 0.0 : x >= kTwoPi ? 1.0 : x / kTwoPi; }
double circle_sf(double x, double, double) { return x <= 0 ? 1.0 : x >= kTwoPi ? 0.0 : (kTwoPi - x) / kTwoPi; }
double circle_int(double x, double y, double b, double c) { return circle_cdf(y, b, c) - circle_cdf(x, b, c); }
double circle_dev(double, double, const gsl_rng *r) { return kTwoPi * gsl_rng_uniform(r); }
double circle_fit(const double *data, int num, double *b, double *c, double *logL) {
    *b = *c = NAN;
    return chi_sqr_adapt(data, num, 0, logL, NAN, NAN, circle_pdf, circle_lnpdf, circle_int);
}

// ---- Every check in its two steps ---------------------------------------------

constexpr ConvergenceStages kChiStages{start_survey<chi_start>, chi_judge, false};
constexpr ConvergenceStages kChisqrStages{start_survey<chisqr_start>, chisqr_judge, false};
constexpr ConvergenceStages kInvchisqrStages{start_survey<invchisqr_start>, invchisqr_judge, false};
constexpr ConvergenceStages kChisqrgenStages{start_survey<sample_mean>, chisqrgen_judge, false};
constexpr ConvergenceStages kCauchyStages{nullptr, cauchy_judge, true};
constexpr ConvergenceStages kLogisticStages{nullptr, logistic_judge, true, logistic_vouched};
constexpr ConvergenceStages kEVDStages{EVD_survey, EVD_judge, true, EVD_vouched, true};
constexpr ConvergenceStages kWeibullStages{nullptr, weibull_judge, true, weibull_vouched};
constexpr ConvergenceStages kBetaStages{mean_logs_survey<-1>, beta_judge, false};
constexpr ConvergenceStages kBetaprimeStages{mean_logs_survey<1>, betaprime_judge, false};
constexpr ConvergenceStages kBetasymStages{mean_logs_survey<-1>, betasym_judge, false};
constexpr ConvergenceStages kBinomialStages{counts_survey, binomial_judge, false, binomial_vouched};
constexpr ConvergenceStages kNegbinomStages{counts_survey, negbinom_judge, false, negbinom_vouched};
constexpr ConvergenceStages kVonmisesStages{angles_survey, vonmises_judge, false};

// The check in one step, on the calling thread.
template <const ConvergenceStages &Stages>
bool converged_in_one(const double *data, int num, const SampleSummary &, double b, double c) {
    const std::unique_ptr<Survey> s = Stages.survey != nullptr ? Stages.survey(data, num) : nullptr;
    return Stages.judge(s.get(), data, num, b, c, nullptr);
}

constexpr ConvergedFn chi_converged = converged_in_one<kChiStages>;
constexpr ConvergedFn chisqr_converged = converged_in_one<kChisqrStages>;
constexpr ConvergedFn invchisqr_converged = converged_in_one<kInvchisqrStages>;
constexpr ConvergedFn chisqrgen_converged = converged_in_one<kChisqrgenStages>;
constexpr ConvergedFn cauchy_converged = converged_in_one<kCauchyStages>;
constexpr ConvergedFn logistic_converged = converged_in_one<kLogisticStages>;
constexpr ConvergedFn EVD_converged = converged_in_one<kEVDStages>;
constexpr ConvergedFn weibull_converged = converged_in_one<kWeibullStages>;
constexpr ConvergedFn beta_converged = converged_in_one<kBetaStages>;
constexpr ConvergedFn betaprime_converged = converged_in_one<kBetaprimeStages>;
constexpr ConvergedFn betasym_converged = converged_in_one<kBetasymStages>;
constexpr ConvergedFn binomial_converged = converged_in_one<kBinomialStages>;
constexpr ConvergedFn negbinom_converged = converged_in_one<kNegbinomStages>;
constexpr ConvergedFn vonmises_converged = converged_in_one<kVonmisesStages>;

struct StagedCheck {
    ConvergedFn converged;
    const ConvergenceStages *stages;
};
constexpr StagedCheck kStagedChecks[] = {
    {chi_converged, &kChiStages},           {chisqr_converged, &kChisqrStages},
    {invchisqr_converged, &kInvchisqrStages}, {chisqrgen_converged, &kChisqrgenStages},
    {cauchy_converged, &kCauchyStages},     {logistic_converged, &kLogisticStages},
    {EVD_converged, &kEVDStages},           {weibull_converged, &kWeibullStages},
    {beta_converged, &kBetaStages},         {betaprime_converged, &kBetaprimeStages},
    {betasym_converged, &kBetasymStages},   {binomial_converged, &kBinomialStages},
    {negbinom_converged, &kNegbinomStages}, {vonmises_converged, &kVonmisesStages},
};

}  // namespace

const ConvergenceStages *convergence_stages(const Family &f) {
    for (const StagedCheck &k : kStagedChecks)
        if (f.converged == k.converged) return k.stages;
    return nullptr;
}

// The order is the order ties are ranked in (normal before Rice, which gives
// the same results).
// clang-format off
const Family kFamilies[] = {
    // name           description                                                  standard fit      b             c            k   pdf               cdf               sf                lnpdf               dev             converged
    {"exp",          "exponential",                                               exp_fit,          "mean",       nullptr,     1,  exp_pdf,          exp_P,            exp_Q,            exp_lnpdf,          exp_dev},
    {"gamma",        "gamma",                                                     gamma_fit,        "scale",      "shape",     2,  gamma_pdf,        gamma_P,          gamma_Q,          gamma_lnpdf,        gamma_dev},
    {"chi",          "chi",                                                       chi_fit,          "dof",        nullptr,     1,  chi_pdf,          chi_P,            chi_Q,            chi_lnpdf,          chi_dev,        chi_converged},
    {"chisqr",       "chi-square",                                                chisqr_fit,       "dof",        nullptr,     1,  chisqr_pdf,       chisqr_P,         chisqr_Q,         chisqr_lnpdf,       chisqr_dev,     chisqr_converged},
    {"chisqrgen",    "chi-square variate times a scale",                          chisqrgen_fit,    "dof",        "scale",     2,  chisqrgen_pdf,    chisqrgen_P,      chisqrgen_Q,      chisqrgen_lnpdf,    chisqrgen_dev,  chisqrgen_converged, 0, nullptr, false, false, "gamma"},
    {"invchisqr",    "inverse chi-square",                                        invchisqr_fit,    "dof",        nullptr,     1,  invchisqr_pdf,    invchisqr_P,      invchisqr_Q,      invchisqr_lnpdf,    invchisqr_dev,  invchisqr_converged},
    {"normal",       "normal",                                                    normal_fit,       "mean",       "variance",  2,  normal_pdf,       normal_P,         normal_Q,         normal_lnpdf,       normal_dev},
    {"rice",         "Rice, fitted as the normal law",                            rice_fit,         "mean",       "variance",  2,  rice_pdf,         rice_P,           rice_Q,           rice_lnpdf,         rice_dev,       nullptr,             0, nullptr, false, false, "normal"},
    {"lognormal",    "lognormal (mean mu, sd sigma of ln x)",                     lognormal_fit,    "mu",         "sigma",     2,  lognormal_pdf,    lognormal_P,      lognormal_Q,      lognormal_lnpdf,    lognormal_dev},
    {"laplace",      "Laplace (double exponential)",                              laplace_fit,      "location",   "scale",     2,  laplace_pdf,      laplace_P,        laplace_Q,        laplace_lnpdf,      laplace_dev},
    {"uniform",      "uniform on [lower, upper]",                                 uniform_fit,      "lower",      "upper",     2,  uniform_pdf,      uniform_P,        uniform_Q,        uniform_lnpdf,      uniform_dev},
    {"rayleigh",     "Rayleigh",                                                  rayleigh_fit,     "scale",      nullptr,     1,  rayleigh_pdf,     rayleigh_P,       rayleigh_Q,       rayleigh_lnpdf,     rayleigh_dev},
    {"maxwell",      "Maxwell with scale a",                                      maxwell_fit,      "1/a^2",      nullptr,     1,  maxwell_pdf,      maxwell_P,        maxwell_Q,        maxwell_lnpdf,      maxwell_dev},
    {"pareto",       "Pareto, scale = lower end of the support",                  pareto_fit,       "scale",      "shape",     2,  pareto_pdf,       pareto_P,         pareto_Q,         pareto_lnpdf,       pareto_dev},
    {"invgauss",     "inverse Gaussian (Wald)",                                   invgauss_fit,     "mean",       "shape",     2,  invgauss_pdf,     invgauss_P,       invgauss_Q,       invgauss_lnpdf,     invgauss_dev},
    {"recinvgauss",  "reciprocal inverse Gaussian (1/x: mean mu, shape lambda)",  recinvgauss_fit,  "mu",         "lambda",    2,  recinvgauss_pdf,  recinvgauss_P,    recinvgauss_Q,    recinvgauss_lnpdf,  recinvgauss_dev},
    {"cauchy",       "Cauchy",                                                    cauchy_fit,       "location",   "scale",     2,  cauchy_pdf,       cauchy_P,         cauchy_Q,         cauchy_lnpdf,       cauchy_dev,     cauchy_converged},
    {"logistic",     "logistic",                                                  logistic_fit,     "location",   "scale",     2,  logistic_pdf,     logistic_P,       logistic_Q,       logistic_lnpdf,     logistic_dev,   logistic_converged},
    {"EVD",          "largest extreme value (Gumbel), rate = 1/scale",            EVD_fit,          "location",   "rate",      2,  EVD_pdf,          EVD_P,            EVD_Q,            EVD_lnpdf,          EVD_dev,        EVD_converged},
    {"weibull",      "Weibull",                                                   weibull_fit,      "scale",      "shape",     2,  weibull_pdf,      weibull_P,        weibull_Q,        weibull_lnpdf,      weibull_dev,    weibull_converged},
    {"invgamma",     "inverse gamma",                                             invgamma_fit,     "scale",      "shape",     2,  invgamma_pdf,     invgamma_P,       invgamma_Q,       invgamma_lnpdf,     invgamma_dev},
    {"beta",         "beta on [0, 1], x^(alpha-1) (1-x)^(beta-1)",                beta_fit,         "alpha",      "beta",      2,  beta_pdf,         beta_P,           beta_Q,           beta_lnpdf,         beta_dev,       beta_converged},
    {"betaprime",    "beta prime, x^(alpha-1) (1+x)^(-alpha-beta)",               betaprime_fit,    "alpha",      "beta",      2,  betaprime_pdf,    betaprime_P,      betaprime_Q,      betaprime_lnpdf,    betaprime_dev,  betaprime_converged},
    {"betasym",      "symmetric beta on [0, 1], alpha = beta = shape",            betasym_fit,      "shape",      nullptr,     1,  betasym_pdf,      betasym_P,        betasym_Q,        betasym_lnpdf,      betasym_dev,    betasym_converged},
    // Counts: pdf is the probability mass.  The negative binomial counts failures before the r-th success.
    {"binomial",     "binomial (counts of successes in n trials)",                binomial_fit,     "trials",     "p",         2,  binomial_pdf,     binomial_P,       binomial_Q,       binomial_lnpdf,     binomial_seeded_dev, binomial_converged,  0,  binomial_counts,  true},
    {"negbinom",     "negative binomial (failures before the r-th success)",      negbinom_fit,     "successes",  "p",         2,  negbinom_mass,    negbinom_P,       negbinom_Q,       negbinom_lnpdf,     negbinom_dev,   negbinom_converged,  0,  negbinom_counts,  true},
    // Angles (--circular).
    {"vonmises",     "von Mises on the circle, angles in radians",                vonmises_fit,     "direction",  "kappa",     2,  vonmises_pdf,     vonmises_P,       vonmises_Q,       vonmises_lnpdf,     vonmises_dev,   vonmises_converged,  0,  angles_only,  false,  true},
    {"uniform_circle", "uniform on the circle [0, 2 pi], no parameters",          circle_fit,       nullptr,      nullptr,     0,  circle_pdf,       circle_cdf,       circle_sf,        circle_lnpdf,       circle_dev,     nullptr,             0,  angles_only,  false,  true},
};
// clang-format on
const std::size_t kFamilyCount = sizeof kFamilies / sizeof kFamilies[0];

const double kRejectionResults[] = {
    -1.0,                     // every fit but gamma_fit
    1.7976931348623157e308,   // gamma_fit
};
const std::size_t kRejectionResultCount = sizeof kRejectionResults / sizeof kRejectionResults[0];

// Printed by the fits themselves; a fit that fails without a line is judged
// by its `converged` check above.  EVD_fit's line "Newton/Raphson failed;
// switching to bisection" is not among them: the bisection that follows ends
// on the same tolerance or in one of its own failure lines.
// clang-format off
const char *const kNoConvergenceTexts[] = {
    "WARNING02: Newton-Raphson failed to converge",               // gamma maximum-likelihood fits
    "Newton-Raphson in gamma_fit() bonked",                       // gamma fit from a starting shape
    "EVD_fit(): failed to bracket root",                          // extreme value: no bracket for the rate
    "EVD_fit(): bisection bit it too",                            // extreme value: bisection did not settle
    "Newton-Raphson ML fit in invgamma_fit() did not converge",   // inverse gamma (and its fit with the mode held)
    // Further fits of the inverse gamma family.
    "Newton-Raphson ML fit in invgamma_eq_bc_fit() did not converge",
    "Newton-Raphson ML fit in invgamma_EMsmall_fit() did not converge",
    "no convergence!!!!!!!!!!!!!!!!",                             // invgamma_cond_alt_fit, back at its start
    // The binomial, negative binomial and von Mises fits write no line when
    // they fall back (nor when they fail): their checks above judge them.
};
// clang-format on
const std::size_t kNoConvergenceTextCount = sizeof kNoConvergenceTexts / sizeof kNoConvergenceTexts[0];

}  // namespace vfit
