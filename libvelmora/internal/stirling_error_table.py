#!/usr/bin/env python3
"""Writes the table of Stirling's remainder at the half-integers used by
saddle_point.cpp (to standard output):

  delta(z) = ln Gamma(z + 1) - (z + 1/2) ln z + z - ln sqrt(2 pi),  z = k/2, k = 1 ... 30,

from mpmath at 40 digits, each value printed to 25 significant digits so
that the compiler rounds it correctly.  The entry for k = 0 is 0 by
convention (delta(0) itself is infinite; the callers never reach it).
"""
import mpmath as mp

mp.mp.dps = 40


def delta(z):
    return mp.loggamma(z + 1) - (z + mp.mpf(1) / 2) * mp.log(z) + z - mp.log(2 * mp.pi) / 2


def main():
    values = ["0.0"] + [mp.nstr(delta(mp.mpf(k) / 2), 25, strip_zeros=False) for k in range(1, 31)]
    print("// delta(k / 2) for k = 0 ... 30; written by stirling_error_table.py.")
    print("constexpr double kStirlingErrorHalves[31] = {")
    for i in range(0, 31, 3):
        print("    " + ", ".join(values[i:i + 3]) + ",")
    print("};")


if __name__ == "__main__":
    main()
