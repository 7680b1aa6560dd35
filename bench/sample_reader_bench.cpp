// velmora-fit's reading of a sample: 10^7 values, one a line, written with
// %.17g as a program would save them, read from a file as the tool does;
// and the same values as the second of two quoted CSV fields, which takes
// the reader's general path.  The counter peak_MB is the largest resident
// memory while reading, beside the 80 MB of the values themselves.
#include <benchmark/benchmark.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "sample_reader.h"

namespace {

// The sample files, written once per run and removed at exit: plain
// values, or quoted CSV records ("id",value).
const std::string &sample_file(long n, bool csv) {
    static std::string paths[2];
    std::string &path = paths[csv];
    if (!path.empty()) return path;
    char templ[] = "/tmp/velmora-reader-bench-XXXXXX";
    int fd = mkstemp(templ);
    if (fd < 0) std::abort();
    FILE *out = fdopen(fd, "w");
    gsl_rng *r = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(r, 20261220);
    std::fprintf(out, csv ? "\"id\",\"value\"\n" : "value\n");
    for (long i = 0; i < n; ++i) {
        const double v = gsl_ran_gamma(r, 2.5, 1.5);
        if (csv)
            std::fprintf(out, "\"%ld\",%.17g\n", i % 100, v);
        else
            std::fprintf(out, "%.17g\n", v);
    }
    gsl_rng_free(r);
    std::fclose(out);
    path = templ;
    std::atexit([] {
        for (const std::string &p : paths)
            if (!p.empty()) unlink(p.c_str());
    });
    return path;
}

// The process's peak resident memory in MB since the last reset_peak().
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peak_mb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024;
    return 0.0;
}

void read_file(benchmark::State &state, bool csv) {
    const long n = state.range(0);
    const std::string &path = sample_file(n, csv);
    vfit::ReadOptions options;
    options.column = csv ? 2 : 0;
    double peak = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_peak();
        const double before = peak_mb();
        state.ResumeTiming();
        FILE *in = std::fopen(path.c_str(), "r");
        vfit::Sample sample;
        std::string error;
        if (!vfit::read_sample(in, path.c_str(), options, &sample, &error)) state.SkipWithError(error.c_str());
        std::fclose(in);
        benchmark::DoNotOptimize(sample.values.data());
        state.PauseTiming();
        peak = std::max(peak, peak_mb() - before);
        state.ResumeTiming();
        if (static_cast<long>(sample.values.size()) != n) state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["peak_MB"] = peak;
}

void BM_ReadSample(benchmark::State &state) { read_file(state, false); }
void BM_ReadQuotedCsv(benchmark::State &state) { read_file(state, true); }
BENCHMARK(BM_ReadSample)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadQuotedCsv)->Arg(10000000)->Unit(benchmark::kMillisecond);

}  // namespace
