// The library's console and its per-thread capture.  See console.h.
#include "console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "velmora.h"

namespace velmora {

namespace {

// One thread's capture: a growing NUL-terminated buffer.  A failed
// allocation drops the text collected so far and marks the capture, whose
// end then gives NULL: no partial text, and nothing undefined.
struct Capture {
    bool open = false;
    // Once set, append ignores further text until the capture ends, so a gap can never pass for
    // complete output.
    bool lost = false;
    int noted = 0, unsettled = 0;  // the fits' notes of their stopping rules
    char *text = nullptr;
    std::size_t length = 0, capacity = 0;
    ~Capture() { std::free(text); }  // a thread that ends with a capture open
};

thread_local Capture t_capture;

// Leaves open, lost and the notes as they are; the zero capacity makes the next append allocate
// afresh.
void drop(Capture &c) {
    std::free(c.text);
    c.text = nullptr;
    c.length = c.capacity = 0;
}

void append(Capture &c, const char *s, std::size_t n) {
    if (c.lost || n == 0) return;
    // The extra 1 keeps room for the terminating NUL, which length doesn't count. An empty buffer
    // given 300 bytes needs 301, so want goes from 256 to 512.
    if (c.length + n + 1 > c.capacity) {
        std::size_t want = c.capacity < 256 ? 256 : c.capacity;
        while (want < c.length + n + 1) {
            // Another doubling would wrap around std::size_t, so the capture is given up as for a
            // failed allocation.
            if (want > static_cast<std::size_t>(-1) / 2) {
                c.lost = true;
                drop(c);
                return;
            }
            want *= 2;
        }
        // The result goes into its own pointer because a failed realloc leaves the old block
        // allocated, and drop must still free it.
        char *grown = static_cast<char *>(std::realloc(c.text, want));
        if (grown == nullptr) {
            c.lost = true;
            drop(c);
            return;
        }
        c.text = grown;
        c.capacity = want;
    }
    std::memcpy(c.text + c.length, s, n);
    c.length += n;
    c.text[c.length] = '\0';
}

void vwrite(std::FILE *stream, const char *format, va_list ap) {
    Capture &c = t_capture;
    if (!c.open) {
        std::vfprintf(stream, format, ap);
        return;
    }
    va_list again;
    // The first vsnprintf uses up ap, so a second formatting pass needs this copy.
    va_copy(again, ap);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, format, ap);
    if (n < 0) {
        va_end(again);
        return;
    }
    // n excludes the NUL: 511 characters still fit in small, 512 take the heap path.
    if (static_cast<std::size_t>(n) < sizeof small) {
        append(c, small, static_cast<std::size_t>(n));
    } else {
        char *big = static_cast<char *>(std::malloc(static_cast<std::size_t>(n) + 1));
        if (big == nullptr) {
            c.lost = true;
            drop(c);
        } else {
            std::vsnprintf(big, static_cast<std::size_t>(n) + 1, format, again);
            append(c, big, static_cast<std::size_t>(n));
            std::free(big);
        }
    }
    va_end(again);
}

void puts_to(std::FILE *stream, const char *text) {
    Capture &c = t_capture;
    if (!c.open)
        std::fputs(text, stream);
    else
        append(c, text, std::strlen(text));
}

}  // namespace

void out_printf(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    vwrite(stdout, format, ap);
    va_end(ap);
}

void err_printf(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    vwrite(stderr, format, ap);
    va_end(ap);
}

void out_puts(const char *text) { puts_to(stdout, text); }
void out_line(const char *text) {
    puts_to(stdout, text);
    puts_to(stdout, "\n");
}
void err_puts(const char *text) { puts_to(stderr, text); }

void flush_all() {
    if (!t_capture.open) std::fflush(nullptr);
}

void exit_process(int status) {
    Capture &c = t_capture;
    if (c.open) {
        // Closed first, so that the process ends with no capture open; a lost capture has null
        // text and prints nothing.
        c.open = false;
        if (c.text != nullptr) std::fputs(c.text, stderr);
        drop(c);
    }
    std::fflush(nullptr);
    std::exit(status);
}

void note_settled(bool settled) {
    Capture &c = t_capture;
    if (!c.open) return;
    ++c.noted;
    if (!settled) ++c.unsettled;
}

}  // namespace velmora

// Captures don't nest: a second begin returns 1 and leaves the open one untouched.
int velmora_capture_begin(void) {
    velmora::Capture &c = velmora::t_capture;
    if (c.open) return 1;
    c.open = true;
    c.lost = false;
    c.noted = c.unsettled = 0;
    velmora::drop(c);
    return 0;
}

// Gives -1 without an open capture or any note, 1 if every noted fit settled, else 0; three notes
// with one unsettled give 0. Ask before velmora_capture_end, which closes the capture.
int velmora_capture_settled(void) {
    const velmora::Capture &c = velmora::t_capture;
    if (!c.open || c.noted == 0) return -1;
    return c.unsettled == 0 ? 1 : 0;
}

char *velmora_capture_end(void) {
    velmora::Capture &c = velmora::t_capture;
    if (!c.open) return nullptr;
    c.open = false;
    if (c.lost) {
        c.lost = false;
        return nullptr;
    }
    char *text = c.text;
    // Nothing was written: an allocated empty string keeps this case apart from the NULL of a lost
    // capture.
    if (text == nullptr) {
        text = static_cast<char *>(std::malloc(1));
        if (text != nullptr) text[0] = '\0';
    }
    // The buffer now belongs to the caller; a pointer kept here would be freed again by the next
    // drop.
    c.text = nullptr;
    c.length = c.capacity = 0;
    return text;
}

void velmora_capture_free(char *text) { std::free(text); }
