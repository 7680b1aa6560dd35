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
N=60
def mul(a,b,n=N):
    r=[F(0)]*n
    for i,x in enumerate(a[:n]):
        if x==0: continue
        for j,y in enumerate(b[:n-i]):
            r[i+j]+=x*y
    return r
def inv(a,n=N):
    r=[F(0)]*n; r[0]=1/a[0]
    for k in range(1,n):
        s=sum(a[j]*r[k-j] for j in range(1,min(k,len(a)-1)+1))
        r[k]=-s/a[0]
    return r
def sqrt1(a,n=N):  # a[0]=1
    r=[F(0)]*n; r[0]=F(1)
    for k in range(1,n):
        s=sum(r[j]*r[k-j] for j in range(1,k))
        r[k]=(a[k]-s)/2
    return r
g2=[F(2*(-1)**k,k+2) for k in range(N)]
g=sqrt1(g2)
phi=inv(g)
# Lagrange: [eta^n] mu = (1/n) [mu^(n-1)] phi^n
m=[F(0)]*N
p=[F(1)]+[F(0)]*(N-1)
for n in range(1,N):
    p=mul(p,phi)
    m[n]=p[n-1]/n
# h = eta/mu = 1/(mu/eta)
mo=m[1:]+[F(0)]
h=inv(mo)
C0=[h[n+1] for n in range(N-1)]
K=16
# Bernoulli numbers
def bern(n):
    B=[F(0)]*(n+1); B[0]=F(1)
    for m_ in range(1,n+1):
        B[m_]=-sum(math.comb(m_+1,k)*B[k] for k in range(m_))/(m_+1)
    return B
B=bern(2*K+4)
L=[F(0)]*(K+2)
for j in range(1,K//2+3):
    if 2*j-1<K+2: L[2*j-1]=B[2*j]/(2*j*(2*j-1))
# exp of series with zero constant term
def expser(s,n):
    r=[F(0)]*n; r[0]=F(1)
    # r' = s' r
    for k in range(1,n):
        r[k]=sum(j*s[j]*r[k-j] for j in range(1,k+1))/k
    return r
gam=expser(L,K+1)
# C_k recurrence; represent power series in eta
C=[C0]
hh=h  # eta/mu: 1/mu = h/eta, Laurent: coefficient of eta^(n-1) is h[n]
for k in range(1,K):
    prev=C[-1]
    # (1/eta) d/deta prev: d prev = sum n c_n eta^(n-1); /eta -> eta^(n-2)
    # singular term n=1: c_1 eta^-1
    # (-1)^k gamma_k / mu = (-1)^k gamma_k sum h[n] eta^(n-1)
    s=(-1)**k*gam[k]
    assert prev[1]+s*hh[0]==0, k
    L_=len(prev)-2
    new=[(n+2)*prev[n+2]+s*hh[n+1] for n in range(L_)]
    C.append(new)

# ---- emit header
KO, NO = 10, 32
def d(fr): return repr(float(fr))
import mpmath
mpmath.mp.dps = 40
out = []
out.append("// Coefficients for the incomplete gamma functions, written by")
out.append("// incomplete_gamma_coefficients.py (exact rational arithmetic, rounded once).")
out.append("#ifndef VELMORA_INTERNAL_INCOMPLETE_GAMMA_COEFFICIENTS_H")
out.append("#define VELMORA_INTERNAL_INCOMPLETE_GAMMA_COEFFICIENTS_H")
out.append("")
out.append("namespace velmora {")
out.append("namespace incgamma {")
out.append("")
out.append("// Taylor coefficients in eta of Temme's C_k(eta), k = 0..%d, powers 0..%d." % (KO-1, NO-1))
out.append("constexpr int kTemmeTerms = %d;" % KO)
out.append("constexpr int kTemmeOrders = %d;" % NO)
out.append("constexpr double kTemme[kTemmeTerms][kTemmeOrders] = {")
for k in range(KO):
    out.append("    {" + ", ".join(d(C[k][n]) for n in range(NO)) + "},")
out.append("};")
out.append("")
out.append("// B_2j / (2j (2j - 1)), j = 1..10: log Gamma*(a) = sum_j c_j a^(1-2j).")
out.append("constexpr double kStirling[10] = {" + ", ".join(d(B[2*j]/(2*j*(2*j-1))) for j in range(1,11)) + "};")
out.append("")
out.append("// (-1)^k zeta(k) / k, k = 2..27: log Gamma(1 + a) = -gamma a + sum_k c_k a^k.")
out.append("constexpr double kLogGamma1p[26] = {" + ", ".join(repr(float((-1)**k*mpmath.zeta(k)/k)) for k in range(2,28)) + "};")
out.append("")
out.append("}  // namespace incgamma")
out.append("}  // namespace velmora")
out.append("")
out.append("#endif")
sys.stdout.write("\n".join(out)+"\n")
