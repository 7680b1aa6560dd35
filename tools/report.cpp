/*
 * Writes the fits of one sample as an aligned text table, as CSV or as JSON. The three writers
 * take the same sample information and rows, and turn numbers into text with small helpers before
 * a record is printed. The table rounds to six significant digits and lists the ranked rows apart
 * from the others, while CSV and JSON print 17 digits and give every row one record in the order
 * received. NaN reads nan in the table, an empty field in CSV and null in JSON. Each row must
 * point to its family.
 */
#include "report.h"

#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace vfit {

namespace {

std::string fmt(const char *format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// NaN reads "nan" whatever its sign bit.
std::string g6(double v) { return std::isnan(v) ? "nan" : fmt("%.6g", v); }
// Seventeen significant digits are enough to read back the same double; 0.1 is written as
// 0.10000000000000001.
std::string g17(double v) { return fmt("%.17g", v); }

// "scale=1.49 shape=2.51" with the family's own names.
std::string parameters(const FitRow &r) {
    // A null b_name marks a family without parameters and a null c_name one with at most one; the
    // writers below rely on the same convention.
    if (r.family->b_name == nullptr) return "no parameters";
    std::string s = std::string(r.family->b_name) + "=" + g6(r.b);
    if (r.family->c_name != nullptr) s += std::string(" ") + r.family->c_name + "=" + g6(r.c);
    return s;
}

// The same with each standard error in parentheses: "scale=1.49 (0.106)";
// "(-)" where the parameter has none (a whole number, a support edge).
std::string parameters_with_errors(const FitRow &r) {
    auto se = [](double v) { return std::isfinite(v) ? " (" + fmt("%.3g", v) + ")" : std::string(" (-)"); };
    if (r.family->b_name == nullptr) return "no parameters";
    std::string s = std::string(r.family->b_name) + "=" + g6(r.b) + se(r.se_b);
    if (r.family->c_name != nullptr) s += std::string(" ") + r.family->c_name + "=" + g6(r.c) + se(r.se_c);
    return s;
}

std::string plural(long count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// ---- Table ----------------------------------------------------------------------

void write_table(std::FILE *out, const SampleInfo &info, const std::vector<FitRow> &rows) {
    const Sample &sample = *info.sample;
    std::fprintf(out, "sample: %s", info.name);
    if (!sample.column_name.empty()) std::fprintf(out, ", column %s", quoted(sample.column_name).c_str());
    if (sample.column > 0) std::fprintf(out, sample.column_name.empty() ? ", field %d" : " (field %d)", sample.column);
    // (A header that is the column's name alone was named just before.)
    if (sample.has_header && !(sample.column == 0 && !sample.column_name.empty()))
        std::fprintf(out, ", header %s skipped", quoted(sample.header).c_str());
    if (sample.missing > 0)
        std::fprintf(out, ", %s skipped", plural(sample.missing, "missing value", "missing values").c_str());
    if (sample.dropped > 0)
        std::fprintf(out, ", %s skipped", plural(sample.dropped, "non-finite value", "non-finite values").c_str());
    std::fprintf(out, "\nn = %d  min = %s  max = %s  mean = %s\n\n", info.summary.n, g6(info.summary.min).c_str(),
                 g6(info.summary.max).c_str(), g6(info.summary.mean).c_str());

    // Cells of the ranked rows; the first three columns are left-aligned.
    const std::vector<std::string> head = {"rank",  "family", "parameters (standard errors)",
                                           "logL",  "k",      "AIC",
                                           "BIC",   "dAIC",   "weight",
                                           "KS",    "p(KS)",  "CvM",
                                           "p(CvM)", "AD",    "p(AD)",
                                           "chi2",  "cells",  "dof",
                                           "p-value"};
    // cells and masses grow together, so entry i of both describes the same ranked row; the
    // printing loop below picks rows by that index.
    std::vector<std::vector<std::string>> cells;
    std::vector<bool> masses;
    for (const FitRow &r : rows) {
        if (!r.ranked) continue;
        masses.push_back(r.masses);
        cells.push_back({std::to_string(r.rank), r.family->name, parameters_with_errors(r), g6(r.logL),
                         std::to_string(r.family->k), g6(r.aic), g6(r.bic), g6(r.daic), g6(r.weight), g6(r.edf[0]),
                         g6(r.edf_p[0]), g6(r.edf[1]), g6(r.edf_p[1]), g6(r.edf[2]), g6(r.edf_p[2]), g6(r.chi2),
                         std::to_string(r.cells), std::to_string(r.dof), g6(r.p_value)});
    }
    std::vector<std::size_t> width(head.size());
    for (std::size_t j = 0; j < head.size(); ++j) width[j] = head[j].size();
    // Unranked families count here too, although they have no cells: the list at the end pads
    // names to this width, and a longer name would make the unsigned subtraction there wrap
    // around.
    for (const FitRow &r : rows) width[1] = std::max(width[1], std::strlen(r.family->name));
    for (const auto &row : cells)
        for (std::size_t j = 0; j < row.size(); ++j) width[j] = std::max(width[j], row[j].size());
    auto line = [&](const std::vector<std::string> &row) {
        std::string s;
        for (std::size_t j = 0; j < row.size(); ++j) {
            if (j > 0) s += "  ";
            // No cell is longer than its column's width, so the difference cannot wrap. With width
            // 6, the cell "12" gets four spaces, behind it in the first three columns and in front
            // of it in the others.
            const std::string pad(width[j] - row[j].size(), ' ');
            s += j < 3 ? row[j] + (j + 1 < row.size() ? pad : "") : pad + row[j];
        }
        std::fprintf(out, "%s\n", s.c_str());
    };
    const bool both = std::count(masses.begin(), masses.end(), true) > 0 &&
                      std::count(masses.begin(), masses.end(), false) > 0;
    if (cells.empty()) {
        std::fprintf(out, "no family was ranked\n");
    } else {
        // Masses and densities apart: a probability and a density are no
        // measures of one thing, so neither are their likelihoods.
        for (bool kind : {true, false}) {
            if (std::find(masses.begin(), masses.end(), kind) == masses.end()) continue;
            // Both formats begin with %s so that one argument list serves them: nothing for the
            // masses, a line break for the densities to part the second table from the first.
            if (both)
                std::fprintf(out, kind ? "%slaws on the whole numbers (probability masses), ranked among themselves:\n"
                                       : "%slaws with densities, ranked among themselves:\n",
                             kind ? "" : "\n");
            line(head);
            for (std::size_t i = 0; i < cells.size(); ++i)
                if (masses[i] == kind) line(cells[i]);
        }
        std::fprintf(out, "\nKS, CvM, AD: the Kolmogorov-Smirnov, Cramer-von Mises and Anderson-Darling statistics;\n");
        if (info.inference.bootstrap > 0)
            std::fprintf(out, "their p-values from a parametric bootstrap of %d refits (seed %lu).\n",
                         info.inference.bootstrap, info.inference.seed);
        else
            std::fprintf(out,
                         "their p-values treat the parameters as known, which makes them too large for fitted ones\n"
                         "(--bootstrap N gives p-values for the fitted parameters).\n");
        std::fprintf(out,
                     "chi2: Pearson's test over cells that cover the whole support, cut at the equal-count bin\n"
                     "edges, with dof = cells - 1 - k.\n");
    }

    bool first = true;
    // Goes over the rows again for those left out of the table; the heading waits for the first
    // one, so it is absent when every row was ranked.
    for (const FitRow &r : rows) {
        if (r.ranked) continue;
        if (first) std::fprintf(out, "\nnot ranked:\n");
        first = false;
        std::string s = r.family->name;
        s += std::string(width[1] - s.size(), ' ') + "  " + r.reason;
        if (!r.rejected) s += " (" + parameters(r) + ", logL=" + g6(r.logL) + ")";
        std::fprintf(out, "  %s\n", s.c_str());
    }
}

// ---- CSV --------------------------------------------------------------------------

namespace {

// Quotes a field only when a comma, quote or line break would break the record, and doubles the
// quotes inside: a"b becomes "a""b".
std::string csv_text(const std::string &s) {
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string q = "\"";
    for (char ch : s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
}

}  // namespace

// The heading's names and the fields joined below are matched by position alone, so a new column
// must go into both at the same place.
void write_csv(std::FILE *out, const SampleInfo &info, const std::vector<FitRow> &rows) {
    std::fprintf(out,
                 "family,ranked,rank,reason,b_name,b,se_b,c_name,c,se_c,cov_bc,logL,k,AIC,BIC,dAIC,weight,ranked_among,"
                 "ks,ks_p,cvm,cvm_p,ad,ad_p,edf_p_replicates,chi2,cells,dof,p_value,chi_sqr_per_bin,bins,"
                 "n,min,max,mean,column,field\n");
    // The sample's figures close every record, as they head the table.
    const std::string sample = "," + std::to_string(info.summary.n) + "," + g17(info.summary.min) + "," +
                               g17(info.summary.max) + "," + g17(info.summary.mean) + "," +
                               csv_text(info.sample->column_name) + "," +
                               (info.sample->column > 0 ? std::to_string(info.sample->column) : "");
    for (const FitRow &r : rows) {
        const Family &f = *r.family;
        auto num = [](double v) { return std::isnan(v) ? std::string() : g17(v); };
        // Rank, cells and dof are blank for an unranked row, since a 0 would read as a result.
        // cov[1] is the covariance of b with c, off the diagonal of the 2 by 2 matrix.
        std::string s = csv_text(f.name) + "," + (r.ranked ? "true" : "false") + "," +
                        (r.ranked ? std::to_string(r.rank) : "") + "," + csv_text(r.reason) + "," + (f.b_name ? f.b_name : "") + "," +
                        num(r.b) + "," + num(r.se_b) + "," + (f.c_name ? f.c_name : "") + "," +
                        (f.c_name ? num(r.c) : "") + "," + num(r.se_c) + "," + num(r.cov[1]) + "," + num(r.logL) +
                        "," + std::to_string(f.k) + "," + num(r.aic) + "," + num(r.bic) + "," + num(r.daic) + "," +
                        num(r.weight) + "," + (r.masses ? "masses" : "densities") + "," + num(r.edf[0]) + "," + num(r.edf_p[0]) + "," + num(r.edf[1]) + "," +
                        num(r.edf_p[1]) + "," + num(r.edf[2]) + "," + num(r.edf_p[2]) + "," +
                        (r.replicates > 0 ? std::to_string(r.replicates) : "") + "," + num(r.chi2) + "," +
                        (r.ranked ? std::to_string(r.cells) : "") + "," + (r.ranked ? std::to_string(r.dof) : "") +
                        "," + num(r.p_value) + "," + num(r.chi_per_bin) + "," + std::to_string(r.bins) + sample;
        std::fprintf(out, "%s\n", s.c_str());
    }
}

// ---- JSON -------------------------------------------------------------------------

namespace {

// The length of the valid UTF-8 sequence at s[i], or 0.
std::size_t utf8_length(const std::string &s, std::size_t i) {
    // Read as unsigned because a plain char may be signed, and 0xC3 would then compare below 0x80
    // and pass for ASCII.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    unsigned min;
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, and 0xF5 upwards would exceed
    // 0x10FFFF, so neither is accepted as a lead byte; nor is a stray continuation byte.
    if (c >= 0xC2 && c <= 0xDF) len = 2, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, min = 0x10000;
    else return 0;
    // A sequence cut off by the end of the string is invalid; the check also keeps the loop below
    // inside the string.
    if (i + len > s.size()) return 0;
    // The mask strips the length bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    // For C3 A9, 0xC3 leaves 3, and 3 << 6 joined with 0x29 gives 0xE9.
    unsigned cp = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // Well-formed bytes can still spell a forbidden value: E0 80 80 gives 0, below 0x800; ED A0 80
    // gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// A JSON string; bytes that are not UTF-8 become U+FFFD.
std::string json_text(const std::string &s) {
    std::string q = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            q += buf;
            ++i;
        } else if (std::size_t len = utf8_length(s, i)) {
            q.append(s, i, len);
            i += len;
        } else {
            // Only the one bad byte is replaced and decoding resumes at the next: C3 41 gives a
            // replacement and then the letter A.
            q += "\\ufffd";
            ++i;
        }
    }
    return q + "\"";
}

// JSON has no literal for NaN or infinity, so both become null.
std::string json_number(double v) { return std::isfinite(v) ? g17(v) : "null"; }

std::string json_tests(const FitRow &r);

// The inference of a ranked row: standard errors (with the reason where one
// is missing), the covariance, Wald intervals at the chosen level, the EDF
// tests and Pearson's test.
std::string json_inference(const SampleInfo &info, const FitRow &r) {
    // The text starts with a comma because write_json pastes it into the row's object after bins.
    // It is called for unranked rows as well, whose NaN fields then read null.
    const Family &f = *r.family;
    const bool two = f.c_name != nullptr;
    if (f.b_name == nullptr) {
        // No parameters: nothing to estimate, no intervals.
        std::string s = ", \"se\": {}, \"se_reason\": " + json_text(r.se_reason) + ", \"cov\": []";
        if (info.ci_level > 0) s += ", \"ci\": {\"level\": " + json_number(info.ci_level) + "}";
        return s + json_tests(r);
    }
    std::string s = ", \"se\": {" + json_text(f.b_name) + ": " + json_number(r.se_b);
    if (two) s += ", " + json_text(f.c_name) + ": " + json_number(r.se_c);
    s += "}, \"se_reason\": " + (r.se_reason.empty() ? std::string("null") : json_text(r.se_reason));
    // The matrix is stored row by row; a family with one parameter gets only cov[0], as a 1 by 1
    // matrix.
    s += ", \"cov\": [[" + json_number(r.cov[0]);
    if (two) s += ", " + json_number(r.cov[1]) + "], [" + json_number(r.cov[2]) + ", " + json_number(r.cov[3]);
    s += "]]";
    if (info.ci_level > 0) {
        // Half of what the level leaves out goes in each tail: 0.95 gives an upper tail of 0.025
        // and a z of about 1.96.
        const double z = gsl_cdf_ugaussian_Qinv(0.5 * (1.0 - info.ci_level));
        // At level 0.95, an estimate of 1.49 with standard error 0.106 gives about [1.282, 1.698].
        // The ends are not clipped to the parameter's range, and a parameter without a finite
        // error gets null.
        auto interval = [&](double est, double se) {
            if (!std::isfinite(se)) return std::string("null");
            return "[" + json_number(est - z * se) + ", " + json_number(est + z * se) + "]";
        };
        s += ", \"ci\": {\"level\": " + json_number(info.ci_level) + ", " + json_text(f.b_name) + ": " +
             interval(r.b, r.se_b);
        if (two) s += ", " + json_text(f.c_name) + ": " + interval(r.c, r.se_c);
        s += "}";
    }
    return s + json_tests(r);
}

// The EDF tests and Pearson's test of a row.
std::string json_tests(const FitRow &r) {
    std::string s;
    const char *names[3] = {"ks", "cvm", "ad"};
    s += ", \"edf\": {";
    for (int k = 0; k < 3; ++k)
        s += std::string(k ? ", " : "") + "\"" + names[k] + "\": {\"statistic\": " + json_number(r.edf[k]) +
             ", \"p_value\": " + json_number(r.edf_p[k]) + "}";
    // The bootstrap branch closes the p_values string itself so that it can add the replicates key
    // after it; the brace that follows closes the edf object in both cases.
    s += ", \"p_values\": " +
         std::string(r.replicates > 0 ? "\"bootstrap\", \"replicates\": " + std::to_string(r.replicates)
                                      : "\"known parameters\"") +
         "}";
    s += ", \"chi2\": " + json_number(r.chi2) + ", \"cells\": " + std::to_string(r.cells) +
         ", \"dof\": " + std::to_string(r.dof) + ", \"p_value\": " + json_number(r.p_value);
    return s;
}

}  // namespace

void write_json(std::FILE *out, const SampleInfo &info, const std::vector<FitRow> &rows) {
    const Sample &sample = *info.sample;
    // The c_str() pointers come from temporaries that live until this whole call ends, so they can
    // be passed here but not kept in a variable for later.
    std::fprintf(out,
                 "{\n  \"sample\": %s,\n  \"column\": %s,\n  \"field\": %s,\n  \"header\": %s,\n"
                 "  \"missing\": %ld,\n  \"dropped_nonfinite\": %ld,\n",
                 json_text(info.name).c_str(), sample.column_name.empty() ? "null" : json_text(sample.column_name).c_str(),
                 sample.column > 0 ? std::to_string(sample.column).c_str() : "null",
                 sample.has_header ? json_text(sample.header).c_str() : "null", sample.missing, sample.dropped);
    std::fprintf(out, "  \"n\": %d,\n  \"min\": %s,\n  \"max\": %s,\n  \"mean\": %s,\n  \"fits\": [", info.summary.n,
                 json_number(info.summary.min).c_str(), json_number(info.summary.max).c_str(),
                 json_number(info.summary.mean).c_str());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FitRow &r = rows[i];
        const Family &f = *r.family;
        // null stands for data the library refused and {} for a family with nothing to estimate;
        // otherwise the keys are the family's own parameter names.
        std::string params = "null";
        if (!r.rejected && f.b_name == nullptr) {
            params = "{}";
        } else if (!r.rejected) {
            params = "{" + json_text(f.b_name) + ": " + json_number(r.b);
            if (f.c_name != nullptr) params += ", " + json_text(f.c_name) + ": " + json_number(r.c);
            params += "}";
        }
        const std::string inference = json_inference(info, r);
        // The comma goes before every row but the first, so none trails the last, and with no rows
        // the array is still valid JSON.
        std::fprintf(out,
                     "%s\n    {\"family\": %s, \"ranked\": %s, \"rank\": %s, \"reason\": %s, \"parameters\": %s, "
                     "\"logL\": %s, \"k\": %d, \"AIC\": %s, \"BIC\": %s, \"dAIC\": %s, \"weight\": %s, \"ranked_among\": %s, "
                     "\"chi_sqr_per_bin\": %s, \"bins\": %d%s}",
                     i == 0 ? "" : ",", json_text(f.name).c_str(), r.ranked ? "true" : "false",
                     r.ranked ? std::to_string(r.rank).c_str() : "null",
                     r.ranked ? "null" : json_text(r.reason).c_str(), params.c_str(), json_number(r.logL).c_str(), f.k,
                     json_number(r.aic).c_str(), json_number(r.bic).c_str(), json_number(r.daic).c_str(),
                     json_number(r.weight).c_str(), r.masses ? "\"masses\"" : "\"densities\"",
                     json_number(r.chi_per_bin).c_str(), r.bins, inference.c_str());
    }
    std::fprintf(out, "\n  ]\n}\n");
}

}  // namespace vfit
