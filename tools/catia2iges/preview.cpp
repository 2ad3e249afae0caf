// --preview: the picture of each converted output, drawn beside it by the worker that
// converted it, told to the batch on the worker's protocol, and its place in the report.
#include "preview/preview.h"

#include <cstdio>

#include "host.h"

namespace host {

bool preview_format_known(const std::string &format) {
    preview::Format f;
    return preview::format_from_name(format, &f);
}

std::string draw_preview(const std::string &format_name, const std::string &output, std::string *notes) {
    preview::Format format;
    if (!preview::format_from_name(format_name, &format)) return std::string();
    const std::string picture = strip_extension(output) + "." + preview::format_extension(format);
    preview::RenderResult r = preview::render_iges(output, picture, format);
    std::string lines;
    for (const preview::Undrawn &u : r.undrawn)
        lines += "U " + std::to_string(u.type) + " " + std::to_string(u.form) + " " + std::to_string(u.count) + "\n";
    *notes = preview::undrawn_lines("preview", r.undrawn);
    // One line each: a path or a reason holds no line break.
    auto one_line = [](std::string t) {
        for (char &c : t)
            if (c == '\n' || c == '\r') c = ' ';
        return t;
    };
    if (r.ok) {
        lines += "V " + one_line(picture) + "\n";
    } else {
        lines += "X " + one_line(r.error) + "\n";
        *notes += "preview: " + r.error + "\n";
    }
    return lines;
}

bool take_preview_line(const std::string &line, Job *job) {
    if (line.size() < 2 || line[1] != ' ') return false;
    const std::string rest = line.substr(2);
    switch (line[0]) {
        case 'U': {
            int type = 0, form = 0, count = 0;
            if (std::sscanf(rest.c_str(), "%d %d %d", &type, &form, &count) != 3) return false;
            job->preview_undrawn.push_back({type, form, count});
            return true;
        }
        case 'V': job->preview = rest; return true;
        case 'X': job->preview_error = rest; return true;
        default: return false;
    }
}

void preview_missing(const Options &options, Job *job) {
    if (options.preview.empty() || !job->result || *job->result != 0) return;
    if (job->preview.empty() && job->preview_error.empty())
        job->preview_error = "the worker ended before the picture was drawn";
}

std::string preview_report(const Job &j) {
    if (j.preview.empty() && j.preview_error.empty()) return std::string();
    std::string out = ", \"preview\": " + (j.preview.empty() ? std::string("null") : "\"" + json_escape(j.preview) + "\"");
    if (!j.preview_error.empty()) out += ", \"preview_error\": \"" + json_escape(j.preview_error) + "\"";
    out += ", \"not_drawn\": [";
    for (size_t i = 0; i < j.preview_undrawn.size(); ++i) {
        const auto &u = j.preview_undrawn[i];
        out += (i ? ", " : "") + std::string("{\"type\": ") + std::to_string(u[0]) + ", \"form\": " +
               std::to_string(u[1]) + ", \"count\": " + std::to_string(u[2]) + "}";
    }
    return out + "]";
}

}  // namespace host
