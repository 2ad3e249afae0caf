// The picture of an IGES file before it is drawn: paths and texts in sheet coordinates
// (y up, in the file's model units), grouped by drawing, with the views' clip rectangles.
// The reader fills it from the IGES entities; the Cairo and SVG writers draw it.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace preview {

struct Pt {
    double x = 0, y = 0;
};

// A 3D affine map (3 rows of 4): definition space to the space of the caller; the sheet
// takes x and y of the result.
struct Xf {
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    Pt apply(double x, double y, double z = 0) const {
        return {m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3], m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3]};
    }
    // The image of a direction (no translation), in the sheet plane.
    Pt direction(double x, double y, double z = 0) const {
        return {m[0][0] * x + m[0][1] * y + m[0][2] * z, m[1][0] * x + m[1][1] * y + m[1][2] * z};
    }
    // This map after `inner`: p -> this(inner(p)).
    Xf operator*(const Xf &inner) const;
    static Xf translation(double x, double y, double z);
    static Xf scaling(double s);
    // How much a length grows on the sheet (the larger in-plane column length).
    double sheet_scale() const;
};

// Line fonts: the IGES pattern codes, plus patterns of 304 definitions after them.
enum Dash { DASH_SOLID = 1, DASH_DASHED = 2, DASH_PHANTOM = 3, DASH_CENTERLINE = 4, DASH_DOTTED = 5 };

struct Style {
    uint32_t rgb = 0;     // 0xRRGGBB
    double width = 0;     // sheet units; 0: the thinnest line the device draws
    int dash = DASH_SOLID;
};

struct Path {
    std::vector<Pt> points;
    Style style;
    bool closed = false;
    bool filled = false;  // arrowheads and dots
    int type = 0;         // the IGES entity type it was drawn for
    int clip = -1;        // index into Sheet::clips, -1: none
};

// A line of text filling its box: sheet = origin + X * across + Y * up for X, Y in [0, 1]
// (X along the box width, Y up the box height, slant and mirroring included).
struct Text {
    std::string text;  // UTF-8
    Pt origin, across, up;
    Style style;
    int type = 212;
    int clip = -1;
};

struct Clip {
    double x0, y0, x1, y1;
};

struct Sheet {
    std::vector<Path> paths;
    std::vector<Text> texts;
    std::vector<Clip> clips;
    // Extents of what is drawn (clipped), valid when !empty().
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool has_extent = false;
    void include(double x, double y, int clip);
};

struct Scene {
    std::vector<Sheet> sheets;  // one per drawing (404); one when the file has none
    // Extra dash patterns (from 304 definitions), in sheet units, index - 6 of Style::dash.
    std::vector<std::vector<double>> patterns;
    double unit_mm = 1.0;  // one model unit in millimetres
    // Entities not drawn: (type, form) -> count and reason.
    std::map<std::pair<int, int>, std::pair<int, std::string>> undrawn;
    long drawn = 0;  // entities that gave something to see
};

// The dash lengths of a style in sheet units (empty: solid).
std::vector<double> dash_lengths(const Scene &scene, int dash, double unit_mm);

}  // namespace preview
