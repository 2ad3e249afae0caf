// Evaluation of curve entities checked against closed forms.
#include "geometry/angles.h"
#include "geometry/curve_eval.h"
#include "toolkit_fixtures.h"

namespace {

using namespace toolkit_test;

// Evaluates hand-built curves at chosen parameters and compares the points with values worked out
// on paper. The helper at() presets a marker, calls evaluate_curve and returns the point, so a
// curve that cannot be evaluated shows up as the marker coming back. The cases run from B-splines
// and Bezier pieces through rational curves and extreme knot data to lines, circles and single
// spline segments.
class ToolkitEvaluate : public PoolTest {};

CartesianPoint at(const EntityRef *curve, double t) {
    CartesianPoint p = {};
    // -999 lies on none of the curves tested here, so an untouched point cannot be mistaken for a
    // computed one, as it could be with zeros.
    for (double &c : p.coordinates) c = -999;
    evaluate_curve(curve, t, &p);
    return p;
}

// The multiplicities expand to 0, 0, 1, 2, 3, 3, the 4 + 1 + 1 knots that four points of degree 1
// need. Each unit of t then runs along one leg: t = 2.25 is a quarter of the way from (3, 2) to
// (4, 0), giving (3.25, 1.5).
TEST_F(ToolkitEvaluate, DegreeOneCurveIsItsPolyline) {
    EntityRef *c = bspline_with_knots(1, {{0, 0}, {1, 2}, {3, 2}, {4, 0}}, {0, 1, 2, 3}, {2, 1, 1, 2});
    const struct {
        double t, x, y;
    } rows[] = {{0, 0, 0}, {0.5, 0.5, 1}, {1, 1, 2}, {1.5, 2, 2}, {2, 3, 2}, {2.25, 3.25, 1.5}, {3, 4, 0},
                {-1, 0, 0} /* clamped */, {7, 4, 0}};
    for (const auto &r : rows) {
        CartesianPoint p = at(c, r.t);
        EXPECT_NEAR(p.coordinates[0], r.x, 1e-12) << "t=" << r.t;
        EXPECT_NEAR(p.coordinates[1], r.y, 1e-12) << "t=" << r.t;
        EXPECT_NEAR(p.coordinates[2], 0, 1e-12) << "t=" << r.t;
    }
}

TEST_F(ToolkitEvaluate, QuadraticBezierAtHalf) {
    // (P0 + 2 P1 + P2) / 4, as a piecewise Bezier curve of one piece and as a rational curve.
    EntityRef *piecewise = plain_bspline(kind::piecewise_bezier_curve, 2, {{0, 0, 0}, {2, 4, 2}, {4, 0, 6}});
    // Equal weights cancel in the quotient, so the rational curve has to match the polynomial one:
    // z is (0 + 2 * 2 + 6) / 4 = 2.5.
    EntityRef *rational = rational_with_knots(2, {{0, 0, 0}, {2, 4, 2}, {4, 0, 6}}, {0, 1}, {3, 3}, {1, 1, 1});
    EXPECT_XYZ(at(piecewise, 0.5), 2, 2, 2.5, 1e-12);
    EXPECT_XYZ(at(rational, 0.5), 2, 2, 2.5, 1e-12);
    EXPECT_XYZ(at(piecewise, 1), 4, 0, 6, 1e-12);
}

TEST_F(ToolkitEvaluate, PiecewiseBezierRunsOnePiecePerUnit) {
    // Two quadratic pieces: parameters 0..1 and 1..2; the second piece is P2 P3 P4.
    EntityRef *c = plain_bspline(kind::piecewise_bezier_curve, 2, {{0, 0}, {1, 1}, {2, 0}, {4, 4}, {6, 0}});
    // t = 1 is the joint, where both pieces give the shared point P2.
    EXPECT_XYZ(at(c, 1), 2, 0, 0, 1e-12);
    // Halfway through the second piece, x is (2 + 2 * 4 + 6) / 4 = 4 and y is (0 + 2 * 4 + 0) / 4
    // = 2.
    EXPECT_XYZ(at(c, 1.5), 4, 2, 0, 1e-12);
    EXPECT_XYZ(at(c, 2), 6, 0, 0, 1e-12);
}

TEST_F(ToolkitEvaluate, RationalQuarterCircleStaysOnTheCircle) {
    const double w = std::sqrt(0.5);
    // A middle weight of sqrt(1/2), the cosine of half the 90 degree arc, is what turns the
    // quadratic into an exact circle; with a weight of 1 it would be a parabola.
    EntityRef *c = rational_with_knots(2, {{3, 0}, {3, 3}, {0, 3}}, {0, 1}, {3, 3}, {1, w, 1});
    for (int i = 0; i <= 20; ++i) {
        CartesianPoint p = at(c, i / 20.0);
        EXPECT_NEAR(std::hypot(p.coordinates[0], p.coordinates[1]), 3, 1e-12) << "t=" << i / 20.0;
    }
    EXPECT_XYZ(at(c, 0.5), 3 * w, 3 * w, 0, 1e-12);
}

TEST_F(ToolkitEvaluate, HighDegreeAndInconsistentKnotsStayInBounds) {
    // Degree 40: more basis values than the evaluation keeps on its stack.
    BSplineCurveWithKnots *high = new_b_spline_curve_with_knots();
    high->common.degree = 40;
    high->common.control_point_count = 41;
    high->common.control_points = geometry_array<CartesianPoint *>(41);
    // With all points equal, the result is 5 times the sum of the basis values. That sum is 1
    // inside the knot range, so a lost or misplaced value shows at once.
    for (int i = 0; i < 41; ++i) high->common.control_points[i] = point(5, 5, 5);
    high->knot_count = 2;
    high->knots = array_of({0.0, 1.0});
    high->knot_multiplicities = array_of({41, 41});
    EXPECT_XYZ(at(ref(kind::b_spline_curve_with_knots, high), 0.3), 5, 5, 5, 1e-9);
    // Multiplicities that add up to fewer knots than the curve needs.
    EntityRef *short_knots = bspline_with_knots(2, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, {0, 1}, {3, 3});
    // Four points of degree 2 need 7 knots, but 3 + 3 gives 6. The start is still well defined; at
    // the other end only a finite x is required.
    EXPECT_XYZ(at(short_knots, 0), 1, 0, 0, 1e-12);
    CartesianPoint p = at(short_knots, 1);
    EXPECT_TRUE(std::isfinite(p.coordinates[0]));
}

TEST_F(ToolkitEvaluate, UnusableCurvesLeaveThePointAlone) {
    EntityRef *cases[] = {
        plain_bspline(kind::piecewise_bezier_curve, 0, {{1, 1}, {2, 2}}),  // no degree
        plain_bspline(kind::piecewise_bezier_curve, 3, {{1, 1}, {2, 2}}),  // degree beyond the points
        bspline_with_knots(2, {}, {0, 1}, {3, 3}),                          // no points
        line({0, 0, 0}, {1, 1, 1}),                                         // a line between its ends
    };
    // The tolerance of 0 demands that the marker come back exactly.
    for (EntityRef *c : cases) EXPECT_XYZ(at(c, 0.5), -999, -999, -999, 0);
}

TEST_F(ToolkitEvaluate, LineEndsAndCircles) {
    EntityRef *l = line({1, 2, 3}, {4, 5, 6});
    EXPECT_XYZ(at(l, 0), 1, 2, 3, 0);
    // A parameter just past 1 still counts as the end and returns the stored end point exactly.
    EXPECT_XYZ(at(l, 1 + 5e-9), 4, 5, 6, 0);

    Axis2Placement3d *a3 = new_axis2_placement_3d();
    a3->location = point(1, 2, 0);
    // The reference direction fixes where t = 0 lies: (1, 2) + 2 * (0, 1) = (1, 4). The frame's
    // second axis is z cross ref = (-1, 0, 0), so a quarter turn gives (-1, 2).
    a3->ref_direction = direction(0, 1, 0);
    a3->axis = direction(0, 0, 1);
    Circle *c3 = new_circle();
    c3->position = ref(kind::axis2_placement_3d, a3);
    c3->radius = 2;
    EntityRef *circle3 = ref(kind::circle, c3);
    EXPECT_XYZ(at(circle3, 0), 1, 4, 0, 1e-12);
    EXPECT_XYZ(at(circle3, TOOLKIT_PI / 2), -1, 2, 0, 1e-12);

    Axis2Placement2d *a2 = new_axis2_placement_2d();
    a2->location = point(1, 1, 0);
    a2->ref_direction = direction(1, 0, 0);
    Circle *c2 = new_circle();
    c2->position = ref(kind::axis2_placement_2d, a2);
    c2->radius = 3;
    EXPECT_XYZ(at(ref(kind::circle, c2), TOOLKIT_PI / 2), 1, 4, 0, 1e-12);
}

TEST_F(ToolkitEvaluate, SplineSegmentPolynomial) {
    SplineSegment *s = new_spline_segment();
    s->coefficient_count = 3;
    s->coefficients[0] = array_of({1.0, 2.0, 3.0});
    s->coefficients[1] = array_of({-1.0, 0.0, 1.0});
    CartesianPoint p = {};
    // x = 1 + 2 * 2 + 3 * 4 = 17 and y = -1 + 0 + 4 = 3.
    evaluate_spline_segment(s, 2, &p);
    EXPECT_XYZ(p, 17, 3, 0, 1e-12);  // no z coefficients: 0
    // The linear term would add 2e-11 to x, and the zero tolerance below rejects even that. The
    // point still holds 17 and 3 from the previous call, so it must be overwritten.
    evaluate_spline_segment(s, 1e-11, &p);
    EXPECT_XYZ(p, 1, -1, 0, 0);  // the constant term alone
}

}  // namespace
