// The velmora-fit tool, run as a process: reading, the rows and their
// reasons, the formats, the plot, the options.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_sf_bessel.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "families.h"
#include "cullen_frey.h"
#include "fitting.h"
#include "library_console.h"
#include "sample_reader.h"
#include "svg_plot.h"
#include "test_support.h"
#include "velmora.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

const std::string kTool = VELMORA_FIT_TOOL;
const std::string kData = std::string(VELMORA_SOURCE_DIR) + "/tests/data/velmora-fit/";
const std::string kSample = std::string(VELMORA_SOURCE_DIR) + "/examples/sample_gamma.txt";
// The families the expected tables, rankings and reasons below are about;
// other families' rows are kept out of them.
const std::string kSix = "exp,gamma,chi,chisqr,chisqrgen,invchisqr";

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

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The values of a file of one value a line, "#" lines left out.
std::vector<double> read_values(const std::string &path) {
    std::vector<double> v;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') v.push_back(std::strtod(line.c_str(), nullptr));
    return v;
}

// The table's rows: "family -> the rest of its line", for ranked rows and for
// those listed after "not ranked:".
struct Table {
    std::map<std::string, std::string> ranked, not_ranked;
    std::vector<std::string> order;  // families of the ranked rows, best first
};

Table parse_table(const std::string &out) {
    Table t;
    bool in_ranked = false, in_not_ranked = false;
    for (const std::string &line : lines_of(out)) {
        std::istringstream fields(line);
        std::string first, second;
        fields >> first >> second;
        if (first == "rank") {
            in_ranked = true;
            continue;
        }
        if (line == "not ranked:") {
            in_ranked = false;
            in_not_ranked = true;
            continue;
        }
        if (line.empty()) {
            in_ranked = false;
            continue;
        }
        if (in_ranked) {
            t.order.push_back(second);
            std::string rest;
            std::getline(fields, rest);
            t.ranked[second] = rest.substr(rest.find_first_not_of(' '));
        } else if (in_not_ranked) {
            std::string rest;
            std::getline(fields, rest);
            t.not_ranked[first] = second + rest;
        }
    }
    return t;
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

    // Runs program (found on PATH unless it holds a "/") with args and the given standard input.
    Outcome run_program(const std::string &program, const std::vector<std::string> &args,
                        const std::string &input = "") const {
        const std::string in = write(".stdin", input), out = path(".stdout"), err = path(".stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> argv_s{program};
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : argv_s) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        Outcome r{"", "", -1};
        if (rc != 0) {
            ADD_FAILURE() << "cannot run " << program << ": " << std::strerror(rc);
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

    Outcome run(const std::vector<std::string> &args, const std::string &input = "") const {
        return run_program(kTool, args, input);
    }

    // Runs the tool with args and then the Python script on its output,
    // whose file name the script finds in sys.argv[1].
    Outcome python_on_output(const std::vector<std::string> &args, const char *script) const {
        const std::string file = write("output", run(args).out);
        return run_program("python3", {"-c", script, file});
    }

    std::string dir_;
};

// ---- The table ------------------------------------------------------------------

TEST_F(VelmoraFitTest, SmallSampleGivesExactlyTheExpectedTable) {
    Outcome r = run({"-f", kSix, "-"}, slurp(kData + "small.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, slurp(kData + "small.table"));
}

TEST_F(VelmoraFitTest, TableStatesTheSampleAndTheExponentialFitFromItsFormula) {
    Outcome r = run({"-f", kSix, kSample});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<double> v = read_values(kSample);
    double sum = 0.0, lo = v[0], hi = v[0];
    for (double x : v) sum += x, lo = std::min(lo, x), hi = std::max(hi, x);
    const double mean = sum / v.size();
    char summary[200];
    std::snprintf(summary, sizeof summary, "n = %zu  min = %.6g  max = %.6g  mean = %.6g\n", v.size(), lo, hi, mean);
    EXPECT_NE(r.out.find(summary), std::string::npos) << r.out;

    Table t = parse_table(r.out);
    ASSERT_EQ(t.ranked.size(), 5u) << r.out;
    // The sample's own law (gamma, shape 2.5, scale 1.5) ranks first; the
    // scaled chi-square, the same law in other parameters, is not ranked
    // against it.
    EXPECT_EQ(t.order[0], "gamma");
    EXPECT_EQ(t.not_ranked["chisqrgen"].rfind("same law as gamma (dof=", 0), 0u) << r.out;
    // exp: mean = sample mean, logL = -n (ln mean + 1), k = 1.
    std::istringstream exp(t.ranked["exp"]);
    std::string params, se;
    double logL, aic, bic;
    int k;
    exp >> params >> se >> logL >> k >> aic >> bic;
    const double n = static_cast<double>(v.size());
    // Its standard error mean / sqrt(n), from the information n / mean^2.
    char expected_params[64], expected_se[64];
    std::snprintf(expected_params, sizeof expected_params, "mean=%.6g", mean);
    std::snprintf(expected_se, sizeof expected_se, "(%.3g)", mean / std::sqrt(n));
    EXPECT_EQ(params, expected_params);
    EXPECT_EQ(se, expected_se);
    EXPECT_NEAR(logL, -n * (std::log(mean) + 1.0), 1e-5 * std::fabs(logL));
    EXPECT_EQ(k, 1);
    EXPECT_NEAR(aic, 2.0 - 2.0 * logL, 1e-5 * aic);
    EXPECT_NEAR(bic, std::log(n) - 2.0 * logL, 1e-5 * bic);
    EXPECT_NE(t.ranked["gamma"].find("scale="), std::string::npos);
    EXPECT_NE(t.ranked["gamma"].find(" shape="), std::string::npos);
    EXPECT_EQ(t.ranked["chi"].rfind("dof=", 0), 0u);
}

// Each fixture with the rows it ranks and the reasons of the others.
TEST_F(VelmoraFitTest, RowsThatCannotBeTrustedAreListedWithTheirReason) {
    struct Case {
        const char *file;
        int status;
        std::vector<std::string> ranked;
        std::map<std::string, std::string> reasons;  // family -> start of its line
    };
    const std::string similar = "values are too similar to fit";
    const std::string one_value = "no finite estimate: 1 distinct value cannot fix 2 parameters";
    const std::string zero = "zero likelihood: a value lies on the edge of the support (0), where the density is 0";
    const Case cases[] = {
        {"single.txt", 0, {"chi", "chisqr", "exp", "invchisqr"}, {{"gamma", similar}, {"chisqrgen", one_value}}},
        {"equal.txt", 0, {"chi", "chisqr", "exp", "invchisqr"}, {{"gamma", similar}, {"chisqrgen", one_value}}},
        {"zeros.txt",
         0,
         {"exp"},
         {{"gamma", "values must be > 0"},
          {"chi", zero},
          {"chisqr", zero},
          {"chisqrgen", "did not converge"},
          {"invchisqr", zero}}},
        {"pair.txt", 0, {"chi", "gamma", "chisqr", "exp", "invchisqr"}, {{"chisqrgen", "same law as gamma"}}},
        {"negative.txt",
         1,
         {},
         {{"exp", "values must be >= 0"},
          {"gamma", "values must be > 0"},
          {"chi", "values must be >= 0"},
          {"chisqr", "values must be >= 0"},
          {"chisqrgen", "values must be >= 0"},
          {"invchisqr", "values must be >= 0"}}},
    };
    for (const Case &c : cases) {
        Outcome r = run({"-f", kSix, kData + c.file});
        EXPECT_EQ(r.status, c.status) << c.file;
        EXPECT_EQ(r.err, "") << c.file;
        Table t = parse_table(r.out);
        EXPECT_EQ(t.order, c.ranked) << c.file << "\n" << r.out;
        EXPECT_EQ(t.not_ranked.size(), c.reasons.size()) << c.file << "\n" << r.out;
        for (const auto &[family, reason] : c.reasons)
            EXPECT_EQ(t.not_ranked[family].rfind(reason, 0), 0u) << c.file << " " << family << ": " << t.not_ranked[family];
        if (c.ranked.empty()) {
            EXPECT_NE(r.out.find("no family was ranked\n"), std::string::npos) << r.out;
        }
    }
}

// On the pair sample the scaled chi-square's alternating passes run out; the
// library then solves its profile equation, the gamma shape equation, so
// that b c is the mean and b twice the gamma shape.
TEST_F(VelmoraFitTest, PairSampleIsWhereTheScaledChiSquareSolvesItsProfileEquation) {
    const double data[] = {1.5, 3.0};
    double b = 0, c = 0, logL = 0, scale = 0, shape = 0;
    vtest::capture([&] {
        chisqrgen_fit(data, 2, &b, &c, &logL);
        gamma_fit(data, 2, &scale, &shape, &logL);
    });
    const double mean = 2.25, var = 0.5625;
    EXPECT_NE(b, 2 * mean * mean / var);
    EXPECT_DOUBLE_EQ(b * c, mean);
    EXPECT_NEAR(b, 2 * shape, 1e-6 * b);
}

// ---- The families -------------------------------------------------------------

// A normal sample: the normal law ranks first, level with Rice, whose fit is
// the same; its estimates are the sample mean and the variance with divisor n.
TEST_F(VelmoraFitTest, NormalSampleRanksNormalFirstLevelWithRice) {
    gsl_rng *rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, 12);
    std::string text;
    std::vector<double> v;
    for (int i = 0; i < 2000; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "%.17g\n", normal_dev(-3.0, 4.0, rng));
        text += line;
        v.push_back(std::strtod(line, nullptr));
    }
    gsl_rng_free(rng);
    Outcome r = run({write("normal.txt", text)});
    ASSERT_EQ(r.status, 0) << r.err;
    Table t = parse_table(r.out);
    ASSERT_GE(t.order.size(), 2u) << r.out;
    EXPECT_EQ(t.order[0], "normal") << r.out;

    double sum = 0.0, ss = 0.0;
    for (double x : v) sum += x;
    const double mean = sum / v.size();
    for (double x : v) ss += (x - mean) * (x - mean);
    // The standard errors of the maximum-likelihood estimates: sqrt(v / n)
    // for the mean and v sqrt(2 / n) for the variance.
    const double n = static_cast<double>(v.size()), var = ss / n;
    char params[120];
    std::snprintf(params, sizeof params, "mean=%.6g (%.3g) variance=%.6g (%.3g) ", mean, std::sqrt(var / n), var,
                  var * std::sqrt(2 / n));
    EXPECT_EQ(t.ranked["normal"].rfind(params, 0), 0u) << t.ranked["normal"];
    // Rice is fitted as the normal law: the same law, not ranked against it.
    char same[120];
    std::snprintf(same, sizeof same, "same law as normal (mean=%.6g variance=%.6g, ", mean, var);
    EXPECT_EQ(t.not_ranked["rice"].rfind(same, 0), 0u)
        << t.not_ranked["rice"];
}

// Every family of the table has one record, with its parameters under their names.
TEST_F(VelmoraFitTest, JsonHasARecordForEveryFamily) {
    const char *script =
        "import json, sys\n"
        "for f in json.load(open(sys.argv[1]))['fits']:\n"
        "    print(f['family'], ' '.join(f['parameters']) if f['ranked'] else '-')\n";
    Outcome py = python_on_output({"--format", "json", kSample}, script);
    ASSERT_EQ(py.status, 0) << py.err;
    std::map<std::string, std::string> names;
    for (const std::string &line : lines_of(py.out))
        names[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    // (The laws on the circle only when named, or with --circular.)
    EXPECT_EQ(names.size(), vfit::kFamilyCount - 2) << py.out;
    for (std::size_t i = 0; i < vfit::kFamilyCount; ++i) {
        const vfit::Family &f = vfit::kFamilies[i];
        EXPECT_EQ(names.count(f.name), f.circular ? 0u : 1u) << f.name;
        if (f.circular) continue;
        if (names[f.name] != "-") {
            EXPECT_EQ(names[f.name], std::string(f.b_name) + (f.c_name ? std::string(" ") + f.c_name : "")) << f.name;
        }
    }
    // The beta families take only data in [0, 1], the discrete families
    // only counts, von Mises only angles; beta prime, whose fit prints its
    // starting values on every call, is ranked like the others.
    Table t = parse_table(run({kSample}).out);
    EXPECT_EQ(t.not_ranked.size(), 6u) << run({kSample}).out;
    EXPECT_EQ(t.not_ranked["beta"], "values must lie in [0, 1]");
    EXPECT_EQ(t.not_ranked["betasym"], "values must lie in [0, 1]");
    EXPECT_EQ(t.not_ranked["binomial"], "values must be whole numbers >= 0 (counts)");
    EXPECT_EQ(t.not_ranked["negbinom"], "values must be whole numbers >= 0 (counts)");
    EXPECT_EQ(t.not_ranked["chisqrgen"].rfind("same law as gamma (", 0), 0u);
    EXPECT_EQ(t.not_ranked["rice"].rfind("same law as normal (", 0), 0u);
    EXPECT_EQ(parse_table(run({"-f", "vonmises", kSample}).out).not_ranked["vonmises"],
              "values must be angles in radians in [0, 2 pi]");
    EXPECT_TRUE(t.ranked.count("betaprime"));
}

// ---- Counts and angles ------------------------------------------------------------

// Seeded samples written one value a line, %.17g.
std::string sample_text(int n, unsigned long seed, double (*draw)(const gsl_rng *)) {
    gsl_rng *rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, seed);
    std::string text;
    for (int i = 0; i < n; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "%.17g\n", draw(rng));
        text += line;
    }
    gsl_rng_free(rng);
    return text;
}

// Successes in 20 trials of probability 0.3, counted from uniforms.
double binomial_20_03(const gsl_rng *r) {
    int k = 0;
    for (int i = 0; i < 20; ++i) k += gsl_rng_uniform(r) < 0.3;
    return k;
}
// Failures before the 5th success, success probability 0.1 (mean 45).
double negbinom_5_01(const gsl_rng *r) { return gsl_ran_negative_binomial(r, 0.1, 5.0); }
// Geometric counts: failures before the first success, probability 0.3.
double geometric_03(const gsl_rng *r) { return gsl_ran_negative_binomial(r, 0.3, 1.0); }
double vonmises_3_1(const gsl_rng *r) { return vonmises_dev(3.0, 1.0, r); }
double vonmises_3_2000(const gsl_rng *r) { return vonmises_dev(3.0, 2000.0, r); }

TEST_F(VelmoraFitTest, CountsRankTheDiscreteFamiliesThatFitThem) {
    const char *script =
        "import json, sys\n"
        "for f in json.load(open(sys.argv[1]))['fits']:\n"
        "    if f['family'] in ('binomial', 'negbinom') and f['ranked']:\n"
        "        print(f['family'], f['ranked'], ' '.join(f['parameters']), ' '.join(map(repr, f['parameters'].values())))\n";
    // Less spread than its mean: binomial, with p = mean / n; the negative
    // binomial fit rejects such counts.
    const std::string binomial = write("binomial.txt", sample_text(2000, 3, binomial_20_03));
    const std::string table = run({binomial}).out;
    const Table tb = parse_table(table);
    ASSERT_TRUE(tb.ranked.count("binomial")) << table;
    // Masses and densities in tables of their own, each ranked from 1 with
    // its own dAIC and weights; the masses first.
    EXPECT_EQ(tb.order[0], "binomial") << table;
    EXPECT_NE(table.find("\n\nlaws on the whole numbers (probability masses), ranked among themselves:\nrank "),
              std::string::npos) << table;
    EXPECT_NE(table.find("\n\nlaws with densities, ranked among themselves:\nrank "), std::string::npos) << table;
    const char *kinds =
        "import json, sys\n"
        "fits = [f for f in json.load(open(sys.argv[1]))['fits'] if f['ranked']]\n"
        "for kind in ('masses', 'densities'):\n"
        "    g = [f for f in fits if f['ranked_among'] == kind]\n"
        "    print(kind, [f['rank'] for f in g] == list(range(1, len(g) + 1)), g[0]['dAIC'],\n"
        "          abs(sum(f['weight'] for f in g) - 1) < 1e-12, g[0]['family'] if kind == 'masses' else len(g) > 3)\n";
    EXPECT_EQ(python_on_output({"-F", "json", binomial}, kinds).out, "masses True 0 True binomial\ndensities True 0 True True\n");
    EXPECT_EQ(tb.not_ranked.at("negbinom"),
              "no finite estimate: the variance does not exceed the mean, as a negative binomial law's does");
    Outcome py = python_on_output({"-F", "json", binomial}, script);
    ASSERT_EQ(py.status, 0) << py.err;
    std::istringstream lines(py.out);
    std::string name, ranked, b_name, c_name;
    double n = 0, p = 0;
    lines >> name >> ranked >> b_name >> c_name >> n >> p;
    EXPECT_EQ(name + " " + ranked + " " + b_name + " " + c_name, "binomial True trials p") << py.out;
    EXPECT_EQ(n, std::floor(n));
    EXPECT_GE(n, 17);
    EXPECT_LE(n, 24);
    const std::vector<double> v = read_values(binomial);
    double sum = 0.0;
    for (double x : v) sum += x;
    EXPECT_EQ(p, sum / v.size() / n);

    // The plot draws the masses as sticks over the histogram's bars of
    // width 1, centred on whole numbers: one stick in the middle of each bar.
    const std::string svg = path("binomial.svg");
    ASSERT_EQ(run({"-f", "binomial", "-p", svg, binomial}).status, 0);
    const char *sticks =
        "import sys, xml.dom.minidom\n"
        "d = xml.dom.minidom.parse(sys.argv[1]).documentElement\n"
        "bars = [r for r in d.getElementsByTagName('rect') if r.getAttribute('fill') == '#c8d3e0']\n"
        "mids = [float(r.getAttribute('x')) + float(r.getAttribute('width')) / 2 for r in bars]\n"
        "st = [l for l in d.getElementsByTagName('line') if l.getAttribute('class') == 'stick']\n"
        "xs = [float(l.getAttribute('x1')) for l in st]\n"
        "print(len(bars), len(st), all(abs(x - m) < 0.02 for x, m in zip(xs, mids)))\n";
    Outcome st = run_program("python3", {"-c", sticks, svg});
    const std::vector<double> counts = read_values(binomial);
    const int bars = static_cast<int>(*std::max_element(counts.begin(), counts.end()) -
                                      *std::min_element(counts.begin(), counts.end()) + 1);
    EXPECT_EQ(st.out, std::to_string(bars) + " " + std::to_string(bars) + " True\n") << st.err;

    // More spread than its mean: the negative binomial; no binomial n holds it.
    const std::string negbinom = write("negbinom.txt", sample_text(2000, 4, negbinom_5_01));
    const Table tn = parse_table(run({negbinom}).out);
    ASSERT_TRUE(tn.ranked.count("negbinom")) << run({negbinom}).out;
    EXPECT_EQ(tn.order[0], "negbinom") << run({negbinom}).out;
    Outcome pn = python_on_output({"-F", "json", negbinom}, script);
    EXPECT_NE(pn.out.find("negbinom True successes p 5 "), std::string::npos) << pn.out;
    // A whole number of successes has no standard error.
    EXPECT_EQ(tn.ranked.at("negbinom").rfind("successes=5 (-) p=0.09", 0), 0u) << tn.ranked.at("negbinom");
    EXPECT_EQ(tn.not_ranked.at("binomial"), "no finite estimate: the variance is not below the mean, as a binomial law's is")
        << run({negbinom}).out;

    // With zeros among the counts the fit's equation has no root: it reports
    // its moment start mean^2 / (var - mean), rounded.
    const std::string geometric = write("geometric.txt", sample_text(2000, 5, geometric_03));
    const Table tg = parse_table(run({"-f", "negbinom,exp", geometric}).out);
    EXPECT_EQ(tg.not_ranked.at("negbinom").rfind("did not converge", 0), 0u) << run({geometric}).out;
    const std::vector<double> g = read_values(geometric);
    double gs = 0.0, gss = 0.0;
    for (double x : g) gs += x;
    const double gm = gs / g.size();
    for (double x : g) gss += (x - gm) * (x - gm);
    char start[40];
    std::snprintf(start, sizeof start, "(successes=%.6g ", std::round(gm * gm / (gss / g.size() - gm)));
    EXPECT_NE(tg.not_ranked.at("negbinom").find(start), std::string::npos) << tg.not_ranked.at("negbinom");
}

TEST_F(VelmoraFitTest, AnglesRankVonMises) {
    const std::string angles = write("angles.txt", sample_text(2000, 6, vonmises_3_1));
    // With --circular the laws on the circle alone are ranked: von Mises
    // above the uniform on the circle, whose logL is -n ln(2 pi); a named
    // law on the line is not ranked on angles.
    const Table t = parse_table(run({"--circular", angles}).out);
    EXPECT_EQ(t.order, (std::vector<std::string>{"vonmises", "uniform_circle"})) << run({"--circular", angles}).out;
    EXPECT_EQ(t.not_ranked.size(), 0u);
    std::istringstream uniform(t.ranked.at("uniform_circle"));
    std::string no, parameters;
    double logL_u = 0, k_u = -1, aic_u = 0;
    uniform >> no >> parameters >> logL_u >> k_u >> aic_u;
    EXPECT_EQ(no + " " + parameters, "no parameters");
    EXPECT_NEAR(logL_u, -2000 * std::log(2 * M_PI), 1e-2);
    EXPECT_EQ(k_u, 0);
    EXPECT_NEAR(aic_u, 2 * 2000 * std::log(2 * M_PI), 1e-1);
    const Table named = parse_table(run({"--circular", "-f", "vonmises,weibull,uniform", angles}).out);
    EXPECT_EQ(named.order, std::vector<std::string>{"vonmises"});
    EXPECT_EQ(named.not_ranked.at("weibull"), "not a law on the circle (--circular ranks von Mises and uniform_circle)");
    // Without it von Mises is fitted only when named.
    const Table line = parse_table(run({angles}).out);
    EXPECT_EQ(line.ranked.count("vonmises") + line.not_ranked.count("vonmises"), 0u);
    const char *script =
        "import json, sys\n"
        "f = [f for f in json.load(open(sys.argv[1]))['fits'] if f['family'] == 'vonmises'][0]\n"
        "print(' '.join(f['parameters']), f['rank'], ' '.join(map(repr, f['parameters'].values())))\n";
    Outcome py = python_on_output({"-F", "json", "--circular", angles}, script);
    ASSERT_EQ(py.status, 0) << py.err;
    std::istringstream fields(py.out);
    std::string b_name, c_name;
    int rank = 0;
    double b = 0, c = 0;
    fields >> b_name >> c_name >> rank >> b >> c;
    EXPECT_EQ(b_name + " " + c_name, "direction kappa");
    EXPECT_EQ(rank, 1);
    const std::vector<double> v = read_values(angles);
    double fb = 0, fc = 0, logL = 0;
    vtest::capture([&] { vonmises_fit(v.data(), static_cast<int>(v.size()), &fb, &fc, &logL); });
    EXPECT_EQ(b, fb);
    EXPECT_EQ(c, fc);
    EXPECT_NEAR(b, 3.0, 0.1);
    EXPECT_NEAR(c, 1.0, 0.1);

    // The plot of a von Mises fit writes nothing but the file.
    Outcome plotted = run({"-f", "vonmises", "-p", path("angles.svg"), angles});
    EXPECT_EQ(plotted.status, 0);
    EXPECT_EQ(plotted.err, "");
    EXPECT_EQ(plotted.out, run({"-f", "vonmises", angles}).out);
    EXPECT_EQ(run_program("rsvg-convert", {"-o", path("angles.png"), path("angles.svg")}).status, 0);

    // Beyond kappa of about 714 the fit's Bessel functions overflow and it
    // reports its starting value, Best and Fisher's 1 / (A^3 - 4 A^2 + 3 A)
    // for the mean cosine A about the direction.
    const std::string tight = write("tight.txt", sample_text(500, 7, vonmises_3_2000));
    const Table tt = parse_table(run({"-f", "vonmises,normal", tight}).out);
    EXPECT_EQ(tt.not_ranked.at("vonmises").rfind("did not converge", 0), 0u) << run({tight}).out;
    const std::vector<double> w = read_values(tight);
    double tb = 0, tc = 0, tl = 0;
    vtest::capture([&] { vonmises_fit(w.data(), static_cast<int>(w.size()), &tb, &tc, &tl); });
    double A = 0.0;
    for (double x : w) A += std::cos(x - tb);
    A /= w.size();
    EXPECT_NEAR(tc, 1 / (A * A * A - 4 * A * A + 3 * A), 1e-9 * tc);
}

// Fits that fall back without a word, and fits that give up with a failure
// line (and the rejection value), read "did not converge"; the Newton fits
// that once fell back on these samples now reach their roots.
TEST_F(VelmoraFitTest, FallbacksAndFailuresOfTheNewtonFitsReadDidNotConverge) {
    const std::string offset = kData + "offset.txt";  // 1000000.5 .. 1000009.5
    Outcome r = run({offset});
    ASSERT_EQ(r.status, 0) << r.err;
    Table t = parse_table(r.out);
    EXPECT_EQ(t.not_ranked["betaprime"].rfind("did not converge; the values are far from zero compared with their spread (", 0), 0u) << r.out;
    EXPECT_TRUE(t.ranked.count("normal"));
    // Far from 0 for their spread, the data once made the Weibull sums x^k
    // overflow and the extreme value sums e^(-lambda x) underflow; both fits
    // now end at their likelihood equations' roots.
    EXPECT_TRUE(t.ranked.count("weibull")) << r.out;
    EXPECT_TRUE(t.ranked.count("EVD")) << r.out;
    const std::vector<double> v = read_values(offset);
    const int n = static_cast<int>(v.size());
    double b = 0, c = 0, logL = 0, f = 0, df = 0;
    vtest::capture([&] { weibull_fit(v.data(), n, &b, &c, &logL); });
    double fval[2], j0[2], j1[2], *jac[2] = {j0, j1}, p[2] = {b, c};
    evalweibullML(v.data(), n, p, fval, jac);
    EXPECT_LT(std::fabs(fval[0]) + std::fabs(fval[1]), 1e-8);
    vtest::capture([&] { EVD_fit(v.data(), n, &b, &c, &logL); });
    Lawless416(v.data(), n, c, &f, &df);
    EXPECT_LT(std::fabs(f), 1e-8);
    Outcome verbose = run({"-v", "-f", "evd", kData + "single.txt"});
    EXPECT_NE(verbose.err.find("ERROR124: EVD_fit(): bisection bit it too"), std::string::npos) << verbose.err;

    // Two values: the Cauchy scale runs off to infinity from every Newton
    // start; the EM iteration settles on a maximum.  (Two values fix no
    // unique Cauchy maximum: the information there is singular and the
    // standard errors are missing.)
    Table pair = parse_table(run({kData + "pair.txt"}).out);
    EXPECT_EQ(pair.ranked["cauchy"].rfind("location=2.25 (-) scale=0.75 (-)", 0), 0u) << pair.ranked["cauchy"];
    // Here the Cauchy iteration settles on the mirror image of the maximum, a
    // negative scale; the library reports the scale's magnitude.
    Table mirror = parse_table(run({"-f", "cauchy,logistic", kData + "cauchy_negative_scale.txt"}).out);
    EXPECT_EQ(mirror.ranked["cauchy"].rfind("location=0.0177085 (0.259) scale=0.782211 (0.251)", 0), 0u)
        << mirror.ranked["cauchy"];
    EXPECT_EQ(mirror.order, (std::vector<std::string>{"cauchy", "logistic"}));
}

// The library's messages in the rows, numbered or not, in one style.
TEST_F(VelmoraFitTest, RejectedRowsGiveTheLibrarysReasonInOneStyle) {
    struct Case {
        const char *file, *family, *reason;
    };
    const Case cases[] = {
        {"single.txt", "cauchy", "at least 2 values are needed"},  // "cauchy_fit(): at least 2 data are needed ..."
        {"single.txt", "beta", "at least 2 values are needed"},    // "beta_fit needs at least 2 data values"
        {"single.txt", "EVD", "no finite estimate: 1 distinct value cannot fix 2 parameters"},
        {"single.txt", "betasym", "values must lie in [0, 1]"},     // "data must be >= 0.0 && <= 1.0"
        {"negative.txt", "pareto", "values must be > 0"},  // "min data = ...; Pareto distributed data must be > 0.0"
        {"negative.txt", "lognormal", "values must be > 0"},
        {"negative.txt", "recinvgauss", "values must be > 0"},       // "... data must be > 0"
        {"negative.txt", "betaprime", "values must be >= 0"},
        {"zeros.txt", "invgauss", "values must be > 0"},
    };
    for (const Case &c : cases) {
        Table t = parse_table(run({kData + c.file}).out);
        EXPECT_EQ(t.not_ranked[c.family], c.reason) << c.file << " " << c.family;
    }
}

// ---- Reading ----------------------------------------------------------------------

TEST_F(VelmoraFitTest, HeaderBomCrlfCommentsAndAColumnReadTheSameSample) {
    const std::string expected = run({kData + "plain.txt"}).out.substr(run({kData + "plain.txt"}).out.find('\n'));
    struct Case {
        std::vector<std::string> args;
        std::string header;  // as the first line names it, "" for none
    };
    const Case cases[] = {
        {{kData + "plain.txt"}, ""},
        {{kData + "header_bom_crlf.txt"}, ", column \"x\""},
        {{"--column", "2", kData + "two_columns.csv"}, ", column \"hours\" (field 2), header \"id;hours\" skipped"},
        {{"-c2", kData + "two_columns.csv"}, ", column \"hours\" (field 2), header \"id;hours\" skipped"},
        {{"--column", "hours", kData + "two_columns.csv"}, ", column \"hours\" (field 2), header \"id;hours\" skipped"},
    };
    for (const Case &c : cases) {
        Outcome r = run(c.args);
        ASSERT_EQ(r.status, 0) << c.args.back() << "\n" << r.err;
        const std::size_t eol = r.out.find('\n');
        EXPECT_EQ(r.out.substr(0, eol), "sample: " + c.args.back() + c.header);
        EXPECT_EQ(r.out.substr(eol), expected) << c.args.back();
    }
}

TEST_F(VelmoraFitTest, FieldsAreSeparatedByCommasSemicolonsTabsAndSpaces) {
    // Five fields a line; field j holds j and j + 5.
    const std::string file = write("fields.txt", "a,b;c\td e\n1,2;3\t4  5\n6 , 7;8\t9 10\n");
    for (int column = 1; column <= 5; ++column) {
        Outcome r = run({"-f", "exp", "-c", std::to_string(column), file});
        ASSERT_EQ(r.status, 0) << column << ": " << r.err;
        char mean[32];
        std::snprintf(mean, sizeof mean, "mean=%g ", column + 2.5);
        EXPECT_NE(r.out.find(mean), std::string::npos) << r.out;
    }
    Outcome beyond = run({"-c", "6", file});
    EXPECT_EQ(beyond.status, 2);
    EXPECT_EQ(beyond.err, "velmora-fit: " + file + ":2: 5 fields on the line, no field 6\n");
    // Commas and semicolons each end a field, so fields can be empty: an
    // empty field is a missing value.
    const std::string gaps = write("gaps.csv", "1,,3\n");
    Outcome empty = run({"-c", "2", gaps});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.err, "velmora-fit: " + gaps + ": no numbers in the sample (1 missing value skipped)\n");
    Outcome strict = run({"--strict", "-c", "2", gaps});
    EXPECT_EQ(strict.err, "velmora-fit: " + gaps +
                              ":1: field 2 is empty (a missing value; without --strict missing values are skipped)\n");
    EXPECT_EQ(run({"-c", "3", gaps}).status, 0);
    // Decimal commas in a file of semicolon-separated fields would split
    // the numbers: an error that says so, unless --decimal-comma reads them.
    const std::string european = write("european.csv", "id;x\n1;2,5\n2;3,25\n3;4\n");
    Outcome comma = run({"-c", "2", "-f", "exp", european});
    EXPECT_EQ(comma.status, 2);
    EXPECT_EQ(comma.out, "");
    EXPECT_EQ(comma.err, "velmora-fit: " + european +
                             ":2: a comma between digits (\"2,5\") in fields separated by semicolons: decimal commas? "
                             "(--decimal-comma reads 2,5 as 2.5)\n");
    Outcome decimal = run({"-c", "2", "-f", "exp", "--decimal-comma", european});
    EXPECT_EQ(decimal.status, 0) << decimal.err;
    EXPECT_NE(decimal.out.find("mean=3.25 "), std::string::npos) << decimal.out;
}

TEST_F(VelmoraFitTest, BadInputIsOneMessageNamingFileAndLineWithoutATable) {
    struct Case {
        const char *what;
        std::vector<std::string> args;  // @ stands for a file holding `content`
        const char *content;
        std::string message;  // the whole message after "velmora-fit: ", @ as in args
    };
    const Case cases[] = {
        {"two columns", {"@"}, "x,y\n1,5\n2,6\n",
         "@:2: 2 fields on the line, expected one value (choose a field with --column N; commas separate values, "
         "decimals take a point)"},
        {"two columns of words", {"@"}, "x y\n1 5\n",
         "@:2: 2 fields on the line, expected one value (choose a field with --column N)"},

        {"NaN, a missing value, with --strict", {"--strict", "@"}, "1\n2\nnan\n",
         "@:3: missing value \"nan\" (without --strict missing values are skipped)"},
        {"an unclosed quote", {"@"}, "1\n\"2\n", "@:2: a quoted field is not closed on its line"},
        {"text after a quote", {"@"}, "1\n\"2\"x\n", "@:2: text after the closing quote of a field: \"x\""},
        {"an empty column name", {"--column", "", "@"}, "1\n",
         "--column takes a field number from 1 or a name in the header, not \"\""},
        {"infinity", {"@"}, "1\n-inf\n", "@:2: not a finite number: \"-inf\" (--drop-nonfinite skips such values)"},
        {"overflow", {"@"}, "1\n1e400\n", "@:2: not a finite number: \"1e400\" (--drop-nonfinite skips such values)"},
        {"underflow", {"@"}, "1\n1e-400\n", "@:2: too close to 0 for a double: \"1e-400\""},
        {"a word", {"@"}, "1\n2\nabc\n", "@:3: not a number: \"abc\""},
        {"trailing garbage", {"@"}, "1\n3.5x\n", "@:2: not a number: \"3.5x\""},
        {"a second header", {"@"}, "x\n1\ny\n", "@:3: not a number: \"y\""},
        {"no values", {"@"}, "# nothing\n\n", "@: no numbers in the sample"},
        {"only non-finite values dropped", {"--drop-nonfinite", "@"}, "-inf\ninf\n",
         "@: no numbers in the sample (2 non-finite values skipped)"},
        {"only missing and non-finite values", {"--drop-nonfinite", "@"}, "NA\ninf\n",
         "@: no numbers in the sample (1 missing value, 1 non-finite value skipped)"},
        {"column 0", {"--column", "0", "@"}, "1\n", "--column takes a field number from 1 or a name in the header, not \"0\""},
        {"an unknown format", {"--format", "xml", "@"}, "1\n", "unknown format \"xml\" (formats: table, csv, json)"},
        {"no replicates", {"--bootstrap", "0", "@"}, "1\n",
         "--bootstrap takes a number of replicates from 1 to 1000000, not \"0\""},
        {"a negative seed", {"--seed", "-3", "@"}, "1\n",
         "--seed takes a whole number from 0 to 18446744073709551615, not \"-3\""},
        {"a level of 95", {"--ci", "95", "@"}, "1\n", "--ci takes a level between 0 and 1 (0.95, say), not \"95\""},
        {"an unknown option", {"--bogus", "@"}, "1\n", "unknown option --bogus (see --help)"},
        {"a missing option argument", {"--family"}, "1\n", "option --family needs an argument (see --help)"},
        {"two files", {"@", "@"}, "1\n", "more than one input file given (see --help)"},
        {"no such file", {"@/none"}, "1\n", "@/none: cannot open: Not a directory"},
    };
    for (const Case &c : cases) {
        const std::string file = write("data.txt", c.content);
        auto subst = [&](const std::string &s) {
            std::string t;
            for (char ch : s) t += ch == '@' ? file : std::string(1, ch);
            return t;
        };
        std::vector<std::string> args;
        for (const std::string &a : c.args) args.push_back(subst(a));
        Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, "velmora-fit: " + subst(c.message) + "\n") << c.what;
    }
}

TEST_F(VelmoraFitTest, UnknownFamilyIsBadUsageNamingTheKnownOnes) {
    Outcome r = run({"--family", "exp,nosuch", kData + "plain.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    const std::string start = "velmora-fit: unknown family \"nosuch\" (known families: exp, gamma, ";
    EXPECT_EQ(r.err.substr(0, start.size()), start);
    EXPECT_EQ(r.err.substr(r.err.size() - 2), ")\n");
    for (const char *name : {", chi,", ", chisqr,", ", chisqrgen,", ", invchisqr"})
        EXPECT_NE(r.err.find(name), std::string::npos) << name;
}

TEST_F(VelmoraFitTest, DropNonfiniteSkipsThemAndSaysHowMany) {
    Outcome r = run({"--drop-nonfinite", kData + "nonfinite.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // (nan is a missing value.)
    EXPECT_EQ(lines_of(r.out)[0], "sample: " + kData + "nonfinite.txt, 1 missing value skipped, 2 non-finite values skipped");
    const std::string plain = run({kData + "plain.txt"}).out;
    EXPECT_EQ(r.out.substr(r.out.find('\n')), plain.substr(plain.find('\n')));
}

// Large regular files are read whole and parsed in runs of lines at once:
// the same sample, the same messages with the same line numbers, as a pipe
// read line by line gives.
TEST_F(VelmoraFitTest, LargeFilesReadAsPipesDo) {
    std::string text = "\xEF\xBB\xBF" "duration (s)\r\n";
    double sum = 0.0;
    const int n = 600000;  // 19 bytes a line: past the size read whole
    for (int i = 0; i < n; ++i) {
        char line[40];
        const double v = 1.0 + (i % 1000) / 1024.0;
        std::snprintf(line, sizeof line, "%.17f\r\n", v);
        text += line;
        sum += v;
    }
    ASSERT_GT(text.size(), 8u << 20);
    const std::string file = write("large.txt", text);
    Outcome whole = run({"-f", "exp", file});
    const std::string tool = "'" + kTool + "'";
    Outcome piped = run_program("sh", {"-c", "cat '" + file + "' | " + tool + " -f exp -"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out.substr(whole.out.find('\n')), piped.out.substr(piped.out.find('\n')));
    EXPECT_EQ(lines_of(whole.out)[0], "sample: " + file + ", header \"duration (s)\" skipped");
    char summary[80];
    std::snprintf(summary, sizeof summary, "n = %d  min = 1  max = %.6g  mean = %.6g", n, 1.0 + 999 / 1024.0, sum / n);
    EXPECT_EQ(lines_of(whole.out)[1], summary);

    // A word in the last run; non-finite values spread over all of them.
    std::string with_word = text;
    const std::size_t at = with_word.find('\n', with_word.size() * 9 / 10) + 1;
    with_word.insert(at, "12x\n");
    const std::size_t line_of_word = std::count(with_word.begin(), with_word.begin() + at, '\n') + 1;
    std::string bad = text;
    for (std::size_t nan_at : {bad.size() / 5, bad.size() / 2, bad.size() * 4 / 5})
        bad.insert(bad.find('\n', nan_at) + 1, "inf\n");
    const std::string bad_file = write("bad.txt", with_word);
    Outcome r = run({bad_file});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "velmora-fit: " + bad_file + ":" + std::to_string(line_of_word) + ": not a number: \"12x\"\n");
    EXPECT_EQ(run_program("sh", {"-c", "cat '" + bad_file + "' | " + tool}).err,
              "velmora-fit: <stdin>:" + std::to_string(line_of_word) + ": not a number: \"12x\"\n");
    // A pipe is read in blocks of whole lines; a line longer than a block
    // (here blanks before a value) is read on to its end.
    const std::string long_line = write("long.txt", "1\n" + std::string(5u << 20, ' ') + "2\n3\nx\n");
    EXPECT_EQ(run_program("sh", {"-c", "cat '" + long_line + "' | " + tool}).err,
              "velmora-fit: <stdin>:4: not a number: \"x\"\n");
    // Standard input already read past its header: the rest is the sample.
    Outcome after_header = run_program("sh", {"-c", "{ read -r header; " + tool + " -f exp; } < '" + file + "'"});
    EXPECT_EQ(after_header.out.substr(after_header.out.find('\n')), whole.out.substr(whole.out.find('\n')));
    EXPECT_EQ(lines_of(after_header.out)[0], "sample: <stdin>");
    const std::string nan_file = write("nan.txt", bad);
    Outcome first_nan = run({nan_file});
    const std::size_t line_of_nan = std::count(bad.begin(), bad.begin() + bad.find("\ninf\n") + 1, '\n') + 1;
    EXPECT_EQ(first_nan.err, "velmora-fit: " + nan_file + ":" + std::to_string(line_of_nan) +
                                 ": not a finite number: \"inf\" (--drop-nonfinite skips such values)\n");
    Outcome dropped = run({"--drop-nonfinite", "-f", "exp", nan_file});
    EXPECT_EQ(dropped.out.substr(dropped.out.find('\n')), whole.out.substr(whole.out.find('\n')));
    EXPECT_NE(dropped.out.find(", 3 non-finite values skipped\n"), std::string::npos) << lines_of(dropped.out)[0];
}

// Each reading case on its fixture: the exact values read, the missing
// values skipped and the column named, or the exact message.
TEST(VelmoraFitReader, QuotesMissingValuesDecimalCommasAndColumnNames) {
    struct Case {
        const char *what, *file;
        vfit::ReadOptions options;
        std::vector<double> values;
        long missing;
        int column;
        const char *column_name;
        const char *error;  // after the file's name; "" for none
    };
    auto opts = [](int column, const char *name, bool strict = false, bool decimal_comma = false) {
        vfit::ReadOptions o;
        o.column = column;
        o.column_name = name;
        o.strict = strict;
        o.decimal_comma = decimal_comma;
        return o;
    };
    const Case cases[] = {
        // Quoted fields hold separators, blanks and doubled quotes; a quoted number is a number.
        {"quoted by number", "quoted.csv", opts(2, ""), {48.5, 51.5, 60}, 0, 2, "temperature, F", ""},
        {"quoted by name", "quoted.csv", opts(0, "temperature, F"), {48.5, 51.5, 60}, 0, 2, "temperature, F", ""},
        {"text is no number", "quoted.csv", opts(1, ""), {}, 0, 0, "", ":2: not a number: \"Little Rock\""},
        {"an empty last field", "quoted.csv", opts(3, ""), {}, 0, 0, "", ":2: not a number: \"cold, \\\"\\\"dry\\\"\\\"\""},
        {"no such name", "quoted.csv", opts(0, "temp"), {}, 0, 0, "",
         ":1: the header names no column \"temp\" (its columns: \"city\", \"temperature, F\", \"note\")"},
        {"a name without a header", "plain.txt", opts(0, "x"), {}, 0, 0, "",
         ":1: no header names the columns, so there is no column \"x\" (choose a field with --column N)"},
        // Empty fields and the missing markers are skipped and counted, or stop the reading.
        {"missing skipped", "missing.csv", opts(0, "x"), {2.5, 4}, 7, 2, "x", ""},
        {"missing strict", "missing.csv", opts(0, "x", true), {}, 0, 0, "",
         ":3: missing value \"NA\" (without --strict missing values are skipped)"},
        // A trailing separator opens no field.
        {"trailing separators", "trailing.csv", opts(0, ""), {1.5, 2.5}, 0, 0, "x", ""},
        // Decimal commas: read with the option, an error that says so without it.
        {"decimal commas", "decimal_comma.csv", opts(0, "weight", false, true), {80.2, 75.5, -12.5}, 0, 2, "weight", ""},
        {"decimal commas unasked", "decimal_comma.csv", opts(2, ""), {}, 0, 0, "",
         ":2: a comma between digits (\"0,2\") in fields separated by semicolons: decimal commas? (--decimal-comma "
         "reads 2,5 as 2.5)"},
    };
    for (const Case &c : cases) {
        const std::string file = kData + c.file;
        std::FILE *in = std::fopen(file.c_str(), "r");
        ASSERT_NE(in, nullptr) << file;
        vfit::Sample sample;
        std::string error;
        const bool ok = vfit::read_sample(in, file.c_str(), c.options, &sample, &error);
        std::fclose(in);
        if (*c.error != '\0') {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_EQ(error, file + c.error) << c.what;
            continue;
        }
        ASSERT_TRUE(ok) << c.what << ": " << error;
        EXPECT_EQ(sample.values, c.values) << c.what;
        EXPECT_EQ(sample.missing, c.missing) << c.what;
        EXPECT_EQ(sample.column, c.column) << c.what;
        EXPECT_EQ(sample.column_name, c.column_name) << c.what;
    }
}

// The tool names the column it read and says how many values it skipped.
TEST_F(VelmoraFitTest, TableAndRecordsNameTheColumnAndTheSkippedValues) {
    Outcome r = run({"-f", "exp", "--column", "x", kData + "missing.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(r.out)[0],
              "sample: " + kData + "missing.csv, column \"x\" (field 2), header \"id,x\" skipped, 7 missing values skipped");
    EXPECT_EQ(r.err, "velmora-fit: " + kData + "missing.csv: 7 missing values skipped (--strict makes them an error)\n");
    Outcome strict = run({"--strict", "-c", "x", kData + "missing.csv"});
    EXPECT_EQ(strict.status, 2);
    EXPECT_EQ(strict.out, "");
    Outcome unasked = run({"-c", "2", kData + "decimal_comma.csv"});
    EXPECT_EQ(unasked.status, 2);
    EXPECT_EQ(unasked.out, "");
    const char *script =
        "import json, sys\n"
        "d = json.load(open(sys.argv[1]))\n"
        "print(d['column'], d['field'], d['missing'], d['n'], d['mean'])\n";
    Outcome py = python_on_output({"-F", "json", "-f", "exp", "--decimal-comma", "-c", "weight",
                                   kData + "decimal_comma.csv"}, script);
    EXPECT_EQ(py.out, "weight 2 0 3 47.73333333333333\n") << py.err;
    const std::vector<std::string> csv = lines_of(run({"-F", "csv", "-f", "exp", "-c", "x", kData + "missing.csv"}).out);
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv[0].substr(csv[0].size() - 13), ",column,field");
    EXPECT_EQ(csv[1].substr(csv[1].size() - 4), ",x,2");
}

// ---- Formats ----------------------------------------------------------------------

// Python's json module reads the output; its numbers, printed exactly as hex,
// are the library's own results bit for bit: the fits, their chi-square per
// bin, Pearson's test, the standard errors and the EDF statistics.
TEST_F(VelmoraFitTest, JsonParsesAndItsNumbersAreTheLibrarysOwn) {
    const char *script =
        "import json, sys\n"
        "d = json.load(open(sys.argv[1]))\n"
        "h = lambda v: 'null' if v is None else float(v).hex()\n"
        "print(d['n'], h(d['mean']))\n"
        "for f in d['fits']:\n"
        "    p = list(f['parameters'].values()) + [None]\n"
        "    print(f['family'], f['ranked'], h(p[0]), h(p[1]), h(f['logL']), h(f['chi_sqr_per_bin']), f['bins'],\n"
        "          h(f['AIC']), h(f['chi2']), f['cells'], f['dof'], h(f['p_value']),\n"
        "          h(list(f['se'].values())[-1]), h(f['edf']['ad']['statistic']), h(f['edf']['ad']['p_value']))\n";
    Outcome py = python_on_output({"--format", "json", "-f", kSix, kSample}, script);
    ASSERT_EQ(py.status, 0) << py.err;
    const std::vector<std::string> lines = lines_of(py.out);
    ASSERT_EQ(lines.size(), 7u) << py.out;

    const std::vector<double> v = read_values(kSample);
    const std::map<std::string, double (*)(const double *, int, double *, double *, double *)> fits = {
        {"exp", exp_fit},       {"gamma", gamma_fit},          {"chi", chi_fit},
        {"chisqr", chisqr_fit}, {"chisqrgen", chisqrgen_fit}, {"invchisqr", invchisqr_fit}};
    std::map<std::string, const vfit::Family *> table;
    for (std::size_t i = 0; i < vfit::kFamilyCount; ++i) table[vfit::kFamilies[i].name] = &vfit::kFamilies[i];
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::string family, ranked, b, c, logL, chi_per_bin, aic, chi2, p, se, ad, ad_p;
        int bins, cells, dof;
        in >> family >> ranked >> b >> c >> logL >> chi_per_bin >> bins >> aic >> chi2 >> cells >> dof >> p >> se >>
            ad >> ad_p;
        ASSERT_TRUE(fits.count(family)) << lines[i];
        // (The scaled chi-square is the gamma law: not ranked, no tests.)
        EXPECT_EQ(ranked, family == "chisqrgen" ? "False" : "True") << family;
        double fb = 0, fc = 0, fl = 0, chi = 0;
        vtest::capture([&] { chi = fits.at(family)(v.data(), static_cast<int>(v.size()), &fb, &fc, &fl); });
        EXPECT_EQ(std::strtod(b.c_str(), nullptr), fb) << family;
        if (c != "null") {
            EXPECT_EQ(std::strtod(c.c_str(), nullptr), fc) << family;
        }
        EXPECT_EQ(std::strtod(logL.c_str(), nullptr), fl) << family;
        EXPECT_EQ(bins, 20) << family;  // floor(sqrt(400))
        EXPECT_EQ(std::strtod(chi_per_bin.c_str(), nullptr), chi) << family;
        const int k = c == "null" ? 1 : 2;
        EXPECT_EQ(std::strtod(aic.c_str(), nullptr), 2.0 * k - 2.0 * fl) << family;
        if (family == "chisqrgen") continue;
        // Pearson's test, the standard error and the EDF statistics are the
        // library's routines at the fit's estimates.
        const vfit::Family &f = *table.at(family);
        double stat = 0, pv = 0, info[4], cov[4], edf[3];
        int ncells = 0, ndof = 0;
        pearson_test(v.data(), static_cast<int>(v.size()), 0, fb, fc, k, f.cdf, f.sf, &stat, &ncells, &ndof, &pv);
        EXPECT_EQ(std::strtod(chi2.c_str(), nullptr), stat) << family;
        EXPECT_EQ(cells, ncells) << family;
        EXPECT_EQ(dof, ncells - 1 - k) << family;
        EXPECT_EQ(std::strtod(p.c_str(), nullptr), pv) << family;
        fit_covariance(v.data(), static_cast<int>(v.size()), fb, fc, k, f.lnpdf, info, cov, nullptr);
        // The last parameter's standard error: c's, or b's for one parameter.
        EXPECT_EQ(std::strtod(se.c_str(), nullptr), std::sqrt(k == 2 ? cov[3] : cov[0])) << family;
        edf_statistics(v.data(), static_cast<int>(v.size()), fb, fc, f.cdf, f.sf, edf);
        // (A datum where the fitted law puts no mass makes A^2 infinite: null.)
        if (ad == "null")
            EXPECT_FALSE(std::isfinite(edf[2])) << family;
        else
            EXPECT_EQ(std::strtod(ad.c_str(), nullptr), edf[2]) << family;
        EXPECT_EQ(std::strtod(ad_p.c_str(), nullptr), ad_pvalue(edf[2], static_cast<int>(v.size()))) << family;
    }
}

TEST_F(VelmoraFitTest, JsonWritesNonFiniteValuesAsNull) {
    const char *script =
        "import json, sys\n"
        "d = json.load(open(sys.argv[1]))\n"
        "print(' '.join('%s:%s:%s:%s' % (f['family'], f['ranked'], f['logL'], f['reason']) for f in d['fits']))\n";
    Outcome py = python_on_output({"-F", "json", "-f", kSix, kData + "zeros.txt"}, script);
    ASSERT_EQ(py.status, 0) << py.err;
    EXPECT_NE(py.out.find("gamma:False:None:values must be > 0"), std::string::npos) << py.out;
    EXPECT_NE(py.out.find("chi:False:None:zero likelihood"), std::string::npos) << py.out;
    EXPECT_EQ(py.out.rfind("exp:True:", 0), 0u) << py.out;
}

// The bootstrap's p-values are counts over its replicates, the same on every
// run with the same seed (the replicates run on all cores); the JSON record
// carries Wald intervals at the level asked for.
TEST_F(VelmoraFitTest, BootstrapPvaluesAndConfidenceIntervals) {
    const std::vector<std::string> args = {"--bootstrap", "39", "--seed", "5", "-F", "json", "--ci", "0.9",
                                           "-f", "gamma,exp", kSample};
    Outcome a = run(args), b = run(args);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    const char *script =
        "import json, sys\n"
        "for f in json.load(open(sys.argv[1]))['fits']:\n"
        "    e = f['edf']\n"
        "    print(f['family'], e['p_values'], e['replicates'], *[round(e[k]['p_value'] * 40, 9) for k in ('ks', 'cvm', 'ad')])\n"
        "    for name, est in f['parameters'].items():\n"
        "        lo, hi = f['ci'][name]\n"
        "        print(name, f['ci']['level'], (hi - lo) / (2 * f['se'][name]), (hi + lo) / 2 - est)\n";
    Outcome py = python_on_output(args, script);
    ASSERT_EQ(py.status, 0) << py.err;
    std::vector<std::string> lines = lines_of(py.out);
    ASSERT_EQ(lines.size(), 5u) << py.out;
    for (const std::string &l : {lines[0], lines[3]}) {
        std::istringstream in(l);
        std::string family, method;
        int replicates;
        double k[3];
        in >> family >> method >> replicates >> k[0] >> k[1] >> k[2];
        EXPECT_EQ(method, "bootstrap") << l;
        EXPECT_EQ(replicates, 39) << l;
        for (double v : k) EXPECT_EQ(v, std::floor(v)) << l;  // (1 + count) / 40
    }
    for (const std::string &l : {lines[1], lines[2], lines[4]}) {
        std::istringstream in(l);
        std::string name;
        double level, z, centre;
        in >> name >> level >> z >> centre;
        EXPECT_EQ(level, 0.9);
        EXPECT_NEAR(z, 1.6448536269514722, 1e-12) << l;
        EXPECT_NEAR(centre, 0.0, 1e-12) << l;
    }
    // Another seed, other replicates.
    std::vector<std::string> other = args;
    other[3] = "6";
    EXPECT_NE(run(other).out, a.out);
}

TEST_F(VelmoraFitTest, CsvHasOneHeaderAndOneRecordPerFamily) {
    Outcome r = run({"--format", "csv", "-f", kSix, kData + "pair.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 7u) << r.out;
    EXPECT_EQ(lines[0],
              "family,ranked,rank,reason,b_name,b,se_b,c_name,c,se_c,cov_bc,logL,k,AIC,BIC,dAIC,weight,ranked_among,"
              "ks,ks_p,cvm,cvm_p,ad,ad_p,edf_p_replicates,chi2,cells,dof,p_value,chi_sqr_per_bin,bins,"
              "n,min,max,mean,column,field");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 36) << lines[i];
        EXPECT_EQ(lines[i].substr(lines[i].size() - 15), ",2,1.5,3,2.25,,") << lines[i];
    }
    EXPECT_EQ(lines[6].rfind("chisqrgen,false,,same law as gamma,dof,", 0), 0u) << lines[6];
    EXPECT_EQ(lines[1].rfind("chi,true,1,,dof,", 0), 0u) << lines[1];
}

// ---- The plot ----------------------------------------------------------------------

TEST_F(VelmoraFitTest, PlotIsWellFormedSvgThatRendersAtItsStatedSize) {
    const std::string svg = path("fits.svg"), png = path("fits.png");
    Outcome r = run({"--plot", svg, "-f", kSix, kSample});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, run({"-f", kSix, kSample}).out);
    const char *script =
        "import sys, xml.dom.minidom\n"
        "d = xml.dom.minidom.parse(sys.argv[1]).documentElement\n"
        "texts = ' '.join(t.firstChild.data for t in d.getElementsByTagName('text') if t.firstChild)\n"
        "print(d.tagName, d.getAttribute('width'), d.getAttribute('height'),\n"
        "      len(d.getElementsByTagName('polyline')), len(d.getElementsByTagName('circle')))\n"
        "print(texts)\n";
    // Three densities, the empirical and three fitted distribution
    // functions; every one of the 400 values in the Q-Q and the P-P plot of
    // each of the three fits.
    Outcome py = run_program("python3", {"-c", script, svg});
    ASSERT_EQ(py.status, 0) << py.err;
    const std::vector<std::string> lines = lines_of(py.out);
    ASSERT_EQ(lines.size(), 2u) << py.out;
    EXPECT_EQ(lines[0], "svg 1000 800 7 2400");
    for (const char *text : {"gamma  AIC = 1700.9", "chisqr  AIC = 1715.54", "exp  AIC = 1854.37", "density",
                             "value", "sample quantile", "Q-Q plot", "P-P plot", "distribution function"})
        EXPECT_NE(lines[1].find(text), std::string::npos) << text;

    Outcome conv = run_program("rsvg-convert", {"-o", png, svg});
    ASSERT_EQ(conv.status, 0) << conv.err;
    const std::string p = slurp(png);
    ASSERT_GE(p.size(), 24u);
    EXPECT_EQ(p.substr(0, 8), "\x89PNG\r\n\x1a\n");
    auto be32 = [&](std::size_t at) {
        return (unsigned char)p[at] << 24 | (unsigned char)p[at + 1] << 16 | (unsigned char)p[at + 2] << 8 |
               (unsigned char)p[at + 3];
    };
    EXPECT_EQ(be32(16), 1000u);
    EXPECT_EQ(be32(20), 800u);
}

// Far outliers would squeeze the sample into one bar: the histogram shows
// the central 99% and counts the values beyond; the Q-Q axes span the points.
TEST_F(VelmoraFitTest, PlotOfAHeavyTailShowsTheBodyOfTheSample) {
    std::string text = "-1e6\n1e6\n";
    for (int i = 1; i <= 998; ++i) text += std::to_string(i / 1000.0) + "\n";
    const std::string svg = path("tail.svg");
    Outcome r = run({"-p", svg, "-f", "normal,uniform", write("tail.txt", text)});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string doc = slurp(svg);
    EXPECT_NE(doc.find(">2 values lie outside the range shown</text>"), std::string::npos);

}

// Python, on a document whose text elements are t: xs and ys say whether
// the tick labels of each axis are all clear of one another (each label's
// width at most 7 pixels a character, its height 14).
const char kTicksClear[] =
    "def clear(cls, along, size):\n"
    "    ticks = [x for x in t if x.getAttribute('class') == cls]\n"
    "    rows = {}\n"
    "    for x in ticks:\n"
    "        rows.setdefault(x.getAttribute('y' if along == 'x' else 'x'), []).append(x)\n"
    "    for row in rows.values():\n"
    "        pos = sorted((float(x.getAttribute(along)), size(x)) for x in row)\n"
    "        if any(b[0] - a[0] < (a[1] + b[1]) / 2 for a, b in zip(pos, pos[1:])): return False\n"
    "    return len(ticks) > 0\n"
    "xs = clear('xtick', 'x', lambda x: 7 * len(x.firstChild.data))\n"
    "ys = clear('ytick', 'y', lambda x: 14)\n";

// A heavy-tailed sample, one value a line: n draws of exp(sigma Z), Z standard normal.
std::string lognormal_lines(int n, double sigma, unsigned long seed) {
    gsl_rng *rng = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(rng, seed);
    std::string text;
    for (int i = 0; i < n; ++i) text += std::to_string(std::exp(sigma * gsl_ran_ugaussian(rng))) + "\n";
    gsl_rng_free(rng);
    return text;
}

// Rendered by rsvg-convert and read back: four panels; the extremes of a
// heavy-tailed sample in the Q-Q plot, which spans the sample; tick labels
// that do not overlap (each label's width at most 7 pixels a character);
// the legend above the panels, outside them; --log; PNG by extension, any
// other extension refused before the fits.
TEST_F(VelmoraFitTest, FourPanelsKeepEveryExtremeWithReadableTicks) {
    const std::string file = write("heavy.txt", lognormal_lines(5000, 3, 21));
    const std::string script =
        "import sys, xml.dom.minidom\n"
        "d = xml.dom.minidom.parse(sys.argv[1]).documentElement\n"
        "t = d.getElementsByTagName('text')\n"
        "panels = [x.firstChild.data for x in t if x.getAttribute('class') == 'panel']\n" +
        std::string(kTicksClear) +
        "qq = [c for c in d.getElementsByTagName('circle') if c.getAttribute('clip-path') == 'url(#qq)']\n"
        "cy = [float(c.getAttribute('cy')) for c in qq]\n"
        "legend = [float(g.getElementsByTagName('text')[0].getAttribute('y')) for g in d.getElementsByTagName('g')]\n"
        "print(len(panels), xs, ys, len(qq), min(cy) >= 467, max(cy) <= 743, max(legend) < 80)\n";
    for (const std::vector<std::string> &extra : {std::vector<std::string>{}, {"--log"}}) {
        const std::string svg = path("heavy.svg");
        std::vector<std::string> args = {"-f", "lognormal,gamma,weibull", "-p", svg, file};
        args.insert(args.begin(), extra.begin(), extra.end());
        Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(run_program("rsvg-convert", {"-o", path("heavy.png"), svg}).status, 0);
        // 3 fits x (2 x 50 extremes + the middle's 200) points in the Q-Q plot.
        EXPECT_EQ(run_program("python3", {"-c", script, svg}).out, "4 True True 900 True True True\n")
            << extra.size();
    }
    // The sample's maximum is drawn at the top of the Q-Q plot.
    Outcome png = run({"-f", "lognormal", "-p", path("heavy.png"), file});
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(slurp(path("heavy.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
    Outcome pdf = run({"-p", path("heavy.pdf"), file});
    EXPECT_EQ(pdf.status, 2);
    EXPECT_EQ(pdf.out, "");
    EXPECT_EQ(pdf.err, "velmora-fit: " + path("heavy.pdf") + ": the plot's file name must end in .svg or .png (SVG or PNG)\n");
    EXPECT_FALSE(fs::exists(path("heavy.pdf")));
    Outcome neg = run({"--log", "-p", path("neg.svg"), kData + "negative.txt"});
    EXPECT_EQ(neg.status, 2);
    EXPECT_EQ(neg.err, "velmora-fit: " + kData + "negative.txt: --log needs values > 0\n");
}

TEST_F(VelmoraFitTest, PlotOfASampleNoFamilyFitsStillRenders) {
    const std::string svg = path("none.svg");
    Outcome r = run({"-p", svg, "-f", kSix, kData + "negative.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(slurp(svg).find("no family was ranked"), std::string::npos);
    EXPECT_EQ(run_program("rsvg-convert", {"-o", path("none.png"), svg}).status, 0);
    Outcome bad = run({"-p", path("no/such/dir.svg"), kData + "plain.txt"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "velmora-fit: " + path("no/such/dir.svg") + ": cannot write the plot: No such file or directory\n");
}

// The skewness-kurtosis graph, rendered by rsvg-convert and read back
// through its tick marks (pixel residuals against the drawn parts): the
// sample's point where the library's moments put it (kurtosis, not excess),
// a full cloud of replicates inside the frame, the four law points, the
// gamma line, the lognormal curve, the beta area between 1 + skew^2 and the
// gamma line, the kurtosis axis reversed, the legend right of the frame,
// tick labels clear; the same file for the same seed; PNG by extension,
// other names and samples without a shape refused before the fits.
const std::string kCullenFreyParts =
    "import sys, math, xml.dom.minidom\n"
    "d = xml.dom.minidom.parse(sys.argv[1]).documentElement\n"
    "s2, k = float(sys.argv[2]), float(sys.argv[3])\n"
    "t = d.getElementsByTagName('text')\n"
    "frame = [r for r in d.getElementsByTagName('rect') if r.getAttribute('stroke') == '#333'][0]\n"
    "L, T = float(frame.getAttribute('x')), float(frame.getAttribute('y'))\n"
    "R, B = L + float(frame.getAttribute('width')), T + float(frame.getAttribute('height'))\n"
    "lines = d.getElementsByTagName('line')\n"
    "def scale(cls, at, marks):\n"
    "    vals = sorted((float(x.getAttribute(at)), float(x.firstChild.data)) for x in t if x.getAttribute('class') == cls)\n"
    "    (_, v0), (_, v1) = vals[0], vals[-1]\n"
    "    p0, p1 = marks[0], marks[-1]\n"
    "    return lambda v: p0 + (v - v0) * (p1 - p0) / (v1 - v0), lambda q: v0 + (q - p0) * (v1 - v0) / (p1 - p0)\n"
    "xm = sorted(float(l.getAttribute('x1')) for l in lines if abs(float(l.getAttribute('y1')) - B) < 1e-9 and\n"
    "            abs(float(l.getAttribute('y2')) - B - 5) < 1e-9)\n"
    "ym = sorted(float(l.getAttribute('y1')) for l in lines if abs(float(l.getAttribute('x2')) - L) < 1e-9 and\n"
    "            abs(float(l.getAttribute('x1')) - L + 5) < 1e-9)\n"
    "PX, X = scale('xtick', 'x', xm)\n"
    "PY, Y = scale('ytick', 'y', ym)\n"
    "def pts(e): return [tuple(map(float, q.split(','))) for q in e.getAttribute('points').split()]\n"
    "def cls(tag, c): return [e for e in d.getElementsByTagName(tag) if e.getAttribute('class') == c]\n"
    "out = {}\n"
    + std::string(kTicksClear) +
    "out['ticks_clear'] = int(xs and ys)\n"
    "out['reversed'] = int(PY(10) > PY(1))\n"
    "boot = [(float(c.getAttribute('cx')), float(c.getAttribute('cy'))) for c in cls('circle', 'boot')]\n"
    "out['cloud'] = len(boot)\n"
    "out['cloud_outside'] = sum(not (L <= x <= R and T <= y <= B) for x, y in boot)\n"
    "out['cloud_mean_s2'] = sum(X(x) for x, _ in boot) / len(boot)\n"
    "out['cloud_mean_k'] = sum(Y(y) for _, y in boot) / len(boot)\n"
    "o = cls('circle', 'observation')[0]\n"
    "out['observation'] = math.hypot(float(o.getAttribute('cx')) - PX(s2), float(o.getAttribute('cy')) - PY(k))\n"
    "laws = {'normal': (0, 3), 'uniform': (0, 1.8), 'logistic': (0, 4.2), 'exponential': (4, 9)}\n"
    "for g in cls('g', 'law'):\n"
    "    a, b = map(float, g.getElementsByTagName('path')[0].getAttribute('transform')[10:-1].split())\n"
    "    x, y = laws.pop(g.getAttribute('id')[4:])\n"
    "    out['law_' + g.getAttribute('id')[4:]] = math.hypot(a - PX(x), b - PY(y))\n"
    "out['laws_missing'] = len(laws)\n"
    "def on_edge(x, y): return min(abs(x - R), abs(y - B))\n"
    "g = [q for e in cls('polyline', 'gamma') for q in pts(e)]\n"
    "out['gamma_off'] = max(abs(y - PY(3 + 1.5 * X(x))) for x, y in g)\n"
    "out['gamma_ends'] = math.hypot(g[0][0] - PX(0), g[0][1] - PY(3)) + on_edge(*g[-1])\n"
    "def lognormal(s):\n"
    "    w = math.exp(s)\n"
    "    return (w + 2) ** 2 * (w - 1), w ** 4 + 2 * w ** 3 + 3 * w ** 2 - 3\n"
    "def kurt_at(x):\n"
    "    lo, hi = 0.0, 10.0\n"
    "    for _ in range(200):\n"
    "        mid = (lo + hi) / 2\n"
    "        lo, hi = (mid, hi) if lognormal(mid)[0] < x else (lo, mid)\n"
    "    return lognormal(lo)[1]\n"
    "ln = [q for e in cls('polyline', 'lognormal') for q in pts(e)]\n"
    "out['lognormal_off'] = max(abs(y - PY(kurt_at(X(x)))) for x, y in ln)\n"
    "out['lognormal_ends'] = math.hypot(ln[0][0] - PX(0), ln[0][1] - PY(3)) + on_edge(*ln[-1])\n"
    "v = [(X(x), Y(y)) for x, y in pts(cls('polygon', 'beta')[0])]\n"
    "out['beta_off'] = max(max(1 + x - y, y - 3 - 1.5 * x, 0) for x, y in v)\n"
    "xmax, kmax = X(R), Y(B)\n"
    "area = abs(sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(v, v[1:] + v[:1]))) / 2\n"
    "steps = 100000\n"
    "want = sum(min(3 + 1.5 * x, kmax) - min(1 + x, kmax) for x in ((i + 0.5) * xmax / steps for i in range(steps))) * xmax / steps\n"
    "out['beta_area'] = area / want\n"
    "legend = [float(e.getAttribute(a)) for g in cls('g', 'legend') for e in g.childNodes\n"
    "          for a in ('x', 'x1', 'cx') if e.nodeType == 1 and e.getAttribute(a)]\n"
    "out['legend_inside'] = sum(x <= R for x in legend)\n"
    "out['legend_entries'] = len(cls('g', 'legend'))\n"
    "for key in sorted(out): print(key, out[key])\n";

TEST_F(VelmoraFitTest, CullenFreyGraphShowsTheSampleAmongTheLaws) {
    const std::string heavy = write("heavy.txt", lognormal_lines(5000, 1.5, 7));
    for (const std::string &file : {kSample, heavy}) {
        SCOPED_TRACE(file);
        const std::vector<double> values = read_values(file);
        double m[10];
        ASSERT_EQ(moments(values.data(), static_cast<int>(values.size()), &m[0], &m[1], &m[2], &m[3], &m[4], &m[5],
                          &m[6], &m[7], &m[8], &m[9]),
                  1);
        const double s2 = m[6] * m[6], k = m[7] + 3;
        const std::string svg = path("cf.svg");
        Outcome r = run({"-f", "gamma", "--cullen-frey", svg, file});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, run({"-f", "gamma", file}).out);
        ASSERT_EQ(run_program("rsvg-convert", {"-o", path("cf.png"), svg}).status, 0);
        char a[40], b[40];
        std::snprintf(a, sizeof a, "%.17g", s2);
        std::snprintf(b, sizeof b, "%.17g", k);
        Outcome py = run_program("python3", {"-c", kCullenFreyParts, svg, a, b});
        ASSERT_EQ(py.status, 0) << py.err;
        std::map<std::string, double> got;
        std::istringstream in(py.out);
        for (std::string key; in >> key;) in >> got[key];
        for (const char *key : {"ticks_clear", "reversed"}) EXPECT_EQ(got[key], 1) << key;
        for (const char *key : {"cloud_outside", "laws_missing", "legend_inside"}) EXPECT_EQ(got[key], 0) << key;
        EXPECT_EQ(got["cloud"], 1000);
        EXPECT_EQ(got["legend_entries"], 9);
        // In pixels: the points, lines and area where they belong.
        for (const char *key : {"observation", "law_normal", "law_uniform", "law_logistic", "law_exponential",
                                "gamma_off", "gamma_ends", "lognormal_off", "lognormal_ends", "beta_off"})
            EXPECT_LT(got[key], 0.2) << key;
        EXPECT_NEAR(got["beta_area"], 1, 1e-3);
        // The cloud surrounds the sample's point.
        EXPECT_NEAR(got["cloud_mean_s2"], s2, 0.25 * s2);
        EXPECT_NEAR(got["cloud_mean_k"], k, 0.25 * k);
    }

    const std::string svg = path("cf.svg"), again = path("again.svg"), other = path("other.svg");
    ASSERT_EQ(run({"-f", "gamma", "--seed", "5", "--cullen-frey", svg, kSample}).status, 0);
    ASSERT_EQ(run({"-f", "gamma", "--cullen-frey", again, "--seed", "5", kSample}).status, 0);
    ASSERT_EQ(run({"-f", "gamma", "--cullen-frey", other, "--seed", "6", kSample}).status, 0);
    EXPECT_EQ(slurp(svg), slurp(again));
    EXPECT_NE(slurp(svg), slurp(other));
    EXPECT_NE(slurp(svg).find(">resampled with seed 5</text>"), std::string::npos);
    ASSERT_EQ(run({"-f", "gamma", "--cullen-frey", path("cf.png"), kSample}).status, 0);
    EXPECT_EQ(slurp(path("cf.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");

    struct Refused {
        std::string file, input, err;
    };
    const std::vector<Refused> refused = {
        {path("cf.pdf"), "1\n2\n", path("cf.pdf") + ": the plot's file name must end in .svg or .png (SVG or PNG)"},
        {svg, "5\n5\n5\n", "<stdin>: the skewness-kurtosis graph needs values that are not all equal"},
        {svg, "5\n", "<stdin>: the skewness-kurtosis graph needs at least two values"},
        {svg, "1e300\n-1e300\n3\n", "<stdin>: the skewness-kurtosis graph needs a finite skewness and kurtosis"},
    };
    for (const Refused &c : refused) {
        std::error_code ec;
        fs::remove(c.file, ec);
        Outcome r = run({"-f", "normal", "--cullen-frey", c.file}, c.input);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "velmora-fit: " + c.err + "\n");
        EXPECT_FALSE(fs::exists(c.file)) << c.err;
    }
    // The largest samples get fewer replicates, never none.
    EXPECT_EQ(vfit::cullen_frey_replicates(20000), 1000);
    EXPECT_EQ(vfit::cullen_frey_replicates(20001), 999);
    EXPECT_EQ(vfit::cullen_frey_replicates(std::size_t{1} << 40), 1);
}

// ---- Options -------------------------------------------------------------------

TEST_F(VelmoraFitTest, FamilyListIsCommaSeparatedAndCaseInsensitive) {
    const Table all = parse_table(run({kSample}).out);
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--family", "EXP,Gamma", kSample},
                                                  {"-f", "gamma, exp", kSample},
                                                  {"--family=exp,gamma,exp", kSample}}) {
        Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << args[0] << "\n" << r.err;
        Table t = parse_table(r.out);
        EXPECT_EQ(t.order, (std::vector<std::string>{"gamma", "exp"})) << r.out;
        // Weights and dAIC are among the chosen rows; the fit itself is the same.
        std::istringstream chosen(t.ranked["exp"]), every(all.ranked.at("exp"));
        std::string chosen_params, chosen_logL, every_params, every_logL;
        chosen >> chosen_params >> chosen_logL;
        every >> every_params >> every_logL;
        EXPECT_EQ(chosen_params + " " + chosen_logL, every_params + " " + every_logL);
    }
}

// The Families section of --help: "  name  description: b = ..., c = ..." for
// every family of the table, names padded to one width.
TEST_F(VelmoraFitTest, HelpListsEveryFamilyWithItsParametersAndVersionPrintsOneLine) {
    Outcome r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Usage: velmora-fit", 0), 0u) << r.out;
    for (const char *text : {"--column", "--drop-nonfinite", "--format", "--plot", "--version"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    std::vector<std::string> listed;
    bool in_families = false;
    for (const std::string &line : lines_of(r.out)) {
        if (line.rfind("Families", 0) == 0) {
            in_families = true;
        } else if (line.empty()) {
            in_families = false;
        } else if (in_families) {
            listed.push_back(line);
        }
    }
    ASSERT_EQ(listed.size(), vfit::kFamilyCount) << r.out;
    std::size_t width = 0;
    for (std::size_t i = 0; i < vfit::kFamilyCount; ++i) width = std::max(width, std::strlen(vfit::kFamilies[i].name));
    for (std::size_t i = 0; i < vfit::kFamilyCount; ++i) {
        const vfit::Family &f = vfit::kFamilies[i];
        const std::string c = f.c_name != nullptr ? std::string(", c = ") + f.c_name : std::string(" (c unused)");
        const std::string params = f.b_name == nullptr ? std::string("no parameters") : std::string("b = ") + f.b_name + c;
        const std::string name = f.name;
        EXPECT_EQ(listed[i], "  " + name + std::string(width - name.size() + 2, ' ') + f.description + ": " + params);
    }
    EXPECT_EQ(listed[0], "  exp" + std::string(width - 1, ' ') + "exponential: b = mean (c unused)");
    for (const char *params : {"binomial (counts of successes in n trials): b = trials, c = p",
                               "negative binomial (failures before the r-th success): b = successes, c = p",
                               "von Mises on the circle, angles in radians: b = direction, c = kappa"})
        EXPECT_NE(r.out.find(params), std::string::npos) << params;
    Outcome v = run({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "velmora-fit (velmora) 0.1.0\n");
}

// Without --verbose nothing but the table reaches either stream; --verbose
// passes the library's lines to the standard error and leaves the table as it is.
TEST_F(VelmoraFitTest, LibraryLinesStayOutOfTheOutput) {
    for (const char *file : {"negative.txt", "single.txt", "zeros.txt"}) {
        Outcome quiet = run({kData + file});
        EXPECT_EQ(quiet.err, "") << file;
        Outcome verbose = run({"--verbose", kData + file});
        EXPECT_EQ(verbose.status, quiet.status) << file;
        EXPECT_EQ(verbose.out, quiet.out) << file;
    }
    Outcome verbose = run({"-v", kData + "negative.txt"});
    EXPECT_NE(verbose.err.find("\n ERROR345: gamma distributed data must be > 0.0 "), std::string::npos)
        << verbose.err;
}

// ---- The tool's pieces ------------------------------------------------------------

TEST(VelmoraFitListen, RecognisesTheLibrarysNoConvergenceLinesAndDataMessages) {
    struct Case {
        const char *line;
        bool no_convergence;
        const char *message;
    };
    const Case cases[] = {
        {" WARNING02: Newton-Raphson failed to converge in gamma_fit()", true, ""},
        {"Newton-Raphson in gamma_fit() bonked, too many iterations: 50", true, ""},
        {" ERROR345: gamma distributed data must be > 0.0 ", false, "gamma distributed data must be > 0.0"},
        {" ERROR349: data are too similar to fit to a gamma distribution ", false,
         "data are too similar to fit to a gamma distribution"},
        {" ERROR124: EVD_fit(): failed to bracket root ", true, "EVD_fit(): failed to bracket root"},
        {" ERROR124: EVD_fit(): bisection bit it too ", true, "EVD_fit(): bisection bit it too"},
        {" ERROR543: Newton-Raphson ML fit in invgamma_fit() did not converge.", true,
         "Newton-Raphson ML fit in invgamma_fit() did not converge."},
        {" ERROR: beta_fit needs at least 2 data values ", false, "beta_fit needs at least 2 data values"},
        // Routine lines: the bisection that follows ends in one of the lines
        // above when it fails; beta prime's starting values on every call.
        {" EVD_fit(): Newton/Raphson failed; switching to bisection ", false, ""},
        {"alpha 8.609357e+00", false, ""},
        {"beta  3.165449e+00", false, ""},
        {" --vv logL calculated without 3 outliers ", false, ""},
        {"!SCREAMF! gamma_dist.cpp:468:*b= 1.000000", false, ""},
        {"ERRORS: not a numbered message", false, ""},
        {"", false, ""},
    };
    for (const Case &c : cases) {
        vfit::Heard heard;
        vfit::listen(c.line, &heard);
        EXPECT_EQ(heard.no_convergence, c.no_convergence) << c.line;
        EXPECT_EQ(heard.message, c.message) << c.line;
    }
    // The first numbered message is the one kept.
    vfit::Heard heard;
    vfit::listen(" ERROR345: first ", &heard);
    vfit::listen(" ERROR346: second ", &heard);
    EXPECT_EQ(heard.message, "first");
}

// Test families whose fits speak through the library: one writes many table
// lines (a histogram fit of g_bins bins) and then succeeds; one fails as the
// extreme-value fit does on a single value; one is rejected by the library.
int g_bins = 0;
double chatty_fit(const double *, int, double *b, double *c, double *logL) {
    std::vector<double> xbin(static_cast<std::size_t>(g_bins)), counts(xbin.size(), 1.0);
    for (int i = 0; i < g_bins; ++i) xbin[static_cast<std::size_t>(i)] = 1.0 + i;
    double hb, hc, hl;
    exp_histfit(xbin.data(), counts.data(), g_bins, &hb, &hc, &hl);
    *b = 1.0;
    *c = 2.0;
    *logL = -3.0;
    return 0.25;
}
double failing_fit(const double *, int, double *b, double *c, double *logL) {
    const double one[] = {5.0};
    return EVD_fit(one, 1, b, c, logL);
}
double rejected_fit(const double *, int, double *b, double *c, double *logL) {
    const double negative[] = {-1.0, 2.0};
    return exp_fit(negative, 2, b, c, logL);
}

TEST(VelmoraFitConsole, LibraryLinesAreCapturedWhileTheFitRunsAndJudgeItsRow) {
    vfit::LibraryConsole console;
    ASSERT_TRUE(console.open(false));
    const vfit::Family chatty{"chatty", "a test family", chatty_fit, "b", "c", 2, exp_pdf, exp_cdf, exp_sdf,
                              exp_lnpdf, exp_dev};
    const std::vector<double> sample = {1.0, 2.0, 3.0, 4.0};
    const vfit::SampleSummary summary = vfit::summarise(sample);
    EXPECT_EQ(summary.distinct, 3);
    EXPECT_EQ(summary.mean, 2.5);

    // Far more than a pipe holds, and none of it on the tool's own streams.
    g_bins = 20000;
    std::vector<vfit::FitRow> rows;
    vtest::Console con = vtest::capture([&] { ASSERT_TRUE(vfit::fit_families(sample, summary, {&chatty}, false, console, &rows)); });
    EXPECT_EQ(con.out + con.err, "");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].ranked) << rows[0].reason;
    EXPECT_EQ(rows[0].chi_per_bin, 0.25);
    EXPECT_EQ(rows[0].bins, 2);  // floor(sqrt(4)) bins
    EXPECT_EQ(rows[0].weight, 1.0);

    // A failure line of the library: did not converge.
    const vfit::Family failing{"failing", "a test family", failing_fit, "b", "c", 2, exp_pdf, exp_cdf, exp_sdf,
                               exp_lnpdf, exp_dev};
    ASSERT_TRUE(vfit::fit_families(sample, summary, {&failing}, false, console, &rows));
    EXPECT_FALSE(rows[0].ranked);
    EXPECT_EQ(rows[0].reason, "did not converge");
    EXPECT_TRUE(std::isnan(rows[0].weight));

    // Rejected for the data: the library's message.
    const vfit::Family rejected{"rejected", "a test family", rejected_fit, "b", "c", 2, exp_pdf, exp_cdf, exp_sdf,
                                exp_lnpdf, exp_dev};
    ASSERT_TRUE(vfit::fit_families(sample, summary, {&rejected}, false, console, &rows));
    EXPECT_TRUE(rows[0].rejected);
    EXPECT_EQ(rows[0].reason, "values must be >= 0");
}

// Verbose: the captured lines go on to the standard error.
TEST(VelmoraFitConsole, VerbosePassesTheLinesOn) {
    vfit::LibraryConsole console;
    ASSERT_TRUE(console.open(true));
    vfit::Heard heard;
    vtest::Console con = vtest::capture([&] { console.run([] { rejected_fit(nullptr, 0, nullptr, nullptr, nullptr); }, &heard); });
    EXPECT_EQ(con.err, "\n ERROR345: exponentially distributed data must be >= 0.0 ");
    EXPECT_EQ(con.out, "");
    EXPECT_EQ(heard.message, "exponentially distributed data must be >= 0.0");
}

TEST(VelmoraFitFamilies, EveryEntryIsComplete) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < vfit::kFamilyCount; ++i) {
        const vfit::Family &f = vfit::kFamilies[i];
        ASSERT_NE(f.name, nullptr);
        EXPECT_TRUE(f.fit != nullptr && f.pdf != nullptr && f.cdf != nullptr && f.sf != nullptr &&
                    f.lnpdf != nullptr && f.dev != nullptr)
            << f.name;
        // Parameters named as many as they count; only the law on the circle has none.
        EXPECT_EQ(f.k, f.b_name == nullptr ? 0 : f.c_name != nullptr ? 2 : 1) << f.name;
        EXPECT_EQ(f.b_name == nullptr, std::strcmp(f.name, "uniform_circle") == 0) << f.name;
        if (f.same_law_as != nullptr) {
            EXPECT_TRUE(std::any_of(vfit::kFamilies, vfit::kFamilies + vfit::kFamilyCount,
                                    [&](const vfit::Family &g) { return std::strcmp(g.name, f.same_law_as) == 0; }))
                << f.name;
        }
        for (const std::string &n : names) EXPECT_NE(n, f.name);
        names.push_back(f.name);
    }
}

const vfit::Family &family(const std::string &name) {
    for (std::size_t i = 0; i < vfit::kFamilyCount; ++i)
        if (vfit::kFamilies[i].name == name) return vfit::kFamilies[i];
    ADD_FAILURE() << "no family " << name;
    return vfit::kFamilies[0];
}

// Quantiles by bisection against closed forms: exponential -b ln(1 - p),
// chi-square with 2 degrees of freedom the same with b = 2, Cauchy
// b + c tan(pi (p - 1/2)) and logistic b + c ln(p / (1 - p)) -- the Q-Q plot
// reads the lower tail, which these two families give as their _sdf.
TEST(VelmoraFitQuantile, MatchesClosedForms) {
    const double pi = 3.141592653589793;
    for (double p : {0.001, 0.25, 0.5, 0.9, 0.999}) {
        // Brackets that do not hold the quantile are widened.
        EXPECT_NEAR(vfit::quantile(family("exp"), 3.0, 0.0, p, 5.0, 6.0), -3.0 * std::log1p(-p), 1e-9) << p;
        EXPECT_NEAR(vfit::quantile(family("chisqr"), 2.0, 0.0, p, 0.1, 0.2), -2.0 * std::log1p(-p), 1e-9) << p;
        EXPECT_NEAR(vfit::quantile(family("cauchy"), 1.0, 2.0, p, 0.0, 1.0), 1.0 + 2.0 * std::tan(pi * (p - 0.5)),
                    1e-7)
            << p;
        EXPECT_NEAR(vfit::quantile(family("logistic"), -1.0, 0.5, p, 0.0, 1.0), -1.0 + 0.5 * std::log(p / (1 - p)),
                    1e-9)
            << p;
    }
}

// Every family's distribution function is P(X <= x): it grows across a
// sample that all of them fit, from below a half to above it.
TEST(VelmoraFitFamilies, DistributionFunctionsAreTheLowerTail) {
    std::vector<double> grid;
    for (int i = 1; i < 20; ++i) grid.push_back(0.05 * i);
    vfit::LibraryConsole console;
    ASSERT_TRUE(console.open(false));
    std::vector<const vfit::Family *> all;
    for (std::size_t i = 0; i < vfit::kFamilyCount; ++i)
        if (!vfit::kFamilies[i].circular) all.push_back(&vfit::kFamilies[i]);  // (the grid is no sample of angles)
    std::vector<vfit::FitRow> rows;
    ASSERT_TRUE(vfit::fit_families(grid, vfit::summarise(grid), all, false, console, &rows));
    int ranked = 0;
    for (const vfit::FitRow &r : rows) {
        if (!r.ranked) continue;
        ++ranked;
        const double lo = r.family->cdf(0.1, r.b, r.c), hi = r.family->cdf(0.9, r.b, r.c);
        EXPECT_TRUE(0 <= lo && lo < 0.5 && 0.5 < hi && hi <= 1) << r.family->name << ": " << lo << " " << hi;
    }
    EXPECT_GE(ranked, 20);
}

// The von Mises law on [0, 2 pi) against the integral of its density
// exp(kappa cos(t - mu)) / (2 pi I0(kappa)) by Simpson's rule; the discrete
// quantiles are the smallest counts whose distribution function reaches p.
TEST(VelmoraFitQuantile, VonMisesAndTheDiscreteFamilies) {
    const double two_pi = 6.283185307179586;
    for (const double kappa : {0.0, 0.5, 4.0, 300.0}) {
        for (const double mu : {0.3, 3.0, 6.0}) {
            const int steps = 20000;
            const double h = two_pi / steps;
            auto f = [&](double t) { return std::exp(kappa * (std::cos(t - mu) - 1)) / (two_pi * gsl_sf_bessel_I0_scaled(kappa)); };
            double integral = 0.0;
            for (int i = 0; i < steps; i += 2) {
                const double a = i * h;
                integral += h / 3 * (f(a) + 4 * f(a + h) + f(a + 2 * h));
                if (i % 2000 == 1998) {
                    const double x = a + 2 * h;
                    EXPECT_NEAR(family("vonmises").cdf(x, mu, kappa), integral, 1e-9) << kappa << " " << mu << " " << x;
                }
            }
        }
    }
    EXPECT_EQ(family("vonmises").cdf(-0.5, 3.0, 2.0), 0.0);
    EXPECT_EQ(family("vonmises").cdf(7.0, 3.0, 2.0), 1.0);
    for (double p : {0.001, 0.1, 0.5, 0.77, 0.999}) {
        unsigned k = 0;
        while (gsl_cdf_binomial_P(k, 0.3, 20) < p) ++k;
        EXPECT_EQ(vfit::quantile(family("binomial"), 20.0, 0.3, p, 5.0, 6.0), k) << p;
        k = 0;
        while (gsl_cdf_negative_binomial_P(k, 0.2, 3.0) < p) ++k;
        EXPECT_EQ(vfit::quantile(family("negbinom"), 3.0, 0.2, p, 5.0, 6.0), k) << p;
    }
}

}  // namespace

// ---- Bounded loops and interrupted reads ----------------------------------------------

namespace {

void no_op_handler(int) {}

}  // namespace

// A pipe read while a signal handler installed without SA_RESTART interrupts
// the blocked read again and again: every value arrives, nothing fails.
TEST(VelmoraFitReader, PipeReadsGoOnAfterInterruptingSignals) {
    struct sigaction action = {}, previous = {};
    action.sa_handler = no_op_handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pthread_t reader = pthread_self();
    std::thread writer([&] {
        const std::string head = "value\n1.5\n2.5\n", tail = "3.5\n";
        ASSERT_EQ(write(fds[1], head.data(), head.size()), static_cast<ssize_t>(head.size()));
        for (int i = 0; i < 10; ++i) {  // the reader waits for more in the meantime
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            pthread_kill(reader, SIGUSR1);
        }
        ASSERT_EQ(write(fds[1], tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
        close(fds[1]);
    });
    std::FILE *in = fdopen(fds[0], "r");
    ASSERT_NE(in, nullptr);
    vfit::Sample sample;
    std::string error;
    const bool ok = vfit::read_sample(in, "<pipe>", vfit::ReadOptions(), &sample, &error);
    writer.join();
    std::fclose(in);
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(sample.values, (std::vector<double>{1.5, 2.5, 3.5}));
    EXPECT_EQ(sample.header, "value");
}

// Whole numbers from 2^53 on, where adding 1 leaves a double unchanged: the
// plot's mass bins of the discrete fits still end.
TEST_F(VelmoraFitTest, PlotOfWholeNumbersBeyondTwoToTheFiftyThirdEnds) {
    const std::string file = write("big.txt", "9007199254740992\n9007199254740994\n");
    const Outcome r = run_program("timeout", {"30", kTool, "--plot", path("big.svg"), file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(slurp(path("big.svg")).find("binomial"), std::string::npos);
}
