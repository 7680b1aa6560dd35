"""One fit per group of a pandas DataFrame, through fit_many."""

import warnings

import numpy as np
import pandas as pd

from . import _checks
from ._families import family as _family
from ._families import warn_unconverged
from ._fitting import fit_many
from ._result import ConvergenceWarning


def _by_list(by):
    return list(by) if isinstance(by, (list, tuple)) else [by]


def frame_of(keys, results, fam, by):
    """The results as a DataFrame indexed by the group keys: the estimates
    under the family's names, loglik, chisq, aic, bic, n, converged, error
    and the FitResult itself."""
    names = _by_list(by)
    if len(names) > 1:
        index = pd.MultiIndex.from_tuples(keys, names=names)
    else:
        index = pd.Index([k[0] if isinstance(k, tuple) else k for k in keys], name=names[0])
    columns = {fam.b_name: [r.b for r in results]}
    if fam.c_name is not None:
        columns[fam.c_name] = [r.c for r in results]
    for name in ("loglik", "chisq", "aic", "bic"):
        columns[name] = np.array([getattr(r, name) for r in results], dtype=np.float64)
    columns["n"] = np.array([r.n for r in results], dtype=np.int64)
    columns["converged"] = np.array([r.converged for r in results], dtype=bool)
    columns["error"] = pd.Series([r.error for r in results], dtype=object).to_numpy()
    columns["result"] = pd.Series(results, dtype=object).to_numpy()
    return pd.DataFrame(columns, index=index)


def empty_frame(fam, by, key_dtypes):
    """The frame of no groups, with the columns and types of frame_of."""
    names = _by_list(by)
    columns = {fam.b_name: pd.Series([], dtype=np.float64)}
    if fam.c_name is not None:
        columns[fam.c_name] = pd.Series([], dtype=np.float64)
    for name in ("loglik", "chisq", "aic", "bic"):
        columns[name] = pd.Series([], dtype=np.float64)
    columns["n"] = pd.Series([], dtype=np.int64)
    columns["converged"] = pd.Series([], dtype=bool)
    columns["error"] = pd.Series([], dtype=object)
    columns["result"] = pd.Series([], dtype=object)
    if len(names) > 1:
        index = pd.MultiIndex.from_arrays([pd.Series([], dtype=key_dtypes[n]) for n in names], names=names)
    else:
        index = pd.Index(pd.Series([], dtype=key_dtypes[names[0]]), name=names[0])
    frame = pd.DataFrame(columns)
    frame.index = index
    return frame


def fit_groups(df, by, column, family, method="fit", threads=None, errors="raise", **arguments):
    """Fits the family to the values of `column` in every group of `by` (a
    column name or a list of them), in the frame's order within each group,
    on a pool of threads (velmora.fit_many).  Returns a DataFrame indexed by
    the group keys, sorted, with one row per group; errors="keep" keeps the
    groups that cannot be fitted with their `error`."""
    fam = _family(family)
    if errors not in ("raise", "keep"):
        raise ValueError(f"errors must be 'raise' or 'keep', not {errors!r}")
    values = _checks.sample(df[column].to_numpy(), column)
    positions = df.groupby(_by_list(by), sort=True).indices
    keys = list(positions)
    if not keys:
        return empty_frame(fam, by, df.dtypes)
    order = np.concatenate([positions[k] for k in keys])
    offsets = np.concatenate([[0], np.cumsum([len(positions[k]) for k in keys])]).astype(np.int64)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ConvergenceWarning)
        results = fit_many(values[order], fam, threads=threads, offsets=offsets, method=method, errors="keep",
                           **arguments)
    keys = [k if isinstance(k, tuple) else (k,) for k in keys]
    for k, r in zip(keys, results):
        if r.error is not None and errors == "raise":
            raise ValueError(f"group {k if len(k) > 1 else k[0]!r}: {r.error}")
    unconverged = [k for k, r in zip(keys, results) if r.error is None and not r.converged]
    if unconverged:
        warn_unconverged(f"{len(unconverged)} of {len(results)} fits ({fam.name}.{method})", 2)
    return frame_of(keys, results, fam, by)
