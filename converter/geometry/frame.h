// Frames of axis placements, transformation of points by cartesian operators, and the
// placement tests that let the writers skip an identity placement or transformation.
#pragma once
#include "geometry/records.h"

// The frame of an axis placement into frame[0] (x axis), frame[1] (y), frame[2] (z).
// Dimension 2: x = ref normalised over two components, or (1, 0) without one; y = x turned
// by +90 degrees; frame[2] is not touched. Dimension 3: z = the axis normalised, or (0, 0, 1)
// without one; x = the ref direction (by default (1, 0, 0), or (0, 1, 0) when z is within
// 1e-4 of (1, 0, 0)) projected on the plane normal to z and normalised; y = z x x normalised.
// A vector of norm at most 1e-8 is left as computed.
void build_axis_frame(int dimension, const Direction *axis, const Direction *ref_direction, Direction frame[3]);

// Applies a transformation select (kind 21 or 22 with its operator) to p in place: with a 3D
// operator p' = x axis1 + y axis2 + z axis3 + origin; with a 2D operator the frame of axis1
// (dimension 2) is applied to x and y and the origin added. Any other kind, or a null
// select, leaves p alone. An absent axis counts as its unit axis, an absent origin as 0.
void transform_point(const TransformationSelect *transformation, CartesianPoint *p);
// The same with a 3D operator alone.
void transform_point_3d(const CartesianTransformationOperator3d *op, CartesianPoint *p);

// 1 when a 3D operator (kind 22) has axis1, axis2, axis3 within 1e-8 of the unit axes, or a
// 2D operator (kind 21) has axis1 within 1e-8 of (1, 0, 0); else 0. Origin and scale are
// not looked at.
int is_axis_aligned_transformation(const TransformationSelect *transformation);
// Kind 13: 1 when the axis is (0, 0, 1), -1 when (0, 0, -1), else 0. Kind 12: 1 when the ref
// direction is (1, 0, 0), else 0. Other kinds 0. Tolerance 1e-8 on every component.
int circle_orientation(const EntityRef *placement);
// 1 when the placement sits at the origin with the ref direction (1, 0, 0) and the axis
// (0, 0, 1), or the ref direction (-1, 0, 0) and the axis (0, 0, -1) (kind 13); kind 12: at
// the origin with the ref direction (1, 0, 0) or (-1, 0, 0). Otherwise, and for null, 0.
int is_canonical_placement(const EntityRef *placement);
