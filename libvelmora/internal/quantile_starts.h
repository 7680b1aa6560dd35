// Starting values from sample quantiles for the Newton-Raphson fits of the
// Cauchy and Weibull families.  Each gathers only the few order statistics
// it needs instead of sorting the whole sample; the values are those that
// a sorted copy holds at the same positions.
#ifndef VELMORA_INTERNAL_QUANTILE_STARTS_H
#define VELMORA_INTERNAL_QUANTILE_STARTS_H

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "sorting.h"

namespace velmora {

// A starting point (params[0], params[1]) of a two-parameter fit.
struct QuantileStart {
    double first, second;
};

// Cauchy location and scale from num >= 2 data: the sorted value at
// (num + 1)/2, and half the distance between the sorted values at
// floor(0.75 num) and floor(0.25 num).  For num >= 2 the three positions are
// ascending and below num.
inline QuantileStart cauchy_quantile_start(const double *data, int num) {
    const std::size_t ranks[3] = {static_cast<std::size_t>(static_cast<int>(0.25 * num)),
                                  static_cast<std::size_t>((static_cast<std::int64_t>(num) + 1) / 2),
                                  static_cast<std::size_t>(static_cast<int>(0.75 * num))};
    double at[3];
    order_statistics(data, static_cast<std::size_t>(num), ranks, 3, at);
    return {at[1], (at[2] - at[0]) / 2.0};
}

// Weibull scale and shape from n >= 1 values: the 63.2 % quantile (1 - 1/e
// to nine decimals) estimates the scale lambda, the sorted value at
// floor(0.632120559 n); the median m, the sorted value at floor(0.5 n),
// gives the shape from ln(m/lambda) = ln(ln 2)/k.
// The two positions, {median, scale quantile}, and the start from the sorted
// values there; for a fit that selects them together with other order
// statistics.
inline void weibull_start_ranks(int n, std::size_t *ranks) {
    constexpr double kScaleQuantile = 0.632120559;
    const double nn = static_cast<double>(n);
    ranks[0] = static_cast<std::size_t>(static_cast<int>(std::floor(nn * 0.5)));
    ranks[1] = static_cast<std::size_t>(static_cast<int>(std::floor(nn * kScaleQuantile)));
}
inline QuantileStart weibull_start_from(const double *at) {
    constexpr double kLogLog2 = -0.36651292058166435;
    const double b0 = at[1];
    return {b0, kLogLog2 / std::log(at[0] / b0)};
}
inline QuantileStart weibull_quantile_start(const double *x, int n) {
    std::size_t ranks[2];
    weibull_start_ranks(n, ranks);
    double at[2];
    order_statistics(x, static_cast<std::size_t>(n), ranks, 2, at);
    return weibull_start_from(at);
}

}  // namespace velmora

#endif
