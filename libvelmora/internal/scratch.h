// Scratch arrays taken from the heap for the length of one call and released
// on every path out of it.
//
// A failed allocation must not end the host process: no routine can go on
// without its working storage, so the allocation writes one message line and
// throws AllocationFailure.  The exception never leaves the library: every
// exported function that can allocate is a function-try-block ending in
// VELMORA_ALLOCATION_GUARD(failure value), which returns the function's
// failure value instead, and on the way out every scratch array already taken
// is released by its destructor.
#ifndef VELMORA_INTERNAL_SCRATCH_H
#define VELMORA_INTERNAL_SCRATCH_H

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "console.h"

namespace velmora {

// What a failed scratch allocation throws, after its message line.
struct AllocationFailure {};

[[noreturn]] inline void out_of_memory(std::size_t bytes) {
    velmora::err_printf(
        "\n velmora: out of memory (a scratch array of %zu bytes could not be allocated); the call returns "
        "its failure value \n",
        bytes);
    throw AllocationFailure();
}

inline void *checked_malloc(std::size_t count, std::size_t size) {
    if (count == 0) count = 1;  // never ask malloc for 0 bytes
    if (count > static_cast<std::size_t>(-1) / size) out_of_memory(static_cast<std::size_t>(-1));
    void *p = std::malloc(count * size);
    if (p == nullptr) out_of_memory(count * size);
    return p;
}

// An owning array of n trivially copyable elements (not initialised).
template <class T>
class Scratch {
public:
    explicit Scratch(std::size_t n) : p_(static_cast<T *>(checked_malloc(n, sizeof(T)))), n_(n) {}
    ~Scratch() { std::free(p_); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    Scratch(Scratch &&o) noexcept : p_(o.p_), n_(o.n_) { o.p_ = nullptr; o.n_ = 0; }

    T *get() { return p_; }
    const T *get() const { return p_; }
    std::size_t size() const { return n_; }
    T &operator[](std::size_t i) { return p_[i]; }
    const T &operator[](std::size_t i) const { return p_[i]; }

private:
    T *p_;
    std::size_t n_;
};

}  // namespace velmora

// The handler that closes the function-try-block of an exported function
// that can allocate:
//     double X_fit(...) try {
//         ...
//     }
//     VELMORA_ALLOCATION_GUARD(velmora::kInvalidDataResult)
// A failed allocation anywhere below it ends the call with `result` (nothing
// for a function without a result).
#define VELMORA_ALLOCATION_GUARD(result)          \
    catch (const velmora::AllocationFailure &) { \
        return result;                           \
    }

#endif
