// The annotated sheet (see drafting_sheet.h).
#include "catia_builder/drafting_sheet.h"

#include "catia_builder/drafting_annotations.h"
#include "catia_builder/drafting_elements.h"

namespace catia_builder {
namespace {

// rotated_frame supplies the turned axes, and the assignments after it replace the origin, scale
// and limits it took from its default frame.
ViewFrame frame_of(const SheetView &v) {
    ViewFrame f = rotated_frame(v.angle);
    f.origin[0] = v.ox;
    f.origin[1] = v.oy;
    f.scale = v.scale;
    f.x1 = -20, f.x2 = 80, f.y1 = -20, f.y2 = 60;
    return f;
}

}  // namespace

// The default values of AnnotatedSheet drive both the model and the returned description, so a
// caller can compute expected positions from the result.
AnnotatedSheet write_annotated_sheet(const std::string &path) {
    AnnotatedSheet sheet;
    Options o;
    o.name = "PROFIL";
    Model m(o);
    DraftingBuilder d(m);
    ViewFrame frame;
    frame.x2 = AnnotatedSheet::WIDTH;
    frame.y2 = AnnotatedSheet::HEIGHT;
    d.drawing(frame, 1, Attributes{0, false, 0, 1, 1, "PLAN"});
    d.view(frame_of(sheet.first), 2);
    d.view(frame_of(sheet.second), 3);
    // Both views get the same end points, so differences on the sheet come from the view alone. In
    // the first view (0, -10) lands at about (102.5, 95.7), and the line of 40 measures 20 there
    // and 80 in the second view.
    d.line(2, sheet.line_from, sheet.line_to);
    d.line(3, sheet.line_from, sheet.line_to);

    AnnotationsBuilder n(m);
    AnnotationParts note;
    note.values = text_codes(1, 1);
    note.strings = {{2, 0, 1, "NOTE"}};
    note.layout = TextLayoutBlock{{{1, {10}, 10, 50}}, {}, 0, 0, true};
    n.note(2, note);
    AnnotationParts linear;
    linear.values = text_codes(1, 1, 2);
    // This 10 and the 10s in the extensions below are literals that match the distance from
    // dimension_from to dimension_to; change them together.
    linear.measure = MeasureBlock{10, 1, {}, {}};
    LineBlock l;
    l.x1 = sheet.dimension_from[0], l.y1 = sheet.dimension_from[1];
    l.x2 = sheet.dimension_to[0], l.y2 = sheet.dimension_to[1];
    l.extensions = {{1, 0, -5, 0, -1}, {2, 10, -5, 10, -1}, {7, 0, 0, 0, 0}};
    l.segments = 1;
    linear.line = l;
    linear.layout = TextLayoutBlock{};
    n.dimension(2, 1, 0, linear);

    ShapesBuilder s(m);
    s.leader(2, LeaderParameters{sheet.leader_start[0], sheet.leader_start[1], sheet.leader_angle,
                                 sheet.leader_length, 1, std::nullopt});
    HatchedArea h;
    // The triangle repeats its first point, so four points are written, and its single contour
    // gives an area count of 1.
    h.contours = {{1, sheet.triangle}};
    h.pattern = 1;  // 45 degrees every 4 in the shipped hatch table
    s.hatched(2, h);
    File f;
    f.add(m);
    f.write(path);
    return sheet;
}

}  // namespace catia_builder
