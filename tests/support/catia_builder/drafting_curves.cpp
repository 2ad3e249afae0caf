// Curve elements for the CATIA model builder: circles, ellipses and polynomial chains.
#include "catia_builder/drafting_curves.h"

namespace catia_builder {

namespace {

// Writes circles, ellipses and polynomial chains as elements with one geometry block of reals. The
// element functions lay out the data in a fixed field order and pass it to geometry_element, which
// sets type and view and applies the attributes last, so a name block lands before the geometry.
// The builder methods supply the model's real encoding and add the element.
Element geometry_element(int type, int view, const Data &d, const Attributes &a) {
    Element e;
    e.type = type;
    e.view = view;
    e.blocks.push_back(Block{GEOMETRY_BLOCK, d});
    apply_attributes(e, a);
    return e;
}

}  // namespace

Element circle_element(int view, const CircleParameters &c, Reals reals, const Attributes &a) {
    Data d(reals);
    d.r64(c.x).r64(c.y).r64(c.r).r64(c.a1).r64(c.a2);
    return geometry_element(82, view, d, a);
}

Element ellipse_element(int view, const EllipseParameters &e, Reals reals, const Attributes &a) {
    Data d(reals);
    d.r64(e.e).r64(e.x).r64(e.y).r64(e.a).r64(e.t).r64(e.a1).r64(e.a2);
    return geometry_element(86, view, d, a);
}

Element curve_element(int view, const CurveChain &chain, Reals reals, const Attributes &a) {
    Data d(reals);
    d.i16(chain.count.value_or(static_cast<int>(chain.segments.size()))).i16(0).i16(0).i16(0);
    for (const CurveSegment &s : chain.segments) {
        // The count comes from `x` alone, so `y` must have the same length for the segment to read
        // back properly. The example X(u) = u, Y(u) = 0 has two coefficients in both lists and
        // writes 2.
        d.i16(0).i16(s.count.value_or(static_cast<int>(s.x.size()))).i16(0).i16(0);
        for (double v : s.x) d.r64(v);
        for (double v : s.y) d.r64(v);
        d.r32(0).r32(0).r32(0).r32(0);
    }
    // The drawn run follows the segments here, whereas chain_data puts it before them.
    d.i16(chain.first).i16(chain.last).i16(0).i16(0).r64(chain.p1).r64(chain.p2);
    return geometry_element(89, view, d, a);
}

Handle CurvesBuilder::circle(int view, const CircleParameters &c, const Attributes &a) {
    return m_.add(circle_element(view, c, m_.options().reals, a));
}

Handle CurvesBuilder::ellipse(int view, const EllipseParameters &e, const Attributes &a) {
    return m_.add(ellipse_element(view, e, m_.options().reals, a));
}

Handle CurvesBuilder::curve(int view, const CurveChain &chain, const Attributes &a) {
    return m_.add(curve_element(view, chain, m_.options().reals, a));
}

}  // namespace catia_builder
