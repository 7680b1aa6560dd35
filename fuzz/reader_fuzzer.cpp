// velmora-fit's sample reader on text from the fuzzer's bytes: the first
// byte sets the options (the column, whether non-finite values are dropped)
// and whether the text comes from a regular file or from a stream that is
// not one (the reader's two paths); the rest is the text.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sample_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned flags = data[0];
    const char *text = reinterpret_cast<const char *>(data + 1);
    const std::size_t length = size - 1;
    vfit::ReadOptions options;
    options.column = static_cast<int>(flags & 3);
    options.drop_nonfinite = (flags & 4) != 0;

    std::FILE *in = nullptr;
    if (flags & 8) {
        // A regular file in memory.
        const int fd = memfd_create("sample", 0);
        if (fd < 0) std::abort();
        if (length > 0 && write(fd, text, length) != static_cast<ssize_t>(length)) std::abort();
        if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
        in = fdopen(fd, "r");
    } else {
        // A stream without a file behind it, read as a pipe is.
        in = length > 0 ? fmemopen(const_cast<char *>(text), length, "r") : std::fopen("/dev/null", "r");
    }
    if (in == nullptr) std::abort();
    vfit::Sample sample;
    std::string error;
    vfit::read_sample(in, "fuzz", options, &sample, &error);
    std::fclose(in);
    vfit::quoted(std::string_view(text, length));
    return 0;
}
