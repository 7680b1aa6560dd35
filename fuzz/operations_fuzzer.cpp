// Every function of every family's operation set, its true tails and
// quantiles, and the other exported
// functions of scalar arguments, at arguments read from the fuzzer's bytes:
// the first byte picks the family, the second the function, then come the
// parameters b and c, the points x and y, and the generator's seed.
#include <gsl/gsl_rng.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "families.h"
#include "fuzz_input.h"
#include "quiet_output.h"
#include "velmora.h"

namespace {

using vfuzz::Family;
using vfuzz::Input;
using vfuzz::kFamilies;
using vfuzz::kFamilyCount;

// The exported functions of scalar arguments beside the operation sets, as
// one more "family" whose function byte picks among them.
void others(unsigned which, double b, double c, double x, double y) {
    double f = 0, df = 0, s1 = 0, s2 = 0;
    switch (which % 14) {
        case 0: evalchiML(b, c, &f, &df); break;
        case 1: evalchisqrML(b, c, &f, &df); break;
        case 2: evalinvchisqrML(b, c, &f, &df); break;
        case 3: evalgammaEM(b, c, x, &f, &df); break;
        case 4: evalinvgammaML2(static_cast<int>(y), b, c, x, &f, &df); break;
        case 5: evalvonmisesML(b, c, static_cast<int>(y), &f, &df); break;
        case 6: evalvonmisesML_EHP(b, c, static_cast<int>(y), &f, &df); break;
        case 7: psigamma_sums(static_cast<int>(y), x, &s1, &s2); break;
        case 8: ExpXn(b, c, x); break;
        case 9: ExpLogXn(b, c, x); break;
        case 10: ExpInvXn(b, c, x); break;
        case 11: samesign(x, y); break;
        case 12: sech(x); break;
        case 13: invgamma_ent(b, c); break;
    }
}

// A double as an int argument: truncated into the int range (NaN gives 0).
double as_int(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647.0;
    if (v <= -2147483648.0) return -2147483648.0;
    return static_cast<double>(static_cast<int>(v));
}

gsl_rng *generator() {
    static gsl_rng *r = gsl_rng_alloc(gsl_rng_mt19937);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Input in(data, size);
    const unsigned family = in.choice(kFamilyCount + 1), function = in.byte();
    const double b = in.value(), c = in.value(), x = in.value(), y = in.value();
    if (family == kFamilyCount) {
        others(function, b, c, x, as_int(y));
        return 0;
    }
    const Family &f = kFamilies[family];
    switch (function % 12) {
        case 0:
            if (f.dev) {
                gsl_rng_set(generator(), static_cast<unsigned long>(in.integer(0, 1 << 30)));
                f.dev(b, c, generator());
            }
            break;
        case 1: if (f.pdf) f.pdf(x, b, c); break;
        case 2: if (f.lnpdf) f.lnpdf(x, b, c); break;
        case 3: if (f.cdf) f.cdf(x, b, c); break;
        case 4: if (f.sdf) f.sdf(x, b, c); break;
        case 5: if (f.int_fn) f.int_fn(x, y, b, c); break;
        case 6: if (f.int_fn) f.int_fn(y, x, b, c); break;
        case 7: if (f.logL) f.logL(b, c); break;
        case 8: if (f.P) f.P(x, b, c); break;
        case 9: if (f.Q) f.Q(x, b, c); break;
        case 10: if (f.quantile) f.quantile(x, b, c); break;
        case 11: if (f.quantile_upper) f.quantile_upper(x, b, c); break;
    }
    return 0;
}
