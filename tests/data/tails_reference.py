#!/usr/bin/python3
"""Reference values of the tails P(X <= x) and P(X > x) of every family but
von Mises (the Rice family's are the normal law's): one table per family,
tests/data/tails/<family>.txt, with lines

    b c x P Q kP kQ xf

b, c and x the exact double arguments (repr), P and Q rounded to 21
significant digits, kP and kQ the condition numbers of P and Q: the sum over
the arguments whose rounding matters of |d ln P / d ln arg| (x, b and c for
the continuous families; the parameters but n for the discrete ones), i.e.
how many ulps of P a change of one ulp in every argument can move it; and
xf = |x dP/dx|, x times the density (0 for the discrete families), so that
xf/P and xf/Q are the condition numbers in x alone.

Every value comes from mpmath at 60 digits or more, each tail by a form in
which it is small or by a difference taken at a precision that covers the
cancellation, and is accepted only if a second evaluation at 30 more digits
agrees to 1e-25: the incomplete gamma functions through the series and
continued fraction of incomplete_gamma_reference.py (beside this script),
the incomplete beta function by mpmath's betainc at x or at 1 - x held
exactly (the beta prime law's by the hypergeometric function at -x, which
needs no x/(1 + x)), the discrete tails by summing the masses from x away
from the mode (checked against the incomplete beta function where mpmath's
converges), the normal tails by ncdf, the others from their closed forms.

The points: for each parameter pair, the doubles nearest the quantiles of
lower- and upper-tail probability 1e-300, 1e-250, ..., 1e-2, 0.1, 0.3 and
the median, found by bisection on the reference itself (whole numbers for
the discrete families), where they exist inside the support.

Usage:  /usr/bin/python3 tests/data/tails_reference.py [family ...]
(writes the tables of the families named, or of all)
"""
import math
import multiprocessing
import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import incomplete_gamma_reference as igr  # noqa: E402

DPS = 60
CHECK_DPS = DPS + 30
TARGETS = [1e-300, 1e-250, 1e-200, 1e-150, 1e-100, 1e-60, 1e-30, 1e-15, 1e-8, 1e-4, 1e-2, 0.1, 0.3, 0.5]
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tails")
INF = mp.inf


def gamma_PQ(a, z):
    """P(a, z) and Q(a, z) by the series below a and the complemented series
    or continued fraction above it, as in incomplete_gamma_reference.py."""
    if z <= 0:
        return mp.mpf(0), mp.mpf(1)
    if z == INF:
        return mp.mpf(1), mp.mpf(0)
    if z <= a:
        p = igr.lower_series(a, z)
        return p, 1 - p
    t = (z - a) - a * mp.log(z / a)
    if t > 800:
        q = igr.upper_fraction(a, z)
    else:
        with mp.workdps(mp.mp.dps + int(t / 2.3) + 20):
            q = 1 - igr.lower_series(a, z)
    return 1 - q, q


def beta_I(a, b, x):
    """I_x(a, b) for 0 <= x <= 1."""
    if x <= 0:
        return mp.mpf(0)
    if x >= 1:
        return mp.mpf(1)
    return mp.betainc(a, b, 0, x, regularized=True)


def beta_PQ(a, b, x):
    """I_x(a, b) and 1 - I_x(a, b), each as an incomplete beta function of
    its own: the second is I_{1-x}(b, a) with 1 - x exact (at x < 1/2 the
    working precision is raised until it holds 1 - x), or 1 - I_x(a, b)
    where that is at least 1/2."""
    if x <= 0:
        return mp.mpf(0), mp.mpf(1)
    if x >= 1:
        return mp.mpf(1), mp.mpf(0)
    p = beta_I(a, b, x)
    if x < 0.5 and p <= 0.5:
        return p, 1 - p
    with mp.workprec(mp.mp.prec + max(0, -int(mp.mag(x))) + 64):
        q = beta_I(b, a, 1 - x)
    return p, +q


def betaprime_I(a, b, x):
    """I_{x/(1+x)}(a, b) = x^a / (a B(a, b)) 2F1(a, a + b; a + 1; -x), with
    no rounding of x/(1 + x)."""
    return x**a / (a * mp.beta(a, b)) * mp.hyp2f1(a, a + b, a + 1, -x)


def ncdf_pair(z):
    return mp.ncdf(z), mp.ncdf(-z)


# Each family: its parameter pairs, the tails as a function of (x, b, c) in
# mpmath numbers, the support, how to search it ('line', 'pos' or 'unit'),
# which arguments count in the condition number, and whether it is discrete.
def exp_tails(x, b, c):
    if x <= 0:
        return mp.mpf(0), mp.mpf(1)
    return -mp.expm1(-x / b), mp.exp(-x / b)


def normal_tails(x, b, c):
    return ncdf_pair((x - b) / mp.sqrt(c))


def lognormal_tails(x, b, c):
    if x <= 0:
        return mp.mpf(0), mp.mpf(1)
    return ncdf_pair((mp.log(x) - b) / c)


def laplace_tails(x, b, c):
    d = x - b
    if d < 0:
        p = mp.exp(d / c) / 2
        return p, 1 - p
    q = mp.exp(-d / c) / 2
    return 1 - q, q


def uniform_tails(x, b, c):
    if x <= b:
        return mp.mpf(0), mp.mpf(1)
    if x >= c:
        return mp.mpf(1), mp.mpf(0)
    return (x - b) / (c - b), (c - x) / (c - b)


def cauchy_tails(x, b, c):
    d = x - b
    if d < 0:
        p = mp.atan2(c, -d) / mp.pi
        return p, 1 - p
    q = mp.atan2(c, d) / mp.pi
    return 1 - q, q


def logistic_tails(x, b, c):
    z = (x - b) / c
    return 1 / (1 + mp.exp(-z)), 1 / (1 + mp.exp(z))


def evd_tails(x, b, c):
    e = mp.exp(-c * (x - b))
    return mp.exp(-e), -mp.expm1(-e)


def weibull_tails(x, b, c):
    if x <= 0:
        return mp.mpf(0), mp.mpf(1)
    s = (x / b) ** c
    return -mp.expm1(-s), mp.exp(-s)


def rayleigh_tails(x, b, c):
    if x <= 0:
        return mp.mpf(0), mp.mpf(1)
    s = x * x / (2 * b * b)
    return -mp.expm1(-s), mp.exp(-s)


def pareto_tails(x, b, c):
    if x <= b:
        return mp.mpf(0), mp.mpf(1)
    e = c * mp.log(x / b)
    return -mp.expm1(-e), mp.exp(-e)


def maxwell_tails(x, b, c):
    if x <= 0:
        return mp.mpf(0), mp.mpf(1)
    return gamma_PQ(mp.mpf(1.5), b * x * x / 2)


def gamma_tails(x, b, c):
    return gamma_PQ(c, x / b)


def chi_tails(x, b, c):
    if x <= 0:
        return mp.mpf(0), mp.mpf(1)
    return gamma_PQ(b / 2, x * x / 2)


def chisqr_tails(x, b, c):
    return gamma_PQ(b / 2, x / 2)


def chisqrgen_tails(x, b, c):
    return gamma_PQ(b / 2, x / (2 * c))


def invchisqr_tails(x, b, c):
    if x <= 0:
        return mp.mpf(0), mp.mpf(1)
    p, q = gamma_PQ(b / 2, 1 / (2 * x))
    return q, p


def invgamma_tails(x, b, c):
    if x <= 0:
        return mp.mpf(0), mp.mpf(1)
    p, q = gamma_PQ(c, b / x)
    return q, p


def beta_tails(x, b, c):
    return beta_PQ(b, c, x)


def betasym_tails(x, b, c):
    return beta_PQ(b, b, x)


def betaprime_tails(x, b, c):
    if x <= 0:
        return mp.mpf(0), mp.mpf(1)
    return betaprime_I(b, c, x), betaprime_I(c, b, 1 / x)


def invgauss_tails(x, b, c):
    if x <= 0:
        return mp.mpf(0), mp.mpf(1)
    # Q is a difference; it is taken with enough digits to cover the
    # cancellation (checked by the evaluation at more digits).
    with mp.workdps(mp.mp.dps + 40):
        r = mp.sqrt(c / x)
        z1 = r * (x - b) / b
        z2 = -(x + b) * r / b
        second = mp.exp(2 * c / b) * mp.ncdf(z2)
        p, q = mp.ncdf(z1) + second, mp.ncdf(-z1) - second
    return +p, +q


def recinvgauss_tails(x, b, c):
    if x <= 0:
        return mp.mpf(0), mp.mpf(1)
    p, q = invgauss_tails(1 / x, b, c)
    return q, p


def count_tails(k, mode, log_mass, up, down):
    """P(X <= k) and P(X > k) for a law on the whole numbers: the tail on the
    side of k away from the mode summed term by term from the mass at k
    (log_mass(k)), with the ratios up(j) = f(j+1)/f(j) and down(j) =
    f(j-1)/f(j), until the terms no longer count; the other tail as its
    complement."""
    small = mp.mpf(10) ** -(mp.mp.dps + 10)
    total = mp.mpf(0)
    if k < mode:
        j, term = k, mp.exp(log_mass(k))
        while j >= 0 and term >= small * total:
            total += term
            term *= down(j)
            j -= 1
        return total, 1 - total
    j, term = k + 1, mp.exp(log_mass(k + 1))
    while term > 0 and term >= small * total:
        total += term
        term *= up(j)
        j += 1
    return 1 - total, total


def binomial_tails(x, b, c):
    n, p, k = b, c, mp.floor(x)
    if k < 0:
        return mp.mpf(0), mp.mpf(1)
    if k >= n:
        return mp.mpf(1), mp.mpf(0)
    lp, lq = mp.log(p), mp.log1p(-p)
    return count_tails(
        k, mp.floor((n + 1) * p),
        lambda j: mp.loggamma(n + 1) - mp.loggamma(j + 1) - mp.loggamma(n - j + 1) + j * lp + (n - j) * lq,
        lambda j: (n - j) * p / ((j + 1) * (1 - p)), lambda j: j * (1 - p) / ((n - j + 1) * p))


def negbinom_tails(x, b, c):
    r, p, k = b, c, mp.floor(x)
    if k < 0:
        return mp.mpf(0), mp.mpf(1)
    lp, lq = mp.log(p), mp.log1p(-p)
    return count_tails(
        k, mp.floor((r - 1) * (1 - p) / p) if r > 1 else 0,
        lambda j: mp.loggamma(r + j) - mp.loggamma(r) - mp.loggamma(j + 1) + r * lp + j * lq,
        lambda j: (r + j) * (1 - p) / (j + 1), lambda j: j / ((r + j - 1) * (1 - p)))


# The discrete tails as incomplete beta functions, to check the sums where
# mpmath's betainc converges (moderate parameters).
COUNT_CROSS_CHECKS = {
    "binomial": lambda k, n, p: beta_I(k + 1, n - k, p) if n <= 1000 else None,
    "negbinom": lambda k, r, p: beta_I(k + 1, r, 1 - p) if r <= 100 and k <= 1e4 else None,
}


FAMILIES = {
    "exp": ([(1.0, 0.0), (2.5, 0.0), (1e-3, 0.0)], exp_tails, "pos", "xb"),
    "normal": ([(0.0, 1.0), (3.0, 4.0), (-100.0, 0.25), (1e3, 1e4)], normal_tails, "line", "xbc"),
    "lognormal": ([(0.0, 1.0), (1.5, 0.25), (-2.0, 3.0)], lognormal_tails, "pos", "xbc"),
    "laplace": ([(0.0, 1.0), (5.0, 0.1), (-20.0, 3.0)], laplace_tails, "line", "xbc"),
    "uniform": ([(0.0, 1.0), (-2.0, 5.0), (1e-3, 2e-3)], uniform_tails, "uniform", "xbc"),
    "cauchy": ([(0.0, 1.0), (-3.0, 0.5), (100.0, 20.0)], cauchy_tails, "line", "xbc"),
    "logistic": ([(0.0, 1.0), (2.0, 3.0), (-50.0, 0.5)], logistic_tails, "line", "xbc"),
    "EVD": ([(0.0, 1.0), (1.0, 0.5), (-2.0, 4.0)], evd_tails, "line", "xbc"),
    "weibull": ([(1.0, 1.0), (2.0, 0.5), (0.5, 3.0), (1.0, 10.0)], weibull_tails, "pos", "xbc"),
    "rayleigh": ([(1.0, 0.0), (3.0, 0.0), (0.01, 0.0)], rayleigh_tails, "pos", "xb"),
    "maxwell": ([(1.0, 0.0), (0.2, 0.0), (50.0, 0.0)], maxwell_tails, "pos", "xb"),
    "pareto": ([(1.0, 2.0), (3.0, 0.5), (0.1, 10.0)], pareto_tails, "pareto", "xbc"),
    "gamma": ([(1.0, 0.5), (2.5, 3.7), (0.1, 50.0), (1.0, 0.02), (3.0, 400.0)], gamma_tails, "pos", "xbc"),
    "chi": ([(1.0, 0.0), (3.0, 0.0), (10.0, 0.0), (0.5, 0.0)], chi_tails, "pos", "xb"),
    "chisqr": ([(1.0, 0.0), (4.0, 0.0), (30.0, 0.0)], chisqr_tails, "pos", "xb"),
    "chisqrgen": ([(5.0, 2.0), (1.0, 0.5), (0.3, 10.0)], chisqrgen_tails, "pos", "xbc"),
    "invchisqr": ([(1.0, 0.0), (4.0, 0.0), (20.0, 0.0)], invchisqr_tails, "pos", "xb"),
    "invgamma": ([(1.0, 0.5), (2.0, 3.0), (0.5, 20.0), (10.0, 0.05)], invgamma_tails, "pos", "xbc"),
    "invgauss": ([(1.0, 1.0), (2.0, 0.5), (1.0, 30.0), (0.5, 0.01)], invgauss_tails, "pos", "xbc"),
    "recinvgauss": ([(1.0, 1.0), (2.0, 5.0), (0.5, 0.05)], recinvgauss_tails, "pos", "xbc"),
    "beta": ([(2.0, 3.0), (0.5, 0.5), (0.1, 5.0), (20.0, 30.0), (1.0, 1.0), (0.07, 900.0), (1500.0, 0.06),
              (1000.0, 3000.0)], beta_tails, "unit", "xbc"),
    "betasym": ([(0.5, 0.0), (2.0, 0.0), (30.0, 0.0)], betasym_tails, "unit", "xb"),
    "betaprime": ([(2.0, 3.0), (0.5, 4.0), (5.0, 1.5)], betaprime_tails, "pos", "xbc"),
    "binomial": ([(10.0, 0.3), (1000.0, 0.01), (1e6, 0.5), (50.0, 0.9), (1e9, 0.3)], binomial_tails, "count", "c"),
    "negbinom": ([(3.0, 0.4), (0.5, 0.05), (50.0, 0.7), (1e4, 0.999), (1e5, 0.01)], negbinom_tails, "count", "bc"),
}


def tails(family, x, b, c, dps):
    """The two tails at the given precision, for double arguments."""
    _, f, _, _ = FAMILIES[family]
    with mp.workdps(dps):
        return f(mp.mpf(x), mp.mpf(b), mp.mpf(c))


def checked_tails(family, x, b, c):
    p, q = tails(family, x, b, c, DPS)
    p2, q2 = tails(family, x, b, c, CHECK_DPS)
    pairs = [(p, p2), (q, q2)]
    if family in COUNT_CROSS_CHECKS and 0 <= x < (b if family == "binomial" else INF):
        with mp.workdps(DPS):
            q3 = COUNT_CROSS_CHECKS[family](mp.floor(mp.mpf(x)), mp.mpf(b), mp.mpf(c))
        if q3 is not None:
            pairs.append((q3, q2))
    for v, w in pairs:
        if w != 0 and abs(v - w) > mp.mpf(10) ** -25 * abs(w):
            raise ArithmeticError("%s at %r %r %r: %s against %s" % (family, b, c, x, v, w))
    return p2, q2


def condition(family, x, b, c, p, q):
    """The condition numbers kP and kQ and x times the density (central
    differences, relative step 1e-40, at DPS digits: small enough never to
    step out of the support)."""
    _, _, _, args = FAMILIES[family]
    kp = kq = xf = mp.mpf(0)
    h = mp.mpf(10) ** -40
    with mp.workdps(DPS):
        for name in args:
            v = {"x": x, "b": b, "c": c}[name]
            if v == 0:
                continue
            vals = []
            for s in (1 + h, 1 - h):
                a = {"x": x, "b": b, "c": c}
                a[name] = mp.mpf(v) * s
                vals.append(FAMILIES[family][1](mp.mpf(a["x"]), mp.mpf(a["b"]), mp.mpf(a["c"])))
            dp = abs((vals[0][0] - vals[1][0]) / (2 * h))
            dq = abs((vals[0][1] - vals[1][1]) / (2 * h))
            kp += dp / p
            kq += dq / q
            if name == "x":
                xf = dp if p < q else dq  # from the tail that keeps its digits
    return kp, kq, xf


def axis(kind, b, c):
    """x as a function of an unbounded coordinate u, in mpmath numbers."""
    if kind == "line":
        # sinh reaches the heavy Cauchy tails within the bracketing steps.
        scale = mp.sqrt(c) if c > 0 else 1
        return lambda u: b + scale * mp.sinh(u)
    if kind == "pos":
        return lambda u: mp.exp(u)
    if kind == "pareto":
        return lambda u: b * (1 + mp.exp(u))
    if kind == "uniform":
        return lambda u: b + (c - b) / (1 + mp.exp(-u))
    if kind == "unit":
        return lambda u: 1 / (1 + mp.exp(-u))
    raise ValueError(kind)


def locate(family, b, c, target, lower):
    """The double nearest the x whose lower (or upper) tail is target, or
    None where that x does not exist as a double inside the support."""
    _, f, kind, _ = FAMILIES[family]
    mp.mp.dps = 30
    b_, c_ = mp.mpf(b), mp.mpf(c)
    lt = mp.log(target)

    def g(u):  # rises with u; 0 at the point
        p, q = f(x_of(u), b_, c_)
        v = p if lower else q
        if v == 0:
            return -INF if lower else INF
        return (mp.log(v) - lt) * (1 if lower else -1)

    if kind == "count":
        # The smallest whole k whose tail reaches the target.
        def ok(k):
            p, q = f(mp.mpf(k), b_, c_)
            return p >= target if lower else q <= target

        lo, hi = -1, 1
        while not ok(hi):
            lo, hi = hi, hi * 2
            if hi > 2**53:
                return None
        while hi - lo > 1:
            m = (lo + hi) // 2
            if ok(m):
                hi = m
            else:
                lo = m
        return float(hi)
    x_of = axis(kind, b_, c_)
    lo, hi = mp.mpf(-1), mp.mpf(1)
    for _ in range(200):
        if g(lo) < 0:
            break
        lo = 2 * lo - 1
    for _ in range(200):
        if g(hi) >= 0:
            break
        hi = 2 * hi + 1
    if not (g(lo) < 0 <= g(hi)):
        return None
    for _ in range(200):
        m = (lo + hi) / 2
        if g(m) < 0:
            lo = m
        else:
            hi = m
        if hi - lo < mp.mpf(10) ** -16 * (1 + abs(m)):
            break
    x = float(x_of(hi))
    return x if math.isfinite(x) else None


def rows_of(job):
    family, b, c = job
    points = set()
    for t in TARGETS:
        for lower in (True, False):
            x = locate(family, b, c, t, lower)
            if x is not None:
                points.add(x)
    rows = []
    for x in sorted(points):
        p, q = checked_tails(family, x, b, c)
        # Only points inside the support whose tails are both within the
        # double range count.
        if not (p > mp.mpf(1e-305) and q > mp.mpf(1e-305)):
            continue
        kp, kq, xf = condition(family, x, b, c, p, q)
        rows.append("%r %r %r %s %s %s %s %s" % (b, c, x, mp.nstr(p, 21), mp.nstr(q, 21), mp.nstr(kp, 3),
                                                 mp.nstr(kq, 3), mp.nstr(xf, 3)))
    return family, rows


def main():
    os.makedirs(OUT, exist_ok=True)
    chosen = sys.argv[1:] or list(FAMILIES)
    jobs = [(f, b, c) for f in chosen for b, c in FAMILIES[f][0]]
    tables = {f: [] for f in chosen}
    with multiprocessing.Pool(6) as pool:
        for family, rows in pool.imap(rows_of, jobs):
            tables[family].extend(rows)
    for family, rows in tables.items():
        with open(os.path.join(OUT, family + ".txt"), "w") as out:
            out.write("# b c x P Q kP kQ xf; %s tails by %s\n" % (family, os.path.basename(sys.argv[0])))
            for r in rows:
                out.write(r + "\n")


if __name__ == "__main__":
    main()
