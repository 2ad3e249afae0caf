// The writers of a drawing and of the simplest geometry: drawing (404), views (410) with
// their clipping planes (108), matrices (124) and rotation property (406), points (116),
// point replicas, lines (110) and circular arcs (100); the entity dispatcher; and the
// in-place moves of records used by the views-suppressed mode and the annotation options.
// Every writer that writes one model record leaves exactly one value on the index stack.
#pragma once
#include "geometry/drawing.h"
#include "geometry/records.h"

// A Property entity's record: its header (form included) and its comma-separated text.
struct PropertyRecord {
    EntityHeader header;
    const char *text;
};

void write_drawing(Drawing *drawing);
void write_view(View *view, double origin_x, double origin_y);
// The dispatcher: picks the writer of the reference's kind after the propagations of its
// row. `view_transformation` is what the annotation options move annotations by (or null).
void write_entity(EntityRef *ref, const CartesianTransformationOperator3d *view_transformation);

void write_property(const PropertyRecord *property);
void write_plane(Plane *plane);
void write_transformation_3d(const CartesianTransformationOperator3d *op);
void write_transformation_2d(const CartesianTransformationOperator2d *op);
void write_transformation_select(const TransformationSelect *select);
// The same matrix with its rotation part times the placement's scale (a scale below 1e-8
// counts as 1), for parents that carry no scale of their own.
void write_scaled_transformation_select(const TransformationSelect *select);
void write_point(CartesianPoint *point);
void write_point_replica(PointReplica *replica);
void write_line(Line *line);
// Limits: trimming values (a point, or a parameter in radians) or null.
void write_circle(Circle *circle, TrimmingValue *start, TrimmingValue *end);

// In-place moves by a transformation (axes, origin, scale; a scale below 1e-8 counts as 1).
void map_point(const CartesianTransformationOperator3d *t, CartesianPoint *p);
void map_direction(const CartesianTransformationOperator3d *t, Direction *d);
// Moves the reference's member: points, lines, polylines, circles, ellipses, curves (120),
// B-spline curves, trimmed and composite curves, geometric sets and groups, curve, group and
// surface replicas (their own placement goes into their parent first), and annotations (see
// move_annotation). Other kinds are left alone.
void transform_entity(const CartesianTransformationOperator3d *t, EntityRef *ref);
// The same, for the curve kinds and the groups only (replicas inside groups are skipped).
void transform_entity_basic(const CartesianTransformationOperator3d *t, EntityRef *ref);
// Moves an annotation record (notes, leaders, annotation curves, fill areas, dimensions,
// labels, general symbols) in place: points mapped, directions and angles turned, sizes scaled.
void move_annotation(const CartesianTransformationOperator3d *t, int kind, void *member);

// ---- for tests ----
// The view number counter and the views-suppressed latch live as long as the module; tests
// that need a fresh module state set them back.
int iges_view_number();
// At the start of a run: the views-suppressed latch is cleared (the view number keeps counting).
void iges_begin_run();
void iges_reset_drawing_state();
