// The machine-readable report of a batch: what was run, under which settings, when, and one
// record per model telling what came across and what did not.
#include <cstdio>

#include "host.h"

#ifndef PLANEX_VERSION
#define PLANEX_VERSION "unknown"
#endif

namespace host {

const char *const REPORT_SCHEMA = "catia2iges-report/2";

namespace {

std::string quoted(const std::string &t) { return "\"" + json_escape(t) + "\""; }

std::string string_list(const std::vector<std::string> &items) {
    std::string s = "[";
    for (size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + quoted(items[i]);
    return s + "]";
}

}  // namespace

std::string report_json(const BatchInfo &info, const std::vector<Job> &jobs) {
    std::map<std::string, size_t> by_status;
    for (const Job &j : jobs) ++by_status[status_key(j.status)];

    std::string out = "{\n  \"schema\": " + quoted(REPORT_SCHEMA) + ",\n  \"tool\": \"catia2iges\",\n  \"version\": " +
                      quoted(PLANEX_VERSION) + ",\n  \"settings\": " + quoted(info.settings) +
                      (info.profile.empty() ? std::string() : ",\n  \"profile\": " + quoted(info.profile)) +
                      ",\n  \"started\": " + quoted(info.started) + ",\n  \"ended\": " + quoted(info.ended) +
                      ",\n  \"counts\": {";
    bool first = true;
    for (const auto &[key, n] : by_status) {
        out += (first ? "" : ", ") + quoted(key) + ": " + std::to_string(n);
        first = false;
    }
    out += "},\n  \"models\": [";
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job &j = jobs[i];
        out += i ? ",\n    {" : "\n    {";
        out += "\"input\": " + quoted(j.input);
        out += ", \"model\": " + (j.model > 0 ? std::to_string(j.model) : std::string("null"));
        out += ", \"name\": " + quoted(j.model_name);
        out += ", \"status\": " + quoted(status_key(j.status));
        out += ", \"reason\": " + quoted(j.reason);
        out += ", \"result\": " + (j.result ? std::to_string(*j.result) : std::string("null"));
        // Only the files that are there: a failed model names no output.
        out += ", \"outputs\": " + string_list(j.outputs);
        out += ", \"log\": " + (j.log_written ? quoted(j.log) : std::string("null"));
        out += ", \"processed\": " + (j.processed >= 0 ? std::to_string(j.processed) : std::string("null"));
        // With --preview: "preview": null for a model without outputs, else {"pictures": [one
        // per output part], "not_drawn": [{"type", "form", "count"} over the parts]} and an
        // "error" string when a picture is missing.
        out += preview_record(info.preview, j);
        out += ", \"entities\": {";
        first = true;
        for (const auto &[type, w] : j.entities) {
            std::string key = std::to_string(type) + (w.name.empty() ? "" : " " + w.name);
            out += (first ? "" : ", ") + quoted(key) + ": " + std::to_string(w.count);
            first = false;
        }
        out += "}, \"read\": {";
        first = true;
        for (const auto &[type, n] : j.read) {
            out += (first ? "\"" : ", \"") + std::to_string(type) + "\": " + std::to_string(n);
            first = false;
        }
        out += "}, \"not_translated\": {";
        first = true;
        for (const auto &[key, n] : j.untranslated) {
            out += (first ? "" : ", ") + quoted(key) + ": " + std::to_string(n);
            first = false;
        }
        out += "}, \"warnings\": " + string_list(j.warnings);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", j.seconds);
        out += ", \"seconds\": " + std::string(seconds) + "}";
    }
    out += jobs.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

bool write_report(const std::string &file, const BatchInfo &info, const std::vector<Job> &jobs,
                  std::string *error) {
    return write_file_atomic(file, report_json(info, jobs), error);
}

}  // namespace host
