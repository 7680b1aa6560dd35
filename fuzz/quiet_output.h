// Included once by a harness whose calls print tables, series or notices on
// the standard output, which nothing looks at: it sends that stream to
// /dev/null before the first input.  The fuzzer's reports go to the standard
// error stream.
#ifndef VELMORA_FUZZ_QUIET_OUTPUT_H
#define VELMORA_FUZZ_QUIET_OUTPUT_H

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

#endif
