// The shared library exports the plain C names of its interface and nothing
// else of its own: no C++-mangled symbol and none of the internal routines.
// Every family's operation set and further functions are declared and
// exported under their plain names.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs nm on the built library and collects the names it defines for dynamic linking;
// --defined-only leaves out symbols it merely imports. If nm can't be run the set comes back
// empty, which is why each test asserts that it isn't before going on.
std::set<std::string> dynamic_symbols() {
    std::set<std::string> names;
    std::string cmd = std::string("nm -D --defined-only '") + VELMORA_LIBRARY_FILE + "'";
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) return names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        char addr[64], type[8], name[400];
        // A defined symbol prints as address, type letter and name; a line without all three
        // fields is skipped. The widths are one less than the buffers to leave room for the
        // terminating null.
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
    // Matches the macro, a one-word return type, spaces or asterisks, then the captured name
    // before a parenthesis: VELMORA_API double *f(int) yields f. A return type of two words, such
    // as const double *, or one with a digit doesn't match, and an exported function declared so
    // would be reported as undeclared. Since \s takes in newlines, a declaration may be split over
    // lines.
    std::regex decl("VELMORA_API\\s+[A-Za-z_]+(?:\\s+|\\s*\\*+\\s*)([A-Za-z_][A-Za-z0-9_]*)\\s*\\(");
    for (std::sregex_iterator it(s.begin(), s.end(), decl), end; it != end; ++it) names.insert((*it)[1]);
    return names;
}

// A family: its prefix, whether it has the expected log-likelihood _logL, and
// the further functions it exports besides the operation set.
struct FamilyNames {
    // Joined to each operation with an underscore, case included: EVD gives EVD_pdf.
    const char *prefix;
    // Tested both ways: true demands an exported _logL, false demands that there is none.
    bool has_logL;
    // Whole exported names, used as they stand and not joined to the prefix.
    std::vector<const char *> extra;
};

const FamilyNames kFamilies[] = {
    {"beta", true, {}},
    {"betaprime", false, {}},
    {"betasym", true, {}},
    {"binomial", true, {"binomial_fit_old", "psigamma_sums"}},
    {"cauchy", true, {"evalcauchyML", "mnewt_cauchyML", "samesign"}},
    {"chi", true, {"evalchiML"}},
    {"chisqr", true, {"evalchisqrML"}},
    {"chisqrgen", true, {}},
    {"EVD", false, {"Lawless416"}},
    {"exp", true, {"exp_histfit"}},
    {"gamma",
     true,
     {"gamma_MMfit", "gamma_Stacyfit", "gamma_Stacyfit2", "gamma1_fit", "gamma_fit_guess", "gamma_fit_no_stats",
      "evalgammaEM", "gamma_bayes_fit_no_stats", "gamma_bayes_ref_fit_no_stats", "gamma_minc_fit", "gamma_minc_opt_fit",
      "gamma_histfit"}},
    {"invchisqr", false, {"evalinvchisqrML"}},
    // The inverse gamma family's _logL takes a sample; invgamma_ent has the
    // expected log-likelihood's shape.
    {"invgamma",
     true,
     {"invgamma_ent", "ExpXn", "ExpLogXn", "ExpInvXn", "invgamma_gamma_fit", "invgamma1_fit", "invgamma_fit_guess",
      "evalinvgammaML2", "invgamma_fixed_c_EM_fit", "invgamma_fixed_c_ML_fit", "invgamma_fixed_c_EM_fit_bayes",
      "invgamma_fixed_c_EM_fit_old", "invgamma_EMsmall_fit", "invgamma_bayes_fit", "invgamma_cond_alt_fit",
      "invgamma_minc_fit", "invgamma_minc_opt_fit", "invgamma_mode_fit", "invgamma_eq_bc_fit"}},
    {"invgauss", false, {}},
    {"laplace", true, {"laplace_MMfit"}},
    {"logistic", true, {"evallogisticML", "mnewt_logisticML", "sech"}},
    {"lognormal", true, {}},
    {"maxwell", true, {}},
    {"negbinom", true, {}},
    {"normal", true, {"normal_fit_w", "normal_init_mix_params"}},
    {"pareto", true, {}},
    {"rayleigh", true, {}},
    {"recinvgauss", false, {}},
    {"rice", true, {"rice_fit_w", "rice_init_mix_params"}},
    {"uniform", true, {}},
    {"vonmises",
     true,
     {"vonmises_dev2", "evalvonmisesML", "evalvonmisesML_EHP", "vonmises_P", "vonmises_Q", "vonmises_quantile",
      "vonmises_quantile_upper"}},
    {"weibull",
     true,
     {"evalweibullML", "mnewt_weibullML", "weibull_histfit", "eval_hist_weibullML", "mnewt_hist_weibullML"}},
};

// Full names again, checked as they stand; they are not tied to a row of kFamilies.
const char *const kStatistics[] = {"average",   "variance",     "VarVariance",   "moments",
                                   "dblcmp",    "dblcmp_rev",   "chi_sqr_adapt", "chi_sqr_adapt_mix",
                                   "dist_logL", "chi_sqr_hist", "chi_sqr_one",
                                   // after a fit
                                   "fit_covariance", "edf_statistics", "ks_pvalue", "cvm_pvalue", "ad_pvalue",
                                   "edf_bootstrap", "edf_bootstrap_pvalues", "pearson_test",
                                   // console capture
                                   "velmora_capture_begin", "velmora_capture_end", "velmora_capture_free",
                                   "velmora_capture_settled"};

// The support layer and the evaluators and solvers that belong to one module.
const char *const kHidden[] = {"mysquare",
                               "mycube",
                               "findmax",
                               "quicksort",
                               "BesselI0",
                               "BesselI1",
                               "BesselI",
                               "InBeta",
                               "MatAlloc",
                               "MatDestroy",
                               "ludcmp",
                               "lubksb",
                               "integrate_romberg",
                               "genrand_real2",
                               "evalgammaML",
                               "evalgammaML_bayes",
                               "evalgammaML_bayes_ref",
                               "evalgammaML_minc_opt",
                               "evalchisqrgenML",
                               "evalinvgammaML",
                               "upper_log_moment",
                               "log_moment_series",
                               "evalinvgammaML_mode",
                               "evalinvgammaML_eq_bc",
                               "evalinvgammaML_cond_alt",
                               "evalbetaML",
                               "mnewt_betaML",
                               "evalbetaprimeML",
                               "mnewt_betaprimeML",
                               "evalbetasymML"};

}  // namespace

// Checks the two sets against each other in both directions, so a function missing from the
// library and one missing from the header each fail by name.
TEST(Symbols, ExportsExactlyTheDeclaredInterface) {
    std::set<std::string> names = dynamic_symbols();
    std::set<std::string> declared = declared_functions();
    ASSERT_FALSE(names.empty());
    // Guards against a header that couldn't be opened or a pattern that no longer fits it:
    // declared would then be empty or nearly so, and the loop over it would pass with little or
    // nothing checked.
    ASSERT_GT(declared.size(), 20u);
    for (const std::string &api : declared) EXPECT_EQ(names.count(api), 1u) << api << " is not exported";
    for (const std::string &n : names) {
        // rfind with position 0 only tests whether n starts with _Z; for other names it returns
        // npos, which differs from 0.
        EXPECT_NE(n.rfind("_Z", 0), 0u) << "C++ symbol exported: " << n;
        EXPECT_EQ(declared.count(n), 1u) << n << " is exported but not declared in velmora.h";
    }
}

TEST(Symbols, EveryFamilyExportsItsOperationSetAndExtras) {
    const std::set<std::string> names = dynamic_symbols();
    const std::set<std::string> declared = declared_functions();
    ASSERT_FALSE(names.empty());
    // Counts calls of expect_interface, not distinct names, so it can equal the set sizes compared
    // at the end only if no name is listed twice across the tables. The beta family adds 12: seven
    // operations, logL and four tails.
    std::size_t expected = 0;
    // Each listed name is declared in velmora.h and exported.
    auto expect_interface = [&](const std::string &name) {
        EXPECT_EQ(declared.count(name), 1u) << name << " is not declared in velmora.h";
        EXPECT_EQ(names.count(name), 1u) << name << " is not exported";
        ++expected;
    };
    for (const FamilyNames &f : kFamilies) {
        std::vector<std::string> ops = {"dev", "pdf", "lnpdf", "cdf", "sdf", "int", "fit"};
        if (f.has_logL) ops.push_back("logL");
        for (const std::string &op : ops) {
            expect_interface(std::string(f.prefix) + "_" + op);
        }
        if (!f.has_logL) {
            EXPECT_EQ(names.count(std::string(f.prefix) + "_logL"), 0u) << f.prefix << " has no _logL";
        }
        for (const char *extra : f.extra) expect_interface(extra);
    }
    for (const char *s : kStatistics) expect_interface(s);
    // The tails and quantiles of every family but von Mises.
    for (const FamilyNames &f : kFamilies) {
        // The von Mises names of this kind already went through its extra list; taking them again
        // here would raise expected by 4 and break the size checks below.
        if (std::string(f.prefix) == "vonmises") continue;
        for (const char *op : {"P", "Q", "quantile", "quantile_upper"}) expect_interface(std::string(f.prefix) + "_" + op);
    }
    // A new family needs its row in kFamilies and this count raised.
    EXPECT_EQ(sizeof kFamilies / sizeof kFamilies[0], 27u);
    // Nothing beyond the listed interface.
    EXPECT_EQ(names.size(), expected);
    // With each listed name found in both sets and no repeats in the list, equal sizes mean that
    // neither set holds a further name, so a new export has to be entered in one of the tables
    // above.
    EXPECT_EQ(declared.size(), expected);
}

TEST(Symbols, ModuleRoutinesStayHidden) {
    const std::set<std::string> names = dynamic_symbols();
    const std::set<std::string> declared = declared_functions();
    // Without names from nm every count in that set would be 0, and the export half of the test
    // would pass unproven.
    ASSERT_FALSE(names.empty());
    for (const char *internal : kHidden) {
        EXPECT_EQ(names.count(internal), 0u) << internal << " must stay internal";
        EXPECT_EQ(declared.count(internal), 0u) << internal << " must not be declared";
    }
}
