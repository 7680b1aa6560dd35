// Listening to the library's console lines: while the tool calls the
// library, the calling thread captures its lines (velmora_capture_begin), so
// they never reach the tool's output; each is scanned for the library's
// messages and passed on to the standard error with --verbose.
#ifndef VELMORA_FIT_LIBRARY_CONSOLE_H
#define VELMORA_FIT_LIBRARY_CONSOLE_H

#include <functional>
#include <mutex>

#include "library_lines.h"

namespace vfit {

class LibraryConsole {
public:
    LibraryConsole() = default;
    LibraryConsole(const LibraryConsole &) = delete;
    LibraryConsole &operator=(const LibraryConsole &) = delete;

    // Whether the library's lines go on to the standard error; true.
    bool open(bool verbose);

    // Runs call with the calling thread's library lines captured and heard;
    // any thread may run calls at the same time.  False (errno set to
    // ENOMEM) when the captured text could not be kept.
    bool run(const std::function<void()> &call, Heard *heard);

private:
    bool verbose_ = false;
    std::mutex verbose_mutex_;  // one thread's lines at a time on the standard error
};

}  // namespace vfit

#endif
