// The skewness-kurtosis graph of a sample (Cullen and Frey): where the
// sample and its bootstrap replicates lie among the shapes the families can
// take, the square of the skewness across, the kurtosis downward.
#ifndef VELMORA_FIT_CULLEN_FREY_H
#define VELMORA_FIT_CULLEN_FREY_H

#include <string>
#include <vector>

namespace vfit {

constexpr int kCullenFreyWidth = 800;
constexpr int kCullenFreyHeight = 600;
// Bootstrap replicates of the sample drawn as the cloud, as long as they
// hold at most kCullenFreyDraws values between them; fewer (at least one)
// for the largest samples.
constexpr int kCullenFreyReplicates = 1000;
constexpr double kCullenFreyDraws = 2e7;

// The square of the skewness and the kurtosis (3 for the normal law) of
// values by the library's `moments`; false when they are not both finite
// (fewer than two values, all equal, or moments that overflow).
bool skewness_kurtosis(const std::vector<double> &values, double *skew2, double *kurt);

// Why the graph of values cannot be drawn, or nullptr.
const char *cullen_frey_error(const std::vector<double> &values);

// The number of bootstrap replicates drawn for a sample of n values.
int cullen_frey_replicates(std::size_t n);

// Writes the graph (kCullenFreyWidth x kCullenFreyHeight pixels) to path,
// as SVG, or as PNG for a name ending in ".png"; the replicates are drawn
// with replacement from a generator seeded by seed.  False with *error set
// when the graph cannot be drawn or written.
bool write_cullen_frey(const std::string &path, const std::string &title, const std::vector<double> &values,
                       unsigned long seed, std::string *error);

}  // namespace vfit

#endif
