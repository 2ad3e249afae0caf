// --preview: the pictures of each converted model, drawn beside its output parts by the worker
// that converted it, told to the batch on the worker's protocol, and their place in the
// report and on the terminal.
#include "preview/preview.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "cluster.h"
#include "host.h"
#include "planex.h"
#include "platform/modules.h"

namespace host {

namespace {

// A path or a reason on one protocol line.
std::string one_line(std::string text) {
    // Each line break becomes one blank, because a break inside a path or reason would split one
    // message into two protocol lines.
    for (char &c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// stat follows symbolic links, so a link to a regular file counts; a missing path or a folder
// gives false.
bool regular_file(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string quoted(const std::string &t) { return "\"" + json_escape(t) + "\""; }

}  // namespace

// Asks the same parser draw_previews uses, so a name accepted here is not turned away there; the
// parsed value itself is dropped.
bool preview_format_known(const std::string &format) {
    preview::Format f;
    return preview::format_from_name(format, &f);
}

namespace {

using PreviewPartFn = char *(*)(const char *part, const char *picture, int format, int skip_copies);
using PreviewFreeFn = void (*)(char *lines);

// The drawing module, loaded once by the first part to draw; "" and the functions when it
// loaded, else the reason.
struct PreviewModule {
    std::string error;
    platform::Module *module = nullptr;  // kept to the end of the process
    PreviewPartFn part = nullptr;
    PreviewFreeFn release = nullptr;
};

// The static local runs the lambda on the first call only. A failed load is remembered too, so
// later parts get the same error without another attempt.
const PreviewModule &preview_module_loaded() {
    static const PreviewModule loaded = [] {
        PreviewModule m;
        std::error_code ec;
        const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        // The module is looked for beside the running program; when the link cannot be read, the
        // current folder stands in.
        std::string dir = ec ? std::string(".") : directory_part(self);
        // Drops the trailing slash but leaves a lone "/" whole, which would otherwise become an
        // empty path.
        if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        const std::string path = preview_module(dir);
        std::string why;
        // Kept loaded to the end of the process, like the libraries it brings.
        platform::Module *module = m.module = platform::module_load(path, &why);
        if (!module) {
            m.error = "cannot load the preview module " + path + ": " + why;
            return m;
        }
        // The casts are unchecked: PreviewPartFn and PreviewFreeFn must match the extern "C"
        // signatures in preview_module.cpp, so change both together.
        m.part = reinterpret_cast<PreviewPartFn>(platform::module_symbol(module, "catia2iges_preview_part"));
        m.release = reinterpret_cast<PreviewFreeFn>(platform::module_symbol(module, "catia2iges_preview_free"));
        if (!m.part || !m.release) m.error = "the preview module " + path + " has no catia2iges_preview_part";
        return m;
    }();
    return loaded;
}

}  // namespace

// Returns the protocol lines for all parts of one model, which take_preview_line decodes on the
// other side. Trouble with one part becomes an X line and the loop goes on to the next part.
std::string draw_previews(const std::string &format_name, const std::string &output, const std::string &profile) {
    preview::Format format;
    if (!preview::format_from_name(format_name, &format)) return std::string();
    // When the conversion report is present it names the parts, and only their file names are
    // used, placed in the folder of `output`: a part "x/a.igs" with output "out/m.igs" is looked
    // for as "out/a.igs". Without a report, `output` is the one part.
    const ConversionReport report = read_conversion_report(PLANEX_CONVERSION_REPORT);
    std::vector<std::string> parts;
    if (report.present)
        for (const std::string &p : report.parts) parts.push_back(directory_part(output) + file_part(p));
    else
        parts.push_back(output);
    std::string lines;
    for (const std::string &part : parts) {
        if (!regular_file(part)) continue;  // nothing written, or no drafting: the batch says so
        // Asked for only once a part is known to exist, so a worker with nothing to draw does not
        // load the module.
        const PreviewModule &m = preview_module_loaded();
        if (!m.error.empty()) {
            lines += "X " + one_line(m.error) + "\n";
            continue;
        }
        const std::string picture = strip_extension(part) + "." + preview::format_extension(format);
        // These numbers are the module's calling convention: catia2iges_preview_part reads 0 as
        // svg, 1 as png and anything else as pdf.
        const int code = format == preview::Format::svg ? 0 : format == preview::Format::png ? 1 : 2;
        char *drawn = m.part(part.c_str(), picture.c_str(), code, profile == "geometry");
        if (!drawn) {
            lines += "X no memory left to draw " + one_line(picture) + "\n";
            continue;
        }
        // The text is copied before the module's own free function takes the buffer back; swapping
        // the two lines would read freed memory.
        lines += drawn;
        m.release(drawn);
    }
    return lines;
}

// Returns true when the line was a preview message and has been used up. On false neither `job`
// nor `staged` has changed.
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
                    // "U 110 0 3" followed by "U 110 0 2" leaves the single entry {110, 0, 5}.
                    u[2] += count;
                    return true;
                }
            job->not_drawn.push_back({type, form, count});
            return true;
        }
        // The path goes to `staged` and not to job->pictures, which is what preview_record lists.
        case 'V': staged->push_back(rest); return true;
        case 'X':
            // The first reason is kept; a module that fails to load sends the same one for each
            // part.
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

// The text begins with a comma because report_json appends it after the "processed" member. An
// empty format, meaning no previews were asked for, adds no member at all.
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
    // Left out when there is no error, so read_preview then leaves its preview_error as it was.
    if (!j.preview_error.empty()) out += ", \"error\": " + quoted(j.preview_error);
    return out + "}";
}

}  // namespace host
