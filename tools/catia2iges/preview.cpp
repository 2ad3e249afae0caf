// --preview: the picture of each converted output, written beside it by the batch, and its
// place in the report.
#include "preview/preview.h"

#include "host.h"

namespace host {

bool preview_format_known(const std::string &format) {
    preview::Format f;
    return preview::format_from_name(format, &f);
}

void write_preview(const Options &options, Job *job) {
    preview::Format format;
    if (options.preview.empty() || !preview::format_from_name(options.preview, &format)) return;
    const std::string picture = strip_extension(job->output) + "." + preview::format_extension(format);
    preview::RenderResult r = preview::render_iges(job->output, picture, format);
    for (const preview::Undrawn &u : r.undrawn) job->preview_undrawn.push_back({u.type, u.form, u.count});
    // Shown under the model's line with the worker's own diagnostics.
    std::string notes = preview::undrawn_lines("preview", r.undrawn);
    if (r.ok) {
        job->preview = picture;
    } else {
        job->preview_error = r.error;
        notes += "preview: " + r.error + "\n";
    }
    job->diagnostics += notes;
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
