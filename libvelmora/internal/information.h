// The observed information of a sample's log-likelihood at a fit's
// estimates, minus the matrix of its second derivatives in the parameters
// (b, c), and its inverse, the estimates' asymptotic covariance.
//
// The log density comes as the family's exported callback.  Families whose
// second derivatives have a closed form are recognised by that callback and
// use it; every other callback is differentiated numerically (see
// information.cpp for the step rule and its error).  Parameters that are
// whole numbers or order statistics of the sample are not regular, and get no
// information of their own: their rows and columns are NaN, with a reason.
#ifndef VELMORA_INTERNAL_INFORMATION_H
#define VELMORA_INTERNAL_INFORMATION_H

#include "velmora.h"

namespace velmora {

struct Information {
    double info[4];    // row-major 2x2, (b, c); NaN where not defined
    double cov[4];     // its inverse over the regular parameters
    int status;        // 0: every entry for the free parameters is defined;
                       // 1: some parameter is not regular (reason says which);
                       // -1: failure (reason says why), every entry NaN
    const char *reason;
};

Information observed_information(const double *data, int num, double b, double c, int nfree, dist_pdf_fn lnpdf);

}  // namespace velmora

#endif
