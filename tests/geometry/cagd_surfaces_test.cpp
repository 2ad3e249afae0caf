// Surface paths through the curve and surface library: records to library surfaces and back,
// clamping to the parametric domain, offset surface approximation.
#include "geometry/cagd_surfaces.h"
#include "geometry/convert_surfaces.h"
#include "surface_fixture.h"

#include <gmock/gmock.h>

#include <limits>

using namespace surface_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class CagdSurfaces : public SurfaceTest {};

// A bumpy bicubic over a 5 x 4 net.
Xyz bump(int i, int j) { return {double(i), double(j), 0.3 * ((i * 7 + j * 3) % 5) - 0.4}; }

// Uniform knots in both directions: the domain is the middle span only, the ends unclamped.
BSplineSurfaceWithKnots *unclamped_bicubic() {
    return knots_surface(3, 3, 5, 4, bump, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 1, 1, 1, 1, 1, 1, 1},
                         {0, 1, 2, 3, 4, 5, 6, 7}, {1, 1, 1, 1, 1, 1, 1, 1});
}

TEST_F(CagdSurfaces, LibrarySurfaceRoundTripKeepsKnotsWeightsAndPoints) {
    RationalBSplineSurfaceWithKnots *s = new_rational_b_spline_surface_with_knots();
    fill_common(s->common, 2, 1, 4, 3, bump);
    s->u_knot_count = 3;
    s->u_knots = array_of<double>({0, 0.5, 2});
    s->u_multiplicities = array_of<int>({3, 1, 3});
    s->v_knot_count = 3;
    s->v_knots = array_of<double>({-1, 0, 1});
    s->v_multiplicities = array_of<int>({2, 1, 2});
    s->weights = geometry_array<double *>(4);
    for (int i = 0; i < 4; ++i) {
        s->weights[i] = geometry_array<double>(3);
        for (int j = 0; j < 3; ++j) s->weights[i][j] = 1.0 + 0.1 * i + 0.01 * j;
    }
    CagdSurface *library = to_irit_surface(s);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->point_type, CAGD_POINT_P3);
    EXPECT_EQ(library->u_order, 3);
    EXPECT_EQ(library->v_length, 3);
    EXPECT_THAT(std::vector<double>(library->u_knots, library->u_knots + 7), ElementsAre(0, 0, 0, 0.5, 2, 2, 2));
    // u varies fastest: entry v * u_length + u.
    EXPECT_EQ(library->coords[0][1 * 4 + 2], s->common.control_points[2][1]->coordinates[0]);
    EXPECT_EQ(library->weights[2 * 4 + 3], s->weights[3][2]);

    RationalBSplineSurfaceWithKnots *back = new_rational_b_spline_surface_with_knots();
    ASSERT_EQ(from_irit_surface(library, back), 1);
    cagd_free_surface(library);
    EXPECT_EQ(back->common.u_degree, 2);
    EXPECT_EQ(back->common.v_degree, 1);
    EXPECT_EQ(u_knots_of(back), u_knots_of(s));
    EXPECT_EQ(u_mults_of(back), u_mults_of(s));
    EXPECT_EQ(v_knots_of(back), v_knots_of(s));
    EXPECT_EQ(v_mults_of(back), v_mults_of(s));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(back->weights[i][j], s->weights[i][j]);
            EXPECT_EQ(xyz_of(back->common.control_points[i][j]), xyz_of(s->common.control_points[i][j]));
        }
    release_rational_b_spline_surface_with_knots(back);
    release_rational_b_spline_surface_with_knots(s);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(CagdSurfaces, KnotsThatDoNotAddUpAreRefusedWithALine) {
    RationalBSplineSurfaceWithKnots *s = new_rational_b_spline_surface_with_knots();
    fill_common(s->common, 1, 1, 2, 2, bump);
    s->u_knot_count = s->v_knot_count = 2;
    s->u_knots = array_of<double>({0, 1});
    s->v_knots = array_of<double>({0, 1});
    s->u_multiplicities = array_of<int>({2, 2});
    s->v_multiplicities = array_of<int>({2, 3});
    EXPECT_EQ(to_irit_surface(s), nullptr);
    EXPECT_THAT(take_log(), HasSubstr("> to_irit_surface : noeuds incoherents"));
}

TEST_F(CagdSurfaces, NeedsClampFollowsTrimmedSurfacesAndReplicas) {
    auto trimmed = [](EntityRef *basis) {
        RectangularTrimmedSurface *t = new_rectangular_trimmed_surface();
        t->basis_surface = basis;
        return ref(kind::rectangular_trimmed_surface, t);
    };
    auto replica = [](EntityRef *parent) {
        SurfaceReplica *r = new_surface_replica();
        r->parent_surface = parent;
        return ref(kind::surface_replica, r);
    };
    auto with_knots = [] { return ref(kind::b_spline_surface_with_knots, new_b_spline_surface_with_knots()); };
    struct Case {
        const char *what;
        EntityRef *surface;
        int expected;
    };
    const Case cases[] = {
        {"231", with_knots(), 1},
        {"236", ref(kind::rational_b_spline_surface_with_knots, new_rational_b_spline_surface_with_knots()), 1},
        {"221 over 231", trimmed(with_knots()), 1},
        {"250 over 221 over 231", replica(trimmed(with_knots())), 1},
        {"232", ref(kind::quasi_uniform_surface, new_b_spline_surface()), 0},
        {"221 over a plane", trimmed(ref(kind::plane, new_plane())), 0},
        {"221 without basis", trimmed(nullptr), 0},
    };
    for (const Case &c : cases) EXPECT_EQ(surface_needs_clamp(c.surface), c.expected) << c.what;
    for (const Case &c : cases) release_surface_entity(c.surface);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(CagdSurfaces, ClampedSurfaceKeepsItsPointsWithClampedEndKnots) {
    BSplineSurfaceWithKnots *source = unclamped_bicubic();
    source->header.colour = 6;
    source->common.surface_form = 3;
    source->common.u_closed = 0;
    EntityRef *surface = ref(kind::b_spline_surface_with_knots, source);
    int ownership = -1;
    RationalBSplineSurfaceWithKnots *before = to_rational_bspline_surface(surface, &ownership);
    ASSERT_NE(before, nullptr);

    ASSERT_EQ(clamp_surface_with_irit(surface), 0);
    ASSERT_EQ(surface->kind, kind::rational_b_spline_surface_with_knots);
    auto *after = static_cast<const RationalBSplineSurfaceWithKnots *>(surface->member);
    EXPECT_EQ(after->header.colour, 6);
    EXPECT_EQ(after->common.surface_form, 3);
    EXPECT_EQ(after->common.u_closed, 0);
    EXPECT_EQ(after->u_multiplicities[0], 4);
    EXPECT_EQ(after->u_multiplicities[after->u_knot_count - 1], 4);
    EXPECT_EQ(after->v_multiplicities[0], 4);
    EXPECT_EQ(after->v_multiplicities[after->v_knot_count - 1], 4);
    // Domain u in [3, 5], v in [3, 4].
    EXPECT_DOUBLE_EQ(after->u_knots[0], 3);
    EXPECT_DOUBLE_EQ(after->u_knots[after->u_knot_count - 1], 5);
    EXPECT_DOUBLE_EQ(after->v_knots[after->v_knot_count - 1], 4);
    for (double u : {3.0, 3.3, 4.0, 4.75, 5.0})
        for (double v : {3.0, 3.5, 4.0})
            EXPECT_LT(distance(surface_point(after, u, v), surface_point(before, u, v)), 1e-9) << u << " " << v;
    release_rational_b_spline_surface_with_knots(before);
    release_surface_entity(surface);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(CagdSurfaces, TrimmedSurfaceIsReplacedWholeByItsClampedBasis) {
    RectangularTrimmedSurface *trimmed = new_rectangular_trimmed_surface();
    trimmed->header.level = 12;
    trimmed->basis_surface = ref(kind::b_spline_surface_with_knots, unclamped_bicubic());
    trimmed->u1 = 3.5;
    trimmed->u2 = 4.0;
    EntityRef *surface = ref(kind::rectangular_trimmed_surface, trimmed);
    ASSERT_EQ(clamp_surface_with_irit(surface), 0);
    ASSERT_EQ(surface->kind, kind::rational_b_spline_surface_with_knots);
    auto *after = static_cast<const RationalBSplineSurfaceWithKnots *>(surface->member);
    EXPECT_EQ(after->header.level, 12);
    // The bounds are not used: the whole domain of the basis is kept.
    EXPECT_DOUBLE_EQ(after->u_knots[0], 3);
    EXPECT_DOUBLE_EQ(after->u_knots[after->u_knot_count - 1], 5);
    release_surface_entity(surface);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(CagdSurfaces, ReplicaKeepsItsTransformationAndHasItsParentClamped) {
    SurfaceReplica *replica = new_surface_replica();
    replica->parent_surface = ref(kind::b_spline_surface_with_knots, unclamped_bicubic());
    replica->transformation = new_transformation_3d();
    EntityRef *surface = ref(kind::surface_replica, replica);
    ASSERT_EQ(clamp_surface_with_irit(surface), 0);
    EXPECT_EQ(surface->kind, kind::surface_replica);
    EXPECT_EQ(replica->parent_surface->kind, kind::rational_b_spline_surface_with_knots);
    EXPECT_NE(replica->transformation, nullptr);
    release_surface_entity(surface);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(CagdSurfaces, ClampFailuresLeaveTheSurfaceAsItWas) {
    // Not a kind for the library path: 0, nothing changed.
    BSplineSurface *quasi = implied_surface(1, 1, 2, 2, bump);
    EntityRef *q = ref(kind::quasi_uniform_surface, quasi);
    EXPECT_EQ(clamp_surface_with_irit(q), 0);
    EXPECT_EQ(q->member, quasi);
    // Knots that do not fit the net cannot be converted: 0, nothing changed.
    BSplineSurfaceWithKnots *broken = unclamped_bicubic();
    broken->u_multiplicities[0] = 3;
    EntityRef *b = ref(kind::b_spline_surface_with_knots, broken);
    EXPECT_EQ(clamp_surface_with_irit(b), 0);
    EXPECT_EQ(b->member, broken);
    // A coordinate the library cannot use: -2, the reason in the log.
    BSplineSurfaceWithKnots *bad = unclamped_bicubic();
    bad->common.control_points[2][2]->coordinates[1] = std::numeric_limits<double>::quiet_NaN();
    EntityRef *n = ref(kind::b_spline_surface_with_knots, bad);
    EXPECT_EQ(clamp_surface_with_irit(n), -2);
    EXPECT_EQ(n->kind, kind::b_spline_surface_with_knots);
    EXPECT_EQ(n->member, bad);
    EXPECT_THAT(take_log(), HasSubstr("> clamp_surface_with_irit : "));
    // A degree the library does not take: refused when cut, -2.
    BSplineSurfaceWithKnots *high = knots_surface(40, 1, 41, 2, bump, {0, 1}, {41, 41}, {0, 1}, {2, 2});
    EntityRef *h = ref(kind::b_spline_surface_with_knots, high);
    EXPECT_EQ(clamp_surface_with_irit(h), -2);
    EXPECT_EQ(h->member, high);
    for (EntityRef *r : {q, b, n, h}) release_surface_entity(r);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(CagdSurfaces, OffsetOfAPlaneIsAPlaneAtTheDistance) {
    // The plane z = 1 over [0, 4] x [0, 2]; its normal (u derivative x v derivative) is +z.
    BSplineSurfaceWithKnots *basis = knots_surface(1, 1, 2, 2, [](int i, int j) { return Xyz{4.0 * i, 2.0 * j, 1.0}; },
                                                   {0, 1}, {2, 2}, {0, 1}, {2, 2});
    OffsetSurface *offset = new_offset_surface();
    offset->header.colour = 2;
    offset->basis_surface = ref(kind::b_spline_surface_with_knots, basis);
    offset->distance = 0.5;
    EntityRef *out = new_entity_ref();
    ASSERT_EQ(offset_surface_with_irit(offset, out), 0);
    ASSERT_EQ(out->kind, kind::rational_b_spline_surface_with_knots);
    auto *moved = static_cast<const RationalBSplineSurfaceWithKnots *>(out->member);
    EXPECT_EQ(moved->header.colour, 2);
    double u0 = moved->u_knots[0], u1 = moved->u_knots[moved->u_knot_count - 1];
    double v0 = moved->v_knots[0], v1 = moved->v_knots[moved->v_knot_count - 1];
    for (double a : {0.0, 0.25, 0.5, 1.0})
        for (double b : {0.0, 0.6, 1.0}) {
            std::array<double, 3> p = surface_point(moved, u0 + a * (u1 - u0), v0 + b * (v1 - v0));
            // On the side of the 140 the record gives without the option: +z by the distance.
            EXPECT_NEAR(p[2], 1.5, 1e-6);
            EXPECT_NEAR(p[0], 4.0 * a, 1e-6);
            EXPECT_NEAR(p[1], 2.0 * b, 1e-6);
        }
    // The offset surface itself is not changed.
    EXPECT_EQ(offset->basis_surface->member, basis);
    release_surface_entity(out);
    release_offset_surface(offset);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(CagdSurfaces, OffsetFailuresLeaveTheOutputEmpty) {
    struct Case {
        const char *what;
        EntityRef *basis;
        int expected;
    };
    BSplineSurfaceWithKnots *bad = unclamped_bicubic();
    bad->common.control_points[0][0]->coordinates[0] = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"a basis with no rational form", ref(kind::plane, new_plane()), -1},
        {"no basis", nullptr, -1},
        {"a basis the library cannot use", ref(kind::b_spline_surface_with_knots, bad), -3},
    };
    for (const Case &c : cases) {
        OffsetSurface *offset = new_offset_surface();
        offset->basis_surface = c.basis;
        offset->distance = 1;
        EntityRef *out = new_entity_ref();
        EXPECT_EQ(offset_surface_with_irit(offset, out), c.expected) << c.what;
        EXPECT_EQ(out->kind, 0) << c.what;
        EXPECT_EQ(out->member, nullptr);
        release_offset_surface(offset);
        release_surface_entity(out);
    }
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(CagdSurfaces, AClampThatRunsOutOfPoolLeavesTheSurfaceAndKeepsNothing) {
    BSplineSurfaceWithKnots *source = unclamped_bicubic();
    EntityRef *surface = ref(kind::b_spline_surface_with_knots, source);
    std::size_t before = pool_stats().free_units;
    int n = 0;
    for (; n < 400 && surface->member == source; ++n) {
        geometry_fail_allocation_after(n);
        int code = clamp_surface_with_irit(surface);
        geometry_fail_allocation_after(-1);
        if (surface->member != source) {
            EXPECT_EQ(code, 0);
            break;
        }
        EXPECT_EQ(surface->kind, kind::b_spline_surface_with_knots);
        ASSERT_EQ(pool_stats().free_units, before) << "after failing allocation " << n;
    }
    EXPECT_GT(n, 1);
    EXPECT_EQ(surface->kind, kind::rational_b_spline_surface_with_knots);
    release_surface_entity(surface);
    EXPECT_TRUE(pool_is_whole());
}

}  // namespace
