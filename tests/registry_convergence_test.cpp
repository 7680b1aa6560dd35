// The registry's convergence checks take the cheap forms of the likelihood
// equations; here they are held to the equations as the library's own
// evaluators give them, on fits that converge and on fits that fall back.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_psi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "families.h"
#include "support/test_support.h"
#include "velmora.h"

namespace {

constexpr double kLn2 = 0.6931471805599453;

const vfit::Family &family(const char *name) {
    for (std::size_t i = 0; i < vfit::kFamilyCount; ++i)
        if (std::strcmp(vfit::kFamilies[i].name, name) == 0) return vfit::kFamilies[i];
    throw std::runtime_error(name);
}

double mean_log(const std::vector<double> &x) {
    double s = 0.0;
    for (double v : x)
        if (v != 0) s += std::log(v);
    return s / static_cast<double>(x.size());
}

// The equations through the exported evaluators, whatever the fit did.
bool dof_equation_holds(void (*eval)(double, double, double *, double *), double a, double b) {
    double fx = NAN, dfx = NAN;
    eval(a, b, &fx, &dfx);
    return std::fabs(fx) < 1e-6;
}

bool weibull_equations_hold(const std::vector<double> &x, double b, double c) {
    double row0[2], row1[2];
    double *jac[2] = {row0, row1};
    const double p[2] = {b, c};
    double f[2] = {NAN, NAN};
    evalweibullML(x.data(), static_cast<int>(x.size()), p, f, jac);
    const double n = static_cast<double>(x.size());
    return std::fabs(f[0] / b) < 1e-4 && std::fabs(f[1] * c / n) < 1e-4;
}

// The beta likelihood equations in digamma, each mean logarithm a logarithm
// per datum; a mean logarithm that is not finite is left to the likelihood.
bool beta_equations_hold(const std::string &name, const std::vector<double> &x, double a, double b) {
    const double sign = name == "betaprime" ? 1.0 : -1.0;
    double l1 = 0.0, l2 = 0.0;
    for (double v : x) {
        l1 += std::log(v);
        l2 += std::log1p(sign * v);
    }
    const double n = static_cast<double>(x.size());
    l1 /= n;
    l2 /= n;
    if (!std::isfinite(l1) || !std::isfinite(l2)) return true;
    auto small = [](double s0, double s1) { return std::fabs(s0) < 1e-4 && std::fabs(s1) < 1e-4; };
    if (name == "betasym") return small(b * (gsl_sf_psi(2 * b) - gsl_sf_psi(b) + (l1 + l2) / 2), 0.0);
    const double ps = gsl_sf_psi(a + b);
    if (name == "beta") return small(a * (ps - gsl_sf_psi(a) + l1), b * (ps - gsl_sf_psi(b) + l2));
    return small(a * (ps - gsl_sf_psi(a) + (l1 - l2)), b * (ps - gsl_sf_psi(b) - l2));
}

// The location-scale equations through their evaluators, in the units the
// checks take them in.
bool location_scale_equations_hold(const std::string &name, const std::vector<double> &x, double b, double c) {
    if (!(c > 0)) return false;
    double row0[2], row1[2];
    double *jac[2] = {row0, row1};
    const double p[2] = {b, c};
    double f[2] = {NAN, NAN};
    const double n = static_cast<double>(x.size());
    if (name == "cauchy") {
        evalcauchyML(x.data(), static_cast<int>(x.size()), p, f, jac);
        return std::fabs(f[0] * c / n) < 1e-4 && std::fabs(f[1] * c / n) < 1e-4;
    }
    evallogisticML(x.data(), static_cast<int>(x.size()), p, f, jac);
    return std::fabs(f[0] / n) < 1e-4 && std::fabs(f[1] / (c * n)) < 1e-4;
}

bool evaluator_judgement(const std::string &name, const std::vector<double> &x, double b, double c) {
    if (name == "cauchy" || name == "logistic") return location_scale_equations_hold(name, x, b, c);
    if (name.rfind("beta", 0) == 0) return beta_equations_hold(name, x, b, name == "betasym" ? b : c);
    if (name == "chi") return dof_equation_holds(evalchiML, 2 * mean_log(x) - kLn2, b);
    if (name == "chisqr") return dof_equation_holds(evalchisqrML, mean_log(x) - kLn2, b);
    if (name == "invchisqr") return dof_equation_holds(evalinvchisqrML, mean_log(x) + kLn2, b);
    return weibull_equations_hold(x, b, c);
}

struct Case {
    const char *family;
    double b, c;       // the law drawn from
    double scale;      // the draws times this
    int n;
};

// Draws, scaled, and constructed samples on which the fits fall back.
std::vector<std::vector<double>> samples_of(const Case &k, const vfit::Family &f) {
    std::vector<std::vector<double>> out;
    for (unsigned long seed = 1; seed <= 12; ++seed) {
        std::vector<double> x = vtest::draw(f.dev, k.b, k.c, k.n, seed);
        for (double &v : x) v *= k.scale;
        out.push_back(x);
    }
    // Samples on which some of these fits fall back or stop short.
    out.push_back({0.0, 922.9037497273649, 462.36400280362506, 688.7401439138147, 2649.024326427213,
                   1114.5143506397762, 898.7840226547628, 2839.9675579075883, 2030.8531897493594, 1165.83800066033,
                   328.6092526536165, 1434.7082520653476});
    out.push_back({1e300, 1e9});
    out.push_back({1e-300, 1e-300});
    out.push_back({1e-300, 0.0});
    out.push_back({1e300, 1e9, 1e300, 1e300, 0.0, 1e-9});
    out.push_back({3.900262892423863e-15, 7.454727738244151e-22, 1.67829880121282e-24, 5.120925567476996e-50,
                   6.627671909802382e-57, 2.4713105546440854e-40});
    out.push_back({1.164033532511109e-92, 2.793155993032606e-09, 1.3262708483457745e-68, 3.360093682275416e-48,
                   1.0800104961812657e-31, 2.685486981107308e-19, 0.9998303791764678, 0.3283822314438848});
    out.push_back({1.0, 0.9998622585219274, 1.0});
    out.push_back({0.0, 0.0, 0.0, 5.0});
    out.push_back({1e-300, 1.0, 1e300});
    out.push_back({3.0, 3.0, 3.0, 3.0 + 1e-12});
    return out;
}

TEST(RegistryConvergence, CheapFormsDecideAsTheLibrarysEvaluators) {
    const Case cases[] = {
        {"chi", 3.0, 0.0, 1.0, 200},    {"chi", 0.3, 0.0, 1.0, 5},      {"chi", 50.0, 0.0, 1e-6, 40},
        {"chisqr", 4.0, 0.0, 1.0, 200}, {"chisqr", 0.2, 0.0, 1e8, 6},   {"invchisqr", 5.0, 0.0, 1.0, 200},
        {"invchisqr", 2.5, 0.0, 1e-5, 8}, {"weibull", 2.0, 1.5, 1.0, 300}, {"weibull", 1.0, 0.3, 1e-7, 30},
        {"weibull", 1.0, 40.0, 1e6, 50}, {"weibull", 1.0, 0.05, 1.0, 4},
        {"beta", 2.0, 3.0, 1.0, 300},   {"beta", 0.05, 0.02, 1.0, 20},  {"betaprime", 2.0, 3.0, 1.0, 300},
        {"betaprime", 0.3, 5.0, 1.0, 12}, {"cauchy", 0.0, 1.0, 1.0, 300}, {"cauchy", 5.0, 1e-3, 1e4, 7},
        {"logistic", 0.0, 1.0, 1.0, 300}, {"logistic", 1.0, 2.0, 1e-6, 5}, {"betasym", 2.0, 0.0, 1.0, 300}, {"betasym", 0.02, 0.0, 1.0, 9},
    };
    std::map<std::string, int> agreed_true, agreed_false;
    // The references call digamma directly, where an estimate at 0 would
    // reach GSL's handler.
    gsl_error_handler_t *previous = gsl_set_error_handler_off();
    for (const Case &k : cases) {
        const vfit::Family &f = family(k.family);
        for (const std::vector<double> &x : samples_of(k, f)) {
            double b = NAN, c = NAN, logL = NAN;
            const int n = static_cast<int>(x.size());
            velmora_capture_begin();  // the fits' lines are not wanted here
            f.fit(x.data(), n, &b, &c, &logL);
            velmora_capture_free(velmora_capture_end());
            if (!std::isfinite(b) || (f.c_name != nullptr && !std::isfinite(c))) continue;
            const bool expected = evaluator_judgement(k.family, x, b, c);
            EXPECT_EQ(f.converged(x.data(), n, vfit::SampleSummary{}, b, c), expected)
                << k.family << " n=" << n << " b=" << b << " c=" << c << " x[0]=" << x[0];
            (expected ? agreed_true : agreed_false)[k.family] += 1;
        }
    }
    gsl_set_error_handler(previous);
    // The table reaches both judgements, in every family.
    for (const char *name : {"chi", "chisqr", "invchisqr", "weibull", "beta", "betaprime", "betasym"}) {
        EXPECT_GT(agreed_true[name], 0) << name;
        EXPECT_GT(agreed_false[name], 0) << name;
    }
}

// A fit's own note of its iteration (velmora_capture_settled) lets a host
// leave the judgement out where the note and the estimates vouch for it:
// wherever they do, the judgement agrees.
TEST(RegistryConvergence, AFitsNoteVouchesOnlyForWhatTheJudgementConfirms) {
    const Case cases[] = {
        {"logistic", 0.0, 1.0, 1.0, 300},   {"logistic", 1.0, 2.0, 1e-6, 5},   {"logistic", 1e6, 1.0, 1.0, 40},
        {"logistic", 0.0, 1.0, 1e-3, 2000}, {"logistic", 5.0, 1.0, 1e4, 8},
        {"weibull", 2.0, 1.5, 1.0, 300},    {"weibull", 1.0, 0.3, 1e-7, 30},   {"weibull", 1.0, 40.0, 1e6, 50},
        {"weibull", 1.0, 0.05, 1.0, 4},     {"weibull", 1.0, 9.0, 0.02, 200},  {"weibull", 3.0, 2.0, 1.0, 3000},
        {"EVD", 0.0, 1.0, 1.0, 300},        {"EVD", 5.0, 2.0, 1e-4, 40},       {"EVD", 0.0, 1e3, 1.0, 100},
        {"EVD", 1e4, 0.5, 1.0, 20},
        {"binomial", 20.0, 0.3, 1.0, 300},  {"binomial", 1000.0, 0.01, 1.0, 60}, {"binomial", 4.0, 0.9, 1.0, 12},
        {"binomial", 1e5, 0.5, 1.0, 30},  // the search may run out of moves
        {"negbinom", 5.0, 0.4, 1.0, 300},   {"negbinom", 0.5, 0.1, 1.0, 80},   {"negbinom", 200.0, 0.9, 1.0, 40},
    };
    std::map<std::string, int> vouched, unvouched;
    for (const Case &k : cases) {
        const vfit::Family &f = family(k.family);
        const vfit::ConvergenceStages &stages = *vfit::convergence_stages(f);
        ASSERT_NE(stages.vouched, nullptr) << k.family;
        for (std::vector<double> x : samples_of(k, f)) {
            if (f.discrete)
                for (double &v : x) v = std::round(v);
            const int n = static_cast<int>(x.size());
            if (f.check != nullptr && f.check(x.data(), n, vfit::SampleSummary{}) != nullptr) continue;
            double b = NAN, c = NAN, logL = NAN;
            velmora_capture_begin();
            f.fit(x.data(), n, &b, &c, &logL);
            const int settled = velmora_capture_settled();
            velmora_capture_free(velmora_capture_end());
            if (!std::isfinite(b) || !std::isfinite(c)) continue;
            // Every one of these fits but the extreme-value one, which never
            // stops short without a line, notes its iteration.
            EXPECT_EQ(settled == -1, std::strcmp(k.family, "EVD") == 0) << k.family;
            const auto survey = stages.survey != nullptr ? stages.survey(x.data(), n) : nullptr;
            if (stages.vouched(survey.get(), b, c, settled)) {
                EXPECT_TRUE(f.converged(x.data(), n, vfit::SampleSummary{}, b, c))
                    << k.family << " n=" << n << " b=" << b << " c=" << c << " x[0]=" << x[0];
                ++vouched[k.family];
            } else {
                ++unvouched[k.family];
            }
        }
    }
    for (const char *name : {"logistic", "weibull", "EVD", "binomial", "negbinom"}) {
        EXPECT_GT(vouched[name], 10) << name;
        EXPECT_GT(unvouched[name], 0) << name;
    }
}

}  // namespace
