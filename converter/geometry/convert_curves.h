// Curve conversions for output: the general rational form (kind 126), splitting piecewise
// Bezier curves, power basis segments, and uniform and adaptive sampling into polylines.
// Every conversion builds new records and leaves its input untouched unless its comment says
// otherwise. Routines that build records return null (or 0) when the pool is exhausted or the
// input is not a curve of its kind that they can read; what they had built is released.
// The B-spline reversals are in reverse.h.
#pragma once
#include "geometry/records.h"

// Most points a polyline made by sampling holds.
constexpr int ADAPTIVE_POINTS_MAX = 5000;
constexpr int UNIFORM_POINTS_MAX = 100000;

// ---- the general rational form ----

// The curve as a kind-126 record. *ownership: 0 a new record, 1 the reference's own member
// (kind 126, returned as it is), -1 the kind cannot be converted (null returned). Lines and
// the B-spline kinds 121 to 125 are converted; a trimmed curve (130) and a curve replica (150)
// give the conversion of their basis or parent curve, trims and transformation not applied.
RationalBSplineCurveWithKnots *to_rational_bspline(const EntityRef *curve, int *ownership);

// Degree 1 from the start point to start + (magnitude / |orientation|) orientation (the
// direction vector's end, not the stored end point); when |orientation|^2 is at most 1e-8,
// to start + |orientation|^2 orientation. The header is not copied.
RationalBSplineCurveWithKnots *line_to_rational(const Line *line);
// Knots 0, 1 of multiplicity degree + 1; needs degree + 1 control points.
RationalBSplineCurveWithKnots *bezier_to_rational(const BSplineCurve *curve);
// Knots 0, 1, ..., s + 1 with s = (n - p - 1) / p interior knots of multiplicity p; needs
// n - 1 to be a multiple of the degree p.
RationalBSplineCurveWithKnots *piecewise_bezier_to_rational(const BSplineCurve *curve);
// Knots 0, 1, ..., n - p, the ends of multiplicity p + 1.
RationalBSplineCurveWithKnots *quasi_uniform_to_rational(const BSplineCurve *curve);
// As the quasi-uniform case, the weights copied.
RationalBSplineCurveWithKnots *rational_to_rational_with_knots(const RationalBSplineCurve *curve);
// Knots and multiplicities copied, weights 1.0.
RationalBSplineCurveWithKnots *with_knots_to_rational(const BSplineCurveWithKnots *curve);

// ---- splitting and power basis ----

// The pieces of a piecewise Bezier curve (kind 122 layout): (n - p - 1) / p + 1 new records
// of degree p with p + 1 control points each, the source's header, closed 0 and self
// intersect 0; piece k copies source points k p .. k p + p, so each piece starts at the
// previous one's last point. *pieces receives a pool array of the records. Returns the
// number of pieces, 0 when the curve cannot be split (or on exhaustion, nothing kept).
int split_piecewise_bezier(const BSplineCurve *curve, BSplineCurve ***pieces);

// Fills the segment with the power basis form of one Bezier piece of degree p:
// c_k = sum_{l <= k} C(p, k) C(k, l) (-1)^(k - l) P_l per coordinate, p + 1 coefficients,
// parameters 0 to 1. Returns 1, or 0 (segment unchanged).
int bezier_to_power_basis(const BSplineCurve *piece, SplineSegment *segment);

// Rebuilds the spline's segments from a piecewise Bezier curve: dimension 3, spline type 1,
// one segment per piece (parameters 0 to 1 each), start parameter 0, end parameter 1. The
// spline's former segments are released. Returns 1, or 0 (spline unchanged).
int piecewise_bezier_to_spline_segments(const BSplineCurve *curve, ParametricSplineCurve *spline);

// A degree-1 record of the 121-123 layout through copies of the polyline's points, with the
// polyline's header; null for fewer than two points.
BSplineCurve *polyline_to_bspline(const Polyline *polyline);

// Fills `out` (a new record of the 121-123 layout) with the spline as a piecewise Bezier
// curve: degree a = the largest coefficient count - 1, a * segments + 1 control points, the
// spline's header, closed 0, self intersect 0. With `unit_segments` 0, a segment whose
// parameters do not run from j to j + 1 is first re-expanded for the unit interval. The
// spline is not changed. Returns 1, or 0 (out unchanged).
int spline_to_piecewise_bezier(const ParametricSplineCurve *spline, int unit_segments, BSplineCurve *out);

// out[i] = (u1 - u0)^i sum_{k = 0 .. n - i} C(i + k, i) u0^k c[i + k]: the coefficients of
// p(u0 + (u1 - u0) s) for the count = n + 1 coefficients of p. out may be c.
void reparametrise_polynomial(const double *c, int count, double u0, double u1, double *out);

// The (n + 1) x (n + 1) matrix, row-major in a pool block, that turns power basis
// coefficients into Bezier points: M[i][j] = C(i, j) / C(n, j) for j <= i, 0 above the
// diagonal. Null for n < 0 or exhaustion.
double *power_to_bezier_matrix(int n);

// ---- sampling ----

// Fills the polyline with DISCRETISATION points (at least 2, at most UNIFORM_POINTS_MAX) of
// the curve at equal parameter steps from t0 to t1, both ends included. Former points are
// released. Returns 1, or 0 on exhaustion (polyline unchanged).
int sample_curve_polyline(const EntityRef *curve, double t0, double t1, Polyline *polyline);

// Samples the curve over its whole range: 122 from 0 to the number of pieces; 124 and 126
// from the first to the last distinct knot; a trimmed curve (130) whose first trimming values
// are both parameters, its basis curve between them. Then copies the reference's header into
// the polyline. Returns 1, or 0 for a kind that is not sampled (polyline unchanged).
int curve_to_polyline(const EntityRef *curve, Polyline *polyline);

// Fills the polyline with points of the curve from t0 to t1: BASE_DISCRETISATION points at
// equal steps and the middle of every knot span no step falls into, then, pair by pair,
// middle points inserted while a middle lies off the pair's chord segment by more than
// sqrt(tolerance / 2) times the chord (the bending of an angle whose cosine is 1 - tolerance;
// a closed chord splits while its middle is away), no interval narrower than TOLERANCE_3D is
// split, and the polyline holds at most ADAPTIVE_POINTS_MAX points. A point where the last
// one stands is not kept: a curve that stays in one place gives one point. Returns 1, or 0
// on exhaustion.
int adaptive_polyline(const EntityRef *curve, double t0, double t1, Polyline *polyline, double tolerance);

// One polyline per span of the curve between its breaks (the ends of its domain and the
// interior knots of multiplicity degree + 1), each with the curve's header, sampled with
// adaptive_polyline within SEUIL_COLINEARITE. *polylines receives a pool array of them.
// Returns the number of polylines (0 when the curve cannot be read, or on exhaustion).
int nurbs_to_polylines(const RationalBSplineCurveWithKnots *curve, Polyline ***polylines);
