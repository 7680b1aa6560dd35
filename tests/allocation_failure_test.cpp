// A failed scratch allocation ends the call, not the process: under an
// address-space limit too low for a copy of the sample, each routine returns
// its failure value with one message line, leaves *logL (or every output of
// moments) as the caller set it, and the process goes on to fit a small
// sample once the limit is lifted.  Each case runs in a child process, so
// that the limit never reaches the test runner.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"
#include "velmora.h"

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer a failed mmap must give malloc's null, as it does
// without it, and not a report that ends the process.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }
#endif

using vtest::is_sentinel;
using vtest::same_value;
using vtest::sentinel;

namespace {

// One call on a sample: its result, and whether what it must leave alone on
// a failure (*logL, or the outputs of moments) kept the sentinel.
struct Outcome {
    double result;
    bool untouched;
};
using Call = std::function<Outcome(const std::vector<double> &)>;

template <class Fit>
Call fit_call(Fit fit) {
    return [fit](const std::vector<double> &v) {
        double b = 1.0, c = 1.0, logL = sentinel();
        const double r = fit(v.data(), static_cast<int>(v.size()), &b, &c, &logL);
        return Outcome{r, is_sentinel(logL)};
    };
}

struct Case {
    const char *name;
    bool counts;  // a sample of counts, else of values in (0, 1)
    double failure;
    Call call;
};

const std::vector<Case> &cases() {
    static const std::vector<Case> all = {
        // Descriptive statistics and the goodness-of-fit routines.
        {"moments", false, 0.0,
         [](const std::vector<double> &v) {
             double m[10];
             for (double &x : m) x = sentinel();
             const int r = moments(v.data(), static_cast<int>(v.size()), &m[0], &m[1], &m[2], &m[3], &m[4], &m[5],
                                   &m[6], &m[7], &m[8], &m[9]);
             bool untouched = true;
             for (double x : m) untouched = untouched && is_sentinel(x);
             return Outcome{static_cast<double>(r), untouched};
         }},
        {"chi_sqr_adapt", false, NAN,
         [](const std::vector<double> &v) {
             double logL = sentinel();
             const double r = chi_sqr_adapt(v.data(), static_cast<int>(v.size()), 0, &logL, 1, 0, exp_pdf, exp_lnpdf,
                                            exp_int);
             return Outcome{r, is_sentinel(logL)};
         }},
        {"chi_sqr_adapt_mix", false, NAN,
         [](const std::vector<double> &v) {
             const double b[] = {0.5, 2}, c[] = {0, 0}, w[] = {0.5, 0.5};
             double logL = sentinel();
             const double r = chi_sqr_adapt_mix(v.data(), static_cast<int>(v.size()), 0, &logL, b, c, w, 2, exp_pdf,
                                                exp_lnpdf, exp_int);
             return Outcome{r, is_sentinel(logL)};
         }},
        {"chi_sqr_one", false, NAN,
         [](const std::vector<double> &v) {
             double prob = sentinel();
             const double r = chi_sqr_one(v.data(), static_cast<int>(v.size()), 0, &prob, 1, 0, exp_pdf);
             return Outcome{r, is_sentinel(prob)};
         }},
        // Fits that copy or sort their data, and one whose only copy is the
        // goodness of fit's.
        {"laplace_fit", false, -1.0, fit_call(laplace_fit)},
        {"cauchy_fit", false, -1.0, fit_call(cauchy_fit)},
        {"weibull_fit", false, -1.0, fit_call(weibull_fit)},
        {"lognormal_fit", false, -1.0, fit_call(lognormal_fit)},
        {"vonmises_fit", false, -1.0, fit_call(vonmises_fit)},
        {"beta_fit", false, -1.0, fit_call(beta_fit)},
        {"betaprime_fit", false, -1.0, fit_call(betaprime_fit)},
        {"gamma_Stacyfit", false, -1.0, fit_call(gamma_Stacyfit)},
        {"gamma_fit", false, 1.7976931348623157e308, fit_call(gamma_fit)},
        {"invgamma_fit_guess", false, -1.0, fit_call(invgamma_fit_guess)},
        {"invgamma_gamma_fit", false, -1.0, fit_call(invgamma_gamma_fit)},
        {"invgamma1_fit", false, -1.0, fit_call(invgamma1_fit)},
        {"invgamma_minc_fit", false, -1.0,
         fit_call([](const double *d, int n, double *b, double *c, double *logL) {
             return invgamma_minc_fit(d, n, b, c, 0.5, logL);
         })},
        {"invgamma_fixed_c_EM_fit_old", false, -1.0,
         fit_call([](const double *d, int n, double *b, double *, double *logL) {
             return invgamma_fixed_c_EM_fit_old(d, n, 10, b, 2.0, logL);
         })},
        {"invgamma_EMsmall_fit", false, -1.0,
         [](const std::vector<double> &v) {
             double b = 1.0, c = 2.0;
             return Outcome{invgamma_EMsmall_fit(v.data(), static_cast<int>(v.size()), 10, &b, &c, nullptr), true};
         }},
        {"exp_fit", false, -1.0, fit_call(exp_fit)},
        // The mixture starting values come from a fit: its failure leaves them
        // unwritten (the result says whether they were written).
        {"normal_init_mix_params", false, 0.0,
         [](const std::vector<double> &v) {
             double b[3] = {sentinel(), sentinel(), sentinel()}, c[3] = {sentinel(), sentinel(), sentinel()};
             normal_init_mix_params(v.data(), static_cast<int>(v.size()), 3, b, c);
             bool untouched = true;
             for (int i = 0; i < 3; ++i) untouched = untouched && is_sentinel(b[i]) && is_sentinel(c[i]);
             return Outcome{untouched ? 0.0 : 1.0, untouched};
         }},
        {"binomial_fit", true, -1.0, fit_call(binomial_fit)},
        {"binomial_fit_old", true, -1.0, fit_call(binomial_fit_old)},
        {"negbinom_fit", true, -1.0, fit_call(negbinom_fit)},
    };
    return all;
}

// A sample of n values in (0, 1), spread out, or of small counts.
std::vector<double> sample(bool counts, int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double u = ((i * 7919LL) % n + 0.5) / n;
        v[static_cast<std::size_t>(i)] = counts ? std::floor(8 * u * u) : u;
    }
    return v;
}

// The size of the process's address space, from /proc/self/statm.
rlim_t address_space() {
    unsigned long pages = 0;
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr || std::fscanf(f, "%lu", &pages) != 1) std::_Exit(10);
    std::fclose(f);
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// The child's part: the call on the large sample with room for 1 MiB more,
// then, the limit lifted, on a small one.  Exits 0 when both answer as they
// must; otherwise with a line on the standard error stream (the first call)
// or the status 4 (the second).
[[noreturn]] void run_child(const Case &k, const std::vector<double> &large) {
    const std::vector<double> small = sample(k.counts, 60);
    // Tables on the standard output are not looked at.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet < 0 || dup2(quiet, 1) < 0) std::_Exit(14);
    rlimit saved;
    if (getrlimit(RLIMIT_AS, &saved) != 0) std::_Exit(11);
    rlimit low = saved;
    low.rlim_cur = address_space() + (rlim_t{1} << 20);
    if (setrlimit(RLIMIT_AS, &low) != 0) std::_Exit(12);
    const Outcome failed = k.call(large);
    if (setrlimit(RLIMIT_AS, &saved) != 0) std::_Exit(13);
    if (!same_value(failed.result, k.failure)) {
        std::fprintf(stderr, "\nresult %.17g\n", failed.result);
        std::_Exit(2);
    }
    if (!failed.untouched) {
        std::fputs("\nan output was written\n", stderr);
        std::_Exit(3);
    }
    // What the call on the small sample writes is no part of the answer.
    std::fflush(nullptr);
    if (dup2(quiet, 2) < 0) std::_Exit(14);
    const Outcome after = k.call(small);
    std::_Exit(same_value(after.result, k.failure) || std::isnan(after.result) ? 4 : 0);
}

}  // namespace

TEST(AllocationFailureDeathTest, CallsReturnTheirFailureValueAndTheProcessGoesOn) {
    // Death tests run their statement in a child process; this one ends it
    // with status 0 when the call behaved.
    const std::string line =
        "\n velmora: out of memory \\(a scratch array of [0-9]+ bytes could not be allocated\\); the call returns "
        "its failure value \n";
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer warns of the mmap it could not make.
    const std::string expected = "^(==[0-9]+==WARNING: AddressSanitizer failed to allocate [^\n]*\n)*" + line + "$";
#else
    const std::string expected = "^" + line + "$";
#endif
    const std::vector<double> values = sample(false, 1 << 20), counts = sample(true, 1 << 20);
    for (const Case &k : cases()) {
        SCOPED_TRACE(k.name);
        const std::vector<double> &large = k.counts ? counts : values;
        std::fflush(nullptr);
        EXPECT_EXIT(run_child(k, large), ::testing::ExitedWithCode(0), expected);
    }
}
