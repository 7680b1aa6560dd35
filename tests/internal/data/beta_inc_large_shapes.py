#!/usr/bin/env python3
"""Reference values of the regularised incomplete beta function I_x(a, b) for
large shapes, written as a C++ table (beta_inc_large_shapes.inc, beside this
script).

The values come from direct numerical integration of the beta density in
multiple precision, independent of any series or asymptotic expansion: the
density t^(a-1) (1-t)^(b-1) / B(a, b) is formed through its logarithm (with
log B from log-gamma), and integrated away from x in steps of a quarter of
the standard deviation until the steps no longer add anything.  Below the mode
the integral runs from x downwards (the density falls monotonically that way)
and gives I; above it the integral runs upwards and gives 1 - I.

Each x is a double; its exact binary value is what is integrated, so the
table compares like with like.  Run with Debian's python3-mpmath:

    /usr/bin/python3 tests/internal/data/beta_inc_large_shapes.py > tests/internal/data/beta_inc_large_shapes.inc
"""
import mpmath as mp

mp.mp.dps = 60

# (a, b, offsets of x from the mode in standard deviations)
CASES = [
    (1e12, 1e12, [-30, -8, -3, -1, -0.3, 0, 0.3, 1, 3, 8]),
    (1e12, 3e12, [-20, -2, -0.5, 0, 0.5, 2]),
    (2.5e8, 1.5e8, [-25, -4, -1, 0, 1, 4]),
    (4e15, 9e15, [-10, -1, 0, 1]),
    (1e9, 1e13, [-12, -2, 0, 2, 12]),
]


def log_density(a, b, lnB, t):
    return (a - 1) * mp.log(t) + (b - 1) * mp.log1p(-t) - lnB


def tail_integral(a, b, x, direction):
    """Integral of the density from x towards 0 (direction -1) or 1 (+1)."""
    lnB = mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)
    x0 = a / (a + b)
    sd = mp.sqrt(x0 * (1 - x0) / (a + b + 1))
    # Far in a tail the density falls by a factor e over 1 / |d ln f / dt|.
    slope = abs((a - 1) / x - (b - 1) / (1 - x))
    h = min(sd, 1 / slope) / 4 if slope > 0 else sd / 4
    f = lambda t: mp.exp(log_density(a, b, lnB, t))
    total = mp.mpf(0)
    lo = x
    for _ in range(100000):
        hi = lo + direction * h
        if hi <= 0 or hi >= 1:
            hi = mp.mpf(0) if direction < 0 else mp.mpf(1)
        piece = mp.quad(f, sorted([lo, hi]))
        total += piece
        if hi in (0, 1) or abs(piece) < mp.mpf(10) ** -40 * abs(total):
            break
        lo = hi
        h *= 1.25  # the density decays at least like a Gaussian from here on
    return total


def main():
    print("// I_x(a, b) for large shapes by multiple-precision integration of the")
    print("// density; written by beta_inc_large_shapes.py beside this file.")
    print("// { a, b, x, I_x(a, b) }")
    for a, b, offsets in CASES:
        am, bm = mp.mpf(a), mp.mpf(b)
        x0 = am / (am + bm)
        sd = mp.sqrt(x0 * (1 - x0) / (am + bm + 1))
        for k in offsets:
            x = float(x0 + k * sd)  # the double the table holds
            xm = mp.mpf(x)
            if xm <= x0:
                val = tail_integral(am, bm, xm, -1)
            else:
                val = 1 - tail_integral(am, bm, xm, +1)
            print("{%r, %r, %r, %s}," % (a, b, x, mp.nstr(val, 20, min_fixed=1, max_fixed=0)))


if __name__ == "__main__":
    main()
