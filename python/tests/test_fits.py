"""Every fit equals the C fit bit for bit; failures come as Python users
expect them, and nothing reaches descriptors 1 and 2."""

import ctypes
import math
import os
import time
import warnings

import numpy as np
import pytest

import velmora
from conftest import FAMILY_CASES, PD, D, same_bits, bits

I = ctypes.c_int


def sample_of(name, n=400, seed=7):
    b, c, _ = FAMILY_CASES[name]
    x = getattr(velmora, name).rvs(b, c, size=n, seed=seed)
    return np.round(x) if name in ("binomial", "negbinom") else x


def c_fit(lib, cname, restype, argtypes, args, b=np.nan, c=np.nan):
    """Calls a fit through ctypes: argtypes/args with the markers 'b', 'c',
    'logL' for the out-parameters; returns (result, b, c, logL)."""
    f = lib.fn(cname, restype, *argtypes)
    bb, cc, ll = D(b), D(c), D(np.nan)
    real = []
    for a in args:
        if isinstance(a, np.ndarray):
            real.append(a.ctypes.data_as(PD))
        elif a == "b":
            real.append(ctypes.byref(bb))
        elif a == "c":
            real.append(ctypes.byref(cc))
        elif a == "logL":
            real.append(ctypes.byref(ll))
        else:
            real.append(a)
    r = f(*real)
    return r, bb.value, cc.value, ll.value


def assert_same(result, c_out, one_parameter=False, logL=True, chisq=True):
    r, b, c, ll = c_out
    assert bits(result.b) == bits(b)
    if not one_parameter:
        assert bits(result.c) == bits(c)
    else:
        assert math.isnan(result.c)
    if logL:
        assert bits(result.loglik) == bits(ll)
    if chisq:
        assert bits(result.chisq) == bits(r)


@pytest.mark.parametrize("name", sorted(FAMILY_CASES))
def test_every_standard_fit_is_the_c_fit_bit_for_bit(lib, name, capfd):
    data = sample_of(name)
    with warnings.catch_warnings():
        # The negative binomial fit reports a whole number of successes, at
        # which its equation's check (velmora-fit's too) finds no root here.
        warnings.simplefilter("ignore" if name == "negbinom" else "error", velmora.ConvergenceWarning)
        res = getattr(velmora, name).fit(data)
    assert capfd.readouterr() == ("", "")
    fam = getattr(velmora, name)
    assert_same(res, lib.fit5(f"{name}_fit", data), one_parameter=fam.k == 1)
    assert (res.converged or name == "negbinom") and res.n == len(data) and res.family == name and res.method == "fit"
    assert list(res.params) == [fam.b_name] + ([fam.c_name] if fam.c_name else [])
    assert bits(res.aic) == bits(2.0 * fam.k - 2.0 * res.loglik)
    assert bits(res.bic) == bits(fam.k * math.log(len(data)) - 2.0 * res.loglik)


G = sample_of("gamma")
IG = 1.0 / sample_of("gamma", seed=3)
IGS = np.sort(IG)
NORMAL = sample_of("normal")
W = np.linspace(0.5, 1.5, len(NORMAL))
CENTRES = np.arange(0.25, 10.0, 0.5)
COUNTS = np.round(200 * np.exp(-CENTRES / 2.0)) + 1
STD = [PD, I, PD, PD, PD]
STD_ARGS = lambda x: [x, len(x), "b", "c", "logL"]

# (family, method, Python arguments, C name, C argument types, C arguments,
#  C's starting b and c, whether logL and chisq come from the call)
FURTHER = [
    ("exp", "histfit", (CENTRES, COUNTS), "exp_histfit", [PD, PD, I, PD, PD, PD], [CENTRES, COUNTS, len(CENTRES), "b", "c", "logL"], np.nan, np.nan),
    ("gamma", "fit_moments", (G,), "gamma_MMfit", STD, STD_ARGS(G), np.nan, np.nan),
    ("gamma", "fit_stacy", (G,), "gamma_Stacyfit", STD, STD_ARGS(G), np.nan, np.nan),
    ("gamma", "fit_shape1", (G,), "gamma1_fit", STD, STD_ARGS(G), np.nan, 1.0),
    ("gamma", "fit_guess", (G, 2.0), "gamma_fit_guess", STD, STD_ARGS(G), np.nan, 2.0),
    ("gamma", "fit_minc", (G, 3.5), "gamma_minc_fit", [PD, I, PD, PD, D, PD], [G, len(G), "b", "c", 3.5, "logL"], np.nan, np.nan),
    ("gamma", "fit_minc_opt", (G, 3.5, 4.0), "gamma_minc_opt_fit", [PD, I, PD, PD, D, PD], [G, len(G), "b", "c", 3.5, "logL"], np.nan, 4.0),
    ("gamma", "histfit", (CENTRES, COUNTS), "gamma_histfit", [PD, PD, I, PD, PD, PD], [CENTRES, COUNTS, len(CENTRES), "b", "c", "logL"], np.nan, np.nan),
    ("weibull", "histfit", (CENTRES, COUNTS), "weibull_histfit", [PD, PD, I, PD, PD, PD], [CENTRES, COUNTS, len(CENTRES), "b", "c", "logL"], np.nan, np.nan),
    ("invgamma", "fit_gamma", (IG,), "invgamma_gamma_fit", STD, STD_ARGS(IG), np.nan, np.nan),
    ("invgamma", "fit_shape1", (IG,), "invgamma1_fit", STD, STD_ARGS(IG), np.nan, 1.0),
    ("invgamma", "fit_guess", (IG, 2.0), "invgamma_fit_guess", STD, STD_ARGS(IG), np.nan, 2.0),
    ("invgamma", "fit_bayes", (IG,), "invgamma_bayes_fit", STD, STD_ARGS(IG), np.nan, np.nan),
    ("invgamma", "fit_em_fixed_c_old", (IG, 20, 3.0, 0.5), "invgamma_fixed_c_EM_fit_old", [PD, I, I, PD, D, PD], [IG, len(IG), 20, "b", 3.0, "logL"], 0.5, 3.0),
    ("invgamma", "fit_minc", (IG, 3.5), "invgamma_minc_fit", [PD, I, PD, PD, D, PD], [IG, len(IG), "b", "c", 3.5, "logL"], np.nan, np.nan),
    ("invgamma", "fit_minc_opt", (IG, 3.5, 4.0), "invgamma_minc_opt_fit", [PD, I, PD, PD, D, PD], [IG, len(IG), "b", "c", 3.5, "logL"], np.nan, 4.0),
    ("invgamma", "fit_mode", (IG, 0.1), "invgamma_mode_fit", [PD, I, PD, PD, D, PD], [IG, len(IG), "b", "c", 0.1, "logL"], np.nan, np.nan),
    ("invgamma", "fit_eq_bc", (IG,), "invgamma_eq_bc_fit", [PD, I, PD, PD, PD, I], [IG, len(IG), "b", "c", "logL", 0], np.nan, np.nan),
    ("invgamma", "fit_eq_bc", (IG, 0.4), "invgamma_eq_bc_fit", [PD, I, PD, PD, PD, I], [IG, len(IG), "b", "c", "logL", 1], 0.4, np.nan),
    ("invgamma", "fit_alternating", (IG,), "invgamma_cond_alt_fit", STD, STD_ARGS(IG), np.nan, np.nan),
    ("normal", "fit_weighted", (NORMAL, W), "normal_fit_w", [PD, I, PD, PD, PD, PD], [NORMAL, len(NORMAL), W, "b", "c", "logL"], np.nan, np.nan),
    ("rice", "fit_weighted", (NORMAL, W), "rice_fit_w", [PD, I, PD, PD, PD, PD], [NORMAL, len(NORMAL), W, "b", "c", "logL"], np.nan, np.nan),
    ("laplace", "fit_moments", (NORMAL,), "laplace_MMfit", STD, STD_ARGS(NORMAL), np.nan, np.nan),
]


@pytest.mark.parametrize("family, method, args, cname, argtypes, cargs, b0, c0", FURTHER, ids=[f"{f[0]}.{f[1]}" for f in FURTHER])
def test_every_further_fit_is_the_c_fit_bit_for_bit(lib, capfd, family, method, args, cname, argtypes, cargs, b0, c0):
    fam = getattr(velmora, family)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", velmora.ConvergenceWarning)
        res = getattr(fam, method)(*args)
    assert capfd.readouterr() == ("", "")
    assert_same(res, c_fit(lib, cname, D, argtypes, cargs, b0, c0))


# Fits without goodness of fit, and the EM fits of samples with small values:
# the estimates are the C fit's; the log-likelihood of the no-stats fits is
# the library's dist_logL at them.
NO_STATS = [
    ("gamma", "stacy_estimates", (G,), "gamma_Stacyfit2", [PD, I, PD, PD], [G, len(G), "b", "c"], np.nan, np.nan),
    ("gamma", "fit_estimates", (G,), "gamma_fit_no_stats", [PD, I, PD, PD], [G, len(G), "b", "c"], np.nan, np.nan),
    ("gamma", "fit_bayes", (G,), "gamma_bayes_fit_no_stats", [PD, I, PD, PD], [G, len(G), "b", "c"], np.nan, np.nan),
    ("gamma", "fit_bayes_ref", (G,), "gamma_bayes_ref_fit_no_stats", [PD, I, PD, PD], [G, len(G), "b", "c"], np.nan, np.nan),
    ("invgamma", "fit_em_fixed_c", (IGS, 20, 3.0, 0.5), "invgamma_fixed_c_EM_fit", [PD, I, I, PD, D, PD], [IGS, len(IGS), 20, "b", 3.0, "logL"], 0.5, 3.0),
    ("invgamma", "fit_em_fixed_c_bayes", (IGS, 20, 3.0, 0.5), "invgamma_fixed_c_EM_fit_bayes", [PD, I, I, PD, D, PD], [IGS, len(IGS), 20, "b", 3.0, "logL"], 0.5, 3.0),
    ("invgamma", "fit_ml_fixed_c", (IGS, 20, 3.0, 0.5), "invgamma_fixed_c_ML_fit", [PD, I, I, PD, D, PD], [IGS, len(IGS), 20, "b", 3.0, "logL"], 0.5, 3.0),
    ("invgamma", "fit_em_small", (IG, 20, 0.5, 2.0), "invgamma_EMsmall_fit", [PD, I, I, PD, PD, PD], [IG, len(IG), 20, "b", "c", "logL"], 0.5, 2.0),
]


@pytest.mark.parametrize("family, method, args, cname, argtypes, cargs, b0, c0", NO_STATS, ids=[f"{f[0]}.{f[1]}" for f in NO_STATS])
def test_fits_without_goodness_of_fit(lib, capfd, family, method, args, cname, argtypes, cargs, b0, c0):
    fam = getattr(velmora, family)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", velmora.ConvergenceWarning)
        res = getattr(fam, method)(*args)
    assert capfd.readouterr() == ("", "")
    out = c_fit(lib, cname, D if family == "invgamma" else None, argtypes, cargs, b0, c0)
    assert bits(res.b) == bits(out[1]) and bits(res.c) == bits(out[2])
    assert math.isnan(res.chisq)
    if family == "gamma":
        logl = lib.fn("dist_logL", D, ctypes.c_void_p, D, D, PD, I)
        lnpdf = ctypes.cast(lib.dll.gamma_lnpdf, ctypes.c_void_p)
        assert bits(res.loglik) == bits(logl(lnpdf, out[1], out[2], G.ctypes.data_as(PD), len(G)))
    else:
        assert math.isnan(res.loglik) and all(math.isnan(v) for v in res.se.values())


def test_messages_arrive_in_the_result_and_not_on_the_descriptors(capfd):
    # The mode fit prints its iterations; a zero among the data makes the
    # reciprocal fit report it; both are in the result's messages.
    res = velmora.invgamma.fit_mode(IG, 0.1)
    assert any(line.startswith("iter =") for line in res.messages)
    res = velmora.invgamma.fit_gamma(np.concatenate([[0.0], IG]))
    assert "WARNING345: Inverse gamma distributed data must be > 0.0" in res.messages
    assert capfd.readouterr() == ("", "")


@pytest.mark.parametrize(
    "call, text",
    [
        (lambda: velmora.gamma.fit([1.0, -1.0, 2.0]), "gamma distributed data must be > 0.0"),
        (lambda: velmora.exp.fit([1.0, -1.0]), "exponentially distributed data must be >= 0.0"),
        (lambda: velmora.binomial.fit([1.0, 2.5]), "values must be whole numbers >= 0 (counts)"),
        (lambda: velmora.vonmises.fit([1.0, 7.0]), "values must be angles in radians in [0, 2 pi]"),
        (lambda: velmora.gamma.fit([1.0, np.nan]), "data[1] = nan is not finite"),
        (lambda: velmora.gamma.fit([1.0, np.inf]), "data[1] = inf is not finite"),
        (lambda: velmora.gamma.fit([]), "the sample is empty"),
        (lambda: velmora.gamma.fit(np.ones((2, 3))), "must be 1-D"),
        (lambda: velmora.normal.fit_weighted([1.0, 2.0], [1.0]), "weights has 1 values and data 2"),
        (lambda: velmora.gamma.histfit([1.0, 2.0], [1.0, np.nan]), "counts[1] = nan is not finite"),
        (lambda: velmora.invgamma.fit_em_fixed_c([3.0, 2.0, 1.0], 1, 2.0, 1.0), "ascending order"),
        (lambda: velmora.invgamma.fit_em_small([1.0, 2.0], 2, 1.0, 1.0), "nsmall must be in [0, len(data) - 1]"),
        (lambda: velmora.invgamma.fit_mode([1.0, 2.0], 0.0), "mode must be > 0"),
    ],
)
def test_invalid_data_raise_value_error_with_the_message(capfd, call, text):
    with pytest.raises(ValueError) as e:
        call()
    assert text in str(e.value)
    assert capfd.readouterr() == ("", "")


@pytest.mark.parametrize("value", [np.array(["1", "2"]), np.array([1 + 1j, 2]), np.array([True, False]), [object()]])
def test_a_sample_of_another_dtype_is_a_type_error(value):
    with pytest.raises(TypeError):
        velmora.gamma.fit(value)


# The fits that end the process on these data raise instead.
EXITS = [
    (lambda: velmora.gamma.fit_estimates([1.0, 0.0, 2.0]), "Gamma distributed data must be > 0.0: data[1] = 0"),
    (lambda: velmora.gamma.fit_bayes([1.0, -2.0]), "Gamma distributed data must be > 0.0: data[1] = -2"),
    (lambda: velmora.gamma.fit_bayes_ref([-1.0, 2.0]), "Gamma distributed data must be > 0.0: data[0] = -1"),
    (lambda: velmora.invgamma.fit_gamma([1.0, 0.0, -2.0]), "Number of data points > 0.0 is only 1"),
    (lambda: velmora.invgamma.fit_bayes([-1.0, -2.0]), "Number of data points > 0.0 is only 0"),
    (lambda: velmora.invgamma.fit_gamma([1.0, 5e-324, 2.0]), "data[1] = 4.94066e-324 has no finite reciprocal"),
    (lambda: velmora.invgamma.fit_em_fixed_c([-1.0, 0.0, 1.0], 1, 2.0, 1.0), "Inverse gamma distributed data must be > 0.0: data[1] = 0"),
    (lambda: velmora.invgamma.fit_ml_fixed_c([-1.0, 1.0, 2.0], 0, 2.0, 1.0), "Inverse gamma distributed data must be > 0.0: data[0] = -1"),
    (lambda: velmora.invgamma.fit_eq_bc([2.0, 2.0, 2.0]), "the moment start of the reciprocals"),
    (lambda: velmora.invgamma.fit_eq_bc([2.0, 0.0]), "the moment start of the reciprocals"),
    (lambda: velmora.invgamma.fit_eq_bc(IG, 1e300), "the start b0, 1e+300, is outside"),
    (lambda: velmora.invgamma.fit_eq_bc(IG, -1.0), "the start b0, -1, is outside"),
]


@pytest.mark.parametrize("call, text", EXITS)
def test_the_fits_that_end_the_process_raise_first(capfd, call, text):
    with pytest.raises(ValueError) as e:
        call()
    assert text in str(e.value)
    assert capfd.readouterr() == ("", "")


@pytest.mark.parametrize(
    "family, data",
    [
        # One positive value: the inverse gamma iteration runs out and says so.
        ("invgamma", [0.0, 2.0]),
    ],
)
def test_a_fit_that_did_not_converge_warns(family, data):
    with pytest.warns(velmora.ConvergenceWarning):
        res = getattr(velmora, family).fit(data)
    assert res.converged is False


def test_counts_more_spread_than_any_binomial_have_no_estimate():
    # No binomial law has a variance above its mean: no finite estimate.
    with pytest.raises(ValueError, match="no finite estimate"):
        velmora.binomial.fit([0.0, 0.0, 0.0, 10.0, 10.0, 10.0, 0.0, 10.0])


# From 2^16 values a single fit runs the checks of its sample on threads
# beside it; fit_many keeps them on the fit's thread.  The answers are the same.
LARGE = 70000

LARGE_CASES = {
    "chi": (3.0, 0.0), "chisqr": (4.0, 0.0), "invchisqr": (5.0, 0.0), "chisqrgen": (4.0, 2.0),
    "cauchy": (0.0, 1e-3), "logistic": (1e6, 1e3), "weibull": (1e-7, 0.3), "beta": (2.0, 3.0),
    "betaprime": (2.0, 3.0), "betasym": (2.0, 0.0), "binomial": (20.0, 0.3), "negbinom": (5.0, 0.4),
    "vonmises": (1.0, 2.0),
    # A small scale: the fit stops on its absolute tolerance far from the
    # root, which the check sees.
    "EVD": (0.0, 1e6),
}
# The negative binomial fit's equation (which counts 1 for every zero) has
# no root near this sample's moment start, which it reports.
UNSETTLED = ("EVD", "negbinom")


@pytest.mark.parametrize("name", sorted(LARGE_CASES))
def test_checks_beside_a_large_fit_decide_as_on_its_thread(name, capfd):
    b, c = LARGE_CASES[name]
    x = getattr(velmora, name).rvs(b, c, size=LARGE, seed=11)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", velmora.ConvergenceWarning)
        single = getattr(velmora, name).fit(x)
        many = velmora.fit_many([x], name)[0]
    assert (bits(single.b), bits(single.c), bits(single.loglik), single.converged) == \
        (bits(many.b), bits(many.c), bits(many.loglik), many.converged)
    assert single.converged is (name not in UNSETTLED)
    assert capfd.readouterr() == ("", "")


def large(last):
    x = np.full(LARGE, 2.0)
    x[::3] = 1.0
    x[-1] = last
    return x


@pytest.mark.parametrize(
    "call, text",
    [
        (lambda: velmora.gamma.fit(large(np.nan)), f"data[{LARGE - 1}] = nan is not finite"),
        (lambda: velmora.binomial.fit(large(np.inf)), f"data[{LARGE - 1}] = inf is not finite"),
        (lambda: velmora.binomial.fit(large(2.5)), "values must be whole numbers >= 0 (counts)"),
        (lambda: velmora.negbinom.fit(large(3.0)), "no finite estimate: the variance does not exceed the mean"),
        (lambda: velmora.vonmises.fit(large(7.0)), "values must be angles in radians in [0, 2 pi]"),
    ],
)
def test_a_large_sample_is_refused_as_a_small_one(capfd, call, text):
    with pytest.raises(ValueError) as e:
        call()
    assert text in str(e.value)
    assert capfd.readouterr() == ("", "")


def test_large_fits_from_several_threads_share_the_crew():
    from concurrent.futures import ThreadPoolExecutor

    names = ["logistic", "weibull", "binomial", "vonmises", "beta", "EVD"]
    xs = {n: getattr(velmora, n).rvs(*LARGE_CASES[n], size=LARGE, seed=12) for n in names}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", velmora.ConvergenceWarning)
        alone = {n: fields_of(getattr(velmora, n).fit(xs[n])) for n in names}
        with ThreadPoolExecutor(6) as pool:
            together = list(pool.map(lambda n: (n, fields_of(getattr(velmora, n).fit(xs[n]))), names * 3))
    assert all(f == alone[n] for n, f in together)


def fields_of(r):
    return bits(r.b), bits(r.c), bits(r.loglik), bits(r.chisq), r.converged


@pytest.mark.skipif(not hasattr(os, "fork"), reason="needs fork")
def test_a_forked_child_fits_large_samples_with_a_crew_of_its_own():
    x = velmora.logistic.rvs(0.0, 1.0, size=LARGE, seed=13)
    parent = fields_of(velmora.logistic.fit(x))  # the parent's crew is started
    pid = os.fork()
    if pid == 0:  # the child: a fit that waited on the parent's threads would never return
        ok = fields_of(velmora.logistic.fit(x)) == parent
        os._exit(0 if ok else 1)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0
            return
        time.sleep(0.01)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    pytest.fail("the child's fit did not return")
