#!/usr/bin/python3
"""Writes incomplete_gamma_coefficients.h (to standard output).

Temme's uniform expansion of the upper regularised incomplete gamma function
  Q(a, x) = erfc(eta sqrt(a/2)) / 2 + exp(-a eta^2/2) / sqrt(2 pi a) sum_k C_k(eta) a^-k,
  lambda = x/a, eta^2/2 = lambda - 1 - ln(lambda), sign(eta) = sign(lambda - 1),
has C_0 = 1/(lambda - 1) - 1/eta and
  C_k = (1/eta) dC_(k-1)/deta + (-1)^k gamma_k / (lambda - 1),
gamma_k the coefficients of Stirling's series Gamma*(a) ~ sum_k gamma_k a^-k.
Everything is done in exact rational arithmetic on power series in eta:
mu = lambda - 1 as a series in eta by Lagrange inversion of
eta = mu sqrt(2 (mu - ln(1 + mu)) / mu^2), then C_0 and the recurrence (the
pole at eta = 0 cancels in every step, which is checked).  Also written: the
coefficients of Stirling's series for log Gamma*(a), and (-1)^k zeta(k) / k
for log Gamma(1 + a) at small a (zeta from mpmath at 40 digits).
"""
import math
import sys
from fractions import Fraction as F
import mpmath

N = 60      # powers of eta carried through (each step of the recurrence uses two)
K = 10      # terms C_0 .. C_(K-1) written
ORDERS = 32  # powers of eta written for each


def mul(a, b, n=N):
    """Product of two power series, truncated to n terms."""
    r = [F(0)] * n
    for i, x in enumerate(a[:n]):
        if x:
            for j, y in enumerate(b[:n - i]):
                r[i + j] += x * y
    return r


def inv(a, n=N):
    """Reciprocal of a power series with a[0] != 0."""
    r = [F(0)] * n
    r[0] = 1 / a[0]
    for k in range(1, n):
        r[k] = -sum(a[j] * r[k - j] for j in range(1, min(k, len(a) - 1) + 1)) / a[0]
    return r


def sqrt1(a, n=N):
    """Square root of a power series with a[0] = 1."""
    r = [F(0)] * n
    r[0] = F(1)
    for k in range(1, n):
        r[k] = (a[k] - sum(r[j] * r[k - j] for j in range(1, k))) / 2
    return r


def exp0(s, n):
    """exp of a power series with s[0] = 0 (from r' = s' r)."""
    r = [F(0)] * n
    r[0] = F(1)
    for k in range(1, n):
        r[k] = sum(j * s[j] * r[k - j] for j in range(1, k + 1)) / k
    return r


def bernoulli(n):
    b = [F(0)] * (n + 1)
    b[0] = F(1)
    for m in range(1, n + 1):
        b[m] = -sum(math.comb(m + 1, k) * b[k] for k in range(m)) / (m + 1)
    return b


# eta = mu g(mu), g = sqrt(2 (mu - ln(1 + mu)) / mu^2) = sqrt(sum_k 2 (-1)^k mu^k / (k + 2)).
g = sqrt1([F(2 * (-1) ** k, k + 2) for k in range(N)])
phi = inv(g)
# Lagrange inversion of eta = mu / phi(mu): [eta^n] mu = [mu^(n-1)] phi^n / n.
mu = [F(0)] * N
power = [F(1)] + [F(0)] * (N - 1)
for n in range(1, N):
    power = mul(power, phi)
    mu[n] = power[n - 1] / n
# h = eta / mu, so 1/mu = h / eta; C_0 = 1/mu - 1/eta = (h - 1) / eta.
h = inv(mu[1:] + [F(0)])
C = [[h[n + 1] for n in range(N - 1)]]

# Stirling's series: log Gamma*(a) = sum_j B_2j / (2j (2j-1)) a^(1-2j), and
# Gamma*(a) ~ sum_k gamma_k a^-k.
B = bernoulli(2 * K + 4)
log_star = [F(0)] * (K + 2)
for j in range(1, K // 2 + 3):
    if 2 * j - 1 < K + 2:
        log_star[2 * j - 1] = B[2 * j] / (2 * j * (2 * j - 1))
gamma = exp0(log_star, K + 1)

# C_k = (1/eta) dC_(k-1)/deta + (-1)^k gamma_k / mu: with prev = sum_n c_n eta^n
# the first part is sum_n n c_n eta^(n-2), the second (-1)^k gamma_k sum_n h_n eta^(n-1);
# their eta^-1 terms cancel.
for k in range(1, K):
    prev = C[-1]
    s = (-1) ** k * gamma[k]
    assert prev[1] + s * h[0] == 0, k
    C.append([(n + 2) * prev[n + 2] + s * h[n + 1] for n in range(len(prev) - 2)])
assert len(C[K - 1]) >= ORDERS


def d(v):
    return repr(float(v))


mpmath.mp.dps = 40
out = [
    "// Coefficients for the incomplete gamma functions, written by",
    "// incomplete_gamma_coefficients.py (exact rational arithmetic, rounded once).",
    "#ifndef VELMORA_INTERNAL_INCOMPLETE_GAMMA_COEFFICIENTS_H",
    "#define VELMORA_INTERNAL_INCOMPLETE_GAMMA_COEFFICIENTS_H",
    "",
    "namespace velmora {",
    "namespace incgamma {",
    "",
    "// Taylor coefficients in eta of Temme's C_k(eta), k = 0..%d, powers 0..%d." % (K - 1, ORDERS - 1),
    "constexpr int kTemmeTerms = %d;" % K,
    "constexpr int kTemmeOrders = %d;" % ORDERS,
    "constexpr double kTemme[kTemmeTerms][kTemmeOrders] = {",
]
out += ["    {" + ", ".join(d(C[k][n]) for n in range(ORDERS)) + "}," for k in range(K)]
out += [
    "};",
    "",
    "// B_2j / (2j (2j - 1)), j = 1..10: log Gamma*(a) = sum_j c_j a^(1-2j).",
    "constexpr double kStirling[10] = {" + ", ".join(d(B[2 * j] / (2 * j * (2 * j - 1))) for j in range(1, 11)) + "};",
    "",
    "// (-1)^k zeta(k) / k, k = 2..27: log Gamma(1 + a) = -gamma a + sum_k c_k a^k.",
    "constexpr double kLogGamma1p[26] = {" + ", ".join(d((-1) ** k * mpmath.zeta(k) / k) for k in range(2, 28)) + "};",
    "",
    "}  // namespace incgamma",
    "}  // namespace velmora",
    "",
    "#endif",
]
sys.stdout.write("\n".join(out) + "\n")
