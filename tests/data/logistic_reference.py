#!/usr/bin/python3
"""Reference values of the logistic density and log density far out on both
sides, computed at 90 digits with highprec.py (beside this file) for the
exact double arguments, from the form that is symmetric in z = (x - b)/c:

  ln f(x) = -|z| - ln c - 2 ln(1 + exp(-|z|)),   f = exp(ln f).

Points: the values that were wrong (a NaN density at z = 710, a density of 0
at z = 460.517, an infinite log density at z = -1000); a grid of z from 0 to
1e5 on both sides, for scales from 1e-300 to 1e10, and the largest doubles.

Usage:  logistic_reference.py > logistic_reference.txt
"""
import sys

import highprec as hp
from highprec import D

Z_GRID = [0.0, 1.0, 10.0, 30.0, 100.0, 354.0, 356.0, 460.517, 700.0, 709.0, 710.0, 720.0, 745.0, 800.0, 1000.0, 1e5]
PARAMS = [(0.0, 1.0), (5.0, 0.1), (0.0, 1e-10), (-3.0, 1e10), (0.0, 1e-300), (1.0, 3e-5)]


def log_density(x, b, c):
    z = abs((D(x) - D(b)) / D(c))
    return -z - D(c).ln() - 2 * hp.log1p((-z).exp())


def main():
    t = hp.Table("logistic; written by logistic_reference.py")
    for x in [710.0, 460.517]:
        t.add("pdf", [x, 0.0, 1.0], log_density(x, 0.0, 1.0).exp())
    t.add("lnpdf", [-1000.0, 0.0, 1.0], log_density(-1000.0, 0.0, 1.0))
    for b, c in PARAMS:
        xs = [b + s * z * c for z in Z_GRID for s in (1, -1)] + [1e300, -1e300, 1.7976931348623157e308]
        for x in sorted(set(xs)):
            t.add_density([x, b, c], log_density(x, b, c))
    t.write(sys.stdout)


if __name__ == "__main__":
    main()
