// Drafting elements for the CATIA model builder: views, points, lines and their attributes.
#include "catia_builder/drafting_elements.h"

#include <cmath>
#include <stdexcept>

namespace catia_builder {

// Creates views, points, lines and placeholder elements and gives them their display attributes.
// The element functions write the geometry block and then call apply_attributes, which rejects a
// pen weight or line type out of range, packs both into the pen and font bytes and puts any name
// block first. The builder methods choose the model's real encoding and add the element, with
// views going through add_view and their view number.
void apply_attributes(Element &e, const Attributes &a) {
    if (a.pen_weight < 1 || a.pen_weight > 6) throw std::invalid_argument("pen weight outside 1-6");
    if (a.line_type < 1 || a.line_type > 32) throw std::invalid_argument("line type outside 1-32");
    e.layer = a.layer;
    e.show = a.blanked ? SHOW_BLANKED : SHOW_VISIBLE;
    e.colour = a.colour;
    // pen weight = pen / 2 + 1; line type = font / 16 + 1, plus 16 for an odd pen byte
    const int high = a.line_type > 16 ? 1 : 0;
    // Weight 3 with line type 20 gives high = 1, pen = 2 * 2 + 1 = 5 and font = (20 - 1 - 16) * 16
    // = 48.
    e.pen = (a.pen_weight - 1) * 2 + high;
    e.font = (a.line_type - 1 - 16 * high) * 16;
    if (!a.name.empty()) e.blocks.insert(e.blocks.begin(), name_block(a.name));
}

ViewFrame rotated_frame(double angle, ViewFrame f) {
    // Replaces just the axes, which stay unit length and perpendicular; origin, scale and limits
    // come from f. A quarter turn gives axis1 (0, 1) and axis2 (-1, 0), up to rounding.
    f.axis1[0] = std::cos(angle);
    f.axis1[1] = std::sin(angle);
    f.axis2[0] = -std::sin(angle);
    f.axis2[1] = std::cos(angle);
    return f;
}

LineParameters line_through(const double p[2], const double q[2]) {
    const double dx = q[0] - p[0], dy = q[1] - p[1];
    const double length = std::hypot(dx, dy);
    // (b, -a) runs from p to q
    double a = 1.0, b = 0.0;
    // Equal points would divide by zero, so they keep the direction a = 1, b = 0 and end up with d
    // equal to e.
    if (length > 0) {
        a = -dy / length;
        b = dx / length;
    }
    LineParameters l;
    l.a = a;
    l.b = b;
    // c is the line's offset along (a, b); d and e are the positions of p and q along it. From (1,
    // 2) to (4, 6), a = -0.8 and b = 0.6 give c = 0.4, d = 2.2 and e = 7.2, and e - d is the
    // length 5.
    l.c = p[0] * a + p[1] * b;
    l.d = p[0] * b - p[1] * a;
    l.e = q[0] * b - q[1] * a;
    return l;
}

Element view_element(const ViewFrame &f, Reals reals, const Attributes &a) {
    Element e;
    e.type = 30;
    Data d(reals);
    // The frame is 15 reals of 32 bits in fixed order, unlike the 64-bit reals of points and
    // lines.
    d.r32(0).r32(0);
    d.r32(f.axis1[0]).r32(f.axis1[1]).r32(f.axis2[0]).r32(f.axis2[1]);
    d.r32(f.origin[0]).r32(f.origin[1]).r32(f.scale).r32(0);
    d.r32(f.x1).r32(f.x2).r32(f.y1).r32(f.y2).r32(0);
    e.blocks.push_back(Block{GEOMETRY_BLOCK, d});
    apply_attributes(e, a);
    return e;
}

Element point_element(int view, double x, double y, Reals reals, const Attributes &a) {
    Element e;
    e.type = 80;
    e.view = view;
    e.blocks.push_back(Block{GEOMETRY_BLOCK, Data(reals).r64(x).r64(y)});
    apply_attributes(e, a);
    return e;
}

Element line_element(int view, const LineParameters &l, Reals reals, const Attributes &a) {
    Element e;
    e.type = 81;
    e.view = view;
    e.blocks.push_back(Block{GEOMETRY_BLOCK, Data(reals).r64(l.a).r64(l.b).r64(l.c).r64(l.d).r64(l.e)});
    apply_attributes(e, a);
    return e;
}

Handle DraftingBuilder::a3_drawing() {
    ViewFrame sheet;
    sheet.x2 = 420;
    sheet.y2 = 297;
    return drawing(sheet, 1, Attributes{0, false, 0, 1, 1, "PLAN"});
}

Handle DraftingBuilder::drawing(const ViewFrame &f, int view_number, const Attributes &a) {
    // Does the same as view(); the view number passed in is what sets a drawing apart.
    return m_.add_view(view_number, view_element(f, reals(), a));
}

Handle DraftingBuilder::view(const ViewFrame &f, int view_number, const Attributes &a) {
    return m_.add_view(view_number, view_element(f, reals(), a));
}

Handle DraftingBuilder::point(int view, double x, double y, const Attributes &a) {
    return m_.add(point_element(view, x, y, reals(), a));
}

Handle DraftingBuilder::line(int view, const double p[2], const double q[2], const Attributes &a) {
    return m_.add(line_element(view, line_through(p, q), reals(), a));
}

Handle DraftingBuilder::line(int view, const LineParameters &l, const Attributes &a) {
    return m_.add(line_element(view, l, reals(), a));
}

Handle DraftingBuilder::other(int type, int subtype, int view, const Attributes &a) {
    Element e;
    e.type = type;
    e.subtype = subtype;
    e.view = view;
    // Eight zero bytes stand as geometry, so an element of any type has a geometry block.
    e.blocks.push_back(Block{GEOMETRY_BLOCK, Data(reals()).zeros(8)});
    apply_attributes(e, a);
    return m_.add(e);
}

}  // namespace catia_builder
