// velmora-fit: fits the library's distribution families to a sample and ranks
// them by the Akaike information criterion.
//
// The sample is read from a file, or from the standard input when no file or
// "-" is given: numbers separated by white space, commas or newlines, with
// "#" starting a comment that runs to the end of the line.  A comma separates
// two values, so an empty value (",," or a comma at either end of the sample)
// is an error.
//
// The library writes lines of its own while it fits (bin tables and notices
// on the standard output, messages and trace lines on the standard error).
// Around every library call the tool points descriptor 1 at /dev/null (at the
// standard error with --verbose) and descriptor 2 at /dev/null (left alone
// with --verbose), so the table on the real standard output stays clean.
#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "velmora.h"

namespace {

const char kProgram[] = "velmora-fit";

// Exit statuses.
constexpr int kExitFitted = 0;     // at least one family was fitted
constexpr int kExitNoFit = 1;      // every family reported invalid data for the sample
constexpr int kExitBadInput = 2;   // bad usage or input: no table is printed

// ---- Families -----------------------------------------------------------------

// The shape every fit of the library shares: the sample, then the fitted b and
// c and the sample's log-likelihood as out-parameters; returns the chi-square
// per bin of the fit, or the fit's error value when the data are invalid.
using FitFn = double (*)(const double *data, int num, double *b, double *c, double *logL);

struct Family {
    const char *name;
    int nparams;         // k in AIC = 2k - 2 logL
    FitFn fit;
    double error_value;  // what the fit returns for data it cannot fit
    bool has_c;          // whether c is a fitted parameter (otherwise its column stays blank)
};

// Every family the tool fits, one row each, in the order ties are ranked.  The
// error value is -1.0 for most fits; the others return DBL_MAX
// (1.7976931348623157e308).  Each fit is called with b = c = 0 on entry.
const Family kFamilies[] = {
    // name   k  fit      error value  has c
    {"exp", 1, exp_fit, -1.0, false},
    {"gamma", 2, gamma_fit, 1.7976931348623157e308, true},
    {"chi", 1, chi_fit, -1.0, false},
    {"chisqr", 1, chisqr_fit, -1.0, false},
    {"chisqrgen", 2, chisqrgen_fit, -1.0, true},
    {"invchisqr", 1, invchisqr_fit, -1.0, false},
};

const Family *find_family(const char *name) {
    for (const Family &f : kFamilies)
        if (std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

std::string known_family_names() {
    std::string names;
    for (const Family &f : kFamilies) {
        if (!names.empty()) names += ", ";
        names += f.name;
    }
    return names;
}

// ---- Messages -----------------------------------------------------------------

void error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

void error(const char *fmt, ...) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: ", kProgram);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

// A token as it is quoted in a message: control characters and bytes outside
// ASCII escaped, long tokens cut short.
std::string quoted(const std::string &token) {
    constexpr std::size_t kMaxShown = 40;
    std::string q = "\"";
    for (std::size_t i = 0; i < token.size() && i < kMaxShown; ++i) {
        unsigned char ch = static_cast<unsigned char>(token[i]);
        if (ch == '"' || ch == '\\') {
            q += '\\';
            q += static_cast<char>(ch);
        } else if (ch < 0x20 || ch >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", ch);
            q += buf;
        } else {
            q += static_cast<char>(ch);
        }
    }
    if (token.size() > kMaxShown) q += "...";
    q += '"';
    return q;
}

void usage(FILE *out) {
    std::fprintf(out,
                 "Usage: %s [OPTION]... [FILE]\n"
                 "Fit probability distributions to the sample in FILE (standard input when FILE\n"
                 "is missing or \"-\") and rank them by AIC = 2k - 2 logL, best first.\n"
                 "\n"
                 "The sample is numbers separated by white space, commas or newlines; \"#\"\n"
                 "starts a comment that runs to the end of the line.\n"
                 "\n"
                 "Options:\n"
                 "  -f, --family NAME  fit only the family NAME (one of: %s)\n"
                 "  -v, --verbose      pass the library's own output (bin tables, notices,\n"
                 "                     messages) through to the standard error\n"
                 "  -h, --help         print this help and exit\n"
                 "\n"
                 "Columns: family, fitted b, fitted c (blank for one-parameter families),\n"
                 "log-likelihood of the sample, chi-square per bin of the fit, and AIC.\n"
                 "A family whose fit rejects the sample is listed last, marked invalid.\n"
                 "\n"
                 "Exit status: 0 when some family was fitted, 1 when every family rejected\n"
                 "the sample, 2 for bad usage or unreadable or malformed input.\n",
                 kProgram, known_family_names().c_str());
}

// ---- Reading the sample ---------------------------------------------------------

bool is_separator(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f' || ch == ',';
}

// Reads the sample from in, named `name` in messages.  On bad input writes one
// message and returns false.
bool read_sample(FILE *in, const char *name, std::vector<double> &values) {
    char *line = nullptr;
    std::size_t capacity = 0;
    long lineno = 0;
    bool ok = true;
    bool comma_pending = false;  // a comma was read and no value after it yet
    long comma_line = 0;

    ssize_t len;
    errno = 0;
    while (ok && (len = getline(&line, &capacity, in)) != -1) {
        ++lineno;
        std::size_t end = static_cast<std::size_t>(len);
        if (end > 0 && line[end - 1] == '\n') --end;
        std::size_t i = 0;
        while (ok && i < end) {
            char ch = line[i];
            if (ch == '#') break;
            if (ch == ',') {
                if (comma_pending || values.empty()) {
                    error("%s:%ld: empty value before ','", name, lineno);
                    ok = false;
                }
                comma_pending = true;
                comma_line = lineno;
                ++i;
                continue;
            }
            if (is_separator(ch)) {
                ++i;
                continue;
            }
            std::size_t start = i;
            while (i < end && !is_separator(line[i]) && line[i] != '#') ++i;
            std::string token(line + start, i - start);
            char *stop = nullptr;
            errno = 0;
            double v = std::strtod(token.c_str(), &stop);
            if (stop != token.c_str() + token.size()) {
                error("%s:%ld: not a number: %s", name, lineno, quoted(token).c_str());
                ok = false;
            } else if (errno == ERANGE && std::isinf(v)) {
                error("%s:%ld: number out of range: %s", name, lineno, quoted(token).c_str());
                ok = false;
            } else if (values.size() >= static_cast<std::size_t>(INT_MAX)) {
                error("%s:%ld: too many values (at most %d)", name, lineno, INT_MAX);
                ok = false;
            } else {
                values.push_back(v);
                comma_pending = false;
            }
        }
        errno = 0;
    }
    int read_errno = errno;
    std::free(line);
    if (!ok) return false;
    if (std::ferror(in)) {
        error("%s: read error: %s", name, std::strerror(read_errno ? read_errno : EIO));
        return false;
    }
    if (comma_pending) {
        error("%s:%ld: missing value after ','", name, comma_line);
        return false;
    }
    if (values.empty()) {
        error("%s: no numbers in the sample", name);
        return false;
    }
    return true;
}

// ---- Keeping the library's console lines out of the table ---------------------

class LibraryConsole {
public:
    // Saves the real standard output and error; false (with a message) when
    // the descriptors cannot be set up.
    bool open(bool verbose) {
        verbose_ = verbose;
        std::fflush(nullptr);
        real_out_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        real_err_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        null_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (real_out_ < 0 || real_err_ < 0 || null_ < 0) {
            error("cannot redirect the library's output: %s", std::strerror(errno));
            return false;
        }
        return true;
    }

    ~LibraryConsole() {
        for (int fd : {real_out_, real_err_, null_})
            if (fd >= 0) ::close(fd);
    }

    // Points descriptors 1 and 2 where the library's lines belong.
    bool divert() {
        std::fflush(nullptr);
        if (verbose_) return dup2(real_err_, STDOUT_FILENO) >= 0;
        return dup2(null_, STDOUT_FILENO) >= 0 && dup2(null_, STDERR_FILENO) >= 0;
    }

    // Gives descriptors 1 and 2 back to the real standard output and error.
    bool restore() {
        std::fflush(nullptr);
        bool ok = dup2(real_out_, STDOUT_FILENO) >= 0;
        ok = dup2(real_err_, STDERR_FILENO) >= 0 && ok;
        return ok;
    }

private:
    bool verbose_ = false;
    int real_out_ = -1, real_err_ = -1, null_ = -1;
};

// ---- Fitting and the table ------------------------------------------------------

struct Row {
    const Family *family;
    bool valid;
    double b, c, logL, chi, aic;
};

// Valid rows by AIC, best first (a NaN AIC after every number); rows of
// invalid data last.  Ties keep the table's order.
bool ranks_before(const Row &x, const Row &y) {
    if (x.valid != y.valid) return x.valid;
    if (!x.valid) return false;
    if (std::isnan(x.aic) || std::isnan(y.aic)) return !std::isnan(x.aic) && std::isnan(y.aic);
    return x.aic < y.aic;
}

void print_table(const std::vector<Row> &rows) {
    int name_width = static_cast<int>(std::strlen("family"));
    for (const Row &r : rows) name_width = std::max(name_width, static_cast<int>(std::strlen(r.family->name)));
    constexpr int w = 14;
    std::printf("%-*s  %*s  %*s  %*s  %*s  %*s\n", name_width, "family", w, "b", w, "c", w, "logL", w,
                "chi2/bin", w, "AIC");
    for (const Row &r : rows) {
        if (!r.valid) {
            std::printf("%-*s  %s\n", name_width, r.family->name, "invalid data for this family");
            continue;
        }
        char c_text[32] = "";
        if (r.family->has_c) std::snprintf(c_text, sizeof c_text, "%.6g", r.c);
        std::printf("%-*s  %*.6g  %*s  %*.6g  %*.6g  %*.6g\n", name_width, r.family->name, w, r.b, w, c_text,
                    w, r.logL, w, r.chi, w, r.aic);
    }
}

}  // namespace

int main(int argc, char **argv) {
    static const option kOptions[] = {
        {"family", required_argument, nullptr, 'f'},
        {"verbose", no_argument, nullptr, 'v'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    const Family *only = nullptr;
    bool verbose = false;
    opterr = 0;
    int opt;
    while ((opt = getopt_long(argc, argv, ":f:vh", kOptions, nullptr)) != -1) {
        switch (opt) {
        case 'f':
            only = find_family(optarg);
            if (only == nullptr) {
                error("unknown family \"%s\" (known families: %s)", optarg, known_family_names().c_str());
                return kExitBadInput;
            }
            break;
        case 'v':
            verbose = true;
            break;
        case 'h':
            usage(stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitFitted : kExitBadInput;
        case ':':
            error("option %s needs an argument (see --help)", argv[optind - 1]);
            return kExitBadInput;
        default:
            if (optopt != 0)
                error("unknown option -%c (see --help)", optopt);
            else
                error("unknown option %s (see --help)", argv[optind - 1]);
            return kExitBadInput;
        }
    }
    if (argc - optind > 1) {
        error("more than one input file given (see --help)");
        return kExitBadInput;
    }

    const char *path = optind < argc ? argv[optind] : "-";
    const bool from_stdin = std::strcmp(path, "-") == 0;
    const char *name = from_stdin ? "<stdin>" : path;
    FILE *in = from_stdin ? stdin : std::fopen(path, "r");
    if (in == nullptr) {
        error("%s: cannot open: %s", name, std::strerror(errno));
        return kExitBadInput;
    }
    std::vector<double> sample;
    bool read_ok = read_sample(in, name, sample);
    if (!from_stdin) std::fclose(in);
    if (!read_ok) return kExitBadInput;

    LibraryConsole console;
    if (!console.open(verbose)) return kExitBadInput;

    std::vector<Row> rows;
    const int num = static_cast<int>(sample.size());
    for (const Family &f : kFamilies) {
        if (only != nullptr && only != &f) continue;
        Row r{&f, false, 0.0, 0.0, 0.0, 0.0, 0.0};
        if (!console.divert()) {
            console.restore();
            error("cannot redirect the library's output: %s", std::strerror(errno));
            return kExitBadInput;
        }
        double result = f.fit(sample.data(), num, &r.b, &r.c, &r.logL);
        if (!console.restore()) return kExitBadInput;  // no way left to report it
        r.valid = result != f.error_value;
        r.chi = result;
        r.aic = 2.0 * f.nparams - 2.0 * r.logL;
        rows.push_back(r);
    }

    std::stable_sort(rows.begin(), rows.end(), ranks_before);
    print_table(rows);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        error("error writing the table: %s", std::strerror(errno));
        return kExitBadInput;
    }
    bool any_valid = std::any_of(rows.begin(), rows.end(), [](const Row &r) { return r.valid; });
    return any_valid ? kExitFitted : kExitNoFit;
}
