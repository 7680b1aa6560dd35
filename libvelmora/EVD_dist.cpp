// Largest-extreme-value (Gumbel) distribution with location b (mu) and rate
// c (lambda, the reciprocal of the scale).  With a = -lambda (x - mu):
//   f(x) = lambda e^a exp(-e^a),  F(x) = exp(-e^a),  for every real x.
// The survival function 1 - exp(-e^a) is the one computed directly; the
// distribution function and the interval probability are built from it.
// The family has no expected log-likelihood.
//
// The fit solves the likelihood equation for the rate (after Lawless)
// by Newton's method, falls back to bracketing and bisection, and then has
// the location in closed form: mu = ln(n / sum e^(-lambda x)) / lambda.
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "console.h"
#include "fit_support.h"
#include "goodness_of_fit.h"
#include "scratch.h"
#include "tail_inverse.h"
#include "velmora.h"

namespace {

// The log density ln(lambda) + a - e^a, prepared for one (b, c): ln(lambda)
// is taken once.  Where e^a overflows (a beyond 709.78, up to a = +infinity
// at x = -infinity, where the formula would give infinity - infinity) the
// value is -infinity.
struct EVDLogDensity {
    double b, c, log_c;
    EVDLogDensity(double b_, double c_) : b(b_), c(c_), log_c(std::log(c_)) {}
    double operator()(double x) const {
        const double a = -c * (x - b);
        const double ea = std::exp(a);
        if (ea == INFINITY) return -INFINITY;
        return log_c + a - ea;
    }
};

}  // namespace

// ---- Operation set ----------------------------------------------------------

double EVD_dev(double b, double c, const gsl_rng *r) { return b - std::log(-std::log(gsl_rng_uniform(r))) / c; }

// The written product (c e^a) exp(-e^a) is kept wherever its three factors
// are normal doubles.  Far below b, e^a overflows and the product becomes
// infinity times 0; where c e^a or exp(-e^a) underflows it has lost digits.
// There the density is the exponential of the log density.
double EVD_pdf(double x, double b, double c) {
    const double ea = std::exp(-c * (x - b));
    const double head = c * ea, tail = std::exp(-ea);
    if (std::isnormal(ea) && std::isnormal(head) && std::isnormal(tail)) return head * tail;
    return std::exp(EVDLogDensity(b, c)(x));
}

double EVD_lnpdf(double x, double b, double c) { return EVDLogDensity(b, c)(x); }

double EVD_cdf(double x, double b, double c) { return 1.0 - EVD_sdf(x, b, c); }

double EVD_sdf(double x, double b, double c) { return 1.0 - std::exp(-std::exp(-c * (x - b))); }

double EVD_int(double x, double y, double b, double c) { return EVD_sdf(x, b, c) - EVD_sdf(y, b, c); }

// ---- Rate equation ----------------------------------------------------------

namespace {

// The sums of the rate equation at one lambda, all in the sample's order:
// S = sum x, E = sum e^(-lambda x), XE = sum x e^(-lambda x) and
// X2E = sum x (x e^(-lambda x)).  Where E underflows (data far above 0 for
// their spread: e^(-lambda x) is 0 below about e^-745) or a sum overflows
// (data far below 0), the last three are formed relative to the reference
// point x0 = min x instead, with e^(-lambda (x - x0)) <= 1 in place of
// e^(-lambda x): each is then the written sum times e^(lambda x0), which
// cancels in the rate equation and is carried in the logarithm of the
// location.  Elsewhere x0 is 0 and the sums are the written ones.
struct RateSums {
    double s = 0.0, e = 0.0, xe = 0.0, x2e = 0.0;
    double x0 = 0.0;
};

RateSums rate_sums_from(const double *data, int num, double lambda, double x0) {
    RateSums r;
    r.x0 = x0;
    for (int i = 0; i < num; ++i) {
        const double x = data[i];
        const double e = std::exp(-lambda * (x0 == 0.0 ? x : x - x0));
        const double xe = x * e;
        r.s += x;
        r.e += e;
        r.xe += xe;
        r.x2e += x * xe;
    }
    return r;
}

RateSums rate_sums(const double *data, int num, double lambda) {
    const RateSums r = rate_sums_from(data, num, lambda, 0.0);
    if (!(r.e < DBL_MIN || std::isinf(r.e) || std::isinf(r.xe) || std::isinf(r.x2e)) || num < 1) return r;
    double x0 = data[0];
    for (int i = 1; i < num; ++i)
        if (data[i] < x0) x0 = data[i];
    if (x0 == 0.0 || !std::isfinite(x0)) return r;
    return rate_sums_from(data, num, lambda, x0);
}

// The location ln(n / sum e^(-lambda x)) / lambda from the sums.
double location(const RateSums &r, int num, double lambda) {
    const double n = static_cast<double>(num);
    if (r.x0 == 0.0) return std::log(n / r.e) / lambda;
    return r.x0 + std::log(n / r.e) / lambda;
}

// f = XE/E + 1/lambda - S/num, zero at the maximum-likelihood rate, and its
// derivative in lambda.
void rate_equation(const RateSums &r, int num, double lambda, double *f, double *df) {
    *f = r.xe / r.e + (1 / lambda - r.s / num);
    *df = r.xe * r.xe / (r.e * r.e) - r.x2e / r.e - 1 / (lambda * lambda);
}

}  // namespace

void Lawless416(const double *data, int num, double lambda, double *f, double *df) {
    rate_equation(rate_sums(data, num, lambda), num, lambda, f, df);
}

// ---- Fit --------------------------------------------------------------------

namespace {

constexpr double kTol = 1e-8;
constexpr double kRateFloor = 1e-16;  // the tolerance squared
constexpr double kSqrt6 = 2.449489742783178;
constexpr double kPi = 3.141592653589793;
constexpr double kBracketStep = 0.1;
constexpr double kBracketCeiling = 100.0;
constexpr int kPasses = 200;

const char kBisection[] = "\n EVD_fit(): Newton/Raphson failed; switching to bisection ";
const char kNoBracket[] = "\n ERROR124: EVD_fit(): failed to bracket root ";
const char kBisectionFailed[] = "\n ERROR124: EVD_fit(): bisection bit it too ";

// The rate equation over one sample, remembering the sums of the last
// evaluation and the rate they were taken at, so that the location can reuse
// them when the root was found at that rate.
class RateEquation {
public:
    RateEquation(const double *data, int num) : data_(data), num_(num) {}
    double operator()(double lambda, double *df = nullptr) {
        last_ = rate_sums(data_, num_, lambda);
        double f, d;
        rate_equation(last_, num_, lambda, &f, &d);
        last_lambda_ = lambda;
        if (df) *df = d;
        return f;
    }
    // ln(num / sum e^(-lambda x)) / lambda.
    double location_at(double lambda) const {
        return location(lambda == last_lambda_ ? last_ : rate_sums(data_, num_, lambda), num_, lambda);
    }

private:
    const double *data_;
    int num_;
    RateSums last_;
    double last_lambda_ = NAN;
};

// Newton's method from lambda0: true when |f| fell below the tolerance
// within the passes, with the root in *lambda.
bool rate_newton(RateEquation &eq, double lambda0, double *lambda) {
    double l = lambda0;
    for (int i = 0; i < kPasses; ++i) {
        double df;
        const double f = eq(l, &df);
        if (std::fabs(f) < kTol) {
            *lambda = l;
            return true;
        }
        l = l - f / df;
        if (l <= 0) l = kRateFloor;
    }
    return false;
}

// Brackets the root from lambda0 in steps of 0.1, downwards while f < 0 and
// upwards while f > 0 (f decreases in lambda), so that a NaN ends either
// search at once; then bisects.  Returns false after writing the message of
// the step that failed.
bool rate_bisection(RateEquation &eq, double lambda0, double *lambda) {
    double lo = lambda0, hi = lambda0;
    double f = eq(lambda0);
    if (f < 0) {
        // The written steps of 0.1 for as many as velmora::kStepLimit; from
        // a start beyond about 1e3 (data of a small spread beside their
        // scale) they would take a pass over the data for every 0.1 down to
        // the root (2e8 of them for a start of 2e7), so there the search
        // goes on by halving the rate instead.  f grows without bound as the
        // rate falls to 0, so either search ends.
        int steps = 0;
        do {
            const double next = ++steps <= velmora::kStepLimit ? lo - kBracketStep : lo / 2;
            // A rate so large that the step no longer moves it can never
            // reach 0: the search could not end.
            if (next < 0 || next == lo) {
                velmora::err_puts(kNoBracket);
                return false;
            }
            lo = next;
            f = eq(lo);
        } while (f < 0);
    } else {
        do {
            hi = hi + kBracketStep;
            f = eq(hi);
            if (hi > kBracketCeiling) {
                velmora::err_puts(kNoBracket);
                return false;
            }
        } while (f > 0);
    }
    double mid = 0.0;
    for (int i = 0; i < kPasses; ++i) {
        mid = (lo + hi) / 2.0;
        f = eq(mid);
        if (std::fabs(f) < kTol) {
            *lambda = mid;
            return true;
        }
        if (f > 0)
            lo = mid;
        else
            hi = mid;
    }
    velmora::err_puts(kBisectionFailed);
    return false;
}

}  // namespace

double EVD_fit(const double *data, int num, double *b, double *c, double *logL) try {
    const double n = static_cast<double>(num);
    double sum = 0.0;
    for (int i = 0; i < num; ++i) sum += data[i];
    const double mean = sum / n;
    double ss = 0.0;
    for (int i = 0; i < num; ++i) ss += (data[i] - mean) * (data[i] - mean);
    const double sd = std::sqrt(ss / (n - 1.0));
    const double lambda0 = kPi / (kSqrt6 * sd);

    RateEquation eq(data, num);
    double lambda;
    if (!rate_newton(eq, lambda0, &lambda)) {
        velmora::err_puts(kBisection);
        if (!rate_bisection(eq, lambda0, &lambda)) return velmora::kInvalidDataResult;
    }
    const double mu = eq.location_at(lambda);
    *b = mu;
    *c = lambda;
    return velmora::chi_sqr_adapt_fit(data, num, logL, mu, lambda, EVD_int, EVDLogDensity(mu, lambda));
}
VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)

// ---- Tails and quantiles ----------------------------------------------------

namespace {

// P(X <= x) = exp(-e^a) with a = -c (x - b), and P(X > x) = -expm1(-e^a),
// which keeps the upper tail's digits; the inverses b - ln(-ln p)/c and
// b - ln(-ln(1 - q))/c, the latter through log1p.
struct EVDTails : velmora::LineLaw {
    double b, c;
    EVDTails(double b_, double c_) : b(b_), c(c_) {}
    bool valid() const { return std::isfinite(b) && velmora::positive_finite(c); }
    double P(double x) const { return std::exp(-std::exp(-c * (x - b))); }
    double Q(double x) const { return -std::expm1(-std::exp(-c * (x - b))); }
    double lower_inverse(double p) const { return b - std::log(-std::log(p)) / c; }
    double upper_inverse(double q) const { return b - std::log(-std::log1p(-q)) / c; }
};

}  // namespace

double EVD_P(double x, double b, double c) { return velmora::tail_P(EVDTails(b, c), x); }

double EVD_Q(double x, double b, double c) { return velmora::tail_Q(EVDTails(b, c), x); }

double EVD_quantile(double p, double b, double c) {
    return velmora::quantile_of(EVDTails(b, c), p, velmora::Tail::kLower);
}

double EVD_quantile_upper(double q, double b, double c) {
    return velmora::quantile_of(EVDTails(b, c), q, velmora::Tail::kUpper);
}
