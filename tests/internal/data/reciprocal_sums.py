#!/usr/bin/env python3
"""Reference values of the sums over the m arguments a, a + 1, ..., a + m - 1

    s1 = sum 1/(a + k)    = psi(a + m) - psi(a),
    s2 = -sum 1/(a + k)^2 = psi'(a + m) - psi'(a),

written as a C++ table (reciprocal_sums.inc, beside this script).  The
differences of the digamma and trigamma functions are taken with 60 digits
more than the magnitude of a has, so that no digit is lost where a + m and a
are close; for
arguments that run through 0 the recurrence psi(x + 1) = psi(x) + 1/x makes
the same differences the sums.  Each a is a double whose exact binary value
is used.  Run with Debian's python3-mpmath:

    /usr/bin/python3 tests/internal/data/reciprocal_sums.py > tests/internal/data/reciprocal_sums.inc
"""
import mpmath as mp


A_POSITIVE = [1e-300, 1e-10, 0.3, 1.0, 7.5, 19.75, 20.0, 20.5, 100.25, 1e4, 3.3e7, 1e12, 1e15, 1e300]
M_VALUES = [65, 100, 10001, 1000000, 2147483647]
# Arguments that are all negative, or that run through 0 (a < 0 < a + m - 1).
OTHER = [(-2.3, 100), (-50.25, 1000000), (-0.5, 65), (-1e-300, 10001), (-1000000.5, 100), (-65536.75, 131073),
         (-1e6 - 0.125, 2000001)]


def c_literal(v):
    """v to 20 digits, or the infinity or signed zero that it rounds to."""
    if abs(v) >= mp.mpf(2) ** 1024:
        return "INFINITY" if v > 0 else "-INFINITY"
    if abs(v) < mp.mpf(2) ** -1075:
        return "0.0" if v >= 0 else "-0.0"
    return mp.nstr(v, 20, min_fixed=1, max_fixed=0)


def row(a, m):
    with mp.workdps(60 + max(0, int(mp.log10(abs(a))))):
        a = mp.mpf(a)
        s1 = mp.digamma(a + m) - mp.digamma(a)
        s2 = mp.polygamma(1, a + m) - mp.polygamma(1, a)
    return "{%s, %d, %s, %s}," % (repr(float(a)), m, c_literal(s1), c_literal(s2))


print("// psi(a + m) - psi(a) and psi'(a + m) - psi'(a) in multiple precision;")
print("// written by reciprocal_sums.py beside this file.")
print("// { a, m, s1, s2 }")
for a in A_POSITIVE:
    for m in M_VALUES:
        print(row(a, m))
for a, m in OTHER:
    print(row(a, m))
