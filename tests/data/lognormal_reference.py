#!/usr/bin/python3
"""Reference values of the lognormal density and log density at tiny and
huge x, computed at 90 digits with highprec.py (beside this file) for the
exact double arguments:

  ln f(x) = -ln(|c| x) - ln sqrt(2 pi) - (ln x - b)^2/(2 c^2),   f = exp(ln f).

Points: the values that were wrong (an infinite log density at the smallest
subnormal for c = 0.01, a NaN density there for b = 2.2, c = 0.5); a grid
of x from the smallest subnormal to the largest double for sigma from 1e-3
to 30.

Usage:  lognormal_reference.py > lognormal_reference.txt
"""
import math
import sys

import highprec as hp
from highprec import D

X_GRID = [5e-324, 1e-320, 1e-310, 1e-300, 1e-100, 1e-10, 0.1, 1.0, 1e10, 1e100, 1e300, 1.7976931348623157e308]
PARAMS = [(0.0, 1.0), (2.2, 0.5), (0.0, 0.01), (-700.0, 3.0), (0.0, 30.0), (-744.0, 1e-3)]


def log_density(x, b, c):
    x, b, c = D(x), D(b), D(c)
    return -(abs(c) * x).ln() - (2 * hp.pi()).ln() / 2 - (x.ln() - b) ** 2 / (2 * c * c)


def main():
    t = hp.Table("lognormal; written by lognormal_reference.py")
    t.add("lnpdf", [5e-324, 0.0, 0.01], log_density(5e-324, 0.0, 0.01))
    t.add("pdf", [5e-324, 2.2, 0.5], log_density(5e-324, 2.2, 0.5).exp())
    for b, c in PARAMS:
        for x in X_GRID + [math.exp(b)]:
            if x == 0:
                continue
            t.add_density([x, b, c], log_density(x, b, c))
    t.write(sys.stdout)


if __name__ == "__main__":
    main()
