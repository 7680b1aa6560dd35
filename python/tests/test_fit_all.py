"""fit_all ranks the families as velmora-fit does: on the same data its
numbers are those of the tool's JSON."""

import json
import math
import os
import subprocess

import numpy as np
import pytest

import velmora
from conftest import bits


def tool_json(tmp_path, data, *options):
    path = tmp_path / "sample.txt"
    path.write_text("\n".join(repr(float(v)) for v in data) + "\n")
    out = subprocess.run(
        [os.environ["VELMORA_FIT"], "--format", "json", *options, str(path)], capture_output=True, text=True
    )
    # Whole numbers as floats, so that the tool's -0 stays -0.0.
    return json.loads(out.stdout, parse_int=float)


def number(v):
    return math.nan if v is None else float(v)


def assert_bits(a, b, what):
    """The tool writes null for a value that is not finite."""
    if a is None:
        assert not math.isfinite(b), what
    else:
        assert bits(a) == bits(b), what


SAMPLES = {
    "gamma": lambda: velmora.gamma.rvs(2.0, 3.0, size=300, seed=11),
    "counts": lambda: np.round(velmora.negbinom.rvs(3.0, 0.5, size=200, seed=5)),
    "unit interval": lambda: velmora.beta.rvs(2.0, 5.0, size=150, seed=2),
}


@pytest.mark.parametrize("sample", sorted(SAMPLES))
def test_fit_all_equals_the_tools_json(tmp_path, sample):
    data = SAMPLES[sample]()
    want = tool_json(tmp_path, data, "--bootstrap", "40", "--seed", "3")
    got = velmora.fit_all(data, bootstrap=40, seed=3)
    assert [r.family for r in got] == [f["family"] for f in want["fits"]]
    for r, f in zip(got, want["fits"]):
        fam = velmora.family(r.family)
        assert (r.ranked, r.rank, r.reason) == (f["ranked"], f["rank"], f["reason"])
        if f["parameters"] is None:
            assert r.params is None
        else:
            assert list(r.params) == list(f["parameters"])
            for k, v in f["parameters"].items():
                assert_bits(v, r.params[k], (r.family, k))
        for key, value in (("logL", r.loglik), ("AIC", r.aic), ("BIC", r.bic), ("dAIC", r.daic),
                           ("weight", r.weight), ("chi_sqr_per_bin", r.chisq), ("p_value", r.pvalue)):
            assert_bits(f[key], value, (r.family, key))
        assert f["bins"] == r.bins and f["k"] == fam.k
        if not r.ranked:
            continue
        for k, v in f["se"].items():
            assert_bits(v, r.se[k], (r.family, "se", k))
        assert np.array(f["cov"], dtype=float).shape == r.cov.shape
        for a, b in zip([v for row in f["cov"] for v in row], r.cov.ravel()):
            assert_bits(a, b, (r.family, "cov"))
        g = r.gof()
        for name, (stat, p) in (("ks", g.ks), ("cvm", g.cvm), ("ad", g.ad)):
            assert_bits(f["edf"][name]["statistic"], stat, (r.family, name))
            assert_bits(f["edf"][name]["p_value"], p, (r.family, name, "p"))
        assert f["edf"]["p_values"] == g.p_values and f["edf"]["replicates"] == g.replicates
        assert_bits(f["chi2"], g.chi2, (r.family, "chi2"))
        assert (f["cells"], f["dof"]) == (g.cells, g.dof)


def test_a_chosen_set_of_families_and_the_best(tmp_path):
    data = SAMPLES["gamma"]()
    got = velmora.fit_all(data, families=["Gamma", velmora.weibull, "lognormal"])
    want = tool_json(tmp_path, data, "--family", "gamma,weibull,lognormal")
    assert [r.family for r in got] == [f["family"] for f in want["fits"]]
    assert got.best is got[0] and got.best.rank == 1
    assert "weight" in repr(got) and got.to_frame().index.tolist() == [r.family for r in got]
    with pytest.raises(ValueError, match="no family 'gama'"):
        velmora.fit_all(data, families=["gama"])
    with pytest.raises(ValueError, match="not finite"):
        velmora.fit_all([1.0, math.nan])
