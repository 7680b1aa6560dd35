// The velmora-fit tool, run as a process: its table, its input forms, and its
// handling of bad input and of the library's own console lines.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

const std::string kTool = VELMORA_FIT_TOOL;
const std::string kSample = std::string(VELMORA_SOURCE_DIR) + "/examples/sample_gamma.txt";

struct Outcome {
    std::string out, err;
    int status;  // exit status, or 128 + signal number
};

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One row of the tool's table, numbers as printed.
struct Row {
    std::string family;
    bool invalid = false;
    bool has_c = false;
    double b = NAN, c = NAN, logL = NAN, chi = NAN, aic = NAN;
};

struct Table {
    std::vector<std::string> lines;  // header first
    std::vector<Row> rows;
    const Row *find(const std::string &family) const {
        for (const Row &r : rows)
            if (r.family == family) return &r;
        return nullptr;
    }
};

bool parse_number(const std::string &token, double &v) {
    char *end = nullptr;
    v = std::strtod(token.c_str(), &end);
    return !token.empty() && end == token.c_str() + token.size();
}

// Parses stdout as the tool's table and nothing else: a header, then rows of
// a family name and five or six numbers, or a family marked invalid.  Any
// other line (a stray library line, say) fails the test.
Table parse_table(const std::string &out) {
    Table t;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) t.lines.push_back(line);
    EXPECT_FALSE(out.empty()) << "no table";
    if (t.lines.empty()) return t;
    EXPECT_EQ(out.back(), '\n');
    std::istringstream header(t.lines[0]);
    std::vector<std::string> names;
    for (std::string w; header >> w;) names.push_back(w);
    EXPECT_EQ(names, (std::vector<std::string>{"family", "b", "c", "logL", "chi2/bin", "AIC"})) << t.lines[0];
    for (std::size_t i = 1; i < t.lines.size(); ++i) {
        std::istringstream fields(t.lines[i]);
        std::vector<std::string> tok;
        for (std::string w; fields >> w;) tok.push_back(w);
        Row r;
        if (!tok.empty()) r.family = tok[0];
        std::string rest = t.lines[i].size() > r.family.size() ? t.lines[i].substr(r.family.size()) : "";
        rest.erase(0, rest.find_first_not_of(' '));
        if (rest == "invalid data for this family") {
            r.invalid = true;
            t.rows.push_back(r);
            continue;
        }
        bool ok = tok.size() == 5 || tok.size() == 6;
        std::vector<double> v(tok.size() > 1 ? tok.size() - 1 : 0);
        for (std::size_t k = 1; ok && k < tok.size(); ++k) ok = parse_number(tok[k], v[k - 1]);
        if (!ok) {
            ADD_FAILURE() << "not a table row: \"" << t.lines[i] << "\"";
            continue;
        }
        r.has_c = tok.size() == 6;
        r.b = v[0];
        if (r.has_c) r.c = v[1];
        r.logL = v[v.size() - 3];
        r.chi = v[v.size() - 2];
        r.aic = v[v.size() - 1];
        t.rows.push_back(r);
    }
    return t;
}

// Rows of numbers by AIC, best first; invalid rows after all of them.
void expect_ranked(const Table &t) {
    bool seen_invalid = false;
    double last_aic = -INFINITY;
    for (const Row &r : t.rows) {
        if (r.invalid) {
            seen_invalid = true;
            continue;
        }
        EXPECT_FALSE(seen_invalid) << r.family << " is ranked after an invalid row";
        EXPECT_GE(r.aic, last_aic) << r.family << " is out of AIC order";
        last_aic = r.aic;
    }
}

double mean_of_file(const std::string &path) {
    std::ifstream in(path);
    double sum = 0.0;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        sum += std::strtod(line.c_str(), nullptr);
        ++n;
    }
    return sum / n;
}

class VelmoraFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "velmora-fit-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    std::string write(const std::string &name, const std::string &content) const {
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }

    // Runs the tool with args and the given standard input.
    Outcome run(const std::vector<std::string> &args, const std::string &input = "") const {
        const std::string in = write(".stdin", input), out = path(".stdout"), err = path(".stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> argv_s{kTool};
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : argv_s) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        int rc = posix_spawn(&pid, kTool.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        Outcome r{"", "", -1};
        if (rc != 0) {
            ADD_FAILURE() << "cannot run " << kTool << ": " << std::strerror(rc);
            return r;
        }
        int ws = 0;
        while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
        }
        r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }

    std::string dir_;
};

TEST_F(VelmoraFitTest, DefaultTableRanksEveryFamilyOnTheSample) {
    Outcome r = run({kSample});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Table t = parse_table(r.out);
    expect_ranked(t);
    const Row *exp = t.find("exp");
    ASSERT_NE(exp, nullptr) << r.out;
    ASSERT_FALSE(exp->invalid);
    // The exponential's maximum-likelihood mean is the sample mean, and its
    // log-likelihood there is -n (ln b + 1).
    const double mean = mean_of_file(kSample);
    EXPECT_NEAR(exp->b, mean, 5e-6 * mean);
    EXPECT_FALSE(exp->has_c);
    EXPECT_NEAR(exp->logL, -400.0 * (std::log(mean) + 1.0), 1e-5 * std::fabs(exp->logL));
    EXPECT_GT(exp->chi, 0.0);
    EXPECT_NEAR(exp->aic, 2.0 * 1 - 2.0 * exp->logL, 1e-5 * exp->aic);
    // The sample's own law (gamma, shape 2.5, scale 1.5) is fitted and ranks
    // at the top, level only with the scaled chi-square, which is the same
    // family under other parameters.
    EXPECT_EQ(t.rows.size(), 6u) << r.out;
    const Row *gamma = t.find("gamma");
    ASSERT_NE(gamma, nullptr) << r.out;
    ASSERT_FALSE(gamma->invalid);
    EXPECT_NEAR(gamma->c, 2.5, 0.25);
    EXPECT_NEAR(gamma->b, 1.5, 0.15);
    EXPECT_NEAR(gamma->b * gamma->c, mean, 1e-4 * mean);
    EXPECT_LE(gamma->aic, t.rows[1].aic + 1e-6 * gamma->aic) << r.out;
    // Columns line up: the header and every row of numbers end at the same place.
    for (std::size_t i = 1; i < t.lines.size(); ++i)
        if (!t.rows[i - 1].invalid) {
            EXPECT_EQ(t.lines[i].size(), t.lines[0].size()) << t.lines[i];
        }
}

TEST_F(VelmoraFitTest, FamilyOptionFitsThatFamilyAlone) {
    const Table all = parse_table(run({kSample}).out);
    const Row *exp = all.find("exp");
    ASSERT_NE(exp, nullptr);
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--family", "exp", kSample}, {"-f", "exp", kSample}, {"--family=exp", kSample}}) {
        Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << args[0] << "\n" << r.err;
        Table t = parse_table(r.out);
        ASSERT_EQ(t.rows.size(), 1u) << r.out;
        EXPECT_EQ(t.rows[0].family, "exp");
        EXPECT_EQ(t.rows[0].b, exp->b);
        EXPECT_EQ(t.rows[0].aic, exp->aic);
    }
}

TEST_F(VelmoraFitTest, EveryInputFormReadsTheSameSample) {
    // 1..10: mean 5.5.
    const std::string plain = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
    const std::string decorated =
        "# a header comment\n"
        "1, 2,3 # a trailing comment, with 99 in it\r\n"
        "\n"
        "  4\t5 ,6,\n"
        "7 , 8\n"
        "#\n"
        "9 10";  // no final newline
    const std::string plain_file = write("plain.txt", plain);
    const std::string decorated_file = write("decorated.txt", decorated);
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::string input;
    };
    const Case cases[] = {
        {"file", {plain_file}, ""},
        {"comments, commas, tabs and CRLF", {decorated_file}, ""},
        {"standard input", {}, plain},
        {"\"-\" for standard input", {"-"}, decorated},
    };
    std::string first;
    for (const Case &c : cases) {
        Outcome r = run(c.args, c.input);
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        Table t = parse_table(r.out);
        const Row *exp = t.find("exp");
        ASSERT_NE(exp, nullptr) << c.what;
        EXPECT_EQ(exp->b, 5.5) << c.what;
        if (first.empty()) first = r.out;
        EXPECT_EQ(r.out, first) << c.what;
    }
}

TEST_F(VelmoraFitTest, BadInputIsOneMessageWithoutATable) {
    struct Case {
        const char *what;
        const char *content;  // of the data file; nullptr: no such file
        std::vector<std::string> args;  // @ stands for the data file, % for its directory
        std::string input;
        std::string message;  // a part of the message, with @ and % as in args
    };
    const Case cases[] = {
        {"a word", "1\n2\nabc\n", {"@"}, "", "@:3: not a number: \"abc\""},
        {"trailing garbage", "1 2\n3.5x 4\n", {"@"}, "", "@:2: not a number: \"3.5x\""},
        {"a bad token on standard input", nullptr, {}, "1\n# fine\n1..2\n", "<stdin>:3: not a number: \"1..2\""},
        {"an empty value between commas", "1,2\n3,,4\n", {"@"}, "", "@:2:"},
        {"a comma with nothing after it", "1,2,\n# done\n", {"@"}, "", "@:1:"},
        {"a comma with nothing before it", ",1\n", {"@"}, "", "@:1:"},
        {"an overflowing number", "1\n1e999\n", {"@"}, "", "@:2:"},
        {"no such file", nullptr, {"@"}, "", "@: cannot open"},
        {"a directory", nullptr, {"%"}, "", "%:"},
        {"only comments and blank lines", "# nothing here\n\n   \n", {"@"}, "", "@: no numbers"},
        {"empty standard input", nullptr, {"-"}, "", "<stdin>: no numbers"},
        {"an unknown family", "1 2 3\n", {"--family", "nosuch", "@"}, "", "unknown family \"nosuch\""},
        {"an unknown option", "1 2 3\n", {"--bogus", "@"}, "", "--bogus"},
        {"a missing option argument", nullptr, {"--family"}, "", "--family"},
        {"two files", "1 2 3\n", {"@", "@"}, "", "more than one"},
    };
    for (const Case &c : cases) {
        const std::string file = path("data.txt");
        fs::remove(file);
        if (c.content != nullptr) write("data.txt", c.content);
        auto subst = [&](const std::string &s) {
            std::string t;
            for (char ch : s) t += ch == '@' ? file : ch == '%' ? dir_ : std::string(1, ch);
            return t;
        };
        std::vector<std::string> args;
        for (const std::string &a : c.args) args.push_back(subst(a));
        const std::string message = subst(c.message);

        Outcome r = run(args, c.input);
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err.rfind("velmora-fit: ", 0), 0u) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": not one line: " << r.err;
    }
}

TEST_F(VelmoraFitTest, UnknownFamilyMessageListsTheKnownOnes) {
    Outcome r = run({"--family", "nosuch", kSample});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("exp"), std::string::npos) << r.err;
}

TEST_F(VelmoraFitTest, NegativeValueMakesExpInvalid) {
    const std::string file = write("negative.txt", "1.5 2.5\n-0.5\n3\n");
    Outcome all = run({file});
    Table t = parse_table(all.out);
    expect_ranked(t);
    const Row *exp = t.find("exp");
    ASSERT_NE(exp, nullptr) << all.out;
    EXPECT_TRUE(exp->invalid);
    // The library's own complaint stays out of sight without --verbose.
    EXPECT_EQ(all.err, "");

    Outcome alone = run({"--family", "exp", file});
    EXPECT_EQ(alone.status, 1) << "no family could be fitted";
    ASSERT_EQ(parse_table(alone.out).rows.size(), 1u);
    EXPECT_TRUE(parse_table(alone.out).rows[0].invalid);
}

// Without --verbose nothing but the table reaches either stream; --verbose
// passes the library's lines to the standard error and leaves the table as it is.
TEST_F(VelmoraFitTest, LibraryLinesStayOutOfTheTable) {
    const std::vector<std::string> samples = {kSample, write("negative.txt", "1 -2 3\n"),
                                              write("single.txt", "4.25\n"), write("pair.txt", "1e-300 1e300\n")};
    for (const std::string &s : samples) {
        Outcome quiet = run({s});
        EXPECT_EQ(quiet.err, "") << s;
        parse_table(quiet.out);
        Outcome verbose = run({"--verbose", s});
        EXPECT_EQ(verbose.status, quiet.status) << s;
        EXPECT_EQ(verbose.out, quiet.out) << s;
    }
    Outcome verbose = run({"-v", samples[1]});
    EXPECT_NE(verbose.err.find("ERROR345"), std::string::npos) << verbose.err;
}

TEST_F(VelmoraFitTest, HelpPrintsUsage) {
    Outcome r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Usage: velmora-fit", 0), 0u) << r.out;
    for (const char *word : {"--family", "--verbose", "--help", "exp", "AIC"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

}  // namespace
