// The start and end points of any curve entity, and the end points of styled polylines.
#pragma once
#include "geometry/presentation.h"
#include "geometry/records.h"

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
