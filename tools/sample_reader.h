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
    bool drop_nonfinite = false;  // skip nan, inf and overflowing values instead of stopping
};

struct Sample {
    std::vector<double> values;
    bool has_header = false;
    std::string header;  // the skipped first line, as it was (without its line end)
    long dropped = 0;    // values skipped by drop_nonfinite
    long decimal_comma_lines = 0;  // lines with semicolons and a comma between digits ("1;2,5")
};

// Reads the sample from `in`, named `name` in messages.  Lines are split into
// fields at commas and semicolons (each one separates two fields, which may be
// empty) and at runs of white space; "#" starts a comment that runs to the end
// of the line, blank lines are skipped, a UTF-8 byte order mark at the start
// is ignored and a first line without a number is taken as a header.  On bad
// input sets *error to one message (without the program name) and returns
// false.
// A token as a message quotes it: control characters and bytes outside ASCII
// escaped, long tokens cut short.
std::string quoted(std::string_view token);

bool read_sample(std::FILE *in, const char *name, const ReadOptions &options, Sample *sample, std::string *error);

}  // namespace vfit

#endif
