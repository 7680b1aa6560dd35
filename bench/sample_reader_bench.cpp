// velmora-fit's reading of a sample: 10^7 values, one a line, written with
// %.17g as a program would save them, read from a file as the tool does.
#include <benchmark/benchmark.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sample_reader.h"

namespace {

// The sample file, written once per run and removed at exit.
const std::string &sample_file(long n) {
    static std::string path;
    if (!path.empty()) return path;
    char templ[] = "/tmp/velmora-reader-bench-XXXXXX";
    int fd = mkstemp(templ);
    if (fd < 0) std::abort();
    FILE *out = fdopen(fd, "w");
    gsl_rng *r = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(r, 20261220);
    std::fprintf(out, "value\n");
    for (long i = 0; i < n; ++i) std::fprintf(out, "%.17g\n", gsl_ran_gamma(r, 2.5, 1.5));
    gsl_rng_free(r);
    std::fclose(out);
    path = templ;
    std::atexit([] { unlink(path.c_str()); });
    return path;
}

void BM_ReadSample(benchmark::State &state) {
    const long n = state.range(0);
    const std::string &path = sample_file(n);
    for (auto _ : state) {
        FILE *in = std::fopen(path.c_str(), "r");
        vfit::Sample sample;
        std::string error;
        if (!vfit::read_sample(in, path.c_str(), vfit::ReadOptions(), &sample, &error)) state.SkipWithError(error.c_str());
        std::fclose(in);
        benchmark::DoNotOptimize(sample.values.data());
        if (static_cast<long>(sample.values.size()) != n) state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadSample)->Arg(10000000)->Unit(benchmark::kMillisecond);

}  // namespace
