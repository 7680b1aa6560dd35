"""One fit per group of a Dask DataFrame, on the workers of a cluster.

The rows are shuffled so that every group lies in one partition; each
partition is then fitted on its worker with velmora.pandas.fit_groups (on
the worker's threads), and only the results travel back.  Point the same
call at a real cluster by connecting a distributed Client to its scheduler
before calling, e.g. distributed.Client("tcp://scheduler:8786")."""

import warnings

from . import pandas as _vpandas
from ._families import family as _family
from ._families import warn_unconverged
from ._result import ConvergenceWarning


def _fit_partition(part, by, column, family, method, threads, errors, arguments):
    fam = _family(family)
    if len(part) == 0:
        return _vpandas.empty_frame(fam, by, part.dtypes)
    # Within a group the values are taken in the order of the frame's index,
    # whatever order the shuffle brought them in.
    part = part.sort_index(kind="stable")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ConvergenceWarning)
        return _vpandas.fit_groups(part, by, column, fam, method=method, threads=threads, errors=errors, **arguments)


def fit_groups(ddf, by, column, family, method="fit", threads=None, errors="raise", compute=True, **arguments):
    """velmora.pandas.fit_groups for a Dask DataFrame: one fit per group of
    `by`, the fits running where the partitions are (the workers of the
    current distributed Client, or Dask's default scheduler).  Returns the
    pandas DataFrame of the results sorted by group (compute=False: the
    Dask DataFrame that computes it, unsorted)."""
    fam = _family(family)
    names = _vpandas._by_list(by)
    meta = _vpandas.empty_frame(fam, by, ddf.dtypes)
    shuffled = ddf[names + [column]].shuffle(on=names)
    lazy = shuffled.map_partitions(
        _fit_partition, by, column, fam.name, method, threads, errors, arguments, meta=meta, align_dataframes=False
    )
    if not compute:
        return lazy
    frame = lazy.compute().sort_index()
    unconverged = int((~frame["converged"] & frame["error"].isna()).sum())
    if unconverged:
        warn_unconverged(f"{unconverged} of {len(frame)} fits ({fam.name}.{method})", 2)
    return frame
