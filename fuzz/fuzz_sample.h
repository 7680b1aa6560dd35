// A sample for one fuzzed call: the values the input has left, held in an
// array of exactly their number (so that AddressSanitizer sees any read past
// it), and checked to be unchanged when the call is over.
#ifndef VELMORA_FUZZ_SAMPLE_H
#define VELMORA_FUZZ_SAMPLE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_input.h"

namespace vfuzz {

// At most this many values: every call stays fast.
constexpr std::size_t kMaxSample = 2048;

class Sample {
public:
    explicit Sample(Input &in) : Sample(in.rest(kMaxSample)) {}
    explicit Sample(const std::vector<double> &v)
        : n_(v.size()), data_(new double[n_ ? n_ : 1]), copy_(v) {
        if (n_) std::memcpy(data_.get(), v.data(), n_ * sizeof(double));
    }
    ~Sample() {
        if (n_ && std::memcmp(data_.get(), copy_.data(), n_ * sizeof(double)) != 0) {
            std::fputs("a call changed its sample\n", stderr);
            std::abort();
        }
    }
    Sample(const Sample &) = delete;
    Sample &operator=(const Sample &) = delete;

    const double *data() const { return data_.get(); }
    int num() const { return static_cast<int>(n_); }
    double operator[](std::size_t i) const { return data_[i]; }

private:
    std::size_t n_;
    std::unique_ptr<double[]> data_;
    std::vector<double> copy_;
};

// The sample split in two arrays of one length: bin positions and counts (or
// data and weights).
struct Halves {
    explicit Halves(Input &in) : Halves(in.rest(kMaxSample)) {}
    explicit Halves(const std::vector<double> &v)
        : first(std::vector<double>(v.begin(), v.begin() + v.size() / 2)),
          second(std::vector<double>(v.begin() + v.size() / 2, v.begin() + v.size() / 2 * 2)) {}
    Sample first, second;
};

}  // namespace vfuzz

#endif
