// Surface conversions for output: the general rational form (kind 236) and explicit knots
// (kind 231), Bezier patches of a piecewise Bezier surface, parametric spline surfaces as
// piecewise Bezier surfaces, elementary surfaces as surfaces of revolution, bounded planes as
// bilinear patches, and the boundaries of bounded surfaces.
// Conversions build new records and leave their input untouched unless the comment says
// otherwise; a routine that builds records returns null (or 0) when the pool is exhausted or
// the input cannot be read, and releases what it had built.
#pragma once
#include "geometry/records.h"

// ---- the general rational form ----

// The surface as a kind-236 record. *ownership: 0 a new record, 1 the reference's own member
// (kind 236, returned as it is), -1 the kind cannot be converted (null returned). Kinds 231 to
// 235 follow the curve rules in u and in v (231 knots copied; 232 and 235 quasi-uniform knots,
// 235 with its weights; 233 piecewise Bezier knots; 234 Bezier knots), a linear extrusion
// (211) sweeps its curve's rational form by the extrusion axis's orientation ratios, a
// parametric spline surface (245) goes through its piecewise Bezier form; a rectangular
// trimmed surface (221) and a surface replica (250) give the conversion of their basis or
// parent, bounds and transformation not applied. Weights are 1.0 where none are given.
RationalBSplineSurfaceWithKnots *to_rational_bspline_surface(const EntityRef *surface, int *ownership);

// ---- implied knots made explicit ----

// Fill `out`, a new kind-231 record, from a surface of kind 232, 233 or 234 respectively:
// the header, degrees, counts, closed and self-intersect values, copies of the net, and the
// knots the kind implies in u and in v. Return 1, or 0 when the counts do not fit the kind's
// knots (233: count - 1 a multiple of the degree; 234: count = degree + 1) or on exhaustion
// (out unchanged).
int quasi_uniform_surface_to_knots(const BSplineSurface *surface, BSplineSurfaceWithKnots *out);
int piecewise_bezier_surface_to_knots(const BSplineSurface *surface, BSplineSurfaceWithKnots *out);
int bezier_surface_to_knots(const BSplineSurface *surface, BSplineSurfaceWithKnots *out);

// ---- patches and spline surfaces ----

// The Bezier patches of a piecewise Bezier surface (kind 233 layout): pu = (u count - u degree
// - 1) / u degree + 1 along u, pv likewise along v (whole patches only). *patches receives a
// pool array of pu * pv new records of the 232-234 layout, patch [i][j] at index i * pv + j,
// each with the source's header and degrees, degree + 1 points each way copied from the
// source points [i * u degree + k][j * v degree + l], closed and self intersect 0. Returns the
// number of patches, 0 when the surface cannot be split (nothing kept).
int split_piecewise_bezier_surface(const BSplineSurface *surface, BSplineSurface ***patches, int *pu, int *pv);

// Fills `out` (a record of the 232-234 layout) with the spline surface as a piecewise Bezier
// surface of one degree a in u and v (the largest block row or column count - 1): a M + 1 by
// a N + 1 points, the spline's whole header (use_count included), closed 0. Each block is
// expanded for the unit square of its patch, then turned into Bezier points. The spline is not
// changed; out's former net is released. Returns 1, or 0 (out unchanged).
int spline_surface_to_piecewise_bezier(const ParametricSplineSurface *spline, BSplineSurface *out);

// ---- elementary surfaces as surfaces of revolution ----
// Each fills `out` (a new record of the 212 layout) with the source's header, a new axis
// position (axis1 placement) that borrows the source position's location and one of its
// directions without counting them, and a new swept curve. Returns 1, or 0 when the source
// cannot be read or on exhaustion (out unchanged). release_borrowed_revolution hands such a
// result back without touching the borrowed records.

// Axis: the position's axis, turned round when none of its ratios is positive (in the shared
// direction record). Swept curve: a line from first to last.
int cylinder_to_revolution(const CylindricalSurface *cylinder, const CartesianPoint *first, const CartesianPoint *last,
                           SurfaceOfRevolution *out);
// Axis: the position's reference direction d. Swept curve: a line from location + (0, radius,
// 0) to the apex location + (radius / tan(semi angle)) d. 0 when tan(semi angle) is 0.
int cone_to_revolution(const ConicalSurface *cone, SurfaceOfRevolution *out);
// Axis: the position's axis. Swept curve: the half circle of the radius from location +
// radius axis to location - radius axis (a circle trimmed from 0 to pi).
int sphere_to_revolution(const SphericalSurface *sphere, SurfaceOfRevolution *out);
// Axis: the position's axis. Swept curve: the full circle of the minor radius centred at the
// major radius from the axis, in the plane through the axis normal to the reference direction.
int torus_to_revolution(const ToroidalSurface *torus, SurfaceOfRevolution *out);

// Frees a result of the builders above: the swept curve and the axis position, leaving the
// location and direction it borrows alone. Returns null.
SurfaceOfRevolution *release_borrowed_revolution(SurfaceOfRevolution *s);

// ---- boundaries ----

// First: the start point of the first segment's parent curve; last: the end point of the
// second segment's parent curve, or of the first when the boundary has one segment. Without
// segments both are left as initialised (origin, dimension 3).
void boundary_extent(const BoundaryCurve *boundary, CartesianPoint *first, CartesianPoint *last);

// The natural boundary of a kind-231 surface: a kind-162 record with tag 163 whose boundary
// curve has one segment per side of the net whose end points do not coincide, in the order
// v first, u last, v last, u first. Each segment's parent is a surface curve (190): its 3D
// curve a kind-124 curve through the side's points with the surface's knots in that
// direction, its associated geometry one pcurve whose reference curve is a degree-1
// piecewise Bezier curve between corners of the parameter domain; the sides run around the
// domain (u_first, v_first) -> (u_last, v_first) -> (u_last, v_last) -> (u_first, v_last),
// the 3D curve in the same sense as its pcurve. Null when the surface cannot be read.
CompositeCurveList *natural_boundary(const BSplineSurfaceWithKnots *surface);

// Tag 163 and a boundary curve of four pcurves, each a degree-1 Bezier curve (kind 123) of
// the unit square: (0, 0) -> (0, 1) -> (1, 1) -> (1, 0) -> (0, 0). Null on exhaustion.
CompositeCurveList *unit_square_boundary();

// Where boundary_as_composite takes the curves from.
enum BoundarySpace : int {
    BOUNDARY_PARAMETER_SPACE = 0,  // the pcurves' reference curves
    BOUNDARY_MODEL_SPACE = 1,      // the surface curves' 3D curves
};

// The number of inner boundaries (those not tagged 163), -1 when the surface has none at all.
int inner_boundary_count(const CurveBoundedSurface *surface);

// One boundary of the surface as a composite curve (kind 160 layout): `which` 0 is the outer
// boundary (tag 163), 1 .. inner_boundary_count the inner ones in order. Each segment gives
// the curve of its parent in the chosen space; a single segment whose curve is a composite
// curve gives that curve itself, its use_count raised. Curves held by reference (kind 120) are
// borrowed (ownership mode 1) when every segment's is; otherwise each segment gets a new
// reference sharing the curve's member (mode 2). Null when the boundary is absent or a
// segment has no curve in that space.
CompositeCurve *boundary_as_composite(const CurveBoundedSurface *surface, int which, int space);

// target->kind and target->member become source's, the member's use_count not raised.
void share_curve_member(const EntityRef *source, EntityRef *target);

// Replaces the plane basis of a bounded surface by a bilinear quasi-uniform patch (kind 232,
// 2 x 2 points) over the bounding rectangle of its boundaries in parameter space (sampled with
// DISCRETISATION points per curve), mapped by the plane's frame; the boundary curves' control
// points are rescaled into [0, 1] by that rectangle, in place. Returns 1, or 0 when the basis
// is not a plane, the boundaries cannot be read or span no area (nothing changed).
int plane_to_patch(CurveBoundedSurface *surface);
