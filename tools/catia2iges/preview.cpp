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

namespace {

using PreviewPartFn = char *(*)(const char *part, const char *picture, int format, int skip_copies);
using PreviewFreeFn = void (*)(char *lines);

// The drawing module, loaded by the first part to draw and unloaded with this object.
class PreviewModule {
public:
    PreviewModule() = default;
    PreviewModule(const PreviewModule &) = delete;
    PreviewModule &operator=(const PreviewModule &) = delete;
    ~PreviewModule() {
        if (module_) platform::module_unload(module_);
    }
    // True when the functions are there; else error() says why.
    bool load() {
        if (tried_) return part_ != nullptr;
        tried_ = true;
        std::error_code ec;
        const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        std::string dir = ec ? std::string(".") : directory_part(self);
        if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        const std::string path = preview_module(dir);
        std::string why;
        module_ = platform::module_load(path, &why);
        if (!module_) {
            error_ = "cannot load the preview module " + path + ": " + why;
            return false;
        }
        part_ = reinterpret_cast<PreviewPartFn>(platform::module_symbol(module_, "catia2iges_preview_part"));
        free_ = reinterpret_cast<PreviewFreeFn>(platform::module_symbol(module_, "catia2iges_preview_free"));
        if (!part_ || !free_) {
            part_ = nullptr;
            error_ = "the preview module " + path + " has no catia2iges_preview_part";
        }
        return part_ != nullptr;
    }
    const std::string &error() const { return error_; }
    // The protocol lines of one part.
    std::string draw(const std::string &part, const std::string &picture, int format, bool skip_copies) {
        char *drawn = part_(part.c_str(), picture.c_str(), format, skip_copies ? 1 : 0);
        if (!drawn) return "X no memory left to draw " + one_line(picture) + "\n";
        std::string lines = drawn;
        free_(drawn);
        return lines;
    }

private:
    bool tried_ = false;
    platform::Module *module_ = nullptr;
    PreviewPartFn part_ = nullptr;
    PreviewFreeFn free_ = nullptr;
    std::string error_;
};

}  // namespace

std::string draw_previews(const std::string &format_name, const std::string &output, const std::string &profile) {
    preview::Format format;
    if (!preview::format_from_name(format_name, &format)) return std::string();
    const ConversionReport report = read_conversion_report(PLANEX_CONVERSION_REPORT);
    std::vector<std::string> parts;
    if (report.present)
        for (const std::string &p : report.parts) parts.push_back(directory_part(output) + file_part(p));
    else
        parts.push_back(output);
    PreviewModule module;
    std::string lines;
    for (const std::string &part : parts) {
        if (!regular_file(part)) continue;  // nothing written, or no drafting: the batch says so
        if (!module.load()) {
            lines += "X " + one_line(module.error()) + "\n";
            continue;
        }
        const std::string picture = strip_extension(part) + "." + preview::format_extension(format);
        const int code = format == preview::Format::svg ? 0 : format == preview::Format::png ? 1 : 2;
        lines += module.draw(part, picture, code, profile == "geometry");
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
