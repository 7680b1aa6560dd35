#!/usr/bin/python3
"""Reference values of the extreme value (Gumbel) density and log density far
out on both sides, computed at 90 digits with highprec.py (beside this file)
for the exact double arguments:

  ln f(x) = ln c + a - e^a,   a = -c (x - b),   f = exp(ln f).

Points: the value that was wrong (a NaN density at x = -1000); a grid of a
from -1000 to 1000, where e^a overflows, for rates from 1e-10 to 1e10.

Usage:  EVD_reference.py > EVD_reference.txt
"""
import sys

import highprec as hp
from highprec import D

A_GRID = [-1000.0, -745.0, -720.0, -700.0, -100.0, -10.0, -1.0, 0.0, 1.0, 2.0, 5.0, 6.5, 6.6, 10.0, 100.0, 709.0,
          710.0, 1000.0]
PARAMS = [(0.0, 1.0), (3.0, 0.2), (0.0, 1e10), (0.0, 1e-10), (-2.0, 1e200)]


def log_density(x, b, c):
    a = -D(c) * (D(x) - D(b))
    return D(c).ln() + a - a.exp()


def main():
    t = hp.Table("extreme value; written by EVD_reference.py")
    t.add("pdf", [-1000.0, 0.0, 1.0], log_density(-1000.0, 0.0, 1.0).exp())
    for b, c in PARAMS:
        for a in A_GRID:
            x = b - a / c
            t.add_density([x, b, c], log_density(x, b, c))
    t.write(sys.stdout)


if __name__ == "__main__":
    main()
