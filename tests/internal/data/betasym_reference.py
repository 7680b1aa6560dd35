#!/usr/bin/env python3
"""Reference values of the symmetric beta law (both shapes b) at large shapes,
written in the format and by the methods of beta_reference.py beside this
script: lines "b b x ln_f I_x(b, b)".

The grid: every shape of SHAPES at x = 1/2 + k sd for the offsets of
beta_reference.py, plus the points of EXTRA.

    python3 tests/internal/data/betasym_reference.py > tests/internal/data/betasym_reference.txt
"""
import math

from beta_reference import OFFSETS, main

SHAPES = [100.0, 300.0, 539.0, 1000.0, 1e4, 1e6, 1e8, 1e10, 1e12, 1e14]
EXTRA = [(1000.0, 1000.0, 0.5), (1e5, 1e5, 0.5), (1e12, 1e12, 0.5), (1e12, 1e12, 0.4999999999903236)]


def grid():
    pts = []
    for b in SHAPES:
        sd = math.sqrt(0.25 / (2 * b + 1))
        pts += [(b, b, 0.5 + k * sd) for k in OFFSETS if 0 < 0.5 + k * sd < 1]
    return list(dict.fromkeys(pts + EXTRA))


if __name__ == "__main__":
    main(grid(), "symmetric beta law")
