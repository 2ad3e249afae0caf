// --merge-reports: the reports of the shards of one batch made into one. Records are copied
// as they were written; what a merge must not hide (a model converted by two shards, a
// shard report that is missing or unreadable, an input that no shard reported) fails it.
#include <cstdio>
#include <map>
#include <set>

#include "cluster.h"

namespace host {

namespace {

constexpr size_t MAX_NAMED = 10;  // duplicates and missing inputs named on the terminal

std::string quoted(const std::string &t) { return "\"" + json_escape(t) + "\""; }

// A top-level string member of a report ("" when absent or not a string).
std::string member_string(const Report &r, const char *name) {
    for (const auto &[key, value] : r.members)
        if (key == name && value.size() >= 2 && value.front() == '"') return value;
    return std::string();
}

}  // namespace

int merge_reports(const std::string &output, const std::vector<std::string> &shards,
                  const std::vector<std::string> &expected) {
    std::vector<Report> reports(shards.size());
    bool failed = false;
    for (size_t i = 0; i < shards.size(); ++i) {
        std::string error;
        if (!read_report(shards[i], &reports[i], &error)) {
            std::fprintf(stderr, "catia2iges: %s\n", terminal_text(error).c_str());
            failed = true;
        }
    }
    if (failed) {
        std::fprintf(stderr, "catia2iges: nothing merged\n");
        return EXIT_SOME_FAILED;
    }

    // The same model in two shards, or two conversions that wrote one output: the shards
    // overlap.
    std::map<std::pair<std::string, int>, size_t> by_model;
    std::map<std::string, size_t> by_output;
    std::map<std::string, size_t> counts;  // status key -> models
    size_t duplicates = 0, total = 0, not_done = 0;
    std::set<std::string> reported_inputs;
    for (size_t i = 0; i < reports.size(); ++i) {
        for (const ReportEntry &e : reports[i].models) {
            ++total;
            ++counts[status_key(e.status)];
            if (e.status == Status::Failed || e.status == Status::Cancelled || e.status == Status::NotRun) ++not_done;
            reported_inputs.insert(e.input);
            auto [m, fresh] = by_model.emplace(std::make_pair(e.input, e.model), i);
            size_t other = m->second;
            std::string what = e.outputs.empty() ? std::string("no output") : e.outputs.front();
            if (fresh)
                for (const std::string &o : e.outputs) {
                    auto [it, new_output] = by_output.emplace(o, i);
                    if (!new_output) {
                        fresh = false;
                        other = it->second;
                        what = o;
                        break;
                    }
                }
            if (!fresh && ++duplicates <= MAX_NAMED)
                std::fprintf(stderr, "catia2iges: %s model %d (%s) is in %s and in %s\n",
                             terminal_text(e.input).c_str(), e.model, terminal_text(what).c_str(),
                             terminal_text(shards[other]).c_str(), terminal_text(shards[i]).c_str());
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

    // The batch as a whole: the first shard's tool, version and settings, the earliest start
    // and the latest end (ISO times in UTC compare as text), the counts of every record.
    std::string started, ended;
    for (const Report &r : reports) {
        std::string s = member_string(r, "started"), e = member_string(r, "ended");
        if (!s.empty() && (started.empty() || s < started)) started = s;
        if (!e.empty() && e > ended) ended = e;
    }
    const Report &first = reports.front();
    auto or_empty = [](const std::string &v) { return v.empty() ? std::string("\"\"") : v; };
    std::string out = "{\n  \"schema\": " + quoted(REPORT_SCHEMA) + ",\n  \"tool\": \"catia2iges\",\n  \"version\": " +
                      or_empty(member_string(first, "version")) + ",\n  \"settings\": " +
                      or_empty(member_string(first, "settings")) +
                      (member_string(first, "profile").empty() ? std::string()
                                                               : ",\n  \"profile\": " + member_string(first, "profile")) +
                      ",\n  \"started\": " + or_empty(started) +
                      ",\n  \"ended\": " + or_empty(ended) + ",\n  \"merged\": " + std::to_string(shards.size()) +
                      ",\n  \"counts\": {";
    bool first_count = true;
    for (const auto &[key, n] : counts) {
        out += (first_count ? "" : ", ") + quoted(key) + ": " + std::to_string(n);
        first_count = false;
    }
    out += "},\n";
    if (!expected.empty()) {
        out += "  \"missing\": [";
        for (size_t i = 0; i < missing.size(); ++i) out += (i ? ", " : "") + quoted(missing[i]);
        out += "],\n";
    }
    out += "  \"models\": [";
    bool first_record = true;
    for (const Report &r : reports)
        for (const ReportEntry &e : r.models) {
            out += first_record ? "\n    " : ",\n    ";
            out += e.raw;
            first_record = false;
        }
    out += first_record ? "]\n}\n" : "\n  ]\n}\n";

    std::string error;
    if (!write_file_atomic(output, out, &error)) {
        std::fprintf(stderr, "catia2iges: %s\n", terminal_text(error).c_str());
        return EXIT_SOME_FAILED;
    }
    std::printf("%zu report%s merged into %s: %zu of %zu model%s done\n", shards.size(),
                shards.size() == 1 ? "" : "s", terminal_text(output).c_str(), total - not_done, total,
                total == 1 ? "" : "s");
    for (size_t i = 0; i < missing.size() && i < MAX_NAMED; ++i)
        std::fprintf(stderr, "catia2iges: no shard report holds %s\n", terminal_text(missing[i]).c_str());
    if (!missing.empty()) {
        std::fprintf(stderr, "catia2iges: %zu input%s of the list in no shard report\n", missing.size(),
                     missing.size() == 1 ? "" : "s");
        return EXIT_SOME_FAILED;
    }
    return not_done == 0 ? EXIT_ALL_CONVERTED : EXIT_SOME_FAILED;
}

}  // namespace host
