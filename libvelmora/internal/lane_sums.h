// Sums over a sample in four interleaved lanes, for the passes that the
// iterative fits make over their data.
//
// Lane j of a sum takes the terms at positions i = j (mod 4), in order; the
// sum is (lane 0 + lane 1) + (lane 2 + lane 3).  The same assignment holds
// whatever width the code runs in: four lanes in one AVX2 register, two
// registers of two (the SSE2 baseline of x86-64), or four scalars.  Every
// term is formed by the same IEEE operations in every width (no fused
// multiply-add, no reassociation), so all widths give the same bits; the
// widest the processor supports is chosen at run time.
//
// lane_exp, lane_log and lane_sincos are the exponential, logarithm, sine
// and cosine the passes use: plain arithmetic that runs in every width,
// within about one unit in the last place of std::exp, std::log, std::sin
// and std::cos.
#ifndef VELMORA_INTERNAL_LANE_SUMS_H
#define VELMORA_INTERNAL_LANE_SUMS_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#define VELMORA_LANES_INLINE __attribute__((always_inline)) inline
#define VELMORA_LANES_AVX2 __attribute__((target("avx2")))

namespace velmora {

constexpr int kLanes = 4;

// W doubles side by side (W = 1, 2 or 4), and integer vectors of their bits.
template <int W>
struct Lanes {
    typedef double D __attribute__((vector_size(8 * W)));
    typedef std::int64_t I __attribute__((vector_size(8 * W)));
    typedef std::uint64_t U __attribute__((vector_size(8 * W)));
};

template <class D>
VELMORA_LANES_INLINE D lanes_splat(double v) {
    return D{} + v;
}

template <class D>
VELMORA_LANES_INLINE D lanes_load(const double *p) {
    D v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// |x|, and |x| with the sign of s: bit operations, exact for every value.
template <int W>
VELMORA_LANES_INLINE typename Lanes<W>::D lanes_abs(typename Lanes<W>::D x) {
    typedef typename Lanes<W>::U U;
    const U sign = U{} + 0x8000000000000000ull;
    return (typename Lanes<W>::D)((U)x & ~sign);
}
template <int W>
VELMORA_LANES_INLINE typename Lanes<W>::D lanes_with_sign_of(typename Lanes<W>::D magnitude,
                                                            typename Lanes<W>::D s) {
    typedef typename Lanes<W>::U U;
    const U sign = U{} + 0x8000000000000000ull;
    return (typename Lanes<W>::D)(((U)magnitude & ~sign) | ((U)s & sign));
}

// c[0] + x (c[1] + x (c[2] + ... + x c[N-1])), by Horner's rule.
template <class D, std::size_t N>
VELMORA_LANES_INLINE D lanes_horner(D x, const double (&c)[N]) {
    D p = lanes_splat<D>(c[N - 1]);
#pragma GCC unroll 32
    for (std::size_t k = 1; k < N; ++k) p = p * x + c[N - 1 - k];
    return p;
}

// The coefficients of the polynomials below: 1/k! for k = 0 .. 13; 1/3,
// 1/5, ..., 1/21; (-1)^k / (2k + 3)! for k = 0 .. 7; (-1)^(k+1) / (2k + 2)!
// for k = 0 .. 8.
constexpr double kExpTaylor[] = {1.0,
                                 1.0,
                                 0.5,
                                 0x1.5555555555555p-3,
                                 0x1.5555555555555p-5,
                                 0x1.1111111111111p-7,
                                 0x1.6c16c16c16c17p-10,
                                 0x1.a01a01a01a01ap-13,
                                 0x1.a01a01a01a01ap-16,
                                 0x1.71de3a556c734p-19,
                                 0x1.27e4fb7789f5cp-22,
                                 0x1.ae64567f544e4p-26,
                                 0x1.1eed8eff8d898p-29,
                                 0x1.6124613a86d09p-33};
constexpr double kAtanhSeries[] = {0x1.5555555555555p-2, 0x1.999999999999ap-3, 0x1.2492492492492p-3,
                                   0x1.c71c71c71c71cp-4, 0x1.745d1745d1746p-4, 0x1.3b13b13b13b14p-4,
                                   0x1.1111111111111p-4, 0x1.e1e1e1e1e1e1ep-5, 0x1.af286bca1af28p-5,
                                   0x1.8618618618618p-5};
constexpr double kSinTaylor[] = {-0x1.5555555555555p-3, 0x1.1111111111111p-7,  -0x1.a01a01a01a01ap-13,
                                 0x1.71de3a556c734p-19, -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33,
                                 -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49};
constexpr double kCosTaylor[] = {-0.5,
                                 0x1.5555555555555p-5,
                                 -0x1.6c16c16c16c17p-10,
                                 0x1.a01a01a01a01ap-16,
                                 -0x1.27e4fb7789f5cp-22,
                                 0x1.1eed8eff8d898p-29,
                                 -0x1.93974a8c07c9dp-37,
                                 0x1.ae7f3e733b81fp-45,
                                 -0x1.6827863b97d97p-53};

// e^x.  x = k ln 2 + r with k whole and |r| <= ln 2 / 2 (Cody and Waite's
// two-part ln 2, whose leading part has 33 bits, so that k times it is exact
// for every k that occurs); e^r by its Taylor polynomial to degree 13, whose
// remainder is below 2^-57 there; then two exact scalings by powers of two,
// the second of which rounds a result below the normal range once.
// Arguments below -746 give 0, above 710 infinity; a NaN stays NaN.
template <int W>
VELMORA_LANES_INLINE typename Lanes<W>::D lane_exp(typename Lanes<W>::D x) {
    typedef typename Lanes<W>::D D;
    typedef typename Lanes<W>::U U;
    x = x < -746.0 ? lanes_splat<D>(-746.0) : x;
    x = x > 710.0 ? lanes_splat<D>(710.0) : x;
    // Adding 1.5 * 2^52 rounds x / ln 2 to a whole number k, which the
    // low bits of the sum then hold.
    // (The integer work is in unsigned lanes, modulo 2^64, so that the
    // garbage a NaN leaves there is defined as well.)
    const D shift = lanes_splat<D>(0x1.8p52);
    D kd = x * 0x1.71547652b82fep+0 + shift;
    const U k = (U)kd - (U)shift;
    kd = kd - shift;
    const D r = (x - kd * 0x1.62e42fee00000p-1) - kd * 0x1.a39ef35793c76p-33;
    const D p = lanes_horner(r, kExpTaylor);
    // 2^k as 2^k1 2^k2, k1 = floor(k/2), both factors normal for every k of
    // the clamped range.  (k + 2048 >= 0 there, so that k1 + 1024 comes from
    // a logical shift, which every width has.)
    const U k1_plus_1024 = (k + 2048) >> 1;
    const D s1 = (D)((k1_plus_1024 - 1) << 52), s2 = (D)((k - k1_plus_1024 + 2047) << 52);
    return p * s1 * s2;
}

// ln x.  x = 2^e m with sqrt(1/2) <= m < sqrt(2) (below the normal range
// after a scaling by 2^52); ln m = 2 atanh(s) with s = (m - 1)/(m + 1),
// |s| <= 0.1716, by its series to the term in s^21, whose remainder is below
// 2^-60 of the result; then e ln 2 in the two parts of lane_exp.  0 gives
// -infinity, infinity itself, a negative x or a NaN gives NaN.
template <int W>
VELMORA_LANES_INLINE typename Lanes<W>::D lane_log(typename Lanes<W>::D x) {
    typedef typename Lanes<W>::D D;
    typedef typename Lanes<W>::I I;
    typedef typename Lanes<W>::U U;
    const I tiny = x < 0x1p-1022;
    const D y = tiny ? x * 0x1p52 : x;
    const U bits = (U)y;
    // e = floor(log2(y / sqrt(1/2))) from the exponent field, by a logical
    // shift of the bits moved up by 2^63.
    // (All modulo 2^64, in unsigned lanes.)
    const U e = ((bits + 0x8000000000000000ull - 0x3fe6a09e667f3bcdull) >> 52) - 2048;
    const D m = (D)(bits - (e << 52));
    // e as a double, exactly: 1.5 * 2^52 + e has e in its low bits.
    const D ed = ((D)(e + 0x4338000000000000ull) - 0x1.8p52) - (tiny ? lanes_splat<D>(52.0) : lanes_splat<D>(0.0));
    const D sd = (m - 1.0) / (m + 1.0);
    const D z = sd * sd;
    const D p = lanes_horner(z, kAtanhSeries);
    const D two_s = sd + sd;
    const D lo = ed * 0x1.a39ef35793c76p-33 + (two_s * z) * p;
    const D hi = ed * 0x1.62e42fee00000p-1 + two_s;
    D r = hi + lo;
    r = x > 0.0 ? r : (x == 0.0 ? lanes_splat<D>(-INFINITY) : lanes_splat<D>(NAN));
    return x == INFINITY ? lanes_splat<D>(INFINITY) : r;
}

// sin x and cos x.  x = q pi/2 + r with q whole and |r| <= pi/4 (pi/2 in
// three parts, the first two of 33 bits, so that q times them is exact for
// |q| < 2^20); sin r and cos r by their Taylor polynomials to degrees 17 and
// 18, whose remainders are below 2^-60 there; then the quadrant q mod 4.
// Lanes with |x| above kLaneSinCosLimit (or x not finite) take the values of
// std::sin and std::cos instead, element by element, so that they too are
// the same in every width.
constexpr double kLaneSinCosLimit = 1e5;

template <int W>
VELMORA_LANES_INLINE void lane_sincos(typename Lanes<W>::D x, typename Lanes<W>::D *sin_x,
                                      typename Lanes<W>::D *cos_x) {
    typedef typename Lanes<W>::D D;
    typedef typename Lanes<W>::I I;
    typedef typename Lanes<W>::U U;
    const D shift = lanes_splat<D>(0x1.8p52);
    D qd = x * 0x1.45f306dc9c883p-1 + shift;  // x 2/pi, rounded to a whole number
    const U q = (U)qd - (U)shift;               // modulo 2^64, as in lane_exp
    qd = qd - shift;
    const D r = ((x - qd * 0x1.921fb54400000p+0) - qd * 0x1.0b4611a600000p-34) - qd * 0x1.3198a2e037073p-69;
    const D z = r * r;
    const D ps = lanes_horner(z, kSinTaylor);
    const D s = r + (r * z) * ps;
    const D pc = lanes_horner(z, kCosTaylor);
    const D c = 1.0 + z * pc;
    // Odd quadrants swap the two; the signs follow bits 1 of q and of q + 1.
    const I odd = (q & 1) != 0;
    D sx = odd ? c : s, cx = odd ? s : c;
    sx = (D)((U)sx ^ ((q & 2) << 62));
    cx = (D)((U)cx ^ (((q + 1) & 2) << 62));
    const I outside = !(lanes_abs<W>(x) <= kLaneSinCosLimit);
    for (int j = 0; j < W; ++j)
        if (outside[j]) {
            sx[j] = std::sin(x[j]);
            cx[j] = std::cos(x[j]);
        }
    *sin_x = sx;
    *cos_x = cx;
}

// The N sums over positions 0 .. n - 1 of the terms that term(v, t) writes
// to t[0 .. N-1] for the values v = x[i .. i + W - 1], in the four lanes
// above; the sums go to out[0 .. N-1].  term works lane by lane, so that
// the values past the end, which fill the last group, are never summed.
template <int W, int N, class Term>
VELMORA_LANES_INLINE void lane_sums(const double *x, std::size_t n, const Term &term, double *out) {
    typedef typename Lanes<W>::D D;
    constexpr int G = kLanes / W;
    // (The loops over k and g are unrolled, so that the accumulators stay
    // in registers.)
    D acc[N][G];
#pragma GCC unroll 8
    for (int k = 0; k < N; ++k)
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) acc[k][g] = D{};
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes)
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) {
            D t[N];
            term(lanes_load<D>(x + i + g * W), t);
#pragma GCC unroll 8
            for (int k = 0; k < N; ++k) acc[k][g] += t[k];
        }
    if (i < n) {
        double last[kLanes], index[kLanes];
        for (int j = 0; j < kLanes; ++j) {
            last[j] = i + j < n ? x[i + j] : x[i];
            index[j] = j;
        }
        const double present = static_cast<double>(n - i);
        for (int g = 0; g < G; ++g) {
            D t[N];
            term(lanes_load<D>(last + g * W), t);
            const D lane = lanes_load<D>(index + g * W);
            for (int k = 0; k < N; ++k) acc[k][g] = lane < present ? acc[k][g] + t[k] : acc[k][g];
        }
    }
    for (int k = 0; k < N; ++k) {
        double lane[kLanes];
        for (int g = 0; g < G; ++g) std::memcpy(lane + g * W, &acc[k][g], sizeof acc[k][g]);
        out[k] = (lane[0] + lane[1]) + (lane[2] + lane[3]);
    }
}

// Whether this processor runs the four-lane code.
inline bool four_lanes_supported() { return __builtin_cpu_supports("avx2"); }

// y[i] = ln y[i] for i < n: groups of W, then what is left one by one
// (which gives the same bits).
template <int W>
VELMORA_LANES_INLINE void lane_logs(double *y, std::size_t n) {
    typedef typename Lanes<W>::D D;
    std::size_t i = 0;
    for (; i + W <= n; i += W) {
        const D v = lane_log<W>(lanes_load<D>(y + i));
        std::memcpy(y + i, &v, sizeof v);
    }
    for (; i < n; ++i) y[i] = lane_log<1>(typename Lanes<1>::D{y[i]})[0];
}

// Kernel::run<W>(args...) compiled for each width, and the choice among
// them: width 1, 2 or 4 (4 only where four_lanes_supported()), or, for width
// 0, the widest this processor runs.
template <class Kernel, class... Args>
VELMORA_LANES_AVX2 void run_in_four_lanes(Args... args) {
    Kernel::template run<4>(args...);
}
template <class Kernel, class... Args>
void run_in_two_lanes(Args... args) {
    Kernel::template run<2>(args...);
}
template <class Kernel, class... Args>
void run_in_one_lane(Args... args) {
    Kernel::template run<1>(args...);
}
template <class Kernel, class... Args>
void run_in_lanes(int width, Args... args) {
    if (width == 0) width = four_lanes_supported() ? 4 : 2;
    if (width == 4)
        run_in_four_lanes<Kernel>(args...);
    else if (width == 2)
        run_in_two_lanes<Kernel>(args...);
    else
        run_in_one_lane<Kernel>(args...);
}

template <int N, template <int> class Terms>
struct SumsKernel {
    template <int W, class Params>
    static VELMORA_LANES_INLINE void run(const double *x, std::size_t n, Params params, double *out) {
        lane_sums<W, N>(x, n, Terms<W>{params}, out);
    }
};
struct LogsKernel {
    template <int W>
    static VELMORA_LANES_INLINE void run(double *y, std::size_t n) {
        lane_logs<W>(y, n);
    }
};

// lane_sums with the terms Terms<W>{params}, in the given width.
template <int N, template <int> class Terms, class Params>
void lane_sums_in_width(int width, const double *x, std::size_t n, const Params &params, double *out) {
    run_in_lanes<SumsKernel<N, Terms>>(width, x, n, params, out);
}

// lane_logs in the given width.
inline void lane_logs_in_width(int width, double *y, std::size_t n) { run_in_lanes<LogsKernel>(width, y, n); }

}  // namespace velmora

#endif
