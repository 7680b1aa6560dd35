// Recognising the library's console lines: the messages about the data and
// the lines of a fit that stopped without converging.  velmora-fit and the
// Python package judge a fit by the same lines.
#ifndef VELMORA_FIT_LIBRARY_LINES_H
#define VELMORA_FIT_LIBRARY_LINES_H

#include <string>

namespace vfit {

// What the library said during one call.
struct Heard {
    bool no_convergence = false;  // a line of kNoConvergenceTexts
    std::string message;          // the text of its first "ERRORnnn: ..." or "ERROR: ..." message, trimmed
    std::string text;             // every line of the call, as the library wrote them
    int settled = -1;             // velmora_capture_settled() at the end of the call
};

// Finds the recognised texts in one line of the library's output.
void listen(const std::string &line, Heard *heard);

// Listens to every line of a captured text (lines longer than 1024 bytes are
// read in their first 1024), and keeps the text.
void listen_all(const char *text, Heard *heard);

}  // namespace vfit

#endif
