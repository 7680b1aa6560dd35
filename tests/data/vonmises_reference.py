#!/usr/bin/env python3
"""Reference values of the von Mises distribution on [0, 2 pi).

Writes lines "x mu kappa P Q cond": x, mu and kappa the exact double
arguments (repr); P = P(0 <= X <= x) and Q = P(x < X < 2 pi) for the law with
mean direction mu and concentration kappa, rounded to 21 significant digits
from an evaluation at 40 digits with mpmath; cond the sum over the three
arguments v of |v d(ln V)/dv| for the smaller V of P and Q, so that rounding
each argument by one unit in the last place moves that value by about cond
units in its last place.

Both P and Q are integrals of the density
    f(t) = exp(kappa (cos(t - mu) - 1)) / (2 pi exp(-kappa) I0(kappa))
over their own arc, each computed directly (neither as 1 minus the other),
so that both keep their digits far into the tails.  The arc is cut where
t - mu is a multiple of pi; on each piece the density is monotone, and the
piece is integrated with mpmath's quad from its high end outwards in steps
no longer than a quarter, 1/(2 sqrt(kappa)) or 1/(2 kappa sin) of the
distance from the mode, until the rest is below 1e-40 of the sum.  The
positions of the cuts are formed at the precision that the arc's length
needs beside its ends, so that arcs of 1e-300 keep their length.

For kappa <= 100 the integral is compared, on a sample of the points, with
the Bessel series
    P = (x + 2 sum_j (I_j(kappa) / I_0(kappa)) (sin(j (x - mu)) + sin(j mu)) / j) / (2 pi)
summed to convergence at 40 digits more than the digits that P lacks beside
1; beyond, with the same integral in steps of half the length.  The script
stops if either comparison differs beyond 1e-30 relative.

Usage:  vonmises_reference.py > vonmises_reference.txt   (needs mpmath)
"""
import math
import multiprocessing
import sys

import mpmath as mp

DPS = 40

KAPPAS = [0.0, 1e-300, 1e-10, 1e-3, 0.1, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0, 100.0, 700.0, 1000.0, 1e4, 1e5, 1e6,
          1e8]
MUS = [0.0, 0.5, 1.0, math.pi, 4.0, 6.2]
# Fixed x for every (mu, kappa): tiny arcs at both ends, the bulk.
FIXED_X = [1e-300, 1e-10, 0.3, 1.0, 2.0, 3.0, 4.5, 6.0, 6.283185307179585, 6.28318530717958]
# Points where the exponent kappa (1 - cos(x - mu)) takes these values: the
# tails down to densities of about 1e-300.
TAIL_EXPONENTS = [0.5, 5.0, 50.0, 300.0, 690.0]
# Distribution functions at these arguments, on their own.
EXTRA_POINTS = [(3.1, math.pi, 1000.0), (math.pi / 2, math.pi, 2.0), (math.pi / 2, math.pi, 10.0),
                (1e-300, math.pi, 2.0), (6.283185307079586, math.pi, 2.0), (0.0, 1.0, 2.0), (0.5, 0.5, 50.0)]
TWO_PI_D = 6.283185307179586  # 2 pi rounded to a double


def grid():
    pts = set(EXTRA_POINTS)
    for k in KAPPAS:
        for mu in MUS:
            xs = list(FIXED_X)
            for t in TAIL_EXPONENTS:
                if k > 0 and t / (2 * k) < 1:
                    phi = 2 * math.asin(math.sqrt(t / (2 * k)))
                    for side in (-1, 1):
                        for base in (mu - TWO_PI_D, mu, mu + TWO_PI_D):
                            xs.append(base + side * phi)
            for base in (mu - math.pi, mu + math.pi):  # beside the antimode
                xs.extend((base - 1e-3, base, base + 1e-3))
            pts.update((x, mu, k) for x in xs if 0 < x < TWO_PI_D)
    return sorted(pts)


def fold(p):
    """Distance of the centred angle p from the nearest mode, in [0, pi]."""
    p = p % (2 * mp.pi)
    return min(p, 2 * mp.pi - p)


def pieces(start, length, mu):
    """The arc [start, start + length], in centred angles, cut at the
    multiples of pi: pairs (distance of the high end from the mode, length)."""
    out = []
    if length <= 0:
        return out
    with mp.workdps(DPS + 20 + max(0, int(mp.log10((abs(start) + abs(mu) + 7) / length)))):
        a = mp.mpf(start) - mp.mpf(mu)
        b = a + mp.mpf(length)
        u, du = a, fold(a)
        k = int(mp.floor(a / mp.pi)) + 1
        while k * mp.pi < b:
            dv = mp.mpf(0) if k % 2 == 0 else +mp.pi
            out.append((min(du, dv), k * mp.pi - u))
            u, du, k = k * mp.pi, dv, k + 1
        out.append((min(du, fold(b)), b - u))
        return [(+d, +n) for d, n in out if n > 0]


def piece_integrals(kappa, d, length, mean_cos, step=1):
    """Integrals over s in [0, length] of g(s) = exp(-2 kappa sin((d + s)/2)^2)
    and of (cos(d + s) - mean_cos) g(s).  The integrands are taken relative to
    g(0) (sin(A)^2 - sin(B)^2 = sin(A - B) sin(A + B)), and each step is mapped
    to [0, 1]: quad's tolerances are absolute."""
    g = lambda s: mp.exp(-2 * kappa * mp.sin(s / 2) * mp.sin(d + s / 2))
    w = lambda s: (mp.cos(d + s) - mean_cos) * g(s)
    total, weighted, s = mp.mpf(0), mp.mpf(0), mp.mpf(0)
    small = mp.mpf(10) ** -DPS
    while s < length:
        slope = kappa * mp.sin(d + s)
        h = step * min(mp.mpf(1) / 4, 1 / (2 * mp.sqrt(kappa)), 1 / (2 * slope) if slope > 0 else mp.inf)
        e = min(s + h, length)
        total += mp.quad(lambda u: g(s + (e - s) * u), [0, 1]) * (e - s)
        weighted += mp.quad(lambda u: w(s + (e - s) * u), [0, 1]) * (e - s)
        if g(e) * (length - e) < small * total:
            break
        s = e
    top = mp.exp(-2 * kappa * mp.sin(d / 2) ** 2)
    return top * total, top * weighted


def arc(start, length, mu, kappa, step=1):
    """Probability of the arc and kappa d/dkappa of its logarithm (step: the
    scale of the integration steps)."""
    mean_cos = mp.besseli(1, kappa) / mp.besseli(0, kappa)
    total, weighted = mp.mpf(0), mp.mpf(0)
    for d, n in pieces(start, length, mu):
        t, w = piece_integrals(kappa, d, n, mean_cos, step)
        total += t
        weighted += w
    norm = 2 * mp.pi * mp.besseli(0, kappa) * mp.exp(-kappa)
    return total / norm, kappa * weighted / total if total > 0 else mp.mpf(0)


def density(t, mu, kappa):
    return mp.exp(kappa * (mp.cos(t - mu) - 1)) / (2 * mp.pi * mp.besseli(0, kappa) * mp.exp(-kappa))


def reference(point):
    x_d, mu_d, k_d = point
    mp.mp.dps = DPS
    x, mu, kappa = mp.mpf(x_d), mp.mpf(mu_d), mp.mpf(k_d)
    if kappa == 0:
        p, dk_p = x / (2 * mp.pi), mp.mpf(0)
        q, dk_q = 1 - p, mp.mpf(0)
    else:
        p, dk_p = arc(mp.mpf(0), x, mu, kappa)
        q, dk_q = arc(x, 2 * mp.pi - x, mu, kappa)
    fx, f0 = density(x, mu, kappa), density(0, mu, kappa)
    # d/dx and d/dmu of the smaller of the two
    if p <= q:
        v, dx, dmu, dk = p, fx, f0 - fx, dk_p
    else:
        v, dx, dmu, dk = q, -fx, fx - f0, dk_q
    cond = (abs(x * dx) + abs(mu * dmu)) / v + abs(dk) if v > 0 else mp.mpf(0)
    return "%r %r %r %s %s %s" % (x_d, mu_d, k_d, mp.nstr(p, 21), mp.nstr(q, 21), mp.nstr(cond, 3))


def series(point):
    x_d, mu_d, k_d = point
    mp.mp.dps = DPS
    p, _ = arc(mp.mpf(0), mp.mpf(x_d), mp.mpf(mu_d), mp.mpf(k_d))
    lost = max(0, int(-mp.log10(p))) if p > 0 else 0
    with mp.workdps(DPS + lost + 40):
        x, mu, kappa = mp.mpf(x_d), mp.mpf(mu_d), mp.mpf(k_d)
        i0 = mp.besseli(0, kappa)
        s, j = mp.mpf(0), 1
        while True:
            r = mp.besseli(j, kappa) / i0
            s += r * (mp.sin(j * (x - mu)) + mp.sin(j * mu)) / j
            if r < mp.mpf(10) ** -(DPS + lost + 45):
                break
            j += 1
        ps = (x + 2 * s) / (2 * mp.pi)
    return abs(ps - p) / p if p > 0 else abs(ps)


def halved_steps(point):
    """Relative difference of the integral and the same with steps of half the
    length (for the concentrations beyond the series' reach)."""
    x_d, mu_d, k_d = point
    mp.mp.dps = DPS
    x, mu, kappa = mp.mpf(x_d), mp.mpf(mu_d), mp.mpf(k_d)
    q, _ = arc(x, 2 * mp.pi - x, mu, kappa)
    q2, _ = arc(x, 2 * mp.pi - x, mu, kappa, step=0.5)
    return abs(q - q2) / q if q > 0 else abs(q2)


def main():
    pts = grid()
    with multiprocessing.Pool(6) as pool:
        checks = [p for p in pts if 0 < p[2] <= 100][::7]
        worst = max(pool.map(series, checks))
        if worst > mp.mpf(10) ** -30:
            sys.exit("integral and series differ by %s" % mp.nstr(worst, 5))
        worst = max(pool.map(halved_steps, [p for p in pts if p[2] > 100][::11]))
        if worst > mp.mpf(10) ** -30:
            sys.exit("integrals with steps of two lengths differ by %s" % mp.nstr(worst, 5))
        rows = pool.map(reference, pts, chunksize=2)
    print("# x mu kappa P(0<=X<=x) P(x<X<2pi) cond; by %s" % sys.argv[0].split("/")[-1])
    for r in rows:
        print(r)


if __name__ == "__main__":
    main()
