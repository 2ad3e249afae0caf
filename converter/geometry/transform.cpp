// The in-place moves of records by a transformation: points, directions, curves, groups and
// replicas (a replica's own placement goes into its parent first); annotations are moved by
// transform_annotations.cpp.
#include "geometry/transform.h"

#include <cmath>

#include "geometry/drawing.h"
#include "geometry/kinds.h"
#include "geometry/lines.h"
#include "settings/settings.h"

namespace {

// A scale within 1e-8 of zero counts as not set and gives 1, so a move cannot collapse a shape
// onto a point. Negative scales pass through unchanged.
double scale_of(const CartesianTransformationOperator3d *t) {
    return std::fabs(t->scale) < 1e-8 ? 1.0 : t->scale;
}

// Component `k` of an axis. A missing axis acts as the unit vector along coordinate `unit`, so an
// operator with no axes at all does not turn anything.
double axis_ratio(const Direction *axis, int unit, int k) {
    return axis ? axis->ratios[k] : (unit == k ? 1.0 : 0.0);
}

void move_points(const CartesianTransformationOperator3d *t, const MoveSettings &m, CartesianPoint **points, int count) {
    if (!points) return;
    for (int i = 0; i < count; ++i)
        if (points[i]) map_point(t, m, points[i]);
}

// Returns the record's own point, not a copy, so mapping the result moves the placement itself.
// The kind must be tested first because it alone tells which type `member` has.
CartesianPoint *placement_location(EntityRef *position) {
    if (!position || !position->member) return nullptr;
    if (position->kind == kind::axis2_placement_3d)
        return static_cast<Axis2Placement3d *>(position->member)->location;
    if (position->kind == kind::axis2_placement_2d)
        return static_cast<Axis2Placement2d *>(position->member)->location;
    return nullptr;
}

Direction *placement_reference(EntityRef *position) {
    if (!position || !position->member) return nullptr;
    if (position->kind == kind::axis2_placement_3d)
        return static_cast<Axis2Placement3d *>(position->member)->ref_direction;
    if (position->kind == kind::axis2_placement_2d)
        return static_cast<Axis2Placement2d *>(position->member)->ref_direction;
    return nullptr;
}

// Declared early because the calls are mutually recursive: move looks at a reference, move_member
// picks the function for its kind, and that function calls move again for the curves or elements
// it holds.
void move(const CartesianTransformationOperator3d *t, const MoveSettings &m, EntityRef *ref, bool basic, int depth);

// The first trimming value of a trim that is a point, or null.
CartesianPoint *trim_point(TrimmingValue trim[2]) {
    for (int i = 0; i < 2; ++i)
        if (trim[i].kind == kind::cartesian_point && trim[i].point) return trim[i].point;
    return nullptr;
}

// The operator a transformation select stands for, as the moves take it (an absent axis is the
// unit one, an absent origin 0).
CartesianTransformationOperator3d operator_of(const TransformationSelect *s) {
    // The result is a copy, but its axis and origin pointers still lead to the records of the
    // select. Resetting the select therefore changes this operator as well, and the callers must
    // finish moving with it first.
    CartesianTransformationOperator3d op = {};
    op.scale = 1.0;
    if (!s) return op;
    if (s->kind == kind::cartesian_transformation_operator_3d && s->member)
        return *static_cast<const CartesianTransformationOperator3d *>(s->member);
    if (s->kind == kind::cartesian_transformation_operator_2d && s->member) {
        const auto *o = static_cast<const CartesianTransformationOperator2d *>(s->member);
        // The third axis stays null, which axis_ratio reads as the unit z axis, so a 2D operator
        // does not turn z out of its direction.
        op.axis1 = o->axis1, op.axis2 = o->axis2, op.local_origin = o->local_origin, op.scale = o->scale;
        return op;
    }
    // For another kind, or a null member, the operator is read from the fields of the select
    // itself.
    op.axis1 = s->axis1, op.axis2 = s->axis2, op.local_origin = s->local_origin, op.scale = s->scale;
    return op;
}

void set_unit(Direction *d, int unit) {
    if (d)
        for (int k = 0; k < 3; ++k) d->ratios[k] = k == unit ? 1.0 : 0.0;
}
// Writes into the existing records and skips absent ones, which need no value because the moves
// already read a missing axis as the unit one and a missing origin as 0.
void set_identity(Direction *a1, Direction *a2, Direction *a3, CartesianPoint *origin, double *scale) {
    set_unit(a1, 0), set_unit(a2, 1), set_unit(a3, 2);
    if (origin)
        for (double &c : origin->coordinates) c = 0.0;
    *scale = 1.0;
}
// Chooses its branch by the same tests as operator_of, so the operator that was read is the one
// that gets reset.
void reset_select(TransformationSelect *s) {
    if (!s) return;
    if (s->kind == kind::cartesian_transformation_operator_3d && s->member) {
        auto *o = static_cast<CartesianTransformationOperator3d *>(s->member);
        set_identity(o->axis1, o->axis2, o->axis3, o->local_origin, &o->scale);
    } else if (s->kind == kind::cartesian_transformation_operator_2d && s->member) {
        auto *o = static_cast<CartesianTransformationOperator2d *>(s->member);
        set_identity(o->axis1, o->axis2, nullptr, o->local_origin, &o->scale);
    } else {
        set_identity(s->axis1, s->axis2, nullptr, s->local_origin, &s->scale);
    }
}

void move_member(const CartesianTransformationOperator3d *t, const MoveSettings &m, int k, void *member, bool basic, int depth);

}  // namespace

// A replica's own placement goes into its parent, which then moves with the outer one; the
// replica is left placing it where it stands. A basic move leaves the replicas alone.
void move_curve_replica(CurveReplica *r, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth) {
    if (basic) return;
    // Example: a replica that doubles its parent is shifted by 10 in x. A parent point (1, 0, 0)
    // goes to (2, 0, 0), the replica becomes the identity, and the outer move takes the point to
    // (12, 0, 0).
    const CartesianTransformationOperator3d own = operator_of(r->transformation);
    move(&own, m, r->parent_curve, false, depth + 1);
    // Must stand after the first move, which still reads these axes and this origin. Without the
    // reset the placement would count twice, once in the parent and once in the replica.
    reset_select(r->transformation);
    move(t, m, r->parent_curve, false, depth + 1);
}

void move_geometric_set_replica(GeometricSetReplica *r, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth) {
    if (basic) return;
    const CartesianTransformationOperator3d own = operator_of(r->transformation);
    // The parent is handed on directly as a group, so this goes through move_member with a fixed
    // kind rather than through move.
    move_member(&own, m, kind::group, r->parent, false, depth + 1);
    reset_select(r->transformation);
    move_member(t, m, kind::group, r->parent, false, depth + 1);
}

void move_surface_replica(SurfaceReplica *r, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth) {
    if (basic) return;
    // Here the operator is used in place, not copied, so it must not be reset until the parent has
    // been moved by it. Without an operator just the outer move applies.
    if (CartesianTransformationOperator3d *o = r->transformation) {
        move(o, m, r->parent_surface, false, depth + 1);
        set_identity(o->axis1, o->axis2, o->axis3, o->local_origin, &o->scale);
    }
    move(t, m, r->parent_surface, false, depth + 1);
}

void move_cartesian_point(CartesianPoint *p, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool, int) { map_point(t, m, p); }

// The scale goes into the magnitude because map_direction leaves it out: under scale 2 a direction
// of magnitude 3 keeps its ratios, apart from the turn, and gets magnitude 6.
void move_line(Line *l, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool, int) {
    if (l->start_point) map_point(t, m, l->start_point);
    if (l->end_point) map_point(t, m, l->end_point);
    if (l->direction) {
        if (l->direction->orientation) map_direction(t, l->direction->orientation);
        l->direction->magnitude *= scale_of(t);
    }
}

void move_polyline(Polyline *p, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool, int) { move_points(t, m, p->points, p->point_count); }

void move_circle(Circle *c, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool, int) {
    if (CartesianPoint *l = placement_location(c->position)) map_point(t, m, l);
    c->radius *= scale_of(t);
}

void move_ellipse(Ellipse *e, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool, int) {
    double s = scale_of(t);
    if (CartesianPoint *l = placement_location(e->position)) map_point(t, m, l);
    // The reference direction has to turn with the move, since it sets how the two semi-axes lie
    // in the plane.
    if (Direction *r = placement_reference(e->position)) map_direction(t, r);
    // Under a negative scale the semi-axes keep their lengths instead of becoming negative.
    if (s > 1e-8) {
        e->semi_axis_1 *= s;
        e->semi_axis_2 *= s;
    }
}

void move_curve_entity(EntityRef *curve, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth) { move(t, m, curve, basic, depth + 1); }

// Moving the control points moves the whole curve, because a B-spline follows an affine map of its
// control points. Degree and parameters need no change.
void move_plain_bspline(BSplineCurve *c, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool, int) {
    move_points(t, m, c->common.control_points, c->common.control_point_count);
}

// Knots stay as they are: they belong to the parameter, not to the space the curve lies in.
void move_bspline_with_knots(BSplineCurveWithKnots *c, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool, int) {
    move_points(t, m, c->common.control_points, c->common.control_point_count);
}

// The weights stay too, as the same map applies to every control point.
void move_rational_bspline(RationalBSplineCurve *c, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool, int) {
    move_points(t, m, c->common.control_points, c->common.control_point_count);
}

void move_rational_bspline_with_knots(RationalBSplineCurveWithKnots *c, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool, int) {
    move_points(t, m, c->common.control_points, c->common.control_point_count);
}

void move_bspline_select(BSplineCurveSelect *c, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth) {
    // The range test relies on the B-spline subtypes having consecutive kind numbers between these
    // two. For a subtype outside it, the control points are taken from the select itself.
    if (c->subtype_kind >= kind::quasi_uniform_curve && c->subtype_kind <= kind::rational_b_spline_curve_with_knots)
        move_member(t, m, c->subtype_kind, c->member, basic, depth + 1);
    else
        move_points(t, m, c->control_points, c->control_point_count);
}

void move_trimmed_curve(TrimmedCurve *c, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth) {
    TrimmingValue *trims[2] = {c->trim_1, c->trim_2};
    CartesianPoint *ends[2] = {trim_point(c->trim_1), trim_point(c->trim_2)};
    // A mirroring move reverses the turning sense of an arc.
    EntityRef *basis = c->basis_curve;
    // The turning sense can be tested only when both trims hold a point; an arc trimmed by
    // parameters alone keeps its flag.
    if (basis && basis->member && ends[0] && ends[1] &&
        (basis->kind == kind::circle || basis->kind == kind::ellipse)) {
        EntityRef *position = basis->kind == kind::circle ? static_cast<Circle *>(basis->member)->position
                                                          : static_cast<Ellipse *>(basis->member)->position;
        CartesianPoint *location = placement_location(position);
        if (location) {
            // The test works on copies taken before anything is moved. Were the ends or the basis
            // curve mapped first, the operator would be compared against positions that already
            // include it.
            CartesianPoint centre = *location, p1 = *ends[0], p2 = *ends[1];
            if (!same_orientation(t, &centre, &p1, &p2))
                c->sense_agreement = c->sense_agreement == 1 ? 0 : 1;
        }
    }
    // Each trim has two values and both are looked at, while trim_point above stops at the first
    // point it finds.
    for (TrimmingValue *trim : trims)
        for (int i = 0; i < 2; ++i)
            if (trim[i].kind == kind::cartesian_point && trim[i].point) map_point(t, m, trim[i].point);
    move(t, m, basis, basic, depth + 1);
}

void move_composite_curve(CompositeCurve *c, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth) {
    // Segment records have no coordinates to map here; the move goes to their parent curves, and
    // move skips a null one.
    if (c->segments)
        for (int i = 0; i < c->segment_count; ++i)
            if (c->segments[i]) move(t, m, c->segments[i]->parent_curve, basic, depth + 1);
}

void move_geometric_set(GeometricSet *g, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth) {
    if (g->elements)
        for (int i = 0; i < g->element_count; ++i) move(t, m, g->elements[i], basic, depth + 1);
}

// The group's own kind decides whether `member` is a geometric set or `elements` is the list to
// walk; for other kinds nothing moves.
void move_group(Group *g, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth) {
    if (g->kind == kind::geometric_set) move_member(t, m, g->kind, g->member, basic, depth + 1);
    else if (g->kind == kind::group && g->elements)
        for (int i = 0; i < g->element_count; ++i) {
            EntityRef *e = g->elements[i];
            // A basic move passes over these two replica kinds here, which agrees with the early
            // return in their own move functions.
            if (basic && e && (e->kind == kind::geometric_set_replica || e->kind == kind::curve_replica))
                continue;
            move(t, m, e, basic, depth + 1);
        }
}

namespace {

void move_member(const CartesianTransformationOperator3d *t, const MoveSettings &m, int k, void *member, bool basic, int depth) {
    // The limit also ends the recursion if records refer to each other in a circle. Depth counts
    // calls that add 1, so one level of nesting can use up more than one step.
    if (!member || depth > 64) return;  // nesting this deep is a damaged model
    // A kind with no function in the table is tried as an annotation, but a basic move leaves it
    // where it is.
    if (MemberMove move_kind = kind_move(k)) move_kind(member, t, m, basic, depth);
    else if (!basic) move_annotation(t, m, k, member);  // surfaces are moved by their own writers
}

void move(const CartesianTransformationOperator3d *t, const MoveSettings &m, EntityRef *ref, bool basic, int depth) {
    if (t && ref) move_member(t, m, ref->kind, ref->member, basic, depth);
}
}  // namespace

// Only the value 1 turns the setting on.
MoveSettings move_settings(const Settings &s) { return MoveSettings{s.VUE == 1}; }

// Computes origin + scale * (x * axis1 + y * axis2 + z * axis3). With scale 2, origin (10, 0, 5)
// and no axes, the point (1, 2, 3) becomes (12, 4, 11).
void map_point(const CartesianTransformationOperator3d *t, const MoveSettings &m, CartesianPoint *p) {
    if (!t || !p) return;
    double s = scale_of(t);
    double o[3] = {0.0, 0.0, 0.0};
    if (t->local_origin)
        for (int k = 0; k < 3; ++k) o[k] = t->local_origin->coordinates[k];
    // Multiplies the z of the origin by the scale as well. In the example above it goes from 5 to
    // 10, and the point ends at z = 16 instead of 11.
    if (m.scale_origin_depth) o[2] *= s;
    // All three inputs are saved first, since each new coordinate depends on all of them and the
    // loop overwrites the point as it goes.
    double x = p->coordinates[0], y = p->coordinates[1], z = p->coordinates[2];
    for (int k = 0; k < 3; ++k)
        p->coordinates[k] = o[k] + s * (x * axis_ratio(t->axis1, 0, k) + y * axis_ratio(t->axis2, 1, k) +
                                        z * axis_ratio(t->axis3, 2, k));
}

// Turns the direction by the axes alone; origin and scale are left out because a direction has no
// position and its length is kept elsewhere. With axis1 = (0, 1, 0), the direction (1, 0, 0)
// becomes (0, 1, 0). The result is not normalised.
void map_direction(const CartesianTransformationOperator3d *t, Direction *d) {
    if (!t || !d) return;
    double x = d->ratios[0], y = d->ratios[1], z = d->ratios[2];
    for (int k = 0; k < 3; ++k)
        d->ratios[k] = x * axis_ratio(t->axis1, 0, k) + y * axis_ratio(t->axis2, 1, k) + z * axis_ratio(t->axis3, 2, k);
}

// The full move: replicas are resolved into their parents, and kinds without a table entry go on
// to move_annotation.
void transform_entity(const CartesianTransformationOperator3d *t, const MoveSettings &m, EntityRef *ref) { move(t, m, ref, false, 0); }
// The basic flag is handed down through nested curves, sets and groups, so replicas and
// annotations inside them stay unmoved too.
void transform_entity_basic(const CartesianTransformationOperator3d *t, const MoveSettings &m, EntityRef *ref) { move(t, m, ref, true, 0); }

