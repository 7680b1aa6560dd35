// The descriptive statistics and the goodness-of-fit routines on a sample
// read from the fuzzer's bytes, with one family's functions as the
// callbacks: the first byte picks the routine, the second the family, then
// come the bin count, the parameters b and c, and the sample (split into bin
// positions and counts for the histogram statistic).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "families.h"
#include "fuzz_input.h"
#include "fuzz_sample.h"
#include "quiet_output.h"
#include "velmora.h"

namespace {

using vfuzz::Family;
using vfuzz::Halves;
using vfuzz::Input;
using vfuzz::Sample;

// The families whose probability functions the routines can call back.
bool has_callbacks(const Family &f) { return f.pdf && f.lnpdf && f.int_fn; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Input in(data, size);
    const unsigned routine = in.choice(12);
    const Family &f = vfuzz::kFamilies[in.choice(vfuzz::kFamilyCount)];
    if (!has_callbacks(f)) return 0;
    // Bin counts beyond the sample sizes only add bins of no data.
    const int nbins = in.integer(-2, 2100);
    const double b = in.value(), c = in.value();
    double logL = 0, prob = 0, m[10];
    switch (routine) {
        case 0: {
            const Sample s(in);
            average(s.data(), s.num());
            variance(s.data(), s.num(), b);
            VarVariance(s.data(), s.num(), nbins);
            break;
        }
        case 1: {
            const Sample s(in);
            moments(s.data(), s.num(), &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9]);
            for (int i = 0; i + 1 < s.num(); ++i) {
                dblcmp(&s.data()[i], &s.data()[i + 1]);
                dblcmp_rev(&s.data()[i], &s.data()[i + 1]);
            }
            break;
        }
        case 2: {
            const Sample s(in);
            dist_logL(f.lnpdf, b, c, s.data(), s.num());
            break;
        }
        case 3: {
            const Sample s(in);
            chi_sqr_adapt(s.data(), s.num(), nbins, &logL, b, c, f.pdf, f.lnpdf, f.int_fn);
            break;
        }
        case 4: {
            // Up to four components, each with its parameters and weight.
            const int ncomp = in.integer(0, 4);
            double bb[4], cc[4], ww[4];
            for (int j = 0; j < ncomp; ++j) {
                bb[j] = in.value();
                cc[j] = in.value();
                ww[j] = in.value();
            }
            const Sample s(in);
            chi_sqr_adapt_mix(s.data(), s.num(), nbins, &logL, bb, cc, ww, ncomp, f.pdf, f.lnpdf, f.int_fn);
            break;
        }
        case 5: {
            const Halves h(in);
            chi_sqr_hist(h.first.data(), h.second.data(), h.first.num(), &logL, b, c, f.pdf, f.lnpdf, f.int_fn);
            break;
        }
        case 6:
        case 7: {
            const Sample s(in);
            chi_sqr_one(s.data(), s.num(), nbins, &prob, b, c, f.pdf);
            break;
        }
        // What follows a fit: the covariance (one or two free parameters),
        // the EDF statistics and their p-values, Pearson's test.
        case 8: {
            const Sample s(in);
            double info[4], cov[4];
            const char *reason = nullptr;
            fit_covariance(s.data(), s.num(), b, c, 1 + (nbins & 1), f.lnpdf, info, cov, &reason);
            break;
        }
        case 9: {
            if (!f.P || !f.Q) break;
            const Sample s(in);
            double st[3];
            edf_statistics(s.data(), s.num(), b, c, f.P, f.Q, st);
            ks_pvalue(st[0], s.num());
            cvm_pvalue(st[1], s.num());
            ad_pvalue(st[2], s.num());
            break;
        }
        case 10: {
            if (!f.P || !f.Q) break;
            const Sample s(in);
            double stat, p;
            int cells, dof;
            pearson_test(s.data(), s.num(), nbins, b, c, nbins & 3, f.P, f.Q, &stat, &cells, &dof, &p);
            break;
        }
        default:
            // The p-value laws alone, at any statistic and sample size.
            ks_pvalue(b, nbins);
            cvm_pvalue(b, nbins);
            ad_pvalue(c, nbins);
            break;
    }
    return 0;
}
