#!/usr/bin/env python3
"""Reference values of the beta prime law at large shapes, by the methods of
beta_reference.py beside this script.  Writes lines "a b x ln_g P", x the
exact double argument, ln g = (a - 1) ln x - (a + b) ln(1 + x) - ln B(a, b)
and P = I_t(a, b) at the exact t = x / (1 + x) (its distribution function).

The grid: the shape pairs of beta_reference.py at x = t / (1 - t) for its
points t of the beta law (rounded to a double), plus the points of EXTRA.

    python3 tests/internal/data/betaprime_reference.py > tests/internal/data/betaprime_reference.txt
"""
import mpmath as mp

import beta_reference as br

EXTRA = [(300.0, 30.0, 10.0), (171.0, 1.0, 171.0), (1e8, 1e8, 0.9999999999999986), (1e4, 1e4, 1.0),
         (1e6, 1e6, 1.0)]


def row(point):
    mp.mp.dps = br.DPS
    a, b, x = (mp.mpf(v) for v in point)
    ln_g = (a - 1) * mp.log(x) - (a + b) * mp.log1p(x) - br.ln_beta(a, b)
    t = x / (1 + x)
    return "%r %r %r %s %s" % (point + (mp.nstr(ln_g, 25), br.text(br.incomplete_beta(a, b, t))))


def grid():
    pts = []
    for a, b, t in br.grid(br.SHAPES, br.OFFSETS, []):
        x = t / (1 - t)
        if 0 < x < float("inf"):
            pts.append((a, b, x))
    return list(dict.fromkeys(pts + EXTRA))


if __name__ == "__main__":
    br.row = row
    br.main(grid(), "beta prime law")
