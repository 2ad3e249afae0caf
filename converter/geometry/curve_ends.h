// The start and end points of any curve entity, and the end points of styled polylines.
#pragma once
#include "geometry/presentation.h"
#include "geometry/records.h"

enum CurveEnd : int { CURVE_START = 0, CURVE_END = 1 };

// Initialise out's header and dimension (3), then write the curve's first (last) point,
// following the member kind: the line's stored points, the polyline's first and last points,
// the B-spline's first and last control points, the trims of a trimmed curve (the first
// trimming value that is a point, else the basis curve at the first parameter), a curve
// replica's parent point transformed, a parametric spline's first segment at the start
// parameter (last segment at the end parameter), a composite's first (last) segment, a
// segment's parent, an offset curve's basis point moved along the ref direction, a surface
// curve's 3D curve. Other kinds leave out as initialised.
void curve_start_point(const EntityRef *curve, CartesianPoint *out);
void curve_end_point(const EntityRef *curve, CartesianPoint *out);

// The coordinates of the first point of the polyline that the styled item holds; the last
// point is copied only when the polyline has at least two points. Anything else leaves out
// alone.
void polyline_first_point(const StyledItem *item, CartesianPoint *out);
void polyline_last_point(const StyledItem *item, CartesianPoint *out);

// The rules of the kinds that have one, each given a record that is not null; the kind table
// holds them all (kind_end_point). Each writes the point into out and leaves it alone when
// the point is missing.
void line_end_point(const Line *line, CurveEnd end, CartesianPoint *out);  // 100
void polyline_end_point(const Polyline *polyline, CurveEnd end, CartesianPoint *out);  // 101
void plain_bspline_end_point(const BSplineCurve *curve, CurveEnd end, CartesianPoint *out);  // 121, 122, 123
void bspline_with_knots_end_point(const BSplineCurveWithKnots *curve, CurveEnd end, CartesianPoint *out);  // 124
void rational_bspline_end_point(const RationalBSplineCurve *curve, CurveEnd end, CartesianPoint *out);  // 125
void rational_bspline_with_knots_end_point(const RationalBSplineCurveWithKnots *curve, CurveEnd end,
                                           CartesianPoint *out);  // 126
void bspline_select_end_point(const BSplineCurveSelect *curve, CurveEnd end, CartesianPoint *out);  // 127
void trimmed_curve_end_point(const TrimmedCurve *curve, CurveEnd end, CartesianPoint *out);  // 130
void curve_replica_end_point(const CurveReplica *replica, CurveEnd end, CartesianPoint *out);  // 150
void parametric_spline_end_point(const ParametricSplineCurve *curve, CurveEnd end, CartesianPoint *out);  // 151
void composite_curve_end_point(const CompositeCurve *curve, CurveEnd end, CartesianPoint *out);  // 160
void composite_curve_list_end_point(const CompositeCurveList *curve, CurveEnd end, CartesianPoint *out);  // 161
// 162: the segments of its boundary curve when it holds one.
void composite_curve_on_surface_end_point(const CompositeCurveList *curve, CurveEnd end, CartesianPoint *out);
void boundary_curve_end_point(const BoundaryCurve *curve, CurveEnd end, CartesianPoint *out);  // 163
void composite_curve_segment_end_point(const CompositeCurveSegment *segment, CurveEnd end,
                                       CartesianPoint *out);  // 170
void offset_curve_3d_end_point(const OffsetCurve3d *curve, CurveEnd end, CartesianPoint *out);  // 181
void surface_curve_end_point(const SurfaceCurve *curve, CurveEnd end, CartesianPoint *out);  // 190
void intersection_curve_end_point(const IntersectionCurve *curve, CurveEnd end, CartesianPoint *out);  // 191, 192
