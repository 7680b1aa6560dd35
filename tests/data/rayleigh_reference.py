#!/usr/bin/python3
"""Reference values of the Rayleigh density and log density at tiny and huge
x, computed at 90 digits with highprec.py (beside this file) for the exact
double arguments:

  ln f(x) = ln x - 2 ln b - x^2/(2 b^2),   f = exp(ln f).

Points: the value that was wrong (an infinite log density at x = 1e-30,
b = 1e150); a grid of t = x/b from 1e-300 to 1e10 for scales from 1e-150 to
1e150, and absolute x from the smallest subnormal to the largest double.

Usage:  rayleigh_reference.py > rayleigh_reference.txt
"""
import sys

import highprec as hp
from highprec import D

T_GRID = [1e-300, 1e-200, 1e-30, 1e-5, 0.1, 1.0, 3.0, 10.0, 37.0, 37.7, 38.5, 38.6, 40.0, 1e10]
X_GRID = [5e-324, 1e-310, 1e-30, 1.0, 1e10, 1e160, 1e300, 1.7976931348623157e308]
SCALES = [1.3, 2.0, 1e150, 1e-150, 3e-300, 1e300]


def log_density(x, b):
    x, b = D(x), D(b)
    return x.ln() - 2 * b.ln() - x * x / (2 * b * b)


def main():
    t = hp.Table("Rayleigh; written by rayleigh_reference.py")
    t.add("lnpdf", [1e-30, 1e150, 0.0], log_density(1e-30, 1e150))
    for b in SCALES:
        for x in sorted(set([b * r for r in T_GRID] + X_GRID)):
            if x == 0 or x == float("inf"):
                continue
            t.add_density([x, b, 0.0], log_density(x, b))
    t.write(sys.stdout)


if __name__ == "__main__":
    main()
