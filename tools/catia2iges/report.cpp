// The machine-readable report of a batch: one JSON record per model.
#include <cstdio>
#include <fstream>

#include "host.h"

namespace host {

std::string json_escape(const std::string &text) {
    std::string s;
    s.reserve(text.size() + 2);
    for (unsigned char c : text) {
        switch (c) {
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            case '\n': s += "\\n"; break;
            case '\r': s += "\\r"; break;
            case '\t': s += "\\t"; break;
            default:
                // Names and paths are 8-bit text of no stated encoding: bytes above 127 are
                // written as the Latin-1 characters they would be, so the report stays valid.
                if (c < 0x20 || c >= 0x7f) {
                    char u[8];
                    std::snprintf(u, sizeof u, "\\u%04x", c);
                    s += u;
                } else {
                    s += static_cast<char>(c);
                }
        }
    }
    return s;
}

static std::string quoted(const std::string &t) { return "\"" + json_escape(t) + "\""; }

bool write_report(const std::string &file, const std::vector<Job> &jobs, std::string *error) {
    size_t converted = 0;
    for (const Job &j : jobs)
        if (j.result && *j.result == 0) ++converted;

    std::string out = "{\n  \"converted\": " + std::to_string(converted) +
                      ",\n  \"failed\": " + std::to_string(jobs.size() - converted) +
                      ",\n  \"models\": [";
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job &j = jobs[i];
        out += i ? ",\n    {" : "\n    {";
        out += "\"input\": " + quoted(j.input);
        out += ", \"model\": " + (j.model > 0 ? std::to_string(j.model) : std::string("null"));
        out += ", \"name\": " + quoted(j.model_name);
        // The output as named; the file is there only when the result is 0.
        out += ", \"output\": " + quoted(j.output);
        out += ", \"log\": " + (j.run ? quoted(j.log) : std::string("null"));
        out += ", \"result\": " + (j.result ? std::to_string(*j.result) : std::string("null"));
        out += ", \"message\": " + quoted(j.message);
        out += ", \"processed\": " + (j.processed >= 0 ? std::to_string(j.processed) : std::string("null"));
        out += preview_report(j);
        out += ", \"entities\": {";
        bool first = true;
        for (const auto &[type, count] : j.entities) {
            out += (first ? "\"" : ", \"") + std::to_string(type) + "\": " + std::to_string(count);
            first = false;
        }
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", j.seconds);
        out += "}, \"seconds\": " + std::string(seconds) + "}";
    }
    out += jobs.empty() ? "]\n}\n" : "\n  ]\n}\n";

    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    f.close();
    if (!f) {
        *error = "cannot write the report " + file;
        return false;
    }
    return true;
}

}  // namespace host
