// The point of a curve entity at a parameter, and the point of a parametric spline segment.
// Sampling calls evaluate_curve once per point: each call builds the knot sequence once and
// evaluates only the basis functions that can be non-zero at t.
#include "geometry/curve_eval.h"

#include "geometry/kinds.h"
#include "support/pool.h"

#include <cmath>
#include <cstddef>

namespace {

// Each evaluator writes only the coordinates of a point that the caller has already set up.
// evaluate_curve finds the rule for the curve's kind in the kind table and calls it with the bare
// member record. The three B-spline rules all end in evaluate_bspline and differ only in where the
// knots and weights come from, while lines and circles are worked out directly from their records.
// Parametric spline segments stay outside this dispatch and are evaluated straight from their
// coefficients.
void copy_coordinates(const CartesianPoint *from, CartesianPoint *to) {
    if (from == nullptr) return;
    for (int i = 0; i < 3; ++i) to->coordinates[i] = from->coordinates[i];
}

// The B-spline point at t. distinct/multiplicities are null for the piecewise Bezier curve,
// whose knots are implied; weights may be null (all 1).
void evaluate_bspline(const BSplineCurveCommon &c, const double *distinct, const int *multiplicities,
                      int distinct_count, const double *weights, double t, CartesianPoint *out) {
    int n = c.control_point_count, p = c.degree;
    // A B-spline has at least degree + 1 control points; the degree bounds the work per point.
    if (c.control_points == nullptr || n < 1 || p < 0 || p > n - 1) return;
    // The implied knots are built by dividing by the degree, so degree 0 is accepted only with an
    // explicit knot array.
    if (distinct == nullptr && p < 1) return;
    // The terms are widened before adding, so the sum cannot overflow int. Seven points of degree
    // 3 need 11 knots: 0 0 0 0 1 1 1 2 2 2 2.
    std::size_t capacity = static_cast<std::size_t>(n) + static_cast<std::size_t>(p) + 1;
    double *knots = static_cast<double *>(st_malloc(capacity * sizeof(double)));
    if (knots == nullptr) return;
    int knot_count = distinct == nullptr
                         ? piecewise_bezier_knots(p, n, knots, static_cast<int>(capacity))
                         : expand_knots(distinct, multiplicities, distinct_count, knots, static_cast<int>(capacity));
    // At least one interval is needed, and with no knots at all the clamp below would read in
    // front of the array.
    if (knot_count < 2) {
        pool_free(knots);
        return;
    }
    // A t outside the knots lies in no interval, which would make all basis values zero and the
    // result the origin; clamping evaluates at the nearest end knot instead.
    if (t < knots[0]) t = knots[0];
    if (t > knots[knot_count - 1]) t = knots[knot_count - 1];

    double small[64];
    double *values = small;
    int first = 0;
    // A result above 64 means that nothing was written and gives the room needed, so the call is
    // repeated with a large enough block. The second result can be smaller, because functions
    // without a control point are then cut off.
    int size = bspline_basis_values(knots, knot_count, n, p + 1, t, small, 64, &first);
    if (size > 64) {
        values = static_cast<double *>(st_malloc(static_cast<std::size_t>(size) * sizeof(double)));
        size = values ? bspline_basis_values(knots, knot_count, n, p + 1, t, values, size, &first) : 0;
    }
    double sum[3] = {0.0, 0.0, 0.0}, denominator = 0.0;
    for (int j = 0; j < size; ++j) {
        const CartesianPoint *point = c.control_points[first + j];
        // A missing point is left out of the denominator too, so the remaining points are still
        // averaged with their own weights.
        if (point == nullptr || values[j] == 0.0) continue;
        double w = (weights ? weights[first + j] : 1.0) * values[j];
        for (int k = 0; k < 3; ++k) sum[k] += w * point->coordinates[k];
        denominator += w;
    }
    // With degree 1, three points and knots 0 0 1 2 2, t = 1 gives the basis values 0, 2, 0: the
    // sum is twice the middle point and the denominator 2, so the middle point itself comes out.
    for (int k = 0; k < 3; ++k) out->coordinates[k] = std::fabs(denominator) < 1e-10 ? 0.0 : sum[k] / denominator;
    if (values != small && values != nullptr) pool_free(values);
    pool_free(knots);
}

// The parameter is an angle in radians. The direction ratios are used as stored, so they must be
// perpendicular unit vectors for the points to lie at distance r from the centre.
void evaluate_circle(const Circle *circle, double t, CartesianPoint *out) {
    const EntityRef *position = circle->position;
    if (position == nullptr || position->member == nullptr) return;
    const CartesianPoint *location = nullptr;
    double x[3] = {1.0, 0.0, 0.0}, y[3] = {0.0, 1.0, 0.0};
    if (position->kind == kind::axis2_placement_3d) {
        auto *a = static_cast<const Axis2Placement3d *>(position->member);
        location = a->location;
        double z[3] = {0.0, 0.0, 1.0};
        for (int i = 0; i < 3; ++i) {
            if (a->ref_direction) x[i] = a->ref_direction->ratios[i];
            if (a->axis) z[i] = a->axis->ratios[i];
        }
        // y is z cross x, which fixes the sense of travel: with x = (1,0,0), the axis (0,0,1)
        // gives y = (0,1,0), while (0,0,-1) gives (0,-1,0) and reverses the circle.
        y[0] = z[1] * x[2] - z[2] * x[1];
        y[1] = z[2] * x[0] - z[0] * x[2];
        y[2] = z[0] * x[1] - z[1] * x[0];
    } else if (position->kind == kind::axis2_placement_2d) {
        auto *a = static_cast<const Axis2Placement2d *>(position->member);
        location = a->location;
        if (a->ref_direction) {
            x[0] = a->ref_direction->ratios[0];
            x[1] = a->ref_direction->ratios[1];
        }
        // A quarter turn to the left: x = (0,1) gives y = (-1,0). The third components stay 0, so
        // the circle keeps the height of its location.
        y[0] = -x[1];
        y[1] = x[0];
    } else {
        return;
    }
    double c = std::cos(t), s = std::sin(t), r = circle->radius;
    for (int i = 0; i < 3; ++i) {
        double origin = location ? location->coordinates[i] : 0.0;
        out->coordinates[i] = origin + r * (c * x[i] + s * y[i]);
    }
}

}  // namespace

BSplineCurveCommon *bspline_common(int kind, void *member) {
    if (member == nullptr) return nullptr;
    MemberBSplineCommon common = kind_bspline_common(kind);
    return common ? common(member) : nullptr;
}

// Shares the lookup above by casting const away for the call, and hands the result back as const.
const BSplineCurveCommon *bspline_common(int kind, const void *member) {
    return bspline_common(kind, const_cast<void *>(member));
}

// The null knot array is what selects the implied knots in evaluate_bspline.
void evaluate_piecewise_bezier(const BSplineCurve *curve, double t, CartesianPoint *out) {
    evaluate_bspline(curve->common, nullptr, nullptr, 0, nullptr, t, out);
}

void evaluate_bspline_with_knots(const BSplineCurveWithKnots *curve, double t, CartesianPoint *out) {
    evaluate_bspline(curve->common, curve->knots, curve->knot_multiplicities, curve->knot_count, nullptr, t, out);
}

// Weights are read by control point index, so the array must be as long as the point array.
void evaluate_rational_bspline_with_knots(const RationalBSplineCurveWithKnots *curve, double t,
                                          CartesianPoint *out) {
    evaluate_bspline(curve->common, curve->knots, curve->knot_multiplicities, curve->knot_count, curve->weights, t,
                     out);
}

void evaluate_line(const Line *line, double t, CartesianPoint *out) {
    // The ends are copied, not interpolated, so they match the stored points exactly.
    if (std::fabs(t) <= 1e-8)
        copy_coordinates(line->start_point, out);
    else if (std::fabs(t - 1.0) <= 1e-8)
        copy_coordinates(line->end_point, out);
}

void evaluate_circle_at(const Circle *circle, double t, CartesianPoint *out) { evaluate_circle(circle, t, out); }

void evaluate_curve(const EntityRef *curve, double t, CartesianPoint *out) {
    if (curve == nullptr || curve->member == nullptr || out == nullptr) return;
    if (MemberEvaluate evaluate = kind_evaluate(curve->kind)) evaluate(curve->member, t, out);
}

void evaluate_spline_segment(const SplineSegment *segment, double x, CartesianPoint *out) {
    if (segment == nullptr || out == nullptr) return;
    for (int k = 0; k < 3; ++k) {
        const double *c = segment->coefficients[k];
        int n = segment->coefficient_count;
        double value = 0.0;
        if (c != nullptr && n > 0) {
            if (std::fabs(x) <= 1e-10) {
                value = c[0];
            } else {
                // Horner's scheme from the highest power down: coefficients 1, 2, 3 at x = 2 give
                // 3, then 8, then 17.
                for (int h = n - 1; h >= 0; --h) value = value * x + c[h];
            }
        }
        out->coordinates[k] = value;
    }
}
