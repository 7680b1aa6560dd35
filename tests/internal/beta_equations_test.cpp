// The beta families' likelihood equations: the values are the written
// digamma expressions, and every entry of the matrix (and the symmetric
// family's dfx) is the derivative of its equation.
#include "beta_equations.h"

#include <gsl/gsl_sf_psi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "numeric_support.h"

namespace {

using Eval2 = std::function<void(const double *params, double *fval, double **jac)>;

// Mean logarithms of a plausible sample: L1 = mean ln x, L2 = mean ln(1 - x)
// for the beta law, L2 = mean ln(1 + x) for the beta prime law.
constexpr double kL1 = -1.1, kL2 = -0.45, kL2prime = 0.9;

// Shape pairs, each positive, from below 1 to the hundreds; the step of the difference quotients
// is a fraction of the shape, so a zero entry would divide by zero.
const double kPoints[][2] = {{0.4, 0.7}, {2.5, 4.0}, {1.0, 1.0}, {30.0, 3.0}, {150.0, 420.0}};

// Moves one parameter at a time and compares column j of the matrix with the centred differences
// of both equations. The shifted evaluations write their matrices to scratch, or they would
// overwrite the entries under test.
void expect_matrix_is_derivative(const char *name, const Eval2 &eval) {
    double **jac = velmora::MatAlloc(2, 2), **scratch = velmora::MatAlloc(2, 2);
    for (const auto &p : kPoints) {
        double fval[2];
        const double params[2] = {p[0], p[1]};
        eval(params, fval, jac);
        // The matrix is symmetric: both equations come from one likelihood.
        EXPECT_EQ(jac[0][1], jac[1][0]) << name;
        for (int j = 0; j < 2; ++j) {
            // A relative step suits small and large shapes alike: 4e-7 at 0.4 and 4.2e-4 at 420.
            const double h = 1e-6 * params[j];
            double up[2] = {params[0], params[1]}, down[2] = {params[0], params[1]}, fu[2], fd[2];
            up[j] += h;
            down[j] -= h;
            eval(up, fu, scratch);
            eval(down, fd, scratch);
            for (int i = 0; i < 2; ++i) {
                const double diff = (fu[i] - fd[i]) / (2 * h);
                // The bound is absolute for slopes near 0 and relative for large ones: 1e-6 at
                // slope 0, about 1e-5 at slope 9.
                EXPECT_NEAR(jac[i][j], diff, 1e-6 * (1 + std::fabs(diff)))
                    << name << " d fval[" << i << "] / d p[" << j << "] at " << p[0] << ", " << p[1];
            }
        }
    }
    velmora::MatDestroy(&jac);
    velmora::MatDestroy(&scratch);
}

}  // namespace

// The comparisons are exact, so the equations must also add their terms in the order written here;
// regrouping a sum can change its last bit and fail the test.
TEST(BetaEquations, ValuesAreTheDigammaExpressions) {
    double **jac = velmora::MatAlloc(2, 2);
    for (const auto &p : kPoints) {
        const double a = p[0], b = p[1];
        double fval[2];
        velmora::evalbetaML(p, kL1, kL2, fval, jac);
        EXPECT_EQ(fval[0], gsl_sf_psi(a + b) + kL1 - gsl_sf_psi(a));
        EXPECT_EQ(fval[1], gsl_sf_psi(a + b) + kL2 - gsl_sf_psi(b));
        EXPECT_EQ(jac[1][0], gsl_sf_psi_1(a + b));
        EXPECT_EQ(jac[0][0], gsl_sf_psi_1(a + b) - gsl_sf_psi_1(a));
        EXPECT_EQ(jac[1][1], gsl_sf_psi_1(a + b) - gsl_sf_psi_1(b));

        // For x of the beta prime law, x/(1+x) follows the beta law. Its mean logarithms are L1 -
        // L2 and -L2, here -2.0 and -0.9, and they take the places of L1 and L2 above.
        velmora::evalbetaprimeML(p, kL1, kL2prime, fval, jac);
        EXPECT_EQ(fval[0], gsl_sf_psi(a + b) + (kL1 - kL2prime) - gsl_sf_psi(a));
        EXPECT_EQ(fval[1], gsl_sf_psi(a + b) - kL2prime - gsl_sf_psi(b));
        EXPECT_EQ(jac[0][1], gsl_sf_psi_1(a + b));
        EXPECT_EQ(jac[0][0], gsl_sf_psi_1(a + b) - gsl_sf_psi_1(a));
        EXPECT_EQ(jac[1][1], gsl_sf_psi_1(a + b) - gsl_sf_psi_1(b));

        double fx, dfx;
        // With both shapes equal to a, the sum a + b becomes 2a, and the chain rule puts the
        // factor 2 before the first trigamma term.
        velmora::evalbetasymML(kL1, a, &fx, &dfx);
        EXPECT_EQ(fx, gsl_sf_psi(2 * a) - gsl_sf_psi(a) + kL1);
        EXPECT_EQ(dfx, 2 * gsl_sf_psi_1(2 * a) - gsl_sf_psi_1(a));
    }
    velmora::MatDestroy(&jac);
}

TEST(BetaEquations, MatrixEntriesAreTheDerivatives) {
    expect_matrix_is_derivative("evalbetaML",
                                [](const double *p, double *f, double **j) { velmora::evalbetaML(p, kL1, kL2, f, j); });
    expect_matrix_is_derivative("evalbetaprimeML", [](const double *p, double *f, double **j) {
        velmora::evalbetaprimeML(p, kL1, kL2prime, f, j);
    });
}

TEST(BetaEquations, SymmetricDerivativeMatchesCentredDifference) {
    for (double b : {0.3, 1.0, 4.0, 60.0, 2000.0}) {
        const double h = 1e-6 * b;
        double fx, dfx, fp, fm, d;
        // Only this call's derivative is tested; those of the two shifted calls go to d and are
        // dropped.
        velmora::evalbetasymML(kL1, b, &fx, &dfx);
        velmora::evalbetasymML(kL1, b + h, &fp, &d);
        velmora::evalbetasymML(kL1, b - h, &fm, &d);
        const double diff = (fp - fm) / (2 * h);
        EXPECT_NEAR(dfx, diff, 1e-6 * (1 + std::fabs(diff))) << b;
    }
}
