// The fuzzers' reading of their bytes as the arguments of a call, front to
// back: a selector byte, then coded values (parameters first, the sample
// last).  A value's first byte t says how it is coded:
//   t <  32   one of the hostile values below (t mod their number),
//   t < 128   the whole number t - 64,
//   t < 240   the next two bytes as a 16-bit fraction times 2^((t - 128) / 2 - 28),
//             negative for an odd t,
//   t >= 240  the next eight bytes as the bits of a double.
// Bytes that run out read as 0.  fuzz/make_corpus.py writes the seed inputs
// in the same code.
#ifndef VELMORA_FUZZ_INPUT_H
#define VELMORA_FUZZ_INPUT_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace vfuzz {

constexpr double kHostile[] = {
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    0.0,
    -0.0,
    1.0,
    -1.0,
    0.5,
    2.0,
    std::numeric_limits<double>::min(),         // smallest normal
    std::numeric_limits<double>::denorm_min(),  // smallest subnormal
    4e-309,                                     // a subnormal whose reciprocal overflows
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    std::numeric_limits<double>::epsilon(),
    9007199254740992.0,  // 2^53
    9007199254740994.0,
    1e-300,
    1e300,
    2147483647.0,
    2147483648.0,
    -2147483649.0,
    3.141592653589793,
    6.283185307179586,
    1e-8,
    1e8,
    3.4028234663852886e38,  // the largest float
    0.1,
    0.9999999999999999,
    1.0000000000000002,
    100.0,
    1e-17,
};
constexpr std::size_t kHostileCount = sizeof kHostile / sizeof kHostile[0];

class Input {
public:
    Input(const std::uint8_t *data, std::size_t size) : p_(data), end_(data + size) {}

    bool empty() const { return p_ == end_; }

    std::uint8_t byte() { return p_ == end_ ? 0 : *p_++; }

    // One of count choices (count > 0).
    unsigned choice(unsigned count) { return byte() % count; }

    double value() {
        const unsigned t = byte();
        if (t < 32) return kHostile[t % kHostileCount];
        if (t < 128) return static_cast<double>(static_cast<int>(t) - 64);
        if (t < 240) {
            const unsigned hi = byte(), lo = byte();
            const double f = ((hi << 8) | lo) / 65536.0;
            const double v = std::ldexp(f, static_cast<int>((t - 128) / 2) - 28);
            return (t & 1) ? -v : v;
        }
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | byte();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // A whole number: the value, clamped into [lo, hi] (NaN gives lo).
    int integer(int lo, int hi) {
        const double v = value();
        if (!(v >= lo)) return lo;
        if (v > hi) return hi;
        return static_cast<int>(v);
    }

    // The values left, at most max of them.
    std::vector<double> rest(std::size_t max) {
        std::vector<double> v;
        while (!empty() && v.size() < max) v.push_back(value());
        return v;
    }

private:
    const std::uint8_t *p_, *end_;
};

}  // namespace vfuzz

#endif
