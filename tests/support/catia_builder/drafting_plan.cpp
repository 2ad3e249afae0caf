// The example plan (see drafting_plan.h).
#include "catia_builder/drafting_plan.h"

namespace catia_builder {

Plan build_plan(Model &m) {
    Plan plan;
    SettingsElement s;
    s.pens = std::array<double, 6>{0.13, 0.18, 0.25, 0.35, 0.5, 0.7};
    m.add_settings(s);

    DraftingBuilder d(m);
    d.a3_drawing();

    ViewFrame front;  // front view: origin (60, 60), half scale
    front.origin[0] = 60;
    front.origin[1] = 60;
    front.scale = 0.5;
    front.x1 = 20;
    front.x2 = 200;
    front.y1 = 20;
    front.y2 = 150;
    d.view(front, 2, Attributes{0, false, 0, 1, 1, "FACE"});

    ViewFrame side = rotated_frame(0.5);  // side view, turned by half a radian
    side.origin[0] = 300;
    side.origin[1] = 60;
    side.x1 = 220;
    side.x2 = 400;
    side.y1 = 20;
    side.y2 = 150;
    d.view(side, 3, Attributes{0, false, 0, 1, 1, "COTE"});
    plan.views = 3;

    auto line = [&](int view, double x1, double y1, double x2, double y2, const Attributes &a) {
        const double p[2] = {x1, y1}, q[2] = {x2, y2};
        d.line(view, p, q, a);
        plan.lines.push_back(PlanSegment{view, {x1, y1}, {x2, y2}, a.blanked});
    };
    auto point = [&](int view, double x, double y, const Attributes &a) {
        d.point(view, x, y, a);
        plan.points.push_back(PlanPoint{view, x, y});
    };

    // The sheet: a border on layer 1 and a title block on layer 2.
    const Attributes border{1, false, 1, 3, 1, "CADRE"};
    line(1, 10, 10, 410, 10, border);
    line(1, 410, 10, 410, 287, border);
    line(1, 410, 287, 10, 287, border);
    line(1, 10, 287, 10, 10, border);
    const Attributes title{2, false, 2, 2, 1, ""};
    line(1, 290, 10, 290, 40, title);
    line(1, 290, 40, 410, 40, title);

    // The front view: a rectangle with a centre line and two hole centres, on layer 3.
    const Attributes outline{3, false, 3, 4, 1, "CONTOUR"};
    line(2, 0, 0, 200, 0, outline);
    line(2, 200, 0, 200, 120, outline);
    line(2, 200, 120, 0, 120, outline);
    line(2, 0, 120, 0, 0, outline);
    line(2, -10, 60, 210, 60, Attributes{4, false, 4, 1, 4, "AXE"});
    point(2, 50, 60, Attributes{5, false, 5, 1, 1, "TROU1"});
    point(2, 150, 60, Attributes{5, false, 5, 1, 1, "TROU2"});
    // a construction line left blanked
    line(2, 0, 0, 200, 120, Attributes{6, true, 6, 1, 2, "CONSTR"});

    // The side view: a slanted plate on layer 3.
    line(3, 0, 0, 80, 0, outline);
    line(3, 80, 0, 80, 120, outline);
    line(3, 80, 120, 0, 120, outline);
    line(3, 0, 120, 0, 0, outline);
    point(3, 40, 60, Attributes{5, false, 7, 1, 1, "TROU3"});
    return plan;
}

}  // namespace catia_builder
