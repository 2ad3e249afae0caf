// Start and end points of curve entities, one case per member kind.
#include "geometry/angles.h"
#include "geometry/curve_ends.h"
#include "toolkit_fixtures.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace toolkit_test;

// Builds one curve of each tabled kind, asks curve_start_point and curve_end_point for its ends,
// and compares them with hand-computed coordinates. Builders here and in the shared fixtures wire
// records together by pointer, so nested curves (replica, offset, composite) make the end search
// descend to an inner curve. Output points are filled with junk before the calls, which separates
// fields that were written from fields left alone. A second test covers polylines reached through
// a styled item. The records live in the pool until the fixture's teardown.
class ToolkitEnds : public PoolTest {};

// The basis is a circle of radius 2 about the origin, so parameters 0 and pi/2 give (2, 0, 0) and
// (0, 2, 0). With point_trims set, the start has to come from the point in the second slot
// instead.
EntityRef *quarter_circle_trimmed(bool point_trims) {
    Axis2Placement3d *a = new_axis2_placement_3d();
    a->location = point(0, 0, 0);
    a->ref_direction = direction(1, 0, 0);
    a->axis = direction(0, 0, 1);
    Circle *c = new_circle();
    c->position = ref(kind::axis2_placement_3d, a);
    c->radius = 2;
    TrimmedCurve *t = new_trimmed_curve();
    t->basis_curve = ref(kind::circle, c);
    // Trim 1 holds a parameter first; the point that follows it still wins.
    t->trim_1[0].kind = kind::TRIM_PARAMETER;
    t->trim_1[0].parameter = 0;
    t->trim_2[0].kind = kind::TRIM_PARAMETER;
    t->trim_2[0].parameter = TOOLKIT_PI / 2;
    if (point_trims) {
        t->trim_1[1].kind = kind::cartesian_point;
        // (9, 9, 9) does not lie on the circle, so it can only show up in the result if the point
        // was copied rather than computed from the parameter.
        t->trim_1[1].point = point(9, 9, 9);
    }
    return ref(kind::trimmed_curve, t);
}

// The axes make a quarter turn about z and the origin then adds 100 to x: (x, y) goes to (100 - y,
// x). The line end (2, 3, 0) therefore lands on (97, 2, 0).
EntityRef *replica_of(EntityRef *parent) {
    CartesianTransformationOperator3d *op = new_transformation_3d();
    op->axis1 = direction(0, 1, 0);
    op->axis2 = direction(-1, 0, 0);
    op->axis3 = direction(0, 0, 1);
    op->local_origin = point(100, 0, 0);
    TransformationSelect *t = new_transformation_select();
    t->kind = kind::cartesian_transformation_operator_3d;
    t->member = op;
    CurveReplica *r = new_curve_replica();
    r->parent_curve = parent;
    r->transformation = t;
    return ref(kind::curve_replica, r);
}

// The start is segment 0 at u = 0, which is (0, 1, 0). The end is segment 1 at u = 1, which is (10
// + 1, 1 + 2, 0) = (11, 3, 0). No z coefficients are set, and the expected z is 0.
EntityRef *spline() {
    ParametricSplineCurve *c = new_parametric_spline_curve();
    c->segment_count = 2;
    c->segments = geometry_array<SplineSegment *>(2);
    for (int i = 0; i < 2; ++i) {
        SplineSegment *s = new_spline_segment();
        s->coefficient_count = 2;
        s->coefficients[0] = array_of({10.0 * i, 1.0});  // x = 10 i + u
        s->coefficients[1] = array_of({1.0, 2.0});       // y = 1 + 2 u
        c->segments[i] = s;
    }
    c->start_parameter = 0;
    // This is the parameter within the last segment, not a running total over both; the expected
    // end x of 11 depends on that.
    c->end_parameter = 1;
    return ref(kind::parametric_spline_curve, c);
}

// The reference has length 2 so that the division matters: 3 / 2 * 2 lifts z by 3, while a plain
// product would lift it by 6.
EntityRef *offset_of(EntityRef *basis) {
    OffsetCurve3d *o = new_offset_curve_3d();
    o->basis_curve = basis;
    o->distance = 3;
    o->ref_direction = direction(0, 0, 2);  // moved by distance / |ref| along ref
    return ref(kind::offset_curve_3d, o);
}

// A row stores a builder, not a finished curve, so its records are made only when the loop reaches
// it. std::function accepts the lambdas as well as the plain function spline.
struct EndsCase {
    const char *what;
    std::function<EntityRef *()> build;
    Xyz start, end;
};

TEST_F(ToolkitEnds, EveryKindOfTheTable) {
    const EndsCase cases[] = {
        {"line", [] { return line({1, 2, 3}, {4, 5, 6}); }, {1, 2, 3}, {4, 5, 6}},
        {"polyline", [] { return polyline({{1, 0}, {2, 0}, {3, 7}}); }, {1, 0, 0}, {3, 7, 0}},
        {"bspline with knots", [] { return bspline_with_knots(1, {{0, 1}, {5, 5}, {2, 2}}, {0, 1, 2}, {2, 1, 2}); },
         {0, 1, 0}, {2, 2, 0}},
        {"bezier", [] { return plain_bspline(kind::bezier_curve, 1, {{8, 0}, {9, 1}}); }, {8, 0, 0}, {9, 1, 0}},
        {"b_spline_curve with its own points",
         [] {
             // Count and points sit on the select record itself; no degree or knots are given, so
             // the ends have to come from the first and last control point.
             BSplineCurveSelect *s = new_b_spline_curve_select();
             s->control_point_count = 2;
             s->control_points = points({{1, 1}, {2, 3}});
             return ref(kind::b_spline_curve, s);
         },
         {1, 1, 0}, {2, 3, 0}},
        {"trimmed by a point, then by a parameter", [] { return quarter_circle_trimmed(true); }, {9, 9, 9}, {0, 2, 0}},
        {"trimmed by parameters", [] { return quarter_circle_trimmed(false); }, {2, 0, 0}, {0, 2, 0}},
        {"replica transformed", [] { return replica_of(line({1, 0, 0}, {2, 3, 0})); }, {100, 1, 0}, {97, 2, 0}},
        {"parametric spline", spline, {0, 1, 0}, {11, 3, 0}},
        {"composite of composites",
         [] {
             // The last outer segment refers to another composite, so finding the end takes two
             // descents: outer to inner, then inner to its last line, which ends at (7, 0). The
             // start needs only the first outer line.
             CompositeCurve *inner = composite({line({5, 5}, {6, 6}), line({6, 6}, {7, 0})});
             CompositeCurve *outer = composite({line({0, 0}, {5, 5}), ref(kind::composite_curve, inner)});
             return ref(kind::composite_curve, outer);
         },
         {0, 0, 0}, {7, 0, 0}},
        {"composite on surface through its boundary",
         [] {
             // The source composite serves only to make the segments. The boundary shares its
             // array rather than copying it, which holds because both stay in the pool until
             // teardown.
             CompositeCurve *source = composite({line({1, 1}, {2, 2}), line({2, 2}, {3, 1})});
             BoundaryCurve *b = new_boundary_curve();
             b->segment_count = source->segment_count;
             b->segments = source->segments;
             CompositeCurveList *l = new_composite_curve_list();
             l->tag = kind::boundary_curve;
             l->boundary = b;
             return ref(kind::composite_curve_on_surface, l);
         },
         {1, 1, 0}, {3, 1, 0}},
        {"segment", [] { return ref(kind::composite_curve_segment, segment(line({1, 1}, {0, 0}))); }, {1, 1, 0}, {0, 0, 0}},
        {"offset", [] { return offset_of(line({0, 0, 0}, {1, 0, 0})); }, {0, 0, 3}, {1, 0, 3}},
        {"surface curve",
         [] {
             // The 3D curve is two steps away: subtype_kind tells what member points to, and that
             // record holds curve_3d.
             IntersectionCurve *i = new_intersection_curve();
             i->curve_3d = line({1, 2, 3}, {3, 2, 1});
             SurfaceCurve *s = new_surface_curve();
             s->subtype_kind = kind::intersection_curve;
             s->member = i;
             return ref(kind::surface_curve, s);
         },
         {1, 2, 3}, {3, 2, 1}},
        // Without a rule only the header and the dimension are set; the coordinates stay.
        {"pcurve yields nothing", [] { return ref(kind::pcurve, new_pcurve()); }, {-7, -7, -7}, {-7, -7, -7}},
        {"empty composite", [] { return ref(kind::composite_curve, new_composite_curve()); }, {-7, -7, -7}, {-7, -7, -7}},
    };
    for (const EndsCase &c : cases) {
        EntityRef *curve = c.build();
        CartesianPoint start, end;
        // The fill must come before the coordinates are preset, or it would overwrite them. It
        // leaves junk in the header and dimension, so the checks below pass only if the calls set
        // those fields.
        std::memset(&start, 0x5a, sizeof start);
        std::memset(&end, 0x5a, sizeof end);
        // Rows that yield no point expect this -7 back unchanged.
        for (int i = 0; i < 3; ++i) start.coordinates[i] = end.coordinates[i] = -7;
        curve_start_point(curve, &start);
        curve_end_point(curve, &end);
        // EXPECT_XYZ takes no message of its own, so the trace is what names the row when a check
        // fails.
        SCOPED_TRACE(c.what);
        EXPECT_XYZ(start, c.start.x, c.start.y, c.start.z, 1e-12);
        EXPECT_XYZ(end, c.end.x, c.end.y, c.end.z, 1e-12);
        // The output is a fresh point: header initialised, three coordinates.
        EXPECT_EQ(start.dimension, 3);
        EXPECT_EQ(start.header.entity_number, -1);
        EXPECT_EQ(start.header.line_font, 1);
        EXPECT_EQ(end.header.use_count, 0);
    }
}

TEST_F(ToolkitEnds, PolylineEndsOfAStyledItem) {
    StyledItem *item = new_styled_item();
    item->item = polyline({{4, 5, 6}});
    CartesianPoint first = {}, last = {};
    // The marker shows whether polyline_last_point wrote anything; a polyline of one point must
    // leave it at -1.
    last.coordinates[0] = -1;
    polyline_first_point(item, &first);
    polyline_last_point(item, &last);
    EXPECT_XYZ(first, 4, 5, 6, 0);
    EXPECT_EQ(last.coordinates[0], -1);  // one point: no last point
    // The same item is pointed at a longer polyline; the first one stays with the pool.
    item->item = polyline({{1, 1}, {2, 2}, {3, 3}});
    polyline_last_point(item, &last);
    EXPECT_XYZ(last, 3, 3, 0, 0);
}

}  // namespace
