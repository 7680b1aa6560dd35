// Every fit of the library under its Python name, and one way to run any of
// them: the checks that keep the process alive, the call with its console
// lines captured on the calling thread, and the judgement of the result with
// the registry's checks and the lines velmora-fit recognises.  Nothing here
// touches Python, so that fits run on any thread without the interpreter.
#ifndef VELMORA_PYTHON_FITS_H
#define VELMORA_PYTHON_FITS_H

#include <cstddef>
#include <string>
#include <vector>

#include "families.h"

namespace vpy {

struct FitInput;

// The argument shapes of the library's fits.
enum class Shape {
    kStandard,     // (data, num, b, c, logL)
    kNoStats,      // (data, num, b, c): no goodness of fit
    kExtra,        // (data, num, b, c, x, logL): a bound or a mode
    kFixedShape,   // (data, num, nsmall, b, c, logL): c fixed, b from a start
    kSmallValues,  // (data, num, nsmall, b, c, logL): b and c from a start
    kTied,         // (data, num, b, c, logL, start_from_b)
    kHistogram,    // (xbin, counts, nbins, b, c, logL)
    kWeighted,     // (data, num, w, b, c, logL)
};

// What a fit reads besides the sample; each names a Python argument.
enum Reads : unsigned {
    kReadsX = 1,        // the Extra double (minc, mode) or the fixed shape c
    kReadsNsmall = 2,   // the count of small values
    kReadsB0 = 4,       // a starting b
    kReadsC0 = 8,       // a starting c
    kOptionalB0 = 16,   // the start b may be left out (kTied: from the moments)
};

// The reason a fit would end the process on these data (written into buf),
// or nullptr.
using PrecheckFn = const char *(*)(const double *data, int num, const FitInput &in, char *buf, std::size_t size);

struct Variant {
    const char *family;     // the registry's prefix
    const char *name;       // the Python name
    const char *c_name;     // the library's function
    Shape shape;
    void (*fn)();           // the function, cast back by shape
    unsigned reads = 0;
    const char *x_name = nullptr;  // the Python name of the Extra or fixed-shape argument
    int nfree = 0;          // free parameters; 0: the family's k
    double c_preset = 0.0;  // written to c before the call when c_fixed (the fit keeps the shape at it)
    bool c_fixed = false;
    bool tied = false;      // the parameters are tied (no covariance of the two)
    bool censored = false;  // a sample with small values known only below a threshold
    bool ascending = false; // reads the sample as sorted ascending
    PrecheckFn precheck = nullptr;  // the documented conditions under which the fit ends the process
};

// Every family's standard fit "fit", in the registry's order, then the
// further fits.
const std::vector<Variant> &variants();

// The input of one fit.
struct FitInput {
    const double *data = nullptr;
    long long num = 0;
    const double *second = nullptr;  // the weights or the counts
    long long second_num = 0;
    double x = 0.0;
    long long nsmall = 0;
    double b0 = 0.0, c0 = 0.0;
    bool has_b0 = false;
    // The checks of a large sample may run on threads of their own beside
    // the fit (a single fit: fit_many keeps each fit on its worker).
    bool beside = false;
};

enum class Status {
    kOk,
    kInvalid,   // the input was refused before the call: `error` says why
    kRejected,  // the library refused the data: `error` is its message
    kNoMemory,  // the captured lines could not be kept
};

struct FitOutput {
    Status status = Status::kOk;
    std::string error;
    double b = 0.0, c = 0.0, logL = 0.0, result = 0.0;
    bool has_result = true;  // the fit returns a goodness-of-fit value
    bool converged = true;
    std::string text;        // the library's lines of the call
};

// Runs one fit on the calling thread; never throws.
FitOutput run_fit(const Variant &v, const vfit::Family &family, const FitInput &in);

const vfit::Family *registry_family(const char *name);

}  // namespace vpy

#endif
