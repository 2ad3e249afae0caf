// catia2iges_preview.so: draws one output part for --preview. A module of its own, loaded by
// the worker only when pictures are asked for, because the libraries that read and draw IGES
// files cost every worker more to load than a small conversion takes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "preview/preview.h"

namespace {

// A path or a reason on one protocol line.
std::string one_line(std::string text) {
    for (char &c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

// Draws `part` as `picture` (format: 0 svg, 1 png, 2 pdf); with `skip_copies`, without the
// geometry profile's copies of the annotations. Returns the protocol lines ("U type form
// count" for what the picture leaves out, then "V picture" or "X reason"), to be given back
// to catia2iges_preview_free; null when no memory is left.
extern "C" __attribute__((visibility("default"))) char *catia2iges_preview_part(const char *part,
                                                                              const char *picture, int format,
                                                                              int skip_copies) {
    std::string lines;
    try {
        preview::RenderOptions options;
        options.skip_geometry_copies = skip_copies != 0;
        const preview::Format f =
            format == 0 ? preview::Format::svg : format == 1 ? preview::Format::png : preview::Format::pdf;
        preview::RenderResult r = preview::render_iges(part, picture, f, options);
        for (const preview::Undrawn &u : r.undrawn)
            lines += "U " + std::to_string(u.type) + " " + std::to_string(u.form) + " " + std::to_string(u.count) + "\n";
        lines += r.ok ? "V " + one_line(picture) + "\n" : "X " + one_line(r.error) + "\n";
    } catch (const std::exception &e) {
        lines = "X the picture was not drawn: " + one_line(e.what()) + "\n";
    }
    char *out = static_cast<char *>(std::malloc(lines.size() + 1));
    if (out) std::memcpy(out, lines.c_str(), lines.size() + 1);
    return out;
}

extern "C" __attribute__((visibility("default"))) void catia2iges_preview_free(char *lines) { std::free(lines); }
