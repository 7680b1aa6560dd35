#include "sample_reader.h"

#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace vfit {

namespace {

constexpr std::size_t kChunk = 1 << 20;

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

std::string where(const char *name, long lineno) { return std::string(name) + ":" + std::to_string(lineno) + ": "; }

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

// The state of one reading, fed line by line.
class LineReader {
public:
    LineReader(const char *name, const ReadOptions &options, Sample *sample, std::string *error)
        : name_(name), options_(options), sample_(sample), error_(error) {}

    // Takes one line without its line end; false on bad input.
    bool line(std::string_view text) {
        ++lineno_;
        if (lineno_ == 1 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        std::string_view content = trim(text);
        if (content.empty()) return true;
        double v = 0.0;
        // Most lines are one plain value, which is then the first field and
        // can be no header: the number is all there is to read.
        if (options_.column <= 1 && parse_value(content, &v) == Parsed::kNumber) {
            seen_content_ = true;
            return store(v);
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
        std::string_view field;
        if (options_.column == 0) {
            if (fields_.size() > 1)
                return fail(std::to_string(fields_.size()) +
                            " fields on the line, expected one value (choose a field with --column N)");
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
        return store(v);
    }

private:
    bool store(double v) {
        if (sample_->values.size() >= static_cast<std::size_t>(INT_MAX))
            return fail("too many values (at most " + std::to_string(INT_MAX) + ")");
        sample_->values.push_back(v);
        return true;
    }

    bool is_header() const {
        for (std::string_view f : fields_) {
            double v;
            if (!f.empty() && parse_value(f, &v) != Parsed::kNotANumber) return false;
        }
        return true;
    }

    bool fail(const std::string &what) {
        *error_ = where(name_, lineno_) + what;
        return false;
    }

    const char *name_;
    const ReadOptions &options_;
    Sample *sample_;
    std::string *error_;
    long lineno_ = 0;
    bool seen_content_ = false;
    std::vector<std::string_view> fields_;
};

}  // namespace

bool read_sample(std::FILE *in, const char *name, const ReadOptions &options, Sample *sample, std::string *error) {
    *sample = Sample();
    LineReader reader(name, options, sample, error);
    std::vector<char> buf(kChunk);
    std::size_t have = 0;  // bytes of an unfinished line at the front of buf
    bool ok = true;
    while (ok) {
        if (have == buf.size()) buf.resize(buf.size() * 2);  // a line longer than the buffer
        const std::size_t got = std::fread(buf.data() + have, 1, buf.size() - have, in);
        const std::size_t end = have + got;
        std::size_t start = 0;
        if (got == 0) {
            if (std::ferror(in)) {
                *error = std::string(name) + ": read error: " + std::strerror(errno ? errno : EIO);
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
    if (!ok) return false;
    if (sample->values.empty()) {
        *error = std::string(name) + ": no numbers in the sample";
        if (sample->dropped > 0) *error += " (" + std::to_string(sample->dropped) + " non-finite values skipped)";
        return false;
    }
    return true;
}

}  // namespace vfit
