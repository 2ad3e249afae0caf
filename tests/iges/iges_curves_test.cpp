// Writing curves: polylines, conics, B-splines of every kind, parametric splines, composite,
// trimmed, replicated and offset curves, and the conversions the settings ask for. Every file
// written goes through the structure checker and Open CASCADE's reader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/records.h"
#include "iges/iges_curves.h"
#include "iges/iges_drawing.h"
#include "iges_fixture.h"
#include "support/element_report.h"
#include "support/index_stack.h"

namespace {
using Params = std::vector<std::string>;
using iges_checker::Entity;

const double PI = 3.14159265358979323846;

// The dimension is stored apart from the coordinates, so a point of dimension 2 still carries a z.
// The polyline tests use this to get two forms out of the same numbers.
CartesianPoint *pt(double x, double y, double z = 0.0, int dimension = 3) {
    CartesianPoint *p = new_cartesian_point();
    p->coordinates[0] = x, p->coordinates[1] = y, p->coordinates[2] = z;
    p->dimension = dimension;
    return p;
}
Direction *dir(double x, double y, double z) {
    Direction *d = new_direction();
    d->ratios[0] = x, d->ratios[1] = y, d->ratios[2] = z;
    return d;
}
// The member is an untyped pointer, so nothing checks that k names its real type; a caller that
// pairs them wrongly gets no help from the compiler.
EntityRef *ref(int k, void *member) {
    EntityRef *r = new_entity_ref();
    r->kind = k;
    r->member = member;
    return r;
}
// Takes the reference direction (local x) before the axis (local z), both of the same type, so
// swapped arguments compile and merely turn the frame.
EntityRef *placement(double x, double y, double z, Direction *reference, Direction *axis) {
    Axis2Placement3d *p = new_axis2_placement_3d();
    p->location = pt(x, y, z);
    p->ref_direction = reference;
    p->axis = axis;
    return ref(kind::axis2_placement_3d, p);
}
EntityRef *line(double x1, double y1, double x2, double y2) {
    Line *l = new_line();
    l->start_point = pt(x1, y1), l->end_point = pt(x2, y2);
    return ref(kind::line, l);
}
// Three coordinates are read from each point even when the dimension is 2, so a shorter inner
// vector would be read past its end.
Polyline *polyline(std::vector<std::vector<double>> points, int dimension) {
    Polyline *p = new_polyline();
    p->point_count = static_cast<int>(points.size());
    p->points = geometry_array<CartesianPoint *>(p->point_count);
    for (std::size_t i = 0; i < points.size(); ++i) p->points[i] = pt(points[i][0], points[i][1], points[i][2], dimension);
    return p;
}
// The points zigzag in the plane z = 0: (0, 0), (1, 1), (2, 0), (3, 1) and so on. Being planar,
// such curves are expected with PROP1 1 and the normal (0, 0, 1).
void fill_common(BSplineCurveCommon &c, int degree, int count) {
    c.degree = degree;
    c.control_point_count = count;
    c.control_points = geometry_array<CartesianPoint *>(count);
    for (int i = 0; i < count; ++i) c.control_points[i] = pt(i, i % 2);
}
// Holds degree and points but no knots: the writer has to derive them from the kind given in the
// reference, so one shape serves the quasi-uniform, Bezier and piecewise Bezier cases.
BSplineCurve *implied(int degree, int count) {
    BSplineCurve *c = new_b_spline_curve();
    fill_common(c->common, degree, count);
    return c;
}
// Knots are distinct values with a multiplicity beside each, so both vectors need the same length.
// The multiplicities must add up to count + degree + 1: for degree 2 and 4 points, 3 + 1 + 3 = 7.
RationalBSplineCurveWithKnots *nurbs(int degree, int count, std::vector<double> knots, std::vector<int> multiplicities) {
    RationalBSplineCurveWithKnots *c = new_rational_b_spline_curve_with_knots();
    fill_common(c->common, degree, count);
    c->knot_count = static_cast<int>(knots.size());
    c->knots = geometry_array<double>(c->knot_count);
    c->knot_multiplicities = geometry_array<int>(c->knot_count);
    for (int i = 0; i < c->knot_count; ++i) c->knots[i] = knots[i], c->knot_multiplicities[i] = multiplicities[i];
    c->weights = geometry_array<double>(count);
    // The second weight differs from the others, so the curve is truly rational and a lost or
    // misplaced weight shows in the file.
    for (int i = 0; i < count; ++i) c->weights[i] = i == 1 ? 2.0 : 1.0;
    return c;
}
// Fills the first of the two values of a trim and leaves the second as it was, so tests that need
// both a point and a parameter set the second one by hand.
void set_parameter(TrimmingValue trim[2], double t) {
    trim[0].kind = kind::TRIM_PARAMETER;
    trim[0].parameter = t;
}
void set_point(TrimmingValue trim[2], double x, double y) {
    trim[0].kind = kind::cartesian_point;
    trim[0].point = pt(x, y);
}

// Writes the reference as a top-level entity; returns its pointer.
int put(EntityRef *r) {
    write_entity(r, nullptr);
    return stack_pop();
}

// Finishes the run and checks the file with both readers.
iges_checker::Result written(IgesRun &run) {
    EXPECT_EQ(stack_count(), 0) << "every writer pushes exactly one value";
    EXPECT_EQ(run.writer().depth, 0);
    EXPECT_EQ(run.writer().orientation, 1);
    run.finish();
    return expect_valid_iges(run.output_name());
}

// A missing entity gives an empty list, so the comparison fails with a message instead of
// following a null pointer. For an entity that exists, from must not exceed its parameter count.
Params tail(const Entity *e, std::size_t from) {
    return e ? Params(e->parameters.begin() + static_cast<std::ptrdiff_t>(from), e->parameters.end()) : Params{};
}

TEST(WriteCurves, PolylinesReversedOnlyInTheirPlanarForm) {
    IgesRun run;
    run.start();
    std::vector<std::vector<double>> points = {{1, 2, 0}, {3, 4, 0}, {5, 6, 0}};
    run.writer().orientation = 2;  // as for a reversed segment
    write_polyline(polyline(points, 2));
    write_polyline(polyline(points, 3));
    run.writer().orientation = 1;
    // The values come off in the order they were pushed, first written first: the planar polyline
    // was written before the spatial one. Reading them as last in, first out would swap the two.
    int planar = stack_pop(), spatial = stack_pop();
    iges_checker::Result r = written(run);
    const Entity *p = r.file.at(planar), *s = r.file.at(spatial);
    ASSERT_TRUE(p && s);
    EXPECT_EQ(p->form, 11);
    // The 1 stands for coordinate pairs, followed by the count 3 and the one z shared by the
    // points; then the pairs run from (5, 6) back to (1, 2). The spatial form below has 2 for
    // triples, no shared z, and keeps its order.
    EXPECT_EQ(p->parameters, (Params{"106", "1", "3", "0.0", "5.0", "6.0", "3.0", "4.0", "1.0", "2.0"}));
    EXPECT_EQ(s->form, 12);
    EXPECT_EQ(s->parameters,
              (Params{"106", "2", "3", "1.0", "2.0", "0.0", "3.0", "4.0", "0.0", "5.0", "6.0", "0.0"}));
}

// The 126 entity of each B-spline kind: the flags, the knots, the weights, the range.
TEST(WriteCurves, BSplineKinds) {
    // One row per kind. The expected values are cut from the parameter list in the order the
    // entity stores them, so head, knots and range together fix where the weights and points must
    // lie.
    struct Case {
        const char *what;
        int kind;
        void *member;
        double v0, v1;  // limits as parameters, or NAN for none
        int form;
        Params head;  // K, M, PROP1 to PROP4
        Params knots;
        Params range;
    };
    IgesRun run;
    run.start();
    // The multiplicities 3, 1, 3 give the knots 0 0 0 1 2 2 2, seven in all for 4 points of degree
    // 2.
    RationalBSplineCurveWithKnots *open = nurbs(2, 4, {0, 1, 2}, {3, 1, 3});
    // The value -1 is neither open nor closed. PROP2 must still come out as 0, which the expected
    // head of this case checks.
    open->common.closed_curve = -1;
    // The form numbers of the model and of the file differ: 2 here is expected as form 3 in the
    // entity.
    open->common.curve_form = 2;  // elliptic arc
    BSplineCurveWithKnots *plain = new_b_spline_curve_with_knots();
    fill_common(plain->common, 1, 2);
    plain->knot_count = 2;
    plain->knots = geometry_array<double>(2);
    plain->knot_multiplicities = geometry_array<int>(2);
    plain->knots[0] = 2, plain->knots[1] = 5, plain->knot_multiplicities[0] = plain->knot_multiplicities[1] = 2;
    RationalBSplineCurve *weighted = new_rational_b_spline_curve();
    fill_common(weighted->common, 1, 3);
    weighted->weights = geometry_array<double>(3);
    // The weights are 0.5, 1.0 and 1.5. The third one is looked up in the file below, so weights
    // replaced by ones would be noticed.
    for (int i = 0; i < 3; ++i) weighted->weights[i] = 0.5 * (i + 1);
    BSplineCurveSelect *own = new_b_spline_curve_select();  // no subtype: its own points
    own->control_point_count = 3;
    own->control_points = geometry_array<CartesianPoint *>(3);
    for (int i = 0; i < 3; ++i) own->control_points[i] = pt(i, 0);
    // Implied knots number count + degree + 1. Quasi-uniform, degree 3, 6 points: 10 knots, with 0
    // and 3 four times at the ends and 1 and 2 once between. Piecewise Bezier, degree 3, 7 points:
    // (7 - 1) / 3 = 2 pieces and 11 knots, with the inner knot 1 repeated three times.
    Case cases[] = {
        {"quasi-uniform, degree 3, 6 points", kind::quasi_uniform_curve, implied(3, 6), NAN, NAN, 0,
         {"5", "3", "1", "0", "1", "0"}, {"0.0", "0.0", "0.0", "0.0", "1.0", "2.0", "3.0", "3.0", "3.0", "3.0"},
         {"0.0", "3.0"}},
        {"piecewise Bezier, degree 3, 7 points", kind::piecewise_bezier_curve, implied(3, 7), NAN, NAN, 0,
         {"6", "3", "1", "0", "1", "0"},
         {"0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0", "2.0", "2.0", "2.0", "2.0"}, {"0.0", "2.0"}},
        {"Bezier, degree 2", kind::bezier_curve, implied(2, 3), NAN, NAN, 0, {"2", "2", "1", "0", "1", "0"},
         {"0.0", "0.0", "0.0", "1.0", "1.0", "1.0"}, {"0.0", "1.0"}},
        {"Bezier limited by parameters", kind::bezier_curve, implied(2, 3), 0.25, 0.5, 0,
         {"2", "2", "1", "0", "1", "0"}, {"0.0", "0.0", "0.0", "1.0", "1.0", "1.0"}, {"0.25", "0.5"}},
        {"with knots: each knot by its multiplicity", kind::b_spline_curve_with_knots, plain, NAN, NAN, 0,
         {"1", "1", "1", "0", "1", "0"}, {"2.0", "2.0", "5.0", "5.0"}, {"2.0", "5.0"}},
        {"rational, uniform knots", kind::rational_b_spline_curve, weighted, NAN, NAN, 0,
         {"2", "1", "1", "0", "0", "0"}, {"0.0", "0.0", "1.0", "2.0", "2.0"}, {"0.0", "2.0"}},
        {"rational with knots, undetermined closure written open, elliptic arc form", kind::rational_b_spline_curve_with_knots, open, NAN, NAN, 3,
         {"3", "2", "1", "0", "0", "0"}, {"0.0", "0.0", "0.0", "1.0", "2.0", "2.0", "2.0"}, {"0.0", "2.0"}},
        {"own points of a 127, which carry no degree: the polygon through them", kind::b_spline_curve, own, NAN, NAN,
         0, {"2", "1", "1", "0", "1", "0"}, {"0.0", "0.0", "1.0", "2.0", "2.0"}, {"0.0", "2.0"}},
    };
    std::vector<int> pointers;
    for (Case &c : cases) {
        TrimmingValue start[2] = {}, end[2] = {};
        set_parameter(start, c.v0);
        set_parameter(end, c.v1);
        // NAN marks a case without limits. It must not reach the writer, so such a case passes
        // null pointers and the values set just above go unused.
        bool limited = !std::isnan(c.v0);
        write_curve(ref(c.kind, c.member), limited ? start : nullptr, limited ? end : nullptr);
        // Popping after each write keeps pointers[i] in step with cases[i], which the second loop
        // depends on.
        pointers.push_back(stack_pop());
    }
    iges_checker::Result r = written(run);
    for (std::size_t i = 0; i < pointers.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const Entity *e = r.file.at(pointers[i]);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->type, 126);
        EXPECT_EQ(e->form, c.form);
        const Params &p = e->parameters;
        EXPECT_EQ(Params(p.begin() + 1, p.begin() + 7), c.head);
        // K is the highest point index, so the number of points is one more.
        int n = std::stoi(p[1]) + 1;
        std::size_t knots_at = 7, weights_at = knots_at + c.knots.size();
        EXPECT_EQ(Params(p.begin() + 7, p.begin() + static_cast<std::ptrdiff_t>(weights_at)), c.knots);
        // Each point takes one weight and three coordinates. For the quasi-uniform case the 10
        // knots start at 7, the 6 weights at 17, the points at 23 and the range at 41, so with two
        // limits and the normal the list has 46 values.
        std::size_t range_at = weights_at + static_cast<std::size_t>(4 * n);
        // Every case lies in the drawing plane: PROP1 1 and the plane's normal after the range.
        ASSERT_EQ(p.size(), range_at + 5) << "the unit normal after the range";
        EXPECT_EQ(Params(p.begin() + static_cast<std::ptrdiff_t>(range_at), p.begin() + static_cast<std::ptrdiff_t>(range_at) + 2), c.range);
        EXPECT_EQ(tail(e, range_at + 2), (Params{"0.0", "0.0", "1.0"}));
        // The weights of the rational kinds are their own.
        if (c.kind == kind::rational_b_spline_curve) {
            EXPECT_EQ(p[weights_at + 2], "1.5");
        }
        if (c.kind == kind::rational_b_spline_curve_with_knots) {
            EXPECT_EQ(p[weights_at + 1], "2.0");
        }
    }
}

// A piecewise Bezier curve of degree 3 holds 3 points per piece and one more: one of 6 points
// is refused before its knots are made, and named.
TEST(WriteCurves, PiecewiseBezierOfAWrongPointCountIsRefused) {
    IgesRun run;
    run.start();
    // The report outlives a single write, so it is cleared first; otherwise earlier records could
    // upset the count of 1 expected below.
    element_report_reset();
    // Two pieces would need 3 * 2 + 1 = 7 points and one piece 4, so 6 points fit no whole number
    // of pieces.
    BSplineCurve *curve = implied(3, 6);
    curve->header.entity_number = 12;
    write_piecewise_bezier(curve, nullptr, nullptr);
    // A refused curve still pushes a value, 0, so a caller that pops one value per write stays in
    // step.
    EXPECT_EQ(stack_pop(), 0);
    put(line(0, 0, 1, 0));  // a reader refuses a file of no entity
    iges_checker::Result r = written(run);
    EXPECT_TRUE(r.file.of_type(126).empty());
    ASSERT_EQ(element_record_count(), 1);
    EXPECT_EQ(element_record_at(0)->number, 12);
    EXPECT_EQ(element_record_at(0)->reason, REASON_BAD_DATA);
}

TEST(WriteCurves, BSplinePointsReversedForImpliedKnotsOnly) {
    IgesRun run;
    run.start();
    // B-splines are tested with the value 0, where the polyline test uses 2. It must go back to 1
    // before written(), which checks it.
    run.writer().orientation = 0;
    write_bezier(implied(1, 2), nullptr, nullptr);
    // This curve has the same two points and the same end knots as the Bezier curve, so the
    // different order of points in the file can come only from the knots being given and not
    // implied.
    write_rational_bspline_with_knots(nurbs(1, 2, {0, 1}, {2, 2}), nullptr, nullptr);
    run.writer().orientation = 1;
    int bezier = stack_pop(), knots = stack_pop();
    iges_checker::Result r = written(run);
    // Degree 1, two points (0, 0, 0) and (1, 1, 0): 7 head values, 4 knots, 2 weights.
    EXPECT_EQ(Params(r.file.at(bezier)->parameters.begin() + 13, r.file.at(bezier)->parameters.begin() + 19),
              (Params{"1.0", "1.0", "0.0", "0.0", "0.0", "0.0"}));
    EXPECT_EQ(Params(r.file.at(knots)->parameters.begin() + 13, r.file.at(knots)->parameters.begin() + 19),
              (Params{"0.0", "0.0", "0.0", "1.0", "1.0", "0.0"}));
}

// Switches on one setting at a time, writes one curve and checks what it turned into: a single
// entity, or a 102 whose members are the pieces.
TEST(WriteCurves, BSplineConversionsOfTheSettings) {
    struct Case {
        const char *what;
        // A pointer to a member of Settings, so the table can name the setting and one loop can
        // switch it on and off for any row.
        int Settings::*option;
        int kind;
        void *member;
        int pieces;  // entities gathered under one 102 (at least this many), or 1 for one entity
        int piece_type;
    };
    IgesRun run;
    run.start();
    // A break of full multiplicity in the middle: two smooth spans.
    RationalBSplineCurveWithKnots *broken = nurbs(2, 6, {0, 1, 2}, {3, 3, 3});
    Case cases[] = {
        {"NURBS_TO_POLYLINE: one polyline per span", &Settings::NURBS_TO_POLYLINE, kind::rational_b_spline_curve_with_knots,
         broken, 2, 106},
        {"NURBS_TO_POLYLINE: a Bezier curve has one span", &Settings::NURBS_TO_POLYLINE, kind::bezier_curve,
         implied(3, 4), 1, 106},
        // A piecewise Bezier curve is cut exactly; a rational curve is approximated by cubics.
        {"BSPLINEC_TO_BEZIER: a piecewise Bezier curve in its pieces", &Settings::BSPLINEC_TO_BEZIER,
         kind::piecewise_bezier_curve, implied(3, 7), 2, 126},
        {"BSPLINEC_TO_BEZIER: cubic pieces of a curve with knots", &Settings::BSPLINEC_TO_BEZIER,
         kind::rational_b_spline_curve_with_knots, nurbs(3, 6, {0, 1, 2, 3}, {4, 1, 1, 4}), 3, 126},
        {"BSPLINEC_TO_BEZIER leaves a quasi-uniform curve alone", &Settings::BSPLINEC_TO_BEZIER,
         kind::quasi_uniform_curve, implied(2, 4), 1, 126},
    };
    std::vector<int> pointers;
    for (Case &c : cases) {
        run.settings().*c.option = 1;
        write_curve(ref(c.kind, c.member), nullptr, nullptr);
        pointers.push_back(stack_pop());
        // Must be cleared before the next row, since the settings are shared by the whole run and
        // the conversions would otherwise mix.
        run.settings().*c.option = 0;
    }
    iges_checker::Result r = written(run);
    for (std::size_t i = 0; i < pointers.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const Entity *e = r.file.at(pointers[i]);
        ASSERT_NE(e, nullptr);
        if (c.pieces == 1) {
            EXPECT_EQ(e->type, c.piece_type);
            continue;
        }
        ASSERT_EQ(e->type, 102);
        const int count = std::stoi(e->parameters[1]);
        // Cutting a curve at its knots gives a known number of pieces, but an approximation may
        // split a span further. There the row gives a lower bound: the knots 0, 1, 2, 3 make three
        // spans, hence at least 3.
        const bool approximated = c.option == &Settings::BSPLINEC_TO_BEZIER && c.kind != kind::piecewise_bezier_curve;
        if (approximated) {
            EXPECT_GE(count, c.pieces);
        } else {
            EXPECT_EQ(count, c.pieces);
        }
        // A 102 holds its type number, the member count and then one pointer per member, hence 2 +
        // count values.
        ASSERT_EQ(e->parameters.size(), static_cast<std::size_t>(2 + count));
        for (int k = 0; k < count; ++k) {
            const Entity *piece = r.file.at(std::stoi(e->parameters[static_cast<std::size_t>(2 + k)]));
            ASSERT_NE(piece, nullptr);
            EXPECT_EQ(piece->type, c.piece_type);
            // The value 1 marks a piece as belonging to its 102; a curve that stands alone has 0.
            EXPECT_EQ(piece->subordinate, 1);
            if (c.piece_type == 126) {
                EXPECT_EQ(piece->parameters[2], "3") << "cubic pieces";
            }
        }
    }
}

TEST(WriteCurves, UnclampedCurveClampedBeforeWriting) {
    IgesRun run;
    // Asks for clamped knots; the curve below starts with a knot of multiplicity 1, where degree 2
    // needs 3 at the end.
    run.settings().MISSLERC_TO_BSPLINE = 1;
    run.start();
    // Uniform knots 0 .. 6 (multiplicity 1), degree 2, 4 points: the domain is [2, 4].
    EntityRef *curve = ref(kind::rational_b_spline_curve_with_knots,
                           nurbs(2, 4, {0, 1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1, 1}));
    int pointer = put(curve);
    iges_checker::Result r = written(run);
    const Entity *e = r.file.at(pointer);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->type, 126);
    // The first knot now repeats degree + 1 times.
    EXPECT_EQ(e->parameters[7], e->parameters[9]);
    // The unclamped vector began at 0, outside the domain. Repeating that 0 would satisfy the
    // check above, so the first knot must also have moved away from it.
    EXPECT_NE(std::stod(e->parameters[7]), 0.0);
}

// Four ellipses with semi-axes 4 and 2 go into one file: a full one and a turned arc away from the
// origin, an arc in the model's own frame, and one on a 2D position. Those away from home keep
// local coordinates and point to a 124.
TEST(WriteCurves, EllipseAwayFromHomeHasItsMatrix) {
    IgesRun run;
    run.start();
    Ellipse *full = new_ellipse();
    full->position = placement(10, 0, 0, dir(1, 0, 0), dir(0, 0, 1));
    full->semi_axis_1 = 4, full->semi_axis_2 = 2;
    write_ellipse(full, nullptr, nullptr);
    int whole = stack_pop();
    // Turned a quarter about z, limited by points: the points are written in its frame.
    Ellipse *arc = new_ellipse();
    arc->position = placement(10, 0, 0, dir(0, 1, 0), dir(0, 0, 1));
    arc->semi_axis_1 = 4, arc->semi_axis_2 = 2;
    TrimmingValue from[2] = {}, to[2] = {};
    // In the turned frame local x is model y and local y is model -x. From the centre (10, 0), the
    // point (10, 4) is therefore (4, 0) and the point (8, 0) is (0, 2), the ends expected below.
    set_point(from, 10, 4);
    set_point(to, 8, 0);
    write_ellipse(arc, from, to);
    int limited = stack_pop();
    // At home, limited by parameters (the second value of each trim).
    Ellipse *home = new_ellipse();
    home->position = placement(0, 0, 0, dir(1, 0, 0), dir(0, 0, 1));
    home->semi_axis_1 = 4, home->semi_axis_2 = 2;
    TrimmingValue a[2] = {}, b[2] = {};
    // The points lie far off the ellipse on purpose. The expected ends (4, 0) and (0, 2) can come
    // only from the parameters 0 and PI / 2 in the second values.
    set_point(a, 99, 99);
    set_point(b, 99, 99);
    a[1].kind = b[1].kind = kind::TRIM_PARAMETER;
    a[1].parameter = 0, b[1].parameter = PI / 2;
    write_ellipse(home, a, b);
    int at_home = stack_pop();
    // A 2D position away from home is carried by its matrix too.
    Axis2Placement2d *flat = new_axis2_placement_2d();
    // Both location and position are of the 2D kind, so the writer has to supply z = 0 and the z
    // axis itself; the full matrix is checked below.
    flat->location = pt(5, 6, 0, 2);
    flat->ref_direction = dir(1, 0, 0);
    Ellipse *planar = new_ellipse();
    planar->position = ref(kind::axis2_placement_2d, flat);
    planar->semi_axis_1 = 4, planar->semi_axis_2 = 2;
    write_ellipse(planar, nullptr, nullptr);
    int in_2d = stack_pop();
    iges_checker::Result r = written(run);

    const Entity *e = r.file.at(whole);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->form, 1);
    // The coefficients are those of x^2 / 16 + y^2 / 4 - 1 = 0: 1 / 16 = 0.0625 and 1 / 4 = 0.25.
    // Start and end are the same point (0, 2), which makes it the whole ellipse.
    EXPECT_EQ(e->parameters, (Params{"104", "6.2500000000e-02", "0.", "2.5000000000e-01", "0.", "0.0", "-1.", "0.",
                                     "0.", "2.0", "0.", "2.0"}));
    const Entity *m = r.file.at(e->transform);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, 124);
    // Three rows of four values: the rotation in the first three and the shift in the fourth, so
    // the 10 of the location stands at the end of the first row.
    EXPECT_EQ(m->parameters, (Params{"124", "1.0", "0.0", "0.0", "10.0", "0.0", "1.0", "0.0", "0.0", "0.0", "0.0",
                                     "1.0", "0.0"}));
    // Start in fixed notation, end with the real conversion.
    EXPECT_EQ(tail(r.file.at(limited), 8), (Params{"4.0000000000", "0.0000000000", "0.0", "2.0"}));
    const Entity *h = r.file.at(at_home);
    ASSERT_NE(h, nullptr);
    // A transform of 0 means no matrix: the local frame is the model's.
    EXPECT_EQ(h->transform, 0);
    EXPECT_EQ(tail(h, 7), (Params{"0.0000000000", "4.0", "0.0", "0.0", "2.0"}));
    const Entity *p = r.file.at(in_2d);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(r.file.at(p->transform), nullptr);
    const Entity *m2 = r.file.at(p->transform);
    ASSERT_EQ(m2->parameters.size(), 13u);
    const double planar_matrix[12] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 0};
    // Compared as numbers, so the way the writer spells a zero or a one does not matter here.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(std::stod(m2->parameters[static_cast<std::size_t>(k + 1)]), planar_matrix[k]) << k;
}

// A mirrored frame at the origin (reference (-1, 0, 0), axis (0, 0, -1)) is no home: the
// arc is written in its own frame with the matrix, so its ends land at (-4, 0) and (0, 2)
// and it runs the way the model's arc runs.
TEST(WriteCurves, MirroredEllipseHasItsMatrix) {
    IgesRun run;
    run.start();
    Ellipse *mirrored = new_ellipse();
    // Local y is axis x reference = (0, 1, 0), so the frame is a half turn about y. Testing the
    // origin alone would take it for home.
    mirrored->position = placement(0, 0, 0, dir(-1, 0, 0), dir(0, 0, -1));
    mirrored->semi_axis_1 = 4, mirrored->semi_axis_2 = 2;
    TrimmingValue a[2] = {}, b[2] = {};
    a[0].kind = b[0].kind = kind::TRIM_PARAMETER;
    a[0].parameter = 0, b[0].parameter = PI / 2;
    write_ellipse(mirrored, a, b);
    int pointer = stack_pop();
    iges_checker::Result r = written(run);
    const Entity *e = r.file.at(pointer);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->transform, 0) << "written as if the frame were the model's";
    const Entity *m = r.file.at(e->transform);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->parameters.size(), 13u);
    double matrix[12];
    // The first parameter is the type number, so the twelve matrix values start at index 1.
    for (int k = 0; k < 12; ++k) matrix[k] = std::stod(m->parameters[static_cast<std::size_t>(k + 1)]);
    ASSERT_EQ(e->parameters.size(), 12u);
    const double ends[2][2] = {{std::stod(e->parameters[8]), std::stod(e->parameters[9])},
                               {std::stod(e->parameters[10]), std::stod(e->parameters[11])}};
    const double want[2][2] = {{-4, 0}, {0, 2}};
    for (int i = 0; i < 2; ++i)
        for (int row = 0; row < 2; ++row) {
            // Local to model: shift plus rotation times the local point. The third rotation column
            // is left out because the arc lies in z = 0 of its frame. The local end (4, 0) gives x
            // = -4, and (0, 2) stays (0, 2).
            double v = matrix[4 * row + 3] + matrix[4 * row] * ends[i][0] + matrix[4 * row + 1] * ends[i][1];
            EXPECT_NEAR(v, want[i][row], 1e-9) << "end " << i << " row " << row;
        }
}

TEST(WriteCurves, ConicsThatCannotBeWrittenPushZero) {
    IgesRun run;
    run.start();
    Ellipse *flat = new_ellipse();  // an eccentricity past 1 decodes to a zero minor axis
    flat->position = placement(0, 0, 0, dir(1, 0, 0), dir(0, 0, 1));
    // The second semi-axis is left unset, and dividing by its square would have no finite result.
    flat->semi_axis_1 = 3;
    write_ellipse(flat, nullptr, nullptr);
    Parabola *parabola = new_parabola();
    write_curve(ref(kind::parabola, parabola), nullptr, nullptr);
    for (int k : {162, 163, 180}) write_curve(ref(k, new_composite_curve_list()), nullptr, nullptr);
    // Five writes came before: the ellipse, the parabola and the three kinds of the loop. Each has
    // to push a 0, or the line written next would get a wrong pointer.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(stack_pop(), 0);
    int after = put(line(0, 0, 1, 1));  // a file of no entity is not one a receiver reads
    iges_checker::Result r = written(run);
    // The line is the sole entity, so the refused curves left nothing half-written in the file.
    ASSERT_EQ(r.file.entities.size(), 1u);
    EXPECT_EQ(r.file.entities[0].pointer, after);
}

TEST(WriteCurves, HyperbolaInItsFrame) {
    IgesRun run;
    run.start();
    Hyperbola *h = new_hyperbola();
    h->position = placement(0, 0, 0, dir(1, 0, 0), dir(0, 0, 1));
    h->semi_axis = 2, h->semi_imag_axis = 1;
    // With the semi-axes 2 and 1, a parameter t gives the point (2 cosh t, sinh t): t = 0 is (2,
    // 0), and t = ln 2 is (2.5, 0.75).
    TrimmingValue a[2] = {}, b[2] = {};
    set_parameter(a, 0.0);
    set_parameter(b, std::log(2.0));  // cosh = 1.25, sinh = 0.75
    write_hyperbola(h, a, b);
    int pointer = stack_pop();
    iges_checker::Result r = written(run);
    const Entity *e = r.file.at(pointer);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->form, 2);
    // The equation is x^2 / 4 - y^2 - 1 = 0, hence 0.25 and -1; the last four values are the two
    // ends.
    EXPECT_EQ(e->parameters, (Params{"104", "2.5000000000e-01", "0.", "-1.0000000000e+00", "0.", "0.0", "-1.",
                                     "0.0000000000", "2.0", "0.0", "2.5", "0.75"}));
}

// A trimmed circle as the translation makes it (kind 120 holding a trimmed curve): the basis
// writer produces the arc, reversed when the sense does not agree.
TEST(WriteCurves, TrimmedCircleThroughTheEntityDispatcher) {
    IgesRun run;
    run.start();
    Circle *c = new_circle();
    c->position = placement(0, 0, 0, dir(1, 0, 0), dir(0, 0, 1));
    c->radius = 5;
    TrimmedCurve *t = new_trimmed_curve();
    t->basis_curve = ref(kind::circle, c);
    set_point(t->trim_1, 5, 0);
    set_point(t->trim_2, 0, 5);
    t->trim_1[1].kind = t->trim_2[1].kind = kind::TRIM_PARAMETER;
    t->trim_2[1].parameter = PI / 2;
    // Against the circle's sense the curve runs clockwise from (5, 0) to (0, 5), three quarters of
    // the way round. A 100 runs counter-clockwise, so the same arc must be written from (0, 5) to
    // (5, 0).
    t->sense_agreement = 0;
    EntityRef *nested = ref(kind::trimmed_curve, t);
    EntityRef *curve = ref(kind::curve, nested);
    curve->header.colour = 3;
    curve->header.view = 0;
    int pointer = put(curve);
    iges_checker::Result r = written(run);
    // Neither the outer reference nor the trimmed curve leaves an entity of its own; the arc is
    // all that is written.
    ASSERT_EQ(r.file.entities.size(), 1u);
    const Entity *e = r.file.at(pointer);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, 100);
    EXPECT_EQ(e->parameters, (Params{"100", "0.0", "0.0", "0.0", "0.0000000000", "5.0000000000", "5.0000000000",
                                     "0.0000000000"}));
}

TEST(WriteCurves, CompositeCurves) {
    IgesRun run;
    // Lets the composite's attributes reach its members; the colour 4 expected on the single line
    // depends on it.
    run.settings().FILS_DE_102 = 1;
    run.start();
    // One segment: only the segment's entity, in the composite's colour.
    CompositeCurve *one = new_composite_curve();
    one->header.colour = 4;
    one->segment_count = 1;
    one->segments = geometry_array<CompositeCurveSegment *>(1);
    one->segments[0] = new_composite_curve_segment();
    one->segments[0]->parent_curve = line(0, 0, 1, 0);
    int single = put(ref(kind::composite_curve, one));
    // Two segments, the second reversed.
    CompositeCurve *two = new_composite_curve();
    two->segment_count = 2;
    two->segments = geometry_array<CompositeCurveSegment *>(2);
    for (int i = 0; i < 2; ++i) two->segments[i] = new_composite_curve_segment();
    two->segments[0]->parent_curve = line(0, 0, 1, 0);
    // Drawn from (2, 0) to (1, 0), so it joins the first line at (1, 0) only after being reversed.
    two->segments[1]->parent_curve = line(2, 0, 1, 0);
    two->segments[1]->same_sense = 0;
    int composite = put(ref(kind::composite_curve, two));
    // A list of segments is written as a 102 as well.
    CompositeCurveList *list = new_composite_curve_list();
    list->segment_count = 1;
    list->segments = geometry_array<CompositeCurveSegment *>(1);
    list->segments[0] = new_composite_curve_segment();
    list->segments[0]->parent_curve = line(5, 5, 6, 6);
    write_curve(ref(kind::composite_curve_list, list), nullptr, nullptr);
    int from_list = stack_pop();
    iges_checker::Result r = written(run);

    const Entity *s = r.file.at(single);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, 110);
    EXPECT_EQ(s->colour, 4);
    const Entity *c = r.file.at(composite);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->type, 102);
    ASSERT_EQ(c->parameters.size(), 4u);
    EXPECT_EQ(c->parameters[1], "2");
    const Entity *first = r.file.at(std::stoi(c->parameters[2])), *second = r.file.at(std::stoi(c->parameters[3]));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->subordinate, 1);
    EXPECT_EQ(tail(second, 1), (Params{"1.0", "0.0", "0.0", "2.0", "0.0", "0.0"})) << "the reversed segment";
    const Entity *l = r.file.at(from_list);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->type, 102);
    EXPECT_EQ(l->parameters[1], "1");
    // The two 102s are the pair of segments and the list. A list of one segment keeps its 102,
    // while a composite of one segment does without.
    EXPECT_EQ(r.file.of_type(102).size(), 2u);
}

TEST(WriteCurves, CompositeOfHierarchyTwoTurnsMemberAttributesOff) {
    IgesRun run;
    run.settings().FILS_DE_102 = 1;
    run.start();
    CompositeCurve *c = new_composite_curve();
    c->header.hierarchy = 2;
    c->segment_count = 2;
    c->segments = geometry_array<CompositeCurveSegment *>(2);
    for (int i = 0; i < 2; ++i) {
        c->segments[i] = new_composite_curve_segment();
        c->segments[i]->parent_curve = line(i, 0, i + 1, 0);
    }
    put(ref(kind::composite_curve, c));
    // The write changes the shared setting and leaves it changed: it was 1 before and is 0 now.
    // Code that writes another composite in the same run has to expect that.
    EXPECT_EQ(run.settings().FILS_DE_102, 0);
    written(run);
}

// With SURF_TO_FIL the segments stand alone; the parent still takes one value for the
// composite, so the values of what follows stay in step.
TEST(WriteCurves, SegmentsAloneKeepTheParentCount) {
    IgesRun run;
    run.settings().SURF_TO_FIL = 1;
    run.start();
    CompositeCurve *c = new_composite_curve();
    c->segment_count = 3;
    c->segments = geometry_array<CompositeCurveSegment *>(3);
    for (int i = 0; i < 3; ++i) {
        c->segments[i] = new_composite_curve_segment();
        c->segments[i]->parent_curve = line(i, 0, i + 1, 0);
    }
    // Both writes push into this frame, as the children of one parent would, so their values can
    // be read back in order.
    stack_open_frame();
    write_entity(ref(kind::composite_curve, c), nullptr);
    write_entity(line(9, 9, 8, 8), nullptr);
    // The three segments were written, yet the composite answers with one value, 0, since no
    // single entity stands for it. If each segment left its own value, the next pop would return a
    // segment and not the line from (9, 9).
    EXPECT_EQ(stack_pop(), 0);
    int after = stack_pop();
    iges_checker::Result r = written(run);
    EXPECT_TRUE(r.file.of_type(102).empty());
    // Three segments and the line after them. Their subordinate value of 0 shows that no 102 owns
    // them.
    ASSERT_EQ(r.file.of_type(110).size(), 4u);
    for (const Entity *e : r.file.of_type(110)) EXPECT_EQ(e->subordinate, 0);
    ASSERT_NE(r.file.at(after), nullptr);
    EXPECT_EQ(r.file.at(after)->parameters[1], "9.0");
}

TEST(WriteCurves, ReplicaAndOffsetCurves) {
    IgesRun run;
    run.settings().FILS_DE_102 = 1;  // the colour reaches the member
    run.start();
    CurveReplica *replica = new_curve_replica();
    replica->header.colour = 5;
    replica->parent_curve = line(0, 0, 1, 0);
    TransformationSelect *move = new_transformation_select();
    CartesianTransformationOperator3d *op = new_transformation_3d();
    // The second axis is left unset, so the writer has to work with the first and third.
    op->axis1 = dir(1, 0, 0), op->axis3 = dir(0, 0, 1), op->local_origin = pt(3, 4, 0);
    move->kind = kind::cartesian_transformation_operator_3d;
    move->member = op;
    replica->transformation = move;
    int placed = put(ref(kind::curve_replica, replica));
    OffsetCurve3d *offset = new_offset_curve_3d();
    // OFFSET_TO_CURVE is not switched on yet, so this offset stays a 130 pointing to its basis
    // line. The offsets written after the switch are turned into plain curves where that is
    // possible.
    offset->basis_curve = line(0, 0, 0, 10);
    offset->distance = 2.5;
    offset->ref_direction = dir(0, 0, 1);
    int moved = put(ref(kind::offset_curve_3d, offset));
    // OFFSET_TO_CURVE: the basis offset in its plane, on the side N x T where readers put
    // the 130 (a counter-clockwise circle of radius 5 offset by 1 about +z reads back as
    // radius 4; about -z as radius 6).
    run.settings().OFFSET_TO_CURVE = 1;
    OffsetCurve3d *other = new_offset_curve_3d();
    // The line runs along (1, 0, 0) and the normal is +z, so N x T is (0, 1, 0): at distance 4 the
    // line moves to y = 4.
    other->basis_curve = line(0, 0, 1, 0);
    other->distance = 4.0;
    other->ref_direction = dir(0, 0, 2);  // not a unit vector: the distance stays 4
    int shifted = put(ref(kind::offset_curve_3d, other));
    std::vector<int> circles;
    for (double sense : {1.0, -1.0}) {
        Circle *c = new_circle();
        c->position = placement(0, 0, 0, dir(1, 0, 0), dir(0, 0, 1));
        c->radius = 5;
        OffsetCurve3d *round = new_offset_curve_3d();
        round->basis_curve = ref(kind::circle, c);
        round->distance = 1.0;
        round->ref_direction = dir(0, 0, sense);
        circles.push_back(put(ref(kind::offset_curve_3d, round)));
    }
    // An offset that would turn the circle inside out is written as the 130 it is.
    Circle *small = new_circle();
    small->position = placement(0, 0, 0, dir(1, 0, 0), dir(0, 0, 1));
    // An inward offset of 1 would leave a radius of 0.5 - 1 = -0.5, which no circle has.
    small->radius = 0.5;
    OffsetCurve3d *through = new_offset_curve_3d();
    through->basis_curve = ref(kind::circle, small);
    through->distance = 1.0;
    through->ref_direction = dir(0, 0, 1);
    int kept = put(ref(kind::offset_curve_3d, through));
    iges_checker::Result r = written(run);
    const Entity *s = r.file.at(shifted);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, 110);
    EXPECT_EQ(Params(s->parameters.begin() + 1, s->parameters.end()),
              (Params{"0.0", "4.0", "0.0", "1.0", "4.0", "0.0"}));
    ASSERT_TRUE(r.file.at(circles[0]) && r.file.at(circles[1]));
    EXPECT_EQ(r.file.at(circles[0])->type, 100);
    EXPECT_EQ(r.file.at(circles[0])->parameters[4], "4.0");  // the start (r, 0)
    EXPECT_EQ(r.file.at(circles[1])->parameters[4], "6.0");
    ASSERT_NE(r.file.at(kept), nullptr);
    EXPECT_EQ(r.file.at(kept)->type, 130);

    const Entity *l = r.file.at(placed);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->type, 110);
    EXPECT_EQ(l->colour, 5);
    ASSERT_NE(r.file.at(l->transform), nullptr);
    // The fourth matrix value is the x shift, 3 from the operator's origin (3, 4, 0). The line
    // keeps its own coordinates, and the move sits in the matrix.
    EXPECT_EQ(r.file.at(l->transform)->parameters[4], "3.0");
    const Entity *o = r.file.at(moved);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->type, 130);
    ASSERT_NE(r.file.at(std::stoi(o->parameters[1])), nullptr);
    EXPECT_EQ(r.file.at(std::stoi(o->parameters[1]))->type, 110);
    // The distance 2.5 stands twice because the offset is the same at both ends; the normal (0, 0,
    // 1) and the range 0 to 1 close the list.
    EXPECT_EQ(tail(o, 2), (Params{"1", "0", "0", "0", "2.5", "0", "2.5", "0", "0.0", "0.0", "1.0", "0", "1"}));
    // The lines are the replica's, the basis of the first 130 and the shifted one. The circles are
    // the two new arcs and the basis of the offset that was kept. A converted offset therefore
    // leaves no copy of its basis behind.
    EXPECT_EQ(r.file.of_type(110).size(), 3u);
    EXPECT_EQ(r.file.of_type(100).size(), 3u);
}

TEST(WriteCurves, ParametricSplines) {
    IgesRun run;
    run.start();
    // Two cubic segments: X = u, Y = u^2 (then Y = u^3 on the second one).
    auto spline = [](int second_count) {
        ParametricSplineCurve *s = new_parametric_spline_curve();
        s->spline_type = 3, s->degree = 2, s->segment_count = 2;
        s->segments = geometry_array<SplineSegment *>(2);
        for (int i = 0; i < 2; ++i) {
            SplineSegment *g = new_spline_segment();
            g->coefficient_count = i == 0 ? 3 : second_count;
            // The reference to the pointer matters: a plain copy would receive the array, and the
            // segment would stay without one.
            for (double *&c : g->coefficients) c = geometry_array<double>(g->coefficient_count);
            // Coefficients are stored from the constant term up, so segment i has X = i + u and
            // the two segments follow each other in x. Y is the highest power alone: u^2 with 3
            // coefficients, u^3 with 4, u^5 with 6.
            g->coefficients[0][0] = i, g->coefficients[0][1] = 1;
            g->coefficients[1][g->coefficient_count - 1] = 1;
            g->start_parameter = i, g->end_parameter = i + 1;
            s->segments[i] = g;
        }
        return s;
    };
    run.settings().PARAMC_TO_BSPLINE = 0;
    int as_112 = put(ref(kind::parametric_spline_curve, spline(4)));
    // Written with the conversion off, yet expected as a 126 below: a 112 holds four coefficients
    // per coordinate, too few for degree 5.
    int quintic = put(ref(kind::parametric_spline_curve, spline(6)));  // degree 5 further on
    run.settings().PARAMC_TO_BSPLINE = 1;
    int converted = put(ref(kind::parametric_spline_curve, spline(4)));
    iges_checker::Result r = written(run);

    const Entity *e = r.file.at(as_112);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->type, 112);
    // After the type number come the spline type 3, the degree of continuity 2, the dimension 3,
    // the segment count 2 and the three break points 0, 1 and 2.
    Params want = {"112", "3", "2", "3", "2", "0.0", "1.0", "2.0"};
    // Four coefficients each for X and Y. The quadratic first segment has three in the model and
    // is filled up with a zero, giving 0 0 1 0 for u^2.
    for (const Params &segment : {Params{"0.0", "1.0", "0.0", "0.0", "0.0", "0.0", "1.0", "0.0"},
                                  Params{"1.0", "1.0", "0.0", "0.0", "0.0", "0.0", "0.0", "1.0"}}) {
        want.insert(want.end(), segment.begin(), segment.end());
        want.insert(want.end(), 4, "0.0");  // z
    }
    // Twelve closing values follow the last segment, four per coordinate, and are expected as
    // zeros.
    want.insert(want.end(), 12, "0.0");
    EXPECT_EQ(e->parameters, want);
    for (int p : {quintic, converted}) {
        const Entity *b = r.file.at(p);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->type, 126);
        // The curve takes the degree of its highest segment, so the quadratic first segment is
        // carried at degree 5 or 3.
        EXPECT_EQ(b->parameters[2], p == quintic ? "5" : "3");
    }
}

TEST(WriteCurves, PolylineToUniformOnlyForSpatialPoints) {
    IgesRun run;
    run.settings().POLYLINE_TO_UNIFORM = 1;
    run.start();
    std::vector<std::vector<double>> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    int spatial = put(ref(kind::polyline, polyline(points, 3)));
    int planar = put(ref(kind::polyline, polyline(points, 2)));
    iges_checker::Result r = written(run);
    ASSERT_TRUE(r.file.at(spatial) && r.file.at(planar));
    const Entity *b = r.file.at(spatial);
    EXPECT_EQ(b->type, 126);
    // Three points of degree 1 give K 2 and M 1, and 3 + 1 + 1 = 5 knots with the ends doubled.
    // Six head values and five knots fill the indexes 1 to 11.
    EXPECT_EQ(Params(b->parameters.begin() + 1, b->parameters.begin() + 12),
              (Params{"2", "1", "1", "0", "1", "0", "0.0", "0.0", "1.0", "2.0", "2.0"}));
    EXPECT_EQ(r.file.at(planar)->type, 106);
}

}  // namespace
