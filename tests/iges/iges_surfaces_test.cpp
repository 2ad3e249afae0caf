// Writing surfaces: B-spline surfaces of every kind, surfaces of revolution and cylinders,
// ruled, tabulated, offset, replicated and parametric spline surfaces, curves on surfaces and
// trimmed surfaces with their settings and fallbacks. Every file written goes through the
// structure checker and Open CASCADE's reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/records.h"
#include "iges/iges_drawing.h"
#include "iges/iges_surfaces.h"
#include "iges_fixture.h"
#include "support/index_stack.h"

namespace {
using Params = std::vector<std::string>;
using iges_checker::Entity;

// The z default lets the same helper make model points and parameter-space points. It leaves the
// record's dimension as new_cartesian_point() set it, so a caller that needs a 2D point has to set
// the dimension itself, as loop() does.
CartesianPoint *pt(double x, double y, double z = 0.0) {
    CartesianPoint *p = new_cartesian_point();
    p->coordinates[0] = x, p->coordinates[1] = y, p->coordinates[2] = z;
    return p;
}
// The ratios are stored exactly as given, with no scaling to unit length. Some tests rely on that:
// they pass (0, 0, 2) or (0, 3, 0) and expect an axis line one unit long in the output.
Direction *dir(double x, double y, double z) {
    Direction *d = new_direction();
    d->ratios[0] = x, d->ratios[1] = y, d->ratios[2] = z;
    return d;
}
// The member travels as a void pointer and nothing here checks it against the kind, so the caller
// must pair the kind with the record type that belongs to it.
EntityRef *ref(int k, void *member) {
    EntityRef *r = new_entity_ref();
    r->kind = k;
    r->member = member;
    return r;
}
// In the 110 written from this line the start point lies at parameters 1 to 3 and the end point at
// 4 to 6. The tests use those positions to tell one line from another.
EntityRef *line(double x1, double y1, double z1, double x2, double y2, double z2) {
    Line *l = new_line();
    l->start_point = pt(x1, y1, z1), l->end_point = pt(x2, y2, z2);
    return ref(kind::line, l);
}

// A net of nu x nv points at (u, 10 v, 0): the point order of the output shows in x and y.
void fill_net(BSplineSurfaceCommon &c, int du, int dv, int nu, int nv) {
    // The counts are numbers of points, while a 128 stores the upper index: 4 points in u are
    // written as K1 = 3. The net is indexed [u][v], with v running along y in steps of 10 so that
    // a swap of the two directions shows at once.
    c.u_degree = du, c.v_degree = dv, c.u_count = nu, c.v_count = nv;
    c.control_points = new_point_net(nu, nv);
    for (int u = 0; u < nu; ++u)
        for (int v = 0; v < nv; ++v) c.control_points[u][v] = pt(u, 10.0 * v);
}
// Stores distinct knots beside their multiplicities. Both lists must have the same length, because
// the loop runs over the knots and reads m at the same index. The multiplicities must add up to
// points + degree + 1: {3, 1, 3} makes 7 knots for 4 points of degree 2.
void set_knots(int *count, int **multiplicities, double **knots, std::vector<double> k, std::vector<int> m) {
    *count = static_cast<int>(k.size());
    *knots = geometry_array<double>(*count);
    *multiplicities = geometry_array<int>(*count);
    // Both arrays have to be allocated before this loop, since it writes through the caller's
    // pointers.
    for (int i = 0; i < *count; ++i) (*knots)[i] = k[i], (*multiplicities)[i] = m[i];
}
// Only the weight at [0][0] differs from 1, so a test can recognise the start of the weights in
// the output by that single value.
double **weight_net(int nu, int nv, double first) {
    double **w = geometry_array<double *>(nu);
    for (int u = 0; u < nu; ++u) {
        w[u] = geometry_array<double>(nv);
        for (int v = 0; v < nv; ++v) w[u][v] = u == 0 && v == 0 ? first : 1.0;
    }
    return w;
}
// No knots are stored here. The kind that the caller passes to ref() with this record decides
// which knot vector the writer derives, so one builder serves the Bezier, piecewise Bezier and
// quasi-uniform cases.
BSplineSurface *implied(int du, int dv, int nu, int nv) {
    BSplineSurface *s = new_b_spline_surface();
    fill_net(s->common, du, dv, nu, nv);
    return s;
}
// A flat bilinear patch over [0, 10] x [0, 10].
EntityRef *flat_patch() {
    // Parameters 0 to 1 map to 0 to 10 in x and y. That factor of 10 ties the parameter-space
    // curves of square() to their model-space twins, so a change to the corners here must be
    // carried over there.
    BSplineSurface *s = new_b_spline_surface();
    s->common.u_degree = s->common.v_degree = 1;
    s->common.u_count = s->common.v_count = 2;
    s->common.control_points = new_point_net(2, 2);
    for (int u = 0; u < 2; ++u)
        for (int v = 0; v < 2; ++v) s->common.control_points[u][v] = pt(10.0 * u, 10.0 * v);
    return ref(kind::bezier_surface, s);
}

// Writes the reference as a top-level entity; returns its pointer.
int put(EntityRef *r) {
    // The writer leaves its result on the index stack, and popping it here keeps the stack
    // balanced between calls. A result of 0 means that the parent has no single entity to point
    // to, even though entities may have been written.
    write_entity(r, nullptr);
    return stack_pop();
}

// Call this once, after the last put(). The stack, depth and current surface are checked before
// the run is finished, so a writer that leaves one of them changed is caught even when the output
// itself is well formed.
iges_checker::Result written(IgesRun &run) {
    EXPECT_EQ(stack_count(), 0) << "every writer pushes exactly one value";
    EXPECT_EQ(run.writer().depth, 0);
    EXPECT_EQ(current_surface(), 0);
    run.finish();
    return expect_valid_iges(run.output_name());
}

// Parameter 1 is the first value after the entity type, as in K1 of a 128. A null entity or a
// range past the end gives an empty list, so the comparison in the test fails without reading
// beyond the parameters.
Params slice(const Entity *e, std::size_t from, std::size_t count) {
    if (!e || from + count > e->parameters.size()) return {};
    auto b = e->parameters.begin() + static_cast<std::ptrdiff_t>(from);
    return Params(b, b + static_cast<std::ptrdiff_t>(count));
}
// Gives -1 for a null entity or a missing parameter, which is neither a valid pointer nor a count.
// With a missing K1, K1 + 1 becomes 0 points.
int param(const Entity *e, std::size_t i) { return e && i < e->parameters.size() ? std::stoi(e->parameters[i]) : -1; }

// The 128 of each B-spline surface kind: the flags, the knots in u and v, the weights, the
// point order and the range.
TEST(WriteSurfaces, BSplineSurfaceKinds) {
    // One row holds a surface and the 128 expected from it. The expected values follow the order
    // of the parameters: nine head values, the u knots, the v knots, the weights, the points and
    // last the range.
    struct Case {
        const char *what;
        EntityRef *surface;
        int form;
        Params head;  // K1, K2, M1, M2, PROP1 to PROP5
        Params u_knots, v_knots;
        std::string first_weight;
        Params range;
    };
    IgesRun run;
    run.start();
    // The knot counts fit the net: in u, 4 points of degree 2 need 4 + 2 + 1 = 7 knots, and 3 + 1
    // + 3 gives them; in v, 2 points of degree 1 need 4, and 2 + 2 gives them. The v knots start
    // at 2, so the range has to come from the knots and not from a default of 0 to 1.
    BSplineSurfaceWithKnots *knotted = new_b_spline_surface_with_knots();
    fill_net(knotted->common, 2, 1, 4, 2);
    set_knots(&knotted->u_knot_count, &knotted->u_multiplicities, &knotted->u_knots, {0, 1, 2}, {3, 1, 3});
    set_knots(&knotted->v_knot_count, &knotted->v_multiplicities, &knotted->v_knots, {2, 4}, {2, 2});
    RationalBSplineSurface *weighted = new_rational_b_spline_surface();
    fill_net(weighted->common, 1, 1, 2, 2);
    weighted->weights = weight_net(2, 2, 0.5);
    RationalBSplineSurfaceWithKnots *nurbs = new_rational_b_spline_surface_with_knots();
    fill_net(nurbs->common, 1, 1, 2, 2);
    set_knots(&nurbs->u_knot_count, &nurbs->u_multiplicities, &nurbs->u_knots, {0, 1}, {2, 2});
    set_knots(&nurbs->v_knot_count, &nurbs->v_multiplicities, &nurbs->v_knots, {0, 1}, {2, 2});
    nurbs->weights = weight_net(2, 2, 2.0);
    // A second record with the same values as the first knotted surface, so the trimmed case below
    // can be expected to give exactly the same 128.
    BSplineSurfaceWithKnots *knotted_basis = new_b_spline_surface_with_knots();
    fill_net(knotted_basis->common, 2, 1, 4, 2);
    set_knots(&knotted_basis->u_knot_count, &knotted_basis->u_multiplicities, &knotted_basis->u_knots, {0, 1, 2}, {3, 1, 3});
    set_knots(&knotted_basis->v_knot_count, &knotted_basis->v_multiplicities, &knotted_basis->v_knots, {2, 4}, {2, 2});
    RectangularTrimmedSurface *knotted_trim = new_rectangular_trimmed_surface();
    knotted_trim->basis_surface = ref(kind::b_spline_surface_with_knots, knotted_basis);
    // These bounds lie strictly inside the knot ranges 0 to 2 and 2 to 4. If the writer used them,
    // the range would read 0.5 to 1.5 and 2.5 to 3.5 instead of the full one expected below.
    knotted_trim->u1 = 0.5, knotted_trim->u2 = 1.5, knotted_trim->v1 = 2.5, knotted_trim->v2 = 3.5;
    // The net sits on the select record itself and no subtype is set. With degree 1 assumed, the 3
    // points in v need 3 + 1 + 1 = 5 knots, which are 0, 0, 1, 2, 2, and the v range ends at 2.
    BSplineSurfaceSelect *own = new_b_spline_surface_select();
    own->u_count = 2, own->v_count = 3;
    own->control_points = new_point_net(2, 3);
    for (int u = 0; u < 2; ++u)
        for (int v = 0; v < 3; ++v) own->control_points[u][v] = pt(u, 10.0 * v);
    RectangularTrimmedSurface *trimmed = new_rectangular_trimmed_surface();
    trimmed->basis_surface = ref(kind::bezier_surface, implied(3, 3, 4, 4));
    trimmed->u1 = 0.25, trimmed->u2 = 0.75, trimmed->v1 = 0.1, trimmed->v2 = 0.9;
    // Here the select has no net of its own: the subtype names the kind of the member, and the 128
    // is made from that member.
    BSplineSurfaceSelect *select = new_b_spline_surface_select();
    select->subtype_kind = kind::bezier_surface;
    select->member = implied(1, 1, 2, 2);

    // Clamped knot vectors over 0 to 1: the first for 2 points of degree 1, the second for 4
    // points of degree 3.
    const Params q0011 = {"0.0", "0.0", "1.0", "1.0"};
    const Params q4 = {"0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0", "1.0"};
    // The seventh head value is 0 for the rational form and 1 for the polynomial one; surfaces
    // with knots take the rational form even when their weights are all 1. Two derived vectors as
    // examples: 5 quasi-uniform points of degree 2 make 3 spans and 8 knots; 7 piecewise Bezier
    // points of degree 3 make (7 - 1) / 3 = 2 segments, so the inner knot 1 stands 3 times and
    // there are 11 knots.
    Case cases[] = {
        {"with knots: clamped into the rational form, each knot by its multiplicity",
         ref(kind::b_spline_surface_with_knots, knotted), 0, {"3", "1", "2", "1", "0", "0", "0", "0", "0"},
         {"0.0", "0.0", "0.0", "1.0", "2.0", "2.0", "2.0"}, {"2.0", "2.0", "4.0", "4.0"}, "1.0",
         {"0.0", "2.0", "2.0", "4.0"}},
        {"rectangular trimmed over knots: clamped whole, its bounds unused", ref(kind::rectangular_trimmed_surface, knotted_trim),
         0, {"3", "1", "2", "1", "0", "0", "0", "0", "0"}, {"0.0", "0.0", "0.0", "1.0", "2.0", "2.0", "2.0"},
         {"2.0", "2.0", "4.0", "4.0"}, "1.0", {"0.0", "2.0", "2.0", "4.0"}},
        {"quasi-uniform, 5 points of degree 2 in u", ref(kind::quasi_uniform_surface, implied(2, 1, 5, 2)), 0,
         {"4", "1", "2", "1", "0", "0", "1", "0", "0"}, {"0.0", "0.0", "0.0", "1.0", "2.0", "3.0", "3.0", "3.0"},
         q0011, "1.0", {"0.0", "3.0", "0.0", "1.0"}},
        {"piecewise Bezier, 7 points of degree 3 in u", ref(kind::piecewise_bezier_surface, implied(3, 1, 7, 2)), 0,
         {"6", "1", "3", "1", "0", "0", "1", "0", "0"},
         {"0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0", "2.0", "2.0", "2.0", "2.0"}, q0011, "1.0",
         {"0.0", "2.0", "0.0", "1.0"}},
        {"bicubic Bezier", ref(kind::bezier_surface, implied(3, 3, 4, 4)), 0,
         {"3", "3", "3", "3", "0", "0", "1", "0", "0"}, q4, q4, "1.0", {"0.0", "1.0", "0.0", "1.0"}},
        {"rational: its weights as every other real", ref(kind::rational_b_spline_surface, weighted), 0,
         {"1", "1", "1", "1", "0", "0", "0", "0", "0"}, q0011, q0011, "0.5", {"0.0", "1.0", "0.0", "1.0"}},
        {"rational with knots: clamped, its weights as every other real", ref(kind::rational_b_spline_surface_with_knots, nurbs),
         0, {"1", "1", "1", "1", "0", "0", "0", "0", "0"}, q0011, q0011, "2.0", {"0.0", "1.0", "0.0", "1.0"}},
        {"own net of a 230, which carries no degree: bilinear", ref(kind::b_spline_surface, own), 0,
         {"1", "2", "1", "1", "0", "0", "1", "0", "0"}, q0011, {"0.0", "0.0", "1.0", "2.0", "2.0"}, "1.0",
         {"0.0", "1.0", "0.0", "2.0"}},
        {"230 by its subtype", ref(kind::b_spline_surface, select), 0, {"1", "1", "1", "1", "0", "0", "1", "0", "0"},
         q0011, q0011, "1.0", {"0.0", "1.0", "0.0", "1.0"}},
        {"rectangular trimmed: the basis with the bounds as its range", ref(kind::rectangular_trimmed_surface, trimmed),
         0, {"3", "3", "3", "3", "0", "0", "1", "0", "0"}, q4, q4, "1.0", {"0.25", "0.75", "0.1", "0.9"}},
    };
    std::vector<int> pointers;
    // All surfaces go into one run before anything is read back. The pointers keep the order of
    // the cases, so index i finds both the entity and its expected values.
    for (Case &c : cases) pointers.push_back(put(c.surface));
    iges_checker::Result r = written(run);
    for (std::size_t i = 0; i < pointers.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const Entity *e = r.file.at(pointers[i]);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->type, 128);
        EXPECT_EQ(e->form, c.form);
        EXPECT_EQ(slice(e, 1, 9), c.head);
        // The head holds upper indices, so the numbers of points are K1 + 1 and K2 + 1. From here
        // on, the position moves through the parameters by the length of each block.
        const std::size_t nu = static_cast<std::size_t>(param(e, 1) + 1), nv = static_cast<std::size_t>(param(e, 2) + 1);
        std::size_t at = 10;
        EXPECT_EQ(slice(e, at, c.u_knots.size()), c.u_knots);
        at += c.u_knots.size();
        EXPECT_EQ(slice(e, at, c.v_knots.size()), c.v_knots);
        at += c.v_knots.size();
        EXPECT_EQ(e->parameters[at], c.first_weight);
        at += nu * nv;
        // Points with u varying fastest: the second point is u = 1, the (nu + 1)-th is v = 1.
        EXPECT_EQ(slice(e, at + 3, 2), (Params{"1.0", "0.0"}));
        // Skipping nu points of 3 coordinates reaches the first point of the next v row, at (0,
        // 10). If v varied fastest, this place would hold another point whenever nu and nv differ.
        EXPECT_EQ(slice(e, at + 3 * nu, 2), (Params{"0.0", "10.0"}));
        at += 3 * nu * nv;
        // The exact size shows that nothing is missing or added between the points and the end.
        // For the bicubic case it is 10 + 8 + 8 + 16 + 48 = 90 up to the range, and 94 with it.
        ASSERT_EQ(e->parameters.size(), at + 4);
        EXPECT_EQ(slice(e, at, 4), c.range);
    }
}

// A cylinder is written as its axis line, a generatrix of length 50 at the radius and a 120.
// Weights keep every digit a real is written with: a tiny weight is not 0 and a third
// reads back to 1e-10.
TEST(WriteSurfaces, WeightsKeepTheirPrecision) {
    IgesRun run;
    run.start();
    RationalBSplineSurface *weighted = new_rational_b_spline_surface();
    fill_net(weighted->common, 1, 1, 2, 2);
    weighted->weights = weight_net(2, 2, 1e-7);
    // The second weight written is [1][0], because u varies fastest for the weights as it does for
    // the points. That is why the third is expected directly after the tiny weight.
    weighted->weights[1][0] = 1.0 / 3.0;
    int pointer = put(ref(kind::rational_b_spline_surface, weighted));
    iges_checker::Result r = written(run);
    const Entity *e = r.file.at(pointer);
    ASSERT_NE(e, nullptr);
    const std::size_t at = 10 + 4 + 4;  // after the head and the two knot vectors
    ASSERT_GT(e->parameters.size(), at + 1);
    // The tolerance is 1e-10 of the value itself. An absolute tolerance such as 1e-6 would accept
    // a weight that had been rounded to 0.
    EXPECT_NEAR(std::stod(e->parameters[at]), 1e-7, 1e-17);
    EXPECT_NEAR(std::stod(e->parameters[at + 1]), 1.0 / 3.0, 1e-10);
}

// All three surfaces end as a 120 that points to an axis line and a generatrix. Reading the
// coordinates of those two lines checks the origin, the radius and the direction separately.
TEST(WriteSurfaces, CylindersAndSurfacesOfRevolution) {
    IgesRun run;
    run.start();
    // The numbers show each part of the result. The axis starts at (1, 2, 3) and ends one unit
    // further at z = 4, although the direction has length 2. The generatrix stands at x = 1 + 5 =
    // 6 and runs from z = 3 to 53.
    auto cylinder = [] {
        CylindricalSurface *c = new_cylindrical_surface();
        c->position = new_axis2_placement_3d();
        c->position->location = pt(1, 2, 3);
        c->position->axis = dir(0, 0, 2);
        c->position->ref_direction = dir(1, 0, 0);
        c->radius = 5;
        return ref(kind::cylindrical_surface, c);
    };
    int full = put(cylinder());
    RectangularTrimmedSurface *bounded = new_rectangular_trimmed_surface();
    bounded->basis_surface = cylinder();
    // Only the u bounds are given. They become the start and end angles of the 120, while the
    // generatrix keeps the same length as for the full cylinder.
    bounded->u1 = 0.5, bounded->u2 = 1.5;
    int part = put(ref(kind::rectangular_trimmed_surface, bounded));
    SurfaceOfRevolution *revolution = new_surface_of_revolution();
    revolution->axis_position = new_axis1_placement();
    revolution->axis_position->location = pt(0, 0, 0);
    revolution->axis_position->axis = dir(0, 3, 0);
    // The swept line is expected back unchanged as the generatrix. The axis direction (0, 3, 0) is
    // expected as a line from the origin to (0, 1, 0).
    revolution->swept_curve = line(4, 0, 0, 4, 7, 0);
    revolution->header.view = 0;
    int swept = put(ref(kind::surface_of_revolution, revolution));
    iges_checker::Result r = written(run);

    struct Expect {
        const char *what;
        int pointer;
        Params axis, generatrix, angles;
    } expects[] = {
        {"full cylinder", full, {"1.0", "2.0", "3.0", "1.0", "2.0", "4.0"}, {"6.0", "2.0", "3.0", "6.0", "2.0", "53.0"},
         {"0.0", "6.28318530717958"}},
        {"cylinder bounded by a rectangular trimmed surface", part, {"1.0", "2.0", "3.0", "1.0", "2.0", "4.0"},
         {"6.0", "2.0", "3.0", "6.0", "2.0", "53.0"}, {"0.5", "1.5"}},
        {"surface of revolution", swept, {"0.0", "0.0", "0.0", "0.0", "1.0", "0.0"},
         {"4.0", "0.0", "0.0", "4.0", "7.0", "0.0"}, {"0.0", "6.28318530717958"}},
    };
    for (const Expect &x : expects) {
        SCOPED_TRACE(x.what);
        const Entity *e = r.file.at(x.pointer);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->type, 120);
        // Parameters 1 and 2 of the 120 point to the axis and the generatrix, and 3 and 4 hold the
        // angles, which span 2 pi for a full turn.
        const Entity *axis = r.file.at(param(e, 1)), *generatrix = r.file.at(param(e, 2));
        ASSERT_TRUE(axis && generatrix);
        EXPECT_EQ(axis->type, 110);
        EXPECT_EQ(slice(axis, 1, 6), x.axis);
        EXPECT_EQ(slice(generatrix, 1, 6), x.generatrix);
        EXPECT_EQ(slice(e, 3, 2), x.angles);
    }
}

// The input of each surface is chosen so that one number in the output shows where it came from: y
// = 5 for the second ruled curve, 2.5 for the offset distance and 7 for the shift of the replica.
TEST(WriteSurfaces, RuledTabulatedOffsetAndReplicaSurfaces) {
    IgesRun run;
    run.start();
    RuledSurface *ruled = new_ruled_surface();
    ruled->curve_1 = line(0, 0, 0, 10, 0, 0);
    ruled->curve_2 = line(0, 5, 1, 10, 5, 1);
    int ruled_ptr = put(ref(kind::ruled_surface, ruled));
    SurfaceOfLinearExtrusion *extrusion = new_surface_of_linear_extrusion();
    extrusion->swept_curve = line(1, 0, 0, 3, 0, 0);
    extrusion->extrusion_axis = new_vector();
    extrusion->extrusion_axis->orientation = dir(0, 0, 1);
    // The magnitude does not enter the 122 that is expected: the end point is (1, 0, 0) + (0, 0,
    // 1) = (1, 0, 1), where a scaled axis would give z = 5.
    extrusion->extrusion_axis->magnitude = 5;
    int tabulated = put(ref(kind::surface_of_linear_extrusion, extrusion));
    OffsetSurface *offset = new_offset_surface();
    offset->basis_surface = flat_patch();
    offset->distance = 2.5;
    int offset_ptr = put(ref(kind::offset_surface, offset));
    SurfaceReplica *replica = new_surface_replica();
    replica->parent_surface = flat_patch();
    replica->transformation = new_transformation_3d();
    replica->transformation->local_origin = pt(0, 0, 7);
    int replica_ptr = put(ref(kind::surface_replica, replica));
    iges_checker::Result r = written(run);

    const Entity *e = r.file.at(ruled_ptr);
    ASSERT_TRUE(e && e->type == 118);
    EXPECT_EQ(e->form, 1);
    // Parameter 5 of a 110 is the y of its end point, which is 0 on the first curve and 5 on the
    // second. Both lines run towards +x, so a swap of the two curves would show here.
    EXPECT_EQ(r.file.at(param(e, 1))->parameters[5], "0.0") << "curve 1 first";
    EXPECT_EQ(r.file.at(param(e, 2))->parameters[5], "5.0");
    EXPECT_EQ(slice(e, 3, 2), (Params{"0", "0"}));

    e = r.file.at(tabulated);
    ASSERT_TRUE(e && e->type == 122);
    EXPECT_EQ(r.file.at(param(e, 1))->type, 110);
    EXPECT_EQ(slice(e, 2, 3), (Params{"1.0", "0.0", "1.0"})) << "start point plus the axis ratios";

    e = r.file.at(offset_ptr);
    ASSERT_TRUE(e && e->type == 140);
    EXPECT_EQ(slice(e, 1, 4), (Params{"0", "0", "0", "2.5"}));
    // The basis has to be an entity of its own in the output, since the 140 holds only a pointer
    // to it.
    EXPECT_EQ(r.file.at(param(e, 5))->type, 128);

    e = r.file.at(replica_ptr);
    ASSERT_TRUE(e && e->type == 128);
    const Entity *matrix = r.file.at(e->transform);
    ASSERT_TRUE(matrix && matrix->type == 124) << "the replica's matrix becomes the parent's transform";
    // A 124 lists three rows of three rotation terms and one translation, so the z translation is
    // the twelfth parameter. The replica writes no second surface entity of its own: its pointer
    // is that of the 128 which carries the matrix.
    EXPECT_EQ(matrix->parameters[12], "7.0");
}

// The same grid is written in three ways: as a 114 when its blocks fit, and as a 128 either
// because the degree is too high or because the setting asks for it.
TEST(WriteSurfaces, ParametricSplineSurfaces) {
    IgesRun run;
    run.start();
    // The coefficients encode their own place: for size 2 the x block holds 1, 2, 3, 4, while the
    // y block starts at 11 and the z block at 21. The row index k is the power of v and the column
    // index l the power of u.
    auto patch = [](double u0, double u1, double v0, double v1, int size) {
        SplinePatch *p = new_spline_patch();
        p->u_start = u0, p->u_end = u1, p->v_start = v0, p->v_end = v1;
        for (int axis = 0; axis < 3; ++axis) {
            SplineCoefficients &c = p->coefficients[axis];
            c.row_count = c.column_count = size;
            c.rows = geometry_array<double *>(size);
            for (int k = 0; k < size; ++k) {
                c.rows[k] = geometry_array<double>(size);
                for (int l = 0; l < size; ++l) c.rows[k][l] = 10 * axis + 2 * k + l + 1;  // v^k u^l
            }
        }
        return p;
    };
    // One row of two patches that share the u range 0 to 2 and follow one another in v, from 0 to
    // 1 and from 1 to 3. The size is the number of coefficients in each direction, so the degree
    // is size - 1.
    auto grid = [&](int size) {
        ParametricSplineSurface *s = new_parametric_spline_surface();
        s->spline_type = 3;
        s->row_count = 1, s->column_count = 2;
        s->patches = geometry_array<SplinePatch **>(1);
        s->patches[0] = geometry_array<SplinePatch *>(2);
        s->patches[0][0] = patch(0, 2, 0, 1, size);
        s->patches[0][1] = patch(0, 2, 1, 3, size);
        return ref(kind::parametric_spline_surface, s);
    };
    int bilinear = put(grid(2));
    int quartic = put(grid(5));  // a block beyond bicubic has no place in a 114
    // The setting is turned on after the first two surfaces are written, so it affects the last
    // one alone and the first still shows the plain 114.
    run.settings().PARAMS_TO_BSPLINE = 1;
    int converted = put(grid(2));
    iges_checker::Result r = written(run);
    struct Expect {
        const char *what;
        int pointer;
        Params head;
    } expects[] = {
        {"degree 4 blocks", quartic, {"4", "8", "4", "4"}},
        {"PARAMS_TO_BSPLINE", converted, {"1", "2", "1", "1"}},
    };
    for (const Expect &x : expects) {
        SCOPED_TRACE(x.what);
        const Entity *b = r.file.at(x.pointer);
        ASSERT_TRUE(b && b->type == 128) << "as a piecewise Bezier surface";
        // With one patch in u and two in v, the upper indices are the degree times the number of
        // patches: 4 and 8 for the quartic blocks, 1 and 2 for the bilinear ones.
        EXPECT_EQ(slice(b, 1, 4), x.head);
    }
    const Entity *e = r.file.at(bilinear);
    ASSERT_TRUE(e && e->type == 114);
    // After the four integers come the 2 breakpoints in u, 0 and 2, and the 3 in v, 0, 1 and 3.
    // The coefficients therefore start at parameter 10.
    EXPECT_EQ(slice(e, 1, 9), (Params{"3", "3", "1", "2", "0.0", "2.0", "0.0", "1.0", "3.0"}));
    // A block of 2 x 2 is padded with zeros to 4 x 4, so a patch takes 3 x 16 = 48 values whatever
    // its own size. The total here is 10 + 96 + 48 = 154.
    ASSERT_EQ(e->parameters.size(), 10u + 2 * 48 + 48) << "48 values per patch and 48 after the row";
    // x block of the first patch: c[0][0], c[0][1], then zeros to c[1][0] at index 4.
    EXPECT_EQ(slice(e, 10, 6), (Params{"1.0", "2.0", "0.0", "0.0", "3.0", "4.0"}));
    EXPECT_EQ(e->parameters[10 + 16], "11.0") << "the y block follows the 16 x coefficients";
    EXPECT_EQ(e->parameters[10 + 48 + 32], "21.0") << "second patch, z block";
    EXPECT_EQ(e->parameters.back(), "0.0");
}

// ---- curves on surfaces and trimmed surfaces ----

// A surface curve: its 3D curve and a pcurve on the parameter square (or a plain surface).
EntityRef *on_surface(EntityRef *curve_3d, EntityRef *parameter_curve, bool plain_surface = false) {
    // The 3D curve hangs directly on the surface curve, while the parameter curve sits two levels
    // deeper, as the first item of the representation that the pcurve refers to.
    SurfaceCurve *s = new_surface_curve();
    s->curve_3d = curve_3d;
    s->associated_geometry_count = 1;
    s->associated_geometry = geometry_array<EntityRef *>(1);
    // With a plain surface the associated geometry names no pcurve and the parameter curve passed
    // in is dropped. The writer then has no curve in parameter space to point to.
    if (plain_surface) {
        s->associated_geometry[0] = ref(kind::surface, new_entity_ref());
    } else {
        Pcurve *p = new_pcurve();
        p->reference_to_curve = new_representation();
        p->reference_to_curve->item_count = 1;
        p->reference_to_curve->items = geometry_array<EntityRef *>(1);
        p->reference_to_curve->items[0] = parameter_curve;
        s->associated_geometry[0] = ref(kind::pcurve, p);
    }
    return ref(kind::surface_curve, s);
}
// An outer boundary keeps its segments in a nested boundary curve marked by the tag, an inner one
// keeps them in the list itself. The segments are filled before the choice, so both forms hold the
// curves in the order given.
CompositeCurveList *boundary(std::vector<EntityRef *> curves, bool outer) {
    const int n = static_cast<int>(curves.size());
    CompositeCurveSegment **segments = geometry_array<CompositeCurveSegment *>(n);
    for (int i = 0; i < n; ++i) {
        segments[i] = new_composite_curve_segment();
        segments[i]->parent_curve = curves[static_cast<std::size_t>(i)];
    }
    CompositeCurveList *list = new_composite_curve_list();
    if (outer) {
        list->tag = kind::boundary_curve;
        list->boundary = new_boundary_curve();
        list->boundary->segment_count = n;
        list->boundary->segments = segments;
    } else {
        list->segment_count = n;
        list->segments = segments;
    }
    return list;
}
// The closed polyline around [0, size]^2, of 2D or 3D points.
EntityRef *loop(double size, int dimension) {
    // The first point is repeated as the fifth, which is what closes the polyline. The dimension
    // has to be set on every point, because pt() stores a z of 0 even for a 2D point.
    const double c[5][2] = {{0, 0}, {size, 0}, {size, size}, {0, size}, {0, 0}};
    Polyline *p = new_polyline();
    p->point_count = 5;
    p->points = geometry_array<CartesianPoint *>(5);
    for (int i = 0; i < 5; ++i) {
        p->points[i] = pt(c[i][0], c[i][1]);
        p->points[i]->dimension = dimension;
    }
    return ref(kind::polyline, p);
}
// The square [a, b]^2 of the parameter domain, on the flat patch (x 10).
std::vector<EntityRef *> square(double a, double b) {
    // Each side is made twice from the same corners, once times 10 for the model and once in
    // parameter space. For square(0.4, 0.6) the second side runs from (0.6, 0.4) to (0.6, 0.6) in
    // parameters and from (6, 4) to (6, 6) in the model.
    const double c[5][2] = {{a, a}, {b, a}, {b, b}, {a, b}, {a, a}};
    std::vector<EntityRef *> sides;
    for (int i = 0; i < 4; ++i)
        sides.push_back(on_surface(line(10 * c[i][0], 10 * c[i][1], 0, 10 * c[i + 1][0], 10 * c[i + 1][1], 0),
                                   line(c[i][0], c[i][1], 0, c[i + 1][0], c[i + 1][1], 0)));
    return sides;
}
// The boundaries are stored in the order given, so a test can put an inner one before the outer
// one.
EntityRef *trimmed_surface(EntityRef *basis, std::vector<CompositeCurveList *> boundaries) {
    CurveBoundedSurface *s = new_curve_bounded_surface();
    s->basis_surface = basis;
    s->boundary_count = static_cast<int>(boundaries.size());
    s->boundaries = geometry_array<CompositeCurveList *>(s->boundary_count);
    for (int i = 0; i < s->boundary_count; ++i) s->boundaries[i] = boundaries[static_cast<std::size_t>(i)];
    return ref(kind::curve_bounded_surface, s);
}

TEST(WriteSurfaces, TrimmedSurfaceWithOuterAndInnerBoundaries) {
    IgesRun run;
    run.start();
    // The inner boundary comes first in the record: the outer one is still written first.
    int trimmed = put(trimmed_surface(flat_patch(), {boundary(square(0.4, 0.6), false), boundary(square(0, 1), true)}));
    iges_checker::Result r = written(run);
    const Entity *e = r.file.at(trimmed);
    ASSERT_TRUE(e && e->type == 144);
    // Besides the entity type at index 0 there are five values: the basis, the flag for an outer
    // boundary, the number of inner ones, the outer pointer and one inner pointer.
    ASSERT_EQ(e->parameters.size(), 6u);
    EXPECT_EQ(slice(e, 2, 2), (Params{"1", "1"}));
    const Entity *basis = r.file.at(param(e, 1));
    ASSERT_TRUE(basis && basis->type == 128);
    // The outer and inner squares end their second side at different values, so these numbers
    // prove which 142 stands first as well as which space its curves belong to.
    const double expected_corner[2] = {1.0, 0.6};  // outer then inner: the second side ends at (b, b)
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "outer" : "inner");
        const Entity *c = r.file.at(param(e, 4 + static_cast<std::size_t>(i)));
        ASSERT_TRUE(c && c->type == 142);
        EXPECT_EQ(slice(c, 1, 2), (Params{"0", std::to_string(basis->pointer)})) << "on the basis";
        EXPECT_EQ(c->parameters[5], "3");
        const Entity *parameter = r.file.at(param(c, 3)), *model = r.file.at(param(c, 4));
        ASSERT_TRUE(parameter && model);
        ASSERT_EQ(parameter->type, 102);
        ASSERT_EQ(model->type, 102);
        EXPECT_EQ(param(parameter, 1), 4);
        // A 102 starts with its number of curves and their pointers follow from parameter 2, so
        // parameter 3 is the second side. Parameter 5 of that line is the y of its end point: 1
        // for the outer square in parameter space and 10 in the model.
        const Entity *side = r.file.at(param(parameter, 3));
        ASSERT_TRUE(side && side->type == 110);
        EXPECT_DOUBLE_EQ(std::stod(side->parameters[5]), expected_corner[i]) << "parameter space";
        side = r.file.at(param(model, 3));
        EXPECT_DOUBLE_EQ(std::stod(side->parameters[5]), 10 * expected_corner[i]) << "model space";
    }
}

// Which curves a 142 points to and its preference, by COURBE_LIM_3D and TOPCAD_CAMAND.
TEST(WriteSurfaces, CurveOnSurfaceByTheSettings) {
    // The last three fields are the expectation. As the rows show, COURBE_LIM_3D keeps both curves
    // at 0, the parameter curve alone at 1 and the 3D curve alone at 3. TOPCAD_CAMAND lowers the
    // preference from 3 (both equal) to 2 (the model curve) while both curves remain.
    struct Case {
        const char *what;
        int courbe_lim_3d, topcad;
        bool plain_surface;
        bool parameter, model;
        int preference;
    } cases[] = {
        {"both curves, pcurve geometry", 0, 0, false, true, true, 3},
        {"both curves on a plain surface", 0, 0, true, false, true, 2},
        {"TOPCAD_CAMAND", 0, 1, false, true, true, 2},
        {"parameter space only", 1, 0, false, true, false, 1},
        {"model space only", 3, 1, false, false, true, 2},
    };
    IgesRun run;
    run.start();
    std::vector<int> pointers;
    for (const Case &c : cases) {
        // The settings have to be in place before put(), which writes the surface at once. Five
        // surfaces with different settings thus share one output.
        run.settings().COURBE_LIM_3D = c.courbe_lim_3d;
        run.settings().TOPCAD_CAMAND = c.topcad;
        // The two loops describe the same boundary of the flat patch: side 1 in parameters and
        // side 10 in the model.
        EntityRef *curve = on_surface(loop(10, 3), loop(1, 2), c.plain_surface);
        pointers.push_back(put(trimmed_surface(flat_patch(), {boundary({curve}, true)})));
    }
    iges_checker::Result r = written(run);
    for (std::size_t i = 0; i < pointers.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const Entity *e = r.file.at(pointers[i]);
        ASSERT_TRUE(e && e->type == 144);
        const Entity *on = r.file.at(param(e, 4));
        ASSERT_TRUE(on && on->type == 142);
        EXPECT_EQ(param(on, 3) != 0, c.parameter);
        EXPECT_EQ(param(on, 4) != 0, c.model);
        if (c.model) {
            // The 3D loop is a single polyline, so its 106 is pointed to directly. The 102 appears
            // when a boundary has several segments, as with square().
            EXPECT_EQ(r.file.at(param(on, 4))->type, 106) << "a single curve needs no 102";
        }
        EXPECT_EQ(param(on, 5), c.preference);
    }
}

// Without a 144 the basis and the 3D curves stay in the file as independent entities, and the
// parent still takes one pointer.
TEST(WriteSurfaces, TrimmedSurfaceFallbacks) {
    // In the first row the limit equals the number of boundaries: two boundaries at a
    // MAX_RESTRICTION of 2 already give the fallback.
    struct Case {
        const char *what;
        int max_restriction, surf_to_fil;
        bool unknown_basis;
        int surfaces;  // 128 entities left
    } cases[] = {
        {"too many boundaries: the basis alone, visible", 2, 0, false, 1},
        {"SURF_TO_FIL: no basis", 10000, 1, false, 0},
        {"a basis that writes nothing", 10000, 0, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new run for each case keeps the counts of entities below free of what another case
        // wrote, and starts again from fresh settings.
        IgesRun run;
        run.start();
        run.settings().MAX_RESTRICTION = c.max_restriction;
        run.settings().SURF_TO_FIL = c.surf_to_fil;
        EntityRef *basis = c.unknown_basis ? ref(kind::spherical_surface, new_spherical_surface()) : flat_patch();
        // The basis is marked as blanked on purpose. Once it stands alone it has to be visible, so
        // the status expected in the output is 0 and not the 1 set here.
        basis->header.blank_status = 1;
        EntityRef *surface = trimmed_surface(basis, {boundary(square(0, 1), true), boundary(square(0.4, 0.6), false)});
        // The entities left behind are independent, so none of them can stand for the whole
        // surface and the parent receives 0.
        EXPECT_EQ(put(surface), 0);
        iges_checker::Result r = written(run);
        EXPECT_TRUE(r.file.of_type(144).empty());
        EXPECT_TRUE(r.file.of_type(142).empty());
        std::vector<const Entity *> surfaces = r.file.of_type(128);
        ASSERT_EQ(static_cast<int>(surfaces.size()), c.surfaces);
        for (const Entity *s : surfaces) EXPECT_EQ(s->blank_status, 0);
        // Each boundary as its 3D curves: a 102 of the four model-space sides.
        std::vector<const Entity *> composites = r.file.of_type(102);
        // Two boundaries give exactly two composites. Composites of the parameter-space sides
        // would raise the number to four, so this also shows that those curves are left out.
        ASSERT_EQ(composites.size(), 2u);
        // Parameter 3 is the second side of the first composite and its parameter 4 is the x of
        // the end point. The value 10 belongs to the outer square; the inner one would give 6.
        EXPECT_EQ(r.file.at(param(composites[0], 3))->parameters[4], "10.0");
    }
}

TEST(WriteSurfaces, SurfaceCurveAtTheTopLevelIsItsCurve) {
    IgesRun run;
    run.start();
    // The 3D line ends at z = 5 and the parameter line at z = 0, so the last coordinate tells
    // which of the two was written.
    int curve = put(on_surface(line(0, 0, 0, 5, 5, 5), line(0, 0, 0, 1, 1, 0)));
    Pcurve *alone = new_pcurve();
    EXPECT_EQ(put(ref(kind::pcurve, alone)), 0) << "a pcurve has no 3D curve";
    iges_checker::Result r = written(run);
    const Entity *e = r.file.at(curve);
    ASSERT_TRUE(e && e->type == 110);
    EXPECT_EQ(e->parameters[6], "5.0");
    EXPECT_TRUE(r.file.of_type(142).empty());
}

// Cones, spheres and tori go through their surface of revolution: an axis line and a generatrix.
TEST(WriteSurfaces, ElementarySurfacesAsSurfacesOfRevolution) {
    IgesRun run;
    run.start();
    // Every call builds a new placement, so the three surfaces share no record.
    auto position = [] {
        Axis2Placement3d *p = new_axis2_placement_3d();
        p->location = pt(0, 0, 0);
        p->axis = dir(0, 0, 1);
        p->ref_direction = dir(1, 0, 0);
        return p;
    };
    ConicalSurface *cone = new_conical_surface();
    cone->position = position(), cone->radius = 2, cone->semi_angle = 0.5;
    SphericalSurface *sphere = new_spherical_surface();
    sphere->position = position(), sphere->radius = 3;
    ToroidalSurface *torus = new_toroidal_surface();
    torus->position = position(), torus->major_radius = 10, torus->minor_radius = 2;
    // The type of the generatrix tells the surfaces apart: a line (110) for the cone, an arc (100)
    // for the sphere and the torus.
    struct Case {
        const char *what;
        EntityRef *surface;
        int generatrix;
        Params axis;
    } cases[] = {
        {"cone: a line to the apex, about the reference direction", ref(kind::conical_surface, cone), 110,
         {"0.0", "0.0", "0.0", "1.0", "0.0", "0.0"}},
        {"sphere: a half circle about the axis", ref(kind::spherical_surface, sphere), 100,
         {"0.0", "0.0", "0.0", "0.0", "0.0", "1.0"}},
        {"torus: a full circle about the axis", ref(kind::toroidal_surface, torus), 100,
         {"0.0", "0.0", "0.0", "0.0", "0.0", "1.0"}},
    };
    std::vector<int> pointers;
    for (Case &c : cases) pointers.push_back(put(c.surface));
    iges_checker::Result r = written(run);
    for (std::size_t i = 0; i < pointers.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Entity *e = r.file.at(pointers[i]);
        ASSERT_TRUE(e && e->type == 120);
        EXPECT_EQ(slice(r.file.at(param(e, 1)), 1, 6), cases[i].axis);
        ASSERT_NE(r.file.at(param(e, 2)), nullptr);
        EXPECT_EQ(r.file.at(param(e, 2))->type, cases[i].generatrix);
        EXPECT_EQ(slice(e, 3, 2), (Params{"0.0", "6.28318530717958"}));
    }
}

// Each setting is turned on just before the surface it concerns and off again afterwards, so that
// one conversion cannot affect the next surface in the same run.
TEST(WriteSurfaces, ConversionsOfTheSettings) {
    IgesRun run;
    run.start();
    // QUASIS_TO_BEZIER: 7 x 4 points of degree 3 are two bicubic patches; the parent takes 0.
    run.settings().QUASIS_TO_BEZIER = 1;
    // The result is 0 because two patches cannot be given to the parent as one pointer. The 7 rows
    // split into rows 0 to 3 and 3 to 6, with row 3 shared by both.
    EXPECT_EQ(put(ref(kind::piecewise_bezier_surface, implied(3, 3, 7, 4))), 0);
    run.settings().QUASIS_TO_BEZIER = 0;
    // SURF_TO_FIL: the natural boundary of a patch in place of the patch.
    run.settings().SURF_TO_FIL = 1;
    int wire = put(flat_patch());
    run.settings().SURF_TO_FIL = 0;
    // OFFSET_TO_SURFACE: approximated when the basis converts, else the offset as it is.
    run.settings().OFFSET_TO_SURFACE = 1;
    OffsetSurface *approximated = new_offset_surface();
    approximated->basis_surface = flat_patch();
    approximated->distance = 1;
    int approximation = put(ref(kind::offset_surface, approximated));
    RuledSurface *ruled = new_ruled_surface();
    ruled->curve_1 = line(0, 0, 0, 10, 0, 0);
    ruled->curve_2 = line(0, 5, 0, 10, 5, 0);
    // A ruled basis does not convert to a B-spline surface here, so this offset stays a 140 over
    // its 118 although the option is still on.
    OffsetSurface *kept = new_offset_surface();
    kept->basis_surface = ref(kind::ruled_surface, ruled);
    kept->distance = 1;
    int offset = put(ref(kind::offset_surface, kept));
    run.settings().OFFSET_TO_SURFACE = 0;
    iges_checker::Result r = written(run);

    std::vector<const Entity *> surfaces = r.file.of_type(128);
    // The two Bezier patches were written first and so come first among the 128 entities. The
    // approximated offset is a 128 as well, hence a minimum and not an exact number.
    ASSERT_GE(surfaces.size(), 2u);
    EXPECT_EQ(slice(surfaces[0], 1, 4), (Params{"3", "3", "3", "3"}));
    EXPECT_EQ(slice(surfaces[1], 1, 4), (Params{"3", "3", "3", "3"}));
    // The points start after the head, two vectors of 8 knots and 16 weights. The first point of
    // the second patch is (3, 0), taken from row 3 of the original net.
    EXPECT_EQ(surfaces[1]->parameters[10 + 8 + 8 + 16 + 1], "0.0") << "the second patch starts at row 3";
    EXPECT_EQ(surfaces[1]->parameters[10 + 8 + 8 + 16], "3.0");

    const Entity *e = r.file.at(wire);
    ASSERT_TRUE(e && e->type == 102) << "four sides of 3D curves";
    EXPECT_EQ(param(e, 1), 4);
    // The sides of the natural boundary are B-spline curves (126), taken from the edges of the
    // patch and not rebuilt as lines.
    EXPECT_EQ(r.file.at(param(e, 2))->type, 126);
    e = r.file.at(approximation);
    ASSERT_TRUE(e && e->type == 128);
    EXPECT_EQ(e->parameters[7], "0") << "rational";
    {
        // On the side of the 140 the same record gives without the option: +z (the patch's
        // normal) by the distance, so every control point is at z = 1.
        const std::size_t nu = static_cast<std::size_t>(param(e, 1) + 1), nv = static_cast<std::size_t>(param(e, 2) + 1);
        // The size of the approximation is not fixed, so the start of the points is computed from
        // the head: 10, then points + degree + 1 knots in each direction, then one weight per
        // point.
        const std::size_t points = 10 + (nu + static_cast<std::size_t>(param(e, 3)) + 1) +
                                   (nv + static_cast<std::size_t>(param(e, 4)) + 1) + nu * nv;
        ASSERT_GE(e->parameters.size(), points + 3 * nu * nv);
        for (std::size_t i = 0; i < nu * nv; ++i) EXPECT_NEAR(std::stod(e->parameters[points + 3 * i + 2]), 1.0, 1e-6) << i;
    }
    e = r.file.at(offset);
    ASSERT_TRUE(e && e->type == 140);
    EXPECT_EQ(r.file.at(param(e, 5))->type, 118);
}

// A plane basis becomes a bilinear patch over its boundaries; a cylinder basis is bounded by its
// outer boundary; a surface without outer boundary gets its natural one when asked.
TEST(WriteSurfaces, TrimmedSurfaceBases) {
    IgesRun run;
    run.start();
    Plane *plane = new_plane();
    plane->position = new_axis2_placement_3d();
    plane->position->location = pt(0, 0, 5);
    plane->position->axis = dir(0, 0, 1);
    plane->position->ref_direction = dir(1, 0, 0);
    // The 3D loop lies at z = 0 while the plane is at z = 5. The corner expected at (4, 4, 5)
    // therefore has to come from the plane and the extent of the boundary in parameter space, not
    // from the 3D curve.
    int on_plane = put(trimmed_surface(ref(kind::plane, plane), {boundary({on_surface(loop(4, 3), loop(4, 2))}, true)}));
    CylindricalSurface *cylinder = new_cylindrical_surface();
    cylinder->position = new_axis2_placement_3d();
    cylinder->position->location = pt(0, 0, 0);
    cylinder->position->axis = dir(0, 0, 1);
    cylinder->position->ref_direction = dir(1, 0, 0);
    cylinder->radius = 2;
    // A line on the cylinder from z = 1 to z = 7, with the parameter curve covering the same
    // heights. The generatrix is expected between those heights, where an unbounded cylinder would
    // get a length of 50.
    EntityRef *side = on_surface(line(2, 0, 1, 2, 0, 7), line(0, 1, 0, 0, 7, 0));
    int on_cylinder = put(trimmed_surface(ref(kind::cylindrical_surface, cylinder), {boundary({side}, true)}));
    run.settings().AJOUT_FRONTIERE_NAT = 1;
    // The record has an inner boundary alone. With the setting on, the patch's own four edges are
    // added as the outer one, so the 144 counts one outer and one inner boundary.
    int natural = put(trimmed_surface(flat_patch(), {boundary(square(0.4, 0.6), false)}));
    run.settings().AJOUT_FRONTIERE_NAT = 0;
    iges_checker::Result r = written(run);

    const Entity *e = r.file.at(on_plane);
    ASSERT_TRUE(e && e->type == 144);
    const Entity *patch = r.file.at(param(e, 1));
    ASSERT_TRUE(patch && patch->type == 128);
    EXPECT_EQ(slice(patch, 1, 4), (Params{"1", "1", "1", "1"}));
    // The offset skips the head, 8 knots, 4 weights and three points of 3 coordinates, which
    // leaves the fourth and last point of the 2 x 2 net.
    EXPECT_EQ(slice(patch, 10 + 8 + 4 + 9, 3), (Params{"4.0", "4.0", "5.0"})) << "the far corner, on the plane";

    e = r.file.at(on_cylinder);
    ASSERT_TRUE(e && e->type == 144);
    const Entity *revolution = r.file.at(param(e, 1));
    ASSERT_TRUE(revolution && revolution->type == 120);
    EXPECT_EQ(slice(r.file.at(param(revolution, 2)), 1, 6), (Params{"2.0", "0.0", "1.0", "2.0", "0.0", "7.0"}))
        << "the generatrix between the ends of the outer boundary";

    e = r.file.at(natural);
    ASSERT_TRUE(e && e->type == 144);
    EXPECT_EQ(slice(e, 2, 2), (Params{"1", "1"}));
    const Entity *outer = r.file.at(param(e, 4));
    ASSERT_TRUE(outer && outer->type == 142);
    EXPECT_EQ(param(r.file.at(param(outer, 3)), 1), 4) << "four sides in parameter space";
}

// Records that cannot be written push 0 and leave the stack and the depth as they were.
TEST(WriteSurfaces, UnwritableSurfacesPushZero) {
    IgesRun run;
    run.start();
    BSplineSurface *holed = implied(1, 1, 2, 2);
    // The whole row u = 1 is removed while the counts still promise two rows, so the writer has to
    // check the row pointers before it reads points.
    holed->common.control_points[1] = nullptr;
    RationalBSplineSurface *no_weights = new_rational_b_spline_surface();
    fill_net(no_weights->common, 1, 1, 2, 2);
    SurfaceReplica *looping = new_surface_replica();
    EntityRef *loop = ref(kind::surface_replica, looping);
    // The reference must exist before it can be made its own parent, hence the two steps. Writing
    // it has to end without endless recursion, and the depth checked in written() has to be back
    // at 0.
    looping->parent_surface = loop;  // a damaged model: its own parent
    // The rows cover different reasons to refuse: empty records, a null row, absent weights, and 3
    // points where degree 3 needs at least 4. The last row pairs a kind the writer does not know
    // with a real record, so the kind alone must stop it.
    struct Case {
        const char *what;
        EntityRef *surface;
    } cases[] = {
        {"cone", ref(kind::conical_surface, new_conical_surface())},
        {"torus", ref(kind::toroidal_surface, new_toroidal_surface())},
        {"net with a missing row", ref(kind::bezier_surface, holed)},
        {"too few points for the degree", ref(kind::quasi_uniform_surface, implied(3, 1, 3, 2))},
        {"rational without weights", ref(kind::rational_b_spline_surface, no_weights)},
        {"empty patch grid", ref(kind::parametric_spline_surface, new_parametric_spline_surface())},
        {"replica of itself", loop},
        {"unknown kind", ref(299, new_plane())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The surface writer is called directly here, without write_entity(), so the 0 popped is
        // the one it pushed itself.
        write_surface(c.surface, nullptr);
        EXPECT_EQ(stack_pop(), 0);
    }
    // A good surface after all the refused ones shows that they left the writer usable. It has to
    // be the single 128 in the output, which also rules out a half-written entity from the cases
    // before.
    int after = put(flat_patch());
    iges_checker::Result r = written(run);
    EXPECT_EQ(r.file.of_type(128).size(), 1u);
    EXPECT_EQ(r.file.of_type(128)[0]->pointer, after);
}
}  // namespace
