// Drafting elements for the CATIA model builder: the view data of a drawing and its views
// (type 30), points (80) and lines (81), and every attribute byte that the translation reads
// into an entity header (layer, show, colour, pen weight, line type, name).
//
//   Model m;
//   DraftingBuilder d(m);
//   d.drawing(ViewFrame{}, 1);                     // the sheet, view number 1
//   d.view(ViewFrame{...}, 2);                     // a further view
//   d.point(2, 10, 20, Attributes{.layer = 3});    // into the set, view byte 2
//   d.line(1, {0, 0}, {10, 0});                    // from its two end points
#pragma once
#include <string>

#include "catia_builder/catia_builder.h"

namespace catia_builder {

// The attribute bytes of an element as the translation decodes them.
struct Attributes {
    int layer = 0;
    bool blanked = false;
    int colour = 0;        // colour index 0-255
    int pen_weight = 1;    // 1-6: pen byte (weight - 1) x 2
    int line_type = 1;     // 1-16, or 17-32 (an odd pen byte)
    std::string name;      // a name block (code 1) first when not empty
};
void apply_attributes(Element &e, const Attributes &a);

// A view's fifteen 32-bit reals: its axes, its origin on the sheet, its scale and its frame.
struct ViewFrame {
    double axis1[2] = {1.0, 0.0};
    double axis2[2] = {0.0, 1.0};
    double origin[2] = {0.0, 0.0};
    double scale = 1.0;
    double x1 = 0.0, x2 = 100.0, y1 = 0.0, y2 = 100.0;
};
// A frame rotated by `angle` radians (axes (cos, sin) and (-sin, cos)).
ViewFrame rotated_frame(double angle, ViewFrame f = ViewFrame{});

// The code of the geometry block the builder writes (any code but 1 and 111 is geometry).
constexpr int GEOMETRY_BLOCK = 3;

// The five parameters of a line element: unit direction (a, b), distance c along it, and the
// end-point parameters d and e along (b, -a).
struct LineParameters {
    double a, b, c, d, e;
};
// The parameters of the line from p to q, with d <= e (d = e for a null segment).
LineParameters line_through(const double p[2], const double q[2]);

Element view_element(const ViewFrame &f, Reals reals, const Attributes &a = Attributes{});
Element point_element(int view, double x, double y, Reals reals, const Attributes &a = Attributes{});
Element line_element(int view, const LineParameters &l, Reals reals, const Attributes &a = Attributes{});

// Adds drafting elements to a model in the model's real encoding.
class DraftingBuilder {
public:
    explicit DraftingBuilder(Model &m) : m_(m) {}
    Handle drawing(const ViewFrame &f, int view_number, const Attributes &a = Attributes{});
    // Drawing "PLAN" on a 420 x 297 sheet, its sheet view numbered 1.
    Handle a3_drawing();
    Handle view(const ViewFrame &f, int view_number, const Attributes &a = Attributes{});
    Handle point(int view, double x, double y, const Attributes &a = Attributes{});
    Handle line(int view, const double p[2], const double q[2], const Attributes &a = Attributes{});
    Handle line(int view, const LineParameters &l, const Attributes &a = Attributes{});
    // An element of another type, with one word of zero geometry (for untranslated types).
    Handle other(int type, int subtype, int view, const Attributes &a = Attributes{});

private:
    Reals reals() { return m_.options().reals; }
    Model &m_;
};

}  // namespace catia_builder
