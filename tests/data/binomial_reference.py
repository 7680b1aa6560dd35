#!/usr/bin/env python3
"""Reference values of the binomial law, written as a C++ table
(binomial_reference.inc, beside this script):

    { x, n, p, mass, ln mass, P(X <= x), P(X > x) }

P(X <= x) is I_(1-p)(n - x, x + 1), which is also what it means at an x that
is not whole.  Values come from discrete_law_reference.py (log-gamma masses at
60 digits, tails by integration of the beta density, checked against sums of
the masses).

The grid: n from 10 to 1e13 (both sides of 100 trials, where the library
leaves the written formulas for the saddle-point form), p from 1e-6 to 0.9,
x at the mean plus z standard deviations for z from -30 to 30 and at 0, 1,
n - 1 and n, wherever the mass is above 1e-300; and the points on their own
below (masses at a billion trials, x not whole, n not whole).

    python3 tests/data/binomial_reference.py > tests/data/binomial_reference.inc
"""
import math

import mpmath as mp

import discrete_law_reference as ref

N_VALUES = [10.0, 20.0, 50.0, 99.0, 100.0, 101.0, 150.0, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e11, 1e13]
P_VALUES = [0.5, 0.3, 0.9, 0.01, 1e-4, 1e-6]
Z_VALUES = [-30, -20, -10, -5, -3, -2, -1, -0.5, 0, 0.5, 1, 2, 3, 5, 10, 20, 30]
# (x, n, p) on their own: a mass at a billion trials; x or n not whole;
# trials just below and at the switch to the saddle-point form.
EXTRA = [(1000.0, 1e9, 1e-6), (6.5, 20.0, 0.3), (0.5, 20.0, 0.3), (19.25, 20.0, 0.3), (299.5, 1000.0, 0.3),
         (300000.25, 1e6, 0.3), (45.0, 150.5, 0.3), (150.0, 150.5, 0.3), (3e8 + 0.5, 1e9, 0.3),
         (49.0, 99.0, 0.5), (50.0, 100.0, 0.5), (49.0, 100.0, 0.5), (5.0, 100.0, 0.01)]


def points():
    pts = set(EXTRA)
    for n in N_VALUES:
        for p in P_VALUES:
            sd = math.sqrt(n * p * (1 - p))
            ks = {0.0, 1.0, n - 1, n}
            ks |= {float(round(n * p + z * sd)) for z in Z_VALUES}
            for k in ks:
                if 0 <= k <= n and ref.log_binomial_mass(k, n, p) > -690:
                    pts.add((k, n, p))
    return sorted(pts, key=lambda t: (t[1], -t[2], t[0]))


def row(pt):
    k, n, p = pt
    lm = ref.log_binomial_mass(k, n, p)
    if k == n:
        lo, hi = mp.mpf(1), mp.mpf(0)
    else:
        K, N, P = mp.mpf(k), mp.mpf(n), mp.mpf(p)
        sums = None
        if k == math.floor(k) and n == math.floor(n):
            sums = lambda: ref.mass_sum_tails(lambda j: ref.log_binomial_mass(j, n, p),
                                              lambda j: j * (1 - P) / ((N - j + 1) * P),
                                              lambda j: (N - j) * P / ((j + 1) * (1 - P)), int(k), N * P, 0)
        lo, hi = ref.checked_tails(N - K, K + 1, 1 - P, sums, "x = %r, n = %r, p = %r" % pt)
    return ref.table_row(k, n, p, lm, lo, hi)


def main():
    ref.write_table(("binomial", "n", "binomial"), points(), row)


if __name__ == "__main__":
    main()
