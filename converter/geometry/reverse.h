// Reversing curves in place, and the orientation and clean-up of composite curve segments.
#pragma once
#include "geometry/records.h"

// The B-spline reversals: the control points in reverse order (and the weights of kinds 125
// and 126). Kinds 124 and 126 also reverse their multiplicities and distinct knots and
// replace every knot k by K - k, K being the last knot before the reversal (1, 2, 4 become
// 0, 2, 3).
void reverse_plain_bspline(BSplineCurve *curve);  // 121, 122, 123
void reverse_bspline_with_knots(BSplineCurveWithKnots *curve);  // 124
void reverse_rational_bspline(RationalBSplineCurve *curve);  // 125
void reverse_rational_bspline_with_knots(RationalBSplineCurveWithKnots *curve);  // 126

// The reversals of the other kinds that have one, each given a record that is not null; the
// kind table holds them all (kind_reverse).
void reverse_line(Line *line);  // 100
void reverse_polyline(Polyline *polyline);  // 101
void reverse_trimmed_curve(TrimmedCurve *curve);  // 130: its basis curve
void reverse_curve_replica(CurveReplica *replica);  // 150: its parent curve
void reverse_offset_curve_3d(OffsetCurve3d *curve);  // 181: its basis curve
void reverse_composite_curve(CompositeCurve *curve);  // 160
void reverse_composite_curve_segment(CompositeCurveSegment *segment);  // 170: its parent curve

// Reverses the parameter direction of the curve in place: a line swaps its points and
// negates its direction; a polyline and the B-splines reverse their points; a trimmed curve,
// a curve replica and a 3D offset curve reverse their basis or parent curve; a composite
// curve (160) reverses the order of its segments and every segment's parent curve; a
// segment reverses its parent curve. Other kinds are left alone.
void reverse_curve(EntityRef *curve);

// Orients the segments of a composite curve (kind 160, at least two segments) so that each
// begins where the previous one ends, comparing x and y only; two points touch when both
// differences are below 0.001.
void chain_composite_segments(CompositeCurve *curve);

// Removes the segments whose parent curve is null: the parent curves of the later segments
// move down into the records before them and the count is lowered. The records past the new
// count, which hold no parent curve any more, are freed and their slots nulled.
void drop_empty_segments(CompositeCurve *curve);
