"""The library's own distribution and survival functions, X_cdf and X_sdf,
on numpy arrays, with their documented quirks: cauchy_cdf and logistic_cdf
are the upper tail P(X > x), and vonmises_cdf sums its series of another
origin (its lines are captured and dropped).  The family objects' cdf and sf
are always P(X <= x) and P(X > x)."""

from . import _checks, _velmora
from ._families import FAMILIES


def _raw(f, op, what):
    def fn(x, b, c=None):
        c = f._c(c)
        return _velmora.evaluate(f.index, op, _checks.operand(x, "x"), _checks.operand(b, "b"), _checks.operand(c, "c"))

    fn.__name__ = f"{f.name}_{what}"
    fn.__doc__ = f"The library's {f.name}_{what}(x, b, c), broadcast over arrays."
    return fn


__all__ = []
for _f in FAMILIES:
    for _op, _what in ((_velmora.RAW_CDF, "cdf"), (_velmora.RAW_SDF, "sdf")):
        globals()[f"{_f.name}_{_what}"] = _raw(_f, _op, _what)
        __all__.append(f"{_f.name}_{_what}")
del _f, _op, _what
