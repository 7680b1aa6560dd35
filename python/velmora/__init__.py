"""velmora: the library's 27 distribution families on numpy arrays.

Every family is an object named by its prefix (velmora.gamma, velmora.weibull,
velmora.EVD, also velmora.evd, ...) with pdf, logpdf, cdf, sf, interval, logL
and rvs, fit() and the family's further fits.  fit_all ranks the families on
one sample by AIC, fit_many fits many samples on a pool of threads.  The
library's console lines of every call are captured and kept in the results;
nothing is written to the process's standard output or error.
"""

from . import _velmora
from ._families import FAMILIES as _FAMILIES
from ._families import Family, family
from ._fitting import fit_all, fit_many
from ._result import ConvergenceWarning, FitResult, FitTable, GofResult, RankedFit
from . import raw

families = tuple(f.name for f in _FAMILIES)

for _f in _FAMILIES:
    globals()[_f.name] = _f
evd = globals()["EVD"]
del _f



def __getattr__(name):
    # velmora.pandas and velmora.dask load pandas and Dask when first used.
    if name in ("pandas", "dask"):
        import importlib

        return importlib.import_module(f"{__name__}.{name}")
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


__all__ = [
    "ConvergenceWarning",
    "Family",
    "FitResult",
    "FitTable",
    "GofResult",
    "RankedFit",
    "families",
    "family",
    "fit_all",
    "fit_many",
    "raw",
    "evd",
    *families,
]
