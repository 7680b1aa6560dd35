// The library's console: every line it writes (messages, warnings, iteration
// and bin tables, notices, trace lines) goes through these functions.
//
// Without a capture on the calling thread they are the C stdio calls they
// replace, byte for byte and in the same order: out_* writes to the standard
// output, err_* to the standard error, flush_all() flushes every output
// stream.  While the calling thread holds a capture (velmora_capture_begin),
// the text is appended to that thread's capture instead, in the order
// written, and flush_all() does nothing; other threads are not affected.
#ifndef VELMORA_INTERNAL_CONSOLE_H
#define VELMORA_INTERNAL_CONSOLE_H

namespace velmora {

void out_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void err_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void out_puts(const char *text);  // as fputs(text, stdout): no newline added
void out_line(const char *text);  // as puts(text): a newline added
void err_puts(const char *text);  // as fputs(text, stderr)
void flush_all();                 // as fflush(NULL)

// Notes on the calling thread's open capture, if any, whether a fit's
// iteration met its stopping rule (velmora_capture_settled reads the notes).
void note_settled(bool settled);

// Ends the process with `status`, as exit() does, after writing whatever the
// calling thread's capture holds to the standard error, so that the message
// that explains the exit is not lost with the capture.
[[noreturn]] void exit_process(int status);

}  // namespace velmora

#endif
