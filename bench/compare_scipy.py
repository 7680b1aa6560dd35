#!/usr/bin/env python3
"""Times every standard fit of velmora against SciPy doing the same work, side
by side in one run.

For each family and sample size both sides fit the sample, compute its
log-likelihood, and compute the chi-square over equal-count bins (floor(sqrt(n))
bins, edges at the sorted sample's values). velmora is called through ctypes on
the same array. SciPy fits with the distribution's own fit where it has one for
the same parameters; where it has none (the symmetric beta, whose two shapes
are one parameter, and the two discrete families) it solves the same
likelihood equation, or makes the same search, with SciPy's special functions
and probability mass functions over the table of distinct counts, as a SciPy
user would. The two sides take turns, and each time is the fastest of its
repetitions. Run with Debian's python3 (python3-scipy):

    /usr/bin/python3 bench/compare_scipy.py build/lib/libvelmora.so [sizes...]

The last column is velmora's speed-up, SciPy's time over velmora's.
"""
import ctypes
import math
import os
import sys
import time
import warnings

import numpy as np
from scipy import optimize, special, stats


def fitted(dist, **kw):
    """SciPy's own maximum-likelihood fit of dist with the given fixed parameters."""
    return lambda x: dist(*dist.fit(x, **kw))


def betasym_scipy(x):
    # The shape b of beta(b, b) solves psi(2b) - psi(b) + L = 0, L = mean of ln(x - x^2) / 2.
    half_mean_log = 0.5 * np.mean(np.log(x - x * x))
    b = optimize.brentq(lambda b: special.digamma(2 * b) - special.digamma(b) + half_mean_log, 1e-3, 1e4)
    return stats.beta(b, b)


def count_table(x):
    k = np.rint(x).astype(np.int64)
    counts = np.bincount(k)
    values = np.nonzero(counts)[0]
    return values, counts[values], k


def binomial_scipy(x):
    # velmora's search: whole numbers of trials n from the moment start, p = mean/n,
    # one step at a time while the log-likelihood grows.
    values, counts, k = count_table(x)
    mean, var, top = k.mean(), k.var(), k.max()
    n0 = max(mean * mean / (mean - var), top)

    def loglik(n):
        return float(np.dot(counts, stats.binom.logpmf(values, n, mean / n)))

    n1 = int(n0)
    l1, l2 = loglik(n1), loglik(n1 + 1)
    d = 1 if l2 > l1 else -1 if l1 > l2 else 0
    n, ln = n1 + 1, l2
    for _ in range(100):
        if d == 0 or (n == top and d < 0):
            break
        lc = loglik(n + d)
        if lc <= ln:
            n = n + d if lc == ln else n
            break
        n, ln = n + d, lc
    return stats.binom(n, mean / n)


def negbinom_scipy(x):
    # The maximum-likelihood r with p = r / (r + mean): the profile score
    # sum psi(k + r) - n psi(r) + n ln(r / (r + mean)) = 0, by Newton's method from
    # the moment start as velmora solves it, then r rounded.
    values, counts, k = count_table(x)
    n, mean, var = len(k), k.mean(), k.var()
    r = mean * mean / (var - mean)
    for _ in range(100):
        f = np.dot(counts, special.digamma(values + r)) - n * special.digamma(r) + n * math.log(r / (r + mean))
        df = np.dot(counts, special.polygamma(1, values + r)) - n * special.polygamma(1, r) + n * mean / (r * (r + mean))
        step = f / df
        r = max(r - step, 0.1)
        if abs(f) < 1e-8 and abs(step) < 1e-8:
            break
    r = round(r)
    return stats.nbinom(r, r / (r + mean))


def invchisqr_scipy(x):
    # 1/Y for Y chi-square with k degrees: the inverse gamma law with shape k/2 and scale 1/2.
    a = stats.invgamma.fit(x, floc=0, fscale=0.5)[0]
    return stats.invgamma(a, 0, 0.5)


FAMILIES = {
    # name: (velmora fit, SciPy's fitted law of the sample, generator)
    "beta": ("beta_fit", fitted(stats.beta, floc=0, fscale=1), lambda g, n: g.beta(2.5, 4.0, n)),
    "betaprime": ("betaprime_fit", fitted(stats.betaprime, floc=0, fscale=1),
                  lambda g, n: g.gamma(3.0, 1.0, n) / g.gamma(5.0, 1.0, n)),
    "betasym": ("betasym_fit", betasym_scipy, lambda g, n: g.beta(2.5, 2.5, n)),
    "binomial": ("binomial_fit", binomial_scipy, lambda g, n: g.binomial(20, 0.3, n).astype(np.float64)),
    "cauchy": ("cauchy_fit", fitted(stats.cauchy), lambda g, n: g.standard_cauchy(n) * 0.5 + 1.0),
    "chi": ("chi_fit", fitted(stats.chi, floc=0, fscale=1), lambda g, n: np.sqrt(g.chisquare(3, n))),
    "chisqr": ("chisqr_fit", fitted(stats.chi2, floc=0, fscale=1), lambda g, n: g.chisquare(5, n)),
    "chisqrgen": ("chisqrgen_fit", fitted(stats.chi2, floc=0), lambda g, n: 2.0 * g.chisquare(5, n)),
    # EVD is the largest-extreme-value law (F(x) = exp(-e^(-(x - b) c))): SciPy's gumbel_r.
    "EVD": ("EVD_fit", fitted(stats.gumbel_r), lambda g, n: g.gumbel(1.0, 0.5, n)),
    "exp": ("exp_fit", fitted(stats.expon, floc=0), lambda g, n: g.exponential(2.0, n)),
    "gamma": ("gamma_fit", fitted(stats.gamma, floc=0), lambda g, n: g.gamma(2.5, 1.5, n)),
    "invchisqr": ("invchisqr_fit", invchisqr_scipy, lambda g, n: 1.0 / g.chisquare(6, n)),
    "invgamma": ("invgamma_fit", fitted(stats.invgamma, floc=0), lambda g, n: 2.0 / g.gamma(3.0, 1.0, n)),
    "invgauss": ("invgauss_fit", fitted(stats.invgauss, floc=0), lambda g, n: g.wald(1.5, 2.0, n)),
    "laplace": ("laplace_fit", fitted(stats.laplace), lambda g, n: g.laplace(1.0, 2.0, n)),
    "logistic": ("logistic_fit", fitted(stats.logistic), lambda g, n: g.logistic(1.0, 0.5, n)),
    "lognormal": ("lognormal_fit", fitted(stats.lognorm, floc=0), lambda g, n: g.lognormal(0.5, 0.8, n)),
    "maxwell": ("maxwell_fit", fitted(stats.maxwell, floc=0),
                lambda g, n: np.sqrt(g.chisquare(3, n)) * 1.4142135623730951),
    "negbinom": ("negbinom_fit", negbinom_scipy, lambda g, n: g.negative_binomial(40, 0.5, n).astype(np.float64)),
    "normal": ("normal_fit", fitted(stats.norm), lambda g, n: g.normal(1.0, 2.0, n)),
    "pareto": ("pareto_fit", fitted(stats.pareto, floc=0), lambda g, n: (g.pareto(3.0, n) + 1.0) * 2.0),
    "rayleigh": ("rayleigh_fit", fitted(stats.rayleigh, floc=0), lambda g, n: g.rayleigh(2.0, n)),
    "recinvgauss": ("recinvgauss_fit", fitted(stats.recipinvgauss, floc=0), lambda g, n: 1.0 / g.wald(1.5, 2.0, n)),
    # velmora's Rice fit is the normal fit (only its variates follow the Rice law).
    "rice": ("rice_fit", fitted(stats.norm), lambda g, n: np.hypot(g.normal(1.4, 1.0, n), g.normal(1.4, 1.0, n))),
    "uniform": ("uniform_fit", fitted(stats.uniform), lambda g, n: g.uniform(-1.0, 3.0, n)),
    "vonmises": ("vonmises_fit", fitted(stats.vonmises, fscale=1),
                 lambda g, n: np.mod(g.vonmises(1.0, 2.0, n), 2 * np.pi)),
    "weibull": ("weibull_fit", fitted(stats.weibull_min, floc=0), lambda g, n: g.weibull(1.7, n) * 2.0),
}


def scipy_work(law_of, x):
    frozen = law_of(x)
    log_density = frozen.logpmf if hasattr(frozen, "logpmf") else frozen.logpdf
    logl = float(np.sum(log_density(x)))
    s = np.sort(x)
    n = int(math.floor(math.sqrt(len(s))))
    edges = np.append(s[0 : n * (n - 1) + 1 : n], s[-1])
    observed = np.full(n, float(n))
    observed[-1] = len(s) - n * (n - 1)
    expected = len(s) * np.diff(frozen.cdf(edges))
    ok = expected != 0
    chi = float(np.sum((observed[ok] - expected[ok]) ** 2 / expected[ok])) / n
    return logl, chi


class Quiet:
    """The C standard output sent to /dev/null: some fits print on every call
    (betaprime_fit its starting values)."""

    def __enter__(self):
        sys.stdout.flush()
        self.saved, self.null = os.dup(1), os.open(os.devnull, os.O_WRONLY)
        os.dup2(self.null, 1)

    def __exit__(self, *exc):
        ctypes.CDLL(None).fflush(None)
        os.dup2(self.saved, 1)
        os.close(self.saved)
        os.close(self.null)


def timed(fn):
    t0 = time.perf_counter()
    fn()
    return (time.perf_counter() - t0) * 1e3


def side_by_side(ours, theirs, repeat):
    """The fastest of repeat runs of each, the two taking turns (after a
    warm-up of each: first-touch page faults and clock ramp-up are not the work)."""
    ours()
    theirs()
    best_ours = best_theirs = float("inf")
    for _ in range(repeat):
        best_ours = min(best_ours, timed(ours))
        best_theirs = min(best_theirs, timed(theirs))
    return best_ours, best_theirs


def main():
    warnings.simplefilter("ignore")  # SciPy's optimisers on the way to their fits
    lib = ctypes.CDLL(sys.argv[1] if len(sys.argv) > 1 else "build/lib/libvelmora.so")
    sizes = [int(a) for a in sys.argv[2:]] or [10**6]
    g = np.random.default_rng(20261220)
    print(f"{'family':<12} {'n':>9} {'velmora ms':>11} {'SciPy ms':>9} {'speed-up':>9}")
    dp = ctypes.POINTER(ctypes.c_double)
    for name, (fit_name, law_of, gen) in FAMILIES.items():
        fit = getattr(lib, fit_name)
        fit.restype = ctypes.c_double
        fit.argtypes = [dp, ctypes.c_int, dp, dp, dp]
        for n in sizes:
            x = np.ascontiguousarray(gen(g, n), dtype=np.float64)
            b, c, logl = ctypes.c_double(0), ctypes.c_double(0), ctypes.c_double(0)
            ptr = x.ctypes.data_as(dp)
            call = lambda: fit(ptr, n, ctypes.byref(b), ctypes.byref(c), ctypes.byref(logl))
            with Quiet():
                ours, theirs = side_by_side(call, lambda: scipy_work(law_of, x), 5)
            print(f"{name:<12} {n:>9} {ours:>11.2f} {theirs:>9.2f} {theirs / ours:>8.1f}x", flush=True)


if __name__ == "__main__":
    main()
