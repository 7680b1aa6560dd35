// Reading a sample: one value a line, or one chosen field of every line.
#ifndef VELMORA_FIT_SAMPLE_READER_H
#define VELMORA_FIT_SAMPLE_READER_H

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vfit {

struct ReadOptions {
    int column = 0;               // 1-based field of every line; 0: every line holds one field
    std::string column_name;      // the field the header names so (column is then found there)
    bool drop_nonfinite = false;  // skip inf and overflowing values instead of stopping
    bool strict = false;          // a missing value is an error instead of being skipped
    bool decimal_comma = false;   // "80,2" is 80.2; fields are separated by semicolons and blanks
};

struct Sample {
    std::vector<double> values;
    bool has_header = false;
    std::string header;  // the skipped first line, as it was (without its line end)
    long dropped = 0;    // values skipped by drop_nonfinite
    long missing = 0;    // empty fields and missing markers skipped
    int column = 0;      // the field read (0: the one field of every line)
    std::string column_name;  // the header's name of the field read; "" without a header
};

// Reads the sample from `in`, named `name` in messages.  Lines are split into
// fields at commas and semicolons (each one separates two fields, which may be
// empty; a separator that ends the line opens no field) and at runs of white
// space.  A field in double quotes may hold separators, blanks and doubled
// quotes ("Little Rock" is one field, "1.5" the number 1.5).  "#" outside
// quotes starts a comment that runs to the end of the line, blank lines are
// skipped, a UTF-8 byte order mark at the start is ignored and a first line
// without a number is taken as a header.  Empty fields and the markers NA,
// N/A, NaN, null and "." (any case) are missing values: counted and skipped,
// or an error when options.strict.  With options.decimal_comma the comma is
// the decimal mark and no separator; without it, a comma between digits in
// a line of semicolon-separated fields is an error that says so.  On bad
// input sets *error to one message (without the program name) and returns
// false.
// A token as a message quotes it: control characters and bytes outside ASCII
// escaped, long tokens cut short.
std::string quoted(std::string_view token);

bool read_sample(std::FILE *in, const char *name, const ReadOptions &options, Sample *sample, std::string *error);


}  // namespace vfit

#endif
