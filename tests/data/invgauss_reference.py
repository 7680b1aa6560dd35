#!/usr/bin/python3
"""Reference values of the inverse Gaussian density, log density and lower
tail at tiny and huge x, computed at 90 digits with highprec.py (beside this
file) for the exact double arguments:

  ln f(x) = ln(c/(2 pi x^3))/2 - c (x - b)^2/(2 b^2 x),   f = exp(ln f),
  F(x)    = Phi(sqrt(c/x) (x/b - 1)) + exp(2c/b) Phi(-sqrt(c/x) (x/b + 1)),

Phi(z) = erfc(-z/sqrt 2)/2, both terms positive, so nothing cancels.

Points: the values that were wrong (a NaN density at x = 1e-200, infinite log
densities at 1e-200, 1e-154 and 3e130, and a lower tail off by half at
F = 1e-18); the density and log density on a grid of x from the smallest
subnormal to the largest double for shapes and means from tiny to huge; the
distribution function below the mean, x = b 10^(-k/8), for c/b from 1e-4 to
1e4, down to values of about 1e-300.

Usage:  invgauss_reference.py > invgauss_reference.txt
"""
import sys

import highprec as hp
from highprec import D

X_GRID = [5e-324, 1e-320, 1e-310, 1e-300, 1e-200, 1e-154, 1e-120, 1e-103, 1e-50, 1e-10, 1e-3, 0.1, 1.0, 10.0,
          1e10, 1e100, 1e103, 1e130, 2.9776701552229557e130, 1e154, 1e200, 1e300, 1.7976931348623157e308]
DENSITY_PARAMS = [(1.0, 1.0), (1.5, 2.0), (1.0, 1e-4), (1.0, 1e4), (1.0, 1e-300), (1e-160, 1e-10), (1e150, 1e150),
                  (3e-5, 2e-3), (2.5, 0.5)]
TAIL_B = [0.3, 1.0, 2.5]
TAIL_C_OVER_B = [1e-4, 0.02, 0.3, 1.0, 4.0, 15.0, 100.0, 1e4]


def log_density(x, b, c):
    x, b, c = D(x), D(b), D(c)
    return (c / (2 * hp.pi() * x ** 3)).ln() / 2 - c * (x - b) ** 2 / (2 * b * b * x)


def cdf(x, b, c):
    x, b, c = D(x), D(b), D(c)
    r = (c / x).sqrt()
    return hp.Phi(r * (x / b - 1)) + (2 * c / b).exp() * hp.Phi(-r * (x / b + 1))


def main():
    hp.check_special_functions()
    t = hp.Table("inverse Gaussian; written by invgauss_reference.py")
    # The values that were wrong.
    t.add("pdf", [1e-200, 1.0, 1.0], log_density(1e-200, 1.0, 1.0).exp())
    for x, b, c in [(1e-200, 1.0, 1.0), (1e-154, 1.0, 1.0), (2.9776701552229557e130, 1.0, 1e-4)]:
        t.add("lnpdf", [x, b, c], log_density(x, b, c))
    t.add("cdf", [0.012496452292259251, 1.0, 1.0], cdf(0.012496452292259251, 1.0, 1.0))
    for b, c in DENSITY_PARAMS:
        for x in X_GRID + [b * 0.999, b, b * 1.001]:
            t.add_density([x, b, c], log_density(x, b, c))
    for b in TAIL_B:
        for cb in TAIL_C_OVER_B:
            c = cb * b
            for k in range(1, 161):
                x = b * 10.0 ** (-k / 8)
                F = cdf(x, b, c)
                t.add("cdf", [x, b, c], F)
                if F < D("1e-310"):
                    break
    t.write(sys.stdout)


if __name__ == "__main__":
    main()
