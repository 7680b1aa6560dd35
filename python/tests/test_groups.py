"""One fit per group: pandas in this process, Dask on a local cluster of two
worker processes; both equal fit_many on the same groups, bit for bit."""

import numpy as np
import pandas as pd
import pytest

import velmora
import velmora.pandas
from conftest import bits


def frame(groups=300, seed=3):
    rng = np.random.default_rng(seed)
    sizes = rng.integers(8, 60, size=groups)
    key = np.repeat(np.arange(groups), sizes)
    rng.shuffle(key)  # the groups' rows interleaved
    value = velmora.gamma.rvs(2.0, 3.0, size=len(key), seed=seed)
    return pd.DataFrame({"g": key, "x": value, "other": np.arange(len(key))})


def reference(df, family="gamma"):
    keys = sorted(df["g"].unique())
    samples = [df["x"].to_numpy()[df["g"].to_numpy() == k] for k in keys]
    return keys, velmora.fit_many(samples, family, threads=1)


def same(results, want):
    return [(bits(r.b), bits(r.c), bits(r.loglik), bits(r.chisq), r.converged, r.messages) for r in results] == [
        (bits(r.b), bits(r.c), bits(r.loglik), bits(r.chisq), r.converged, r.messages) for r in want]


def test_pandas_groups_equal_fit_many():
    df = frame()
    keys, want = reference(df)
    got = velmora.pandas.fit_groups(df, "g", "x", "gamma", threads=4)
    assert got.index.tolist() == keys and got.index.name == "g"
    assert list(got.columns[:2]) == ["scale", "shape"]
    assert same(got["result"], want)
    assert [bits(v) for v in got["scale"]] == [bits(r.b) for r in want]
    assert got["n"].tolist() == [r.n for r in want]


def test_pandas_groups_by_two_keys_and_failures():
    df = pd.DataFrame({"a": [1, 1, 1, 2, 2, 2], "b": ["u", "u", "v", "v", "v", "v"], "x": [1.0, 2, 3, -1, 2, 4]})
    got = velmora.pandas.fit_groups(df, ["a", "b"], "x", velmora.exp, errors="keep")
    assert got.index.names == ["a", "b"] and got.index.tolist() == [(1, "u"), (1, "v"), (2, "v")]
    assert got["error"].tolist()[:2] == [None, None] and "exponentially" in got["error"].tolist()[2]
    with pytest.raises(ValueError, match=r"group \(2, 'v'\): exponentially distributed data must be >= 0.0"):
        velmora.pandas.fit_groups(df, ["a", "b"], "x", "exp")
    assert velmora.pandas.fit_groups(df[df.a > 5], "a", "x", "exp").empty


def test_dask_groups_on_a_local_cluster_equal_fit_many():
    dd = pytest.importorskip("dask.dataframe")
    distributed = pytest.importorskip("distributed")
    df = frame()
    keys, want = reference(df)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        ddf = dd.from_pandas(df, npartitions=6)
        with distributed.get_task_stream(client) as stream:
            got = velmora.dask.fit_groups(ddf, "g", "x", "gamma", threads=2)
    # The fits ran on both workers.
    assert len({t["worker"] for t in stream.data if "fit_partition" in t["key"]}) == 2
    assert got.index.tolist() == keys
    assert same(got["result"], want)
