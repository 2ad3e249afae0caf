// Groups that stand in for dimensions, general symbols and placed groups when the settings
// ask the writers for simpler entities, and the offset curve made a curve of its own.
//
// A group made here (kind 262, definition flag 0 unless stated) has the source's header and
// elements that are new references of the stated kinds whose members are the source's records,
// shared without counting them. Once written it goes back with free_converted_group (or
// free_replica_group), never with release_group.
//
// Each conversion returns null when the pool is exhausted (st_malloc has logged it; nothing
// built is kept) or when the source holds nothing it can convert. A group whose source holds
// none of the parts has element count 0 and no element array.
#pragma once
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "geometry/transform.h"

// An angular dimension as a group. With RUDAX set, one element: a reference of kind 852 to the
// dimension itself. Otherwise: the text (866) when there is one, the leaders of contents 3 and
// 4 (816), then the witness lines of contents 1 and 2 (813), whose form is set to 11.
Group *angular_dimension_to_group(DraughtingCallout *angular);
// The leaders of contents 1 and 2 (816), then the witness lines of contents 3 and 4 (813, form
// set to 11). The text is left out: the writer writes it on its own.
Group *linear_dimension_to_group(DraughtingCallout *linear);
// The leaders of contents 1 and 2 (816); no text.
Group *diameter_leaders_to_group(const DraughtingCallout *diameter);
// The leader of content 1 (816); no text.
Group *radius_leaders_to_group(const DraughtingCallout *radius);
// The note (866) first, then one reference (816) per leader, then a copy of each geometry
// reference of the symbol (its kind, header and member). Absent parts are left out.
Group *symbol_to_group(const GeneralSymbol *symbol);

// Frees a group made by the conversions above: its element references, the array and the
// record. The members stay with the source.
void free_converted_group(Group *group);

// A placed group expanded: a group with the replica's header, kind 262, the parent group's
// element count and element array (the parent's own, shared), the replica's instance flag as
// definition flag and the parent's writer option. Every element is moved in place by the
// replica's transformation: a 3D operator (kind 22), a 2D one (kind 21) or the select's own
// axes, origin and scale. Null without a parent or a transformation.
Group *replica_to_group(GeometricSetReplica *replica, const MoveSettings &m);
// False when the replica's placement cannot be inverted (axes of no volume, a scale of 0 or
// past 1e8): its elements, once moved, could not be put back.
bool replica_reversible(const GeometricSetReplica *replica);
// Moves the elements of a group made by replica_to_group back where they were (by the
// inverse of the replica's transformation), so that the parent's records hold no placement
// of one replica when another is written. Nothing is done when the placement cannot be
// inverted (axes of no volume, a scale past 1e8).
void put_back_replica_group(Group *group, const GeometricSetReplica *replica, const MoveSettings &m);
// Frees a group made by replica_to_group: the record only (its elements are the parent's).
void free_replica_group(Group *group);

// OFFSET_TO_CURVE: the offset curve as a curve of its own, offset in its plane by the
// distance along N x T (N the unit ref direction, T the tangent), the sense in which readers
// take an Offset Curve entity. Lines, polylines (corners mitred), circles (radius r - d N.A
// for the axis A) and trimmed circles (point limits kept on the circle) are offset in place
// and the basis is returned; other curves are sampled into a new polyline (*made, returned
// in a new reference to free with free_offset_curve). Null, the basis unchanged, when the
// curve cannot be offset: no basis, no usable ref direction, a circle whose radius
// would not stay above 0, a kind that cannot be sampled, or exhaustion.
EntityRef *offset_curve_to_curve(OffsetCurve3d *offset, Polyline **made);
// Frees what offset_curve_to_curve made (nothing when `made` is null).
void free_offset_curve(EntityRef *curve, Polyline *made);
