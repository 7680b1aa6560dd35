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
// lane_exp and lane_sincos are the exponential, sine and cosine the terms
// use: plain arithmetic that runs in every width, within about one unit in
// the last place of std::exp, std::sin and std::cos.
#ifndef VELMORA_INTERNAL_LANE_SUMS_H
#define VELMORA_INTERNAL_LANE_SUMS_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The vectors of four doubles never cross a call boundary that is not
// inlined, so the note about their calling convention does not apply, here
// or in the terms that the modules which include this header write.
#pragma GCC diagnostic ignored "-Wpsabi"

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

// e^x.  x = k ln 2 + r with k whole and |r| <= ln 2 / 2 (Cody and Waite's
// two-part ln 2, whose leading part has 33 bits, so that k times it is exact
// for every k that occurs); e^r by its Taylor polynomial to degree 13, whose
// remainder is below 2^-57 there; then two exact scalings by powers of two,
// the second of which rounds a result below the normal range once.
// Arguments below -746 give 0, above 710 infinity; a NaN stays NaN.
template <int W>
VELMORA_LANES_INLINE typename Lanes<W>::D lane_exp(typename Lanes<W>::D x) {
    typedef typename Lanes<W>::D D;
    typedef typename Lanes<W>::I I;
    typedef typename Lanes<W>::U U;
    x = x < -746.0 ? lanes_splat<D>(-746.0) : x;
    x = x > 710.0 ? lanes_splat<D>(710.0) : x;
    // Adding 1.5 * 2^52 rounds x / ln 2 to a whole number k, which the
    // low bits of the sum then hold.
    const D shift = lanes_splat<D>(0x1.8p52);
    D kd = x * 0x1.71547652b82fep+0 + shift;
    const I k = (I)kd - (I)shift;
    kd = kd - shift;
    const D r = (x - kd * 0x1.62e42fee00000p-1) - kd * 0x1.a39ef35793c76p-33;
    D p = lanes_splat<D>(0x1.6124613a86d09p-33);  // 1/13!
    p = p * r + 0x1.1eed8eff8d898p-29;             // 1/12!
    p = p * r + 0x1.ae64567f544e4p-26;
    p = p * r + 0x1.27e4fb7789f5cp-22;
    p = p * r + 0x1.71de3a556c734p-19;
    p = p * r + 0x1.a01a01a01a01ap-16;
    p = p * r + 0x1.a01a01a01a01ap-13;
    p = p * r + 0x1.6c16c16c16c17p-10;
    p = p * r + 0x1.1111111111111p-7;
    p = p * r + 0x1.5555555555555p-5;
    p = p * r + 0x1.5555555555555p-3;  // 1/3!
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    // 2^k as 2^k1 2^k2, both factors normal for every k of the clamped range.
    const I k1 = k >> 1, k2 = k - k1;
    const D s1 = (D)((U)(k1 + 1023) << 52), s2 = (D)((U)(k2 + 1023) << 52);
    return p * s1 * s2;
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
    const I q = (I)qd - (I)shift;
    qd = qd - shift;
    const D r = ((x - qd * 0x1.921fb54400000p+0) - qd * 0x1.0b4611a600000p-34) - qd * 0x1.3198a2e037073p-69;
    const D z = r * r;
    D ps = lanes_splat<D>(0x1.952c77030ad4ap-49);  // 1/17!
    ps = ps * z - 0x1.ae7f3e733b81fp-41;            // 1/15!
    ps = ps * z + 0x1.6124613a86d09p-33;
    ps = ps * z - 0x1.ae64567f544e4p-26;
    ps = ps * z + 0x1.71de3a556c734p-19;
    ps = ps * z - 0x1.a01a01a01a01ap-13;
    ps = ps * z + 0x1.1111111111111p-7;
    ps = ps * z - 0x1.5555555555555p-3;  // 1/3!
    const D s = r + (r * z) * ps;
    D pc = lanes_splat<D>(-0x1.6827863b97d97p-53);  // -1/18!
    pc = pc * z + 0x1.ae7f3e733b81fp-45;             // 1/16!
    pc = pc * z - 0x1.93974a8c07c9dp-37;
    pc = pc * z + 0x1.1eed8eff8d898p-29;
    pc = pc * z - 0x1.27e4fb7789f5cp-22;
    pc = pc * z + 0x1.a01a01a01a01ap-16;
    pc = pc * z - 0x1.6c16c16c16c17p-10;
    pc = pc * z + 0x1.5555555555555p-5;  // 1/4!
    pc = pc * z - 0.5;
    const D c = 1.0 + z * pc;
    // Odd quadrants swap the two; the signs follow bits 1 of q and of q + 1.
    const I odd = (q & 1) != 0;
    D sx = odd ? c : s, cx = odd ? s : c;
    sx = (D)((U)sx ^ ((U)(q & 2) << 62));
    cx = (D)((U)cx ^ ((U)((q + 1) & 2) << 62));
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
    D acc[N][G];
    for (int k = 0; k < N; ++k)
        for (int g = 0; g < G; ++g) acc[k][g] = D{};
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (int g = 0; g < G; ++g) {
            D t[N];
            term(lanes_load<D>(x + i + g * W), t);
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

}  // namespace velmora

#endif
