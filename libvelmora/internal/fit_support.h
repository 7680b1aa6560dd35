// Small pieces every family module's fits share.
#ifndef VELMORA_INTERNAL_FIT_SUPPORT_H
#define VELMORA_INTERNAL_FIT_SUPPORT_H

#include <cstdio>

#include "numeric_support.h"
#include "trace.h"

namespace velmora {

// The value a fit returns when its data are invalid.
constexpr double kInvalidDataResult = -1.0;

// Writes a fit's invalid-data message (a fixed text, written unformatted and
// not flushed) to the standard error stream and returns the fit's error value.
inline double report_invalid_data(const char *message, double result = kInvalidDataResult) {
    std::fputs(message, stderr);
    return result;
}

}  // namespace velmora

#endif
