// --preview: the pictures of each converted model, drawn beside its output parts by the worker
// that converted it, told to the batch on the worker's protocol, and their place in the
// report and on the terminal.
#include "preview/preview.h"

#include <sys/stat.h>

#include <cstdio>

#include "host.h"
#include "planex.h"

namespace host {

namespace {

// A path or a reason on one protocol line.
std::string one_line(std::string text) {
    for (char &c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

bool regular_file(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string quoted(const std::string &t) { return "\"" + json_escape(t) + "\""; }

}  // namespace

bool preview_format_known(const std::string &format) {
    preview::Format f;
    return preview::format_from_name(format, &f);
}

std::string draw_previews(const std::string &format_name, const std::string &output, const std::string &profile) {
    preview::Format format;
    if (!preview::format_from_name(format_name, &format)) return std::string();
    const ConversionReport report = read_conversion_report(PLANEX_CONVERSION_REPORT);
    std::vector<std::string> parts;
    if (report.present)
        for (const std::string &p : report.parts) parts.push_back(directory_part(output) + file_part(p));
    else
        parts.push_back(output);
    std::string lines;
    for (const std::string &part : parts) {
        if (!regular_file(part)) continue;  // nothing written, or no drafting: the batch says so
        const std::string picture = strip_extension(part) + "." + preview::format_extension(format);
        preview::RenderOptions options;
        options.skip_geometry_copies = profile == "geometry";
        preview::RenderResult r = preview::render_iges(part, picture, format, options);
        for (const preview::Undrawn &u : r.undrawn)
            lines += "U " + std::to_string(u.type) + " " + std::to_string(u.form) + " " + std::to_string(u.count) + "\n";
        lines += r.ok ? "V " + one_line(picture) + "\n" : "X " + one_line(r.error) + "\n";
    }
    return lines;
}

bool take_preview_line(const std::string &line, Job *job, std::vector<std::string> *staged) {
    if (line.size() < 3 || line[1] != ' ') return false;
    const std::string rest = line.substr(2);
    switch (line[0]) {
        case 'U': {
            int type = 0, form = 0, count = 0;
            if (std::sscanf(rest.c_str(), "%d %d %d", &type, &form, &count) != 3) return false;
            // Counted over the parts, by type and form.
            for (auto &u : job->not_drawn)
                if (u[0] == type && u[1] == form) {
                    u[2] += count;
                    return true;
                }
            job->not_drawn.push_back({type, form, count});
            return true;
        }
        case 'V': staged->push_back(rest); return true;
        case 'X':
            if (job->preview_error.empty()) job->preview_error = rest;
            return true;
        default: return false;
    }
}

std::string preview_notes(const Job &j, const std::string &label) {
    std::string s;
    for (const auto &u : j.not_drawn)
        s += "catia2iges: preview: " + label + ": not drawn: " + std::to_string(u[2]) + " x type " +
             std::to_string(u[0]) + " form " + std::to_string(u[1]) + "\n";
    if (!j.preview_error.empty()) s += "catia2iges: preview: " + label + ": " + terminal_text(j.preview_error) + "\n";
    return s;
}

std::string preview_record(const std::string &format, const Job &j) {
    if (format.empty()) return std::string();
    if (j.pictures.empty() && j.preview_error.empty() && j.not_drawn.empty()) return ", \"preview\": null";
    std::string out = ", \"preview\": {\"pictures\": [";
    for (size_t i = 0; i < j.pictures.size(); ++i) out += (i ? ", " : "") + quoted(j.pictures[i]);
    out += "], \"not_drawn\": [";
    for (size_t i = 0; i < j.not_drawn.size(); ++i) {
        const auto &u = j.not_drawn[i];
        out += (i ? ", " : "") + std::string("{\"type\": ") + std::to_string(u[0]) + ", \"form\": " +
               std::to_string(u[1]) + ", \"count\": " + std::to_string(u[2]) + "}";
    }
    out += "]";
    if (!j.preview_error.empty()) out += ", \"error\": " + quoted(j.preview_error);
    return out + "}";
}

}  // namespace host
