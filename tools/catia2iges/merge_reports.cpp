// --merge-reports: the reports of the shards of one batch made into one. Records are copied
// as they were written; what a merge must not hide (a model converted by two shards, a
// shard report that is missing or unreadable, an input that no shard reported) fails it.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "cluster.h"

namespace host {

namespace {

constexpr size_t MAX_NAMED = 10;  // duplicates and missing inputs named on the terminal

bool write_atomically(const std::string &file, const std::string &text, std::string *error) {
    std::string tmp = file + ".tmp" + std::to_string(getpid());
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(text.data(), static_cast<std::streamsize>(text.size()));
        f.close();
        if (!f) {
            std::remove(tmp.c_str());
            *error = "cannot write the report " + file;
            return false;
        }
    }
    if (std::rename(tmp.c_str(), file.c_str()) != 0) {
        std::remove(tmp.c_str());
        *error = "cannot write the report " + file;
        return false;
    }
    return true;
}

std::string quoted(const std::string &t) { return "\"" + json_escape(t) + "\""; }

}  // namespace

int merge_reports(const std::string &output, const std::vector<std::string> &shards,
                  const std::vector<std::string> &expected) {
    std::vector<Report> reports(shards.size());
    bool failed = false;
    for (size_t i = 0; i < shards.size(); ++i) {
        std::string error;
        if (!read_report(shards[i], &reports[i], &error)) {
            std::fprintf(stderr, "catia2iges: %s\n", error.c_str());
            failed = true;
        }
    }
    if (failed) {
        std::fprintf(stderr, "catia2iges: nothing merged\n");
        return EXIT_SOME_FAILED;
    }

    // The same model in two shards, or two conversions that wrote one output: the shards
    // overlap. (A refused model keeps the output it would have had, which may be taken.)
    std::map<std::pair<std::string, int>, size_t> by_model;
    std::map<std::string, size_t> by_output;
    size_t duplicates = 0, converted = 0, total = 0;
    std::set<std::string> reported_inputs;
    for (size_t i = 0; i < reports.size(); ++i) {
        for (const ReportEntry &e : reports[i].models) {
            ++total;
            if (e.ok) ++converted;
            reported_inputs.insert(e.input);
            auto [m, fresh_model] = by_model.emplace(std::make_pair(e.input, e.model), i);
            bool fresh_output = true;
            size_t other = m->second;
            if (fresh_model && e.ok && !e.output.empty()) {
                auto [o, fresh] = by_output.emplace(e.output, i);
                fresh_output = fresh;
                other = o->second;
            }
            if (!fresh_model || !fresh_output) {
                if (++duplicates <= MAX_NAMED)
                    std::fprintf(stderr, "catia2iges: %s model %d (%s) is in %s and in %s\n",
                                 e.input.c_str(), e.model, e.output.c_str(), shards[other].c_str(),
                                 shards[i].c_str());
            }
        }
    }
    if (duplicates > 0) {
        std::fprintf(stderr, "catia2iges: %zu record%s found twice: the shards overlap; nothing merged\n",
                     duplicates, duplicates == 1 ? "" : "s");
        return EXIT_SOME_FAILED;
    }

    std::vector<std::string> missing;
    std::set<std::string> seen;
    for (const std::string &in : expected)
        if (!reported_inputs.count(in) && seen.insert(in).second) missing.push_back(in);

    // The first shard's other members are kept (schema, version); the counts are the merge's.
    std::string out = "{\n";
    bool has_counts = false;
    for (const auto &[key, value] : reports.empty() ? std::vector<std::pair<std::string, std::string>>()
                                                    : reports[0].members) {
        if (key == "converted" || key == "failed") {
            has_counts = true;
            out += "  " + quoted(key) + ": " + std::to_string(key == "converted" ? converted : total - converted) + ",\n";
        } else if (key != "missing") {
            out += "  " + quoted(key) + ": " + value + ",\n";
        }
    }
    if (!has_counts)
        out += "  \"converted\": " + std::to_string(converted) + ",\n  \"failed\": " +
               std::to_string(total - converted) + ",\n";
    if (!expected.empty()) {
        out += "  \"missing\": [";
        for (size_t i = 0; i < missing.size(); ++i) out += (i ? ", " : "") + quoted(missing[i]);
        out += "],\n";
    }
    out += "  \"models\": [";
    bool first = true;
    for (const Report &r : reports)
        for (const ReportEntry &e : r.models) {
            out += first ? "\n    " : ",\n    ";
            out += e.raw;
            first = false;
        }
    out += first ? "]\n}\n" : "\n  ]\n}\n";

    std::string error;
    if (!write_atomically(output, out, &error)) {
        std::fprintf(stderr, "catia2iges: %s\n", error.c_str());
        return EXIT_SOME_FAILED;
    }
    std::printf("%zu report%s merged into %s: %zu of %zu model%s converted\n", shards.size(),
                shards.size() == 1 ? "" : "s", output.c_str(), converted, total, total == 1 ? "" : "s");
    for (size_t i = 0; i < missing.size() && i < MAX_NAMED; ++i)
        std::fprintf(stderr, "catia2iges: no shard report holds %s\n", missing[i].c_str());
    if (!missing.empty()) {
        std::fprintf(stderr, "catia2iges: %zu input%s of the list in no shard report\n", missing.size(),
                     missing.size() == 1 ? "" : "s");
        return EXIT_SOME_FAILED;
    }
    return converted == total ? EXIT_ALL_CONVERTED : EXIT_SOME_FAILED;
}

}  // namespace host
