#!/usr/bin/python3
"""Reference values of the Weibull density, log density and survival
function at tiny and huge x, computed at 90 digits with highprec.py (beside
this file) for the exact double arguments, with t = x/b:

  ln f(x) = ln(c/b) + (c - 1) ln t - t^c,   f = exp(ln f),   S(x) = exp(-t^c).

Points: the value that was wrong (a NaN log density at the smallest
subnormal for b = 1e4, c = 1); a grid of x from the smallest subnormal to the
largest double for shapes from 1e-4 to 1e4 and scales from 1e-30 to 1e30,
where t underflows or overflows while t^c is an ordinary number.

Usage:  weibull_reference.py > weibull_reference.txt
"""
import sys

import highprec as hp
from highprec import D

X_GRID = [5e-324, 1e-320, 1e-300, 1e-100, 1e-10, 1e10, 1e100, 1e300, 1.7976931348623157e308]
PARAMS = [(1e4, 1.0), (1.0, 1.0), (2.0, 0.5), (1.0, 3.0), (1.0, 1e4), (1e30, 1e-4), (1e-30, 0.1), (1.0, 1e-4),
          (1e-10, 1.0), (1e300, 2.0)]


def terms(x, b, c):
    t = D(x) / D(b)
    tc = (D(c) * t.ln()).exp()
    return (D(c) / D(b)).ln() + (D(c) - 1) * t.ln() - tc, (-tc).exp()


def main():
    t = hp.Table("Weibull; written by weibull_reference.py")
    t.add("lnpdf", [5e-324, 1e4, 1.0], terms(5e-324, 1e4, 1.0)[0])
    for b, c in PARAMS:
        for x in X_GRID + [0.5 * b, b, 2.0 * b]:
            lf, S = terms(x, b, c)
            t.add_density([x, b, c], lf)
            t.add("sdf", [x, b, c], S)
    t.write(sys.stdout)


if __name__ == "__main__":
    main()
