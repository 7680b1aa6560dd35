#!/usr/bin/python3
"""Upper tails of the limiting laws of the Cramer-von Mises W^2 and the
Anderson-Darling A^2, at 40 digits with mpmath.

Both are Q = sum_j Y_j / u_j with Y_j independent chi-square(1) variates:
u_j = (j pi)^2 for W^2 and u_j = j (j + 1) for A^2.  Smirnov's inversion of
the characteristic function gives
  P(Q > x) = (1/pi) sum_k (-1)^(k+1) int_{u_{2k-1}}^{u_{2k}} exp(-x u/2) / (u sqrt(-D(u))) du
with the Fredholm determinant D(u) = prod_j (1 - u / u_j), which is
sin(sqrt u) / sqrt u for W^2 and (4/pi) cos(pi v) / (1 - 4 v^2), v = sqrt(u + 1/4),
for A^2.  The integrals are taken in u itself by tanh-sinh quadrature, which
copes with the inverse square-root singularities at both ends, on pieces
split geometrically from the left end, where exp(-x u / 2) is steep; the sum
runs until its terms fall below 1e-45 of the total.

Writes lines "law x P(Q > x)".
"""
import mpmath as mp

mp.mp.dps = 40

def D_cvm(u):
    r = mp.sqrt(u)
    return mp.sin(r) / r

def D_ad(u):
    v = mp.sqrt(u + mp.mpf(1) / 4)
    return 4 / mp.pi * mp.cos(mp.pi * v) / (1 - 4 * v * v)

def zeros_cvm(j):
    return (j * mp.pi) ** 2

def zeros_ad(j):
    return mp.mpf(j) * (j + 1)

def sf(x, D, zero):
    x = mp.mpf(x)
    total = mp.mpf(0)
    for k in range(1, 400):
        a, b = zero(2 * k - 1), zero(2 * k)
        # The factor exp(-x u / 2) falls steeply from the left end for large x:
        # the interval is split at a + 2^j / x so that every piece is smooth.
        pts = [a] + [a + mp.mpf(2) ** j / x for j in range(-4, 40) if a + mp.mpf(2) ** j / x < b] + [b]
        term = mp.quad(lambda u: mp.exp(-x * u / 2) / (u * mp.sqrt(abs(D(u)))), pts)
        total += term if k % 2 == 1 else -term
        if abs(term) < mp.mpf(10) ** -45 * abs(total):
            break
    return total / mp.pi

for x in ["0.05", "0.1", "0.3", "0.461", "1", "2", "5", "20"]:
    print("cvm", x, mp.nstr(sf(x, D_cvm, zeros_cvm), 20))
for x in ["0.3", "0.7", "1.5", "2.492", "5", "12", "40", "200"]:
    print("ad", x, mp.nstr(sf(x, D_ad, zeros_ad), 20))
