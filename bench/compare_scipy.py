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
import os
import sys
import time

import numpy as np
from scipy import stats

FAMILIES = {
    # name: (velmora fit, SciPy distribution, SciPy fit keywords, generator)
    "exponential": ("exp_fit", stats.expon, {"floc": 0}, lambda g, n: g.exponential(2.0, n)),
    "gamma": ("gamma_fit", stats.gamma, {"floc": 0}, lambda g, n: g.gamma(2.5, 1.5, n)),
    "invgamma": ("invgamma_fit", stats.invgamma, {"floc": 0}, lambda g, n: 2.0 / g.gamma(3.0, 1.0, n)),
    "weibull": ("weibull_fit", stats.weibull_min, {"floc": 0}, lambda g, n: g.weibull(1.7, n) * 2.0),
    "cauchy": ("cauchy_fit", stats.cauchy, {}, lambda g, n: g.standard_cauchy(n) * 0.5 + 1.0),
    "normal": ("normal_fit", stats.norm, {}, lambda g, n: g.normal(1.0, 2.0, n)),
    "rayleigh": ("rayleigh_fit", stats.rayleigh, {"floc": 0}, lambda g, n: g.rayleigh(2.0, n)),
    "maxwell": ("maxwell_fit", stats.maxwell, {"floc": 0}, lambda g, n: np.sqrt(g.chisquare(3, n)) * 1.4142135623730951),
    "pareto": ("pareto_fit", stats.pareto, {"floc": 0}, lambda g, n: (g.pareto(3.0, n) + 1.0) * 2.0),
    "invgauss": ("invgauss_fit", stats.invgauss, {"floc": 0}, lambda g, n: g.wald(1.5, 2.0, n)),
    "recinvgauss": ("recinvgauss_fit", stats.recipinvgauss, {"floc": 0}, lambda g, n: 1.0 / g.wald(1.5, 2.0, n)),
    "logistic": ("logistic_fit", stats.logistic, {}, lambda g, n: g.logistic(1.0, 0.5, n)),
    # EVD is the largest-extreme-value law (F(x) = exp(-e^(-(x - b) c))): SciPy's gumbel_r.
    "evd": ("EVD_fit", stats.gumbel_r, {}, lambda g, n: g.gumbel(1.0, 0.5, n)),
    "beta": ("beta_fit", stats.beta, {"floc": 0, "fscale": 1}, lambda g, n: g.beta(2.5, 4.0, n)),
    "betaprime": ("betaprime_fit", stats.betaprime, {"floc": 0, "fscale": 1},
                  lambda g, n: g.gamma(3.0, 1.0, n) / g.gamma(5.0, 1.0, n)),
    "lognormal": ("lognormal_fit", stats.lognorm, {"floc": 0}, lambda g, n: g.lognormal(0.5, 0.8, n)),
    "laplace": ("laplace_fit", stats.laplace, {}, lambda g, n: g.laplace(1.0, 2.0, n)),
    "uniform": ("uniform_fit", stats.uniform, {}, lambda g, n: g.uniform(-1.0, 3.0, n)),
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


def quietly(fn):
    """Runs fn with the C standard output sent to /dev/null: some fits print
    their starting values on every call (betaprime_fit)."""
    sys.stdout.flush()
    saved, devnull = os.dup(1), os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 1)
    try:
        return fn()
    finally:
        ctypes.CDLL(None).fflush(None)
        os.dup2(saved, 1)
        os.close(saved)
        os.close(devnull)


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
            call = lambda: fit(ptr, n, ctypes.byref(b), ctypes.byref(c), ctypes.byref(logl))
            ours = quietly(lambda: best_of(call, 10))
            theirs = best_of(lambda: scipy_work(dist, kw, x), 3)
            print(f"{name:<12} {n:>9} {ours:>11.2f} {theirs:>9.2f} {theirs / ours:>8.1f}x")


if __name__ == "__main__":
    main()
