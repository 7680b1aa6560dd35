// The Rice family: every function but the generator is the normal one, and
// the generator draws Rice variates.
#include <gsl/gsl_randist.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit_checks.h"
#include "test_support.h"
#include "velmora.h"

using vtest::run_fit;
using vtest::same_value;

namespace {

// NaN, both infinities, both zeros and negative values put the comparison outside the valid
// parameter range as well. With 12 entries, the four nested loops compare rice_int 12^4 = 20736
// times, so each added value costs more than the last.
const double kArgs[] = {NAN, -INFINITY, -1e300, -3.0, -0.0, 0.0, 1e-300, 0.5, 2.0, 7.5, 1e300, INFINITY};

}  // namespace

TEST(RiceOperations, AgreeWithTheNormalOnesForEveryArgument) {
    for (double b : kArgs)
        for (double c : kArgs) {
            EXPECT_TRUE(same_value(rice_logL(b, c), normal_logL(b, c))) << b << " " << c;
            for (double x : kArgs) {
                EXPECT_TRUE(same_value(rice_pdf(x, b, c), normal_pdf(x, b, c))) << x << " " << b << " " << c;
                EXPECT_TRUE(same_value(rice_lnpdf(x, b, c), normal_lnpdf(x, b, c))) << x << " " << b << " " << c;
                EXPECT_TRUE(same_value(rice_cdf(x, b, c), normal_cdf(x, b, c))) << x << " " << b << " " << c;
                EXPECT_TRUE(same_value(rice_sdf(x, b, c), normal_sdf(x, b, c))) << x << " " << b << " " << c;
                for (double y : kArgs)
                    EXPECT_TRUE(same_value(rice_int(x, y, b, c), normal_int(x, y, b, c)))
                        << x << " " << y << " " << b << " " << c;
            }
        }
}

TEST(RiceFits, AgreeWithTheNormalFits) {
    for (const std::vector<double> &v :
         {std::vector<double>{1, 2, 3}, std::vector<double>{4.5}, vtest::draw(rice_dev, 2, 1, 5000)}) {
        vtest::FitResult r = run_fit(rice_fit, v), n = run_fit(normal_fit, v);
        EXPECT_TRUE(same_value(r.chi, n.chi));
        EXPECT_TRUE(same_value(r.b, n.b));
        EXPECT_TRUE(same_value(r.c, n.c));
        EXPECT_TRUE(same_value(r.logL, n.logL));
        vtest::expect_adaptive_goodness_of_fit(r, v, rice_pdf, rice_lnpdf, rice_int);

        std::vector<double> w(v.size());
        // The weights cycle through 1.0, 1.5 and 2.0, so they are unequal for any sample longer
        // than one value.
        for (std::size_t i = 0; i < w.size(); ++i) w[i] = 1.0 + 0.5 * (i % 3);
        const int num = static_cast<int>(v.size());
        // The Rice outputs start at 0 and the normal ones at 1, so a fit that leaves both pairs
        // unwritten fails the comparison instead of passing by chance.
        double rb = 0, rc = 0, nb = 1, nc = 1, logL = 0;
        EXPECT_EQ(rice_fit_w(v.data(), num, w.data(), &rb, &rc, &logL), 1.0);
        normal_fit_w(v.data(), num, w.data(), &nb, &nc, &logL);
        EXPECT_TRUE(same_value(rb, nb) && same_value(rc, nc));

        // The arrays start uninitialized, so both initializers must fill all three components,
        // even for the sample of one value.
        double rmb[3], rmc[3], nmb[3], nmc[3];
        rice_init_mix_params(v.data(), num, 3, rmb, rmc);
        normal_init_mix_params(v.data(), num, 3, nmb, nmc);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(same_value(rmb[i], nmb[i]) && same_value(rmc[i], nmc[i]));
    }
}

TEST(RiceDev, LengthOfAShiftedNormalVector) {
    // The two coordinates are drawn in order, each about b / sqrt(2).
    vtest::Rng r(11), ref(11);
    for (int i = 0; i < 50; ++i) {
        // Both generators share a seed, and each pass takes exactly two draws from ref; an extra
        // or missing draw in rice_dev would put every later pass out of step.
        const double m = 3 * 0.7071067811865476;
        // GSL takes a standard deviation while c is a variance, hence 0.5 = sqrt(0.25).
        const double u = m + gsl_ran_gaussian_ziggurat(ref.get(), 0.5);
        const double v = m + gsl_ran_gaussian_ziggurat(ref.get(), 0.5);
        EXPECT_TRUE(vtest::same_bits(rice_dev(3, 0.25, r.get()), std::sqrt(u * u + v * v)));
    }
}

TEST(RiceDev, DrawsHaveTheRiceLaw) {
    // Noncentrality nu = b, scale sigma = sqrt(c): E R^2 = nu^2 + 2 sigma^2 and
    // E R = sigma sqrt(pi/2) L_{1/2}(-nu^2 / (2 sigma^2)), with the Laguerre
    // function L_{1/2}(x) = e^(x/2) ((1 - x) I0(-x/2) - x I1(-x/2)).
    struct Case {
        double b, c;
    } cases[] = {{2.0, 1.0}, {0.0, 4.0}, {5.0, 0.25}};
    for (const Case &k : cases) {
        std::vector<double> v = vtest::draw(rice_dev, k.b, k.c, 200000, 31);
        double s = 0, s2 = 0;
        for (double x : v) {
            EXPECT_GE(x, 0.0);
            s += x;
            s2 += x * x;
        }
        // x is never positive, so the Bessel argument -x/2 stays in the domain of
        // std::cyl_bessel_i, which excludes negative values. With b = 0 and c = 4 the Laguerre
        // factor is 1, giving a mean of 2 sqrt(pi/2), about 2.507, and a second moment of 8.
        const double sigma = std::sqrt(k.c), x = -k.b * k.b / (2 * k.c);
        const double laguerre =
            std::exp(x / 2) * ((1 - x) * std::cyl_bessel_i(0.0, -x / 2) - x * std::cyl_bessel_i(1.0, -x / 2));
        const double mean = sigma * std::sqrt(M_PI / 2) * laguerre, second = k.b * k.b + 2 * k.c;
        EXPECT_NEAR(s / v.size(), mean, 0.01 * mean) << k.b << " " << k.c;
        // For b = 2, c = 1 the tolerance is 0.06 around 6, about six standard errors at 200000
        // draws; a much smaller sample would need a wider one.
        EXPECT_NEAR(s2 / v.size(), second, 0.01 * second) << k.b << " " << k.c;
    }
}
