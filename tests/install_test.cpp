// The installed library: `cmake --install` into a fresh prefix, then clients
// built against that copy alone, through pkg-config and through find_package.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Both macros must expand to string literals. The source tree supplies the sample and the
// example's Makefile; the binary tree is what `cmake --install` copies from, and since that
// command does not build, the tree must be built beforehand.
const std::string kSourceDir = VELMORA_SOURCE_DIR;
const std::string kBinaryDir = VELMORA_BINARY_DIR;

// Clients of an AddressSanitizer build of the library are built with it too,
// or they cannot load the library.
#if defined(__SANITIZE_ADDRESS__)
const std::string kClientFlags = "-fsanitize=address";
#else
const std::string kClientFlags = "";
#endif

// Makes one shell word of s, whatever spaces or metacharacters it holds. Inside single quotes only
// the quote itself is special, so it closes the string, adds an escaped quote and reopens: it's
// becomes 'it'\''s'.
std::string quote(const std::string &s) {
    std::string q = "'";
    for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

// A file that cannot be opened gives an empty string, not an error, so a lost log or cache shows
// up as a failed search in the caller.
std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Install : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "velmora-install-test-XXXXXX").string();
        // mkdtemp overwrites the X's in place, hence the writable string. On failure the assertion
        // leaves SetUp with tmp_ still empty, which TearDown checks before removing anything.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        tmp_ = templ;
        prefix_ = tmp_ / "prefix";
    }
    void TearDown() override {
        // The error_code overload reports a failed removal without throwing, so cleaning up does
        // not fail the test.
        std::error_code ec;
        if (!tmp_.empty()) fs::remove_all(tmp_, ec);
    }

    // Runs a shell command; returns its exit status, its output (both
    // streams) in *output.
    int sh(const std::string &command, std::string *output) const {
        const fs::path log = tmp_ / "command.log";
        // The braces make the redirection cover the whole command; without them `a && b` would log
        // only b. Each run truncates the log. A shell that could not start or died by a signal
        // gives -1, which fails the callers' comparison with 0.
        int ws = std::system(("{ " + command + " ; } >" + quote(log.string()) + " 2>&1").c_str());
        *output = slurp(log);
        return ws != -1 && WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    }

    fs::path tmp_, prefix_;
};

TEST_F(Install, InstalledCopyServesPkgConfigAndCMakeClients) {
    std::string out;
    ASSERT_EQ(sh("cmake --install " + quote(kBinaryDir) + " --prefix " + quote(prefix_.string()), &out), 0) << out;
    for (const char *file : {"lib/libvelmora.so", "include/velmora.h", "lib/pkgconfig/velmora.pc",
                             "lib/cmake/velmora/velmoraConfig.cmake", "bin/velmora-fit"})
        EXPECT_TRUE(fs::exists(prefix_ / file)) << file << " is not installed";

    const std::string sample = kSourceDir + "/examples/sample_gamma.txt";
    double sum = 0.0;
    int n = 0;
    {
        std::ifstream in(sample);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#') sum += std::strtod(line.c_str(), nullptr), ++n;
    }
    // Guards the division below and catches a sample that could not be read.
    ASSERT_GT(n, 0);
    const double mean = sum / n;

    // pkg-config finds the installed copy, not some other one.
    const std::string pc_env = "PKG_CONFIG_PATH=" + quote((prefix_ / "lib/pkgconfig").string());
    // Placed before the command, PKG_CONFIG_PATH is an environment variable, searched ahead of
    // pkg-config's default directories.
    ASSERT_EQ(sh(pc_env + " pkg-config --cflags --libs velmora", &out), 0) << out;
    EXPECT_NE(out.find(prefix_.string()), std::string::npos) << "pkg-config points elsewhere: " << out;

    // The C example, built by its Makefile through pkg-config, fits the sample.
    const fs::path example_dir = tmp_ / "example";
    fs::create_directories(example_dir);
    // With -C make works in the temporary directory, while -f and SRCDIR point back at the
    // sources. Here the PKG_CONFIG_PATH assignment follows `make`, so it is a make variable, which
    // make also exports to its recipes.
    const std::string make = "make -s -C " + quote(example_dir.string()) + " -f " +
                             quote(kSourceDir + "/examples/Makefile") + " SRCDIR=" +
                             quote(kSourceDir + "/examples") + " " + pc_env +
                             " CFLAGS=" + quote("-std=c99 -O2 -Wall -Wextra " + kClientFlags);
    ASSERT_EQ(sh(make, &out), 0) << out;
    ASSERT_EQ(sh(quote((example_dir / "fit_example").string()) + " " + quote(sample), &out), 0) << out;
    const std::size_t at = out.find("b = ");
    // Must precede the strtod below, where npos would send the pointer outside the text. The
    // number starts 4 characters after the match: in `b = 2.5` strtod reads from the 2.
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_NEAR(std::strtod(out.c_str() + at + 4, nullptr), mean, 1e-9 * mean) << out;

    // A CMake project finds the package and links the imported target.
    const fs::path project = tmp_ / "consumer";
    fs::create_directories(project);
    // Each unnamed stream is destroyed at the end of its statement, which flushes and closes the
    // file before cmake reads it.
    std::ofstream(project / "CMakeLists.txt") << "cmake_minimum_required(VERSION 3.16)\n"
                                                 "project(consumer LANGUAGES C)\n"
                                                 "find_package(velmora 0.1 REQUIRED)\n"
                                                 "add_executable(consumer main.c)\n"
                                                 "target_link_libraries(consumer PRIVATE velmora::velmora)\n";
    // The ten values sum to 55, so b must be 5.5. The newline printed before b= lets the search
    // below match a whole line.
    std::ofstream(project / "main.c") << "#include <stdio.h>\n"
                                         "#include <velmora.h>\n"
                                         "int main(void) {\n"
                                         "    const double data[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};\n"
                                         "    double b = 0, c = 0, logL = 0;\n"
                                         "    exp_fit(data, 10, &b, &c, &logL);\n"
                                         "    printf(\"\\nb=%g\\n\", b);\n"
                                         "    return 0;\n"
                                         "}\n";
    const fs::path build = project / "build";
    ASSERT_EQ(sh("cmake -S " + quote(project.string()) + " -B " + quote(build.string()) +
                     " -DCMAKE_PREFIX_PATH=" + quote(prefix_.string()) +
                     " -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_C_FLAGS=" + quote(kClientFlags) +
                     " && cmake --build " + quote(build.string()),
                 &out),
              0)
        << out;
    // find_package records the directory of the config file it chose in the cache variable
    // velmora_DIR.
    EXPECT_NE(slurp(build / "CMakeCache.txt").find("velmora_DIR:PATH=" + (prefix_ / "lib/cmake/velmora").string()),
              std::string::npos)
        << "find_package found another copy";
    ASSERT_EQ(sh(quote((build / "consumer").string()), &out), 0) << out;
    EXPECT_NE(out.find("\nb=5.5\n"), std::string::npos) << out;

    // The installed tool runs from its new place.
    ASSERT_EQ(sh(quote((prefix_ / "bin/velmora-fit").string()) + " --family exp " + quote(sample), &out), 0)
        << out;
    EXPECT_NE(out.find("exp "), std::string::npos) << out;
}

}  // namespace
