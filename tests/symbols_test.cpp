// The shared library exports the plain C names of its interface and nothing
// else of its own: no C++-mangled symbol and none of the internal routines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> dynamic_symbols() {
    std::set<std::string> names;
    std::string cmd = std::string("nm -D --defined-only '") + VELMORA_LIBRARY_FILE + "'";
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) return names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        char addr[64], type[8], name[400];
        if (std::sscanf(line, "%63s %7s %399s", addr, type, name) == 3) names.insert(name);
    }
    pclose(p);
    return names;
}

// The functions the public header declares.
std::set<std::string> declared_functions() {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/libvelmora/velmora.h");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    std::set<std::string> names;
    std::regex decl("VELMORA_API\\s+[A-Za-z_]+(?:\\s+|\\s*\\*+\\s*)([A-Za-z_][A-Za-z0-9_]*)\\s*\\(");
    for (std::sregex_iterator it(s.begin(), s.end(), decl), end; it != end; ++it) names.insert((*it)[1]);
    return names;
}

}  // namespace

TEST(Symbols, ExportsExactlyTheDeclaredInterface) {
    std::set<std::string> names = dynamic_symbols();
    std::set<std::string> declared = declared_functions();
    ASSERT_FALSE(names.empty());
    ASSERT_GT(declared.size(), 20u);
    for (const std::string &api : declared) EXPECT_EQ(names.count(api), 1u) << api << " is not exported";
    for (const std::string &n : names) {
        EXPECT_NE(n.rfind("_Z", 0), 0u) << "C++ symbol exported: " << n;
        EXPECT_EQ(declared.count(n), 1u) << n << " is exported but not declared in velmora.h";
    }
    for (const char *internal : {"mysquare", "mycube", "findmax", "quicksort", "BesselI0", "BesselI1", "BesselI",
                                 "InBeta", "MatAlloc", "MatDestroy", "ludcmp", "lubksb", "integrate_romberg",
                                 "genrand_real2", "evalgammaML", "evalchisqrgenML"})
        EXPECT_EQ(names.count(internal), 0u) << internal << " must stay internal";
}
