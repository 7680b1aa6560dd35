#!/usr/bin/env python3
"""Times velmora's standard fits against SciPy doing the same work, in one run.

For each family and sample size both sides fit the sample, compute its
log-likelihood, and compute the chi-square over equal-count bins (floor(sqrt(n))
bins, edges at the sorted sample's values). velmora is called through ctypes on
the same array. Run with Debian's python3 (python3-scipy):

    /usr/bin/python3 bench/compare_scipy.py build/lib/libvelmora.so [sizes...]
"""
import ctypes
import math
import sys
import time

import numpy as np
from scipy import stats

FAMILIES = {
    # name: (velmora fit, SciPy distribution, SciPy fit keywords, generator)
    "exponential": ("exp_fit", stats.expon, {"floc": 0}, lambda g, n: g.exponential(2.0, n)),
    "gamma": ("gamma_fit", stats.gamma, {"floc": 0}, lambda g, n: g.gamma(2.5, 1.5, n)),
    "weibull": ("weibull_fit", stats.weibull_min, {"floc": 0}, lambda g, n: g.weibull(1.7, n) * 2.0),
    "cauchy": ("cauchy_fit", stats.cauchy, {}, lambda g, n: g.standard_cauchy(n) * 0.5 + 1.0),
    "normal": ("normal_fit", stats.norm, {}, lambda g, n: g.normal(1.0, 2.0, n)),
    "vonmises": ("vonmises_fit", stats.vonmises, {"fscale": 1}, lambda g, n: np.mod(g.vonmises(1.0, 2.0, n), 2 * np.pi)),
}


def scipy_work(dist, kw, x):
    params = dist.fit(x, **kw)
    frozen = dist(*params)
    logl = float(np.sum(frozen.logpdf(x)))
    s = np.sort(x)
    n = int(math.floor(math.sqrt(len(s))))
    edges = np.append(s[0 : n * (n - 1) + 1 : n], s[-1])
    observed = np.full(n, float(n))
    observed[-1] = len(s) - n * (n - 1)
    expected = len(s) * np.diff(frozen.cdf(edges))
    ok = expected != 0
    chi = float(np.sum((observed[ok] - expected[ok]) ** 2 / expected[ok])) / n
    return params, logl, chi


def best_of(fn, repeat):
    fn()  # warm-up: first-touch page faults and clock ramp-up are not the work
    best = float("inf")
    for _ in range(repeat):
        t0 = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t0)
    return best * 1e3


def main():
    lib = ctypes.CDLL(sys.argv[1] if len(sys.argv) > 1 else "build/lib/libvelmora.so")
    sizes = [int(a) for a in sys.argv[2:]] or [10**6]
    g = np.random.default_rng(20261220)
    print(f"{'family':<12} {'n':>9} {'velmora ms':>11} {'SciPy ms':>9} {'speed-up':>9}")
    dp = ctypes.POINTER(ctypes.c_double)
    for name, (fit_name, dist, kw, gen) in FAMILIES.items():
        try:
            fit = getattr(lib, fit_name)
        except AttributeError:
            continue
        fit.restype = ctypes.c_double
        fit.argtypes = [dp, ctypes.c_int, dp, dp, dp]
        for n in sizes:
            x = np.ascontiguousarray(gen(g, n), dtype=np.float64)
            b, c, logl = ctypes.c_double(0), ctypes.c_double(0), ctypes.c_double(0)
            ptr = x.ctypes.data_as(dp)
            ours = best_of(lambda: fit(ptr, n, ctypes.byref(b), ctypes.byref(c), ctypes.byref(logl)), 10)
            theirs = best_of(lambda: scipy_work(dist, kw, x), 3)
            print(f"{name:<12} {n:>9} {ours:>11.2f} {theirs:>9.2f} {theirs / ours:>8.1f}x")


if __name__ == "__main__":
    main()
