/*
 * Runs a call between the start and end of the calling thread's capture, then echoes the text when
 * verbose, scans it into a Heard and frees it.
 */
#include "library_console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "velmora.h"

namespace vfit {

bool LibraryConsole::open(bool verbose) {
    verbose_ = verbose;
    return true;
}

bool LibraryConsole::run(const std::function<void()> &call, Heard *heard) {
    *heard = Heard();
    const bool nested = velmora_capture_begin() != 0;
    call();
    heard->settled = velmora_capture_settled();
    // Only settled is filled in here; the rest of heard stays as Heard() made it.
    if (nested) return true;  // the enclosing run hears these lines
    char *text = velmora_capture_end();
    if (text == nullptr) {
        errno = ENOMEM;
        return false;
    }
    if (verbose_ && text[0] != '\0') {
        std::lock_guard<std::mutex> lock(verbose_mutex_);
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
    listen_all(text, heard);
    velmora_capture_free(text);
    return true;
}

}  // namespace vfit
