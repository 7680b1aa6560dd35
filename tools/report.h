// Writing the fits: an aligned table, CSV or JSON, with the same fields.
#ifndef VELMORA_FIT_REPORT_H
#define VELMORA_FIT_REPORT_H

#include <cstdio>
#include <vector>

#include "fitting.h"
#include "sample_reader.h"

namespace vfit {

enum class Format { kTable, kCsv, kJson };

struct SampleInfo {
    const char *name;  // the file, or "<stdin>"
    const Sample *sample;
    SampleSummary summary;
};

void write_table(std::FILE *out, const SampleInfo &info, const std::vector<FitRow> &rows);
void write_csv(std::FILE *out, const SampleInfo &info, const std::vector<FitRow> &rows);
void write_json(std::FILE *out, const SampleInfo &info, const std::vector<FitRow> &rows);

}  // namespace vfit

#endif
