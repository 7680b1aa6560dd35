#!/usr/bin/env python3
"""Reference values of the regularised incomplete gamma functions at small
shapes, a from 1e-300 to 0.04, where the upper function Q is small unless
a ln(1/x) is not (the general table, incomplete_gamma_reference.txt, starts
at a = 1e-3 and has few points just below x = 1).

Writes lines "a x P(a, x) Q(a, x)" as incomplete_gamma_reference.py does, by
the same convergent series and continued fraction (imported from it), at a
precision raised by the digits of 1/a: at these shapes the smaller function
is about a ln(1/x) (x small) or a E1(x) (x large), so that the complement
of the larger needs that many digits beyond the 70 kept.

Usage:  incomplete_gamma_small_shapes.py > incomplete_gamma_small_shapes.txt   (needs mpmath)
"""
import math
import multiprocessing
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import incomplete_gamma_reference as base  # noqa: E402

A_VALUES = [1e-300, 1e-250, 1e-200, 1e-150, 1e-100, 1e-50, 1e-30, 1e-20, 1e-16, 2.22e-16, 2.220446049250313e-16,
            1e-12, 1e-10, 1e-8, 1e-6, 1e-5, 1e-4, 5e-4, 1e-3, 2e-3, 5e-3, 0.01, 0.02, 0.04]
X_VALUES = sorted(set(base.FIXED_X + [1e-200, 1e-50, 1e-20, 1e-5, 0.01, 0.5, 0.9, 0.99, 0.999, 0.9999, 0.999999, 4.0,
                                      20.0, 50.0]))


def reference(point):
    base.DPS = 70 + int(-math.log10(point[0])) + 10
    return base.reference(point)


def main():
    pts = [(a, x) for a in A_VALUES for x in X_VALUES]
    with multiprocessing.Pool(6) as pool:
        rows = pool.map(reference, pts, chunksize=2)
    print("# a x P(a,x) Q(a,x); small shapes by %s" % sys.argv[0].split("/")[-1])
    for a, x, p, q in rows:
        print("%r %r %s %s" % (a, x, p, q))


if __name__ == "__main__":
    main()
