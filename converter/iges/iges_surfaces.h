// The writers of surfaces and of curves on surfaces: the surface dispatcher, Parametric Spline
// Surfaces (114), Ruled Surfaces (118), Surfaces of Revolution (120, also for cylinders),
// Tabulated Cylinders (122), Rational B-Spline Surfaces (128) of every B-spline surface kind,
// Offset Surfaces (140), Curves on a Parametric Surface (142) and Trimmed Surfaces (144).
// Planes are written by write_plane (iges_drawing.h).
//
// Every writer leaves exactly one value on the index stack: the pointer of the entity that
// stands for the record, or 0 when nothing was written.
#pragma once
#include "geometry/records.h"

// Parameter bounds handed to a surface writer (a rectangular trimmed surface hands its own
// to the writer of its basis).
struct SurfaceBounds {
    double u_start, u_end, v_start, v_end;
};

// The surface dispatcher: copies the reference's transform (and, for kinds 231, 232, 234, 235
// and 236, its blank status) into the member, then writes the member by its kind. Kinds it
// does not know push 0.
void write_surface(EntityRef *surface, const SurfaceBounds *bounds);
// References held by pcurves and other representations: kinds 30 to 262 through the entity
// dispatcher; anything else pushes 0.
void write_item(EntityRef *item);

// The directory pointer of the basis of the trimmed surface being written, 0 when none. The
// curve-on-surface writer names it as the surface of its curves.
int current_surface();

void write_ruled_surface(RuledSurface *surface);
void write_surface_of_revolution(SurfaceOfRevolution *surface, const SurfaceBounds *bounds);
// A cylinder as a Surface of Revolution: its axis, and a generatrix of length 50 parallel to
// the axis at the radius.
void write_cylinder(CylindricalSurface *surface, const SurfaceBounds *bounds);
void write_tabulated_cylinder(SurfaceOfLinearExtrusion *surface);
// Kinds 230 to 236 (230 by its subtype, or its own net as a degree-1 surface).
void write_bspline_surface(int kind, void *member, const SurfaceBounds *bounds);
void write_offset_surface(OffsetSurface *surface);
void write_spline_surface(ParametricSplineSurface *surface, const SurfaceBounds *bounds);
void write_surface_replica(SurfaceReplica *replica, const SurfaceBounds *bounds);
void write_trimmed_surface(CurveBoundedSurface *surface);
// A surface curve (190), an intersection or seam curve (191, 192) or a pcurve (140) as a Curve
// on a Parametric Surface of the current surface; with no current surface, or outside any
// parent, only its 3D curve.
void write_curve_on_surface(EntityRef *curve);

// ---- rows of the entity dispatcher (the reference's attributes are already handed down) ----
struct CartesianTransformationOperator3d;
// The surface kinds 202 to 250 through write_surface, without bounds.
void write_surface_entity(EntityRef *ref, const CartesianTransformationOperator3d *view_transformation);
// Kind 237: the nested surface reference through write_surface.
void write_nested_surface(EntityRef *ref, const CartesianTransformationOperator3d *view_transformation);
// Kinds 140 and 190 to 192.
void write_surface_curve_entity(EntityRef *ref, const CartesianTransformationOperator3d *view_transformation);

// ---- row of the curve dispatcher (kinds 140, 190 to 192; limits are not used) ----
void write_curve_on_surface_limited(EntityRef *curve, TrimmingValue *start, TrimmingValue *end);
