// Scratch arrays taken from the heap for the length of one call and released
// on every path out of it.  A failed allocation stops the process with a clear
// message: no routine can go on without its working storage, and nothing
// undefined may follow.
#ifndef VELMORA_INTERNAL_SCRATCH_H
#define VELMORA_INTERNAL_SCRATCH_H

#include <cstddef>
#include <cstdlib>
#include <cstdio>

#include "console.h"

namespace velmora {

[[noreturn]] inline void out_of_memory(std::size_t bytes) {
    velmora::err_printf("\n velmora: out of memory (a scratch array of %zu bytes could not be allocated)\n", bytes);
    velmora::flush_all();
    std::abort();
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

#endif
