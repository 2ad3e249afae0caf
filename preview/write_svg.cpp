// The SVG picture, written directly so that every text stays a string a search or a test can
// find: one group flipped to sheet coordinates (y up), paths with their entity type, texts
// with a matrix that fills their box, one clip path per view.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "preview/writers.h"

namespace preview {

namespace {

// Nine significant digits: a micrometre on a sheet of a few metres.
std::string num(double v) {
    if (!std::isfinite(v)) v = 0;
    if (v == 0) v = 0;  // no "-0"
    char b[40];
    auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::general, 9);
    return std::string(b, r.ptr);
}

std::string colour(uint32_t rgb) {
    char b[8];
    std::snprintf(b, sizeof b, "#%06x", rgb & 0xffffffu);
    return b;
}

std::string escaped(const std::string &t) {
    std::string s;
    for (char c : t) {
        switch (c) {
            case '&': s += "&amp;"; break;
            case '<': s += "&lt;"; break;
            case '>': s += "&gt;"; break;
            case '"': s += "&quot;"; break;
            default: s += c;
        }
    }
    return s;
}

std::string stroke(const Scene &scene, const Style &st) {
    std::string s = " stroke=\"" + colour(st.rgb) + "\" stroke-width=\"" + num(st.width) + "\"";
    std::vector<double> d = dash_lengths(scene, st.dash, scene.unit_mm);
    if (!d.empty()) {
        s += " stroke-dasharray=\"";
        for (size_t i = 0; i < d.size(); ++i) s += (i ? " " : "") + num(d[i]);
        s += "\"";
    }
    return s;
}

}  // namespace

bool write_svg(const Scene &scene, const Layout &l, const std::string &path, std::string *error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    const double w = l.x1 - l.x0, h = l.y1 - l.y0;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << num(w * scene.unit_mm) << "mm\" height=\""
        << num(h * scene.unit_mm) << "mm\" viewBox=\"" << num(l.x0) << " " << num(-l.y1) << " " << num(w) << " "
        << num(h) << "\">\n"
        << "<rect x=\"" << num(l.x0) << "\" y=\"" << num(-l.y1) << "\" width=\"" << num(w) << "\" height=\"" << num(h)
        << "\" fill=\"#ffffff\"/>\n";
    for (size_t k = 0; k < scene.sheets.size(); ++k) {
        const Sheet &sh = scene.sheets[k];
        out << "<g class=\"sheet\" transform=\"scale(1,-1)" << (l.shift[k] != 0 ? " translate(0," + num(-l.shift[k]) + ")" : "")
            << "\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
        if (!sh.clips.empty()) {
            out << "<defs>\n";
            for (size_t c = 0; c < sh.clips.size(); ++c) {
                // An open side reaches past everything drawn.
                const Clip &cl = sh.clips[c];
                double pad = (l.x1 - l.x0) + (l.y1 - l.y0);
                double x0 = std::isfinite(cl.x0) ? cl.x0 : l.x0 - pad, x1 = std::isfinite(cl.x1) ? cl.x1 : l.x1 + pad;
                double y0 = std::isfinite(cl.y0) ? cl.y0 : l.y0 - pad;
                double y1 = std::isfinite(cl.y1) ? cl.y1 : l.y1 + pad;
                out << "<clipPath id=\"clip" << k << "_" << c << "\" clipPathUnits=\"userSpaceOnUse\"><rect x=\""
                    << num(x0) << "\" y=\"" << num(y0) << "\" width=\"" << num(x1 - x0) << "\" height=\"" << num(y1 - y0)
                    << "\"/></clipPath>\n";
            }
            out << "</defs>\n";
        }
        auto clip_attr = [&](int c) {
            return c >= 0 ? " clip-path=\"url(#clip" + std::to_string(k) + "_" + std::to_string(c) + ")\"" : std::string();
        };
        for (const Path &p : sh.paths) {
            out << "<path data-type=\"" << p.type << "\" d=\"";
            for (size_t i = 0; i < p.points.size(); ++i)
                out << (i ? " L" : "M") << num(p.points[i].x) << "," << num(p.points[i].y);
            if (p.closed) out << " Z";
            out << "\"" << stroke(scene, p.style);
            if (p.filled) out << " fill=\"" << colour(p.style.rgb) << "\"";
            out << clip_attr(p.clip) << "/>\n";
        }
        for (const Text &t : sh.texts) {
            // Local x runs along the box (textLength 1), local -y up it (cap height 1). The
            // clip sits on a group: on the text itself it would take the text's matrix.
            if (t.clip >= 0) out << "<g" << clip_attr(t.clip) << ">";
            out << "<text data-type=\"" << t.type << "\" transform=\"matrix(" << num(t.across.x) << " " << num(t.across.y)
                << " " << num(-t.up.x) << " " << num(-t.up.y) << " " << num(t.origin.x) << " " << num(t.origin.y)
                << ")\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"1.37\" textLength=\"1\""
                << " lengthAdjust=\"spacingAndGlyphs\" stroke=\"none\" fill=\"" << colour(t.style.rgb) << "\">"
                << escaped(t.text) << "</text>" << (t.clip >= 0 ? "</g>" : "") << "\n";
        }
        out << "</g>\n";
    }
    out << "</svg>\n";
    out.close();
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace preview
