#include "library_lines.h"

#include <cctype>

#include "families.h"

namespace vfit {

namespace {

// Recognised texts start near the beginning of their line; longer lines are
// scanned in their first kMaxLine bytes.
constexpr std::size_t kMaxLine = 1024;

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

void listen_all(const char *text, Heard *heard) {
    heard->text = text;
    std::string line;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '\n') {
            listen(line, heard);
            line.clear();
        } else if (line.size() < kMaxLine) {
            line += *p;
        }
    }
    if (!line.empty()) listen(line, heard);
}

}  // namespace vfit
