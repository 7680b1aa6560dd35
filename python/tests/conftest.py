"""Shared fixtures: the C library itself through ctypes, for bit-for-bit
comparisons, and samples of every family."""

import ctypes
import ctypes.util
import os
import struct

import numpy as np
import pytest

import velmora

D = ctypes.c_double
PD = ctypes.POINTER(ctypes.c_double)


def bits(x):
    """The bits of a double, so that NaN equals NaN and -0.0 is not 0.0."""
    return struct.pack("<d", float(x))


def same_bits(a, b):
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and a.tobytes() == b.tobytes()


class Library:
    """The exported functions of libvelmora.so by name, with their shapes."""

    def __init__(self, path):
        self.dll = ctypes.CDLL(path)

    def fn(self, name, restype, *argtypes):
        f = getattr(self.dll, name)
        f.restype, f.argtypes = restype, list(argtypes)
        return f

    def density(self, name):
        return self.fn(name, D, D, D, D)

    def interval(self, name):
        return self.fn(name, D, D, D, D, D)

    def fit5(self, name, data, b=np.nan, c=np.nan):
        """A fit of the standard shape: (result, b, c, logL)."""
        f = self.fn(name, D, PD, ctypes.c_int, PD, PD, PD)
        a = np.ascontiguousarray(data, dtype=np.float64)
        bb, cc, ll = D(b), D(c), D(np.nan)
        r = f(a.ctypes.data_as(PD), len(a), ctypes.byref(bb), ctypes.byref(cc), ctypes.byref(ll))
        return r, bb.value, cc.value, ll.value


@pytest.fixture(scope="session")
def lib():
    return Library(os.environ["VELMORA_LIBRARY"])


@pytest.fixture(scope="session")
def gsl():
    g = ctypes.CDLL(ctypes.util.find_library("gsl"), mode=ctypes.RTLD_GLOBAL)
    return g


# A valid (b, c) and a grid inside and around the support of every family.
FAMILY_CASES = {
    "exp": (2.0, 0.0, [-1.0, 0.0, 0.3, 2.0, 9.0]),
    "gamma": (2.0, 3.0, [-1.0, 0.0, 0.5, 4.0, 30.0]),
    "chi": (3.0, 0.0, [0.0, 0.5, 1.7, 4.0]),
    "chisqr": (4.0, 0.0, [0.0, 0.5, 3.0, 12.0]),
    "chisqrgen": (4.0, 1.5, [0.0, 0.5, 3.0, 12.0]),
    "invchisqr": (5.0, 0.0, [0.05, 0.2, 1.0, 3.0]),
    "normal": (1.0, 4.0, [-5.0, 0.0, 1.0, 2.5, 9.0]),
    "rice": (1.0, 4.0, [-5.0, 0.0, 1.0, 2.5, 9.0]),
    "lognormal": (0.5, 0.8, [-1.0, 0.0, 0.4, 1.6, 8.0]),
    "laplace": (1.0, 2.0, [-4.0, 0.0, 1.0, 3.0]),
    "uniform": (1.0, 3.0, [0.0, 1.0, 2.2, 3.0, 4.0]),
    "rayleigh": (2.0, 0.0, [0.0, 0.5, 2.0, 7.0]),
    "maxwell": (0.5, 0.0, [0.0, 0.5, 2.0, 5.0]),
    "pareto": (1.0, 2.5, [0.5, 1.0, 1.5, 10.0]),
    "invgauss": (2.0, 3.0, [0.1, 1.0, 2.0, 8.0]),
    "recinvgauss": (2.0, 3.0, [0.1, 0.5, 1.0, 4.0]),
    "cauchy": (1.0, 2.0, [-30.0, 0.0, 1.0, 4.0, 50.0]),
    "logistic": (1.0, 2.0, [-20.0, 0.0, 1.0, 4.0, 25.0]),
    "EVD": (1.0, 0.5, [-3.0, 0.0, 1.0, 4.0, 15.0]),
    "weibull": (2.0, 1.5, [0.0, 0.5, 2.0, 6.0]),
    "invgamma": (2.0, 3.0, [0.1, 0.5, 1.0, 5.0]),
    "beta": (2.0, 3.0, [0.0, 0.1, 0.5, 0.9, 1.0]),
    "betaprime": (2.0, 3.0, [0.0, 0.1, 1.0, 5.0]),
    "betasym": (2.5, 0.0, [0.0, 0.1, 0.5, 0.9]),
    "binomial": (10.0, 0.3, [0.0, 1.0, 3.0, 7.0, 10.0]),
    "negbinom": (4.0, 0.4, [0.0, 1.0, 3.0, 7.0, 20.0]),
    "vonmises": (1.0, 2.0, [0.0, 0.5, 1.0, 3.0, 6.0]),
}
