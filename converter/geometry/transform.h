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

struct GeometricSet;
struct GeometricSetReplica;
struct Group;
struct StyledItem;
struct CompositeText;
struct TerminatorSymbol;
struct AnnotationFillAreaOccurrence;
struct DraughtingCallout;
struct GeneralSymbol;

// The moves of the kinds that have one, each given a record that is not null (depth: the
// nesting so far; basic: the basic move); the kind table holds them all (kind_move).
void move_cartesian_point(CartesianPoint *point, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 30
void move_line(Line *line, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 100
void move_polyline(Polyline *polyline, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 101
void move_circle(Circle *circle, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 111
void move_ellipse(Ellipse *ellipse, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 112
void move_curve_entity(EntityRef *curve, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 120
void move_plain_bspline(BSplineCurve *curve, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 121, 122, 123
void move_bspline_with_knots(BSplineCurveWithKnots *curve, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 124
void move_rational_bspline(RationalBSplineCurve *curve, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 125
void move_rational_bspline_with_knots(RationalBSplineCurveWithKnots *curve, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic,
                                      int depth);  // 126
void move_bspline_select(BSplineCurveSelect *curve, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 127
void move_trimmed_curve(TrimmedCurve *curve, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 130
void move_curve_replica(CurveReplica *replica, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 150
void move_composite_curve(CompositeCurve *curve, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 160
void move_surface_replica(SurfaceReplica *replica, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 250
void move_geometric_set(GeometricSet *set, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 260
void move_geometric_set_replica(GeometricSetReplica *replica, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 261
void move_group(Group *group, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth);  // 262

// The annotation moves of the kinds that have one, each given a record that is not null
// (depth: the nesting so far); the kind table holds them all (kind_annotation_move).
void move_annotation_curve_occurrence(StyledItem *item, const CartesianTransformationOperator3d *t, const MoveSettings &m, int depth);  // 813
void move_annotation_text_occurrence(StyledItem *item, const CartesianTransformationOperator3d *t, const MoveSettings &m, int depth);  // 844
void move_composite_text(CompositeText *text, const CartesianTransformationOperator3d *t, const MoveSettings &m, int depth);  // 866
void move_terminator_symbol(TerminatorSymbol *leader, const CartesianTransformationOperator3d *t, const MoveSettings &m, int depth);  // 816
void move_annotation_fill_area_occurrence(AnnotationFillAreaOccurrence *occurrence, const CartesianTransformationOperator3d *t, const MoveSettings &m,
                                          int depth);  // 846
void move_draughting_callout(DraughtingCallout *callout, const CartesianTransformationOperator3d *t, const MoveSettings &m, int depth);  // 852 to 857
void move_general_symbol(GeneralSymbol *symbol, const CartesianTransformationOperator3d *t, const MoveSettings &m, int depth);  // 870
