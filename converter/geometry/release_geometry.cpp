// Release routines of the point, placement, transformation and curve records, and the family
// releases of the geometric selects (point, placement, axis2 placement, pcurve or surface,
// curve entity, geometric set select, representation item).
#include "geometry/records_family.h"

// Drops one owner's hold on a point, placement, transformation, curve or representation record,
// and frees the record once nobody else holds it. The use count holds the number of other owners,
// so zero on entry means the caller is the last one: owned children are released first, then the
// block goes back to the pool. The result is the record while it survives and null once it is
// gone, and owners store it back over their own pointer. Children whose type depends on a kind sit
// in a carrier with its own count, and the family releases near the end pass their member to
// release_family_member.
void *release_plain(void *record) {
    // The count is read through ModelEntity, so this suits only records that begin with the same
    // header. Nothing inside the record is looked at, so a record that owns other records needs a
    // routine of its own.
    auto *r = static_cast<ModelEntity *>(record);
    if (!r) return nullptr;
    // With a use count of 2 there are three owners: the first release lowers it to 1, the second
    // to 0, and both return the record. The third finds 0 and frees it.
    if (still_owned(r)) return r;
    pool_free(r);
    return nullptr;
}

Direction *release_direction(Direction *d) { return static_cast<Direction *>(release_plain(d)); }

Vector *release_vector(Vector *v) {
    if (!v) return nullptr;
    if (still_owned(v)) return v;
    // Children are reached through fields of the record, so they must be released before pool_free
    // takes the block. They are touched only after still_owned has failed, because until then the
    // other owners still rely on them.
    v->orientation = release_direction(v->orientation);
    pool_free(v);
    return nullptr;
}

CartesianPoint *release_cartesian_point(CartesianPoint *p) {
    return static_cast<CartesianPoint *>(release_plain(p));
}

Axis1Placement *release_axis1_placement(Axis1Placement *p) {
    if (!p) return nullptr;
    if (still_owned(p)) return p;
    p->location = release_cartesian_point(p->location);
    p->axis = release_direction(p->axis);
    pool_free(p);
    return nullptr;
}

Axis2Placement2d *release_axis2_placement_2d(Axis2Placement2d *p) {
    if (!p) return nullptr;
    if (still_owned(p)) return p;
    p->location = release_cartesian_point(p->location);
    p->ref_direction = release_direction(p->ref_direction);
    pool_free(p);
    return nullptr;
}

Axis2Placement3d *release_axis2_placement_3d(Axis2Placement3d *p) {
    if (!p) return nullptr;
    if (still_owned(p)) return p;
    p->location = release_cartesian_point(p->location);
    p->ref_direction = release_direction(p->ref_direction);
    p->axis = release_direction(p->axis);
    pool_free(p);
    return nullptr;
}

CartesianTransformationOperator2d *release_transformation_2d(CartesianTransformationOperator2d *t) {
    if (!t) return nullptr;
    if (still_owned(t)) return t;
    t->axis1 = release_direction(t->axis1);
    t->axis2 = release_direction(t->axis2);
    t->local_origin = release_cartesian_point(t->local_origin);
    pool_free(t);
    return nullptr;
}

CartesianTransformationOperator3d *release_transformation_3d(CartesianTransformationOperator3d *t) {
    if (!t) return nullptr;
    if (still_owned(t)) return t;
    t->axis1 = release_direction(t->axis1);
    t->axis2 = release_direction(t->axis2);
    t->local_origin = release_cartesian_point(t->local_origin);
    t->axis3 = release_direction(t->axis3);
    pool_free(t);
    return nullptr;
}

TransformationSelect *release_transformation_select(TransformationSelect *t) {
    if (!t) return nullptr;
    if (still_owned(t)) return t;
    // For a kind this family does not accept, the call leaves the member alone and logs nothing.
    // The axes and origin held in the select itself are released either way, so the steps below
    // need no test of the kind.
    release_family_member(FAMILY_TRANSFORMATION, t->kind, &t->member);
    t->axis1 = release_direction(t->axis1);
    t->axis2 = release_direction(t->axis2);
    t->local_origin = release_cartesian_point(t->local_origin);
    pool_free(t);
    return nullptr;
}

PointOnCurve *release_point_on_curve(PointOnCurve *p) {
    if (!p) return nullptr;
    if (still_owned(p)) return p;
    p->basis_curve = release_curve_entity(p->basis_curve);
    pool_free(p);
    return nullptr;
}

PointOnSurface *release_point_on_surface(PointOnSurface *p) {
    if (!p) return nullptr;
    if (still_owned(p)) return p;
    p->basis_surface = release_surface_entity(p->basis_surface);
    pool_free(p);
    return nullptr;
}

DegeneratePcurve *release_degenerate_pcurve(DegeneratePcurve *p) {
    if (!p) return nullptr;
    if (still_owned(p)) return p;
    p->basis_surface = release_surface_entity(p->basis_surface);
    // This goes down through the representation to its items and its context, each with its own
    // use count. A representation shared with another curve therefore only loses one hold here.
    p->reference_to_curve = release_representation(p->reference_to_curve);
    p->equivalent_point = release_cartesian_point(p->equivalent_point);
    pool_free(p);
    return nullptr;
}

PointReplica *release_point_replica(PointReplica *p) {
    if (!p) return nullptr;
    if (still_owned(p)) return p;
    // The parent is a select and not a bare CartesianPoint, so it goes through the point family
    // and is released by its kind.
    p->parent_pt = release_point(p->parent_pt);
    p->transformation = release_transformation_select(p->transformation);
    pool_free(p);
    return nullptr;
}

Line *release_line(Line *l) {
    if (!l) return nullptr;
    if (still_owned(l)) return l;
    l->start_point = release_cartesian_point(l->start_point);
    l->end_point = release_cartesian_point(l->end_point);
    l->direction = release_vector(l->direction);
    pool_free(l);
    return nullptr;
}

Polyline *release_polyline(Polyline *p) {
    if (!p) return nullptr;
    if (still_owned(p)) return p;
    // The array belongs to this polyline alone, but its points may be shared. For three points
    // with counts 0, 1 and 0, the first and third are freed and the second stays for its other
    // owner with count 0; the array itself is freed in any case. point_count must still match the
    // array here, since it bounds the loop.
    release_array(p->points, p->point_count, release_cartesian_point);
    pool_free(p);
    return nullptr;
}

Circle *release_circle(Circle *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    // The conics hold their position through an EntityRef carrier, so the axis2 placement family
    // picks the release by kind. The surfaces differ: they point straight at an Axis2Placement3d.
    c->position = release_axis2_placement(c->position);
    pool_free(c);
    return nullptr;
}

Ellipse *release_ellipse(Ellipse *e) {
    if (!e) return nullptr;
    if (still_owned(e)) return e;
    e->position = release_axis2_placement(e->position);
    pool_free(e);
    return nullptr;
}

Hyperbola *release_hyperbola(Hyperbola *h) {
    if (!h) return nullptr;
    if (still_owned(h)) return h;
    h->position = release_axis2_placement(h->position);
    pool_free(h);
    return nullptr;
}

Parabola *release_parabola(Parabola *p) {
    if (!p) return nullptr;
    if (still_owned(p)) return p;
    p->position = release_axis2_placement(p->position);
    pool_free(p);
    return nullptr;
}

namespace {
// Serves the four B-spline records that embed BSplineCurveCommon. It clears only the points, so
// knots, multiplicities and weights remain the job of the caller, as does freeing the record.
void release_control_points(BSplineCurveCommon *c) {
    release_array(c->control_points, c->control_point_count, release_cartesian_point);
}
}  // namespace

BSplineCurve *release_b_spline_curve(BSplineCurve *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    release_control_points(&c->common);
    pool_free(c);
    return nullptr;
}

BSplineCurveWithKnots *release_b_spline_curve_with_knots(BSplineCurveWithKnots *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    release_control_points(&c->common);
    // Multiplicities and knots are plain number arrays with no use count, so they are freed
    // outright. That is right only because this point is reached by the last owner.
    free_block(c->knot_multiplicities);
    free_block(c->knots);
    pool_free(c);
    return nullptr;
}

RationalBSplineCurve *release_rational_b_spline_curve(RationalBSplineCurve *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    release_control_points(&c->common);
    free_block(c->weights);
    pool_free(c);
    return nullptr;
}

RationalBSplineCurveWithKnots *release_rational_b_spline_curve_with_knots(RationalBSplineCurveWithKnots *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    release_control_points(&c->common);
    free_block(c->knot_multiplicities);
    free_block(c->knots);
    free_block(c->weights);
    pool_free(c);
    return nullptr;
}

BSplineCurveSelect *release_b_spline_curve_select(BSplineCurveSelect *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    // A subtype of its own releases its member; otherwise the record holds its own points.
    release_family_member(FAMILY_SUBTYPE_CURVE, c->subtype_kind, &c->member);
    // This runs whatever the subtype kind was. release_array returns at once on a null array, so a
    // select without points of its own passes through unharmed.
    release_array(c->control_points, c->control_point_count, release_cartesian_point);
    pool_free(c);
    return nullptr;
}

TrimmedCurve *release_trimmed_curve(TrimmedCurve *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    c->basis_curve = release_curve_entity(c->basis_curve);
    // Each end of the trim has two value slots. The loop works on pointers to them so that the
    // result of a release lands in the record itself, and a slot is released only when its kind
    // says it holds a cartesian point.
    TrimmingValue *values[4] = {&c->trim_1[0], &c->trim_1[1], &c->trim_2[0], &c->trim_2[1]};
    for (TrimmingValue *v : values)
        if (v->kind == kind::cartesian_point) v->point = release_cartesian_point(v->point);
    pool_free(c);
    return nullptr;
}

Pcurve *release_pcurve(Pcurve *p) {
    if (!p) return nullptr;
    if (still_owned(p)) return p;
    p->basis_surface = release_surface_entity(p->basis_surface);
    p->reference_to_curve = release_representation(p->reference_to_curve);
    pool_free(p);
    return nullptr;
}

CurveReplica *release_curve_replica(CurveReplica *r) {
    if (!r) return nullptr;
    if (still_owned(r)) return r;
    r->parent_curve = release_curve_entity(r->parent_curve);
    r->transformation = release_transformation_select(r->transformation);
    pool_free(r);
    return nullptr;
}

SplineSegment *release_spline_segment(SplineSegment *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    // The loop variable is a reference to the pointer, so free_block nulls the slot in the segment
    // and not a copy of it.
    for (double *&list : s->coefficients) free_block(list);
    pool_free(s);
    return nullptr;
}

ParametricSplineCurve *release_parametric_spline_curve(ParametricSplineCurve *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    release_array(c->segments, c->segment_count, release_spline_segment);
    pool_free(c);
    return nullptr;
}

CompositeCurveSegment *release_composite_curve_segment(CompositeCurveSegment *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    s->parent_curve = release_curve_entity(s->parent_curve);
    pool_free(s);
    return nullptr;
}

CompositeCurve *release_composite_curve(CompositeCurve *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    if (c->segments) {
        for (int i = 0; i < c->segment_count; ++i) {
            CompositeCurveSegment *s = c->segments[i];
            if (!s) continue;
            // The mode tells how much of each segment belongs to this curve: the segment with its
            // parent curve, the segment block alone, or the segment block plus the carrier of its
            // parent.
            switch (c->ownership_mode) {
            case SEGMENTS_OWNED:
                // This is the only mode that respects the segment's use count, so a segment held
                // elsewhere survives and its parent curve is left untouched.
                c->segments[i] = release_composite_curve_segment(s);
                break;
            case SEGMENTS_BORROW_PARENTS:
                // The parent curve belongs to someone else, so its count must not be lowered here.
                // The segment block is freed without a look at its use count, which means that no
                // other owner may hold it in this mode.
                pool_free(s);
                c->segments[i] = nullptr;
                break;
            default:  // the parent reference is this curve's own block; its member is not
                // Calling release_curve_entity here would go on to the member and drop a hold this
                // curve does not have, so only the carrier block is freed. It has to go before the
                // segment, because the pointer to it is read from the segment.
                pool_free(s->parent_curve);
                pool_free(s);
                c->segments[i] = nullptr;
                break;
            }
        }
        // Only the array is left to free, since its entries were dealt with above according to the
        // mode.
        free_block(c->segments);
    }
    pool_free(c);
    return nullptr;
}

BoundaryCurve *release_boundary_curve(BoundaryCurve *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    release_array(c->segments, c->segment_count, release_composite_curve_segment);
    pool_free(c);
    return nullptr;
}

CompositeCurveList *release_composite_curve_list(CompositeCurveList *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    release_array(c->segments, c->segment_count, release_composite_curve_segment);
    // The boundary has its own segment array and use count, apart from the segments released just
    // above. It can therefore outlive this list if another owner holds it.
    c->boundary = release_boundary_curve(c->boundary);
    pool_free(c);
    return nullptr;
}

OffsetCurve2d *release_offset_curve_2d(OffsetCurve2d *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    c->basis_curve = release_curve_entity(c->basis_curve);
    pool_free(c);
    return nullptr;
}

OffsetCurve3d *release_offset_curve_3d(OffsetCurve3d *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    c->basis_curve = release_curve_entity(c->basis_curve);
    c->ref_direction = release_direction(c->ref_direction);
    pool_free(c);
    return nullptr;
}

IntersectionCurve *release_intersection_curve(IntersectionCurve *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    c->curve_3d = release_curve_entity(c->curve_3d);
    // The entries are EntityRef carriers of a pcurve or a surface, so two counts are involved for
    // each: that of the carrier, then that of the record behind it.
    release_array(c->associated_geometry, c->associated_geometry_count, release_pcurve_or_surface);
    pool_free(c);
    return nullptr;
}

SurfaceCurve *release_surface_curve(SurfaceCurve *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    // The member record and the fields held directly in this select are separate holds, so both
    // are released. A subtype kind outside the family leaves the member as it is, and the steps
    // below still run.
    release_family_member(FAMILY_SUBTYPE_SURFACE_CURVE, c->subtype_kind, &c->member);
    c->curve_3d = release_curve_entity(c->curve_3d);
    release_array(c->associated_geometry, c->associated_geometry_count, release_pcurve_or_surface);
    pool_free(c);
    return nullptr;
}

Representation *release_representation(Representation *r) {
    if (!r) return nullptr;
    if (still_owned(r)) return r;
    // Items go through release_representation_item, whose test of the use count differs from
    // still_owned.
    release_array(r->items, r->item_count, release_representation_item);
    r->context = release_representation_context(r->context);
    pool_free(r);
    return nullptr;
}

RepresentationContext *release_representation_context(RepresentationContext *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    free_block(c->identifier);
    free_block(c->type);
    pool_free(c);
    return nullptr;
}

// ---- family releases ----

namespace {
// An EntityRef family: the carrier's own use count, then its member by kind.
EntityRef *release_ref_family(EntityRef *r, unsigned family) {
    if (!r) return nullptr;
    // While the carrier is shared, the member's count stays as it is. With a carrier count of 1
    // and a member count of 0, the first release only lowers the carrier to 0, and the second
    // releases the member and then frees the carrier.
    if (still_owned(r)) return r;
    // The result is not tested: whether or not the kind was accepted, the carrier has lost its
    // last owner and is freed next.
    release_family_member(family, r->kind, &r->member);
    pool_free(r);
    return nullptr;
}

// Same steps as release_ref_family for the other carrier type. The two structures are distinct
// types, so each needs its own function.
SelectEntity *release_select_family(SelectEntity *s, unsigned family) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    release_family_member(family, s->kind, &s->member);
    pool_free(s);
    return nullptr;
}
}  // namespace

// These one-line wrappers fix the family, which decides the kinds accepted and the message logged
// for others. They also have the one-argument form that release_array and release_net take as
// their release function.
SelectEntity *release_point(SelectEntity *s) { return release_select_family(s, FAMILY_POINT); }
EntityRef *release_axis2_placement(EntityRef *r) { return release_ref_family(r, FAMILY_AXIS2_PLACEMENT); }
EntityRef *release_pcurve_or_surface(EntityRef *r) { return release_ref_family(r, FAMILY_PCURVE_OR_SURFACE); }
EntityRef *release_curve_entity(EntityRef *r) { return release_ref_family(r, FAMILY_CURVE); }
EntityRef *release_surface_entity(EntityRef *r) { return release_ref_family(r, FAMILY_SURFACE); }
EntityRef *release_bounded_surface_entity(EntityRef *r) { return release_ref_family(r, FAMILY_BOUNDED_SURFACE); }
EntityRef *release_geometric_set_select(EntityRef *r) { return release_ref_family(r, FAMILY_GEOMETRIC_SET); }
SelectEntity *release_loop(SelectEntity *s) { return release_select_family(s, FAMILY_LOOP); }

EntityRef *release_representation_item(EntityRef *r) {
    if (!r) return nullptr;
    // This family alone keeps a record only while its count is positive.
    if (r->header.use_count > 0) {
        --r->header.use_count;
        return r;
    }
    // A count of zero or below ends up here. still_owned would instead treat a negative count as
    // owned, lower it further and keep the record.
    release_family_member(FAMILY_REPRESENTATION_ITEM, r->kind, &r->member);
    pool_free(r);
    return nullptr;
}

Placement *release_placement(Placement *p) {
    if (!p) return nullptr;
    if (still_owned(p)) return p;
    // The placement select holds a location besides its member, so it cannot use the shared
    // carrier release, which would free the block without releasing that point.
    release_family_member(FAMILY_PLACEMENT, p->kind, &p->member);
    p->location = release_cartesian_point(p->location);
    pool_free(p);
    return nullptr;
}

// Exported to other layouts of the 5.2 families through presentation.cpp.
SelectEntity *release_select_of_family(SelectEntity *s, unsigned family) {
    return release_select_family(s, family);
}
