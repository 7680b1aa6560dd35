#include "library_console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "families.h"

namespace vfit {

namespace {

// Recognised texts start near the beginning of their line; longer lines are
// scanned in their first kMaxLine bytes.
constexpr std::size_t kMaxLine = 1024;

void write_all(int fd, const char *p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;  // the copy for --verbose is best effort
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Drains fd until end of file, line by line into listen().
void drain(int fd, int copy_fd, Heard *heard) {
    char buf[65536];
    std::string line;
    while (true) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (copy_fd >= 0) write_all(copy_fd, buf, static_cast<std::size_t>(got));
        for (ssize_t i = 0; i < got; ++i) {
            if (buf[i] == '\n') {
                listen(line, heard);
                line.clear();
            } else if (line.size() < kMaxLine) {
                line += buf[i];
            }
        }
    }
    if (!line.empty()) listen(line, heard);
}

}  // namespace

void listen(const std::string &line, Heard *heard) {
    for (std::size_t i = 0; i < kNoConvergenceTextCount; ++i)
        if (line.find(kNoConvergenceTexts[i]) != std::string::npos) heard->no_convergence = true;
    if (!heard->message.empty()) return;
    // " ERRORnnn: text" (or " ERROR: text"): the messages about the data.
    for (std::size_t at = line.find("ERROR"); at != std::string::npos; at = line.find("ERROR", at + 1)) {
        std::size_t p = at + 5;
        while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p]))) ++p;
        if (p >= line.size() || line[p] != ':') continue;
        std::size_t b = p + 1, e = line.size();
        while (b < e && std::isspace(static_cast<unsigned char>(line[b]))) ++b;
        while (e > b && std::isspace(static_cast<unsigned char>(line[e - 1]))) --e;
        heard->message = line.substr(b, e - b);
        return;
    }
}

LibraryConsole::~LibraryConsole() {
    for (int fd : {real_out_, real_err_})
        if (fd >= 0) ::close(fd);
}

bool LibraryConsole::open(bool verbose) {
    verbose_ = verbose;
    std::fflush(nullptr);
    real_out_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    real_err_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    return real_out_ >= 0 && real_err_ >= 0;
}

bool LibraryConsole::run(const std::function<void()> &call, Heard *heard) {
    *heard = Heard();
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    std::thread reader(drain, p[0], verbose_ ? real_err_ : -1, heard);
    std::fflush(nullptr);
    bool ok = dup2(p[1], STDOUT_FILENO) >= 0 && dup2(p[1], STDERR_FILENO) >= 0;
    ::close(p[1]);
    if (ok) call();
    std::fflush(nullptr);
    // Giving 1 and 2 back closes the pipe's last writer: the reader sees its end.
    const bool out_back = dup2(real_out_, STDOUT_FILENO) >= 0;
    const bool err_back = dup2(real_err_, STDERR_FILENO) >= 0;
    const int saved = errno;
    // Should a descriptor not come back, it must still let go of the pipe.
    if (!out_back) ::close(STDOUT_FILENO);
    if (!err_back) ::close(STDERR_FILENO);
    reader.join();
    ::close(p[0]);
    errno = saved;
    return ok && out_back && err_back;
}

}  // namespace vfit
