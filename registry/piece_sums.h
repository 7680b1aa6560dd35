// Sums over a sample for the registry's convergence checks: the sample cut
// into pieces by its length alone, each piece summed in the four lanes of
// the library's lane sums (the widest the processor runs, every width giving
// the same bits), the pieces added in order.  A crew may sum the pieces on
// several threads; the result is the same for any number of them.
#ifndef VELMORA_FIT_PIECE_SUMS_H
#define VELMORA_FIT_PIECE_SUMS_H

#include <cstddef>

#include "families.h"
#include "lane_sums.h"

namespace vfit {

// Samples from this length on are cut into kPieces pieces; shorter ones are
// one piece.
constexpr std::size_t kPiecewiseFrom = std::size_t{1} << 16;
constexpr std::size_t kPieces = 8;

// out[0 .. N-1] = the sums of the terms Terms<W>{params} writes for the
// values x[0 .. n-1] (see velmora::lane_sums), the pieces run by the crew
// (nullptr: on the calling thread).
template <int N, template <int> class Terms, class Params>
void piece_sums(const double *x, std::size_t n, const Params &params, double *out, Crew *crew) {
    const std::size_t pieces = n >= kPiecewiseFrom ? kPieces : 1;
    double part[kPieces][N];
    auto piece = [&](std::size_t p) {
        const std::size_t lo = n * p / pieces, hi = n * (p + 1) / pieces;
        velmora::lane_sums_in_width<N, Terms>(0, x + lo, hi - lo, params, part[p]);
    };
    if (crew != nullptr && pieces > 1)
        crew->run(pieces, piece);
    else
        for (std::size_t p = 0; p < pieces; ++p) piece(p);
    for (int k = 0; k < N; ++k) {
        double s = 0.0;
        for (std::size_t p = 0; p < pieces; ++p) s += part[p][k];
        out[k] = s;
    }
}

}  // namespace vfit

#endif
