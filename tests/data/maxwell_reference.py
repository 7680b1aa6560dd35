#!/usr/bin/python3
"""Reference values of the Maxwell distribution function, interval
probabilities, density and log density at tiny and huge x, computed at 90
digits with highprec.py (beside this file) for the exact double arguments,
with u = sqrt(b/2) x:

  F(x) = erf(u) - (2/sqrt pi) u exp(-u^2)
       = (4/sqrt pi) u^3 sum_k (-u^2)^k / ((2k + 3) k!)     (for u < 1/2),
  ln f(x) = 1.5 ln b + ln sqrt(2/pi) + 2 ln x - b x^2/2,   f = exp(ln f).

The series has no cancellation; the difference is taken only for u >= 1/2,
where it keeps 88 of the 90 digits.  Points: the values that were wrong (a
negative F at x = 1e-200 and one off by 1e185 at 1e-100 for b = 1, a negative
interval probability between them); a grid of u from 1e-200 to 30 for b from
1e-300 to 1e300, and x up to the largest double.

Usage:  maxwell_reference.py > maxwell_reference.txt
"""
import math
import sys

import highprec as hp
from highprec import D

U_GRID = [1e-200, 1e-100, 1e-50, 1e-10, 1e-5, 1e-3, 0.01, 0.02, 0.0249, 0.025, 0.0251, 0.03, 0.1, 0.5, 1.0, 3.0, 10.0,
          27.0, 30.0]
X_GRID = [1e10, 1e160, 1e300, 1.7976931348623157e308]
B_VALUES = [1.0, 0.5, 1e-3, 1e3, 0.3, 7.5, 1e-300, 1e300]


def cdf(x, b):
    u = (D(b) / 2).sqrt() * D(x)
    if u >= D("0.5"):
        return hp.erf(u) - 2 / hp.sqrt_pi() * u * (-u * u).exp()
    s, term, k = D(0), D(1), 0
    while True:
        piece = term / (2 * k + 3)
        s += piece
        if abs(piece) < abs(s) * D(10) ** (-hp.DIGITS - 5):
            break
        k += 1
        term = -term * u * u / k
    return 4 / hp.sqrt_pi() * u ** 3 * s


def log_density(x, b):
    x, b = D(x), D(b)
    return D("1.5") * b.ln() + (2 / hp.pi()).ln() / 2 + 2 * x.ln() - b * x * x / 2


def main():
    hp.check_special_functions()
    t = hp.Table("Maxwell; written by maxwell_reference.py")
    for x in [1e-200, 1e-100]:
        t.add("cdf", [x, 1.0, 0.0], cdf(x, 1.0))
    t.add("int", [1e-200, 1e-100, 1.0, 0.0], cdf(1e-100, 1.0) - cdf(1e-200, 1.0))
    for b in B_VALUES:
        xs = [u / math.sqrt(b / 2) for u in U_GRID] + X_GRID
        for x in sorted(set(x for x in xs if 0 < x < float("inf"))):
            t.add("cdf", [x, b, 0.0], cdf(x, b))
            t.add_density([x, b, 0.0], log_density(x, b))
        for lo, hi in [(1e-5, 1e-3), (0.01, 0.03), (0.0249, 0.0251), (0.1, 1.0)]:
            x, y = lo / math.sqrt(b / 2), hi / math.sqrt(b / 2)
            t.add("int", [x, y, b, 0.0], cdf(y, b) - cdf(x, b))
    t.write(sys.stdout)


if __name__ == "__main__":
    main()
