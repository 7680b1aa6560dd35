"""Many families on one sample, and one family on many samples."""

import numpy as np

from . import _checks, _velmora
from ._families import FAMILIES, raise_for, warn_unconverged
from ._families import family as _family
from ._result import FitResult, FitTable, RankedFit


def fit_all(data, families=None, bootstrap=0, seed=1, threads=None, circular=False):
    """Fits the families (those named, or as velmora-fit does: every family
    for values on the line, von Mises for angles with circular=True) to the
    sample and ranks them by AIC, as velmora-fit does: the ranked fits first,
    with dAIC, the Akaike weight and the p-value of Pearson's chi-square
    test, then the fits that are not ranked with the reason.  The EDF
    p-values are for known parameters, or from a parametric bootstrap of
    `bootstrap` refits."""
    data = _checks.sample(data)
    if families is None:
        chosen = [f for f in FAMILIES if f.circular == bool(circular)]
    else:
        chosen = [_family(f) for f in families]
    if not chosen:
        raise ValueError("no families to fit")
    if len(data) == 0:
        raise ValueError("the sample is empty")
    bad = np.flatnonzero(~np.isfinite(data))
    if bad.size:
        raise ValueError(f"data[{bad[0]}] = {data[bad[0]]} is not finite")
    bootstrap = _checks.count(bootstrap, "bootstrap")
    if bootstrap < 0:
        raise ValueError("bootstrap must be >= 0")
    rows = _velmora.fit_all(
        data, [f.index for f in chosen], bool(circular), bootstrap, _checks.seed(seed), _checks.threads(threads)
    )
    return FitTable(RankedFit(_family(r["family"]), r, len(data)) for r in rows)


def fit_many(samples, family, threads=None, offsets=None, method="fit", errors="raise", **arguments):
    """Fits one family to many samples on a pool of threads, the
    interpreter's lock released: a list of 1-D arrays, or one 1-D array
    with offsets (sample i is samples[offsets[i]:offsets[i + 1]]).  The
    results are those of the single fits, bit for bit, whatever the number
    of threads (None: one per core).

    method names any fit of the family that takes a sample (its further
    arguments as keywords, the same for every sample).  errors="raise"
    raises ValueError for the first sample that cannot be fitted;
    errors="keep" returns a result with `error` set and nan estimates."""
    fam = _family(family)
    if method not in fam.variants:
        raise ValueError(f"{fam.name} has no fit {method!r}; its fits are {', '.join(fam.variants)}")
    v = fam.variants[method]
    if not v.sample_only:
        raise ValueError(f"fit_many takes samples: {fam.name}.{method} does not")
    if errors not in ("raise", "keep"):
        raise ValueError(f"errors must be 'raise' or 'keep', not {errors!r}")
    x, nsmall, b0, c0, has_b0 = v.arguments(dict(arguments))
    nthreads = _checks.threads(threads)
    empty_offsets = np.zeros(1, dtype=np.int64)
    nfree = v.nfree_of(fam)
    inference_ok = v.inference_ok()
    # The state every result shares; the extension builds the results of
    # the fits that succeeded (as FitResult.__init__ would) and hands back
    # the outputs of those that failed.
    common = {"family": fam.name, "method": method, "_names": (fam.b_name, fam.c_name), "_index": fam.index,
              "_k": fam.k, "_inference_ok": inference_ok}
    if offsets is None:
        if isinstance(samples, np.ndarray) and samples.ndim == 1 and samples.dtype.kind != "O":
            raise ValueError("one array of samples needs offsets; a list of samples needs none")
        samples = list(samples)
        if not samples:
            return []
        # The extension checks each sample as _checks.sample does, calling it
        # only for those that are not 1-D float64 arrays already.
        results, failed, unconverged, arrays = _velmora.fit_many(
            v.index, samples, np.zeros(0), empty_offsets, nthreads, x, nsmall, b0, c0, has_b0, _checks.sample,
            FitResult, common, nfree)
    else:
        data = _checks.sample(samples, "samples")
        offs = np.asarray(offsets)
        if offs.dtype.kind not in "iu" or offs.ndim != 1 or len(offs) < 1:
            raise TypeError("offsets must be a 1-D array of integers, one more than the samples")
        if offs[0] != 0 or offs[-1] != len(data):
            raise ValueError(f"offsets must run from 0 to len(samples) = {len(data)}")
        offs = offs.astype(np.int64)
        arrays = [data[offs[i] : offs[i + 1]] for i in range(len(offs) - 1)]
        if not arrays:
            return []
        results, failed, unconverged, arrays = _velmora.fit_many(
            v.index, [], data, offs, nthreads, x, nsmall, b0, c0, has_b0, arrays, FitResult, common, nfree)
    for i in failed:
        out = results[i]
        if errors == "raise":
            raise_for(out, f"sample {i}: ")
        out = dict(out, converged=False)
        results[i] = FitResult(fam, method, out, len(arrays[i]), nfree, arrays[i], False, out["error"])
    if unconverged:
        shown = ", ".join(map(str, unconverged[:10])) + (", ..." if len(unconverged) > 10 else "")
        warn_unconverged(f"{len(unconverged)} of {len(results)} fits ({fam.name}.{method} of samples {shown})", 2)
    return results
