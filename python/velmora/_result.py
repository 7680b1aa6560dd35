"""The result of a fit, and what follows it: standard errors, the EDF tests
and Pearson's test."""

import math

import numpy as np

from . import _velmora


class ConvergenceWarning(UserWarning):
    """A fit stopped without converging: its result has converged=False."""


class GofResult:
    """The EDF tests (Kolmogorov-Smirnov D, Cramer-von Mises W^2,
    Anderson-Darling A^2, each with its p-value) and Pearson's chi-square test
    over cells covering the whole support."""

    __slots__ = ("ks", "cvm", "ad", "p_values", "replicates", "chi2", "cells", "dof", "p_value")

    def __init__(self, row):
        self.ks = (row["edf"][0], row["edf_p"][0])
        self.cvm = (row["edf"][1], row["edf_p"][1])
        self.ad = (row["edf"][2], row["edf_p"][2])
        self.replicates = row["replicates"]
        self.p_values = "bootstrap" if self.replicates > 0 else "known parameters"
        self.chi2, self.cells, self.dof, self.p_value = row["chi2"], row["cells"], row["dof"], row["p_value"]

    def __getstate__(self):
        return {k: getattr(self, k) for k in self.__slots__}

    def __setstate__(self, state):
        for k, v in state.items():
            setattr(self, k, v)

    def __repr__(self):
        return (
            f"GofResult(ks={self.ks[0]:.6g} (p {self.ks[1]:.4g}), cvm={self.cvm[0]:.6g} (p {self.cvm[1]:.4g}), "
            f"ad={self.ad[0]:.6g} (p {self.ad[1]:.4g}), p-values from {self.p_values}; "
            f"pearson chi2={self.chi2:.6g} on {self.dof} dof over {self.cells} cells (p {self.p_value:.4g}))"
        )


def _lines(text):
    return [line.strip() for line in text.decode("utf-8", "replace").split("\n") if line.strip()]


class FitResult:
    """One fit of one family to one sample.

    family, method   the family's prefix and the fit's Python name
    params           the estimates under the family's own parameter names
    b, c             the same as the library's b and c (c is nan for a
                     one-parameter family)
    loglik           the sample's log-likelihood at the estimates
    chisq            the fit's return value: the chi-square per bin of its
                     goodness of fit (nan for a fit that computes none)
    aic, bic         2k - 2 loglik and k ln n - 2 loglik, k = nfree
    n, nfree         the sample's size and the fit's free parameters
    converged        False when the fit stopped without converging
    messages         the library's console lines of the call
    se, cov          standard errors and covariance of (b, c) from the
                     observed information (nan where not defined; se_reason)
    gof()            the EDF tests and Pearson's test
    """

    def __init__(self, family, method, out, n, nfree, data=None, inference_ok=True, error=None):
        self.family = family.name
        self.method = method
        self.b = out["b"]
        self.c = out["c"]
        self.loglik = out["logL"]
        self.chisq = out["result"]
        self.n = n
        self.nfree = nfree
        self.converged = bool(out["converged"])
        self._text = out["text"]
        self.error = error
        self.aic = 2.0 * nfree - 2.0 * self.loglik
        self.bic = nfree * math.log(n) - 2.0 * self.loglik if n > 0 else math.nan
        self._names = (family.b_name, family.c_name)
        self._index = family.index
        self._k = family.k
        self._data = data
        self._inference_ok = inference_ok
        self._row = None

    @property
    def messages(self):
        """The library's console lines of the call, stripped, without the empty ones."""
        return _lines(self._text)

    @property
    def params(self):
        b_name, c_name = self._names
        p = {b_name: self.b}
        if c_name is not None:
            p[c_name] = self.c
        return p

    # ---- Standard errors and tests -------------------------------------------------

    def _inference(self):
        if self._row is None:
            if not self._inference_ok:
                raise ValueError(f"{self.family}.{self.method} has no standard errors or tests on its sample")
            if self._data is None:
                raise ValueError("the sample is not kept with an unpickled result: pass it, as gof(data)")
            self._row = _velmora.infer(self._index, self.nfree, self._data, self.b, self.c, 0, 1, 0)
        return self._row

    @property
    def se(self):
        b_name, c_name = self._names
        if not self._inference_ok:
            return {b_name: math.nan, **({c_name: math.nan} if c_name else {})}
        row = self._inference()
        s = {b_name: row["se_b"]}
        if c_name is not None:
            s[c_name] = row["se_c"]
        return s

    @property
    def se_reason(self):
        if not self._inference_ok:
            return "not defined for this fit"
        return self._inference()["se_reason"] or None

    @property
    def cov(self):
        if not self._inference_ok:
            return np.full((2, 2) if self._k == 2 else (1, 1), math.nan)
        c = np.array(self._inference()["cov"], dtype=np.float64).reshape(2, 2)
        return c if self._k == 2 else c[:1, :1]

    def gof(self, data=None, bootstrap=0, seed=1, threads=None):
        """The EDF statistics with their p-values (for known parameters, or
        from a parametric bootstrap of `bootstrap` refits with the family's
        standard fit, replicate i seeded from (seed, i)), and Pearson's test."""
        from . import _checks

        if data is not None:
            self._data = _checks.sample(data)
            self._row = None
        bootstrap = _checks.count(bootstrap, "bootstrap")
        if bootstrap < 0:
            raise ValueError("bootstrap must be >= 0")
        if bootstrap == 0:
            return GofResult(self._inference())
        if self.method != "fit":
            raise ValueError("the bootstrap refits with the family's standard fit: use it on results of fit()")
        if self._data is None:
            raise ValueError("the sample is not kept with an unpickled result: pass it, as gof(data)")
        row = _velmora.infer(
            self._index, self.nfree, self._data, self.b, self.c, bootstrap, _checks.seed(seed), _checks.threads(threads)
        )
        return GofResult(row)

    # ---- Pickling and display --------------------------------------------------------

    def __getstate__(self):
        state = dict(self.__dict__)
        if state["_row"] is None and state["_data"] is not None and state["_inference_ok"]:
            try:
                state["_row"] = self._inference()
            except ValueError:
                pass
        state["_data"] = None
        return state

    def __setstate__(self, state):
        self.__dict__.update(state)

    def __eq__(self, other):
        if not isinstance(other, FitResult):
            return NotImplemented
        keys = ("family", "method", "b", "c", "loglik", "chisq", "n", "nfree", "converged", "messages", "error")
        same = lambda x, y: x == y or (isinstance(x, float) and isinstance(y, float) and x != x and y != y)
        return all(same(getattr(self, k), getattr(other, k)) for k in keys)

    __hash__ = None

    def __repr__(self):
        params = ", ".join(f"{k}={v:.6g}" for k, v in self.params.items())
        flag = "" if self.converged else ", converged=False"
        err = f", error={self.error!r}" if self.error else ""
        return (
            f"FitResult({self.family}.{self.method}: {params}; loglik={self.loglik:.6g}, aic={self.aic:.6g}, "
            f"bic={self.bic:.6g}, chisq={self.chisq:.6g}, n={self.n}{flag}{err})"
        )


class RankedFit(FitResult):
    """A row of fit_all: a standard fit with its place among the families.

    ranked, rank     whether it was ranked, and its place (1 = best AIC)
    reason           why it was not ranked, in velmora-fit's words
    daic, weight     AIC less the best, and the Akaike weight
    bins             the bins of the fit's chi-square per bin
    pvalue           the p-value of Pearson's chi-square test
    """

    def __init__(self, family, row, n):
        out = {
            "b": row["b"],
            "c": row["c"],
            "logL": row["logL"],
            "result": row["chi_per_bin"],
            "converged": row["reason"] != "did not converge",
            "text": row["lines"],
        }
        super().__init__(family, "fit", out, n, family.k, None, inference_ok=row["ranked"])
        self.rejected = row["rejected"]
        self.ranked = row["ranked"]
        self.rank = row["rank"] if row["ranked"] else None
        self.reason = None if row["ranked"] else row["reason"]
        self.aic, self.bic = row["aic"], row["bic"]
        self.daic, self.weight = row["daic"], row["weight"]
        self.bins = row["bins"]
        self.pvalue = row["p_value"]
        if row["ranked"]:
            self._row = row

    @property
    def params(self):
        return None if self.rejected else super().params

    def __repr__(self):
        if self.ranked:
            return f"#{self.rank} " + super().__repr__() + f" dAIC={self.daic:.6g} weight={self.weight:.4g}"
        return f"RankedFit({self.family}: not ranked, {self.reason})"


class FitTable(list):
    """The rows of fit_all: the ranked fits by AIC, then the others."""

    @property
    def best(self):
        return self[0] if self and self[0].ranked else None

    def to_frame(self):
        """The table as a pandas DataFrame, one row per family."""
        import pandas as pd

        rows = []
        for r in self:
            rows.append(
                {
                    "family": r.family,
                    "rank": r.rank,
                    "params": r.params,
                    "loglik": r.loglik,
                    "aic": r.aic,
                    "bic": r.bic,
                    "daic": r.daic,
                    "weight": r.weight,
                    "chisq": r.chisq,
                    "pvalue": r.pvalue,
                    "reason": r.reason,
                }
            )
        return pd.DataFrame(rows).set_index("family")

    def __repr__(self):
        lines = [f"{'':>3} {'family':<12} {'AIC':>14} {'dAIC':>10} {'weight':>8} {'p-value':>9}  parameters"]
        for r in self:
            if r.ranked:
                params = ", ".join(f"{k}={v:.6g}" for k, v in r.params.items())
                lines.append(
                    f"{r.rank:>3} {r.family:<12} {r.aic:>14.6g} {r.daic:>10.4g} {r.weight:>8.4g} "
                    f"{r.pvalue:>9.4g}  {params}"
                )
            else:
                lines.append(f"{'-':>3} {r.family:<12} not ranked: {r.reason}")
        return "\n".join(lines)
