// The curve paths through the curve and surface library: record conversions, clamping to the
// parametric domain, and cubic Bezier pieces.
#include "convert_fixture.h"

#include "geometry/cagd_curves.h"

#include <cstring>
#include <memory>

namespace convert_test {
namespace {

// Lets a unique_ptr hand its curve to cagd_free_curve_list, so that a failed ASSERT, which returns
// from the test at once, still releases the library's curve.
struct LibraryCurves {
    void operator()(CagdCurve *c) const { cagd_free_curve_list(c); }
};
using Library = std::unique_ptr<CagdCurve, LibraryCurves>;

// A cubic Bezier piece of the 121-123 layout, read back through the rational form.
CartesianPoint piece_at(BSplineCurve *piece, double s) {
    // Wrapping the piece in a kind with explicit knots lets at() evaluate it. The tests pass s
    // from 0 to 1, which covers the whole of one piece.
    EntityRef *r = ref(kind::rational_b_spline_curve_with_knots, bezier_to_rational(piece));
    return at(r, s);
}

TEST_F(ConvertTest, LibraryCurveRoundTrip) {
    // Nine knots serve five points of degree 3 (4 + 1 + 4 = 5 + 3 + 1). The uneven weights and
    // coordinates make a swapped axis or a dropped weight show up.
    EntityRef *curve = rational_with_knots(3, {{0, 0, 1}, {1, 2, 0}, {2, 0, 0}, {3, -1, 2}, {5, 4, 0}}, {0, 1, 2},
                                           {4, 1, 4}, {1, 2, 0.5, 1, 1});
    auto *source = static_cast<RationalBSplineCurveWithKnots *>(curve->member);
    Library library(to_irit_curve(source));
    ASSERT_TRUE(library);
    EXPECT_EQ(library->length, 5);
    EXPECT_EQ(library->order, 4);
    EXPECT_EQ(library->point_type, CAGD_POINT_P3);
    // The library holds its knots flat, each repeated by its multiplicity: 0 four times, 1 once, 2
    // four times.
    const double flat[9] = {0, 0, 0, 0, 1, 2, 2, 2, 2};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(library->knots[i], flat[i]);
    // Coordinates are indexed by axis and then by point: coords[1][3] is the y of the fourth point
    // and coords[2][0] the z of the first. Both points have weight 1, so these checks do not tell
    // whether coordinates are stored multiplied by their weight.
    EXPECT_EQ(library->weights[1], 2);
    EXPECT_EQ(library->coords[1][3], -1);
    EXPECT_EQ(library->coords[2][0], 1);

    RationalBSplineCurveWithKnots *back = new_rational_b_spline_curve_with_knots();
    ASSERT_EQ(from_irit_curve(library.get(), back), 1);
    // The way back folds equal neighbours of the flat vector into one knot value and a count.
    EXPECT_EQ(knots_of(back), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(multiplicities_of(back), (std::vector<int>{4, 1, 4}));
    EXPECT_EQ(back->common.degree, 3);
    EXPECT_EQ(std::vector<double>(back->weights, back->weights + 5), (std::vector<double>{1, 2, 0.5, 1, 1}));
    EXPECT_XYZ(*back->common.control_points[4], 5, 4, 0, 0);
    EXPECT_STREQ(back->common.control_points[0]->header.name, "");

    BSplineCurve *plain = new_b_spline_curve();
    // The same library curve is read a second time, so the conversion above must leave it whole.
    // Here the degree and the points are compared, not knots or weights.
    ASSERT_EQ(from_irit_curve_plain(library.get(), plain), 1);
    EXPECT_EQ(plain->common.degree, 3);
    EXPECT_EQ(plain->common.control_point_count, 5);
    EXPECT_XYZ(*plain->common.control_points[3], 3, -1, 2, 0);
}

TEST_F(ConvertTest, LibraryCurveRefusesKnotsThatDoNotFitThePoints) {
    // Five points of degree 3 need nine knots; these give eight.
    EntityRef *curve = rational_with_knots(3, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}, {0, 1, 2}, {4, 0, 4},
                                           {1, 1, 1, 1, 1});
    auto *member = static_cast<RationalBSplineCurveWithKnots *>(curve->member);
    EXPECT_EQ(to_irit_curve(member), nullptr);
    EXPECT_NE(take_log().find("> to_irit_curve"), std::string::npos);
    // The output pointer starts out non-null, so the null check below proves that the function
    // itself clears it when it refuses.
    BSplineCurve *unset[1] = {};
    BSplineCurve **pieces = unset;
    EXPECT_EQ(cubic_bezier_pieces(member, &pieces), 0);
    EXPECT_EQ(pieces, nullptr);
    // A knot count that does not match the points gets no polyline in its place: the call reports
    // -1 and the reference keeps its old member.
    EXPECT_EQ(clamp_curve_with_irit(curve), -1);
    EXPECT_EQ(curve->member, member);
}

TEST_F(ConvertTest, UnclampedCurvesAreTheKnotKindsWithoutFullFirstMultiplicity) {
    struct Case {
        const char *what;
        EntityRef *curve;
        int unclamped;
    };
    // The first multiplicity is compared with degree + 1 for equality. At degree 1 it has to be 2,
    // so both 1 and 3 count as unclamped. A piecewise Bezier, which stores no knots, and a
    // reference without a member both answer 0.
    const Case cases[] = {
        {"clamped 126", quarter_circle(), 0},
        {"unclamped 126", rational_with_knots(1, {{0, 0}, {1, 1}}, {0, 1, 2, 3}, {1, 1, 1, 1}, {1, 1}), 1},
        {"clamped 124", bspline_with_knots(1, {{0, 0}, {1, 1}}, {0, 1}, {2, 2}), 0},
        {"124 first knot above full", bspline_with_knots(1, {{0, 0}, {1, 1}}, {0, 1}, {3, 1}), 1},
        {"piecewise bezier", plain_bspline(kind::piecewise_bezier_curve, 1, {{0, 0}, {1, 1}}), 0},
        {"no member", ref(kind::rational_b_spline_curve_with_knots, nullptr), 0},
    };
    for (const Case &c : cases) EXPECT_EQ(curve_is_unclamped(c.curve), c.unclamped) << c.what;
}

TEST_F(ConvertTest, ClampingReplacesAnUnclampedCurveByItsPartOverTheDomain) {
    // A uniform cubic of 6 points: its domain is [3, 6] of the knots 0 .. 9.
    EntityRef *curve = bspline_with_knots(3, {{0, 0}, {1, 2}, {3, 3}, {4, 1}, {6, 0}, {7, 2}},
                                          {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    std::strcpy(static_cast<BSplineCurveWithKnots *>(curve->member)->header.name, "ARC");
    static_cast<BSplineCurveWithKnots *>(curve->member)->header.colour = 5;
    // The samples are taken first because clamping swaps the member inside this same reference,
    // after which the old curve can no longer be evaluated through it.
    std::vector<CartesianPoint> before;
    for (double t = 3; t <= 6; t += 0.25) before.push_back(at(curve, t));
    ASSERT_EQ(clamp_curve_with_irit(curve), 0);
    // The source was not rational, yet the result is: callers have to read the kind again after
    // clamping.
    ASSERT_EQ(curve->kind, kind::rational_b_spline_curve_with_knots);
    auto *clamped = static_cast<RationalBSplineCurveWithKnots *>(curve->member);
    EXPECT_EQ(clamped->knot_multiplicities[0], 4);
    EXPECT_EQ(clamped->knot_multiplicities[clamped->knot_count - 1], 4);
    EXPECT_EQ(clamped->knots[0], 3);
    EXPECT_EQ(clamped->knots[clamped->knot_count - 1], 6);
    EXPECT_EQ(curve_is_unclamped(curve), 0);
    EXPECT_STREQ(clamped->header.name, "ARC");
    EXPECT_EQ(clamped->header.colour, 5);
    int i = 0;
    // Both sides use the same t, so clamping has to keep the parametrisation and not just the
    // shape. The step 0.25 is exact in binary, so both loops run 13 times and i stays inside the
    // vector.
    for (double t = 3; t <= 6; t += 0.25) EXPECT_LT(gap(at(curve, t), before[i++]), 1e-9) << t;
}

TEST_F(ConvertTest, ClampingFallsBackToAPolylineOverTheDomainWhenTheLibraryRefuses) {
    // An interior knot repeated past the order: the library does not cut such a curve. The
    // knots are half-unit apart, so the domain is [1.5, 2.5].
    EntityRef *curve = rational_with_knots(3, {{0, 0}, {1, 2}, {3, 3}, {4, 1}, {6, 0}, {7, 2}, {8, 0}, {9, 1}, {10, 0}},
                                           {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4}, {1, 1, 1, 1, 5, 1, 1, 1, 1},
                                           {1, 1, 1, 1, 1, 1, 1, 1, 1});
    static_cast<RationalBSplineCurveWithKnots *>(curve->member)->header.level = 12;
    // The multiplicities add up to 13 = 9 + 3 + 1, so the knot count is right and the repeated
    // knot alone causes the refusal. The ends are evaluated now because the member is about to be
    // replaced.
    CartesianPoint first = at(curve, 1.5), last = at(curve, 2.5);
    // The fallback also returns 0, so the kind is what tells a clamped curve from a polyline.
    ASSERT_EQ(clamp_curve_with_irit(curve), 0);
    ASSERT_EQ(curve->kind, kind::polyline);
    auto *p = static_cast<Polyline *>(curve->member);
    ASSERT_EQ(p->point_count, 50);
    EXPECT_EQ(p->header.level, 12);
    EXPECT_LT(gap(*p->points[0], first), 1e-12);
    EXPECT_LT(gap(*p->points[49], last), 1e-12);
    // The log still records that the library refused, although the call succeeded.
    EXPECT_NE(take_log().find("> clamp_curve_with_irit : "), std::string::npos);
}

TEST_F(ConvertTest, ClampingTakesOnlyTheKnotKinds) {
    EntityRef *bezier = plain_bspline(kind::bezier_curve, 1, {{0, 0}, {1, 1}});
    void *member = bezier->member;
    // A Bezier curve has no knots to clamp and is turned down with its member untouched. A null
    // reference gives the same -1.
    EXPECT_EQ(clamp_curve_with_irit(bezier), -1);
    EXPECT_EQ(bezier->member, member);
    EXPECT_EQ(clamp_curve_with_irit(nullptr), -1);
}

TEST_F(ConvertTest, CubicBezierPiecesOfABSplineWithTwoInteriorKnots) {
    EntityRef *curve = rational_with_knots(3, {{0, 0}, {1, 2}, {3, 3}, {4, 1}, {6, 0}, {7, 2}}, {0, 1, 2, 3}, {4, 1, 1, 4},
                                           {1, 1, 1, 1, 1, 1});
    auto *member = static_cast<RationalBSplineCurveWithKnots *>(curve->member);
    member->header.colour = 7;
    BSplineCurve **pieces = nullptr;
    int count = cubic_bezier_pieces(member, &pieces);
    ASSERT_GE(count, 3);
    ASSERT_EQ(count, 3);  // polynomial: one exact piece per span
    for (int k = 0; k < count; ++k) {
        EXPECT_EQ(pieces[k]->common.degree, 3);
        EXPECT_EQ(pieces[k]->common.control_point_count, 4);
        EXPECT_EQ(pieces[k]->header.colour, 7);
        // The knots are one unit apart, so piece k covers [k, k + 1] and its local s matches the
        // curve's k + s.
        for (double s = 0; s <= 1.0; s += 0.25) EXPECT_LT(gap(piece_at(pieces[k], s), at(curve, k + s)), 1e-9);
    }
}

TEST_F(ConvertTest, CubicBezierPiecesOfARationalArcStayNearIt) {
    EntityRef *arc = quarter_circle();
    BSplineCurve **pieces = nullptr;
    int count = cubic_bezier_pieces(static_cast<RationalBSplineCurveWithKnots *>(arc->member), &pieces);
    ASSERT_GE(count, 1);
    for (int k = 0; k < count; ++k)
        for (double s = 0; s <= 1.0; s += 0.125) {
            CartesianPoint p = piece_at(pieces[k], s);
            // A polynomial cubic cannot follow a circular arc exactly, hence the wide 0.01 on the
            // radius. The number of pieces is left open for the same reason.
            EXPECT_NEAR(std::hypot(p.coordinates[0], p.coordinates[1]), 1.0, 0.01);
        }
    // The outer ends get a much tighter bound than the inside, since neighbouring curves have to
    // keep meeting there.
    EXPECT_XYZ(*pieces[0]->common.control_points[0], 1, 0, 0, 1e-9);
    EXPECT_XYZ(*pieces[count - 1]->common.control_points[3], 0, 1, 0, 1e-9);
}

}  // namespace
}  // namespace convert_test
