// Samples for the benchmarks, drawn once per size with a fixed seed.
#ifndef VELMORA_BENCH_DATA_H
#define VELMORA_BENCH_DATA_H

#include <gsl/gsl_rng.h>

#include <cstring>
#include <map>
#include <vector>

namespace vbench {

// n variates of dev(b, c), the same for every call with the same arguments.
inline const std::vector<double> &sample(double (*dev)(double, double, const gsl_rng *), double b, double c,
                                         long n) {
    static std::map<std::vector<double>, std::vector<double>> cache;
    double fn;
    static_assert(sizeof fn == sizeof dev, "a function pointer fits in a double");
    std::memcpy(&fn, &dev, sizeof fn);
    std::vector<double> key = {fn, b, c, static_cast<double>(n)};
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    gsl_rng *r = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(r, 20261220);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double &x : v) x = dev(b, c, r);
    gsl_rng_free(r);
    return cache.emplace(key, std::move(v)).first->second;
}

}  // namespace vbench

#endif
