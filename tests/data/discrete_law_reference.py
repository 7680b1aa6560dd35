"""Multiple-precision values of the binomial and negative binomial laws, for
binomial_reference.py and negbinom_reference.py beside this file (run with
an interpreter that has mpmath).

Every argument is a double; its exact binary value is what is evaluated.

  mass   Gamma(n + 1) / (Gamma(k + 1) Gamma(n - k + 1)) p^k (1 - p)^(n - k),
         from log-gamma at 60 digits (or the negative binomial's
         Gamma(r + x) / (Gamma(r) Gamma(x + 1)) p^r (1 - p)^x);
  tails  the regularised incomplete beta function I_y(a, b) and 1 - I_y(a, b)
         by numerical integration of the beta density
         t^(a-1) (1 - t)^(b-1) / B(a, b) (taken relative to its value at y,
         since mpmath's quadrature tolerance is absolute), away from y towards
         the end of [0, 1] on the side of y opposite the mean, in steps of
         four times the density's local length scale, but no longer than the
         distance already covered (a quarter of the standard deviation at
         first), until a step adds nothing at 42 digits or the end is
         reached (the last piece, reaching 0 or 1, through a substitution
         that takes the power singular there out of the integrand); the
         other tail is 1 minus it.  No series or continued
         fraction is involved.

For whole counts the tails are checked against direct sums of the masses
(from the count away from the mean, until the terms no longer count) wherever
such a sum is short enough, at other counts against mpmath's own incomplete
beta function where the shapes are below 1e4; the scripts stop if the two
disagree beyond 1e-30 relative.
"""
import multiprocessing

import mpmath as mp

mp.mp.dps = 60
SUM_LIMIT = 200000  # longest mass sum used as a check


def log_binomial_mass(k, n, p):
    k, n, p = mp.mpf(k), mp.mpf(n), mp.mpf(p)
    return mp.loggamma(n + 1) - mp.loggamma(k + 1) - mp.loggamma(n - k + 1) + k * mp.log(p) + (n - k) * mp.log1p(-p)


def log_negbinom_mass(x, r, p):
    x, r, p = mp.mpf(x), mp.mpf(r), mp.mpf(p)
    return mp.loggamma(r + x) - mp.loggamma(r) - mp.loggamma(x + 1) + r * mp.log(p) + x * mp.log1p(-p)


def end_piece(a, b, t1, ln_scale):
    """The integral of t^(a-1) (1 - t)^(b-1) / exp(ln_scale) over [0, t1], through
    u = (t / t1)^a, which takes the power t^(a-1) (singular at 0 for a < 1)
    out of the integrand: t1^a / a times the integral over [0, 1] of
    (1 - t1 u^(1/a))^(b-1)."""
    def smooth(u):
        return mp.exp((b - 1) * mp.log1p(-t1 * u ** (1 / a)))

    return mp.exp(a * mp.log(t1) - ln_scale) / a * mp.quad(smooth, [0, 1])


def beta_tails(a, b, y):
    """(I_y(a, b), 1 - I_y(a, b)) for mpf a, b > 0 and 0 < y < 1."""
    ln_b = mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)
    y = mp.mpf(y)
    ln_at_y = (a - 1) * mp.log(y) + (b - 1) * mp.log1p(-y)

    # The density over its value at y, so that every piece is of order of its
    # width (mpmath's quadrature tolerance is absolute); the scale is applied
    # at the end.
    def density(t):
        if t <= 0 or t >= 1:
            return mp.mpf(0)
        return mp.exp((a - 1) * mp.log(t) + (b - 1) * mp.log1p(-t) - ln_at_y)

    mean = a / (a + b)
    sd = mp.sqrt(a * b / ((a + b) ** 2 * (a + b + 1)))
    lower = y < mean
    total = mp.mpf(0)
    t = y
    while True:
        # Four local length scales of the density, at most the distance
        # already covered (a quarter of a standard deviation at the start),
        # so that steps grow geometrically where the density is flat.
        rate = abs((a - 1) / t - (b - 1) / (1 - t))
        reach = max(sd / 4, abs(t - y))
        h = reach if rate == 0 else min(reach, 4 / rate)
        if lower:
            nxt = max(t - h, mp.mpf(0))
            piece = end_piece(a, b, t, ln_at_y) if nxt == 0 else mp.quad(density, [nxt, t])
        else:
            nxt = min(t + h, mp.mpf(1))
            piece = end_piece(b, a, 1 - t, ln_at_y) if nxt == 1 else mp.quad(density, [t, nxt])
        total += piece
        t = nxt
        if t == 0 or t == 1 or abs(piece) < total * mp.mpf(10) ** -42:
            break
    total *= mp.exp(ln_at_y - ln_b)
    return (total, 1 - total) if lower else (1 - total, total)


def mass_sum_tails(log_mass, ratio_down, ratio_up, k, mean, lowest):
    """(P(X <= k), P(X > k)) by summing masses from k away from the mean, or
    None if that takes more than SUM_LIMIT terms."""
    if k <= mean:
        t = mp.exp(log_mass(k))
        s, j = t, k
        for _ in range(SUM_LIMIT):
            if j <= lowest:
                return s, 1 - s
            t *= ratio_down(j)
            j -= 1
            s += t
            if t < s * mp.mpf(10) ** -45:
                return s, 1 - s
        return None
    t = mp.exp(log_mass(k + 1))
    s, j = t, k + 1
    for _ in range(SUM_LIMIT):
        t *= ratio_up(j)
        j += 1
        s += t
        if t < s * mp.mpf(10) ** -45:
            return 1 - s, s
    return None


def betainc_tails(a, b, y):
    """(I_y(a, b), 1 - I_y(a, b)) from mpmath's own incomplete beta function
    (hypergeometric series), as a check at shapes below 1e4; else None."""
    if a + b >= 10000:
        return None
    if y < a / (a + b):
        lo = mp.betainc(a, b, 0, y, regularized=True)
        return lo, 1 - lo
    hi = mp.betainc(b, a, 0, 1 - y, regularized=True)
    return 1 - hi, hi


def checked(tails, check, what):
    if check is None:
        return tails
    for u, v in zip(tails, check):
        if abs(u - v) > mp.mpf(10) ** -30 * max(abs(v), mp.mpf(10) ** -300):
            raise ValueError("integration and its check disagree at %s: %s %s" % (what, u, v))
    return tails


def checked_tails(a, b, y, mass_sums, what):
    """beta_tails(a, b, y), checked against mass_sums() (None where the count
    is not whole) or else against mpmath's incomplete beta function."""
    check = mass_sums() if mass_sums else betainc_tails(a, b, y)
    return checked(beta_tails(a, b, y), check, what)


def num(v):
    """A value to 21 significant digits, as a C++ double literal (0 below the
    double range; -inf and +inf as the literals the table header defines)."""
    if v == mp.inf:
        return "kInf"
    if v == -mp.inf:
        return "-kInf"
    if v != 0 and abs(v) < mp.mpf("1e-330"):
        return "0.0"
    s = mp.nstr(v, 21, min_fixed=1, max_fixed=0)
    return s if ("e" in s or "." in s) else s + ".0"


def arg(x):
    return repr(float(x))


def table_row(x, b, p, log_mass, lower, upper):
    """One row of a table: { x, b, p, mass, ln mass, P(X <= x), P(X > x) }."""
    return "{%s, %s, %s, %s, %s, %s, %s}," % (arg(x), arg(b), arg(p), num(mp.exp(log_mass)), num(log_mass), num(lower),
                                              num(upper))


def write_table(law, points, row):
    """Prints the rows of the points (computed in 6 processes) under the
    table's header lines; law = (name of the law, name of b, name of its
    script)."""
    with multiprocessing.Pool(6) as pool:
        rows = pool.map(row, points, chunksize=1)
    print("// The %s law: { x, %s, p, mass, ln mass, P(X <= x), P(X > x) };" % law[:2])
    print("// written by %s_reference.py beside this file." % law[2])
    for r in rows:
        print(r)
