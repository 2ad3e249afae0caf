// PNG and PDF pictures drawn with Cairo: the PNG fills a given width in pixels, the PDF has
// the sheet's true size with one page per drawing. Texts use a monospace font stretched to
// their box.
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "preview/writers.h"

namespace preview {

namespace {

// Cap height of the monospace font, in em: a box height is a capital's height.
constexpr double CAP_EM = 0.73;

struct Device {
    double k;       // device units per sheet unit
    double tx, ty;  // device position of sheet (0, 0) for the current sheet
    double min_width;
    double x(double sx) const { return tx + k * sx; }
    double y(double sy) const { return ty - k * sy; }
};

void set_colour(cairo_t *cr, uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
}

void set_clip(cairo_t *cr, const Sheet &sh, int clip, const Device &d, int *current) {
    if (clip == *current) return;
    cairo_reset_clip(cr);
    *current = clip;
    if (clip < 0 || clip >= static_cast<int>(sh.clips.size())) return;
    const Clip &c = sh.clips[static_cast<size_t>(clip)];
    const double big = 1e7;
    double x0 = std::isfinite(c.x0) ? d.x(c.x0) : -big, x1 = std::isfinite(c.x1) ? d.x(c.x1) : big;
    double y0 = std::isfinite(c.y1) ? d.y(c.y1) : -big, y1 = std::isfinite(c.y0) ? d.y(c.y0) : big;
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
}

// Paths stroked at once at most: Cairo's stroker joins the paths of one stroke, which costs
// more than it saves once many of them overlap.
constexpr size_t STROKE_RUN = 16;

// A path as the raster shows it: its points rounded to a quarter of a pixel, with its style
// and clip. A dense drawing draws many paths over one another (hatching, repeated details,
// elements of several views); on a raster, a path that lands exactly where one of the same
// style already is adds nothing to see and is not stroked again.
struct RasterKey {
    int64_t first[2], last[2];
    uint64_t hash;  // of every rounded point
    size_t count;
    uint32_t rgb;
    int dash, clip;
    double width;
    bool closed, filled;
    bool operator==(const RasterKey &o) const {
        return first[0] == o.first[0] && first[1] == o.first[1] && last[0] == o.last[0] && last[1] == o.last[1] &&
               hash == o.hash && count == o.count && rgb == o.rgb && dash == o.dash && clip == o.clip &&
               width == o.width && closed == o.closed && filled == o.filled;
    }
};

struct RasterKeyHash {
    size_t operator()(const RasterKey &k) const {
        uint64_t h = k.hash;
        for (int64_t v : {k.first[0], k.first[1], k.last[0], k.last[1]}) h = (h ^ static_cast<uint64_t>(v)) * 0x100000001b3ULL;
        return static_cast<size_t>(h ^ k.rgb ^ (static_cast<uint64_t>(k.clip) << 32));
    }
};

// False for a path with a point far off the raster (or none at all): it keeps no key and is
// always stroked.
bool raster_key(const Path &p, const Device &d, RasterKey *k) {
    k->hash = 0xcbf29ce484222325ULL;
    k->count = 0;
    // The first point rounded, the others rounded from it: copies of one shape moved by less
    // than the rounding step give one key.
    double fx = 0, fy = 0;
    for (const Pt &q : p.points) {
        double x = 4 * d.x(q.x), y = 4 * d.y(q.y);
        if (k->count == 0) {
            fx = x - std::round(x);
            fy = y - std::round(y);
        }
        x = std::round(x - fx);
        y = std::round(y - fy);
        if (!(std::fabs(x) < 1e15) || !(std::fabs(y) < 1e15)) return false;
        const int64_t xi = static_cast<int64_t>(x), yi = static_cast<int64_t>(y);
        if (k->count == 0) k->first[0] = xi, k->first[1] = yi;
        k->last[0] = xi, k->last[1] = yi;
        k->hash = (k->hash ^ static_cast<uint64_t>(xi)) * 0x100000001b3ULL;
        k->hash = (k->hash ^ static_cast<uint64_t>(yi)) * 0x100000001b3ULL;
        ++k->count;
    }
    k->rgb = p.style.rgb;
    k->dash = p.style.dash;
    k->clip = p.clip;
    k->width = p.style.width;
    k->closed = p.closed;
    k->filled = p.filled;
    return k->count > 0;
}

bool same_stroke(const Path &a, const Path &b) {
    return a.clip == b.clip && a.style.rgb == b.style.rgb && a.style.width == b.style.width &&
           a.style.dash == b.style.dash && !a.filled && !b.filled;
}

void draw_sheet(cairo_t *cr, const Scene &scene, const Sheet &sh, const Device &d, bool raster) {
    int clip = -2;
    // Views one after the other, so that the clip changes once a view; and runs of paths of
    // one style stroked at once: a large drawing costs one stroke per run, not per path.
    std::vector<size_t> order(sh.paths.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sh.paths[a].clip < sh.paths[b].clip; });
    if (raster) {
        std::unordered_set<RasterKey, RasterKeyHash> seen;
        seen.reserve(order.size());
        size_t kept = 0;
        for (size_t i : order) {
            RasterKey k;
            if (!raster_key(sh.paths[i], d, &k) || seen.insert(k).second) order[kept++] = i;
        }
        order.resize(kept);
    }
    for (size_t n = 0; n < order.size();) {
        const Path &first = sh.paths[order[n]];
        set_clip(cr, sh, first.clip, d, &clip);
        cairo_new_path(cr);
        size_t end = n;
        do {
            const Path &p = sh.paths[order[end]];
            bool started = false;
            for (const Pt &q : p.points) {
                double x = d.x(q.x), y = d.y(q.y);
                if (!std::isfinite(x) || !std::isfinite(y)) continue;
                if (!started) cairo_move_to(cr, x, y);
                else cairo_line_to(cr, x, y);
                started = true;
            }
            if (p.closed && started) cairo_close_path(cr);
            ++end;
        } while (end < order.size() && end - n < STROKE_RUN && same_stroke(first, sh.paths[order[end]]));
        n = end;
        set_colour(cr, first.style.rgb);
        // Round ends only where they show: they cost twice the time of a thin line.
        const double width = std::max(first.style.width * d.k, d.min_width);
        const bool round = width > 1.5;
        cairo_set_line_cap(cr, round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
        cairo_set_line_width(cr, width);
        std::vector<double> dash = dash_lengths(scene, first.style.dash, scene.unit_mm);
        for (double &v : dash) v *= d.k;
        cairo_set_dash(cr, dash.empty() ? nullptr : dash.data(), static_cast<int>(dash.size()), 0);
        if (first.filled) cairo_fill_preserve(cr);
        cairo_stroke(cr);
    }
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    for (const Text &t : sh.texts) {
        set_clip(cr, sh, t.clip, d, &clip);
        // Text space: x along the box (0 to 1), y up it (0 to 1).
        cairo_matrix_t m;
        cairo_matrix_init(&m, t.across.x * d.k, -t.across.y * d.k, t.up.x * d.k, -t.up.y * d.k, d.x(t.origin.x),
                          d.y(t.origin.y));
        double det = m.xx * m.yy - m.xy * m.yx;
        if (!(std::fabs(det) > 1e-9) || !std::isfinite(det)) continue;  // too small to see
        cairo_save(cr);
        cairo_transform(cr, &m);
        cairo_matrix_t unit;
        cairo_matrix_init(&unit, 1, 0, 0, -1, 0, 0);
        cairo_set_font_matrix(cr, &unit);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, t.text.c_str(), &ext);
        if (ext.x_advance > 1e-9) {
            cairo_matrix_t fit;
            cairo_matrix_init(&fit, 1.0 / ext.x_advance, 0, 0, -1.0 / CAP_EM, 0, 0);
            cairo_set_font_matrix(cr, &fit);
            set_colour(cr, t.style.rgb);
            cairo_move_to(cr, 0, 0);
            cairo_show_text(cr, t.text.c_str());
        }
        cairo_restore(cr);
    }
    cairo_reset_clip(cr);
}

}  // namespace

bool write_cairo(const Scene &scene, const Layout &l, const std::string &path, Format format, int width_px,
                 int *width_out, int *height_out, std::string *error) {
    const double w = l.x1 - l.x0, h = l.y1 - l.y0;
    cairo_surface_t *surface = nullptr;
    Device d{};
    int pw = 0, ph = 0;
    if (format == Format::png) {
        width_px = std::min(std::max(width_px, MIN_WIDTH_PX), MAX_WIDTH_PX);
        d.k = width_px / w;
        double height = std::ceil(h * d.k);
        if (height > MAX_WIDTH_PX) {  // a tall picture keeps within the same limit
            d.k = MAX_WIDTH_PX / h;
            height = MAX_WIDTH_PX;
        }
        pw = static_cast<int>(std::max(1.0, std::ceil(w * d.k)));
        ph = static_cast<int>(std::max(1.0, height));
        d.min_width = 1.0;
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph);
    } else {
        d.k = 72.0 / 25.4 * scene.unit_mm;  // points per sheet unit: the sheet's true size
        d.min_width = 0.25;
        // One page per drawing, each its own size; the first page's size opens the file.
        surface = cairo_pdf_surface_create(path.c_str(), 100, 100);
    }
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        *error = "cannot make the picture " + path + ": " + cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t *cr = cairo_create(surface);
    if (format == Format::png) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (size_t k = 0; k < scene.sheets.size(); ++k) {
            d.tx = -l.x0 * d.k;
            d.ty = (l.y1 + l.shift[k]) * d.k;
            draw_sheet(cr, scene, scene.sheets[k], d, true);
        }
    } else {
        for (size_t k = 0; k < scene.sheets.size(); ++k) {
            const Sheet &sh = scene.sheets[k];
            // The page of one drawing: its own extents with the picture's margin.
            double margin = 0.02 * std::max(w, h);
            double x0 = sh.has_extent ? sh.x0 - margin : l.x0, x1 = sh.has_extent ? sh.x1 + margin : l.x1;
            double y0 = sh.has_extent ? sh.y0 - margin : l.y0, y1 = sh.has_extent ? sh.y1 + margin : l.y1;
            cairo_pdf_surface_set_size(surface, std::max(1.0, (x1 - x0) * d.k), std::max(1.0, (y1 - y0) * d.k));
            d.tx = -x0 * d.k;
            d.ty = y1 * d.k;
            draw_sheet(cr, scene, sh, d, false);
            cairo_show_page(cr);
        }
    }
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS && format == Format::png)
        status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = "cannot write " + path + ": " + cairo_status_to_string(status);
        return false;
    }
    *width_out = pw;
    *height_out = ph;
    return true;
}

}  // namespace preview
