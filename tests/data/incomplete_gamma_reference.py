#!/usr/bin/python3
"""Reference values of the regularised incomplete gamma functions.

Writes lines "a x P(a, x) Q(a, x)", a and x the exact double arguments
(repr), P and Q rounded to 21 significant digits from an evaluation at 70
digits or more with mpmath, by convergent series and fractions only:

  P = x^a e^-x / Gamma(a+1) sum_n x^n / ((a+1)...(a+n))   (Kummer's series,
      mpmath's hyp1f1(1, a+1, x) summed directly to convergence),
  x <= a:  P from the series, Q = 1 - P;
  x > a:   Q = 1 - P with P from the series at 70 + t/2.3 + 20 digits, where
           Q ~ exp(-t), t = (x - a) - a ln(x/a), so that Q keeps 70 digits;
           beyond t = 800 (Q far below the double range) Legendre's
           continued fraction for Q, by the modified Lentz method.

Before the table is written, the continued fraction and the complemented
series are compared on a sample of points above a.  mpmath's own gammainc
is not used: for very large a just above x = a its
upper function was seen to return values wrong from the 12th digit on.

The grid: for every a, x = a + z sqrt(a) for z = -8 ... 8 in steps of 1/2;
points in both tails where t is 0.5 ... 690, i.e. values of the small
function down to about 1e-300; for a >= 1, x = a (1 +- 10^-k), k = 3, 6, 9,
12, just beside the mean; and, for a <= 10, a fixed set of x from 1e-300
to 700.

Usage:  incomplete_gamma_reference.py [--dense] > table.txt
--dense gives a much finer grid in a and z (for measuring where a given
implementation is accurate); the committed table uses the default grid.
"""
import math
import multiprocessing
import sys

import mpmath as mp

DPS = 70

A_VALUES = [1e-3, 2e-3, 5e-3, 0.01, 0.02, 0.05, 0.1, 0.15, 0.25, 0.5, 1.0, 1.5, 2.5, 5.0, 7.9, 10.0, 20.5, 50.0,
            100.0, 250.0, 500.0, 700.0, 1e3, 2.5e3, 5e3, 1e4, 2.5e4, 5e4, 1e5, 2.5e5, 5e5, 1e6, 2.5e6, 1e7, 1e8, 1e9, 1e10]
# Points of interest on their own: a chi-square cdf at 10^6 degrees of
# freedom one standard deviation below the mean, a gamma survival function at
# shape 5e5 about 0.8 standard deviations below.
EXTRA_POINTS = [(5e5, 998585.7864376269 / 2.0), (5e5, 499434.3145750508)]
TAIL_EXPONENTS = [0.5, 2.0, 8.0, 20.0, 50.0, 100.0, 200.0, 350.0, 500.0, 690.0]
FIXED_X = [1e-300, 1e-100, 1e-30, 1e-10, 1e-3, 0.05, 0.1, 0.3, 0.7, 1.0, 1.5, 2.0, 3.0, 5.0, 10.0, 30.0, 100.0,
           300.0, 700.0]


def tail_exponent(a, mu):
    return a * (mu - math.log1p(mu))


def solve_tail(a, t, side):
    """mu on the given side of 0 with a (mu - log(1 + mu)) = t, by bisection."""
    if side < 0:
        lo, hi = math.nextafter(-1.0, 0.0), 0.0
        if tail_exponent(a, lo) < t:
            return None
        for _ in range(200):
            mid = 0.5 * (lo + hi)
            if tail_exponent(a, mid) > t:
                lo = mid
            else:
                hi = mid
        return hi
    lo, hi = 0.0, 1.0
    while tail_exponent(a, hi) < t:
        hi *= 2.0
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        if tail_exponent(a, mid) < t:
            lo = mid
        else:
            hi = mid
    return lo


def grid(a_values, z_step, z_max):
    pts = []
    for a in a_values:
        xs = set()
        n = int(round(z_max / z_step))
        for i in range(-n, n + 1):
            x = a + i * z_step * math.sqrt(a)
            if x > 0.0:
                xs.add(x)
        for t in TAIL_EXPONENTS:
            for side in (-1, 1):
                mu = solve_tail(a, t, side)
                if mu is not None:
                    x = a * (1.0 + mu)
                    if x > 0.0 and math.isfinite(x):
                        xs.add(x)
        if a >= 1.0:
            for k in (3, 6, 9, 12):
                xs.update((a * (1.0 - 10.0**-k), a * (1.0 + 10.0**-k)))
        if a <= 10.0:
            xs.update(FIXED_X)
        pts.extend((a, x) for x in sorted(xs))
    return pts


def lower_series(a, x):
    """P(a, x) by Kummer's series at the working precision."""
    f = mp.hyp1f1(1, a + 1, x, maxterms=10**8)
    return mp.exp(a * mp.log(x) - x - mp.loggamma(a + 1)) * f


def upper_fraction(a, x):
    """Q(a, x) by Legendre's continued fraction (x well above a)."""
    tiny = mp.mpf(10) ** (-mp.mp.dps * 4)
    eps = mp.mpf(10) ** (-mp.mp.dps + 2)
    b = x + 1 - a
    c = 1 / tiny
    d = 1 / b
    h = d
    for i in range(1, 10**7):
        an = -i * (i - a)
        b += 2
        d = an * d + b
        if abs(d) < tiny:
            d = tiny
        c = b + an / c
        if abs(c) < tiny:
            c = tiny
        d = 1 / d
        delta = d * c
        h *= delta
        if abs(delta - 1) < eps:
            return mp.exp(a * mp.log(x) - x - mp.loggamma(a)) * h
    raise ArithmeticError("continued fraction did not converge at a = %r, x = %r" % (a, x))


def reference(point):
    a_d, x_d = point
    mp.mp.dps = DPS
    a, x = mp.mpf(a_d), mp.mpf(x_d)
    if x <= a:
        p = lower_series(a, x)
        q = 1 - p
    else:
        t = (x - a) - a * mp.log(x / a)
        if t > 800:
            q = upper_fraction(a, x)
        else:
            with mp.workdps(DPS + int(t / 2.3) + 20):
                q = 1 - lower_series(a, x)
        p = 1 - q
    return a_d, x_d, mp.nstr(p, 21), mp.nstr(q, 21)


def cross_check(point):
    """Relative difference of the continued fraction and 1 - the series."""
    a_d, x_d = point
    mp.mp.dps = DPS
    a, x = mp.mpf(a_d), mp.mpf(x_d)
    t = (x - a) - a * mp.log(x / a)
    with mp.workdps(DPS + int(t / 2.3) + 20):
        q_series = 1 - lower_series(a, x)
    q = upper_fraction(a, x)
    return abs(q - q_series) / q


def main():
    dense = "--dense" in sys.argv[1:]
    if dense:
        a_values = sorted({float("%.3g" % 10 ** (k / 10.0)) for k in range(-30, 101)})
        pts = grid(a_values, 0.25, 12.0)
    else:
        pts = list(dict.fromkeys(grid(A_VALUES, 0.5, 8.0) + EXTRA_POINTS))
    with multiprocessing.Pool(6) as pool:
        checks = [p for p in pts if p[0] <= 1e4 and p[1] > p[0] + 2.0 * math.sqrt(p[0]) and p[1] < 50.0 * p[0]][::5]
        worst = max(pool.map(cross_check, checks))
        if worst > mp.mpf(10) ** -50:
            sys.exit("series and continued fraction differ by %s" % mp.nstr(worst, 5))
        rows = pool.map(reference, pts, chunksize=4)
    print("# a x P(a,x) Q(a,x); %s by %s" % ("dense grid" if dense else "grid", sys.argv[0].split("/")[-1]))
    for a, x, p, q in rows:
        print("%r %r %s %s" % (a, x, p, q))


if __name__ == "__main__":
    main()
