#!/usr/bin/env python3
"""Reference values of the binomial mass D(a, b; p) = Gamma(a + b + 1) /
(Gamma(a + 1) Gamma(b + 1)) p^a (1 - p)^b far in its tails, where its
logarithm is in the hundreds, written as a C++ table
(saddle_point_deep_tails.inc, beside this script).

mpmath at 50 digits from log-gamma, at the exact binary values of the double
arguments; the points cover both branches of the deviance (a count beside
its mean and far from it), whole and half-integer shapes, and masses from
1e-300 to 1e-20.  Run with Debian's python3-mpmath:

    /usr/bin/python3 tests/internal/data/saddle_point_deep_tails.py > tests/internal/data/saddle_point_deep_tails.inc
"""
import mpmath as mp

mp.mp.dps = 50

# (a, b, p): p a double (its repr is exact enough: the double nearest it).
CASES = [
    (1.0, 1.0, 1e-250),
    (20.0, 30.0, 2.1253376142968465e-16),
    (30.0, 30.0, 2.7601912611277651e-11),
    (244.0, 757.0, 0.01),
    (3.0, 700.0, 0.4),
    (0.5, 4000.0, 0.05),
    (517000.0, 483000.0, 0.5),
    (518000.5, 481999.5, 0.5),
    (300520000.0, 699480000.0, 0.3),
    (1e5, 1.1e7, 0.01),
    (50.0, 400.5, 0.7),
]


def mass(a, b, p):
    a, b, p = mp.mpf(a), mp.mpf(b), mp.mpf(p)
    return mp.exp(mp.loggamma(a + b + 1) - mp.loggamma(a + 1) - mp.loggamma(b + 1) + a * mp.log(p) +
                  b * mp.log1p(-p))


def main():
    print("// D(a, b; p) far in its tails; written by saddle_point_deep_tails.py.")
    print("// a, b, p, D")
    for a, b, p in CASES:
        d = mass(a, b, p)
        assert mp.mpf(1e-305) < d < mp.mpf(1e-15), (a, b, p, d)
        print("{%r, %r, %r, %s}," % (a, b, p, mp.nstr(d, 21, min_fixed=1, max_fixed=0)))


if __name__ == "__main__":
    main()
