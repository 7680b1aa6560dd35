// velmora-fit: fits the library's distribution families to a sample, ranks
// the fits by the Akaike information criterion and states each fit's
// chi-square test; fits that cannot be trusted are listed with the reason.
//
// The library writes lines of its own while it fits (bin tables, notices and
// messages).  They never reach the tool's output: the tool captures them on
// the thread of every call, for the messages the rows report (see
// library_console.h), and passes them on to the standard error with
// --verbose.
#include <getopt.h>

#include <gsl/gsl_errno.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cullen_frey.h"
#include "families.h"
#include "fitting.h"
#include "library_console.h"
#include "report.h"
#include "sample_reader.h"
#include "svg_plot.h"

#ifndef VELMORA_VERSION
// Used when the build passes no version of its own; --version prints whatever stands here.
#define VELMORA_VERSION "unknown"
#endif

namespace {

using namespace vfit;

// Opens every message on the standard error, so the user can tell the tool's lines from others in
// a pipeline.
const char kProgram[] = "velmora-fit";

// Also returned by --help and --version once their text has been written.
constexpr int kExitRanked = 0;    // at least one fit was ranked
constexpr int kExitNoneRanked = 1;
// Failures to write the results or a picture, or to capture the library's output, end with this
// status too.
constexpr int kExitBadInput = 2;  // bad usage, or unreadable or malformed input

// The attribute lets the compiler check the arguments of each call against its format string; it
// sits on a declaration of its own because GCC does not take it on a definition.
void error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Flushes the standard output first, so that results and messages sent to one terminal or file
// keep their order. The newline is added here, so callers leave it out. A caller's strerror(errno)
// is evaluated before the call and thus before the flush can change errno.
void error(const char *fmt, ...) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: ", kProgram);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

// Joins the names in the order of kFamilies, so the message about an unknown family follows the
// table without a second list to maintain.
std::string known_family_names() {
    std::string names;
    for (std::size_t i = 0; i < kFamilyCount; ++i) {
        if (i > 0) names += ", ";
        names += kFamilies[i].name;
    }
    return names;
}

// The text is a printf format, so a percent sign added to it must be doubled. The family list
// between the two blocks is built from kFamilies and needs no edit when a family is added.
void usage(FILE *out) {
    std::fprintf(out,
                 "Usage: %s [OPTION]... [FILE]\n"
                 "Fit probability distributions to the sample in FILE (standard input when FILE\n"
                 "is missing or \"-\"), rank the fits by AIC = 2k - 2 logL, best first, and test\n"
                 "each with the chi-square over equal-count bins that the library computes.\n"
                 "\n"
                 "The sample is one value a line.  Fields are separated by commas, semicolons,\n"
                 "tabs or spaces, and may be quoted (\"Little Rock\" is one field, \"1.5\" a\n"
                 "number); \"#\" starts a comment; blank lines are skipped; a first line\n"
                 "without a number is a header and is skipped.  Missing values (empty fields,\n"
                 "NA, N/A, NaN, null, .) are skipped with a notice.  A value that is not finite\n"
                 "or does not fit a double is an error.\n"
                 "\n"
                 "Options:\n"
                 "  -f, --family LIST     fit only these families (comma-separated, any case)\n"
                 "  -c, --column N|NAME   take field N (from 1) of every line, or the field the\n"
                 "                        header names NAME\n"
                 "      --strict          stop at a missing value instead of skipping it\n"
                 "      --decimal-comma   read 80,2 as 80.2 (fields then separated by semicolons,\n"
                 "                        tabs or spaces)\n"
                 "      --drop-nonfinite  skip values that are not finite (inf, 1e400)\n"
                 "      --circular        the values are angles in radians: rank von Mises and the\n"
                 "                        uniform on the circle alone (without it von Mises and\n"
                 "                        uniform_circle are fitted only when named)\n"
                 "  -F, --format FORMAT   table (the default), csv or json\n"
                 "  -p, --plot FILE       draw the best three fits in four panels: the histogram\n"
                 "                        with the densities, the distribution functions, the\n"
                 "                        Q-Q and the P-P plot (FILE.svg, or FILE.png)\n"
                 "      --log             the plot's value axes on a log scale (values > 0)\n"
                 "      --cullen-frey FILE\n"
                 "                        draw the skewness-kurtosis graph of the sample and of\n"
                 "                        1000 bootstrap replicates (seeded by --seed) among the\n"
                 "                        shapes of the normal, uniform, logistic, exponential,\n"
                 "                        gamma, lognormal and beta laws (FILE.svg, or FILE.png)\n"
                 "      --bootstrap N     EDF p-values from N parametric bootstrap refits (on all\n"
                 "                        cores) in place of those for known parameters\n"
                 "      --seed S          the bootstraps' seed (default 1)\n"
                 "      --ci LEVEL        Wald confidence intervals at LEVEL (0 < LEVEL < 1) in json\n"
                 "  -v, --verbose         pass the library's own lines to the standard error\n"
                 "  -V, --version         print the version and exit\n"
                 "  -h, --help            print this help and exit\n"
                 "\n"
                 "Families (parameters as the rows name them; dof: degrees of freedom):\n",
                 kProgram);
    // The longest name sets the column: with names of 6 and 14 characters the width is 14, and the
    // shorter one is padded with 8 blanks so the descriptions line up.
    int width = 0;
    for (std::size_t i = 0; i < kFamilyCount; ++i)
        width = std::max(width, static_cast<int>(std::strlen(kFamilies[i].name)));
    for (std::size_t i = 0; i < kFamilyCount; ++i) {
        const Family &f = kFamilies[i];
        // A null b_name means the family has no parameters and c_name is not looked at; a null
        // c_name beside a b_name means that only b is used.
        std::string params = f.b_name == nullptr ? std::string("no parameters") : std::string("b = ") + f.b_name;
        if (f.b_name != nullptr)
            params += f.c_name != nullptr ? std::string(", c = ") + f.c_name : std::string(" (c unused)");
        // The * in %-*s takes an int argument, which is why width is an int and the lengths above
        // are cast.
        std::fprintf(out, "  %-*s  %s: %s\n", width, f.name, f.description, params.c_str());
    }
    std::fprintf(out,
                 "\n"
                 "Columns: the parameters with their standard errors (from the observed\n"
                 "information), logL, k (free parameters), AIC, BIC = k ln n - 2 logL, dAIC (AIC\n"
                 "less the best AIC), the Akaike weight among the ranked fits, the\n"
                 "Kolmogorov-Smirnov, Cramer-von Mises and Anderson-Darling statistics with\n"
                 "their p-values, and Pearson's chi-square test over cells that cover the whole\n"
                 "support, cut at the edges of equal-count bins: the statistic chi2, the cells,\n"
                 "dof = cells - 1 - k and the p-value.  A fit is ranked only when it converged\n"
                 "to finite parameters and a finite logL; the others follow with the reason.\n"
                 "csv and json give every number at full precision, the covariance, and the\n"
                 "library's own chi-square per bin (chi_sqr_per_bin, over `bins` bins).\n"
                 "\n"
                 "Exit status: 0 when some fit was ranked, 1 when none was, 2 for bad usage or\n"
                 "unreadable or malformed input.\n");
}

// Compares without regard to case. The cast to unsigned char is needed because tolower is
// undefined for a negative char, which a byte above 127 can be.
bool same_name(const std::string &a, const char *b) {
    // With equal lengths settled first, the loop can index both strings by a.size() without
    // running past the end of b.
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Marks the families of a comma-separated list in `chosen`; false with a
// message for an unknown or empty name.
bool choose_families(const char *list, std::vector<bool> *chosen) {
    // Works on a copy, cut at each comma. For "a, b" the first pass finds end = 1 and takes "a";
    // start becomes 2, and the second pass takes " b", trimmed to "b", and returns.
    std::string s(list);
    std::size_t start = 0;
    while (true) {
        std::size_t end = s.find(',', start);
        std::string name = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A name of blanks alone finds no other character, so this erases all of it. The next line
        // then gets npos, whose + 1 wraps to 0, and erasing from 0 in an empty string is harmless.
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        // Marking a family twice changes nothing, so a name may be repeated within a list or
        // across several -f options.
        bool found = false;
        for (std::size_t i = 0; i < kFamilyCount; ++i)
            if (same_name(name, kFamilies[i].name)) (*chosen)[i] = found = true;
        if (!found) {
            // Names earlier in the list stay marked when this fails; the caller exits, so the
            // partial choice is not used.
            error("unknown family %s (known families: %s)", quoted(name).c_str(), known_family_names().c_str());
            return false;
        }
        // Tested after the name is handled, so the text behind the last comma is checked as well:
        // "a," ends with an empty name, which is looked up like the others.
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// The upper limit of --bootstrap, also quoted in its error message.
constexpr int kMaxReplicates = 1000000;

// Takes decimal digits alone and leaves *seed as it was on failure. The whole text must be
// consumed, so "12x" is refused, and an empty text is refused because strtoul then stops where it
// began.
bool parse_seed(const char *text, unsigned long *seed) {
    char *end = nullptr;
    errno = 0;
    // strtoul itself would skip leading blanks and accept a sign, turning "-1" into ULONG_MAX, so
    // these are turned away before the call.
    if (*text == '-' || *text == '+' || std::isspace(static_cast<unsigned char>(*text))) return false;
    // A value too large for unsigned long comes back as ULONG_MAX with errno set to ERANGE. Since
    // ULONG_MAX is also a valid seed, only errno, cleared above, tells the two apart.
    unsigned long v = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0) return false;
    *seed = v;
    return true;
}

// Both ends are excluded: 0 and 1 fail. No errno test is needed for large values, since 1e400
// becomes infinity and fails the range test.
bool parse_level(const char *text, double *level) {
    char *end = nullptr;
    double v = std::strtod(text, &end);
    // The range is written as a negated condition so that NaN, for which both comparisons are
    // false, is refused.
    if (end == text || *end != '\0' || !(v > 0.0 && v < 1.0)) return false;
    *level = v;
    return true;
}

// Parses a whole number from 1 to INT_MAX; --bootstrap uses it too, with a lower limit of its own.
bool parse_column(const char *text, int *column) {
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // Where long is wider than int, v > INT_MAX guards the cast below; where they are the same
    // size, errno reports the overflow.
    if (end == text || *end != '\0' || errno != 0 || v < 1 || v > INT_MAX) return false;
    *column = static_cast<int>(v);
    return true;
}

}  // namespace

// Runs in stages: options, reading the sample, checks of the sample against the options, fitting
// and inference, the report, then the pictures. Each stage returns at its first failure, so bad
// usage is reported before any input is read, and an unsuitable sample before time is spent on
// fits.
int main(int argc, char **argv) {
    // These start at 256, above any character code, so the value getopt_long returns for a
    // long-only option cannot be mistaken for a short option's letter.
    enum { kDropNonfinite = 256, kBootstrap, kSeed, kCi, kStrict, kDecimalComma, kCircular, kLog, kCullenFrey };
    // A null third field makes getopt_long return the fourth as its result; the entry of zeros
    // ends the table.
    static const option kOptions[] = {
        {"family", required_argument, nullptr, 'f'},
        {"column", required_argument, nullptr, 'c'},
        {"drop-nonfinite", no_argument, nullptr, kDropNonfinite},
        {"strict", no_argument, nullptr, kStrict},
        {"decimal-comma", no_argument, nullptr, kDecimalComma},
        {"circular", no_argument, nullptr, kCircular},
        {"log", no_argument, nullptr, kLog},
        {"format", required_argument, nullptr, 'F'},
        {"plot", required_argument, nullptr, 'p'},
        {"cullen-frey", required_argument, nullptr, kCullenFrey},
        {"bootstrap", required_argument, nullptr, kBootstrap},
        {"seed", required_argument, nullptr, kSeed},
        {"ci", required_argument, nullptr, kCi},
        {"verbose", no_argument, nullptr, 'v'},
        {"version", no_argument, nullptr, 'V'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // GSL's default handler aborts the program on an error. With it off, GSL functions return a
    // status instead, so this must come before any fitting.
    gsl_set_error_handler_off();
    // Indexed like kFamilies. any_chosen records that -f was given, which decides further down
    // whether this vector or the circular flag selects the families.
    std::vector<bool> chosen(kFamilyCount, false);
    bool any_chosen = false, verbose = false, circular = false, log_scale = false;
    ReadOptions read_options;
    Format format = Format::kTable;
    std::string plot_path, cullen_frey_path;
    InferenceOptions inference;
    // Stays 0 without --ci; parse_level accepts no such value, so it cannot be confused with a
    // requested level.
    double ci_level = 0.0;
    // Silences getopt_long's own messages in favour of error(). The colon that opens the short
    // option string makes a missing argument return ':' rather than '?', so the two mistakes get
    // different messages.
    opterr = 0;
    int opt;
    while ((opt = getopt_long(argc, argv, ":f:c:F:p:vVh", kOptions, nullptr)) != -1) {
        switch (opt) {
        case 'f':
            if (!choose_families(optarg, &chosen)) return kExitBadInput;
            any_chosen = true;
            break;
        case 'c':
            // A number chooses the field by its place, anything else by its name in the header.
            read_options.column = 0;
            // Both settings are reset so that the last -c wins: after "-c 2 -c price" the number
            // is 0 and only the name is set.
            read_options.column_name.clear();
            // True for a text made of digits alone. "12" is a place and "2a" a name, while "0"
            // counts as a number and is refused by parse_column instead of being sought in the
            // header.
            if (optarg[0] != '\0' && std::strspn(optarg, "0123456789") == std::strlen(optarg)) {
                if (!parse_column(optarg, &read_options.column)) {
                    error("--column takes a field number from 1 or a name in the header, not %s",
                          quoted(optarg).c_str());
                    return kExitBadInput;
                }
            } else if (optarg[0] == '\0') {
                error("--column takes a field number from 1 or a name in the header, not %s", quoted(optarg).c_str());
                return kExitBadInput;
            } else {
                read_options.column_name = optarg;
            }
            break;
        case kStrict:
            read_options.strict = true;
            break;
        case kDecimalComma:
            read_options.decimal_comma = true;
            break;
        case kCircular:
            circular = true;
            break;
        case kLog:
            log_scale = true;
            break;
        case kDropNonfinite:
            read_options.drop_nonfinite = true;
            break;
        case 'F':
            if (std::strcmp(optarg, "table") == 0) {
                format = Format::kTable;
            } else if (std::strcmp(optarg, "csv") == 0) {
                format = Format::kCsv;
            } else if (std::strcmp(optarg, "json") == 0) {
                format = Format::kJson;
            } else {
                error("unknown format %s (formats: table, csv, json)", quoted(optarg).c_str());
                return kExitBadInput;
            }
            break;
        case 'p':
            plot_path = optarg;
            if (plot_path.empty()) {
                error("--plot needs a file name");
                return kExitBadInput;
            }
            // Checked while the options are read, so a wrong extension is reported at once and not
            // after a long fit.
            if (const char *why = plot_format_error(plot_path)) {
                error("%s: %s (SVG or PNG)", plot_path.c_str(), why);
                return kExitBadInput;
            }
            break;
        case kCullenFrey:
            cullen_frey_path = optarg;
            if (cullen_frey_path.empty()) {
                error("--cullen-frey needs a file name");
                return kExitBadInput;
            }
            if (const char *why = plot_format_error(cullen_frey_path)) {
                error("%s: %s (SVG or PNG)", cullen_frey_path.c_str(), why);
                return kExitBadInput;
            }
            break;
        case kBootstrap: {
            int n = 0;
            // parse_column supplies the lower limit of 1 and rejects trailing text; the second
            // test adds the upper limit.
            if (!parse_column(optarg, &n) || n > kMaxReplicates) {
                error("--bootstrap takes a number of replicates from 1 to %d, not %s", kMaxReplicates,
                      quoted(optarg).c_str());
                return kExitBadInput;
            }
            inference.bootstrap = n;
            break;
        }
        case kSeed:
            if (!parse_seed(optarg, &inference.seed)) {
                error("--seed takes a whole number from 0 to %lu, not %s", ULONG_MAX, quoted(optarg).c_str());
                return kExitBadInput;
            }
            break;
        case kCi:
            if (!parse_level(optarg, &ci_level)) {
                error("--ci takes a level between 0 and 1 (0.95, say), not %s", quoted(optarg).c_str());
                return kExitBadInput;
            }
            break;
        case 'v':
            verbose = true;
            break;
        case 'V':
            std::printf("%s (velmora) %s\n", kProgram, VELMORA_VERSION);
            // The flush forces buffered text out, so that a full disk or a closed output shows up
            // in the exit status.
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitRanked : kExitBadInput;
        case 'h':
            usage(stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitRanked : kExitBadInput;
        case ':':
            // The option stood last on the command line, so argv[optind - 1] is the option itself.
            error("option %s needs an argument (see --help)", argv[optind - 1]);
            return kExitBadInput;
        default:
            // An unknown short option leaves its letter in optopt, which is printed because the
            // argument may hold several letters, as in -xv. An unknown long option leaves 0, and
            // its whole argument is shown.
            if (optopt != 0)
                error("unknown option -%c (see --help)", optopt);
            else
                error("unknown option %s (see --help)", argv[optind - 1]);
            return kExitBadInput;
        }
    }
    // After the loop optind is the index of the first operand, so the difference is the number of
    // file names given.
    if (argc - optind > 1) {
        error("more than one input file given (see --help)");
        return kExitBadInput;
    }

    // A missing operand and "-" are treated alike from here on.
    const char *path = optind < argc ? argv[optind] : "-";
    const bool from_stdin = std::strcmp(path, "-") == 0;
    // The name shown in messages and picture titles, and handed to the reader and the report.
    const char *name = from_stdin ? "<stdin>" : path;
    FILE *in = stdin;
    if (!from_stdin) {
        // Opening a FIFO waits for its writer, and a signal may interrupt the wait.
        do {
            in = std::fopen(path, "r");
        } while (in == nullptr && errno == EINTR);
    }
    if (in == nullptr) {
        error("%s: cannot open: %s", name, std::strerror(errno));
        return kExitBadInput;
    }
    Sample sample;
    std::string read_error;
    // The result is kept so that the file is closed on success and failure alike. The message is
    // already in read_error, so it does not matter if fclose changes errno.
    const bool read_ok = read_sample(in, name, read_options, &sample, &read_error);
    if (!from_stdin) std::fclose(in);
    if (!read_ok) {
        error("%s", read_error.c_str());
        return kExitBadInput;
    }

    // The notice goes to the standard error, which keeps csv and json output free of it.
    if (sample.missing > 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s: %ld missing value%s skipped (--strict makes them an error)\n", kProgram, name,
                     sample.missing, sample.missing == 1 ? "" : "s");
    }

    // Angles are fitted by the laws on the circle alone; those laws are
    // fitted to other samples only when named.
    if (log_scale && !plot_path.empty() && !(*std::min_element(sample.values.begin(), sample.values.end()) > 0)) {
        // The smallest value decides, so a single zero or negative value is enough to stop.
        // Without --plot, --log has no effect and is not checked.
        error("%s: --log needs values > 0", name);
        return kExitBadInput;
    }
    // Asked before the fits, so a sample the graph cannot take is refused without waiting for
    // them.
    if (!cullen_frey_path.empty()) {
        if (const char *why = cullen_frey_error(sample.values)) {
            error("%s: %s", name, why);
            return kExitBadInput;
        }
    }
    // Holds pointers into kFamilies in table order, whatever order -f named them in, and each
    // family at most once. Names given with -f override the default choice entirely, even beside
    // --circular.
    std::vector<const Family *> families;
    for (std::size_t i = 0; i < kFamilyCount; ++i)
        if (any_chosen ? chosen[i] : kFamilies[i].circular == circular) families.push_back(&kFamilies[i]);

    // Opened before the first fit, since the fits, the inference and the pictures all run through
    // it.
    LibraryConsole console;
    if (!console.open(verbose)) {
        error("cannot keep the library's output: %s", std::strerror(errno));
        return kExitBadInput;
    }
    // Holds the address of sample, which must stay alive and unchanged until the report is
    // written. The summary is computed once here and serves the fits, the report and the titles.
    const SampleInfo info{name, &sample, summarise(sample.values), inference, ci_level};
    std::vector<FitRow> rows;
    // The order matters: infer_fits works on the rows that fit_families fills, and || skips it
    // when the first call fails. A false result here means the output could not be captured; a fit
    // that failed is reported in its row instead.
    if (!fit_families(sample.values, info.summary, families, circular, console, &rows) ||
        !infer_fits(sample.values, inference, console, &rows)) {
        error("cannot keep the library's output: %s", std::strerror(errno));
        return kExitBadInput;
    }

    switch (format) {
    case Format::kTable:
        write_table(stdout, info, rows);
        break;
    case Format::kCsv:
        write_csv(stdout, info, rows);
        break;
    case Format::kJson:
        write_json(stdout, info, rows);
        break;
    }
    // Output is buffered, so a write may fail only at the flush; ferror adds failures from earlier
    // writes. This comes before the pictures, so the results are out even when a picture then
    // fails.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        error("error writing the results: %s", std::strerror(errno));
        return kExitBadInput;
    }
    if (!plot_path.empty()) {
        std::string plot_error;
        const std::string title = std::string(name) + ": " + std::to_string(info.summary.n) + " values";
        // The plot evaluates the library's densities and distribution
        // functions, with its console captured as during the fits.
        bool plotted = false;
        Heard heard;
        // Two outcomes are kept apart: run returns false when capturing fails, while plotted, set
        // through the lambda's reference, tells whether the picture was written.
        if (!console.run([&] { plotted = write_plot(plot_path, title, sample.values, rows, log_scale, &plot_error); }, &heard)) {
            error("cannot keep the library's output: %s", std::strerror(errno));
            return kExitBadInput;
        }
        if (!plotted) {
            error("%s", plot_error.c_str());
            return kExitBadInput;
        }
    }
    // Independent of --plot, so both pictures can be asked for in one run; a failure of the first
    // returns before this one is drawn. The replicates use the same seed setting as the bootstrap
    // refits.
    if (!cullen_frey_path.empty()) {
        std::string graph_error;
        const std::string title = std::string(name) + ": " + std::to_string(info.summary.n) + " values";
        bool drawn = false;
        Heard heard;
        if (!console.run(
                [&] { drawn = write_cullen_frey(cullen_frey_path, title, sample.values, inference.seed, &graph_error); },
                &heard)) {
            error("cannot keep the library's output: %s", std::strerror(errno));
            return kExitBadInput;
        }
        if (!drawn) {
            error("%s", graph_error.c_str());
            return kExitBadInput;
        }
    }
    // With no rows any_of is false, giving status 1. The report and pictures are already written
    // by then, so status 1 still comes with full output.
    const bool any_ranked = std::any_of(rows.begin(), rows.end(), [](const FitRow &r) { return r.ranked; });
    return any_ranked ? kExitRanked : kExitNoneRanked;
}
