// The in-place moves of records by a transformation (axes, origin, scale; a scale below 1e-8
// counts as 1), as the views-suppressed mode, the annotation options and the replicas put
// records where they are seen.
#pragma once
#include "geometry/records.h"

// What the moves take from the settings: under VUE 1 the depth of the transformation's
// origin is scaled with the rest.
struct MoveSettings {
    bool scale_origin_depth;
};
struct Settings;
MoveSettings move_settings(const Settings &s);

void map_point(const CartesianTransformationOperator3d *t, const MoveSettings &m, CartesianPoint *p);
void map_direction(const CartesianTransformationOperator3d *t, Direction *d);
// Moves the reference's member: points, lines, polylines, circles, ellipses, curves (120),
// B-spline curves, trimmed and composite curves, geometric sets and groups, curve, group and
// surface replicas (their own placement goes into their parent first), and annotations (see
// move_annotation). Other kinds are left alone.
void transform_entity(const CartesianTransformationOperator3d *t, const MoveSettings &m, EntityRef *ref);
// The same, for the curve kinds and the groups only (replicas inside groups are skipped).
void transform_entity_basic(const CartesianTransformationOperator3d *t, const MoveSettings &m, EntityRef *ref);
// Moves an annotation record (notes, leaders, annotation curves, fill areas, dimensions,
// labels, general symbols) in place: points mapped, directions and angles turned, sizes scaled.
void move_annotation(const CartesianTransformationOperator3d *t, const MoveSettings &m, int kind, void *member);
