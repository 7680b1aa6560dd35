"""High-precision arithmetic for the reference tables beside this file.

Python's own decimal module at 90 significant digits (more where a series
needs them), so that the tables need nothing beyond the standard library:
exp, ln and sqrt are decimal's own, correctly rounded; erf, erfc and
ln Gamma are summed here by convergent series and continued fractions, each
checked against the other where both converge (check_special_functions).

Every argument is the exact binary value of a double: Decimal(float) converts
without rounding, so a table compares like with like.

The tables are written as lines of whitespace-separated fields,

    function x b c value          (a density, distribution function, ...)
    int x y b c value             (an interval probability)

with x, y, b, c as repr() of the doubles and the value rounded to 21
significant digits.  Values beyond the double range are written as they are
(1e-600, -5e199): strtod makes them 0 or +-infinity, which is what a correct
double result is.
"""
import decimal
import math
from decimal import Decimal as D

DIGITS = 90
decimal.getcontext().prec = DIGITS
decimal.getcontext().Emax = decimal.MAX_EMAX
decimal.getcontext().Emin = decimal.MIN_EMIN

ONE = D(1)
TWO = D(2)


def dec(x):
    """The exact value of a double (or an int) as a Decimal."""
    return D(x)


class precision:
    """Raises the working precision by `extra` digits inside a with-block."""

    def __init__(self, extra):
        self.extra = extra

    def __enter__(self):
        self.saved = decimal.getcontext().prec
        decimal.getcontext().prec = self.saved + self.extra

    def __exit__(self, *args):
        decimal.getcontext().prec = self.saved


_PI_CACHE = {}


def pi():
    """pi by Machin's formula, at the current precision."""
    prec = decimal.getcontext().prec
    if prec in _PI_CACHE:
        return _PI_CACHE[prec]
    with precision(10):
        def arctan_inv(n):
            x = ONE / n
            x2 = x * x
            term, total, k = x, x, 1
            eps = D(10) ** (-decimal.getcontext().prec - 2)
            while abs(term) > eps:
                term = -term * x2
                total += term / (2 * k + 1)
                k += 1
            return total
        p = 4 * (4 * arctan_inv(5) - arctan_inv(239))
    _PI_CACHE[prec] = +p
    return _PI_CACHE[prec]


def sqrt_pi():
    return pi().sqrt()


def exp(x):
    return D(x).exp()


def ln(x):
    return D(x).ln()


def sqrt(x):
    return D(x).sqrt()


def log1p(x):
    x = D(x)
    if abs(x) > D("1e-20"):
        return (ONE + x).ln()
    # ln(1 + x) = x - x^2/2 + x^3/3 - ...
    term, total, k = x, x, 1
    while abs(term) > abs(total) * D(10) ** (-DIGITS - 5):
        term = -term * x
        k += 1
        total += term / k
    return total


def _erf_series(z):
    """erf(z) = 2/sqrt(pi) e^-z^2 sum_n 2^n z^(2n+1) / (1 3 5 ... (2n+1)):
    every term positive, so no digit is lost for any z >= 0."""
    z = D(z)
    if z == 0:
        return D(0)
    z2 = z * z
    extra = int(float(z2) / 2.3) + 10
    with precision(extra):
        term, total, n = z, z, 0
        eps = D(10) ** (-(DIGITS + extra))
        while term > total * eps:
            n += 1
            term = term * 2 * z2 / (2 * n + 1)
            total += term
        r = 2 / sqrt_pi() * (-z2).exp() * total
    return +r


def _erfc_fraction(z):
    """erfc(z) for z > 0 from the continued fraction
    erfc(z) = e^-z^2/sqrt(pi) * 1/(z + (1/2)/(z + 1/(z + (3/2)/(z + ...)))),
    evaluated by the modified Lentz method."""
    z = D(z)
    tiny = D(10) ** -300
    eps = D(10) ** (3 - decimal.getcontext().prec)
    f = z
    C, Dd = z, D(0)
    for k in range(1, 200000):
        a = D(k) / 2
        Dd = z + a * Dd
        if Dd == 0:
            Dd = tiny
        C = z + a / C
        if C == 0:
            C = tiny
        Dd = 1 / Dd
        delta = C * Dd
        f *= delta
        if abs(delta - 1) < eps:
            break
    else:
        raise RuntimeError("erfc fraction did not converge at %s" % z)
    return (-z * z).exp() / sqrt_pi() / f


def erf(z):
    z = D(z)
    if z < 0:
        return -erf(-z)
    if z > 6:
        return ONE - _erfc_fraction(z)
    return _erf_series(z)


def erfc(z):
    z = D(z)
    if z < 0:
        return 2 - erfc(-z)
    if z < 6:
        with precision(int(float(z * z) / 2.3) + 10):
            r = ONE - _erf_series(z)
        return +r
    return _erfc_fraction(z)


def Phi(z):
    """The standard normal distribution function, erfc(-z/sqrt 2)/2."""
    return erfc(-D(z) / TWO.sqrt()) / 2


def _bernoulli(n):
    """B_0 ... B_n as exact fractions (Akiyama-Tanigawa)."""
    from fractions import Fraction
    a = [Fraction(0)] * (n + 1)
    out = []
    for m in range(n + 1):
        a[m] = Fraction(1, m + 1)
        for j in range(m, 0, -1):
            a[j - 1] = j * (a[j - 1] - a[j])
        out.append(a[0])
    return out


_B = _bernoulli(80)


def lgamma(z):
    """ln Gamma(z) for z > 0: shifted up to z >= 60, then Stirling's series
    with 40 terms (its remainder is below 1e-100 there)."""
    z = D(z)
    with precision(20):
        shift = D(0)
        while z < 60:
            shift += z.ln()
            z += 1
        s = (z - D("0.5")) * z.ln() - z + (2 * pi()).ln() / 2
        zk = z
        z2 = z * z
        for k in range(1, 41):
            b = _B[2 * k]
            s += D(b.numerator) / D(b.denominator) / (2 * k * (2 * k - 1)) / zk
            zk *= z2
        r = s - shift
    return +r


def check_special_functions():
    """Cross-checks of the two forms of erfc and of ln Gamma at integers and
    half-integers; raises if any disagrees beyond 1e-80 relative."""
    for z in ["3", "4.5", "5.9", "6.1", "8", "12"]:
        z = D(z)
        with precision(int(float(z * z) / 2.3) + 10):
            a = ONE - _erf_series(z)
        b = _erfc_fraction(z)
        if abs(a - b) > abs(b) * D("1e-80"):
            raise RuntimeError("erfc forms disagree at %s" % z)
    fact = 1
    for n in range(1, 200):
        if abs(lgamma(n) - D(fact).ln()) > D("1e-80") * max(1, abs(D(fact).ln())):
            raise RuntimeError("ln Gamma wrong at %d" % n)
        fact *= n
    # Gamma(n + 1/2) = (2n)! sqrt(pi) / (4^n n!)
    for n in range(0, 100):
        exact = D(math.factorial(2 * n)) * sqrt_pi() / (D(4) ** n * D(math.factorial(n)))
        if abs(lgamma(D(n) + D("0.5")) - exact.ln()) > D("1e-80") * max(1, abs(exact.ln())):
            raise RuntimeError("ln Gamma wrong at %d + 1/2" % n)


def fmt(v):
    """A value rounded to 21 significant digits, in exponent notation."""
    v = D(v)
    if v == 0:
        return "0"
    return "{:.20e}".format(v)


class Table:
    """Collects the lines of one table and writes them with a header."""

    def __init__(self, title):
        self.title = title
        self.lines = []

    def add(self, name, args, value):
        self.lines.append(" ".join([name] + [repr(float(a)) for a in args] + [fmt(value)]))

    def add_density(self, args, log_f):
        """The density exp(log_f) and the log density log_f at args."""
        self.add("pdf", args, log_f.exp())
        self.add("lnpdf", args, log_f)

    def write(self, out):
        out.write("# %s\n" % self.title)
        out.write("# function x [y] b c value\n")
        for line in self.lines:
            out.write(line + "\n")
