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
    InferenceOptions inference;  // how the EDF p-values were found
    double ci_level = 0.0;       // Wald intervals at this level in JSON; 0: none
};

void write_table(std::FILE *out, const SampleInfo &info, const std::vector<FitRow> &rows);
void write_csv(std::FILE *out, const SampleInfo &info, const std::vector<FitRow> &rows);
void write_json(std::FILE *out, const SampleInfo &info, const std::vector<FitRow> &rows);

}  // namespace vfit

#endif
