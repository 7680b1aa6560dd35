// Trace lines: debugging lines that certain routines always write to the
// standard error stream.  Each records where it was written (source path and
// line), the traced expression exactly as written and its value, and is
// followed by a flush of every output stream.  The line carries no newline of
// its own: the next output's leading newline ends it.
#ifndef VELMORA_INTERNAL_TRACE_H
#define VELMORA_INTERNAL_TRACE_H

#include <cstdio>

#include "console.h"

namespace velmora {

inline void trace_int(const char *file, int line, const char *text, int value) {
    velmora::err_printf("\n!SCREAMD! %s:%d:%s= %d", file, line, text, value);
    velmora::flush_all();
}
inline void trace_exp(const char *file, int line, const char *text, double value) {
    velmora::err_printf("\n!SCREAME! %s:%d:%s= %e", file, line, text, value);
    velmora::flush_all();
}
inline void trace_fixed(const char *file, int line, const char *text, double value) {
    velmora::err_printf("\n!SCREAMF! %s:%d:%s= %f", file, line, text, value);
    velmora::flush_all();
}
inline void trace_str(const char *file, int line, const char *text, const char *value) {
    velmora::err_printf("\n!SCREAMS! %s:%d:%s= %s", file, line, text, value);
    velmora::flush_all();
}

}  // namespace velmora

// One macro per kind, by the type of the traced value: D int, E double in
// exponent notation, F double in fixed notation, S string.
#define SCREAMD(expr) ::velmora::trace_int(__FILE__, __LINE__, #expr, (expr))
#define SCREAME(expr) ::velmora::trace_exp(__FILE__, __LINE__, #expr, (expr))
#define SCREAMF(expr) ::velmora::trace_fixed(__FILE__, __LINE__, #expr, (expr))
#define SCREAMS(expr) ::velmora::trace_str(__FILE__, __LINE__, #expr, (expr))

#endif
