#!/usr/bin/python3
"""Reference values of the reciprocal inverse Gaussian density, log density
and interval probabilities at tiny and huge y, computed at 90 digits with
highprec.py (beside this file) for the exact double arguments:

  ln g(y) = ln(c/(2 pi y))/2 - c (b y - 1)^2/(2 b^2 y),   g = exp(ln g),

(the written exponent c/b - c y/2 - c/(2 b^2 y), summed without rounding),
and the probability of (x, y] as P(X >= 1/y) - P(X >= 1/x) for the inverse
Gaussian X, from its distribution function
F(x) = Phi(sqrt(c/x) (x/b - 1)) + exp(2c/b) Phi(-sqrt(c/x) (x/b + 1)).

Points: the values that were wrong (a NaN density at the smallest subnormal,
an infinite log density at 1e-300 for c/b = 1e6, a NaN interval probability
near 0); the density and log density on a grid of y from the smallest
subnormal to the largest double for tiny and huge b and c; both around the
mode 1/b for c/b up to 1e6, where the written exponent cancels; interval
probabilities across the body and tails, down to 1e-200 (the quadrature
stops at an absolute 1e-300), and over intervals wide against the spread of
the law.

Usage:  recinvgauss_reference.py > recinvgauss_reference.txt
"""
import math
import sys

import highprec as hp
from highprec import D

Y_GRID = [5e-324, 1e-320, 1e-310, 1e-300, 1e-200, 1e-154, 1e-50, 1e-10, 1e-3, 0.1, 1.0, 10.0, 1e10, 1e100,
          1e154, 1e200, 1e300, 1.7976931348623157e308]
PARAMS = [(1.0, 1.0), (1.5, 2.0), (1e4, 1e10), (1.0, 1e-4), (1.0, 1e-300), (1e-160, 1e-10), (1e150, 1e150),
          (3e-5, 2e-3)]
MODE_PARAMS = [(0.5, 0.05), (1.0, 10.0), (1.0, 1e3), (1.0, 3e3), (1.0, 1e6), (1e4, 1e4), (1e4, 1e7), (1e4, 1e10)]


def log_density(y, b, c):
    y, b, c = D(y), D(b), D(c)
    return (c / (2 * hp.pi() * y)).ln() / 2 - c * (b * y - 1) ** 2 / (2 * b * b * y)


def invgauss_cdf(x, b, c):
    r = (c / x).sqrt()
    return hp.Phi(r * (x / b - 1)) + (2 * c / b).exp() * hp.Phi(-r * (x / b + 1))


def interval(x, y, b, c):
    """P(x < Y <= y) = F_X(1/x) - F_X(1/y), at a precision raised until the
    difference keeps 60 digits."""
    b, c = D(b), D(c)
    # P(Y <= y) = P(X >= t), t = 1/y, is below Phi(-z1) <= exp(-z1^2/2) for
    # z1 = sqrt(c/t) (t/b - 1) > 0: far below every double when that is.
    t = 1 / D(y)
    z1 = (c / t).sqrt() * (t / b - 1)
    if z1 > 0 and z1 * z1 / 2 > 10**6:
        return D(0)
    for extra in [0, 100, 400, 1600]:
        with hp.precision(extra):
            upper = invgauss_cdf(1 / D(x), b, c) if x > 0 else D(1)
            v = upper - invgauss_cdf(1 / D(y), b, c)
        if v != 0 and v.adjusted() > 60 - hp.DIGITS - extra:
            return v
    raise RuntimeError("interval (%r, %r] lost its digits" % (x, y))


def main():
    hp.check_special_functions()
    t = hp.Table("reciprocal inverse Gaussian; written by recinvgauss_reference.py")
    t.add("pdf", [5e-324, 1.0, 1.0], log_density(5e-324, 1.0, 1.0).exp())
    t.add("lnpdf", [1e-300, 1e4, 1e10], log_density(1e-300, 1e4, 1e10))
    t.add("int", [1e-300, 1e-200, 1e4, 1e10], interval(1e-300, 1e-200, 1e4, 1e10))
    for b, c in PARAMS:
        for y in Y_GRID + [0.999 / b, 1 / b, 1.001 / b]:
            t.add_density([y, b, c], log_density(y, b, c))
    for b, c in MODE_PARAMS:
        sd = 1 / (b * math.sqrt(c / b))
        for k in range(-24, 25):
            y = 1 / b + k * 0.25 * sd
            if y <= 0:
                continue
            t.add_density([y, b, c], log_density(y, b, c))
    for b, c in [(1.0, 1.0), (1.5, 2.0), (0.5, 40.0)]:
        edges = [0.02, 0.1, 0.3, 0.7, 1.0, 1.5, 2.5, 5.0, 12.0]
        for i, x in enumerate(edges):
            for y in edges[i + 1:i + 3]:
                p = interval(x, y, b, c)
                if p > D("1e-200"):
                    t.add("int", [x, y, b, c], p)
    # Intervals wide against the spread of the law.
    for x, y, b, c in [(3.0, 1e10, 1.0, 1.0), (0.5, 1e300, 1.0, 1.0), (1e-3, 1e3, 1.5, 2.0), (0.0, 40.0, 0.5, 40.0),
                       (1e-200, 1.0, 1.0, 1.0)]:
        t.add("int", [x, y, b, c], interval(x, y, b, c))
    t.write(sys.stdout)


if __name__ == "__main__":
    main()
