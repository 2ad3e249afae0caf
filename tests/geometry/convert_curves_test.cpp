// Curve conversions for output: the rational form, piecewise Bezier splitting, power basis
// segments and the polyline samplers.
#include "convert_fixture.h"
#include "geometry/convert_groups.h"

#include "geometry/reverse.h"

#include <algorithm>
#include <cstring>

namespace convert_test {
namespace {

// Here make is a plain function pointer, so the lambdas in the table capture nothing and a curve
// is built when the loop reaches its row.
struct RationalCase {
    const char *what;
    EntityRef *(*make)();
    std::vector<double> knots;
    std::vector<int> multiplicities;
};

TEST_F(ConvertTest, RationalFormKnotsOfEveryConvertedKind) {
    // The expected multiplicities add up to points + degree + 1. Seven quadratic points make (7 -
    // 1) / 2 = 3 pieces, with interior knots of multiplicity 2: 3 + 2 + 2 + 3 = 10. Six
    // quasi-uniform cubic points make 6 - 3 = 3 spans with single interior knots: 4 + 1 + 1 + 4 =
    // 10. A curve that brings its own knots keeps them unchanged.
    const RationalCase cases[] = {
        {"cubic bezier of 4 points",
         [] { return plain_bspline(kind::bezier_curve, 3, {{0, 0}, {1, 1}, {2, 1}, {3, 0}}); }, {0, 1}, {4, 4}},
        {"quadratic piecewise bezier of 7 points",
         [] { return plain_bspline(kind::piecewise_bezier_curve, 2, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 0}}); },
         {0, 1, 2, 3}, {3, 2, 2, 3}},
        {"cubic quasi-uniform of 6 points",
         [] { return plain_bspline(kind::quasi_uniform_curve, 3, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}}); },
         {0, 1, 2, 3}, {4, 1, 1, 4}},
        {"with knots", [] { return bspline_with_knots(2, {{0, 0}, {1, 1}, {2, 0}, {3, 3}}, {0, 0.5, 2}, {3, 1, 3}); },
         {0, 0.5, 2}, {3, 1, 3}},
    };
    for (const RationalCase &c : cases) {
        EntityRef *curve = c.make();
        auto *source = bspline_common(curve->kind, curve->member);
        std::strcpy(static_cast<ModelEntity *>(curve->member)->header.name, "SRC");
        source->closed_curve = 1;
        // 7 is none of the values the tests expect back (0, 1 or -1), so the check below shows
        // that the function wrote its answer.
        int ownership = 7;
        RationalBSplineCurveWithKnots *r = to_rational_bspline(curve, &ownership);
        ASSERT_NE(r, nullptr) << c.what;
        // 0 reports a newly built record, as opposed to 1 for a record that still belongs to the
        // source.
        EXPECT_EQ(ownership, 0) << c.what;
        EXPECT_EQ(knots_of(r), c.knots) << c.what;
        EXPECT_EQ(multiplicities_of(r), c.multiplicities) << c.what;
        EXPECT_STREQ(r->header.name, "SRC") << c.what;
        EXPECT_EQ(r->common.closed_curve, 1) << c.what;
        EXPECT_EQ(r->common.curve_form, 5) << c.what;
        EXPECT_EQ(r->knot_spec, 1) << c.what;
        ASSERT_EQ(r->common.control_point_count, source->control_point_count) << c.what;
        for (int i = 0; i < source->control_point_count; ++i) {
            EXPECT_NE(r->common.control_points[i], source->control_points[i]) << c.what;  // copies
            EXPECT_EQ(r->common.control_points[i]->coordinates[0], source->control_points[i]->coordinates[0]);
            // Equal weights of 1 cancel in the rational form, so the curve keeps its shape.
            EXPECT_EQ(r->weights[i], 1.0);
        }
    }
}

TEST_F(ConvertTest, RationalFormTracesTheSameCurve) {
    // Kinds the evaluator reads directly: the converted curve must give the same points.
    EntityRef *piecewise = plain_bspline(kind::piecewise_bezier_curve, 2, {{0, 0}, {1, 2}, {2, 0}, {3, -1}, {5, 4}});
    // Points, degree and end multiplicities fit: 4 + 1 + 4 = 5 + 3 + 1. The spans differ in length
    // (1 and 2), so a conversion that replaced the knots by uniform ones would fail the
    // comparison.
    EntityRef *with_knots = bspline_with_knots(3, {{0, 0}, {1, 2}, {2, 0}, {3, -1}, {5, 4}}, {0, 1, 3}, {4, 1, 4});
    for (EntityRef *curve : {piecewise, with_knots}) {
        int ownership = -1;
        EntityRef *converted = ref(kind::rational_b_spline_curve_with_knots, to_rational_bspline(curve, &ownership));
        ASSERT_NE(converted->member, nullptr);
        // Five quadratic points make two Bezier pieces, one unit each, so that curve ends at 2.
        // The other ends at its last knot, 3.
        double last = curve == piecewise ? 2.0 : 3.0;
        // Comparing at equal t checks the parametrisation along with the shape.
        for (double t = 0; t <= last; t += 0.125) EXPECT_LT(gap(at(curve, t), at(converted, t)), 1e-12) << t;
    }
}

TEST_F(ConvertTest, RationalFormOfALineFollowsItsDirectionVector) {
    EntityRef *l = line({1, 1, 0}, {5, 5, 5});  // the stored end point is not used
    auto *member = static_cast<Line *>(l->member);
    // The ratios are deliberately not of unit length. The end point comes out as 1 + 10 = 11 in y,
    // so the direction is normalised before the magnitude is applied; using the ratios as they
    // stand would give 1 + 2 * 10 = 21.
    member->direction->orientation->ratios[0] = 0;
    member->direction->orientation->ratios[1] = 2;
    member->direction->orientation->ratios[2] = 0;
    member->direction->magnitude = 10;
    int ownership = -1;
    RationalBSplineCurveWithKnots *r = to_rational_bspline(l, &ownership);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->common.degree, 1);
    ASSERT_EQ(r->common.control_point_count, 2);
    EXPECT_XYZ(*r->common.control_points[0], 1, 1, 0, 1e-12);
    EXPECT_XYZ(*r->common.control_points[1], 1, 11, 0, 1e-12);
    // The whole segment is mapped to the unit interval, whatever its length.
    EXPECT_EQ(knots_of(r), (std::vector<double>{0, 1}));
    EXPECT_EQ(multiplicities_of(r), (std::vector<int>{2, 2}));
}

TEST_F(ConvertTest, RationalFormOwnershipAndKindsNotConverted) {
    EntityRef *own = quarter_circle();
    int ownership = 0;
    // A curve already of the target kind is handed back as it is, without a copy. Ownership 1
    // marks the result as the source's own record, which the caller must not release separately.
    EXPECT_EQ(to_rational_bspline(own, &ownership), own->member);
    EXPECT_EQ(ownership, 1);

    // Through a trimmed curve and a replica to the basis.
    TrimmedCurve *trimmed = new_trimmed_curve();
    trimmed->basis_curve = quarter_circle();
    // The answer is the basis record itself, so the trims are not reflected in the returned curve.
    EXPECT_EQ(to_rational_bspline(ref(kind::trimmed_curve, trimmed), &ownership), trimmed->basis_curve->member);
    EXPECT_EQ(ownership, 1);
    CurveReplica *replica = new_curve_replica();
    // The parent is a Bezier curve, which does need converting. The result is therefore a new
    // record and ownership goes back to 0, although it was reached through a reference just like
    // the trimmed one.
    replica->parent_curve = plain_bspline(kind::bezier_curve, 1, {{0, 0}, {1, 1}});
    RationalBSplineCurveWithKnots *r = to_rational_bspline(ref(kind::curve_replica, replica), &ownership);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ownership, 0);

    // The rational kind keeps its weights.
    RationalBSplineCurve *weighted = new_rational_b_spline_curve();
    set_points(weighted->common, 1, {{0, 0}, {1, 0}, {2, 0}});
    weighted->weights = array_of({1.0, 3.0, 2.0});
    r = to_rational_bspline(ref(kind::rational_b_spline_curve, weighted), &ownership);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::vector<double>(r->weights, r->weights + 3), (std::vector<double>{1, 3, 2}));

    struct Refused {
        const char *what;
        EntityRef *curve;
    };
    // For the piecewise row, six quadratic points leave 6 - 1 = 5 steps, which does not divide by
    // 2. For the Bezier row, degree 1 allows exactly two points and there are three.
    const Refused refused[] = {
        {"polyline", polyline({{0, 0}, {1, 1}})},
        {"piecewise bezier whose points do not make whole pieces",
         plain_bspline(kind::piecewise_bezier_curve, 2, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}})},
        {"bezier with more points than its degree allows", plain_bspline(kind::bezier_curve, 1, {{0, 0}, {1, 1}, {2, 2}})},
        {"no member", ref(kind::bezier_curve, nullptr)},
    };
    for (const Refused &c : refused) {
        // Reset to a value that is no valid answer, so that each refusal has to write -1 itself.
        ownership = 5;
        EXPECT_EQ(to_rational_bspline(c.curve, &ownership), nullptr) << c.what;
        EXPECT_EQ(ownership, -1) << c.what;
    }
}

TEST_F(ConvertTest, PiecewiseBezierSplitsIntoPiecesSharingTheirEnds) {
    // Seven points of degree 2 give (7 - 1) / 2 = 3 pieces. Each x equals the index of its point,
    // which lets the loop below tell where a piece's points came from.
    EntityRef *curve = plain_bspline(kind::piecewise_bezier_curve, 2, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 0}});
    auto *source = static_cast<BSplineCurve *>(curve->member);
    source->header.colour = 4;
    BSplineCurve **pieces = nullptr;
    ASSERT_EQ(split_piecewise_bezier(source, &pieces), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(pieces[k]->common.degree, 2);
        ASSERT_EQ(pieces[k]->common.control_point_count, 3);
        EXPECT_EQ(pieces[k]->header.colour, 4);
        EXPECT_EQ(pieces[k]->common.closed_curve, 0);
        EXPECT_EQ(pieces[k]->common.self_intersect, 0);
        // Piece k takes the source points 2k to 2k + 2: piece 1 holds points 2, 3 and 4, and its
        // first point repeats the last of piece 0.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(pieces[k]->common.control_points[i]->coordinates[0], 2 * k + i);
        if (k > 0) {
            // The shared end is equal in position but is a separate record in each piece, so one
            // piece can be changed or released without touching its neighbour.
            EXPECT_NE(pieces[k]->common.control_points[0], pieces[k - 1]->common.control_points[2]);
        }
    }
}

TEST_F(ConvertTest, PowerBasisSegmentsTraceTheBezierPiecesAndComeBack) {
    EntityRef *curve = plain_bspline(kind::piecewise_bezier_curve, 3,
                                     {{0, 0, 1}, {1, 2, 0}, {2, -1, 0}, {3, 0, 2}, {4, 3, 0}, {6, 1, 1}, {7, 0, 0}});
    auto *source = static_cast<BSplineCurve *>(curve->member);
    ParametricSplineCurve *spline = new_parametric_spline_curve();
    ASSERT_EQ(piecewise_bezier_to_spline_segments(source, spline), 1);
    // Seven cubic points make (7 - 1) / 3 = 2 segments.
    ASSERT_EQ(spline->segment_count, 2);
    EXPECT_EQ(spline->spline_type, 1);
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(spline->segments[j]->coefficient_count, 4);
        for (double s = 0; s <= 1.0; s += 0.25) {
            CartesianPoint p = {};
            // A segment is evaluated with its own s from 0 to 1, while the piecewise curve counts
            // through its pieces, so segment j at s is the curve at j + s.
            evaluate_spline_segment(spline->segments[j], s, &p);
            EXPECT_LT(gap(p, at(curve, j + s)), 1e-12);
        }
    }
    BSplineCurve *back = new_b_spline_curve();
    ASSERT_EQ(spline_to_piecewise_bezier(spline, 1, back), 1);
    ASSERT_EQ(back->common.degree, 3);
    ASSERT_EQ(back->common.control_point_count, 7);
    // Going to the power basis and back has to restore the control points themselves, up to
    // rounding, and not just some curve of the same shape.
    for (int i = 0; i < 7; ++i) EXPECT_LT(gap(*back->common.control_points[i], *source->common.control_points[i]), 1e-12);
}

TEST_F(ConvertTest, SplineOfMixedSegmentsBecomesOnePiecewiseBezier) {
    // Segment 0: x = s, y = s^2 for s in [0, 2]; segment 1: linear, x = 2 + s, y = 4 + 4 s on
    // [2, 3]. Neither runs over [j, j + 1], so both are re-expanded for the unit interval.
    ParametricSplineCurve *spline = new_parametric_spline_curve();
    spline->header.level = 9;
    spline->segment_count = 2;
    spline->segments = geometry_array<SplineSegment *>(2);
    // Rows are the axes x, y, z and columns the rising powers of s. The segments meet: the first
    // ends at (2, 4) for s = 2, where the second begins.
    double c0[3][3] = {{0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    double c1[3][2] = {{2, 1}, {4, 4}, {0, 0}};
    spline->segments[0] = new_spline_segment();
    spline->segments[1] = new_spline_segment();
    for (int k = 0; k < 3; ++k) {
        spline->segments[0]->coefficients[k] = array_of({c0[k][0], c0[k][1], c0[k][2]});
        // The linear segment gets arrays of two coefficients, matching its coefficient_count
        // below. Reading a third one for the sake of the quadratic neighbour would run past the
        // end.
        spline->segments[1]->coefficients[k] = array_of({c1[k][0], c1[k][1]});
    }
    spline->segments[0]->coefficient_count = 3;
    spline->segments[0]->end_parameter = 2;
    spline->segments[1]->coefficient_count = 2;
    spline->segments[1]->start_parameter = 2;
    spline->segments[1]->end_parameter = 3;
    BSplineCurve *out = new_b_spline_curve();
    ASSERT_EQ(spline_to_piecewise_bezier(spline, 0, out), 1);
    EXPECT_EQ(out->header.level, 9);
    // A piecewise Bezier has one degree for all its pieces, so the linear segment is raised to the
    // highest degree present, 2. Two pieces then take 2 * 2 + 1 = 5 points.
    EXPECT_EQ(out->common.degree, 2);
    ASSERT_EQ(out->common.control_point_count, 5);
    EntityRef *bezier = ref(kind::piecewise_bezier_curve, out);
    for (double s = 0; s <= 1.0; s += 0.25) {
        CartesianPoint p = {};
        // The result spends one unit on each segment, so the first segment's two units are passed
        // at double speed: s = 0.5 on the Bezier is 1 on the segment, the point (1, 1). The second
        // segment is already one unit long and needs no factor.
        evaluate_spline_segment(spline->segments[0], 2 * s, &p);
        EXPECT_LT(gap(p, at(bezier, s)), 1e-12);
        evaluate_spline_segment(spline->segments[1], s, &p);
        EXPECT_LT(gap(p, at(bezier, 1 + s)), 1e-12);
    }
    // The spline itself is left as it was.
    EXPECT_EQ(spline->segments[1]->coefficient_count, 2);
    // Re-expanding y = u^2 with u = 2s gives 4s^2. The stored 1 shows that the work was done on
    // copies and the input was not rescaled.
    EXPECT_EQ(spline->segments[0]->coefficients[1][2], 1.0);
}

TEST_F(ConvertTest, PolynomialReparametrisationAndTheBezierMatrix) {
    // p(u) = 1 + 2u + 3u^2 at u = 1 + 2s is 6 + 16s + 12s^2; computed in place.
    double c[3] = {1, 2, 3};
    // The two numbers are the values of u at s = 0 and s = 1, that is the ends of the new range,
    // not an offset and a factor. Input and output are the same array, so the function must not
    // read a coefficient it has already overwritten.
    reparametrise_polynomial(c, 3, 1.0, 3.0, c);
    EXPECT_DOUBLE_EQ(c[0], 6);
    EXPECT_DOUBLE_EQ(c[1], 16);
    EXPECT_DOUBLE_EQ(c[2], 12);
    double *m = power_to_bezier_matrix(2);
    ASSERT_NE(m, nullptr);
    // Stored row by row, row i giving Bezier point i from the power coefficients: b0 = c0, b1 = c0
    // + c1 / 2, b2 = c0 + c1 + c2. With the coefficients 6, 16, 12 from above the points are 6, 14
    // and 34, and 34 is indeed p(3).
    const double expected[9] = {1, 0, 0, 1, 0.5, 0, 1, 1, 1};
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(m[i], expected[i]) << i;
}

TEST_F(ConvertTest, PolylineBecomesADegreeOneBSpline) {
    EntityRef *p = polyline({{0, 0}, {1, 2}, {3, 3}});
    auto *member = static_cast<Polyline *>(p->member);
    member->header.colour = 3;
    BSplineCurve *b = polyline_to_bspline(member);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->common.degree, 1);
    ASSERT_EQ(b->common.control_point_count, 3);
    EXPECT_EQ(b->header.colour, 3);
    // The points are copied, so the spline does not depend on the polyline's records.
    EXPECT_NE(b->common.control_points[1], member->points[1]);
    EXPECT_XYZ(*b->common.control_points[1], 1, 2, 0, 0);
    // Degree 1 needs at least two points; a single one is refused with null.
    EXPECT_EQ(polyline_to_bspline(static_cast<Polyline *>(polyline({{0, 0}})->member)), nullptr);
}

TEST_F(ConvertTest, UniformSamplingGivesTheSettingsPointCountWithBothEnds) {
    EntityRef *curve = bspline_with_knots(3, {{0, 0}, {1, 2}, {2, 0}, {3, -1}, {5, 4}}, {0, 1, 3}, {4, 1, 4});
    // The colour is set on the reference and not on the curve record, to show further down which
    // of the two headers the polyline receives.
    curve->header.colour = 6;
    Polyline *p = new_polyline();
    ASSERT_EQ(curve_to_polyline(curve, p), 1);
    ASSERT_EQ(p->point_count, 50);
    EXPECT_XYZ(*p->points[0], 0, 0, 0, 1e-12);
    EXPECT_XYZ(*p->points[49], 5, 4, 0, 1e-12);
    // Fifty points leave 49 equal steps over [0, 3], so point i lies at 3i / 49 and the last one
    // falls exactly on the end.
    for (int i = 0; i < 50; ++i) EXPECT_LT(gap(*p->points[i], at(curve, 3.0 * i / 49)), 1e-12);
    EXPECT_EQ(p->header.colour, 6);  // the reference's header

    struct Count {
        int setting, points;
    };
    // The setting is limited on both sides. Below 2 there would be no room for both ends, so 1 and
    // -4 give 2 points; a huge value stops at UNIFORM_POINTS_MAX instead of being allocated in
    // full.
    for (Count c : {Count{1, 2}, Count{-4, 2}, Count{2000000000, UNIFORM_POINTS_MAX}}) {
        settings_->DISCRETISATION = c.setting;
        // The polyline still holds the points of the previous run; sampling replaces them instead
        // of appending.
        ASSERT_EQ(sample_curve_polyline(curve, 0, 3, p), 1);
        EXPECT_EQ(p->point_count, c.points) << c.setting;
    }
}

TEST_F(ConvertTest, CurveRangesOfTheSampledKinds) {
    // Five points make four steps, which puts index 2 in the middle of a range and index 4 at its
    // end.
    settings_->DISCRETISATION = 5;
    // A piecewise Bezier of two pieces runs from 0 to 2.
    EntityRef *piecewise = plain_bspline(kind::piecewise_bezier_curve, 1, {{0, 0}, {1, 0}, {1, 1}});
    Polyline *p = new_polyline();
    ASSERT_EQ(curve_to_polyline(piecewise, p), 1);
    // Halfway through [0, 2] is the joint of the two pieces at t = 1, the corner point (1, 0).
    EXPECT_XYZ(*p->points[2], 1, 0, 0, 1e-12);
    EXPECT_XYZ(*p->points[4], 1, 1, 0, 1e-12);

    // A trimmed circle between two angles.
    Circle *circle = new_circle();
    circle->radius = 2;
    Axis2Placement3d *placement = new_axis2_placement_3d();
    placement->location = point(0, 0, 0);
    placement->ref_direction = direction(1, 0, 0);
    placement->axis = direction(0, 0, 1);
    circle->position = ref(kind::axis2_placement_3d, placement);
    TrimmedCurve *trimmed = new_trimmed_curve();
    trimmed->basis_curve = ref(kind::circle, circle);
    trimmed->trim_1[0].kind = kind::TRIM_PARAMETER;
    trimmed->trim_1[0].parameter = 0;
    trimmed->trim_2[0].kind = kind::TRIM_PARAMETER;
    // Parameter trims on a circle are read as angles in radians. Half of pi is a quarter turn, so
    // index 2 lands on (0, 2) at radius 2.
    trimmed->trim_2[0].parameter = M_PI;
    ASSERT_EQ(curve_to_polyline(ref(kind::trimmed_curve, trimmed), p), 1);
    EXPECT_XYZ(*p->points[2], 0, 2, 0, 1e-12);
    EXPECT_XYZ(*p->points[4], -2, 0, 0, 1e-12);

    // Kinds without a range are not sampled and leave the polyline alone.
    trimmed->trim_2[0].kind = 30;
    EXPECT_EQ(curve_to_polyline(ref(kind::trimmed_curve, trimmed), p), 0);
    EXPECT_EQ(curve_to_polyline(line({0, 0, 0}, {1, 0, 0}), p), 0);
    // Both refused calls were given the polyline from the trimmed circle, and its five points are
    // still there.
    EXPECT_EQ(p->point_count, 5);
}

TEST_F(ConvertTest, AdaptiveSamplingRefinesCurvesAndNotLines) {
    Polyline *p = new_polyline();
    // The control points lie on one line although the two spans have different lengths (chords of
    // 1 and 2 units in x), so the uneven speed alone must not trigger refinement.
    EntityRef *straight = bspline_with_knots(1, {{0, 0}, {1, 1}, {3, 3}}, {0, 1, 2}, {2, 1, 2});
    ASSERT_EQ(adaptive_polyline(straight, 0, 2, p, 1e-5), 1);
    EXPECT_EQ(p->point_count, 10);  // BASE_DISCRETISATION

    EntityRef *arc = quarter_circle();
    ASSERT_EQ(adaptive_polyline(arc, 0, 1, p, 1e-5), 1);
    EXPECT_GT(p->point_count, 10);
    for (int i = 0; i < p->point_count; ++i) {
        const double *c = p->points[i]->coordinates;
        // Inserted points have to lie on the arc itself; a point taken from the middle of a chord
        // would fall inside the circle.
        EXPECT_NEAR(std::hypot(c[0], c[1]), 1.0, 1e-12);
        // In order along the arc, chords short enough for the tolerance.
        if (i > 0) {
            // Along this arc x falls from 1 to 0, so a strict decrease proves both the order and
            // the absence of repeated points.
            EXPECT_LT(c[0], p->points[i - 1]->coordinates[0]);
            // On a unit circle a chord of length c strays from the arc by about c^2 / 8, so 0.02
            // corresponds to roughly 0.00005.
            EXPECT_LT(gap(*p->points[i], *p->points[i - 1]), 0.02);
        }
    }
}

TEST_F(ConvertTest, AdaptiveSamplingStopsAtItsBounds) {
    Polyline *p = new_polyline();
    EntityRef *arc = quarter_circle();
    // A tolerance nothing meets: the polyline fills up to its limit, still in order.
    ASSERT_EQ(adaptive_polyline(arc, 0, 1, p, 0.0), 1);
    // The limit is what ends the refinement here, so the result has exactly that many points.
    ASSERT_EQ(p->point_count, ADAPTIVE_POINTS_MAX);
    // Equality is allowed here, unlike in the test above, because neighbours may lie so close that
    // their x values round to the same number.
    for (int i = 1; i < p->point_count; ++i) ASSERT_LE(p->points[i]->coordinates[0], p->points[i - 1]->coordinates[0]);
    // The end of the curve must survive even when the polyline is full.
    EXPECT_XYZ(*p->points[p->point_count - 1], 0, 1, 0, 1e-12);
    // Intervals no wider than TOLERANCE_3D are not split.
    settings_->TOLERANCE_3D = 0.5;
    ASSERT_EQ(adaptive_polyline(arc, 0, 1, p, 0.0), 1);
    // Ten starting points divide the range into steps of 1/9, already below 0.5, so nothing is
    // split despite the zero tolerance.
    EXPECT_EQ(p->point_count, 10);
}

// What a midpoint test between equal steps cannot see: a spike inside knot spans narrower
// than a step, an excursion behind the start of a chord, and a curve that stays in one place.
TEST_F(ConvertTest, AdaptiveSamplingFollowsTheShape) {
    Polyline *p = new_polyline();
    EntityRef *spike = bspline_with_knots(1, {{0, 0}, {1, 0}, {1.01, 5}, {1.02, 0}, {2, 0}}, {0, 1, 1.01, 1.02, 2},
                                          {2, 1, 1, 1, 2});
    // Ten equal samples over [0, 2] are 2/9 apart. The spike lies between the samples near 0.889
    // and 1.111, and the midpoint of those two is t = 1, where y is still 0. The knots have to be
    // taken into account to find it.
    ASSERT_EQ(adaptive_polyline(spike, 0, 2, p, 1e-5), 1);
    double top = 0.0;
    for (int i = 0; i < p->point_count; ++i) top = std::max(top, p->points[i]->coordinates[1]);
    EXPECT_NEAR(top, 5.0, 0.05) << "the spike between two steps";

    // Two starting points leave the single chord from (0, 0) to (1, 0).
    settings_->BASE_DISCRETISATION = 2;
    EntityRef *back = bspline_with_knots(2, {{0, 0}, {-10, 0}, {1, 0}}, {0, 1}, {3, 3});
    ASSERT_EQ(adaptive_polyline(back, 0, 1, p, 1e-5), 1);
    double least = 0.0;
    for (int i = 0; i < p->point_count; ++i) least = std::min(least, p->points[i]->coordinates[0]);
    // Here x(t) = 21t^2 - 20t, with a minimum of about -4.76 near t = 0.476. The curve stays on
    // the line y = 0, so the distance to the chord's infinite line is zero throughout; the part
    // outside the chord must be measured against the segment.
    EXPECT_LT(least, -4.5) << "the excursion behind the chord's start";

    // Back to ten starting points, so the single point expected below comes from merging
    // coincident samples and not from a small count.
    settings_->BASE_DISCRETISATION = 10;
    EntityRef *still = bspline_with_knots(3, {{3, 3}, {3, 3}, {3, 3}, {3, 3}}, {0, 1}, {4, 4});
    ASSERT_EQ(adaptive_polyline(still, 0, 1, p, 1e-5), 1);
    ASSERT_EQ(p->point_count, 1);
    EXPECT_XYZ(*p->points[0], 3, 3, 0, 1e-12);
}

// OFFSET_TO_CURVE, offset about +z by 1 (to the left of the way a curve runs): a polyline's
// corner mitred, a trimmed circle's radius and point limits, a rational arc sampled and
// offset, and a circle that would turn inside out refused.
TEST_F(ConvertTest, OffsetCurvesInTheirPlane) {
    // The reference direction is the normal of the plane: +z makes a positive distance point to
    // the left of the curve's direction.
    auto offset_of = [](EntityRef *basis, double distance) {
        OffsetCurve3d *o = new_offset_curve_3d();
        o->basis_curve = basis;
        o->distance = distance;
        o->ref_direction = direction(0, 0, 1);
        return o;
    };
    Polyline *made = nullptr;
    OffsetCurve3d *corner = offset_of(polyline({{0, 0}, {10, 0}, {10, 10}}), 1);
    // A polyline is offset in place, so the returned curve is the basis reference itself.
    ASSERT_EQ(offset_curve_to_curve(corner, &made), corner->basis_curve);
    const Polyline *bent = static_cast<Polyline *>(corner->basis_curve->member);
    ASSERT_EQ(bent->point_count, 3);
    EXPECT_XYZ(*bent->points[0], 0, 1, 0, 1e-12);
    // The first leg moves up to y = 1 and the second moves left to x = 9; the corner goes to where
    // the moved legs cross, (9, 1).
    EXPECT_XYZ(*bent->points[1], 9, 1, 0, 1e-12);
    EXPECT_XYZ(*bent->points[2], 9, 10, 0, 1e-12);
    // Converted again (its detail written under another placement), it stays where it is.
    ASSERT_EQ(offset_curve_to_curve(corner, &made), corner->basis_curve);
    EXPECT_XYZ(*bent->points[0], 0, 1, 0, 1e-12);
    EXPECT_XYZ(*bent->points[2], 9, 10, 0, 1e-12);

    auto circle_of = [](double radius) {
        Axis2Placement3d *at = new_axis2_placement_3d();
        at->location = point(0, 0);
        at->axis = direction(0, 0, 1);
        at->ref_direction = direction(1, 0, 0);
        Circle *c = new_circle();
        c->position = ref(kind::axis2_placement_3d, at);
        c->radius = radius;
        return c;
    };
    Circle *five = circle_of(5);
    TrimmedCurve *arc = new_trimmed_curve();
    arc->basis_curve = ref(kind::circle, five);
    arc->trim_1[0].kind = arc->trim_2[0].kind = kind::cartesian_point;
    arc->trim_1[0].point = point(5, 0);
    arc->trim_2[0].point = point(0, 5);
    OffsetCurve3d *trimmed = offset_of(ref(kind::trimmed_curve, arc), 1);
    ASSERT_EQ(offset_curve_to_curve(trimmed, &made), trimmed->basis_curve);
    // The circle runs anticlockwise, so its left is towards the centre: 5 - 1 = 4. The trim points
    // have to move along, or they would no longer lie on the circle.
    EXPECT_DOUBLE_EQ(five->radius, 4.0);
    EXPECT_XYZ(*arc->trim_1[0].point, 4, 0, 0, 1e-12);
    EXPECT_XYZ(*arc->trim_2[0].point, 0, 4, 0, 1e-12);

    OffsetCurve3d *sampled = offset_of(quarter_circle(), 0.25);
    EntityRef *curve = offset_curve_to_curve(sampled, &made);
    ASSERT_NE(curve, nullptr);
    // A rational arc cannot be offset by moving its own data, so a separate polyline is returned,
    // and made is how the caller learns of it.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(curve->kind, kind::polyline);
    ASSERT_GT(made->point_count, 2);
    for (int i = 0; i < made->point_count; ++i) {
        const double *c = made->points[i]->coordinates;
        // The unit arc also runs anticlockwise, so the offset brings it in to 1 - 0.25 = 0.75.
        EXPECT_NEAR(std::hypot(c[0], c[1]), 0.75, 1e-3) << i;
    }
    // Both pointers are passed back, since this result was made for the call and does not belong
    // to the offset curve.
    free_offset_curve(curve, made);

    Circle *small = circle_of(0.5);
    OffsetCurve3d *through = offset_of(ref(kind::circle, small), 1);
    EXPECT_EQ(offset_curve_to_curve(through, &made), nullptr);
    // The new radius would be 0.5 - 1 = -0.5. The refusal must come before anything is written,
    // which the unchanged radius confirms.
    EXPECT_DOUBLE_EQ(small->radius, 0.5);
    for (OffsetCurve3d *o : {corner, trimmed, sampled, through}) release_offset_curve_3d(o);
}

TEST_F(ConvertTest, NurbsPolylinesOnePerSpanBetweenBreaks) {
    struct Case {
        const char *what;
        EntityRef *curve;
        int polylines;
        double start, end;
    };
    // At degree 2 a knot breaks the curve when its multiplicity reaches 3. The single knot at 1 in
    // the first row does not, so one polyline covers [0, 2]. In the second row it does, and the
    // two control points at (2, 0) keep the halves together. The last row has seven single knots
    // and four points, so its domain runs from flat knot 2 to flat knot 4.
    const Case cases[] = {
        {"only end knots of full multiplicity",
         rational_with_knots(2, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {0, 1, 2}, {3, 1, 3}, {1, 1, 1, 1}), 1, 0, 2},
        {"one interior knot of full multiplicity",
         rational_with_knots(2, {{0, 0}, {1, 1}, {2, 0}, {2, 0}, {3, 1}, {4, 0}}, {0, 1, 2}, {3, 3, 3},
                             {1, 1, 1, 1, 1, 1}),
         2, 0, 2},
        // No end knot of full multiplicity: the spans end at the ends of the domain.
        {"unclamped",
         rational_with_knots(2, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {0, 1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1, 1},
                             {1, 1, 1, 1}),
         1, 2, 4},
    };
    for (const Case &c : cases) {
        auto *member = static_cast<RationalBSplineCurveWithKnots *>(c.curve->member);
        member->header.colour = 2;
        Polyline **polylines = nullptr;
        ASSERT_EQ(nurbs_to_polylines(member, &polylines), c.polylines) << c.what;
        EXPECT_LT(gap(*polylines[0]->points[0], at(c.curve, c.start)), 1e-12) << c.what;
        Polyline *last = polylines[c.polylines - 1];
        EXPECT_LT(gap(*last->points[last->point_count - 1], at(c.curve, c.end)), 1e-12) << c.what;
        for (int k = 0; k < c.polylines; ++k) EXPECT_EQ(polylines[k]->header.colour, 2) << c.what;
        if (c.polylines == 2) {  // the two meet at the break
            Polyline *first = polylines[0];
            // The break point is stored in both polylines, as the end of one and the start of the
            // next.
            EXPECT_LT(gap(*first->points[first->point_count - 1], *polylines[1]->points[0]), 1e-12);
            EXPECT_XYZ(*polylines[1]->points[0], 2, 0, 0, 1e-12);
        }
    }
}

TEST_F(ConvertTest, SamplingKeepsToItsRecordsUnderExhaustion) {
    // Every allocation failure point of a sampling run leaves the polyline as it was.
    EntityRef *arc = quarter_circle();
    for (int n = 0; n < 8; ++n) {
        // Created before the failure is armed, so that the counted allocations are those of the
        // sampling alone.
        Polyline *p = new_polyline();
        geometry_fail_allocation_after(n);
        int done = sample_curve_polyline(arc, 0, 1, p);
        // Disarmed straight after the call, otherwise the new polyline of the next round could be
        // the allocation that fails.
        geometry_fail_allocation_after(-1);
        // The test does not fix how many allocations a run takes. It accepts success or failure
        // for any n, but nothing in between: all 50 points, or no count and no array.
        if (done) {
            EXPECT_EQ(p->point_count, 50);
        } else {
            EXPECT_EQ(p->point_count, 0) << n;
            EXPECT_EQ(p->points, nullptr) << n;
        }
    }
}

}  // namespace
}  // namespace convert_test
