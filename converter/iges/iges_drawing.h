// The writers of a drawing and of the simplest geometry: drawing (404), views (410) with
// their clipping planes (108), matrices (124) and rotation property (406), points (116),
// point replicas, lines (110) and circular arcs (100); and the entity dispatcher.
// Every writer that writes one model record leaves exactly one value on the index stack.
#pragma once
#include <vector>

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
// Every kind the dispatcher has a row for, in the order of its rows: a kind appears once for
// each row that covers it.
std::vector<int> dispatched_kinds();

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

// ---- for tests ----
// The view number counter lives as long as the module (it keeps counting from one run to
// the next); tests that need a fresh module state set it back, with the current writer's
// views-suppressed latch.
int iges_view_number();
void iges_reset_drawing_state();
