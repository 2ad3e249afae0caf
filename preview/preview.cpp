// The preview's entry point: read the IGES file into a scene, lay its drawings out and
// write the picture in the asked format; also the undrawn report.
#include "preview/preview.h"

#include <algorithm>
#include <cmath>

#include "preview/reader.h"
#include "preview/writers.h"

namespace preview {

Layout layout_of(const Scene &scene) {
    Layout l;
    l.shift.assign(scene.sheets.size(), 0.0);
    bool any = false;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0, below = 0;
    for (size_t k = 0; k < scene.sheets.size(); ++k) {
        const Sheet &s = scene.sheets[k];
        if (!s.has_extent) continue;
        if (!any) {
            x0 = s.x0;
            x1 = s.x1;
            y0 = s.y0;
            y1 = s.y1;
            below = s.y0;
            any = true;
            continue;
        }
        // The next drawing below the last one, with a gap of a tenth of its height.
        double gap = 0.1 * std::max(s.y1 - s.y0, 1.0);
        l.shift[k] = (below - gap) - s.y1;
        below = s.y0 + l.shift[k];
        x0 = std::min(x0, s.x0);
        x1 = std::max(x1, s.x1);
        y0 = below;
    }
    if (!any || !(x1 - x0 > 1e-9) || !(y1 - y0 > 1e-9)) {
        // Nothing, a point or a straight line: a square around it.
        double cx = any ? (x0 + x1) / 2 : 50, cy = any ? (y0 + y1) / 2 : 50;
        double half = std::max({(x1 - x0) / 2, (y1 - y0) / 2, 50.0 / scene.unit_mm});
        x0 = std::min(x0, cx - half);
        x1 = std::max(x1, cx + half);
        y0 = std::min(y0, cy - half);
        y1 = std::max(y1, cy + half);
        if (!any) x0 = cx - half, x1 = cx + half, y0 = cy - half, y1 = cy + half;
    }
    double margin = 0.02 * std::max(x1 - x0, y1 - y0);
    l.x0 = x0 - margin;
    l.x1 = x1 + margin;
    l.y0 = y0 - margin;
    l.y1 = y1 + margin;
    return l;
}

RenderResult render_iges(const std::string &iges, const std::string &output, Format format,
                         const RenderOptions &options) {
    RenderResult r;
    Scene scene;
    if (!read_scene(iges, options.max_points, options.skip_geometry_copies, &scene, &r.error)) return r;
    for (const auto &[key, value] : scene.undrawn) r.undrawn.push_back({key.first, key.second, value.first, value.second});
    r.drawn = scene.drawn;
    r.sheets = static_cast<int>(scene.sheets.size());
    Layout layout = layout_of(scene);
    if (!std::isfinite(layout.x0) || !std::isfinite(layout.x1) || !std::isfinite(layout.y0) || !std::isfinite(layout.y1)) {
        r.error = "the drawing's extents are not finite numbers";
        return r;
    }
    if (format == Format::svg)
        r.ok = write_svg(scene, layout, output, &r.error);
    else
        r.ok = write_cairo(scene, layout, output, format, options.width_px, &r.width_px, &r.height_px, &r.error);
    return r;
}

std::string undrawn_lines(const std::string &who, const std::vector<Undrawn> &undrawn) {
    std::string s;
    for (const Undrawn &u : undrawn)
        s += who + ": not drawn: " + std::to_string(u.count) + " x type " + std::to_string(u.type) + " form " +
             std::to_string(u.form) + " (" + u.reason + ")\n";
    return s;
}

}  // namespace preview
