/* The public header must compile as strict C99. */
#include "velmora.h"

double velmora_header_check(const gsl_rng *r) {
    dist_pdf_fn pdf = exp_pdf;
    dist_int_fn int_fn = exp_int;
    return pdf(1.0, 2.0, 0.0) + int_fn(0.0, 1.0, 2.0, 0.0) + exp_dev(1.0, 0.0, r);
}
