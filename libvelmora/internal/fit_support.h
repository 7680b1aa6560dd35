// Small pieces every family module's fits share.
#ifndef VELMORA_INTERNAL_FIT_SUPPORT_H
#define VELMORA_INTERNAL_FIT_SUPPORT_H

#include <cmath>
#include <cstdio>
#include <limits>

#include "console.h"
#include "numeric_support.h"
#include "trace.h"

namespace velmora {

// The value a fit returns when its data are invalid.
constexpr double kInvalidDataResult = -1.0;

// Writes a fit's invalid-data message (a fixed text, written unformatted and
// not flushed) to the standard error stream and returns the fit's error value.
inline double report_invalid_data(const char *message, double result = kInvalidDataResult) {
    velmora::err_puts(message);
    return result;
}

// The value a fit returns for a sample it cannot fit -- estimates that are
// not finite (or a stand-in for an infinite one), or a log-likelihood that is
// NaN or +infinity at the estimates: NaN, which no chi-square takes.  The
// estimates are stored as computed, *logL is left as it was.
constexpr double kUnfittedResult = std::numeric_limits<double>::quiet_NaN();

// The one line (on the standard error stream, not flushed) of a fit whose
// estimates are not finite; returns kUnfittedResult.
inline double report_unfitted(const char *fit) {
    velmora::err_printf("\n ERROR: %s(): the sample has no finite estimates \n", fit);
    return kUnfittedResult;
}

// The one line of a fit whose log-likelihood at the estimates is NaN or
// +infinity; returns kUnfittedResult.
inline double report_unfitted_logL(const char *fit, double logL) {
    velmora::err_printf("\n ERROR: %s(): the log-likelihood at the estimates is %s \n", fit,
                 std::isnan(logL) ? "not a number" : "+infinity");
    return kUnfittedResult;
}

// A log-likelihood that stands as an answer: finite, or -infinity (a datum
// where the fitted density is 0, which is the sample's true likelihood).
inline bool usable_logL(double logL) { return !std::isnan(logL) && logL != std::numeric_limits<double>::infinity(); }

// The two sums of a fit on the support x >= 0, formed in one pass in the
// sample's order: the sum of term(x) (x itself, or x^2 for the chi family)
// and the sum of ln x over the values that are not exactly 0 -- zeros are
// accepted, left out of the logarithms and still counted.
struct NonNegativeSums {
    double sum = 0.0, log_sum = 0.0;
};

// Returns false at the first negative value (a NaN is not negative).
template <class Term>
bool nonnegative_sums(const double *data, int num, Term term, NonNegativeSums *out) {
    NonNegativeSums s;
    for (int i = 0; i < num; ++i) {
        const double x = data[i];
        if (x < 0) return false;
        s.sum += term(x);
        if (x != 0) s.log_sum += std::log(x);
    }
    *out = s;
    return true;
}

inline bool nonnegative_sums(const double *data, int num, NonNegativeSums *out) {
    return nonnegative_sums(data, num, [](double x) { return x; }, out);
}

}  // namespace velmora

#endif
