#include "sample_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace vfit {

namespace {

constexpr std::size_t kChunk = 1 << 20;
// Regular files from this size on, and every pipe, are read in blocks of
// kBlock bytes (or of the longest line) that up to kMaxThreads threads parse
// at once; only the blocks being parsed are held, never the whole text.
constexpr off_t kParallelBytes = 8 << 20;
constexpr unsigned kMaxThreads = 4;
constexpr std::size_t kBlock = 4 << 20;

bool is_blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f'; }



std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

enum class Parsed { kNumber, kNotANumber, kNonFinite, kTooSmall };

// One field as a double: the whole field must be the number (a leading "+"
// is allowed).  A value too large for a double counts as not finite; one too
// close to 0 to be held as anything but 0 is its own case.
Parsed parse_value(std::string_view field, double *v) {
    const char *b = field.data(), *e = field.data() + field.size();
    if (b != e && *b == '+' && e - b > 1 && b[1] != '-' && b[1] != '+') ++b;
    if (b == e) return Parsed::kNotANumber;
    auto r = std::from_chars(b, e, *v);
    if (r.ptr != e) return Parsed::kNotANumber;
    if (r.ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow by the exponent's sign as strtod sees it.
        std::string copy(b, e);
        const double s = std::strtod(copy.c_str(), nullptr);
        return std::isinf(s) ? Parsed::kNonFinite : Parsed::kTooSmall;
    }
    if (r.ec != std::errc()) return Parsed::kNotANumber;
    return std::isfinite(*v) ? Parsed::kNumber : Parsed::kNonFinite;
}

// The same for a field written with a decimal comma ("80,2"): the comma
// becomes a point in a copy.  Numbers are short; a field too long to be one
// is none.
Parsed parse_decimal_comma(std::string_view field, double *v) {
    const std::size_t comma = field.find(',');
    if (comma == std::string_view::npos) return parse_value(field, v);
    char buf[128];
    if (field.size() >= sizeof buf || field.find(',', comma + 1) != std::string_view::npos) return Parsed::kNotANumber;
    std::memcpy(buf, field.data(), field.size());
    buf[comma] = '.';
    return parse_value(std::string_view(buf, field.size()), v);
}

// One field of a line: its text within the quotes of a quoted field, with
// doubled quotes still doubled (`escaped`).
struct Field {
    std::string_view text;
    bool quoted = false;
    bool escaped = false;
};

bool same_letters(std::string_view s, const char *word) {
    std::size_t i = 0;
    for (; i < s.size() && word[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
    return i == s.size() && word[i] == '\0';
}

// An empty field, or one of the markers that programs write for a missing
// value.
bool is_missing(const Field &f) {
    if (f.text.empty()) return true;
    for (const char *marker : {"na", "n/a", "nan", "null", "."})
        if (same_letters(f.text, marker)) return true;
    return false;
}

// The text of a field with its doubled quotes single again.
std::string field_text(const Field &f) {
    if (!f.escaped) return std::string(f.text);
    std::string s;
    for (std::size_t i = 0; i < f.text.size(); ++i) {
        s += f.text[i];
        if (f.text[i] == '"') ++i;
    }
    return s;
}

}  // namespace

std::string quoted(std::string_view token) {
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

namespace {

// The state of one reading, fed line by line: values and skipped values go
// to the sample; the first bad line stops it, its number (counted from the
// reader's first line) and the reason kept for the message.
class LineReader {
public:
    // at_start: the reader's first line is the input's first line (where a
    // byte order mark may stand and a header may follow).
    LineReader(const ReadOptions &options, Sample *sample, bool at_start)
        : options_(options), sample_(sample), at_start_(at_start), seen_content_(!at_start) {}
    // A reader of the lines after those `head` has read, into `part`.
    LineReader(const LineReader &head, Sample *part) : LineReader(head.options_, part, false) {
        header_commas_ = head.header_commas_;
    }

    // Takes one line without its line end; false on bad input.
    bool line(std::string_view text) {
        ++lineno_;
        if (at_start_ && lineno_ == 1 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        std::string_view content = trim(text);
        if (content.empty()) return true;
        double v = 0.0;
        // Most lines are one plain value, which is then the first field and
        // can be no header: the number is all there is to read.
        if (options_.column <= 1 && seen_content_ && parse_value(content, &v) == Parsed::kNumber) {
            sample_->values.push_back(v);
            return true;
        }
        if (!split(content)) return false;
        if (fields_.empty()) return true;  // a comment
        // (A header whose fields commas separate tells that commas are no decimal marks.)
        if (!options_.decimal_comma && !header_commas_ && semicolons_ && digit_comma_ != nullptr)
            return fail("a comma between digits (" + quoted(std::string_view(digit_comma_ - 1, 3)) +
                        ") in fields separated by semicolons: decimal commas? (--decimal-comma reads 2,5 as 2.5)");
        if (!seen_content_) {
            seen_content_ = true;
            if (is_header()) {
                header_commas_ = commas_;
                sample_->has_header = true;
                sample_->header = std::string(trim(text));
                return name_column();
            }
            if (!options_.column_name.empty())
                return fail("no header names the columns, so there is no column " + quoted(options_.column_name) +
                            " (choose a field with --column N)");
            sample_->column = options_.column;
        }
        const Field empty;
        const Field *field = &empty;
        if (options_.column == 0) {
            if (fields_.size() > 1)
                return fail(std::to_string(fields_.size()) +
                            " fields on the line, expected one value (choose a field with --column N" +
                            (comma_between_digits_ ? "; commas separate values, decimals take a point)" : ")"));
            field = &fields_[0];
        } else {
            // A separator that ends the line opens no field, but the field
            // chosen right after it is an empty one ("Boston," for field 2).
            if (trailing_separator_ && fields_.size() + 1 == static_cast<std::size_t>(options_.column)) {
            } else if (fields_.size() < static_cast<std::size_t>(options_.column))
                return fail(std::to_string(fields_.size()) + (fields_.size() == 1 ? " field" : " fields") +
                            " on the line, no field " + std::to_string(options_.column));
            else
                field = &fields_[static_cast<std::size_t>(options_.column) - 1];
        }
        if (is_missing(*field)) {
            if (options_.strict) {
                if (field->text.empty())
                    return fail(options_.column == 0 ? std::string("the field is empty (a missing value; without "
                                                                   "--strict missing values are skipped)")
                                                     : "field " + std::to_string(options_.column) +
                                                           " is empty (a missing value; without --strict missing "
                                                           "values are skipped)");
                return fail("missing value " + quoted(field->text) + " (without --strict missing values are skipped)");
            }
            ++sample_->missing;
            return true;
        }
        switch (field->escaped ? Parsed::kNotANumber : parse(field->text, &v)) {
        case Parsed::kNumber:
            break;
        case Parsed::kNotANumber:
            return fail("not a number: " + quoted(field->text));
        case Parsed::kTooSmall:
            return fail("too close to 0 for a double: " + quoted(field->text));
        case Parsed::kNonFinite:
            if (options_.drop_nonfinite) {
                ++sample_->dropped;
                return true;
            }
            return fail("not a finite number: " + quoted(field->text) + " (--drop-nonfinite skips such values)");
        }
        sample_->values.push_back(v);
        return true;
    }

    // Every line of text, the last one with or without its newline.
    bool lines(std::string_view text) {
        while (!text.empty()) {
            const std::size_t nl = text.find('\n');
            if (!line(text.substr(0, nl))) return false;
            if (nl == std::string_view::npos) break;
            text.remove_prefix(nl + 1);
        }
        return true;
    }

    bool seen_content() const { return seen_content_; }
    long lineno() const { return lineno_; }
    const std::string &what() const { return what_; }
    // The options with the column the header named found: those of the
    // readers that take the lines after this one's.
    const ReadOptions &options() const { return options_; }

private:
    Parsed parse(std::string_view text, double *v) const {
        return options_.decimal_comma ? parse_decimal_comma(text, v) : parse_value(text, v);
    }

    bool is_separator(char ch) const { return ch == ';' || (ch == ',' && !options_.decimal_comma); }

    // Splits a trimmed line into fields_: a separator (comma or semicolon)
    // ends a field, which may be empty, and one that ends the line opens
    // none; runs of blanks separate the fields between them; a field in
    // double quotes runs to its closing quote; "#" outside quotes ends the
    // line.  Notes whether the line has semicolon separators and where a
    // comma separator stands between digits.
    bool split(std::string_view line) {
        fields_.clear();
        semicolons_ = false;
        digit_comma_ = nullptr;
        comma_between_digits_ = false;
        commas_ = false;
        trailing_separator_ = false;
        std::size_t i = 0;
        const std::size_t n = line.size();
        bool after_separator = false;
        while (true) {
            while (i < n && is_blank(line[i])) ++i;
            if (i == n || line[i] == '#') {
                trailing_separator_ = !fields_.empty() && i > 0 && after_separator;
                return true;
            }
            Field f;
            if (is_separator(line[i])) {
                // An empty field before this separator.
            } else if (line[i] == '"') {
                std::size_t j = i + 1;
                while (true) {
                    if (j >= n) return fail("a quoted field is not closed on its line");
                    if (line[j] == '"') {
                        if (j + 1 < n && line[j + 1] == '"') {
                            f.escaped = true;
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    ++j;
                }
                f.text = line.substr(i + 1, j - i - 1);
                f.quoted = true;
                i = j + 1;
                if (i < n && !is_blank(line[i]) && !is_separator(line[i]) && line[i] != '#')
                    return fail("text after the closing quote of a field: " + quoted(line.substr(i)));
            } else {
                std::size_t j = i;
                while (j < n && !is_blank(line[j]) && !is_separator(line[j]) && line[j] != '#') ++j;
                f.text = line.substr(i, j - i);
                i = j;
            }
            fields_.push_back(f);
            while (i < n && is_blank(line[i])) ++i;
            after_separator = i < n && is_separator(line[i]);
            if (after_separator) {
                if (line[i] == ';') {
                    semicolons_ = true;
                } else {
                    commas_ = true;
                }
                if (line[i] == ',' && i > 0 && i + 1 < n && is_digit(line[i - 1]) && is_digit(line[i + 1])) {
                    comma_between_digits_ = true;
                    if (digit_comma_ == nullptr) digit_comma_ = line.data() + i;
                }
                ++i;
            }
        }
    }

    // A header has no number among its fields and some text that is no
    // missing value.
    bool is_header() const {
        bool text = false;
        for (const Field &f : fields_) {
            double v;
            if (is_missing(f)) continue;
            if (!f.escaped && parse(f.text, &v) != Parsed::kNotANumber) return false;
            text = true;
        }
        return text;
    }

    // The column of the header: the one --column names, or the one being
    // read; false when the header names no such column, or two.
    bool name_column() {
        if (!options_.column_name.empty()) {
            std::string names;
            int found = 0, count = 0;
            for (std::size_t j = 0; j < fields_.size(); ++j) {
                const std::string name = field_text(fields_[j]);
                if (name == options_.column_name) {
                    if (count++ == 0) found = static_cast<int>(j) + 1;
                }
                names += (j > 0 ? ", " : "") + quoted(name);
            }
            if (count == 0) return fail("the header names no column " + quoted(options_.column_name) + " (its columns: " + names + ")");
            if (count > 1)
                return fail("the header names " + std::to_string(count) + " columns " + quoted(options_.column_name) +
                            " (choose one with --column N)");
            options_.column = found;
            options_.column_name.clear();
        }
        sample_->column = options_.column;
        const std::size_t at = options_.column == 0 ? 0 : static_cast<std::size_t>(options_.column) - 1;
        if ((options_.column > 0 || fields_.size() == 1) && at < fields_.size())
            sample_->column_name = field_text(fields_[at]);
        return true;
    }

    bool fail(std::string what) {
        what_ = std::move(what);
        return false;
    }

    ReadOptions options_;
    Sample *sample_;
    bool at_start_;
    bool seen_content_;
    long lineno_ = 0;
    std::string what_;
    std::vector<Field> fields_;
    bool semicolons_ = false, comma_between_digits_ = false;
    bool trailing_separator_ = false;  // the line ends with a separator
    bool commas_ = false;              // the line has comma separators
    bool header_commas_ = false;       // the header had comma separators
    const char *digit_comma_ = nullptr;  // a comma separator between digits
};

std::string line_error(const char *name, long lineno, const std::string &what) {
    return std::string(name) + ":" + std::to_string(lineno) + ": " + what;
}

std::string read_error(const char *name) {
    return std::string(name) + ": read error: " + std::strerror(errno ? errno : EIO);
}

// fread that goes on where a signal handler installed without SA_RESTART
// interrupts the read underneath: the stream's error indicator is cleared
// and the read repeated.  Like fread, it returns fewer than n bytes only at
// the end of the input or on an error, which ferror(in) then tells apart.
std::size_t read_on(std::FILE *in, char *buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        errno = 0;
        got += std::fread(buf + got, 1, n - got, in);
        if (!(std::ferror(in) && errno == EINTR)) break;
        std::clearerr(in);  // (the end of the input was not reached)
    }
    return got;
}

// Reads a stream in chunks, parsing the lines as they come.
bool read_streaming(std::FILE *in, const char *name, const ReadOptions &options, Sample *sample,
                    std::string *error) {
    LineReader reader(options, sample, true);
    std::vector<char> buf(kChunk);
    std::size_t have = 0;  // bytes of an unfinished line at the front of buf
    bool ok = true;
    while (ok) {
        if (have == buf.size()) buf.resize(buf.size() * 2);  // a line longer than the buffer
        const std::size_t got = read_on(in, buf.data() + have, buf.size() - have);
        const std::size_t end = have + got;
        std::size_t start = 0;
        if (got == 0) {
            if (std::ferror(in)) {
                *error = read_error(name);
                return false;
            }
            if (end > 0) ok = reader.line(std::string_view(buf.data(), end));  // no final newline
            break;
        }
        for (std::size_t i = have; ok && i < end;) {
            const void *nl = std::memchr(buf.data() + i, '\n', end - i);
            if (nl == nullptr) break;
            const std::size_t pos = static_cast<std::size_t>(static_cast<const char *>(nl) - buf.data());
            ok = reader.line(std::string_view(buf.data() + start, pos - start));
            start = pos + 1;
            i = start;
        }
        have = end - start;
        if (have > 0 && start > 0) std::memmove(buf.data(), buf.data() + start, have);
    }
    if (!ok) *error = line_error(name, reader.lineno(), reader.what());
    return ok;
}

// Reads a pipe (or any stream of unknown size) in blocks of whole lines
// while threads parse the blocks read before: the head of the input (up to
// the first line with content, where the byte order mark and the header
// are) is parsed as it comes, every later block by a thread of its own, at
// most kMaxThreads at once, into a part of the sample joined in the order of
// the input.  The blocks' buffers are reused, so that the memory read into
// is touched once.
//
// The values of a regular file are reserved from the size of the file and
// the values per byte of the blocks read so far, so that the sample grows
// in one or two steps instead of by doubling (whose copies would hold
// twice the values at once); `size` is 0 where the size is unknown.
bool read_pipelined(std::FILE *in, const char *name, const ReadOptions &options, off_t size, Sample *sample,
                    std::string *error) {
    struct Block {
        std::vector<char> buf;
        Sample part;
        std::unique_ptr<LineReader> reader;
        std::thread worker;
        std::size_t bytes = 0;
        bool ok = true;
    };
    std::size_t joined_bytes = 0;  // of the text after the head
    const unsigned threads = std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
    std::vector<Block> blocks(threads);
    LineReader head(options, sample, true);
    long lineno = 0;  // lines of the blocks joined so far, after the head's
    bool ok = true;
    // Waits for block k and joins its part to the sample.
    auto join = [&](Block &blk) {
        if (!blk.worker.joinable()) return;
        blk.worker.join();
        if (ok && !blk.ok) {
            *error = line_error(name, head.lineno() + lineno + blk.reader->lineno(), blk.reader->what());
            ok = false;
        }
        if (ok) {
            lineno += blk.reader->lineno();
            std::vector<double> &values = sample->values;
            const std::size_t need = values.size() + blk.part.values.size();
            joined_bytes += blk.bytes;
            if (size > 0 && need > values.capacity()) {
                const double per_byte = static_cast<double>(need) / static_cast<double>(joined_bytes);
                const double rest = std::max(0.0, static_cast<double>(size) - static_cast<double>(joined_bytes));
                values.reserve(need + static_cast<std::size_t>(1.02 * per_byte * rest) + 1024);
            }
            values.insert(values.end(), blk.part.values.begin(), blk.part.values.end());
            sample->dropped += blk.part.dropped;
            sample->missing += blk.part.missing;
            blk.part = Sample();
        }
    };
    std::vector<char> carry;  // an unfinished last line, for the next block
    unsigned next = 0;
    bool eof = false;
    while (ok && !eof) {
        Block &blk = blocks[next];
        join(blk);
        if (!ok) break;
        next = (next + 1) % threads;
        std::vector<char> &buf = blk.buf;
        buf.resize(std::max(kBlock, 2 * carry.size()));
        if (!carry.empty()) std::memcpy(buf.data(), carry.data(), carry.size());
        std::size_t have = carry.size();
        while (have < buf.size()) {
            const std::size_t got = read_on(in, buf.data() + have, buf.size() - have);
            if (got == 0) {
                if (std::ferror(in)) {
                    ok = false;
                    *error = read_error(name);
                }
                eof = true;
                break;
            }
            have += got;
        }
        if (!ok) break;
        // The block ends after its last newline (at the end of the input,
        // with its last line).
        std::size_t end = have;
        if (!eof) {
            while (end > 0 && buf[end - 1] != '\n') --end;
            if (end == 0) {  // one line longer than the block: read on
                carry.assign(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(have));
                continue;
            }
        }
        carry.assign(buf.begin() + static_cast<std::ptrdiff_t>(end), buf.begin() + static_cast<std::ptrdiff_t>(have));
        std::string_view text(buf.data(), end);
        while (!text.empty() && !head.seen_content()) {
            const std::size_t nl = text.find('\n');
            if (!head.line(text.substr(0, nl))) {
                *error = line_error(name, head.lineno(), head.what());
                ok = false;
                break;
            }
            text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        }
        if (!ok || text.empty()) continue;
        blk.part = Sample();
        blk.part.values.reserve(text.size() / 16);
        blk.bytes = text.size();
        blk.reader = std::make_unique<LineReader>(head, &blk.part);
        blk.worker = std::thread([&blk, text] { blk.ok = blk.reader->lines(text); });
    }
    // Every block still running is waited for, in the order of the input.
    for (unsigned k = 0; k < threads; ++k) join(blocks[(next + k) % threads]);
    return ok;
}

}  // namespace

bool read_sample(std::FILE *in, const char *name, const ReadOptions &options, Sample *sample, std::string *error) {
    *sample = Sample();
    struct stat st;
    const bool known = fstat(fileno(in), &st) == 0;
    bool ok;
    if (known && S_ISREG(st.st_mode))
        ok = st.st_size >= kParallelBytes ? read_pipelined(in, name, options, st.st_size, sample, error)
                                          : read_streaming(in, name, options, sample, error);
    else
        ok = read_pipelined(in, name, options, 0, sample, error);
    if (!ok) return false;
    if (sample->values.size() > static_cast<std::size_t>(INT_MAX)) {
        *error = std::string(name) + ": too many values (at most " + std::to_string(INT_MAX) + ")";
        return false;
    }
    if (sample->values.empty()) {
        *error = std::string(name) + ": no numbers in the sample";
        std::string skipped;
        if (sample->missing > 0)
            skipped = std::to_string(sample->missing) + (sample->missing == 1 ? " missing value" : " missing values");
        if (sample->dropped > 0)
            skipped += (skipped.empty() ? "" : ", ") + std::to_string(sample->dropped) +
                       (sample->dropped == 1 ? " non-finite value" : " non-finite values");
        if (!skipped.empty()) *error += " (" + skipped + " skipped)";
        return false;
    }
    return true;
}

}  // namespace vfit
