// Shape elements for the CATIA model builder: contour groups, polylines, hatched areas and
// leaders.
#include "catia_builder/drafting_shapes.h"

namespace catia_builder {

namespace {

// The geometry block is in place before apply_attributes runs, so that call sees an element that
// already has its type, subtype, view and geometry.
Element shape_element(int type, int subtype, int view, const Data &d, const Attributes &a) {
    Element e;
    e.type = type;
    e.subtype = subtype;
    e.view = view;
    e.blocks.push_back(Block{GEOMETRY_BLOCK, d});
    apply_attributes(e, a);
    return e;
}

void put_points(Data &d, const Points &points) {
    for (const auto &p : points) d.r64(p.first).r64(p.second);
}

}  // namespace

Element contours_element(int view, const std::vector<Points> &contours, int subtype, Reals reals,
                         const Attributes &a) {
    Data d(reals);
    // Eight bytes of counts and three zero reals make a 32-byte header. A contour then takes 8
    // bytes plus 16 per point, so one triangle of three points fills 32 + 8 + 48 = 88 bytes.
    d.i16(static_cast<int>(contours.size())).i16(0).i16(0).i16(0).r64(0).r64(0).r64(0);
    for (const Points &c : contours) {
        d.i16(static_cast<int>(c.size())).i16(0).i16(0).i16(0);
        put_points(d, c);
    }
    return shape_element(102, subtype, view, d, a);
}

Element polyline_element(int view, const Points &points, Reals reals, const Attributes &a) {
    Data d(reals);
    // Here the zero reals come before the point count, the reverse of the contour group, so the
    // two headers can't share code.
    d.r64(0).r64(0).r64(0).r64(0).i16(static_cast<int>(points.size())).i16(0).i16(0).i16(0);
    put_points(d, points);
    return shape_element(102, 1, view, d, a);
}

Element hatched_element(int view, const HatchedArea &h, Reals reals, const Attributes &a) {
    int runs = 0;
    // A run is a stretch of neighbouring contours with the same area number. Areas 1, 1, 2, 1 make
    // three runs, because a number that comes back later counts again.
    for (std::size_t i = 0; i < h.contours.size(); ++i)
        if (i == 0 || h.contours[i].area != h.contours[i - 1].area) ++runs;
    Data d(reals);
    d.i16(static_cast<int>(h.contours.size())).i16(h.areas.value_or(runs)).i16(0).i16(0).r64(0).r64(0).r64(0);
    for (const AreaContour &c : h.contours) {
        d.i16(static_cast<int>(c.points.size())).i16(c.area).i16(0).i16(0);
        put_points(d, c.points);
    }
    // The loop below starts at 2, so f = 4 adds two zero reals and f of 2 or less adds none.
    d.zeros(7).byte(h.f).zeros(7).byte(h.pattern);
    for (int i = 2; i < h.f; ++i) d.r64(0);
    Element e = shape_element(102, 3, view, d, a);
    // The offset and factor travel as 32-bit reals in a second block with the same geometry code,
    // so a reader tells the two blocks apart by their order.
    if (h.offset_and_factor) {
        Data more(reals);
        more.r64(0).r64(0).r64(0).r32(h.offset_and_factor->first).r32(h.offset_and_factor->second);
        e.blocks.push_back(Block{GEOMETRY_BLOCK, more});
    }
    return e;
}

Element leader_element(int view, const LeaderParameters &l, Reals reals, const Attributes &a) {
    Data d(reals);
    d.r64(l.x0).r64(l.y0).r64(l.t).r64(l.length).r64(l.k);
    Element e = shape_element(100, 0, view, d, a);
    // Block 194 is appended after shape_element returns, so it follows the geometry. Without flags
    // the block is left out, which differs from writing two zero flags.
    if (l.flags) e.blocks.push_back(Block{194, Data(reals).byte(0).byte(l.flags->first).byte(0).byte(l.flags->second)});
    return e;
}

Handle ShapesBuilder::contours(int view, const std::vector<Points> &contours, int subtype, const Attributes &a) {
    return m_.add(contours_element(view, contours, subtype, m_.options().reals, a));
}

Handle ShapesBuilder::polyline(int view, const Points &points, const Attributes &a) {
    return m_.add(polyline_element(view, points, m_.options().reals, a));
}

Handle ShapesBuilder::hatched(int view, const HatchedArea &h, const Attributes &a) {
    return m_.add(hatched_element(view, h, m_.options().reals, a));
}

Handle ShapesBuilder::leader(int view, const LeaderParameters &l, const Attributes &a) {
    return m_.add(leader_element(view, l, m_.options().reals, a));
}

}  // namespace catia_builder
