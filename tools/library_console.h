// Keeping the library's console lines out of the tool's output, and listening
// to them: while a fit runs, descriptors 1 and 2 point into a pipe that a
// reader thread drains, scanning each line for the library's messages (and
// passing everything on to the real standard error with --verbose).
#ifndef VELMORA_FIT_LIBRARY_CONSOLE_H
#define VELMORA_FIT_LIBRARY_CONSOLE_H

#include <functional>
#include <string>

namespace vfit {

// What the library said during one call.
struct Heard {
    bool no_convergence = false;  // a line of kNoConvergenceTexts
    std::string message;          // the text of its first "ERRORnnn: ..." or "ERROR: ..." message, trimmed
};

// Finds the recognised texts in one line of the library's output.
void listen(const std::string &line, Heard *heard);

class LibraryConsole {
public:
    LibraryConsole() = default;
    LibraryConsole(const LibraryConsole &) = delete;
    LibraryConsole &operator=(const LibraryConsole &) = delete;
    ~LibraryConsole();

    // Saves the real standard output and error; false (errno set) on failure.
    bool open(bool verbose);

    // Runs call with the library's console diverted; false (errno set) when
    // the descriptors could not be set up or given back.
    bool run(const std::function<void()> &call, Heard *heard);

private:
    bool verbose_ = false;
    int real_out_ = -1, real_err_ = -1;
};

}  // namespace vfit

#endif
