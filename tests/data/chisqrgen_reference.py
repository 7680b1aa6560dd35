#!/usr/bin/python3
"""Reference values of the generalised (scaled) chi-square density and log
density at tiny and huge x, and of the gamma density, which has the same
form, computed at 90 digits with highprec.py (beside this file) for the
exact double arguments:

  chi-square with k = b degrees of freedom, scale c, h = k/2:
    ln f(x) = (h - 1) ln(x/c) - x/(2c) - h ln 2 - ln Gamma(h) - ln c,
  gamma with scale b and shape c:
    ln f(x) = (c - 1) ln(x/b) - x/b - ln b - ln Gamma(c),

f = exp(ln f).  Points: the value that was wrong (a NaN generalised
chi-square density at the smallest subnormal for k = 2, c = 7100); a grid of
x from the smallest subnormal to the largest double for scales from 1e-300
to 1e300, where x over the scale underflows or overflows.

Usage:  chisqrgen_reference.py chisqrgen > chisqrgen_reference.txt
        chisqrgen_reference.py gamma > gamma_reference.txt
"""
import sys

import highprec as hp
from highprec import D

X_GRID = [5e-324, 1e-320, 1e-310, 1e-300, 1e-100, 1e-10, 1.0, 1e10, 1e100, 1e300, 1.7976931348623157e308]
CHISQRGEN = [(2.0, 7100.0), (2.0, 1.0), (5.0, 3.0), (0.5, 1e-3), (1.0, 1e300), (3.0, 1e-300), (7.0, 1e10),
             (2.002, 1e30)]
GAMMA = [(1e10, 0.5), (1e30, 1.001), (1.0, 2.5), (1e-300, 3.0), (1e300, 0.3), (1e20, 1.0)]


def log_density(x, scale, shape, lnc):
    """(shape - 1) ln(x/scale) - x/scale - ln Gamma(shape) - lnc."""
    r = D(x) / D(scale)
    return (D(shape) - 1) * r.ln() - r - hp.lgamma(D(shape)) - lnc


def main():
    family = sys.argv[1]
    hp.check_special_functions()
    if family == "chisqrgen":
        t = hp.Table("generalised chi-square; written by chisqrgen_reference.py chisqrgen")
        # X = c Y, Y chi-square: a gamma law with shape h and scale 2c.
        args = [(b, c, 2 * D(c), D(b) / 2) for b, c in CHISQRGEN]
        reproducer = [(5e-324, 2.0, 7100.0)]
    else:
        t = hp.Table("gamma; written by chisqrgen_reference.py gamma")
        args = [(b, c, D(b), D(c)) for b, c in GAMMA]
        reproducer = []
    for x, b, c in reproducer:
        t.add("pdf", [x, b, c], log_density(x, 2 * D(c), D(b) / 2, (2 * D(c)).ln()).exp())
    for b, c, scale, shape in args:
        for x in X_GRID + [float(scale), 10 * float(scale)]:
            if not 0 < x < float("inf"):
                continue
            t.add_density([x, b, c], log_density(x, scale, shape, scale.ln()))
    t.write(sys.stdout)


if __name__ == "__main__":
    main()
