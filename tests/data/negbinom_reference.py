#!/usr/bin/env python3
"""Reference values of the negative binomial law (failures x before the r-th
success), written as a C++ table (negbinom_reference.inc, beside this
script):

    { x, r, p, mass, ln mass, P(X <= x), P(X > x) }

P(X <= x) is I_p(r, x + 1), which is also what it means at an x that is not
whole.  Values come from discrete_law_reference.py (log-gamma masses at 60
digits, tails by integration of the beta density, checked against sums of
the masses).

The grid: r from 1e-10 to 1e12, p from 1e-4 to 0.99, x at the mean plus z
standard deviations for z from -20 to 40 (clipped at 0) and at 0, 1, 2, 5,
50, 99, 100, 1000, wherever the mass is above 1e-300 and x + 1 is below
2^53 (so that the count's successor is a double too), on both sides of
r + x = 100 (where the library leaves the written formulas for the
saddle-point form); and the points on their own below.

    python3 tests/data/negbinom_reference.py > tests/data/negbinom_reference.inc
"""
import math

import mpmath as mp

import discrete_law_reference as ref

R_VALUES = [1e-10, 0.01, 0.5, 2.5, 7.25, 30.0, 99.0, 100.0, 1e3, 1e6, 1e9, 1e12]
P_VALUES = [0.99, 0.5, 0.3, 0.01, 1e-4]
Z_VALUES = [-20, -10, -5, -3, -2, -1, -0.5, 0, 0.5, 1, 2, 3, 5, 10, 20, 40]
FIXED_X = [0.0, 1.0, 2.0, 5.0, 50.0, 99.0, 100.0, 1000.0]
# (x, r, p) on their own: masses whose factors over- or underflow, or whose
# terms cancel; x not whole.
EXTRA = [(874083.0, 100.0, 1e-4), (10000.0, 1e4, 0.5), (2077.0, 100.0, 0.3), (900.0, 50.0, 0.55),
         (6.5, 2.5, 0.4), (0.25, 2.5, 0.4), (150.5, 30.0, 0.3), (1e6 + 0.5, 1e6, 0.5), (99.0, 0.5, 0.3)]


def points():
    pts = set(EXTRA)
    for r in R_VALUES:
        for p in P_VALUES:
            mean = r * (1 - p) / p
            sd = math.sqrt(mean / p)
            xs = set(FIXED_X) | {float(max(0, round(mean + z * sd))) for z in Z_VALUES}
            for x in xs:
                if x + 1 < 2.0**53 and ref.log_negbinom_mass(x, r, p) > -690:
                    pts.add((x, r, p))
    return sorted(pts, key=lambda t: (t[1], -t[2], t[0]))


def row(pt):
    x, r, p = pt
    lm = ref.log_negbinom_mass(x, r, p)
    X, R, P = mp.mpf(x), mp.mpf(r), mp.mpf(p)
    sums = None
    if x == math.floor(x):
        sums = lambda: ref.mass_sum_tails(lambda j: ref.log_negbinom_mass(j, r, p),
                                          lambda j: j / ((R + j - 1) * (1 - P)), lambda j: (R + j) * (1 - P) / (j + 1),
                                          int(x), R * (1 - P) / P, 0)
    lo, hi = ref.checked_tails(R, X + 1, P, sums, "x = %r, r = %r, p = %r" % pt)
    return ref.table_row(x, r, p, lm, lo, hi)


def main():
    ref.write_table(("negative binomial", "r", "negbinom"), points(), row)


if __name__ == "__main__":
    main()
