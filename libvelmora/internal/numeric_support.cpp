// The numerical support routines (see numeric_support.h).
#include "numeric_support.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "gsl_screened.h"
#include "scratch.h"
#include "sorting.h"

namespace velmora {

int findmax(const double *a, int n) {
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (a[i] > a[best] || (a[best] != a[best] && a[i] == a[i])) best = i;
    return best;
}

void quicksort(double *a, int n) {
    if (n > 1) sort_ascending(a, static_cast<std::size_t>(n));
}

double BesselI0(double x) { return sf_bessel_I0(x); }

double BesselI1(double x) { return sf_bessel_I1(x); }

double BesselI(double nu, double x) {
    if (std::isnan(nu) || std::isnan(x)) return NAN;
    if (nu == std::floor(nu)) {
        double n = std::fabs(nu);  // I_{-n} = I_n for whole n
        if (n <= 2147483647.0) return sf_bessel_In(static_cast<int>(n), x);
        // An order beyond the int range: I_n(-x) = (-1)^n I_n(x).
        double r = sf_bessel_Inu(n, std::fabs(x));
        return (x < 0 && std::fmod(n, 2.0) != 0.0) ? -r : r;
    }
    if (nu > 0 && x >= 0) return sf_bessel_Inu(nu, x);
    return NAN;
}

double InBeta(double a, double b, double x) { return sf_beta_inc(a, b, x); }

double **MatAlloc(int rows, int cols) {
    std::size_t r = rows > 0 ? static_cast<std::size_t>(rows) : 0;
    std::size_t c = cols > 0 ? static_cast<std::size_t>(cols) : 0;
    // Row pointers and elements in one block; the elements follow the
    // pointers, aligned for double.
    std::size_t head = (r * sizeof(double *) + sizeof(double) - 1) / sizeof(double) * sizeof(double);
    char *block = static_cast<char *>(checked_malloc(head + r * c * sizeof(double), 1));
    double **m = reinterpret_cast<double **>(block);
    double *elems = reinterpret_cast<double *>(block + head);
    for (std::size_t i = 0; i < r; ++i) m[i] = elems + i * c;
    return m;
}

void MatDestroy(double ***m) {
    if (m == nullptr) return;
    std::free(*m);
    *m = nullptr;
}

void ludcmp(double **a, int n, int *indx, double *d) {
    const double tiny = 1.0e-20;
    if (n < 1) return;
    Scratch<double> vv(static_cast<std::size_t>(n));  // implicit row scaling
    *d = 1.0;
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j) {
            double t = std::fabs(a[i][j]);
            if (t > big) big = t;
        }
        // A row of zeros (or of NaNs) is singular; it is scaled by 1 and its
        // zero pivot is replaced below.
        vv[i] = big > 0.0 ? 1.0 / big : 1.0;
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < n; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            double dum = vv[i] * std::fabs(sum);
            if (dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (j != imax) {
            for (int k = 0; k < n; ++k) {
                double dum = a[imax][k];
                a[imax][k] = a[j][k];
                a[j][k] = dum;
            }
            *d = -(*d);
            vv[imax] = vv[j];
        }
        indx[j] = imax;
        if (a[j][j] == 0.0) a[j][j] = tiny;
        if (j != n - 1) {
            double dum = 1.0 / a[j][j];
            for (int i = j + 1; i < n; ++i) a[i][j] *= dum;
        }
    }
}

void lubksb(double **a, int n, const int *indx, double *v) {
    int ii = -1;
    for (int i = 0; i < n; ++i) {
        int ip = indx[i];
        double sum = v[ip];
        v[ip] = v[i];
        if (ii >= 0) {
            for (int j = ii; j < i; ++j) sum -= a[i][j] * v[j];
        } else if (sum != 0.0) {
            ii = i;
        }
        v[i] = sum;
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = v[i];
        for (int j = i + 1; j < n; ++j) sum -= a[i][j] * v[j];
        v[i] = sum / a[i][i];
    }
}

namespace {

// Romberg integration of f(x) over [lo, hi], as integrate_romberg states it.
template <class Integrand>
double romberg(const Integrand &f, double lo, double hi, int max_levels = kRombergMaxLevels) {
    // The level bound caps the time of one call (at about 10 ms for the
    // slowest densities of the library).  Integrands that need more levels
    // have features narrower than about (hi - lo) / 2^15.  Measured against 30
    // levels, a von Mises density of concentration 1e6 over the whole circle
    // keeps 9 digits; reciprocal inverse Gaussian densities of shape 0.01
    // over [0, 50] keep 6 digits for mean 1 and 3 for mean 10 (20 levels kept
    // 9 and 4).  The equal-count bins of the von Mises and reciprocal inverse
    // Gaussian fits took at most 12 levels on the samples measured.
    constexpr int kMaxLevels = kRombergMaxLevels;
    constexpr int kMinLevels = kRombergMinLevels;
    const int levels = max_levels < kMinLevels ? kMinLevels : max_levels > kMaxLevels ? kMaxLevels : max_levels;
    constexpr double kRelTol = 1e-10;
    constexpr double kAbsTol = 1e-300;
    if (lo == hi) return 0.0;
    if (!std::isfinite(lo) || !std::isfinite(hi)) return NAN;

    double prev[kMaxLevels], cur[kMaxLevels];
    double h = hi - lo;
    if (!std::isfinite(h)) return NAN;  // the width itself overflows
    prev[0] = 0.5 * h * (f(lo) + f(hi));
    long points = 1;  // new midpoints added at the next level
    for (int level = 1; level < levels; ++level) {
        h *= 0.5;
        double sum = 0.0;
        for (long i = 0; i < points; ++i) sum += f(lo + (2 * i + 1) * h);
        points *= 2;
        cur[0] = 0.5 * prev[0] + h * sum;
        double factor = 1.0;
        for (int k = 1; k <= level; ++k) {
            factor *= 4.0;
            cur[k] = cur[k - 1] + (cur[k - 1] - prev[k - 1]) / (factor - 1.0);
        }
        double est = cur[level], old = prev[level - 1];
        if (level + 1 >= kMinLevels) {
            double diff = std::fabs(est - old);
            if (diff <= kRelTol * std::fabs(est) || diff <= kAbsTol) return est;
        }
        if (std::isnan(est)) return est;  // no refinement cures a NaN density
        for (int k = 0; k <= level; ++k) prev[k] = cur[k];
    }
    return prev[levels - 1];
}

}  // namespace

double integrate_romberg(dist_pdf_fn f, double b, double c, double lo, double hi) {
    return romberg([f, b, c](double x) { return f(x, b, c); }, lo, hi);
}

double integrate_romberg(dist_pdf_fn f, double b, double c, double lo, double hi, int max_levels) {
    return romberg([f, b, c](double x) { return f(x, b, c); }, lo, hi, max_levels);
}

double integrate_romberg(double (*f)(double x, const void *context), const void *context, double lo, double hi) {
    return romberg([f, context](double x) { return f(x, context); }, lo, hi);
}

namespace {

// Where the asymptotic expansions take over: from 20 on, the first omitted
// terms are below 1e-19 of the differences.
constexpr double kAsymptoticFrom = 20.0;

// psi(x2) - psi(x1) and psi'(x2) - psi'(x1) for kAsymptoticFrom <= x1 and
// x2 = x1 + d, from
//   psi(x)  = ln x - 1/(2x) - sum_j B_2j / (2j x^2j),
//   psi'(x) = 1/x + 1/(2x^2) + sum_j B_2j / x^(2j+1),   j = 1 ... 7.
ReciprocalSums asymptotic_difference(double x1, double x2, double d) {
    static constexpr double kBernoulli[] = {1.0 / 6, -1.0 / 30, 1.0 / 42, -1.0 / 30, 5.0 / 66, -691.0 / 2730, 7.0 / 6};
    constexpr int kTerms = 7;
    const double u1 = 1 / x1, u2 = 1 / x2;
    double p1[kTerms], p2[kTerms];  // u^2j
    p1[0] = u1 * u1;
    p2[0] = u2 * u2;
    for (int j = 1; j < kTerms; ++j) {
        p1[j] = p1[j - 1] * p1[0];
        p2[j] = p2[j - 1] * p2[0];
    }
    double c1 = 0.0, c2 = 0.0;  // the Bernoulli terms, smallest first
    for (int j = kTerms - 1; j >= 0; --j) {
        c1 += kBernoulli[j] / (2 * j + 2) * (p1[j] - p2[j]);
        c2 += kBernoulli[j] * (p2[j] * u2 - p1[j] * u1);
    }
    // 1/(2 x1) - 1/(2 x2) = q/2 and 1/(2 x2^2) - 1/(2 x1^2) = -(q/2)(u1 + u2).
    const double q = d / x1 / x2;  // 1/x1 - 1/x2
    return {std::log1p(d / x1) + (0.5 * q + c1), -q + (c2 - 0.5 * q * (u1 + u2))};
}

// The sums for a > 0.
ReciprocalSums positive_reciprocal_sums(double a, double m) {
    // The arguments below kAsymptoticFrom, summed from the smallest term.
    const double head = a < kAsymptoticFrom ? std::fmin(m, std::ceil(kAsymptoticFrom - a)) : 0.0;
    double s1 = 0.0, s2 = 0.0;
    for (int k = static_cast<int>(head) - 1; k >= 0; --k) {
        const double t = 1 / (a + k);
        s1 += t;
        s2 -= t * t;
    }
    if (head == m) return {s1, s2};
    const ReciprocalSums tail = asymptotic_difference(a + head, a + m, m - head);
    return {tail.s1 + s1, tail.s2 + s2};
}

}  // namespace

ReciprocalSums reciprocal_sums(double a, double m) {
    if (std::isnan(a) || std::isnan(m)) return {NAN, NAN};
    if (std::isinf(a)) return {0.0, 0.0};
    if (a > 0) return positive_reciprocal_sums(a, m);
    const double last = a + (m - 1);
    if (last < 0) {
        // Every argument is negative: the mirror image of the sums from -last.
        const ReciprocalSums s = positive_reciprocal_sums(-last, m);
        return {-s.s1, s.s2};
    }
    // The arguments run through 0: the first `below` of them are <= 0, the
    // largest of those is -g with 0 <= g < 1, and the rest start at 1 - g.
    const double below = std::floor(-a) + 1;
    const double g = -(a + (below - 1));
    if (g == 0) return {INFINITY, -INFINITY};
    const ReciprocalSums neg = positive_reciprocal_sums(g, below);
    const ReciprocalSums pos = positive_reciprocal_sums(a + below, m - below);
    return {pos.s1 - neg.s1, pos.s2 + neg.s2};
}

namespace {

// MT19937 (Matsumoto and Nishimura, 1998).
class MersenneTwister {
public:
    explicit MersenneTwister(std::uint32_t seed) {
        mt_[0] = seed;
        for (int i = 1; i < kN; ++i) mt_[i] = 1812433253u * (mt_[i - 1] ^ (mt_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
        index_ = kN;
    }

    std::uint32_t next() {
        if (index_ >= kN) regenerate();
        std::uint32_t y = mt_[index_++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }

private:
    static constexpr int kN = 624, kM = 397;
    void regenerate() {
        for (int i = 0; i < kN; ++i) {
            std::uint32_t y = (mt_[i] & 0x80000000u) | (mt_[(i + 1) % kN] & 0x7fffffffu);
            mt_[i] = mt_[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
        }
        index_ = 0;
    }
    std::uint32_t mt_[kN];
    int index_;
};

// The process-wide generator, seeded once with MT19937's default seed.
struct SharedGenerator {
    std::mutex lock;
    MersenneTwister mt{5489u};
};

SharedGenerator &shared_generator() {
    static SharedGenerator g;
    return g;
}

}  // namespace

double genrand_real2() {
    SharedGenerator &g = shared_generator();
    std::uint32_t v;
    {
        std::lock_guard<std::mutex> hold(g.lock);
        v = g.mt.next();
    }
    return v * (1.0 / 4294967296.0);
}

}  // namespace velmora
