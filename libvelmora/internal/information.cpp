// Observed information of a fit.  See information.h.
//
// Closed forms (l = sum_i ln f(x_i), I = -d^2 l; S sums over the sample):
//   exponential, b = mean m:   I = 2 S x / m^3 - n / m^2
//   normal (and Rice), b = mean m, c = variance v:
//       I_mm = n / v,  I_mv = S (x - m) / v^2,  I_vv = S (x - m)^2 / v^3 - n / (2 v^2)
//   lognormal, b = mean m of ln x, c = its deviation s:
//       I_mm = n / s^2,  I_ms = 2 S (y - m) / s^3,  I_ss = 3 S (y - m)^2 / s^4 - n / s^2  (y = ln x)
//   gamma, b = scale t, c = shape k:
//       I_tt = 2 S x / t^3 - n k / t^2,  I_tk = n / t,  I_kk = n psi'(k)
//   Weibull, b = scale l, c = shape k, z = x / l, L = ln z:
//       I_ll = (k / l^2) S ((k + 1) z^k - 1),  I_lk = -S (z^k - 1 + k z^k L) / l,
//       I_kk = n / k^2 + S z^k L^2
//   Rayleigh, b = scale s:     I = 3 S x^2 / s^4 - 2 n / s^2
//   Laplace, b = location, c = scale s: the log density is not twice
//       differentiable in the location, whose estimate is the median; its
//       information is the expected n / s^2, with no cross term, and
//       I_ss = 2 S |x - m| / s^3 - n / s^2.
//   Pareto shape a (the scale is the sample minimum):  I_aa = n / a^2.
//
// Numeric second derivatives, for every other log density: central
// differences of l in each parameter (and the four-point mixed difference),
// with steps h_k = h_0 / 2^k from h_0 = |p| / 10 (1/10 for a parameter at 0),
// extrapolated by Richardson's rule (errors in h^2, h^4, ...).  The
// estimate kept is the one whose difference from its neighbours in the
// tableau is least; halving stops when that error falls below 1e-10 of the
// value or once the tableau starts to grow, from the rounding of l, which
// is summed with compensation.  The error is about 1e-9 of the entry for
// smooth log densities of ordinary samples; steps of more than the spread of
// the data (a location of 1e6 with a scale of 1) only cost more halvings.
#include "information.h"

#include <cmath>

#include "gsl_screened.h"

namespace velmora {

namespace {

const char kEmpty[] = "the sample is empty";
const char kBadFree[] = "the number of free parameters must be 1 or 2";
const char kBadEstimate[] = "the estimates are not finite";
const char kBadDatum[] = "a datum is not finite";
const char kNotFinite[] = "the log-likelihood or its derivatives are not finite at the estimates";
const char kNotDefinite[] = "the information matrix is not positive definite: the estimates are not a maximum";
const char kTrials[] =
    "the number of trials is a whole number: the usual asymptotic theory does not hold for it";
const char kSuccesses[] =
    "the number of successes is a whole number: the usual asymptotic theory does not hold for it";
const char kBounds[] =
    "the bounds are the sample's extremes, on the edge of the support: the usual asymptotic theory does not hold "
    "for them";
const char kParetoScale[] =
    "the scale is the sample's minimum, on the edge of the support: the usual asymptotic theory does not hold for it";

// Compensated (Neumaier) sum of lnpdf over the sample.
double log_likelihood(const double *data, int num, double b, double c, dist_pdf_fn lnpdf) {
    double sum = 0.0, comp = 0.0;
    for (int i = 0; i < num; ++i) {
        double v = lnpdf(data[i], b, c);
        double t = sum + v;
        if (std::fabs(sum) >= std::fabs(v))
            comp += (sum - t) + v;
        else
            comp += (v - t) + sum;
        sum = t;
    }
    return sum + comp;
}

struct Hessian {
    double h[4];  // second derivatives of l (not negated)
};

// Richardson extrapolation over halved steps of a central difference whose
// error runs in even powers of the step.  diff(h) gives the difference
// quotient at step h.
template <class Difference>
double extrapolated(double h0, const Difference &diff) {
    constexpr int kLevels = 40;
    constexpr int kOrder = 6;
    double prev[kOrder], cur[kOrder];
    double best = NAN, best_err = INFINITY;
    double h = h0;
    for (int k = 0; k < kLevels; ++k, h *= 0.5) {
        cur[0] = diff(h);
        int m_max = (k < kOrder - 1) ? k : kOrder - 1;
        double level_err = INFINITY;
        double factor = 4.0;
        for (int m = 1; m <= m_max; ++m, factor *= 4.0) {
            cur[m] = (factor * cur[m - 1] - prev[m - 1]) / (factor - 1.0);
            double err = std::fmax(std::fabs(cur[m] - cur[m - 1]), std::fabs(cur[m] - prev[m - 1]));
            if (err < best_err) {
                best_err = err;
                best = cur[m];
            }
            if (err < level_err) level_err = err;
        }
        if (k == 0) best = cur[0];
        if (std::isfinite(best) && best_err <= 1e-10 * std::fabs(best)) break;
        // Once the diagonal has settled, a level whose error is far above
        // the best one is rounding at work: smaller steps only make it worse.
        if (k >= 4 && std::isfinite(best_err) && level_err > 1e3 * best_err) break;
        for (int m = 0; m <= m_max; ++m) prev[m] = cur[m];
    }
    return best;
}

double initial_step(double p) { return (p != 0.0) ? std::fabs(p) / 10.0 : 0.1; }

// d^2 l / db^2 (which = 0) or d^2 l / dc^2 (which = 1) at (b, c), the other
// parameter held, from l0 = l(b, c).
double second_derivative(const double *data, int num, double b, double c, dist_pdf_fn lnpdf, double l0,
                         int which) {
    auto l = [&](double h) {
        return which == 0 ? log_likelihood(data, num, b + h, c, lnpdf) : log_likelihood(data, num, b, c + h, lnpdf);
    };
    return extrapolated(initial_step(which == 0 ? b : c), [&](double h) { return ((l(h) - l0) + (l(-h) - l0)) / (h * h); });
}

Hessian numeric_hessian(const double *data, int num, double b, double c, int nfree, dist_pdf_fn lnpdf, double l0) {
    auto l = [&](double bb, double cc) { return log_likelihood(data, num, bb, cc, lnpdf); };
    Hessian H{{NAN, NAN, NAN, NAN}};
    H.h[0] = second_derivative(data, num, b, c, lnpdf, l0, 0);
    if (nfree == 2) {
        H.h[3] = second_derivative(data, num, b, c, lnpdf, l0, 1);
        const double hb = initial_step(b), hc = initial_step(c);
        H.h[1] = H.h[2] = extrapolated(1.0, [&](double t) {
            double h1 = hb * t, h2 = hc * t;
            return ((l(b + h1, c + h2) - l(b + h1, c - h2)) - (l(b - h1, c + h2) - l(b - h1, c - h2))) /
                   (4.0 * h1 * h2);
        });
    }
    return H;
}

enum class Law { kNumeric, kExp, kNormal, kLognormal, kGamma, kWeibull, kRayleigh, kLaplace, kPareto, kUniform,
                 kBinomial, kNegbinom };

Law law_of(dist_pdf_fn lnpdf) {
    if (lnpdf == exp_lnpdf) return Law::kExp;
    if (lnpdf == normal_lnpdf || lnpdf == rice_lnpdf) return Law::kNormal;
    if (lnpdf == lognormal_lnpdf) return Law::kLognormal;
    if (lnpdf == gamma_lnpdf) return Law::kGamma;
    if (lnpdf == weibull_lnpdf) return Law::kWeibull;
    if (lnpdf == rayleigh_lnpdf) return Law::kRayleigh;
    if (lnpdf == laplace_lnpdf) return Law::kLaplace;
    if (lnpdf == pareto_lnpdf) return Law::kPareto;
    if (lnpdf == uniform_lnpdf) return Law::kUniform;
    if (lnpdf == binomial_lnpdf) return Law::kBinomial;
    if (lnpdf == negbinom_lnpdf) return Law::kNegbinom;
    return Law::kNumeric;
}

// Minus the closed-form second derivatives, as information (a positive
// matrix at a maximum).
void closed_form_information(Law law, const double *x, int num, double b, double c, double I[4]) {
    const double n = num;
    double s1 = 0.0, s2 = 0.0, s3 = 0.0;
    switch (law) {
    case Law::kExp:
        for (int i = 0; i < num; ++i) s1 += x[i];
        I[0] = 2.0 * s1 / (b * b * b) - n / (b * b);
        break;
    case Law::kNormal:
        for (int i = 0; i < num; ++i) {
            double d = x[i] - b;
            s1 += d;
            s2 += d * d;
        }
        I[0] = n / c;
        I[1] = I[2] = s1 / (c * c);
        I[3] = s2 / (c * c * c) - n / (2.0 * c * c);
        break;
    case Law::kLognormal:
        for (int i = 0; i < num; ++i) {
            double d = std::log(x[i]) - b;
            s1 += d;
            s2 += d * d;
        }
        I[0] = n / (c * c);
        I[1] = I[2] = 2.0 * s1 / (c * c * c);
        I[3] = 3.0 * s2 / (c * c * c * c) - n / (c * c);
        break;
    case Law::kGamma:
        for (int i = 0; i < num; ++i) s1 += x[i];
        I[0] = 2.0 * s1 / (b * b * b) - n * c / (b * b);
        I[1] = I[2] = n / b;
        I[3] = n * sf_psi_1(c);
        break;
    case Law::kWeibull:
        for (int i = 0; i < num; ++i) {
            double L = std::log(x[i] / b);
            double zk = std::exp(c * L);
            s1 += (c + 1.0) * zk - 1.0;
            s2 += zk - 1.0 + c * zk * L;
            s3 += zk * L * L;
        }
        I[0] = c / (b * b) * s1;
        I[1] = I[2] = -s2 / b;
        I[3] = n / (c * c) + s3;
        break;
    case Law::kRayleigh:
        for (int i = 0; i < num; ++i) s1 += x[i] * x[i];
        I[0] = 3.0 * s1 / (b * b * b * b) - 2.0 * n / (b * b);
        break;
    case Law::kLaplace:
        for (int i = 0; i < num; ++i) s1 += std::fabs(x[i] - b);
        I[0] = n / (c * c);
        I[1] = I[2] = 0.0;
        I[3] = 2.0 * s1 / (c * c * c) - n / (c * c);
        break;
    case Law::kPareto:
        I[3] = n / (c * c);
        break;
    default:
        break;
    }
}

void fill(double *a, double v) {
    for (int i = 0; i < 4; ++i) a[i] = v;
}

Information failure(const char *reason) {
    Information r;
    fill(r.info, NAN);
    fill(r.cov, NAN);
    r.status = -1;
    r.reason = reason;
    return r;
}

}  // namespace

Information observed_information(const double *data, int num, double b, double c, int nfree, dist_pdf_fn lnpdf) {
    if (data == nullptr || num < 1) return failure(kEmpty);
    if (nfree != 1 && nfree != 2) return failure(kBadFree);
    if (lnpdf == nullptr) return failure(kNotFinite);
    if (!std::isfinite(b) || (nfree == 2 && !std::isfinite(c))) return failure(kBadEstimate);
    for (int i = 0; i < num; ++i)
        if (!std::isfinite(data[i])) return failure(kBadDatum);

    const Law law = law_of(lnpdf);
    // Which of (b, c) carry information: a whole-number or edge parameter
    // does not.
    bool regular[2] = {true, nfree == 2};
    const char *reason = nullptr;
    switch (law) {
    case Law::kUniform:
        regular[0] = regular[1] = false;
        reason = kBounds;
        break;
    case Law::kPareto:
        regular[0] = false;
        reason = kParetoScale;
        break;
    case Law::kBinomial:
        regular[0] = false;
        reason = kTrials;
        break;
    case Law::kNegbinom:
        regular[0] = false;
        reason = kSuccesses;
        break;
    default:
        break;
    }

    Information r;
    fill(r.info, NAN);
    fill(r.cov, NAN);
    const double l0 = log_likelihood(data, num, b, c, lnpdf);
    if (!std::isfinite(l0)) return failure(kNotFinite);

    double I[4] = {NAN, NAN, NAN, NAN};
    if (law != Law::kNumeric && law != Law::kBinomial && law != Law::kNegbinom && law != Law::kUniform) {
        closed_form_information(law, data, num, b, c, I);
    } else if (law == Law::kBinomial || law == Law::kNegbinom) {
        // The probability alone, with the whole number held: a numeric
        // derivative in c, through the same rule with b fixed.
        if (nfree == 2) I[3] = -second_derivative(data, num, b, c, lnpdf, l0, 1);
    } else if (law == Law::kNumeric) {
        Hessian H = numeric_hessian(data, num, b, c, nfree, lnpdf, l0);
        for (int i = 0; i < 4; ++i) I[i] = -H.h[i];
    }

    // Keep the entries of the regular parameters and invert that block.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (regular[i] && regular[j]) r.info[2 * i + j] = I[2 * i + j];
    const int nreg = (regular[0] ? 1 : 0) + (regular[1] ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        if ((regular[i / 2] && regular[i % 2]) && !std::isfinite(r.info[i])) return failure(kNotFinite);
    if (nreg == 2) {
        const double a = r.info[0], off = r.info[1], d = r.info[3];
        const double det = a * d - off * off;
        if (!(a > 0.0) || !(d > 0.0) || !(det > 0.0)) return failure(kNotDefinite);
        r.cov[0] = d / det;
        r.cov[1] = r.cov[2] = -off / det;
        r.cov[3] = a / det;
    } else if (nreg == 1) {
        const int k = regular[0] ? 0 : 3;
        if (!(r.info[k] > 0.0)) return failure(kNotDefinite);
        r.cov[k] = 1.0 / r.info[k];
    }
    r.status = (reason != nullptr) ? 1 : 0;
    r.reason = reason;
    return r;
}

}  // namespace velmora
