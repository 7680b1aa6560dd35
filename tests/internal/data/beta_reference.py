#!/usr/bin/env python3
"""Reference values of the beta law at large shapes: the log density and the
regularised incomplete beta function I_x(a, b), at 50 digits with mpmath.

Writes lines "a b x ln_f I", a, b and x the exact double arguments (repr),
ln f = (a - 1) ln x + (b - 1) ln(1 - x) - ln B(a, b) (log-gamma at 50 digits)
and I = I_x(a, b), both to 25 significant digits.

I is evaluated on the side of the mean a / (a + b) that x lies on, as the
smaller tail (the other side by I_x(a, b) = 1 - I_{1-x}(b, a), 1 - x exact):
  - by the series x^a (1 - x)^b / (a B(a, b)) sum_n (a + b)_n / (a + 1)_n x^n,
    whose terms are all positive, where it converges within 50000 terms;
  - at huge shapes within three standard deviations of the mean, where the
    series is too slow, by integrating the density away from x in steps of at
    most a quarter standard deviation and at most the length over which it
    falls by a factor e.
Farther out, where the series does not converge within its terms, I is
written as nan (not known here; the density is).
Before the table is written, the two are compared on points where both work
(shapes 2e4 to 1e5, within three standard deviations of the mean); the script
stops if they differ beyond 1e-30.

The grid: for every pair of shapes from SHAPES with the larger at least 100,
x = mean + k sd for the offsets k in OFFSETS (kept inside (0, 1)), plus the
points of EXTRA.  Run with a python3 that has mpmath:

    python3 tests/internal/data/beta_reference.py > tests/internal/data/beta_reference.txt
"""
import math
import multiprocessing
import sys

import mpmath as mp

DPS = 50
SHAPES = [0.5, 2.5, 10.0, 100.0, 539.0, 1000.0, 1e4, 1e6, 1e8, 1e12]
OFFSETS = [-30.0, -6.0, -2.0, -0.5, 0.0, 0.5, 2.0, 6.0, 30.0]
# (a, b, x): the points of the reports, and where the gamma limit and the
# middle of the shape plane meet.
EXTRA = [
    (1000.0, 1000.0, 0.5),
    (1e5, 1e5, 0.5),
    (1e12, 1e12, 0.4999999999903236),
    (2.5, 1e12, 1.4999540663777028e-12),
    (2.5, 1e12, 4.618178449876432e-12),
    (1e4, 2e4, 0.33),
    (539.0, 539.0, 0.5),
    (1e8, 1e8, 0.49999999999999967),
]


def ln_beta(a, b):
    return mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)


def ln_density(a, b, x):
    return (a - 1) * mp.log(x) + (b - 1) * mp.log1p(-x) - ln_beta(a, b)


def lower_series(a, b, x, max_terms=50000):
    """I_x(a, b) by the positive series, or None if it does not converge."""
    t = mp.mpf(1)
    s = mp.mpf(1)
    eps = mp.mpf(10) ** (-DPS - 3)
    for n in range(max_terms):
        t *= (a + b + n) * x / (a + 1 + n)
        s += t
        if t < eps * s and (a + b + n) * x < (a + 1 + n):
            return mp.exp(a * mp.log(x) + b * mp.log1p(-x) - ln_beta(a, b)) * s / a
    return None


def lower_quadrature(a, b, x):
    """I_x(a, b) by integrating the density from x down, x below the mean."""
    lnb = ln_beta(a, b)
    f = lambda t: mp.exp((a - 1) * mp.log(t) + (b - 1) * mp.log1p(-t) - lnb)
    x0 = a / (a + b)
    sd = mp.sqrt(x0 * (1 - x0) / (a + b + 1))
    total = mp.mpf(0)
    hi = x
    for _ in range(100000):
        # A quarter standard deviation, and at most the length over which
        # the density falls by a factor e (1 / |d ln f / dt|) in the tails.
        slope = abs((a - 1) / hi - (b - 1) / (1 - hi))
        h = min(sd / 4, 1 / slope) if slope > 0 else sd / 4
        lo = hi - h
        if lo <= 0:
            lo = mp.mpf(0)
        piece = mp.quad(f, [lo, hi])
        total += piece
        if lo == 0 or piece < mp.mpf(10) ** (-DPS + 5) * total:
            return total
        hi = lo
    raise ArithmeticError("quadrature did not end at a = %r, b = %r, x = %r" % (a, b, x))


def lower(a, b, x):
    """I_x(a, b) for x below the mean; None beyond three standard deviations
    where the series does not converge (the quadrature is checked only
    within three)."""
    v = lower_series(a, b, x)
    if v is not None:
        return v
    x0 = a / (a + b)
    if x0 - x > 3 * mp.sqrt(x0 * (1 - x0) / (a + b + 1)):
        return None
    return lower_quadrature(a, b, x)


def incomplete_beta(a, b, x):
    """I_x(a, b), the tail on x's side of the mean taken directly, or None."""
    if x <= a / (a + b):
        return lower(a, b, x)
    v = lower(b, a, 1 - x)
    return None if v is None else 1 - v


def text(v):
    return "nan" if v is None else mp.nstr(v, 25)


def grid(shapes, offsets, extra):
    pts = []
    for a in shapes:
        for b in shapes:
            if max(a, b) < 100:
                continue
            r = a + b
            x0 = a / r
            sd = math.sqrt(x0 * (1 - x0) / (r + 1))
            xs = sorted({x0 + k * sd for k in offsets if 0 < x0 + k * sd < 1})
            pts += [(a, b, x) for x in xs]
    return list(dict.fromkeys(pts + extra))


def row(point):
    mp.mp.dps = DPS
    a, b, x = (mp.mpf(v) for v in point)
    return "%r %r %r %s %s" % (point + (mp.nstr(ln_density(a, b, x), 25), text(incomplete_beta(a, b, x))))


def cross_check(point):
    mp.mp.dps = DPS
    a, b, x = (mp.mpf(v) for v in point)
    s = lower_series(a, b, x)
    return abs(lower_quadrature(a, b, x) - s) / s


def check_quadrature(pool):
    pts = []
    for a, b in [(2e4, 2e4), (3e4, 1e5), (1e5, 5e4)]:
        x0 = a / (a + b)
        sd = math.sqrt(x0 * (1 - x0) / (a + b + 1))
        pts += [(a, b, x0 + k * sd) for k in (-3.0, -1.0, -0.25)]
    worst = max(pool.map(cross_check, pts))
    if worst > mp.mpf(10) ** -30:
        sys.exit("series and quadrature differ by %s" % mp.nstr(worst, 5))


def main(points, title):
    with multiprocessing.Pool(6) as pool:
        check_quadrature(pool)
        rows = pool.map(row, points, chunksize=2)
    print("# a b x ln_f I_x; %s by %s" % (title, sys.argv[0].split("/")[-1]))
    for line in rows:
        print(line)


if __name__ == "__main__":
    main(grid(SHAPES, OFFSETS, EXTRA), "beta law")
