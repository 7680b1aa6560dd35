"""The vectorised operations of every family: the C functions bit for bit,
broadcast as numpy broadcasts."""

import ctypes
import math

import numpy as np
import pytest

import velmora
from conftest import FAMILY_CASES, same_bits

# cdf and sf are the library's true tails X_P and X_Q, for every family.
TAILS = {name: (f"{name}_P", f"{name}_Q") for name in FAMILY_CASES}
NO_LOGL = {"betaprime", "invchisqr", "invgauss", "recinvgauss", "EVD"}


def c_loop(f, *columns):
    return np.array([f(*args) for args in zip(*columns)], dtype=np.float64)


@pytest.mark.parametrize("name", sorted(FAMILY_CASES))
def test_every_operation_is_the_c_function_bit_for_bit(lib, name):
    b, c, grid = FAMILY_CASES[name]
    fam = getattr(velmora, name)
    x = np.array(grid)
    n = len(x)
    B, C = np.full(n, b), np.full(n, c)
    checks = [(fam.pdf, f"{name}_pdf"), (fam.logpdf, f"{name}_lnpdf")]
    checks += [(fam.cdf, TAILS[name][0]), (fam.sf, TAILS[name][1])]
    # The quantiles at probabilities across both tails.
    probabilities = np.array([0.0, 1e-300, 1e-10, 0.01, 0.3, 0.5, 0.9, 1 - 1e-12, 1.0])
    for method, cname in ((fam.quantile, f"{name}_quantile"), (fam.quantile_upper, f"{name}_quantile_upper")):
        m = len(probabilities)
        expected = c_loop(lib.density(cname), probabilities, np.full(m, b), np.full(m, c))
        assert same_bits(method(probabilities, b, c), expected), cname
    for method, cname in checks:
        if name == "negbinom" and method == fam.pdf:
            continue
        expected = c_loop(lib.density(cname), x, B, C)
        assert same_bits(method(x, b, c), expected), cname
    y = x + 0.75
    assert same_bits(fam.interval(x, y, b, c), c_loop(lib.interval(f"{name}_int"), x, y, B, C))
    for raw, cname in ((getattr(velmora.raw, f"{name}_cdf"), f"{name}_cdf"), (getattr(velmora.raw, f"{name}_sdf"), f"{name}_sdf")):
        assert same_bits(raw(x, b, c), c_loop(lib.density(cname), x, B, C)), cname
    if name in NO_LOGL:
        assert not hasattr(fam, "logL")
    else:
        cname = "invgamma_ent" if name == "invgamma" else f"{name}_logL"
        f = lib.fn(cname, ctypes.c_double, ctypes.c_double, ctypes.c_double)
        assert same_bits(fam.logL(b, c), f(b, c))


def test_the_registry_tails_of_the_counts_and_the_circle(lib):
    # The negative binomial mass and tails are the library's at the counts
    # and 0 below them; the von Mises tails rise (fall) and each keeps its
    # own digits: sf is computed, not 1 - cdf.
    x = np.array([0.0, 1.0, 2.0, 5.0, 9.0])
    for method, cname in ((velmora.negbinom.pdf, "negbinom_pdf"), (velmora.negbinom.cdf, "negbinom_P")):
        assert same_bits(method(x, 4.0, 0.4), c_loop(lib.density(cname), x, np.full(5, 4.0), np.full(5, 0.4)))
    assert velmora.negbinom.pdf(-1.0, 4.0, 0.4) == 0.0 and velmora.negbinom.cdf(-1.0, 4.0, 0.4) == 0.0
    t = np.linspace(0.0, 2 * np.pi, 50)
    F = velmora.vonmises.cdf(t, 1.0, 2.0)
    assert F[0] == 0.0 and abs(F[-1] - 1.0) <= 1e-15 and np.all(np.diff(F) >= 0)
    S = velmora.vonmises.sf(t, 1.0, 2.0)
    assert np.all(np.abs(S + F - 1.0) <= 1e-15) and np.all(np.diff(S) <= 0)
    assert 0.0 < S[-1] < 1e-15  # just below 2 pi, a sliver of the upper tail


def test_broadcasting_follows_numpy():
    x = np.linspace(0.1, 5.0, 12)
    fam = velmora.gamma
    elementwise = np.vectorize(lambda x, b, c: fam.pdf(float(x), float(b), float(c)))
    b = np.array([[1.0], [2.0], [3.0]])
    c = np.array([0.5, 1.0, 2.5, 4.0])
    cases = [
        (x.reshape(3, 4), b, 2.0),           # (3, 4) with (3, 1) and a scalar
        (x[:4], b, c),                       # (4,), (3, 1), (4,) -> (3, 4)
        (x.reshape(3, 4).T, 2.0, c[:3]),     # transposed: not contiguous
        (x[::3], 2.0, 2.0),                  # strided
        (x.reshape(2, 1, 6), np.array([1.0, 2.0]).reshape(1, 2, 1), 1.5),
        (np.float64(2.0), b, c),             # numpy scalar with arrays
    ]
    for xx, bb, cc in cases:
        got = fam.pdf(xx, bb, cc)
        want = elementwise(xx, bb, cc)
        assert got.shape == np.broadcast(xx, bb, cc).shape
        assert same_bits(got, want)
    assert fam.pdf(np.array([]), 1.0, 2.0).shape == (0,)
    assert fam.pdf(np.zeros((0, 3)), np.ones(3), 2.0).shape == (0, 3)


def test_scalars_give_floats_and_lists_and_ints_are_taken():
    assert type(velmora.gamma.pdf(1.0, 2.0, 3.0)) is float
    assert type(velmora.gamma.cdf(np.float64(1.0), np.array(2.0), 3)) is float
    assert type(velmora.exp.pdf(1.0, 2.0)) is float  # c may be left out of a one-parameter family
    assert same_bits(velmora.gamma.pdf([1, 2], 2, 3), velmora.gamma.pdf(np.array([1.0, 2.0]), 2.0, 3.0))
    assert same_bits(velmora.exp.pdf(2.0, 1.5, 7.0), velmora.exp.pdf(2.0, 1.5))


@pytest.mark.parametrize(
    "call, error, text",
    [
        (lambda: velmora.gamma.pdf(np.ones(3), np.ones(4), 1.0), ValueError, "could not be broadcast together with shapes (3,) (4,) ()"),
        (lambda: velmora.gamma.pdf(np.ones(3) + 1j, 1.0, 1.0), TypeError, "real numbers"),
        (lambda: velmora.gamma.pdf("1.0", 1.0, 1.0), TypeError, "real numbers"),
        (lambda: velmora.gamma.pdf(1.0, 2.0), TypeError, "pass c (shape)"),
        (lambda: velmora.EVD.logL(1.0, 1.0), AttributeError, "logL"),
    ],
)
def test_bad_operands_are_refused_clearly(call, error, text):
    with pytest.raises(error) as e:
        call()
    assert text in str(e.value)


def test_nothing_reaches_the_descriptors_and_evd_is_evd(capfd):
    # vonmises_cdf writes every term of its series; the package drops them.
    velmora.raw.vonmises_cdf(np.linspace(0, 6, 100), 1.0, 2.0)
    assert capfd.readouterr() == ("", "")
    assert velmora.evd is velmora.EVD and velmora.family("evd") is velmora.EVD


def test_rvs_are_the_generator_on_a_seeded_mersenne_twister(lib, gsl):
    gsl.gsl_rng_alloc.restype = ctypes.c_void_p
    gsl.gsl_rng_alloc.argtypes = [ctypes.c_void_p]
    gsl.gsl_rng_set.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    gsl.gsl_rng_free.argtypes = [ctypes.c_void_p]
    mt = ctypes.c_void_p.in_dll(gsl, "gsl_rng_mt19937")
    for name in ("gamma", "normal", "weibull", "vonmises", "beta"):
        b, c, _ = FAMILY_CASES[name]
        dev = lib.fn(f"{name}_dev", ctypes.c_double, ctypes.c_double, ctypes.c_double, ctypes.c_void_p)
        r = gsl.gsl_rng_alloc(mt)
        gsl.gsl_rng_set(r, 2024)
        want = [dev(b, c, r) for _ in range(20)]
        gsl.gsl_rng_free(r)
        got = getattr(velmora, name).rvs(b, c, size=(4, 5), seed=2024)
        assert got.shape == (4, 5) and same_bits(got.ravel(), want), name
    assert type(velmora.gamma.rvs(2.0, 3.0, seed=1)) is float
    assert same_bits(velmora.gamma.rvs(2.0, 3.0, size=7, seed=9), velmora.gamma.rvs(2.0, 3.0, size=7, seed=9))
    # The library's binomial generator draws the trials of small counts from
    # its process-wide generator; the package draws the same law from the
    # seeded one, so that a seed gives the same counts every time.
    for n, p in ((20.0, 0.3), (7.5, 0.9), (5e4, 0.5), (300.0, 0.005)):
        first = velmora.binomial.rvs(n, p, size=4000, seed=3)
        assert same_bits(first, velmora.binomial.rvs(n, p, size=4000, seed=3)), (n, p)
        mean, var = math.ceil(n) * p, math.ceil(n) * p * (1 - p)
        if p > 0.01:  # below, the written law is the waiting-gap one, not binomial
            assert abs(first.mean() - mean) < 5 * math.sqrt(var / 4000) and abs(first.var() / var - 1) < 0.1, (n, p)
    with pytest.raises(ValueError):
        velmora.gamma.rvs(2.0, 3.0, size=-1, seed=1)
    with pytest.raises(ValueError):
        velmora.gamma.rvs(2.0, 3.0, seed=-5)
