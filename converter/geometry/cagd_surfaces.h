// The surface paths through the curve and surface library: the conversions between the
// model's rational B-spline surfaces (kind 236) and the library's surfaces, clamping a
// B-spline surface to its parametric domain, and approximating an offset surface.
#pragma once
#include "geometry/records.h"
#include "platform/cagd.h"

// The library surface of a kind-236 record: lengths = control point counts, orders = degrees
// + 1, rational point type, the knots expanded by their multiplicities, weights (1.0 where the
// record has none) and coordinates, u varying fastest. Null when the record cannot be read,
// its knots do not add up to length + order in a direction, or the library refuses (the
// reason then goes to the error log).
CagdSurface *to_irit_surface(const RationalBSplineSurfaceWithKnots *surface);

// Fills a new kind-236 record from a library surface: degrees = orders - 1, the distinct
// knots with their multiplicities in u and in v, the weight net and one new point per control
// point. Returns 1, or 0 on exhaustion or an unreadable surface (record unchanged).
int from_irit_surface(const CagdSurface *source, RationalBSplineSurfaceWithKnots *out);

// 1 when, after following the basis of a rectangular trimmed surface (221) or the parent of a
// surface replica (250), the kind is 231 or 236; else 0.
int surface_needs_clamp(const EntityRef *surface);

// Replaces the surface by its part over its parametric domain, clamped in u and in v, as a new
// kind-236 record that keeps the header of the reference's member and the surface form, closed
// and self-intersect values of the surface it clamps: a rectangular trimmed
// surface is replaced whole (its bounds are not used), a surface replica keeps its
// transformation and has its parent clamped. The old member is released. Returns 0 (also when
// the kind cannot be converted: nothing changed), -1 when the library does not take the
// surface, -2 when it cannot cut it (reference unchanged in both cases).
int clamp_surface_with_irit(EntityRef *surface);

// Approximates the offset surface (its basis through trimmed surfaces and replicas) by a new
// kind-236 record in `out` (kind 236, member the record, with the offset's header): the
// library offset at the distance along the normal (the side of the Offset Surface entity)
// within TOL_FRONT_SURF. Returns 0, or -1 when the basis cannot be
// converted, -2 when the library does not take it, -3 when it cannot approximate the offset
// (out unchanged). The offset surface is not changed.
int offset_surface_with_irit(const OffsetSurface *offset, EntityRef *out);
