#include "sample_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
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
// Regular files from this size on are read whole; texts from this size on are
// parsed by kMaxThreads threads, each taking a run of whole lines.
constexpr off_t kParallelBytes = 8 << 20;
constexpr unsigned kMaxThreads = 4;
// Pipes are read in blocks of this size (or of the longest line).
constexpr std::size_t kBlock = 4 << 20;

bool is_blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f'; }



std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Splits a line (comment removed) into its fields: commas and semicolons
// separate fields that may be empty, runs of white space separate the others.
void split_fields(std::string_view line, std::vector<std::string_view> *fields) {
    fields->clear();
    std::size_t start = 0;
    while (true) {
        std::size_t end = start;
        while (end < line.size() && line[end] != ',' && line[end] != ';') ++end;
        std::string_view piece = trim(line.substr(start, end - start));
        if (piece.empty()) {
            fields->push_back(piece);
        } else {
            std::size_t i = 0;
            while (i < piece.size()) {
                std::size_t j = i;
                while (j < piece.size() && !is_blank(piece[j])) ++j;
                fields->push_back(piece.substr(i, j - i));
                while (j < piece.size() && is_blank(piece[j])) ++j;
                i = j;
            }
        }
        if (end >= line.size()) break;
        start = end + 1;
    }
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

bool comma_between_digits(std::string_view s) {
    for (std::size_t i = 1; i + 1 < s.size(); ++i)
        if (s[i] == ',' && is_digit(s[i - 1]) && is_digit(s[i + 1])) return true;
    return false;
}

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

    // Takes one line without its line end; false on bad input.
    bool line(std::string_view text) {
        ++lineno_;
        if (at_start_ && lineno_ == 1 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        std::string_view content = trim(text);
        if (content.empty()) return true;
        double v = 0.0;
        // Most lines are one plain value, which is then the first field and
        // can be no header: the number is all there is to read.
        if (options_.column <= 1 && parse_value(content, &v) == Parsed::kNumber) {
            seen_content_ = true;
            sample_->values.push_back(v);
            return true;
        }
        content = trim(content.substr(0, content.find('#')));
        if (content.empty()) return true;
        split_fields(content, &fields_);
        if (!seen_content_) {
            seen_content_ = true;
            if (is_header()) {
                sample_->has_header = true;
                sample_->header = std::string(trim(text));
                return true;
            }
        }
        // A file of semicolon-separated fields with decimal commas ("1;2,5")
        // reads 2 and 5: the lines that look so are counted for a warning.
        if (content.find(';') != std::string_view::npos && comma_between_digits(content))
            ++sample_->decimal_comma_lines;
        std::string_view field;
        if (options_.column == 0) {
            if (fields_.size() > 1)
                return fail(std::to_string(fields_.size()) +
                            " fields on the line, expected one value (choose a field with --column N" +
                            (comma_between_digits(content) ? "; commas separate values, decimals take a point)"
                                                           : ")"));
            field = fields_[0];
        } else {
            if (fields_.size() < static_cast<std::size_t>(options_.column))
                return fail(std::to_string(fields_.size()) + (fields_.size() == 1 ? " field" : " fields") +
                            " on the line, no field " + std::to_string(options_.column));
            field = fields_[static_cast<std::size_t>(options_.column) - 1];
            if (field.empty()) return fail("field " + std::to_string(options_.column) + " is empty");
        }
        switch (parse_value(field, &v)) {
        case Parsed::kNumber:
            break;
        case Parsed::kNotANumber:
            return fail("not a number: " + quoted(field));
        case Parsed::kTooSmall:
            return fail("too close to 0 for a double: " + quoted(field));
        case Parsed::kNonFinite:
            if (options_.drop_nonfinite) {
                ++sample_->dropped;
                return true;
            }
            return fail("not a finite number: " + quoted(field) + " (--drop-nonfinite skips such values)");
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

private:
    bool is_header() const {
        for (std::string_view f : fields_) {
            double v;
            if (!f.empty() && parse_value(f, &v) != Parsed::kNotANumber) return false;
        }
        return true;
    }

    bool fail(std::string what) {
        what_ = std::move(what);
        return false;
    }

    const ReadOptions &options_;
    Sample *sample_;
    bool at_start_;
    bool seen_content_;
    long lineno_ = 0;
    std::string what_;
    std::vector<std::string_view> fields_;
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

// Parses a whole text: the lines up to the first with content (the byte
// order mark and the header are there) first, the rest in runs of whole
// lines by threads of their own, joined in the text's order.
bool parse_text(std::string_view text, const char *name, const ReadOptions &options, Sample *sample,
                std::string *error);

// Reads a regular file whole, by threads of their own, and parses it.
bool read_parallel(std::FILE *in, const char *name, const ReadOptions &options, off_t size, Sample *sample,
                   std::string *error) {
    // The file from the descriptor's offset on (standard input may have been
    // read from before the tool started), copied in kMaxThreads slices at
    // once into a buffer left uninitialised so that each page is touched
    // once; then whatever was appended since fstat.
    const int fd = fileno(in);
    const off_t start = lseek(fd, 0, SEEK_CUR);
    if (start < 0) return read_streaming(in, name, options, sample, error);
    std::size_t capacity = static_cast<std::size_t>(std::max<off_t>(size - start, 0)) + 1;
    std::unique_ptr<char[]> data(new char[capacity]);
    // Reads [from, to) of the file's part; returns the bytes read (fewer at the
    // end of the file) or -1 with errno kept in *err.
    auto read_range = [&](std::size_t from, std::size_t to, int *err) -> long {
        std::size_t at = from;
        while (at < to) {
            const ssize_t got = pread(fd, data.get() + at, to - at, start + static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                *err = errno;
                return -1;
            }
            if (got == 0) break;
            at += static_cast<std::size_t>(got);
        }
        return static_cast<long>(at - from);
    };
    const unsigned threads = std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
    const std::size_t want = capacity - 1;
    auto slice_end = [&](unsigned k) { return k + 1 == threads ? want : want / threads * (k + 1); };
    std::vector<long> got(threads, 0);
    std::vector<int> errs(threads, 0);
    {
        std::vector<std::thread> pool;
        auto read_slice = [&](unsigned k) { got[k] = read_range(want / threads * k, slice_end(k), &errs[k]); };
        for (unsigned k = 1; k < threads; ++k) pool.emplace_back(read_slice, k);
        read_slice(0);
        for (std::thread &t : pool) t.join();
    }
    std::size_t have = 0;
    for (unsigned k = 0; k < threads; ++k) {
        if (got[k] < 0) {
            errno = errs[k];
            *error = read_error(name);
            return false;
        }
        have += static_cast<std::size_t>(got[k]);
        if (have < slice_end(k)) break;  // the file was cut short: what follows the gap is not the file
    }
    while (true) {  // the file grew
        if (have == capacity) {
            std::unique_ptr<char[]> more(new char[2 * capacity]);
            std::memcpy(more.get(), data.get(), have);
            data = std::move(more);
            capacity *= 2;
        }
        int err = 0;
        const long more = read_range(have, capacity, &err);
        if (more < 0) {
            errno = err;
            *error = read_error(name);
            return false;
        }
        have += static_cast<std::size_t>(more);
        if (have < capacity) break;
    }
    return parse_text(std::string_view(data.get(), have), name, options, sample, error);
}

// Reads a pipe (or any stream of unknown size) in blocks of whole lines
// while threads parse the blocks read before: the head of the input (up to
// the first line with content, where the byte order mark and the header
// are) is parsed as it comes, every later block by a thread of its own, at
// most kMaxThreads at once, into a part of the sample joined in the order of
// the input.  The blocks' buffers are reused, so that the memory read into
// is touched once.
bool read_pipelined(std::FILE *in, const char *name, const ReadOptions &options, Sample *sample,
                    std::string *error) {
    struct Block {
        std::vector<char> buf;
        Sample part;
        std::unique_ptr<LineReader> reader;
        std::thread worker;
        bool ok = true;
    };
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
            sample->values.insert(sample->values.end(), blk.part.values.begin(), blk.part.values.end());
            sample->dropped += blk.part.dropped;
            sample->decimal_comma_lines += blk.part.decimal_comma_lines;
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
        blk.reader = std::make_unique<LineReader>(options, &blk.part, false);
        blk.worker = std::thread([&blk, text] { blk.ok = blk.reader->lines(text); });
    }
    // Every block still running is waited for, in the order of the input.
    for (unsigned k = 0; k < threads; ++k) join(blocks[(next + k) % threads]);
    return ok;
}

bool parse_text(std::string_view text, const char *name, const ReadOptions &options, Sample *sample,
                std::string *error) {
    const unsigned threads = text.size() < static_cast<std::size_t>(kParallelBytes)
                                 ? 1u
                                 : std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
    LineReader head(options, sample, true);
    std::size_t pos = 0;
    while (pos < text.size() && !head.seen_content()) {
        const std::size_t nl = text.find('\n', pos);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        if (!head.line(text.substr(pos, end - pos))) {
            *error = line_error(name, head.lineno(), head.what());
            return false;
        }
        pos = end + 1;
    }
    if (pos >= text.size()) return true;

    std::vector<std::size_t> bounds(threads + 1, text.size());
    bounds[0] = pos;
    for (unsigned k = 1; k < threads; ++k) {
        std::size_t b = std::max(bounds[k - 1], pos + (text.size() - pos) / threads * k);
        const std::size_t nl = b == 0 ? 0 : text.find('\n', b - 1);  // the run starts after a newline
        bounds[k] = nl == std::string_view::npos ? text.size() : std::max(bounds[k - 1], nl + 1);
    }
    std::vector<Sample> parts(threads);
    std::vector<LineReader> readers;
    readers.reserve(threads);
    for (unsigned k = 0; k < threads; ++k) readers.emplace_back(options, &parts[k], false);
    std::vector<char> ok(threads, 0);
    // The first run's values become the sample's, with room reserved for
    // all runs (reserved pages that stay unused are never touched).
    parts[0].values.swap(sample->values);
    parts[0].values.reserve(parts[0].values.size() + (text.size() - pos) / 16 + 1);
    auto run = [&](unsigned k) {
        const std::string_view run_text = text.substr(bounds[k], bounds[k + 1] - bounds[k]);
        if (k > 0) parts[k].values.reserve(run_text.size() / 16);
        ok[k] = readers[k].lines(run_text);
    };
    std::vector<std::thread> pool;
    for (unsigned k = 1; k < threads; ++k) pool.emplace_back(run, k);
    run(0);
    for (std::thread &t : pool) t.join();

    long lineno = head.lineno();
    std::size_t total = 0;
    for (unsigned k = 0; k < threads; ++k) total += parts[k].values.size();
    parts[0].values.reserve(total);
    for (unsigned k = 0; k < threads; ++k) {
        if (!ok[k]) {
            *error = line_error(name, lineno + readers[k].lineno(), readers[k].what());
            return false;
        }
        lineno += readers[k].lineno();
        if (k > 0) parts[0].values.insert(parts[0].values.end(), parts[k].values.begin(), parts[k].values.end());
        sample->dropped += parts[k].dropped;
        sample->decimal_comma_lines += parts[k].decimal_comma_lines;
    }
    sample->values.swap(parts[0].values);
    return true;
}

}  // namespace

bool read_sample(std::FILE *in, const char *name, const ReadOptions &options, Sample *sample, std::string *error) {
    *sample = Sample();
    struct stat st;
    const bool known = fstat(fileno(in), &st) == 0;
    bool ok;
    if (known && S_ISREG(st.st_mode))
        ok = st.st_size >= kParallelBytes ? read_parallel(in, name, options, st.st_size, sample, error)
                                          : read_streaming(in, name, options, sample, error);
    else
        ok = read_pipelined(in, name, options, sample, error);
    if (!ok) return false;
    if (sample->values.size() > static_cast<std::size_t>(INT_MAX)) {
        *error = std::string(name) + ": too many values (at most " + std::to_string(INT_MAX) + ")";
        return false;
    }
    if (sample->values.empty()) {
        *error = std::string(name) + ": no numbers in the sample";
        if (sample->dropped > 0) *error += " (" + std::to_string(sample->dropped) + " non-finite values skipped)";
        return false;
    }
    return true;
}

}  // namespace vfit
