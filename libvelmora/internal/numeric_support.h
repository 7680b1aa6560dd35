// The numerical support routines: small arithmetic helpers, array helpers,
// modified Bessel functions, the regularised incomplete beta function, a 2x2
// (or n x n) LU solver, Romberg integration and the process-wide uniform
// generator.  Internal to the library; none of these is exported.
#ifndef VELMORA_INTERNAL_NUMERIC_SUPPORT_H
#define VELMORA_INTERNAL_NUMERIC_SUPPORT_H

#include <cmath>

#include "velmora.h"

namespace velmora {

inline double mysquare(double x) { return x * x; }
inline double mycube(double x) { return x * x * x; }

// ln|Gamma(x)|, the value lgamma gives, without lgamma's write to the global
// signgam: calls from several threads at once do not race.
inline double log_gamma(double x) {
    int sign;
    return ::lgamma_r(x, &sign);
}

// ln(1 + mu) - mu, accurate also for small |mu| (its series there).
inline double log1p_minus(double mu) {
    if (std::fabs(mu) < 0.1) {
        double term = -mu, sum = 0.0;
        for (int k = 2; k < 40; ++k) {
            term *= -mu;
            const double t = term / k;
            sum += t;
            if (std::fabs(t) < 1e-17 * std::fabs(sum)) break;
        }
        return -sum;
    }
    return std::log1p(mu) - mu;
}

// Position (from 0) of the first largest element of a[0..n-1]; NaNs are never
// the largest unless every element is NaN (then 0).  n < 1 gives 0, and the
// caller must not read a then.
int findmax(const double *a, int n);

// Sorts a[0..n-1] ascending in place, by the library's order on doubles
// (-0.0 before +0.0, NaNs last).  The caller has stored the largest finite
// double, 1.7976931348623157e308, in a[n] beforehand, so that a has n + 1
// slots -- the end marker of the classic sentinel-bounded quicksort.  This
// sort neither needs nor writes it.  n < 2 leaves a unchanged.
void quicksort(double *a, int n);

// Modified Bessel functions of the first kind: I0(x), I1(x) and I_nu(x) for a
// whole order nu (I_{-n} = I_n).  A non-whole nu >= 0 is accepted for x >= 0;
// otherwise NaN.  Results that overflow are +-infinity, results below the
// smallest normal double are 0.
double BesselI0(double x);
double BesselI1(double x);
double BesselI(double nu, double x);

// Regularised incomplete beta function I_x(a, b) for a, b > 0 and 0 <= x <= 1;
// NaN outside that domain.
double InBeta(double a, double b, double x);

// A rows x cols matrix of doubles addressed m[i][j] from 0, in one block.
double **MatAlloc(int rows, int cols);
// Releases a matrix from MatAlloc and clears the handle.
void MatDestroy(double ***m);

// LU decomposition with partial pivoting (Crout's method, rows scaled
// implicitly by their largest element).  Replaces the n x n matrix m by its
// factors, records the row interchanges in indx and the parity in *d.  A zero
// pivot is replaced by 1e-20 so that the solve goes on and yields huge or
// non-finite values instead of dividing by zero.
void ludcmp(double **m, int n, int *indx, double *d);
// Forward and back substitution with the factors from ludcmp: overwrites v
// with the solution s of m s = v.
void lubksb(double **m, int n, const int *indx, double *v);

// Romberg integration of f(x, b, c) over [lo, hi].  Trapezoid sums are halved
// up to 17 levels, so that one call evaluates f at most 2^16 + 1 times; the
// extrapolation stops from the 6th level on when two successive diagonal
// estimates agree to 1e-10 relative (or 1e-300 absolute), and at the 17th
// level gives its last diagonal estimate.  lo == hi gives exactly 0; a limit
// that is not finite gives NaN; hi < lo gives the negated integral.
double integrate_romberg(dist_pdf_fn f, double b, double c, double lo, double hi);
// The same with at most max_levels levels (clamped to [6, 17]): at most
// 2^(max_levels - 1) + 1 evaluations.
double integrate_romberg(dist_pdf_fn f, double b, double c, double lo, double hi, int max_levels);
constexpr int kRombergMinLevels = 6, kRombergMaxLevels = 17;
// The same for an integrand f(x, context).
double integrate_romberg(double (*f)(double x, const void *context), const void *context, double lo, double hi);

// A uniform deviate on [0, 1) from the library's own Mersenne Twister
// (MT19937, fixed seed 5489).  Its state is shared by the whole process and
// guarded by a lock, so concurrent callers draw distinct values.
double genrand_real2();

// The most steps (trials of a variate, terms of a sum) that a routine takes
// where the count of its steps grows with an argument without bound.  Up to
// it the routine runs its steps as they are written; beyond it a method of
// the same result whose cost does not grow takes over.  10^4 steps of the
// slowest such loop take about 0.2 ms.
constexpr double kStepLimit = 1e4;

// The sums over the m arguments a, a + 1, ..., a + m - 1 (m >= 1 whole):
//   s1 = sum 1/(a + k)      = psi(a + m) - psi(a),
//   s2 = -sum 1/(a + k)^2   = psi'(a + m) - psi'(a),
// in a number of operations that does not grow with m.  Arguments below 20
// are summed directly; from there on the digamma and trigamma differences
// come from their asymptotic expansions, differenced term by term so that
// nothing cancels (ln((a + m)/x) as log1p, 1/x - 1/(a + m) as a quotient),
// to within a few ulps wherever a > 0.  Arguments that run through 0 give
// the sums of the two sides; an argument exactly 0 gives s1 = +inf,
// s2 = -inf.  NaN gives NaN; an infinite a gives 0.
struct ReciprocalSums {
    double s1, s2;
};
ReciprocalSums reciprocal_sums(double a, double m);

}  // namespace velmora

#endif
