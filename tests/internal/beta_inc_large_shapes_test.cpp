// The regularised incomplete beta function at very large shapes, where GSL's
// own evaluation loses digits in proportion to the shapes: against values
// from multiple-precision integration of the density
// (data/beta_inc_large_shapes.py writes the table).
#include <gsl/gsl_errno.h>
#include <gtest/gtest.h>

#include <cmath>

#include "beta_large_shapes.h"
#include "gsl_screened.h"

namespace {

struct Reference {
    double a, b, x, value;
};

const Reference kReference[] = {
#include "data/beta_inc_large_shapes.inc"
};

}  // namespace

TEST(IncompleteBetaLargeShapes, AgreesWithMultiplePrecisionIntegration) {
    gsl_error_handler_t *previous = gsl_set_error_handler_off();
    for (const Reference &r : kReference) {
        const double v = velmora::sf_beta_inc(r.a, r.b, r.x);
        EXPECT_NEAR(v, r.value, 1e-12 * r.value) << "I_x(a, b) at a = " << r.a << ", b = " << r.b << ", x = " << r.x;
    }
    gsl_set_error_handler(previous);
}

TEST(IncompleteBetaLargeShapes, SymmetryAndMonotonicity) {
    // I_x(a, b) = 1 - I_{1-x}(b, a), and the function rises with x.
    const double a = 3e12, b = 1e12, x0 = a / (a + b);
    const double sd = std::sqrt(x0 * (1 - x0) / (a + b));
    double last = 0.0;
    for (double k = -6; k <= 6; k += 0.5) {
        const double x = x0 + k * sd;
        const double v = velmora::sf_beta_inc(a, b, x);
        EXPECT_NEAR(v, 1.0 - velmora::sf_beta_inc(b, a, 1.0 - x), 1e-13) << k;
        EXPECT_GE(v, last) << k;
        last = v;
    }
    // At the mode of a symmetric law the value is 1/2 exactly.
    EXPECT_EQ(velmora::sf_beta_inc(5e13, 5e13, 0.5), 0.5);
}

// The log densities near the ends of the beta law's support and far above
// the beta prime law's mean, where 1 - d/b (or 1 + d/a) is tiny, against the
// written form in long double (whose roundings stay far below what is
// tested here).
TEST(BetaLogDensities, KeepTheirDigitsWhereTheOffsetNearsAShape) {
    struct Case {
        bool prime;
        double a, b, x;
    };
    const Case cases[] = {
        {true, 62, 2, 5e12},    {true, 62, 2, 2e15},  {true, 150, 3, 1e9}, {true, 2, 300, 1e6},
        {true, 1e3, 0.5, 1e12}, {false, 150, 3, 1 - 1e-10}, {false, 3, 150, 1e-12}, {false, 200, 200, 1e-9},
        {false, 150, 3, 0.5},
    };
    for (const Case &k : cases) {
        const long double a = k.a, b = k.b, x = k.x;
        const long double ln_beta = std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b);
        const long double want = k.prime ? (a - 1) * std::log(x) - (a + b) * std::log1p(x) - ln_beta
                                         : (a - 1) * std::log(x) + (b - 1) * std::log1p(-x) - ln_beta;
        const double got = k.prime ? velmora::betaprime_log_density(k.a, k.b, k.x)
                                   : velmora::beta_log_density(k.a, k.b, k.x);
        EXPECT_NEAR(got, static_cast<double>(want), 2e-13 * std::fmax(1.0, std::fabs(static_cast<double>(want))))
            << (k.prime ? "beta prime" : "beta") << " (" << k.a << ", " << k.b << ") at " << k.x;
    }
}
