"""fit_many: the single fits bit for bit, whatever the number of threads."""

import pickle
import warnings

import numpy as np
import pytest

import velmora
from conftest import bits


def fields(r):
    return (bits(r.b), bits(r.c), bits(r.loglik), bits(r.chisq), r.converged, tuple(r.messages), r.error)


def samples(n=60, seed=1):
    sizes = 5 + (np.arange(n) * 7) % 90
    return [velmora.weibull.rvs(2.0, 1.5, size=int(m), seed=seed + i) for i, m in enumerate(sizes)]


@pytest.mark.parametrize("family, method, kwargs", [
    ("weibull", "fit", {}),
    ("gamma", "fit", {}),
    ("gamma", "fit_minc", {"minc": 2.0}),
    ("invgamma", "fit_mode", {"mode": 0.5}),
    ("cauchy", "fit", {}),
])
def test_bit_identical_to_the_single_fits_for_any_thread_count(family, method, kwargs):
    xs = samples()
    fam = getattr(velmora, family)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", velmora.ConvergenceWarning)
        single = [fields(getattr(fam, method)(x, **kwargs)) for x in xs]
        for threads in (1, 2, 7, None):
            many = velmora.fit_many(xs, family, threads=threads, method=method, **kwargs)
            assert [fields(r) for r in many] == single, threads
        # One array cut at offsets gives the same fits.
        offsets = np.concatenate([[0], np.cumsum([len(x) for x in xs])])
        cut = velmora.fit_many(np.concatenate(xs), fam, threads=3, offsets=offsets, method=method, **kwargs)
    assert [fields(r) for r in cut] == single


def test_samples_of_any_real_type_are_converted_as_single_fits_convert_them():
    x = velmora.gamma.rvs(2.0, 3.0, size=64, seed=5)
    forms = [x, list(np.round(x * 10).astype(int)), x.astype(np.float32), x[::2], x.astype(">f8")]
    single = [fields(velmora.gamma.fit(s)) for s in forms]
    many = velmora.fit_many((s for s in forms), "gamma", threads=3)  # any iterable of samples
    assert [fields(r) for r in many] == single
    assert [r.n for r in many] == [64, 64, 64, 32, 64]


def state(r):
    """A result's whole state, floats as bits and the kept sample as bytes."""
    out = {}
    for k, v in vars(r).items():
        if isinstance(v, float):
            v = bits(v)
        elif isinstance(v, np.ndarray):
            v = v.tobytes()
        out[k] = v
    return list(out.items())


@pytest.mark.parametrize("family, method, kwargs", [
    ("weibull", "fit", {}),  # the last does not converge
    ("chi", "fit", {}),  # one free parameter, c nan
    ("invgamma", "fit_mode", {"mode": 0.5}),  # one free parameter of two
])
def test_results_have_the_state_of_the_single_fits_in_its_order(family, method, kwargs):
    xs = samples(12, seed=5)
    if family == "weibull":  # a sample whose fit falls back to its start
        xs.append(np.array([0.0, 922.9037497273649, 462.36400280362506, 688.7401439138147, 2649.024326427213,
                            1114.5143506397762, 898.7840226547628, 2839.9675579075883, 2030.8531897493594,
                            1165.83800066033, 328.6092526536165, 1434.7082520653476]))
    fam = getattr(velmora, family)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", velmora.ConvergenceWarning)
        single = [getattr(fam, method)(x, **kwargs) for x in xs]
        many = velmora.fit_many(xs, family, threads=3, method=method, **kwargs)
    assert all(type(r) is velmora.FitResult for r in many)
    assert [state(r) for r in many] == [state(r) for r in single]
    assert [repr(r) for r in many] == [repr(r) for r in single]
    assert [r.params for r in many] == [r.params for r in single]
    if family == "weibull":
        assert not many[-1].converged


def test_a_sample_that_cannot_be_fitted():
    xs = [np.array([1.0, 2.0, 3.0]), np.array([1.0, -1.0]), np.array([]), np.array([1.0, np.nan])]
    with pytest.raises(ValueError, match=r"sample 1: gamma distributed data must be > 0.0"):
        velmora.fit_many(xs, "gamma")
    kept = velmora.fit_many(xs, "gamma", errors="keep")
    assert kept[0].error is None and kept[0].converged
    assert [r.error for r in kept[1:]] == [
        "gamma distributed data must be > 0.0", "the sample is empty", "data[1] = nan is not finite"]
    assert all(np.isnan(r.b) and not r.converged for r in kept[1:])


def test_fits_that_did_not_converge_warn_once():
    # One positive value: the inverse gamma iteration runs out and says so.
    one = [0.0, 2.0]
    xs = [np.array(one), np.array([1.0, 2.0, 2.5, 3.0, 1.5]), np.array(one)]
    with pytest.warns(velmora.ConvergenceWarning, match=r"2 of 3 fits \(invgamma.fit of samples 0, 2\)") as w:
        res = velmora.fit_many(xs, velmora.invgamma)
    assert len(w) == 1 and [r.converged for r in res] == [False, True, False]


@pytest.mark.parametrize("call, error, text", [
    (lambda: velmora.fit_many([np.ones((2, 2))], "gamma"), ValueError, "samples[0] must be 1-D"),
    (lambda: velmora.fit_many([np.ones(3), np.ones((1, 3))], "gamma"), ValueError, "samples[1] must be 1-D"),
    (lambda: velmora.fit_many([np.ones(3), ["a", "b"]], "gamma"), TypeError, "samples[1] must be a 1-D array"),
    (lambda: velmora.fit_many(np.ones(4), "gamma"), ValueError, "needs offsets"),
    (lambda: velmora.fit_many(np.ones(4), "gamma", offsets=[0, 2, 3]), ValueError, "from 0 to len(samples) = 4"),
    (lambda: velmora.fit_many(np.ones(4), "gamma", offsets=[0, 3, 2, 4]), ValueError, "offsets must rise"),
    (lambda: velmora.fit_many(np.ones(4), "gamma", offsets=[0.0, 4.0]), TypeError, "integers"),
    (lambda: velmora.fit_many([np.ones(3)], "gamma", method="histfit"), ValueError, "takes samples"),
    (lambda: velmora.fit_many([np.ones(3)], "gamma", method="fit_minc"), TypeError, "fit_minc() needs minc"),
    (lambda: velmora.fit_many([np.ones(3)], "gamma", threads=0), ValueError, "at least 1"),
])
def test_bad_arguments(call, error, text):
    with pytest.raises(error) as e:
        call()
    assert text in str(e.value)


def test_the_result_pickles_with_its_standard_errors_and_tests(lib):
    import ctypes
    from conftest import PD, D

    x = velmora.gamma.rvs(2.0, 3.0, size=500, seed=4)
    r = velmora.gamma.fit(x)
    # The standard errors are the library's fit_covariance at the estimates.
    cov = (D * 4)()
    info = (D * 4)()
    fc = lib.fn("fit_covariance", ctypes.c_int, PD, ctypes.c_int, D, D, ctypes.c_int, ctypes.c_void_p,
                ctypes.POINTER(D), ctypes.POINTER(D), ctypes.c_void_p)
    fc(x.ctypes.data_as(PD), len(x), r.b, r.c, 2, ctypes.cast(lib.dll.gamma_lnpdf, ctypes.c_void_p), info, cov, None)
    assert [bits(v) for v in r.cov.ravel()] == [bits(v) for v in cov]
    assert bits(r.se["scale"]) == bits(np.sqrt(cov[0])) and bits(r.se["shape"]) == bits(np.sqrt(cov[3]))
    g = r.gof()
    back = pickle.loads(pickle.dumps(r))
    assert back == r and fields(back) == fields(r)
    assert back.params == r.params and repr(back) == repr(r)
    assert [bits(v) for v in back.cov.ravel()] == [bits(v) for v in r.cov.ravel()]
    assert repr(back.gof()) == repr(g)
    with pytest.raises(ValueError, match="pass it"):
        back.gof(bootstrap=10)
    assert repr(back.gof(x, bootstrap=20, seed=2)) == repr(r.gof(bootstrap=20, seed=2, threads=3))
    assert pickle.loads(pickle.dumps(velmora.gamma)) is velmora.gamma
    assert "gamma.fit: scale=" in repr(r) and "shape=" in repr(r)
