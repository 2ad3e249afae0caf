// The curve paths through the curve and surface library: the conversions between the
// model's rational B-spline curves (kind 126) and the library's curves, clamping a curve to
// its parametric domain, and splitting it into cubic Bezier pieces.
#pragma once
#include "geometry/records.h"
#include "platform/cagd.h"

// The library curve of a kind-126 record: length = control points, order = degree + 1,
// rational point type, the knots expanded by their multiplicities, the weights (1.0 where the
// record has none) and the coordinates. Null when the record's knots do not add up to
// length + order, or the library refuses (its reason then goes to the error log).
CagdCurve *to_irit_curve(const RationalBSplineCurveWithKnots *curve);

// Fills a new kind-126 record from a library curve: degree = order - 1, the distinct knots in
// order with their multiplicities, the weights, one new point per control point. Returns 1, or
// 0 on exhaustion (record unchanged).
int from_irit_curve(const CagdCurve *source, RationalBSplineCurveWithKnots *out);

// Fills a new record of the 121-123 layout: degree and control points only (weights and knots
// dropped). Returns 1, or 0 on exhaustion (record unchanged).
int from_irit_curve_plain(const CagdCurve *source, BSplineCurve *out);

// The number of curves of a library list.
int irit_list_length(const CagdCurve *list);

// 1 when the curve is of kind 124 or 126 and its first knot's multiplicity differs from
// degree + 1, else 0.
int curve_is_unclamped(const EntityRef *curve);

// Replaces the member of a curve of kind 124 or 126 by its part over its parametric domain
// (a kind-126 record with clamped end knots), or, when the library cannot cut it, by a
// polyline of DISCRETISATION points over that domain (kind 101). The new member keeps the old
// one's header; the old member is released. Returns 0, or -1 when the curve could not be
// handed to the library (the reference is unchanged).
int clamp_curve_with_irit(EntityRef *curve);

// The curve as cubic Bezier pieces, each a new record of the 121-123 layout (degree 3, four
// control points, the curve's header); *pieces receives a pool array of them. Returns the
// number of pieces: 0 when the library refuses the curve (the reason is in the error log).
int cubic_bezier_pieces(const RationalBSplineCurveWithKnots *curve, BSplineCurve ***pieces);
