// The gamma fits without goodness of fit, as the inverse gamma fits run them
// on reciprocals: gamma_fit_no_stats and gamma_bayes_ref_fit_no_stats, which
// also say whether they fitted the sample.
#ifndef VELMORA_INTERNAL_GAMMA_FITS_H
#define VELMORA_INTERNAL_GAMMA_FITS_H

namespace velmora {

// Each writes its estimates through b and c and returns true, or returns
// false for a sample too similar to fit, after the ERROR349 line, with the
// stand-in estimates written (the shape 3.4028234663852886e38, the largest
// finite float, and the scale that goes with it).  A datum <= 0 or not finite
// ends the process, as in the exported fits.
bool gamma_ml_estimates(const double *data, int num, double *b, double *c);
bool gamma_bayes_ref_estimates(const double *data, int num, double *b, double *c);

}  // namespace velmora

#endif
