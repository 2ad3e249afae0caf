// Surface conversions for output: rational and explicit-knot forms, Bezier patches, spline
// surfaces, surfaces of revolution, boundaries and bounded planes, checked against closed forms.
#include "geometry/convert_curves.h"
#include "geometry/convert_surfaces.h"
#include "geometry/curve_ends.h"
#include "surface_fixture.h"

#include <gmock/gmock.h>

using namespace surface_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

constexpr double PI = 3.14159265358979323846;

// Adds nothing to SurfaceTest, so each test below starts from whatever state that fixture sets up.
class ConvertSurfaces : public SurfaceTest {};

// Gives a distinct point for each index pair, so swapped indices change the coordinates: (2, 1)
// gives (2, 1, 1.25), while (1, 2) gives (1, 2, 1).
Xyz grid(int i, int j) { return {double(i), double(j), 0.5 * i + 0.25 * j}; }

// ---- implied knots made explicit ----

struct KnotCase {
    const char *what;
    // Picks the conversion in the test's loop. The last branch there takes each code that is
    // neither of the first two, so a new kind needs a branch of its own.
    int kind_code;
    // These describe the u direction only; v is fixed at degree 1 with 2 points by the test.
    int degree, count;
    // Distinct knot values, paired by index with the multiplicities. The multiplicities must add
    // up to count + degree + 1: for 7 points of degree 3, 4 + 3 + 4 = 11.
    std::vector<double> knots;
    std::vector<int> multiplicities;
};

// Each rule derives its knots from degree and count alone. Five points of degree 2 make three
// spans, so the quasi-uniform knots are 0 to 3 with single interior knots. Seven points of degree
// 3 make two Bezier pieces, whose joint at 1 has multiplicity 3.
TEST_F(ConvertSurfaces, ImpliedKnotsBecomeExplicitInBothDirections) {
    const KnotCase cases[] = {
        {"bicubic Bezier", kind::bezier_surface, 3, 4, {0, 1}, {4, 4}},
        {"quasi-uniform, 5 points of degree 2", kind::quasi_uniform_surface, 2, 5, {0, 1, 2, 3}, {3, 1, 1, 3}},
        {"piecewise Bezier, 7 points of degree 3", kind::piecewise_bezier_surface, 3, 7, {0, 1, 2}, {4, 3, 4}},
    };
    for (const KnotCase &k : cases) {
        SCOPED_TRACE(k.what);
        BSplineSurface *s = implied_surface(k.degree, 1, k.count, 2, grid);
        // The colour and the closed flag are set to values that can be recognised in the result.
        // The net itself is open in u, so a flag of 1 there can only have been copied, not worked
        // out from the points.
        s->header.colour = 7;
        s->common.u_closed = 1;
        BSplineSurfaceWithKnots *out = new_b_spline_surface_with_knots();
        // The caller makes the target record and the conversion fills it, reporting success as 1.
        int done = k.kind_code == kind::bezier_surface           ? bezier_surface_to_knots(s, out)
                   : k.kind_code == kind::quasi_uniform_surface ? quasi_uniform_surface_to_knots(s, out)
                                                                : piecewise_bezier_surface_to_knots(s, out);
        ASSERT_EQ(done, 1);
        EXPECT_EQ(u_knots_of(out), k.knots);
        EXPECT_EQ(u_mults_of(out), k.multiplicities);
        EXPECT_THAT(v_knots_of(out), ElementsAre(0, 1));  // degree 1, 2 points: the same in each rule
        EXPECT_THAT(v_mults_of(out), ElementsAre(2, 2));
        EXPECT_EQ(out->header.colour, 7);
        EXPECT_EQ(out->common.u_closed, 1);
        EXPECT_EQ(out->common.surface_form, 10);
        EXPECT_EQ(out->knot_spec, 1);
        // The net is made of new points with the same coordinates.
        EXPECT_NE(out->common.control_points[1][1], s->common.control_points[1][1]);
        // Compared by value, since the line before has just shown that the pointers differ.
        EXPECT_EQ(xyz_of(out->common.control_points[1][1]), xyz_of(s->common.control_points[1][1]));
        // Source and result own separate nets, so both are released in full.
        release_b_spline_surface_with_knots(out);
        release_b_spline_surface(s);
    }
    EXPECT_TRUE(pool_is_whole());
}

// A piecewise Bezier net of degree 3 needs a count with (count - 1) divisible by 3, and 6 leaves a
// remainder of 2. A single Bezier patch needs exactly degree + 1 = 4 points, and 5 is one too
// many.
TEST_F(ConvertSurfaces, CountsWithoutAKnotVectorOfTheKindAreRefused) {
    BSplineSurface *six = implied_surface(3, 1, 6, 2, grid);   // not 3k + 1
    BSplineSurface *five = implied_surface(3, 1, 5, 2, grid);  // not degree + 1
    BSplineSurfaceWithKnots *out = new_b_spline_surface_with_knots();
    EXPECT_EQ(piecewise_bezier_surface_to_knots(six, out), 0);
    EXPECT_EQ(bezier_surface_to_knots(five, out), 0);
    // Both refusals used the same target record, and neither left a net on it.
    EXPECT_EQ(out->common.control_points, nullptr);
    // Seeded with a value that is none of the expected answers, so the -1 below must have been
    // written by the failing call.
    int ownership = 5;
    EntityRef *r = ref(kind::piecewise_bezier_surface, six);
    EXPECT_EQ(to_rational_bspline_surface(r, &ownership), nullptr);
    EXPECT_EQ(ownership, -1);
}

// ---- the general rational form ----

// A quarter of the unit cylinder of height 3 as a rational surface: u the arc, v the height.
RationalBSplineSurface *quarter_cylinder() {
    // Control points of the arc. The middle one lies off the circle, at the crossing of the end
    // tangents, and its weight draws the curve back onto the circle.
    const Xyz arc[3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    RationalBSplineSurface *s = new_rational_b_spline_surface();
    // The net repeats the arc at two heights, j = 0 giving z = 0 and j = 1 giving z = 3.
    fill_common(s->common, 2, 1, 3, 2, [&](int i, int j) { return Xyz{arc[i].x, arc[i].y, 3.0 * j}; });
    // Weights are held as one row per u index, each row its own block with one weight per v index.
    // Both levels come from geometry_array, so that releasing the surface can hand them back to
    // the pool.
    s->weights = geometry_array<double *>(3);
    for (int i = 0; i < 3; ++i) {
        s->weights[i] = geometry_array<double>(2);
        // The weight depends on i alone, so each v section is the same arc. At u = 0.5 the basis
        // values are 0.25, 0.5, 0.25: x = (0.25 + 0.5 * 0.7071) / (0.5 + 0.5 * 0.7071) = 0.7071,
        // and y is the same, a point on the unit circle.
        s->weights[i][0] = s->weights[i][1] = i == 1 ? std::sqrt(0.5) : 1.0;
    }
    return s;
}

// Samples the surface and tests it against the equation of the cylinder, not against fixed points,
// so it says nothing about how fast u runs round the arc. Along v it does demand even speed, since
// z must equal b times the height.
void expect_on_quarter_cylinder(const RationalBSplineSurfaceWithKnots *r, double height) {
    // The last knots are the upper ends of the domain. The samples are fractions of them, which
    // covers the domain only when both knot vectors start at 0, as they do for the callers here.
    double u1 = r->u_knots[r->u_knot_count - 1], v1 = r->v_knots[r->v_knot_count - 1];
    for (double a : {0.0, 0.3, 0.5, 0.8, 1.0})
        for (double b : {0.0, 0.4, 1.0}) {
            std::array<double, 3> p = surface_point(r, a * u1, b * v1);
            EXPECT_NEAR(p[0] * p[0] + p[1] * p[1], 1.0, 1e-12) << a << " " << b;
            EXPECT_NEAR(p[2], b * height, 1e-12);
            // The circle equation alone would accept the other three quadrants. The small slack is
            // for the ends of the arc, where one coordinate is zero up to rounding.
            EXPECT_GE(p[0], -1e-12);
            EXPECT_GE(p[1], -1e-12);
        }
}

// Covers a source that has weights but implied knots: the weights must come through unchanged
// while the knots become explicit. Three points of degree 2 give the u multiplicities 3 and 3.
TEST_F(ConvertSurfaces, RationalSurfaceKeepsItsWeightsAndStaysOnTheCylinder) {
    RationalBSplineSurface *s = quarter_cylinder();
    EntityRef *r = ref(kind::rational_b_spline_surface, s);
    int ownership = -1;
    RationalBSplineSurfaceWithKnots *out = to_rational_bspline_surface(r, &ownership);
    ASSERT_NE(out, nullptr);
    // An ownership of 0 marks a newly made result that the caller releases apart from its source,
    // as is done at the end of the test.
    EXPECT_EQ(ownership, 0);
    EXPECT_THAT(u_mults_of(out), ElementsAre(3, 3));
    EXPECT_DOUBLE_EQ(out->weights[1][0], std::sqrt(0.5));
    expect_on_quarter_cylinder(out, 3.0);
    release_rational_b_spline_surface_with_knots(out);
    // Releasing the reference also releases the surface it holds, so the surface has no release
    // call of its own.
    release_surface_entity(r);
    EXPECT_TRUE(pool_is_whole());
}

// The result keeps the arc in u and adds a straight v direction of degree 1 from the curve to its
// shifted copy.
TEST_F(ConvertSurfaces, LinearExtrusionSweepsTheCurveAlongTheAxis) {
    double w = std::sqrt(0.5);
    EntityRef *arc = rational_with_knots(2, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1}, {3, 3}, {1, w, 1});
    SurfaceOfLinearExtrusion *e = new_surface_of_linear_extrusion();
    e->header.level = 4;
    e->swept_curve = arc;
    e->extrusion_axis = new_vector();
    // The ratios are deliberately not of unit length. The sweep is expected to be 2 high, which
    // comes from these ratios; the test leaves the vector's magnitude as new_vector made it.
    e->extrusion_axis->orientation = direction(0, 0, 2);
    EntityRef *r = ref(kind::surface_of_linear_extrusion, e);
    int ownership = -1;
    RationalBSplineSurfaceWithKnots *out = to_rational_bspline_surface(r, &ownership);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ownership, 0);
    // The header of the result is that of the extrusion, not of the swept curve.
    EXPECT_EQ(out->header.level, 4);
    EXPECT_EQ(out->common.v_degree, 1);
    EXPECT_THAT(v_knots_of(out), ElementsAre(0, 1));
    EXPECT_THAT(v_mults_of(out), ElementsAre(2, 2));
    expect_on_quarter_cylinder(out, 2.0);
    release_rational_b_spline_surface_with_knots(out);
    // Takes the swept arc and the extrusion vector with it, as the pool check after it confirms.
    release_surface_entity(r);
    EXPECT_TRUE(pool_is_whole());
}

// Walks through the three answers of the ownership argument: 1 when the source's own record is
// returned, 0 when a new record is made, -1 when there is no rational form.
TEST_F(ConvertSurfaces, RationalFormOwnershipFollowsTheKind) {
    // The record can stay empty, because for this kind the conversion hands back the pointer
    // without needing a net.
    RationalBSplineSurfaceWithKnots *own = new_rational_b_spline_surface_with_knots();
    EntityRef *r236 = ref(kind::rational_b_spline_surface_with_knots, own);
    int ownership = -1;
    EXPECT_EQ(to_rational_bspline_surface(r236, &ownership), own);
    // The record still belongs to its reference, so it must not be released through the returned
    // pointer; releasing r236 at the end is its only release.
    EXPECT_EQ(ownership, 1);

    // A trimmed surface and a replica lead to their basis, bounds and transformation unused.
    BSplineSurfaceWithKnots *basis = knots_surface(1, 1, 2, 2, grid, {0, 4}, {2, 2}, {0, 1}, {2, 2});
    RectangularTrimmedSurface *trimmed = new_rectangular_trimmed_surface();
    trimmed->basis_surface = ref(kind::b_spline_surface_with_knots, basis);
    // The trim takes in u from 1 to 2 out of the basis range 0 to 4. The result below still has
    // the knots 0 and 4, which shows that the trim was not applied.
    trimmed->u1 = 1;
    trimmed->u2 = 2;
    SurfaceReplica *replica = new_surface_replica();
    replica->parent_surface = ref(kind::rectangular_trimmed_surface, trimmed);
    // The replica holds the trimmed surface, which holds the basis, so one release of this
    // reference at the end returns the whole chain.
    EntityRef *r250 = ref(kind::surface_replica, replica);
    RationalBSplineSurfaceWithKnots *out = to_rational_bspline_surface(r250, &ownership);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ownership, 0);
    EXPECT_THAT(u_knots_of(out), ElementsAre(0, 4));
    // Reads the basis net after the conversion, so it also shows that the source was left in
    // place.
    EXPECT_EQ(xyz_of(out->common.control_points[1][1]), xyz_of(basis->common.control_points[1][1]));
    release_rational_b_spline_surface_with_knots(out);

    Plane *plane = new_plane();
    EntityRef *r201 = ref(kind::plane, plane);
    // A plane without bounds gives no control net. The ownership was 0 from the call before, so
    // the -1 is written by this one.
    EXPECT_EQ(to_rational_bspline_surface(r201, &ownership), nullptr);
    EXPECT_EQ(ownership, -1);
    release_surface_entity(r201);
    release_surface_entity(r250);
    release_surface_entity(r236);
    EXPECT_TRUE(pool_is_whole());
}

// ---- patches ----

TEST_F(ConvertSurfaces, SplitPatchesShareTheirEdgeAndMeetWhereTheSurfaceDoes) {
    // The i * i term curves the surface and the mixed term twists it, for example (3, 2) gives z =
    // 9 - 3 = 6. A patch with misplaced or swapped rows would not match.
    auto f = [](int i, int j) { return Xyz{double(i), double(j), double(i * i) - 0.5 * j * i}; };
    // Seven points of degree 3 in u make (7 - 1) / 3 = 2 pieces, and four in v make one.
    BSplineSurface *s = implied_surface(3, 3, 7, 4, f);
    s->header.colour = 3;
    BSplineSurface **patches = nullptr;
    int pu = 0, pv = 0;
    // The return value is the total number of patches, here 2 * 1, while the two counts give the
    // grid.
    ASSERT_EQ(split_piecewise_bezier_surface(s, &patches, &pu, &pv), 2);
    EXPECT_EQ(pu, 2);
    EXPECT_EQ(pv, 1);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(patches[p]->header.colour, 3);
        EXPECT_EQ(patches[p]->common.u_count, 4);
        EXPECT_EQ(patches[p]->common.u_closed, 0);
        EXPECT_EQ(patches[p]->common.self_intersect, 0);
        // Patch p takes rows 3p to 3p + 3 of the full net. Row 3 is therefore used twice, as the
        // last row of patch 0 and the first row of patch 1, and this is what joins them without a
        // gap.
        for (int k = 0; k < 4; ++k)
            for (int l = 0; l < 4; ++l)
                EXPECT_EQ(xyz_of(patches[p]->common.control_points[k][l]), xyz_of(s->common.control_points[3 * p + k][l]));
    }
    // The whole surface at its interior knot u = 1 is where patch 0 ends and patch 1 starts.
    int ownership = -1;
    // From here the reference owns the surface, and the two below likewise own their patches.
    // Releases go through the references only.
    EntityRef *whole = ref(kind::piecewise_bezier_surface, s);
    RationalBSplineSurfaceWithKnots *w = to_rational_bspline_surface(whole, &ownership);
    EntityRef *first = ref(kind::bezier_surface, patches[0]), *second = ref(kind::bezier_surface, patches[1]);
    RationalBSplineSurfaceWithKnots *a = to_rational_bspline_surface(first, &ownership);
    RationalBSplineSurfaceWithKnots *b = to_rational_bspline_surface(second, &ownership);
    ASSERT_TRUE(w && a && b);
    // The whole surface has u knots 0, 1, 2, while each patch runs over its own 0 to 1. Patch 1 at
    // u = 0.5 is therefore the whole at u = 1.5.
    for (double v : {0.0, 0.3, 1.0}) {
        EXPECT_LT(distance(surface_point(w, 1.0, v), surface_point(a, 1.0, v)), 1e-12);
        EXPECT_LT(distance(surface_point(w, 1.0, v), surface_point(b, 0.0, v)), 1e-12);
        EXPECT_LT(distance(surface_point(w, 1.5, v), surface_point(b, 0.5, v)), 1e-12);
    }
    release_rational_b_spline_surface_with_knots(w);
    release_rational_b_spline_surface_with_knots(a);
    release_rational_b_spline_surface_with_knots(b);
    release_surface_entity(first);
    release_surface_entity(second);
    // Frees only the array of pointers; the patches themselves went with their references.
    pool_free(patches);
    release_surface_entity(whole);
    EXPECT_TRUE(pool_is_whole());
}

// ---- parametric spline surfaces ----

// A patch whose x, y, z blocks are given, row k multiplying v^k, column l u^l.
SplinePatch *spline_patch(const std::vector<std::vector<double>> (&blocks)[3], double u0, double u1, double v0, double v1) {
    // The three blocks may differ in size, so each coordinate can be given at its own degree. A
    // block must have at least one row, and its later rows must be at least as long as the first,
    // which sets the column count.
    SplinePatch *p = new_spline_patch();
    for (int d = 0; d < 3; ++d) {
        SplineCoefficients &c = p->coefficients[d];
        c.row_count = static_cast<int>(blocks[d].size());
        c.column_count = static_cast<int>(blocks[d][0].size());
        c.rows = geometry_array<double *>(c.row_count);
        for (int k = 0; k < c.row_count; ++k) {
            c.rows[k] = geometry_array<double>(c.column_count);
            for (int l = 0; l < c.column_count; ++l) c.rows[k][l] = blocks[d][k][l];
        }
    }
    // The polynomials are read relative to the start of these ranges, not in the global parameter.
    // A patch over u from 1 to 3 with x = u therefore stores x as 1 + s, the coefficients {1, 1}.
    p->u_start = u0;
    p->u_end = u1;
    p->v_start = v0;
    p->v_end = v1;
    return p;
}

// Lays out a flat list as a grid: patch (r, c) is element r * columns + c, with r counting along u
// and c along v. The list must hold rows * columns patches. The surface takes them over, and
// releasing it releases them.
ParametricSplineSurface *spline_surface(int rows, int columns, std::vector<SplinePatch *> patches) {
    ParametricSplineSurface *s = new_parametric_spline_surface();
    s->row_count = rows;
    s->column_count = columns;
    s->patches = geometry_array<SplinePatch **>(rows);
    for (int r = 0; r < rows; ++r) {
        s->patches[r] = geometry_array<SplinePatch *>(columns);
        for (int c = 0; c < columns; ++c) s->patches[r][c] = patches[r * columns + c];
    }
    return s;
}

// For a patch of degree 1 both ways the control points are the corners themselves, so the expected
// net follows from putting the ends of the ranges into the polynomials.
TEST_F(ConvertSurfaces, BilinearSplinePatchGivesItsCorners) {
    // x = u, y = v, z = u v over u in [0, 2], v in [0, 1].
    const std::vector<std::vector<double>> blocks[3] = {{{0, 1}, {0, 0}}, {{0, 0}, {1, 0}}, {{0, 0}, {0, 1}}};
    ParametricSplineSurface *spline = spline_surface(1, 1, {spline_patch(blocks, 0, 2, 0, 1)});
    // Two header numbers unlike those of a new record, so that the result shows whether the header
    // was carried over; the use count is expected to be copied too.
    spline->header.use_count = 2;
    spline->header.entity_number = 41;
    BSplineSurface *out = new_b_spline_surface();
    ASSERT_EQ(spline_surface_to_piecewise_bezier(spline, out), 1);
    EXPECT_EQ(out->common.u_degree, 1);
    EXPECT_EQ(out->common.v_degree, 1);
    ASSERT_EQ(out->common.u_count, 2);
    ASSERT_EQ(out->common.v_count, 2);
    EXPECT_EQ(out->header.use_count, 2);
    EXPECT_EQ(out->header.entity_number, 41);
    using A = std::array<double, 3>;
    EXPECT_EQ(xyz_of(out->common.control_points[0][0]), (A{0, 0, 0}));
    EXPECT_EQ(xyz_of(out->common.control_points[1][0]), (A{2, 0, 0}));
    EXPECT_EQ(xyz_of(out->common.control_points[0][1]), (A{0, 1, 0}));
    // The far corner is u = 2, v = 1, so z = 2 * 1 = 2. Treating u as running from 0 to 1 would
    // give 1 instead.
    EXPECT_EQ(xyz_of(out->common.control_points[1][1]), (A{2, 1, 2}));
}

TEST_F(ConvertSurfaces, SplinePatchGridBecomesOneBezierNetThroughThePolynomials) {
    // Two patches along u of degree 2 in u and 1 in v, continuous where they meet:
    // patch 0 over u in [0, 1]: z = u^2 + v; patch 1 over u in [1, 3], local s = u - 1:
    // z = 1 + v + 2 s + v s.  x = u, y = v (v in [0, 2]) for both.
    const std::vector<std::vector<double>> p0[3] = {{{0, 1, 0}}, {{0}, {1}}, {{0, 0, 1}, {1, 0, 0}}};
    // Smaller blocks than those of patch 0: z has two columns here against three there. The
    // conversion has to raise this patch to the common degree before both can share one net.
    const std::vector<std::vector<double>> p1[3] = {{{1, 1}}, {{0}, {1}}, {{1, 2}, {1, 1}}};
    ParametricSplineSurface *spline =
        spline_surface(2, 1, {spline_patch(p0, 0, 1, 0, 2), spline_patch(p1, 1, 3, 0, 2)});
    BSplineSurface *out = new_b_spline_surface();
    ASSERT_EQ(spline_surface_to_piecewise_bezier(spline, out), 1);
    ASSERT_EQ(out->common.u_degree, 2);
    // Two pieces of degree 2 need 2 * 2 + 1 = 5 rows, the middle row serving both patches. That
    // works only because the patches agree at u = 1, where both give z = 1 + v.
    ASSERT_EQ(out->common.u_count, 5);
    // Three points for a single patch in v mean degree 2 there as well, although the polynomials
    // are only linear in v.
    ASSERT_EQ(out->common.v_count, 3);
    int ownership = -1;
    // The Bezier net has no knots of its own. Wrapped as a piecewise Bezier surface, it can be
    // turned into the rational form and evaluated.
    EntityRef *r = ref(kind::piecewise_bezier_surface, out);
    RationalBSplineSurfaceWithKnots *w = to_rational_bspline_surface(r, &ownership);
    ASSERT_NE(w, nullptr);
    for (double a : {0.0, 0.25, 0.5, 1.0})
        for (double b : {0.0, 0.5, 1.0}) {
            // Each piece takes a unit of the new parameter, whatever its old range was. The v
            // range 0 to 2 is now 0 to 1, and patch 1, once 1 to 3 in u, lies between 1 and 2.
            double v = 2 * b;
            // Patch 0: u = a; patch 1: s = 2 a.
            std::array<double, 3> first = {a, v, a * a + v}, second = {1 + 2 * a, v, 1 + v + 4 * a + 2 * a * v};
            // For a = 0.5 and b = 0.5, v is 1. Patch 0 must give (0.5, 1, 1.25) and patch 1, with
            // s = 1, must give (2, 1, 5).
            EXPECT_LT(distance(surface_point(w, a, b), first), 1e-12) << a << " " << b;
            EXPECT_LT(distance(surface_point(w, 1 + a, b), second), 1e-12) << a << " " << b;
        }
    release_rational_b_spline_surface_with_knots(w);
    // Through the rational form directly, the spline is unchanged and the work is handed back.
    EntityRef *sr = ref(kind::parametric_spline_surface, spline);
    RationalBSplineSurfaceWithKnots *direct = to_rational_bspline_surface(sr, &ownership);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(ownership, 0);
    EXPECT_EQ(direct->common.u_count, 5);
    // This is the 2 of the term 2 s in patch 1. The conversion raises degrees and rescales ranges,
    // and must do so on its own copy of the coefficients.
    EXPECT_EQ(spline->patches[1][0]->coefficients[2].rows[0][1], 2);
    release_rational_b_spline_surface_with_knots(direct);
    release_surface_entity(sr);
    release_surface_entity(r);
    EXPECT_TRUE(pool_is_whole());
}

// ---- surfaces of revolution ----

Axis2Placement3d *placement(Xyz at, Xyz axis, Xyz ref_direction) {
    // Makes a placement that owns its point and both directions. The ratios are passed on as
    // given, so callers supply unit, perpendicular directions where the geometry depends on them.
    Axis2Placement3d *p = new_axis2_placement_3d();
    p->location = point(at.x, at.y, at.z);
    p->axis = direction(axis.x, axis.y, axis.z);
    p->ref_direction = direction(ref_direction.x, ref_direction.y, ref_direction.z);
    return p;
}

// The cast is unchecked, so the caller must first make sure that the reference is of kind circle.
const Circle *circle_of(const EntityRef *curve) { return static_cast<const Circle *>(curve->member); }
// Also unchecked: the circle's position must be a three-dimensional placement.
const Axis2Placement3d *position_of(const Circle *c) { return static_cast<const Axis2Placement3d *>(c->position->member); }

// The generatrix must start at one pole and end at the other, so that a turn about the axis covers
// the sphere once. The axis placement of the result borrows the sphere's point and direction.
TEST_F(ConvertSurfaces, SphereRevolvesAHalfCircleFromPoleToPole) {
    SphericalSurface *sphere = new_spherical_surface();
    sphere->position = placement({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    sphere->radius = 4;
    sphere->header.colour = 5;
    SurfaceOfRevolution *out = new_surface_of_revolution();
    ASSERT_EQ(sphere_to_revolution(sphere, out), 1);
    EXPECT_EQ(out->header.colour, 5);
    EXPECT_EQ(out->axis_position->axis, sphere->position->axis);  // shared, not copied
    EXPECT_EQ(out->axis_position->location, sphere->position->location);
    // The borrowing is not recorded in the use count. The result must therefore go back through
    // release_borrowed_revolution, which leaves the borrowed parts to the sphere.
    EXPECT_EQ(sphere->position->axis->header.use_count, 0);
    ASSERT_EQ(out->swept_curve->kind, kind::trimmed_curve);
    auto *half = static_cast<const TrimmedCurve *>(out->swept_curve->member);
    // The trims are given by parameter, in the first slot. The second slot keeps kind 0, for no
    // second form of the same trim.
    EXPECT_EQ(half->trim_1[0].kind, kind::TRIM_PARAMETER);
    EXPECT_EQ(half->trim_1[0].parameter, 0.0);
    EXPECT_DOUBLE_EQ(half->trim_2[0].parameter, PI);
    EXPECT_EQ(half->trim_1[1].kind, 0);
    EXPECT_EQ(half->master_representation, 1);
    // With radius 4 the half circle passes through z = 4, 0 and -4. Its distance from the axis is
    // the root of 16 - z * z, so 0, 4 and 0: on the axis at both poles and widest at the equator.
    for (auto [t, z] : {std::pair{0.0, 4.0}, {PI / 2, 0.0}, {PI, -4.0}}) {
        CartesianPoint p = {};
        // Evaluates the full circle under the trim, so t is the circle's own angle.
        evaluate_curve(half->basis_curve, t, &p);
        EXPECT_NEAR(p.coordinates[2], z, 1e-12);
        EXPECT_NEAR(std::hypot(p.coordinates[0], p.coordinates[1]), std::sqrt(16 - z * z), 1e-12);
    }
    release_borrowed_revolution(out);
    // The sphere still holds its position whole.
    EXPECT_EQ(sphere->position->axis->ratios[2], 1.0);
    // Released after the borrowed result. A whole pool afterwards shows that the shared point and
    // direction were returned by just one of the two.
    release_spherical_surface(sphere);
    EXPECT_TRUE(pool_is_whole());
}

// The placement lies away from the origin, so a generatrix that ignored the torus's location would
// show up. The centre is offset along axis cross reference direction, which is y here: 2 + 10 =
// 12.
TEST_F(ConvertSurfaces, TorusGeneratrixIsCentredAtTheMajorRadius) {
    ToroidalSurface *torus = new_toroidal_surface();
    torus->position = placement({1, 2, 3}, {0, 0, 1}, {1, 0, 0});
    torus->major_radius = 10;
    torus->minor_radius = 2;
    SurfaceOfRevolution *out = new_surface_of_revolution();
    ASSERT_EQ(torus_to_revolution(torus, out), 1);
    // Must stop the test on failure, because circle_of casts without a check.
    ASSERT_EQ(out->swept_curve->kind, kind::circle);
    const Circle *c = circle_of(out->swept_curve);
    EXPECT_EQ(c->radius, 2);
    const Axis2Placement3d *p = position_of(c);
    // Centre 10 from the z axis through (1, 2, 3), in the plane x = 1 that holds the axis.
    EXPECT_EQ(xyz_of(p->location), (std::array<double, 3>{1, 12, 3}));
    // The normal of the circle is x, so the circle lies in a plane containing the torus axis. Its
    // zero angle points along z, which puts its first point at (1, 12, 5).
    EXPECT_EQ(p->axis->ratios[0], 1.0);
    EXPECT_EQ(p->ref_direction->ratios[2], 1.0);
    release_borrowed_revolution(out);
    release_toroidal_surface(torus);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(ConvertSurfaces, ConeSweepsALineToTheApexAlongTheReferenceDirection) {
    ConicalSurface *cone = new_conical_surface();
    cone->position = placement({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    cone->radius = 2;
    cone->semi_angle = PI / 4;
    SurfaceOfRevolution *out = new_surface_of_revolution();
    ASSERT_EQ(cone_to_revolution(cone, out), 1);
    // The result borrows the cone's reference direction as its axis, by pointer, not the cone's
    // own axis.
    EXPECT_EQ(out->axis_position->axis, cone->position->ref_direction);
    auto *line = static_cast<const Line *>(out->swept_curve->member);
    // The line starts at the cone's radius, 2 from the axis, and reaches the apex after 2 / tan(45
    // degrees) = 2 along it.
    EXPECT_EQ(xyz_of(line->start_point), (std::array<double, 3>{0, 2, 0}));
    EXPECT_NEAR(line->end_point->coordinates[0], 2.0, 1e-12);
    // The direction goes from start to apex, by 2 along x and -2 along y, so its length is the
    // root of 8. The ratios hold these differences as they are, without scaling to unit length.
    EXPECT_NEAR(line->direction->magnitude, std::sqrt(8.0), 1e-12);
    EXPECT_NEAR(line->direction->orientation->ratios[1], -2.0, 1e-12);
    release_borrowed_revolution(out);

    cone->semi_angle = 0;  // no apex
    SurfaceOfRevolution *flat = new_surface_of_revolution();
    EXPECT_EQ(cone_to_revolution(cone, flat), 0);
    EXPECT_EQ(flat->swept_curve, nullptr);
    // A refused conversion hangs nothing on the record, so the bare record is all there is to
    // free. release_borrowed_revolution is for results that were filled.
    pool_free(flat);
    release_conical_surface(cone);
    EXPECT_TRUE(pool_is_whole());
}

// An axis is reversed only if none of its components is positive. (-0.6, 0, -0.8) has none and
// becomes (0.6, 0, 0.8); (0.6, -0.8, 0) has a positive x and stays as it is.
TEST_F(ConvertSurfaces, CylinderAxisIsTurnedRoundOnlyWhenItPointsAwayFromEveryPositiveHalfAxis) {
    struct Case {
        Xyz axis, expected;
    };
    const Case cases[] = {{{0, 0, -1}, {0, 0, 1}}, {{-0.6, 0, -0.8}, {0.6, 0, 0.8}}, {{0.6, -0.8, 0}, {0.6, -0.8, 0}}};
    // Ends of the generatrix, made once and used for each case. This works because the conversion
    // copies them and does not take them over.
    CartesianPoint *first = point(1, 0, 0), *last = point(1, 0, 5);
    for (const Case &k : cases) {
        CylindricalSurface *cylinder = new_cylindrical_surface();
        cylinder->position = placement({0, 0, 0}, k.axis, {1, 0, 0});
        cylinder->radius = 1;
        SurfaceOfRevolution *out = new_surface_of_revolution();
        ASSERT_EQ(cylinder_to_revolution(cylinder, first, last, out), 1);
        EXPECT_EQ(out->axis_position->axis, cylinder->position->axis);
        // Read from the cylinder, not from the result. The two share the direction record, so the
        // reversal is done in place and the input cylinder changes with it.
        const double *r = cylinder->position->axis->ratios;
        // Exact comparison is fine here: reversing only changes signs, and a negated zero still
        // compares equal to zero.
        EXPECT_EQ((std::array<double, 3>{r[0], r[1], r[2]}), (std::array<double, 3>{k.expected.x, k.expected.y, k.expected.z}));
        auto *line = static_cast<const Line *>(out->swept_curve->member);
        EXPECT_NE(line->start_point, first);
        EXPECT_EQ(xyz_of(line->end_point), xyz_of(last));
        release_borrowed_revolution(out);
        // The cylinder goes after the result that borrowed its axis.
        release_cylindrical_surface(cylinder);
    }
    release_cartesian_point(first);
    release_cartesian_point(last);
    EXPECT_TRUE(pool_is_whole());
}

// ---- boundaries ----

CompositeCurveSegment *segment_of(EntityRef *parent) {
    // The segment takes the given curve over, so a curve passed here is released with the segment.
    CompositeCurveSegment *s = new_composite_curve_segment();
    s->parent_curve = parent;
    return s;
}

// The extent is the start of segment 0 and the end of segment 1, or of segment 0 when it is the
// only one. Later segments do not count.
TEST_F(ConvertSurfaces, BoundaryExtentRunsFromTheFirstSegmentToTheSecond) {
    BoundaryCurve *b = new_boundary_curve();
    b->segments = geometry_array<CompositeCurveSegment *>(3);
    b->segments[0] = segment_of(line({0, 0, 0}, {1, 0, 0}));
    b->segments[1] = segment_of(line({1, 0, 0}, {1, 1, 0}));
    // Ends at a point that must not turn up in any result; with three segments the last point is
    // still (1, 1, 0).
    b->segments[2] = segment_of(line({1, 1, 0}, {9, 9, 9}));
    CartesianPoint first, last;
    // The array keeps its three segments throughout, and only the count is changed to pose the
    // different cases.
    b->segment_count = 1;
    boundary_extent(b, &first, &last);
    EXPECT_EQ(xyz_of(&last), (std::array<double, 3>{1, 0, 0}));
    b->segment_count = 3;
    boundary_extent(b, &first, &last);
    EXPECT_EQ(xyz_of(&first), (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(xyz_of(&last), (std::array<double, 3>{1, 1, 0}));
    b->segment_count = 0;
    // A leftover value that the call on an empty boundary must overwrite with zero, so callers do
    // not read stale points.
    first.coordinates[0] = 7;
    boundary_extent(b, &first, &last);
    EXPECT_EQ(first.coordinates[0], 0);
}

// Reads the first item without a check, so the reference must hold a pcurve whose representation
// has at least one item.
const EntityRef *pcurve_curve(const EntityRef *pcurve) {
    return static_cast<const Pcurve *>(pcurve->member)->reference_to_curve->items[0];
}

// Drops the third coordinate, which has no meaning for a point in the parameter plane.
std::array<double, 2> uv(const CartesianPoint *p) { return {p->coordinates[0], p->coordinates[1]}; }

TEST_F(ConvertSurfaces, NaturalBoundaryTracesTheDomainAndTheNetSidesTogether) {
    // A quadratic by linear patch over u in [0, 2], v in [1, 3]; then the same with its last
    // u row drawn together into one point, whose side is left out.
    for (bool collapsed : {false, true}) {
        SCOPED_TRACE(collapsed ? "collapsed side" : "four sides");
        // The collapsed net has each point with i = 2 at (5, 5, 5), so the side u = 2 has no
        // length in space although it still has one in the parameter plane.
        auto f = [&](int i, int j) { return collapsed && i == 2 ? Xyz{5, 5, 5} : Xyz{double(i), 2.0 * j, double(i * j)}; };
        BSplineSurfaceWithKnots *s = knots_surface(2, 1, 3, 2, f, {0, 2}, {3, 3}, {1, 3}, {2, 2});
        CompositeCurveList *nb = natural_boundary(s);
        ASSERT_NE(nb, nullptr);
        EXPECT_EQ(nb->tag, kind::boundary_curve);
        const BoundaryCurve *b = nb->boundary;
        // Side k runs from corner k to corner k + 1, and the first corner is repeated so that side
        // 3 closes the loop. Side 1 is the one at u = 2.
        const std::array<double, 2> corners[5] = {{0, 1}, {2, 1}, {2, 3}, {0, 3}, {0, 1}};
        int expected_sides[4] = {0, 1, 2, 3}, count = 4;
        // Sides 0, 2 and 3 remain. In space the loop still closes, as side 0 ends and side 2
        // starts at (5, 5, 5), but in the parameter plane a step from (2, 1) to (2, 3) is left.
        if (collapsed) {
            expected_sides[1] = 2;
            expected_sides[2] = 3;
            count = 3;
        }
        // Must hold before the loop, which indexes the segments by the expected count.
        ASSERT_EQ(b->segment_count, count);
        int ownership = -1;
        EntityRef *sr = ref(kind::b_spline_surface_with_knots, s);
        // Serves as the reference for the 3D curves. The knots are explicit, so the domain stays 0
        // to 2 by 1 to 3 and the corners can be used directly as parameters.
        RationalBSplineSurfaceWithKnots *w = to_rational_bspline_surface(sr, &ownership);
        for (int k = 0; k < count; ++k) {
            int side = expected_sides[k];
            const EntityRef *parent = b->segments[k]->parent_curve;
            ASSERT_EQ(parent->kind, kind::surface_curve);
            auto *sc = static_cast<const SurfaceCurve *>(parent->member);
            ASSERT_EQ(sc->associated_geometry_count, 1);
            const EntityRef *pc = pcurve_curve(sc->associated_geometry[0]);
            ASSERT_EQ(pc->kind, kind::piecewise_bezier_curve);
            auto *bezier = static_cast<const BSplineCurve *>(pc->member);
            EXPECT_EQ(bezier->common.degree, 1);
            EXPECT_EQ(uv(bezier->common.control_points[0]), corners[side]);
            EXPECT_EQ(uv(bezier->common.control_points[1]), corners[side + 1]);
            // The 3D curve runs with its pcurve: from the surface's point at the pcurve's start
            // to its point at the pcurve's end.
            ASSERT_EQ(sc->curve_3d->kind, kind::b_spline_curve_with_knots);
            CartesianPoint start, end;
            curve_start_point(sc->curve_3d, &start);
            curve_end_point(sc->curve_3d, &end);
            // Sides 2 and 3 run against the parameters, so their 3D curves must be reversed to
            // pass this and the next check.
            EXPECT_LT(distance(xyz_of(&start), surface_point(w, corners[side][0], corners[side][1])), 1e-12);
            EXPECT_LT(distance(xyz_of(&end), surface_point(w, corners[side + 1][0], corners[side + 1][1])), 1e-12);
            // And through the middle of the side.
            auto *c3 = static_cast<const BSplineCurveWithKnots *>(sc->curve_3d->member);
            // The ends alone would not tell a curved side from a straight one. The middle of the
            // curve's own knot range must meet the middle of the side, whichever way the side
            // runs.
            double t = 0.5 * (c3->knots[0] + c3->knots[c3->knot_count - 1]);
            CartesianPoint mid = {};
            evaluate_curve(sc->curve_3d, t, &mid);
            EXPECT_LT(distance(xyz_of(&mid), surface_point(w, 0.5 * (corners[side][0] + corners[side + 1][0]),
                                                           0.5 * (corners[side][1] + corners[side + 1][1]))),
                      1e-12);
        }
        release_rational_b_spline_surface_with_knots(w);
        release_composite_curve_list(nb);
        release_surface_entity(sr);
    }
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(ConvertSurfaces, UnitSquareBoundaryGoesRoundTheSquare) {
    CompositeCurveList *u = unit_square_boundary();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->tag, kind::boundary_curve);
    ASSERT_EQ(u->boundary->segment_count, 4);
    // This loop starts along v, the opposite way round from the natural boundary, which starts
    // along u.
    const std::array<double, 2> corners[5] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
        const EntityRef *parent = u->boundary->segments[k]->parent_curve;
        // The segments are bare pcurves, since no surface is given from which 3D curves could be
        // made.
        ASSERT_EQ(parent->kind, kind::pcurve);
        const EntityRef *c = pcurve_curve(parent);
        ASSERT_EQ(c->kind, kind::bezier_curve);
        auto *b = static_cast<const BSplineCurve *>(c->member);
        EXPECT_EQ(uv(b->common.control_points[0]), corners[k]);
        EXPECT_EQ(uv(b->common.control_points[1]), corners[k + 1]);
    }
    release_composite_curve_list(u);
    EXPECT_TRUE(pool_is_whole());
}

// A pcurve reference holding `curve` as its reference curve.
EntityRef *pcurve_with(EntityRef *curve) {
    Pcurve *p = new_pcurve();
    // The representation holds the curve as its only item, the one that pcurve_curve reads. The
    // pcurve takes the curve over.
    p->reference_to_curve = new_representation();
    p->reference_to_curve->item_count = 1;
    p->reference_to_curve->items = array_of<EntityRef *>({curve});
    return ref(kind::pcurve, p);
}

// A surface curve reference: its 3D curve and one pcurve.
EntityRef *surface_curve_with(EntityRef *curve_3d, EntityRef *parameter_curve) {
    // Both curves are taken over by the new record. The parameter curve is wrapped in a pcurve
    // first, so callers pass the plain curve.
    SurfaceCurve *sc = new_surface_curve();
    sc->curve_3d = curve_3d;
    sc->associated_geometry_count = 1;
    sc->associated_geometry = array_of<EntityRef *>({pcurve_with(parameter_curve)});
    return ref(kind::surface_curve, sc);
}

// Builds either form of boundary from the same curves. An outer one is tagged as a boundary curve
// and keeps its segments in a separate record; an inner one keeps them on the list itself and its
// tag as created.
CompositeCurveList *boundary_record(bool outer, std::initializer_list<EntityRef *> parents) {
    CompositeCurveList *list = new_composite_curve_list();
    int n = static_cast<int>(parents.size()), i = 0;
    // One array serves both forms, and whichever record receives it becomes its owner.
    CompositeCurveSegment **segments = geometry_array<CompositeCurveSegment *>(n);
    for (EntityRef *p : parents) segments[i++] = segment_of(p);
    if (outer) {
        list->tag = kind::boundary_curve;
        list->boundary = new_boundary_curve();
        list->boundary->segments = segments;
        list->boundary->segment_count = n;
    } else {
        list->segments = segments;
        list->segment_count = n;
    }
    return list;
}

// Takes over the basis and the boundaries. The basis may be null and the list may be empty; tests
// below use both.
CurveBoundedSurface *bounded(EntityRef *basis, std::initializer_list<CompositeCurveList *> boundaries) {
    CurveBoundedSurface *s = new_curve_bounded_surface();
    s->basis_surface = basis;
    s->boundary_count = static_cast<int>(boundaries.size());
    s->boundaries = array_of<CompositeCurveList *>(boundaries);
    return s;
}

TEST_F(ConvertSurfaces, BoundaryAsCompositeSharesTheCurvesOfTheChosenSpace) {
    EntityRef *side_3d = line({0, 0, 0}, {4, 0, 0});
    EntityRef *side_uv = line({0, 0, 0}, {1, 0, 0});
    EntityRef *back_uv = line({1, 0, 0}, {0, 0, 0});
    // One side has both a 3D and a parameter curve, the other a parameter curve only. The boundary
    // is therefore complete in parameter space but not in model space.
    CompositeCurveList *outer = boundary_record(true, {surface_curve_with(side_3d, side_uv), pcurve_with(back_uv)});
    // An inner boundary held by reference: a kind-120 record around a composite curve.
    CompositeCurve *loop = composite({line({0.2, 0.2, 0}, {0.4, 0.2, 0})});
    CompositeCurveList *hole = boundary_record(false, {pcurve_with(ref(kind::curve, ref(kind::composite_curve, loop)))});
    // The hole is stored before the outer boundary on purpose. Index 0 below must still find the
    // outer one, by its form and not by its place, with the inner ones counted from 1.
    CurveBoundedSurface *s = bounded(ref(kind::plane, new_plane()), {hole, outer});
    EXPECT_EQ(inner_boundary_count(s), 1);

    CompositeCurve *uvs = boundary_as_composite(s, 0, BOUNDARY_PARAMETER_SPACE);
    ASSERT_NE(uvs, nullptr);
    // In this mode the segments have references of their own, but these lead to the curves of the
    // surface. The next checks show it: the same member under a different reference.
    EXPECT_EQ(uvs->ownership_mode, SEGMENTS_SHARE_PARENTS);
    ASSERT_EQ(uvs->segment_count, 2);
    EXPECT_EQ(uvs->segments[0]->parent_curve->member, side_uv->member);
    EXPECT_NE(uvs->segments[0]->parent_curve, side_uv);
    EXPECT_EQ(uvs->segments[1]->parent_curve->member, back_uv->member);
    // Sharing leaves the curve's use count at 0, so only the ownership mode tells the release to
    // spare the curves.
    EXPECT_EQ(static_cast<Line *>(side_uv->member)->header.use_count, 0);
    // In model space the bare pcurve has no 3D curve.
    EXPECT_EQ(boundary_as_composite(s, 0, BOUNDARY_MODEL_SPACE), nullptr);
    // The single composite of the hole comes back itself.
    CompositeCurve *inner = boundary_as_composite(s, 1, BOUNDARY_PARAMETER_SPACE);
    EXPECT_EQ(inner, loop);
    // Nothing was built here; the surface's own composite was returned and its use count raised.
    // The caller still releases it once, which balances the count and leaves it to the surface.
    EXPECT_EQ(loop->header.use_count, 1);
    EXPECT_EQ(boundary_as_composite(s, 2, BOUNDARY_PARAMETER_SPACE), nullptr);

    // Released before the surface, because its segments lead to curves that the surface owns.
    release_composite_curve(uvs);
    release_composite_curve(inner);
    release_curve_bounded_surface(s);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(ConvertSurfaces, CurvesHeldByReferenceAreBorrowedAndModelSpaceGivesThe3dCurves) {
    EntityRef *a_3d = line({0, 0, 0}, {4, 0, 0}), *b_3d = line({4, 0, 0}, {0, 0, 0});
    EntityRef *a_uv = line({0, 0, 0}, {1, 0, 0}), *b_uv = line({1, 0, 0}, {0, 0, 0});
    // The parameter curves sit behind a further reference of kind curve here, while the 3D curves
    // are held directly. That difference decides the ownership mode in the two calls below.
    CompositeCurveList *outer = boundary_record(true, {surface_curve_with(a_3d, ref(kind::curve, a_uv)),
                                                       surface_curve_with(b_3d, ref(kind::curve, b_uv))});
    CurveBoundedSurface *s = bounded(nullptr, {outer});
    EXPECT_EQ(inner_boundary_count(s), 0);
    CompositeCurve *uvs = boundary_as_composite(s, 0, BOUNDARY_PARAMETER_SPACE);
    ASSERT_NE(uvs, nullptr);
    // The segments point at the very references inside the boundary, not at new ones, so releasing
    // this composite must leave the references as well as the curves.
    EXPECT_EQ(uvs->ownership_mode, SEGMENTS_BORROW_PARENTS);
    EXPECT_EQ(uvs->segments[0]->parent_curve, a_uv);
    EXPECT_EQ(uvs->segments[1]->parent_curve, b_uv);
    CompositeCurve *model = boundary_as_composite(s, 0, BOUNDARY_MODEL_SPACE);
    ASSERT_NE(model, nullptr);
    // The 3D curves had no such inner reference, so new ones were made, as for the directly held
    // curves in the test before.
    EXPECT_EQ(model->ownership_mode, SEGMENTS_SHARE_PARENTS);
    EXPECT_EQ(model->segments[0]->parent_curve->member, a_3d->member);
    EXPECT_EQ(model->segments[1]->parent_curve->member, b_3d->member);
    release_composite_curve(uvs);
    release_composite_curve(model);
    release_curve_bounded_surface(s);
    CurveBoundedSurface *none = bounded(nullptr, {});
    // With no boundary at all the count is -1, which sets this apart from an outer boundary
    // without holes, where it is 0.
    EXPECT_EQ(inner_boundary_count(none), -1);
    EXPECT_EQ(boundary_as_composite(none, 0, BOUNDARY_PARAMETER_SPACE), nullptr);
    release_curve_bounded_surface(none);
    EXPECT_TRUE(pool_is_whole());
}

// ---- bounded planes ----

TEST_F(ConvertSurfaces, BoundedPlaneBecomesABilinearPatchOverItsBoundaries) {
    Plane *plane = new_plane();
    plane->header.colour = 9;
    // The turned reference direction and the raised origin make sure that the corners are mapped
    // through the placement and not just copied from the parameters.
    plane->position = placement({0, 0, 5}, {0, 0, 1}, {0, 1, 0});  // x along world y
    // The outer boundary: the rectangle (2, 1) - (6, 3) in parameter space, as a polyline and
    // a degree-1 B-spline; a hole inside it.
    EntityRef *outer_a = polyline({{2, 1, 0}, {6, 1, 0}, {6, 3, 0}});
    // Three points of degree 1 with five knots in all. It brings the boundary back from (6, 3) to
    // (2, 1), closing the rectangle.
    EntityRef *outer_b = bspline_with_knots(1, {{6, 3, 0}, {2, 3, 0}, {2, 1, 0}}, {0, 1, 2}, {2, 1, 2});
    EntityRef *hole = line({3, 2, 0}, {4, 2, 0});
    CurveBoundedSurface *s = bounded(ref(kind::plane, plane), {boundary_record(true, {pcurve_with(outer_a), pcurve_with(outer_b)}),
                                                              boundary_record(false, {pcurve_with(hole)})});
    // The patch covers the extent of the boundaries, x from 2 to 6 and y from 1 to 3, and replaces
    // the plane in the surface. The boundary curves are rewritten in place to match.
    ASSERT_EQ(plane_to_patch(s), 1);
    ASSERT_EQ(s->basis_surface->kind, kind::quasi_uniform_surface);
    auto *patch = static_cast<const BSplineSurface *>(s->basis_surface->member);
    EXPECT_EQ(patch->header.colour, 9);
    EXPECT_EQ(patch->common.u_degree, 1);
    EXPECT_EQ(patch->common.u_closed, 0);
    using A = std::array<double, 3>;
    // Parameter (x, y) lands at x along world y, y along world -x (z x x), on z = 5.
    EXPECT_LT(distance(xyz_of(patch->common.control_points[0][0]), A{-1, 2, 5}), 1e-9);
    // Parameter (6, 1): 6 along world y and 1 along world -x, at height 5.
    EXPECT_LT(distance(xyz_of(patch->common.control_points[1][0]), A{-1, 6, 5}), 1e-9);
    EXPECT_LT(distance(xyz_of(patch->common.control_points[0][1]), A{-3, 2, 5}), 1e-9);
    EXPECT_LT(distance(xyz_of(patch->common.control_points[1][1]), A{-3, 6, 5}), 1e-9);
    // The boundary curves now lie in the unit square.
    auto *pl = static_cast<const Polyline *>(outer_a->member);
    // Each point is moved by the lower corner and divided by the extent: (6, 1) becomes ((6 - 2) /
    // 4, (1 - 1) / 2) = (1, 0).
    EXPECT_LT(distance(xyz_of(pl->points[1]), A{1, 0, 0}), 1e-9);
    auto *bs = static_cast<const BSplineCurveWithKnots *>(outer_b->member);
    EXPECT_LT(distance(xyz_of(bs->common.control_points[0]), A{1, 1, 0}), 1e-9);
    auto *h = static_cast<const Line *>(hole->member);
    // The hole is scaled by the extent of the outer boundary, not its own: (3, 2) becomes (1 / 4,
    // 1 / 2).
    EXPECT_LT(distance(xyz_of(h->start_point), A{0.25, 0.5, 0}), 1e-9);
    // The line record keeps its direction apart from its points, so that must be rescaled too: a
    // length of 1 along x becomes 1 / 4.
    EXPECT_DOUBLE_EQ(h->direction->magnitude, 0.25);
    release_curve_bounded_surface(s);
    EXPECT_TRUE(pool_is_whole());
}

// The boundary has a width of 5 but no height, so scaling to the unit square would divide by zero.
TEST_F(ConvertSurfaces, PlaneWithBoundariesSpanningNoAreaStaysAPlane) {
    Plane *plane = new_plane();
    EntityRef *flat = line({0, 1, 0}, {5, 1, 0});
    CurveBoundedSurface *s = bounded(ref(kind::plane, plane), {boundary_record(true, {pcurve_with(flat)})});
    EXPECT_EQ(plane_to_patch(s), 0);
    EXPECT_EQ(s->basis_surface->member, plane);
    // The refusal comes before any curve is touched, so the end is still at 5 and not scaled to 1.
    EXPECT_EQ(static_cast<const Line *>(flat->member)->end_point->coordinates[0], 5);
    release_curve_bounded_surface(s);
    EXPECT_TRUE(pool_is_whole());
}

// ---- exhaustion ----

TEST_F(ConvertSurfaces, AConversionThatRunsOutOfPoolKeepsNothing) {
    // Inputs made once; each conversion is run with the n-th allocation failing until it
    // succeeds, and every failed run must hand back all it took.
    BSplineSurfaceWithKnots *knotted = knots_surface(2, 1, 3, 2, grid, {0, 2}, {3, 3}, {1, 3}, {2, 2});
    BSplineSurface *pieces = implied_surface(3, 3, 7, 4, grid);
    EntityRef *rational = ref(kind::rational_b_spline_surface, quarter_cylinder());
    SurfaceOfLinearExtrusion *e = new_surface_of_linear_extrusion();
    e->swept_curve = line({0, 0, 0}, {1, 0, 0});
    e->extrusion_axis = new_vector();
    e->extrusion_axis->orientation = direction(0, 0, 1);
    EntityRef *extrusion = ref(kind::surface_of_linear_extrusion, e);
    const std::vector<std::vector<double>> blocks[3] = {{{0, 1, 0}}, {{0}, {1}}, {{0, 0, 1}, {1, 0, 0}}};
    EntityRef *spline = ref(kind::parametric_spline_surface, spline_surface(1, 2, {spline_patch(blocks, 0, 1, 0, 1),
                                                                                 spline_patch(blocks, 0, 1, 1, 2)}));
    SphericalSurface *sphere = new_spherical_surface();
    sphere->position = placement({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    // The parameter curves are held directly, so the composite needs new references of its own,
    // which gives this case more allocations that can fail.
    CurveBoundedSurface *bounded_surface = bounded(
        nullptr, {boundary_record(true, {surface_curve_with(line({0, 0, 0}, {1, 0, 0}), line({0, 0, 0}, {1, 0, 0})),
                                         pcurve_with(line({1, 0, 0}, {0, 0, 0}))})});

    struct Case {
        const char *what;
        std::function<bool()> run;  // true when it succeeded (its result then released)
    };
    // Releases the result before testing it, so the release has to accept null. It suits only
    // kinds that give a new record: for one that returns its own, the input would be freed.
    auto rational_of = [](const EntityRef *r) {
        int ownership = -1;
        RationalBSplineSurfaceWithKnots *out = to_rational_bspline_surface(r, &ownership);
        release_rational_b_spline_surface_with_knots(out);
        return out != nullptr;
    };
    const Case cases[] = {
        {"rational form of a rational surface", [&] { return rational_of(rational); }},
        {"rational form of an extrusion", [&] { return rational_of(extrusion); }},
        {"rational form of a spline surface", [&] { return rational_of(spline); }},
        {"explicit knots", [&] {
             BSplineSurfaceWithKnots *out = new_b_spline_surface_with_knots();
             // The target itself may be the allocation that failed, hence the test of out before
             // the call. The release after it runs on success and failure alike.
             bool done = out && piecewise_bezier_surface_to_knots(pieces, out);
             release_b_spline_surface_with_knots(out);
             return done;
         }},
        {"split into patches", [&] {
             BSplineSurface **patches = nullptr;
             // On failure the count is expected not to be positive, so the loop does nothing, and
             // the array pointer keeps its null start unless the call sets it.
             int pu, pv, n = split_piecewise_bezier_surface(pieces, &patches, &pu, &pv);
             for (int k = 0; k < n; ++k) release_b_spline_surface(patches[k]);
             pool_free(patches);
             return n > 0;
         }},
        {"sphere as revolution", [&] {
             SurfaceOfRevolution *out = new_surface_of_revolution();
             bool done = out && sphere_to_revolution(sphere, out);
             // The two ways of release differ for the reason shown in the cone test: a failed
             // conversion leaves a bare record, or null if even that was not made.
             if (done) release_borrowed_revolution(out);
             else pool_free(out);
             return done;
         }},
        {"natural boundary", [&] {
             CompositeCurveList *b = natural_boundary(knotted);
             release_composite_curve_list(b);
             return b != nullptr;
         }},
        {"unit square", [&] {
             CompositeCurveList *b = unit_square_boundary();
             release_composite_curve_list(b);
             return b != nullptr;
         }},
        {"boundary as composite", [&] {
             CompositeCurve *c = boundary_as_composite(bounded_surface, 0, BOUNDARY_PARAMETER_SPACE);
             release_composite_curve(c);
             return c != nullptr;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, after all inputs exist, so the figure covers just what the run
        // itself takes and returns.
        std::size_t before = pool_stats().free_units;
        bool done = false;
        int n = 0;
        // The step is taken once more after success, so n ends as the number of runs: a first
        // success with n = 3 leaves 4. The limit of 400 keeps a conversion that cannot succeed
        // from looping for ever.
        for (; n < 400 && !done; ++n) {
            geometry_fail_allocation_after(n);
            done = c.run();
            // Switched off before the check below, which may leave the test, so that no failure
            // stays set for later allocations.
            geometry_fail_allocation_after(-1);
            // Holds for the successful run as well, since each run releases its own result.
            ASSERT_EQ(pool_stats().free_units, before) << "after failing allocation " << n;
        }
        // False if the limit was reached without a success.
        EXPECT_TRUE(done);
        EXPECT_GT(n, 1);  // the conversion allocates, so early failures were met
    }
    for (EntityRef *r : {rational, extrusion, spline}) release_surface_entity(r);
    release_b_spline_surface_with_knots(knotted);
    release_b_spline_surface(pieces);
    release_spherical_surface(sphere);
    release_curve_bounded_surface(bounded_surface);
    EXPECT_TRUE(pool_is_whole());
}

}  // namespace
