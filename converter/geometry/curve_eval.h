// Evaluation of curves: B-spline basis functions and knot sequences, the point of a curve
// entity at a parameter, and the point of a parametric spline segment.
#pragma once
#include "geometry/records.h"

// ---- on plain arrays ----

// The basis function of order k (degree k - 1) at t by the Cox-de Boor recursion, for a
// curve of `count` control points whose full knot sequence has count + degree + 1 values.
// Order 1 is 1 when knots[i] <= t <= knots[i+1] (the interval of function count - 1 reaching
// 1e-10 past its upper knot), else 0; a term whose denominator is at most 1e-10 in
// magnitude is dropped. A function whose support passes the last knot gives 0.
double bspline_basis(int i, int k, double t, const double *knots, int degree, int count);

// Every basis function of the given order that can be non-zero at t, computed together:
// values[j] = bspline_basis(first + j, order, t, ...) for j < the returned number, restricted
// to the `count` functions that have a control point; the others are zero. knot_count is the
// length of the full knot sequence. When `capacity` is too small nothing is written and the
// number of values needed is returned (larger than capacity).
int bspline_basis_values(const double *knots, int knot_count, int count, int order, double t,
                         double *values, int capacity, int *first);

// The full knot sequence of a piecewise Bezier curve: degree + 1 zeros, then 1, 2, ... each
// repeated degree times for the (count - degree - 1) / degree interior knots, then degree + 1
// copies of the next integer. Returns the number of knots written (at most capacity); 0 when
// degree < 1 or count < degree + 1.
int piecewise_bezier_knots(int degree, int count, double *knots, int capacity);

// The full knot sequence from distinct knots and their multiplicities (a negative
// multiplicity counts as 0). Returns the number of knots written (at most capacity).
int expand_knots(const double *distinct, const int *multiplicities, int distinct_count,
                 double *knots, int capacity);

// ---- on curve records ----

// The B-spline common part of a member of kind 121 to 126, or null for any other kind.
BSplineCurveCommon *bspline_common(int kind, void *member);
const BSplineCurveCommon *bspline_common(int kind, const void *member);

// Writes the point of the curve at parameter t into out's coordinates.
// - 122, 124, 126: the B-spline point, t clamped to the knot range; each coordinate is
//   sum N_i P_i / sum N_i (126: weighted), or 0 when the denominator is below 1e-10. The
//   basis values at a knot may add up to more than one; the division restores the partition.
// - 100: t within 1e-8 of 0 gives the start point, of 1 the end point.
// - 111: L + r (cos t X + sin t Y) with the position's location L, ref direction X and
//   Y = axis x X (for a 2D position, X turned by +90 degrees).
// Any other kind, an unusable record (degree not below the point count, no points) or any
// other parameter of a line leaves out unchanged.
void evaluate_curve(const EntityRef *curve, double t, CartesianPoint *out);
// The rules of those kinds, each given a record that is not null; the kind table holds them
// all (kind_evaluate).
void evaluate_piecewise_bezier(const BSplineCurve *curve, double t, CartesianPoint *out);  // 122
void evaluate_bspline_with_knots(const BSplineCurveWithKnots *curve, double t, CartesianPoint *out);  // 124
void evaluate_rational_bspline_with_knots(const RationalBSplineCurveWithKnots *curve, double t,
                                          CartesianPoint *out);  // 126
void evaluate_line(const Line *line, double t, CartesianPoint *out);  // 100
void evaluate_circle_at(const Circle *circle, double t, CartesianPoint *out);  // 111

// The point of a parametric spline segment at its local parameter x: each coordinate is
// sum c_h x^h over the segment's coefficients (the constant term alone when x is within
// 1e-10 of 0; 0 for a coordinate without coefficients).
void evaluate_spline_segment(const SplineSegment *segment, double x, CartesianPoint *out);
