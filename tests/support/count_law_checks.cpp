/*
 * Tests whether a sample of whole numbers follows a given discrete law, first by its mean and
 * variance and then by a chi-square over cells of nearly equal probability. The cells come from
 * inverting the law's distribution function by bisection, so a law needs no quantile function of
 * its own. For laws given by their cumulants, a normal approximation with a skewness term supplies
 * the distribution function.
 */
#include "count_law_checks.h"

#include <gsl/gsl_cdf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vtest {

namespace {

// The smallest whole k >= lo with cdf(k) >= u, by bisection on [lo, hi]
// (cdf(hi) >= u).
double quantile(const CountLaw &law, double u, double lo, double hi) {
    if (law.cdf(lo) >= u) return lo;
    // Throughout, cdf(lo) < u <= cdf(hi), so hi is the answer once the two are neighbours. From lo
    // = 3, hi = 6 the midpoint is 4, strictly between them, and the loop always advances.
    while (hi - lo > 1) {
        const double mid = std::floor(lo / 2 + hi / 2);
        (law.cdf(mid) >= u ? hi : lo) = mid;
    }
    return hi;
}

}  // namespace

CountLaw edgeworth_law(double lowest, double mean, double var, double skewness) {
    const double sd = std::sqrt(var);
    return {[=](double k) {
                const double z = (k + 0.5 - mean) / sd;
                return gsl_cdf_ugaussian_P(z) - std::exp(-z * z / 2) / std::sqrt(2 * M_PI) * skewness * (z * z - 1) / 6;
            },
            lowest, mean, var};
}

void expect_draws_follow(const std::vector<double> &draws, const CountLaw &law, int cells, const std::string &what) {
    const double n = static_cast<double>(draws.size());
    double sum = 0.0;
    for (double x : draws) {
        ASSERT_TRUE(x == std::floor(x) && x >= law.lowest) << what << ": a draw of " << x;
        sum += x;
    }
    const double mean = sum / n;
    double m2 = 0.0, m4 = 0.0;
    for (double x : draws) {
        const double d2 = (x - mean) * (x - mean);
        m2 += d2;
        m4 += d2 * d2;
    }
    m2 /= n;
    m4 /= n;
    EXPECT_NEAR(mean, law.mean, 5 * std::sqrt(law.var / n)) << what << ": mean";
    // The variance of a squared deviation is m4 - m2^2, hence this standard error for their mean.
    EXPECT_NEAR(m2, law.var, 5 * std::sqrt((m4 - m2 * m2) / n)) << what << ": variance";

    // Cells (edge[j - 1], edge[j]] between quantiles of the law; the first
    // takes everything from `lowest`, the last everything above.
    double hi = law.lowest + 1;
    while (law.cdf(hi) < 1 - 1e-9 / cells) hi = law.lowest + 2 * (hi - law.lowest);
    std::vector<double> edge;
    for (int j = 1; j < cells; ++j) {
        const double q = quantile(law, static_cast<double>(j) / cells, law.lowest, hi);
        // Where one value carries more than 1/cells of the probability, several quantiles
        // coincide. Keeping one of them avoids a cell with expected count 0, by which chi2 would
        // be divided.
        if (edge.empty() || q > edge.back()) edge.push_back(q);
    }
    std::vector<double> sorted = draws;
    std::sort(sorted.begin(), sorted.end());
    double chi2 = 0.0, below = 0.0, p_below = 0.0;
    for (std::size_t j = 0; j <= edge.size(); ++j) {
        const double upto = j < edge.size() ? static_cast<double>(std::upper_bound(sorted.begin(), sorted.end(),
                                                                                   edge[j]) - sorted.begin())
                                            : n;
        const double p_upto = j < edge.size() ? law.cdf(edge[j]) : 1.0;
        const double observed = upto - below, expected = n * (p_upto - p_below);
        chi2 += (observed - expected) * (observed - expected) / expected;
        below = upto;
        p_below = p_upto;
    }
    // There are edge.size() + 1 cells and their counts must sum to n, which takes away one degree
    // of freedom.
    const double dof = static_cast<double>(edge.size());
    EXPECT_GT(gsl_cdf_chisq_Q(chi2, dof), 1e-4) << what << ": chi-square " << chi2 << " on " << dof
                                                 << " degrees of freedom";
}

}  // namespace vtest
