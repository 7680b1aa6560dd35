"""One object per family of the library, with its operations on numpy arrays
and every fit of the family under its Python name."""

import math
import warnings

from . import _checks, _velmora
from ._result import ConvergenceWarning, FitResult

_INVALID, _REJECTED, _NO_MEMORY = 1, 2, 3


def raise_for(out, where=""):
    """Raises the error of a fit's output, if it has one."""
    status = out["status"]
    if status == 0:
        return
    if status == _NO_MEMORY:
        raise MemoryError(out["error"])
    err = ValueError(where + out["error"])
    err.messages = [line.strip() for line in out["text"].decode("utf-8", "replace").split("\n") if line.strip()]
    raise err


def warn_unconverged(what, stacklevel):
    warnings.warn(f"{what} did not converge", ConvergenceWarning, stacklevel=stacklevel + 1)


class Variant:
    """A fit of the library: its Python and C names and what it reads."""

    def __init__(self, index, d):
        self.index = index
        self.__dict__.update(d)

    def arguments(self, kwargs):
        """The extension's extra arguments (x, nsmall, b0, c0, has_b0) from
        the Python ones."""
        x, nsmall, b0, c0, has_b0 = 0.0, 0, math.nan, math.nan, False
        names = set(kwargs)
        needed = [n for n in (self.x_name, "nsmall" if self.reads_nsmall else None, "c0" if self.reads_c0 else None) if n]
        missing = [n for n in needed if kwargs.get(n) is None]
        if missing:
            raise TypeError(f"{self.name}() needs {', '.join(missing)}")
        if self.x_name is not None:
            x = _checks.real(kwargs.pop(self.x_name), self.x_name)
        if self.reads_nsmall:
            nsmall = _checks.count(kwargs.pop("nsmall"), "nsmall")
        if self.reads_b0:
            v = kwargs.pop("b0", None)
            if v is not None:
                b0, has_b0 = _checks.real(v, "b0"), True
            elif not self.optional_b0:
                raise TypeError(f"{self.name}() needs the start b0")
        if self.reads_c0:
            c0 = _checks.real(kwargs.pop("c0"), "c0")
        if kwargs:
            raise TypeError(f"{self.name}() got unexpected arguments {sorted(kwargs)} (of {sorted(names)})")
        return x, nsmall, b0, c0, has_b0

    @property
    def sample_only(self):
        return self.shape not in ("histogram", "weighted")

    def nfree_of(self, family):
        return self.nfree or family.k

    def inference_ok(self):
        return self.sample_only and not self.tied and not self.censored


class Family:
    """A family of the library: pdf, logpdf, cdf, sf, interval, logL and rvs
    on numpy arrays, fit() and the family's further fits.

    cdf is P(X <= x) and sf is P(X > x); velmora.raw has the library's own
    X_cdf and X_sdf."""

    def __init__(self, index, d):
        self.index = index
        self.name = d["name"]
        self.description = d["description"]
        self.b_name = d["b_name"]
        self.c_name = d["c_name"]
        self.k = d["k"]
        self.discrete = d["discrete"]
        self.circular = d["circular"]
        self.variants = {}

    def __repr__(self):
        return f"<velmora family {self.name}: {self.description}; b = {self.b_name}" + (
            f", c = {self.c_name}>" if self.c_name else ">"
        )

    def __reduce__(self):
        # The family objects are the package's own: unpickled by name.
        return (_family_by_name, (self.name,))

    def _c(self, c):
        if c is None:
            if self.k == 2:
                raise TypeError(f"{self.name} has two parameters: pass c ({self.c_name})")
            return 0.0
        return c

    def _evaluate(self, op, x, b, c):
        c = self._c(c)
        return _velmora.evaluate(
            self.index, op, _checks.operand(x, "x"), _checks.operand(b, "b"), _checks.operand(c, "c")
        )

    def pdf(self, x, b, c=None):
        """The density at x (the probability mass for a discrete family)."""
        return self._evaluate(_velmora.PDF, x, b, c)

    def logpdf(self, x, b, c=None):
        """The log density at x."""
        return self._evaluate(_velmora.LOGPDF, x, b, c)

    def cdf(self, x, b, c=None):
        """P(X <= x)."""
        return self._evaluate(_velmora.CDF, x, b, c)

    def sf(self, x, b, c=None):
        """P(X > x)."""
        return self._evaluate(_velmora.SF, x, b, c)

    def quantile(self, p, b, c=None):
        """The smallest x with P(X <= x) >= p (NaN for p outside [0, 1])."""
        return self._evaluate(_velmora.QUANTILE, p, b, c)

    def quantile_upper(self, q, b, c=None):
        """The x with P(X > x) = q, accurate for q down to the smallest doubles."""
        return self._evaluate(_velmora.QUANTILE_UPPER, q, b, c)

    def interval(self, x, y, b, c=None):
        """The probability of the interval from x to y (x <= y), the library's X_int."""
        c = self._c(c)
        return _velmora.interval(
            self.index,
            _checks.operand(x, "x"),
            _checks.operand(y, "y"),
            _checks.operand(b, "b"),
            _checks.operand(c, "c"),
        )

    def rvs(self, b, c=None, size=None, seed=None):
        """Variates of the family's generator on a Mersenne Twister seeded
        with seed (an int in [0, 2**64); None: a fresh one).  A float when
        size is None."""
        c = self._c(c)
        b, c = _checks.real(b, "b"), _checks.real(c, "c")
        if size is None:
            shape, scalar = [1], True
        else:
            shape = [size] if not isinstance(size, (tuple, list)) else list(size)
            shape = [_checks.count(s, "size") for s in shape]
            if any(s < 0 for s in shape):
                raise ValueError(f"size must not be negative, not {size}")
            scalar = False
        return _velmora.rvs(self.index, b, c, shape, scalar, _checks.seed(seed))

    # ---- Fits ---------------------------------------------------------------------

    def _run(self, variant, data, second=None, stacklevel=2, **kwargs):
        x, nsmall, b0, c0, has_b0 = variant.arguments(kwargs)
        if variant.shape == "histogram":
            data = _checks.sample(data, "centres")
            second = _checks.sample(second, "counts")
        else:
            data = _checks.sample(data)
            second = _checks.sample(second, "weights") if second is not None else data[:0]
        out = _velmora.fit(variant.index, data, second, x, nsmall, b0, c0, has_b0)
        raise_for(out)
        n = len(data) if variant.shape != "histogram" else float(second.sum())
        result = FitResult(
            self,
            variant.name,
            out,
            n,
            variant.nfree_of(self),
            data if variant.sample_only else None,
            variant.inference_ok(),
        )
        if not result.converged:
            warn_unconverged(f"{self.name}.{variant.name}", stacklevel + 1)
        return result


def _fit_method(v):
    """The method of a fit, with the Python arguments of its shape."""
    doc = f"The library's {v.c_name}; returns a FitResult."
    if v.shape == "histogram":

        def method(self, centres, counts):
            return self._run(v, centres, counts)

        doc += " centres: the bins' positions, counts: the count (or weight) of each."
    elif v.shape == "weighted":

        def method(self, data, weights):
            return self._run(v, data, weights)

    elif v.shape == "fixed_shape":

        def method(self, data, nsmall, c, b0):
            return self._run(v, data, nsmall=nsmall, c=c, b0=b0)

        doc += (
            " The nsmall smallest values are known only to lie below the others; c is the fixed shape, "
            "b0 the starting scale."
        )
    elif v.shape == "small_values":

        def method(self, data, nsmall, b0, c0):
            return self._run(v, data, nsmall=nsmall, b0=b0, c0=c0)

        doc += " The nsmall smallest values are known only to lie below the others; b0, c0 the start."
    elif v.shape == "tied":

        def method(self, data, b0=None):
            return self._run(v, data, b0=b0)

        doc += " b = c; b0 the start (None: the moment value of the reciprocals)."
    elif v.shape == "extra" and v.reads_c0:

        def method(self, data, minc, c0):
            return self._run(v, data, minc=minc, c0=c0)

        doc += " The shape is kept at or above minc; c0 the starting shape."
    elif v.shape == "extra" and v.x_name == "minc":

        def method(self, data, minc):
            return self._run(v, data, minc=minc)

        doc += " The shape is kept at or above minc."
    elif v.shape == "extra":

        def method(self, data, mode):
            return self._run(v, data, mode=mode)

        doc += " The mode b / (c + 1) is held at mode."
    elif v.reads_c0:

        def method(self, data, c0):
            return self._run(v, data, c0=c0)

        doc += " c0: the starting shape."
    else:

        def method(self, data):
            return self._run(v, data)

    method.__name__ = v.name
    method.__doc__ = doc
    return method


def _build():
    families = []
    for d in _velmora.families():
        f = Family(d["index"], d)
        families.append(f)
    by_name = {f.name: f for f in families}
    for j, d in enumerate(_velmora.variants()):
        v = Variant(j, d)
        if v.family in by_name:  # (not the tool's parameterless uniform law on the circle)
            by_name[v.family].variants[v.name] = v
    # Each family gets its own class, with exactly its operations and fits.
    objects = []
    for f in families:
        ns = {}
        for v in f.variants.values():
            ns[v.name] = _fit_method(v)
        if d_has_logL(f):
            ns["logL"] = _logL
        cls = type(f"{f.name}_family", (Family,), ns)
        obj = cls.__new__(cls)
        obj.__dict__.update(f.__dict__)
        objects.append(obj)
    return objects


_HAS_LOGL = {d["name"]: d["has_logL"] for d in _velmora.families()}


def d_has_logL(f):
    return _HAS_LOGL[f.name]


def _logL(self, b, c=None):
    """The expected log-likelihood of one variate, the library's X_logL
    (invgamma_ent for the inverse gamma family)."""
    c = self._c(c)
    return _velmora.entropy(self.index, _checks.operand(b, "b"), _checks.operand(c, "c"))


FAMILIES = _build()
_BY_NAME = {f.name: f for f in FAMILIES}
_BY_LOWER = {f.name.lower(): f for f in FAMILIES}


def _family_by_name(name):
    return _BY_NAME[name]


def family(which):
    """A family object from itself or its name (in any case)."""
    if isinstance(which, Family):
        return which
    if isinstance(which, str) and which.lower() in _BY_LOWER:
        return _BY_LOWER[which.lower()]
    raise ValueError(f"no family {which!r}; the families are {', '.join(f.name for f in FAMILIES)}")
