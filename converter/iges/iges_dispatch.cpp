// The entity dispatcher: one row per record kind with the attributes the reference hands
// down to its member and the member's writer; and the in-place moves of records
// (transform_entity, transform_entity_basic, map_point, map_direction).
#include <cmath>

#include "geometry/drawing.h"
#include "geometry/lines.h"
#include "iges/iges_annotations.h"
#include "iges/iges_curves.h"
#include "iges/iges_drawing.h"
#include "iges/iges_groups.h"
#include "iges/iges_surfaces.h"
#include "iges/iges_writer.h"
#include "settings/settings.h"
#include "support/index_stack.h"

namespace {
const Settings &settings() {
    static const Settings none = {};
    const Settings *s = settings_current();
    return s ? *s : none;
}

// What the reference hands down to its member before it is written.
enum Propagation : unsigned {
    PROP_V = 1,        // view
    PROP_S = 2,        // subordinate switch
    PROP_T = 4,        // transformation, unless the member's is negative
    PROP_A = 8,        // RUDAX colour and level; PERVANE attributes of unnamed members
    PROP_A1 = 16,      // RUDAX alone
    PROP_NESTED = 32,  // applied to the header of the nested reference (kinds 120, 237)
};

using Writer = void (*)(EntityRef *ref, const CartesianTransformationOperator3d *view_transformation);

struct Row {
    int first, last;         // kinds
    unsigned propagation;
    int Settings::*option;   // annotation option of [TRANSFORMATION ENTITES], or null
    Writer writer;           // null: written by a later writer family; nothing yet, 0 pushed
};

void put_point(EntityRef *ref, const CartesianTransformationOperator3d *) {
    write_point(static_cast<CartesianPoint *>(ref->member));
}
void put_point_replica(EntityRef *ref, const CartesianTransformationOperator3d *) {
    write_point_replica(static_cast<PointReplica *>(ref->member));
}
void put_line(EntityRef *ref, const CartesianTransformationOperator3d *) {
    write_line(static_cast<Line *>(ref->member));
}
void put_circle(EntityRef *ref, const CartesianTransformationOperator3d *) {
    write_circle(static_cast<Circle *>(ref->member), nullptr, nullptr);
}
void put_plane(EntityRef *ref, const CartesianTransformationOperator3d *) {
    write_plane(static_cast<Plane *>(ref->member));
}

const unsigned VSTA = PROP_V | PROP_S | PROP_T | PROP_A;
const unsigned VST = PROP_V | PROP_S | PROP_T;
const unsigned STA = PROP_S | PROP_T | PROP_A;
const unsigned TA1 = PROP_T | PROP_A1;

const Row ROWS[] = {
    {30, 30, VSTA, nullptr, put_point},                 // cartesian_point (116)
    {35, 35, VST, nullptr, put_point_replica},          // point_replica (124 + 116)
    {100, 100, VSTA, nullptr, put_line},                // line (110)
    {101, 101, VSTA, nullptr, write_polyline_entity},                 // polyline (106 or 126)
    {111, 111, VSTA, nullptr, put_circle},              // circle (100), no limits
    {112, 113, VSTA, nullptr, write_curve_entity},                 // ellipse, hyperbola (104)
    {114, 114, VSTA, nullptr, nullptr},                 // parabola: never written
    {120, 120, VSTA | PROP_NESTED, nullptr, write_nested_curve},   // curve: the curve dispatcher
    {121, 127, VSTA, nullptr, write_curve_entity},                 // B-spline curves (126)
    {130, 130, VSTA, nullptr, write_curve_entity},                 // trimmed_curve
    {140, 140, VSTA, nullptr, write_surface_curve_entity},  // pcurve
    {150, 150, PROP_V, nullptr, write_curve_entity},               // curve_replica
    {151, 151, VSTA, nullptr, write_curve_entity},                 // parametric_spline_curve (112)
    {160, 160, VSTA, nullptr, write_curve_entity},                 // composite_curve (102)
    {170, 170, STA, nullptr, write_curve_entity},                  // composite_curve_segment
    {181, 181, STA, nullptr, write_curve_entity},                  // offset_curve_3d (130)
    {190, 192, PROP_S | PROP_T | PROP_A1, nullptr, write_surface_curve_entity},  // surface curves (142)
    {201, 201, PROP_S | PROP_T, nullptr, put_plane},    // plane (108)
    {202, 205, PROP_S | PROP_T, nullptr, write_surface_entity},  // elementary surfaces
    {211, 213, PROP_S | PROP_T, nullptr, write_surface_entity},  // extrusion, revolution, ruled
    {221, 222, PROP_V | PROP_S, nullptr, write_surface_entity},  // trimmed, curve-bounded surfaces
    {230, 236, VST, nullptr, write_surface_entity},     // B-spline surfaces (128)
    {237, 237, PROP_V | PROP_S | PROP_NESTED, nullptr, write_nested_surface},  // surface: the surface dispatcher
    {240, 240, PROP_V | PROP_S, nullptr, write_surface_entity},  // offset surface
    {245, 245, PROP_V | PROP_S, nullptr, write_surface_entity},  // spline surface
    {250, 250, PROP_V | PROP_S, nullptr, write_surface_entity},  // surface replica
    {260, 260, VST, nullptr, write_geometric_set_entity},  // geometric set (402)
    {261, 261, VST | PROP_A1, nullptr, write_replica_entity},  // geometric set replica; PAR_SOLIDE part
    {262, 262, VST | PROP_A1, nullptr, write_group_entity},  // group (308 or 402)
    {813, 813, TA1, &Settings::MAT_RAD, write_annotation_entity},       // annotation_curve_occurrence (106)
    {816, 816, TA1, &Settings::MAT_DIAM, write_annotation_entity},      // terminator_symbol (214)
    {846, 846, VST | PROP_A1, nullptr, write_annotation_entity},        // annotation_fill_area_occurrence (230)
    {852, 852, TA1, &Settings::MAT_ANG, write_annotation_entity},       // angular_dimension (202)
    {853, 853, TA1, &Settings::MAT_ANG, write_annotation_entity},       // leader directed callout (210)
    {854, 854, TA1, &Settings::MAT_DIAM, write_annotation_entity},      // diameter_dimension (206)
    {855, 855, TA1, &Settings::MAT_LIN, write_annotation_entity},       // linear_dimension (216)
    {856, 856, TA1, &Settings::MAT_RAD, write_annotation_entity},       // radius_dimension (222)
    {857, 857, TA1, &Settings::MAT_RAD, write_annotation_entity},       // ordinate_dimension (218)
    {866, 866, TA1, &Settings::MAT_DIAM, write_annotation_entity},      // composite_text (212)
    {869, 869, VST, nullptr, write_annotation_entity},                  // drawing replica
    {870, 870, TA1, &Settings::MAT_RAD, write_annotation_entity},       // general symbol (228)
};

const Row *row_of(int k) {
    for (const Row &r : ROWS)
        if (k >= r.first && k <= r.last) return &r;
    return nullptr;
}

void propagate(unsigned what, const EntityHeader *from, EntityHeader *to) {
    const Settings &s = settings();
    if (what & (PROP_A | PROP_A1))
        if (s.RUDAX) copy_colour_level(to, from);
    if ((what & PROP_A) && s.PERVANE && to->name[0] == '\0') inherit_attributes(to, from);
    if (what & PROP_V) to->view = from->view;
    if (what & PROP_S) to->subordinate = from->subordinate;
    if ((what & PROP_T) && to->transform >= 0) to->transform = from->transform;
}

// ---- moving records ----

double scale_of(const CartesianTransformationOperator3d *t) {
    return std::fabs(t->scale) < 1e-8 ? 1.0 : t->scale;
}

double axis_ratio(const Direction *axis, int unit, int k) {
    return axis ? axis->ratios[k] : (unit == k ? 1.0 : 0.0);
}

void move_points(const CartesianTransformationOperator3d *t, CartesianPoint **points, int count) {
    if (!points) return;
    for (int i = 0; i < count; ++i)
        if (points[i]) map_point(t, points[i]);
}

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

void move(const CartesianTransformationOperator3d *t, EntityRef *ref, bool basic, int depth);

// The first trimming value of a trim that is a point, or null.
CartesianPoint *trim_point(TrimmingValue trim[2]) {
    for (int i = 0; i < 2; ++i)
        if (trim[i].kind == kind::cartesian_point && trim[i].point) return trim[i].point;
    return nullptr;
}

// The operator a transformation select stands for, as the moves take it (an absent axis is the
// unit one, an absent origin 0).
CartesianTransformationOperator3d operator_of(const TransformationSelect *s) {
    CartesianTransformationOperator3d op = {};
    op.scale = 1.0;
    if (!s) return op;
    if (s->kind == kind::cartesian_transformation_operator_3d && s->member)
        return *static_cast<const CartesianTransformationOperator3d *>(s->member);
    if (s->kind == kind::cartesian_transformation_operator_2d && s->member) {
        const auto *o = static_cast<const CartesianTransformationOperator2d *>(s->member);
        op.axis1 = o->axis1, op.axis2 = o->axis2, op.local_origin = o->local_origin, op.scale = o->scale;
        return op;
    }
    op.axis1 = s->axis1, op.axis2 = s->axis2, op.local_origin = s->local_origin, op.scale = s->scale;
    return op;
}

void set_unit(Direction *d, int unit) {
    if (d)
        for (int k = 0; k < 3; ++k) d->ratios[k] = k == unit ? 1.0 : 0.0;
}
void set_identity(Direction *a1, Direction *a2, Direction *a3, CartesianPoint *origin, double *scale) {
    set_unit(a1, 0), set_unit(a2, 1), set_unit(a3, 2);
    if (origin)
        for (double &c : origin->coordinates) c = 0.0;
    *scale = 1.0;
}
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

void move_member(const CartesianTransformationOperator3d *t, int k, void *member, bool basic, int depth);

// A replica's own placement goes into its parent, which then moves with the outer one; the
// replica is left placing it where it stands.
void move_replica(const CartesianTransformationOperator3d *t, int k, void *member, int depth) {
    if (k == kind::curve_replica) {
        CurveReplica *r = static_cast<CurveReplica *>(member);
        const CartesianTransformationOperator3d own = operator_of(r->transformation);
        move(&own, r->parent_curve, false, depth + 1);
        reset_select(r->transformation);
        move(t, r->parent_curve, false, depth + 1);
    } else if (k == kind::geometric_set_replica) {
        GeometricSetReplica *r = static_cast<GeometricSetReplica *>(member);
        const CartesianTransformationOperator3d own = operator_of(r->transformation);
        move_member(&own, kind::group, r->parent, false, depth + 1);
        reset_select(r->transformation);
        move_member(t, kind::group, r->parent, false, depth + 1);
    } else {
        SurfaceReplica *r = static_cast<SurfaceReplica *>(member);
        if (CartesianTransformationOperator3d *o = r->transformation) {
            move(o, r->parent_surface, false, depth + 1);
            set_identity(o->axis1, o->axis2, o->axis3, o->local_origin, &o->scale);
        }
        move(t, r->parent_surface, false, depth + 1);
    }
}

void move_member(const CartesianTransformationOperator3d *t, int k, void *member, bool basic, int depth) {
    if (!member || depth > 64) return;  // nesting this deep is a damaged model
    double s = scale_of(t);
    switch (k) {
        case kind::cartesian_point:
            map_point(t, static_cast<CartesianPoint *>(member));
            break;
        case kind::line: {
            Line *l = static_cast<Line *>(member);
            if (l->start_point) map_point(t, l->start_point);
            if (l->end_point) map_point(t, l->end_point);
            if (l->direction) {
                if (l->direction->orientation) map_direction(t, l->direction->orientation);
                l->direction->magnitude *= s;
            }
            break;
        }
        case kind::polyline: {
            Polyline *p = static_cast<Polyline *>(member);
            move_points(t, p->points, p->point_count);
            break;
        }
        case kind::circle: {
            Circle *c = static_cast<Circle *>(member);
            if (CartesianPoint *l = placement_location(c->position)) map_point(t, l);
            c->radius *= s;
            break;
        }
        case kind::ellipse: {
            Ellipse *e = static_cast<Ellipse *>(member);
            if (CartesianPoint *l = placement_location(e->position)) map_point(t, l);
            if (Direction *r = placement_reference(e->position)) map_direction(t, r);
            if (s > 1e-8) {
                e->semi_axis_1 *= s;
                e->semi_axis_2 *= s;
            }
            break;
        }
        case kind::curve:
            move(t, static_cast<EntityRef *>(member), basic, depth + 1);
            break;
        case kind::quasi_uniform_curve:
        case kind::piecewise_bezier_curve:
        case kind::bezier_curve:
            move_points(t, static_cast<BSplineCurve *>(member)->common.control_points,
                        static_cast<BSplineCurve *>(member)->common.control_point_count);
            break;
        case kind::b_spline_curve_with_knots: {
            BSplineCurveWithKnots *c = static_cast<BSplineCurveWithKnots *>(member);
            move_points(t, c->common.control_points, c->common.control_point_count);
            break;
        }
        case kind::rational_b_spline_curve: {
            RationalBSplineCurve *c = static_cast<RationalBSplineCurve *>(member);
            move_points(t, c->common.control_points, c->common.control_point_count);
            break;
        }
        case kind::rational_b_spline_curve_with_knots: {
            RationalBSplineCurveWithKnots *c = static_cast<RationalBSplineCurveWithKnots *>(member);
            move_points(t, c->common.control_points, c->common.control_point_count);
            break;
        }
        case kind::b_spline_curve: {
            BSplineCurveSelect *c = static_cast<BSplineCurveSelect *>(member);
            if (c->subtype_kind >= kind::quasi_uniform_curve && c->subtype_kind <= kind::rational_b_spline_curve_with_knots)
                move_member(t, c->subtype_kind, c->member, basic, depth + 1);
            else
                move_points(t, c->control_points, c->control_point_count);
            break;
        }
        case kind::trimmed_curve: {
            TrimmedCurve *c = static_cast<TrimmedCurve *>(member);
            TrimmingValue *trims[2] = {c->trim_1, c->trim_2};
            CartesianPoint *ends[2] = {trim_point(c->trim_1), trim_point(c->trim_2)};
            // A mirroring move reverses the turning sense of an arc.
            EntityRef *basis = c->basis_curve;
            if (basis && basis->member && ends[0] && ends[1] &&
                (basis->kind == kind::circle || basis->kind == kind::ellipse)) {
                EntityRef *position = basis->kind == kind::circle ? static_cast<Circle *>(basis->member)->position
                                                                  : static_cast<Ellipse *>(basis->member)->position;
                CartesianPoint *location = placement_location(position);
                if (location) {
                    CartesianPoint centre = *location, p1 = *ends[0], p2 = *ends[1];
                    if (!same_orientation(t, &centre, &p1, &p2))
                        c->sense_agreement = c->sense_agreement == 1 ? 0 : 1;
                }
            }
            for (TrimmingValue *trim : trims)
                for (int i = 0; i < 2; ++i)
                    if (trim[i].kind == kind::cartesian_point && trim[i].point) map_point(t, trim[i].point);
            move(t, basis, basic, depth + 1);
            break;
        }
        case kind::composite_curve: {
            CompositeCurve *c = static_cast<CompositeCurve *>(member);
            if (c->segments)
                for (int i = 0; i < c->segment_count; ++i)
                    if (c->segments[i]) move(t, c->segments[i]->parent_curve, basic, depth + 1);
            break;
        }
        case kind::geometric_set: {
            GeometricSet *g = static_cast<GeometricSet *>(member);
            if (g->elements)
                for (int i = 0; i < g->element_count; ++i) move(t, g->elements[i], basic, depth + 1);
            break;
        }
        case kind::group: {
            Group *g = static_cast<Group *>(member);
            if (g->kind == kind::geometric_set) move_member(t, g->kind, g->member, basic, depth + 1);
            else if (g->kind == kind::group && g->elements)
                for (int i = 0; i < g->element_count; ++i) {
                    EntityRef *e = g->elements[i];
                    if (basic && e && (e->kind == kind::geometric_set_replica || e->kind == kind::curve_replica))
                        continue;
                    move(t, e, basic, depth + 1);
                }
            break;
        }
        case kind::curve_replica:
        case kind::geometric_set_replica:
        case kind::surface_replica:
            if (!basic) move_replica(t, k, member, depth);
            break;
        default:
            if (!basic) move_annotation(t, k, member);  // surfaces are moved by their own writers
            break;
    }
}

void move(const CartesianTransformationOperator3d *t, EntityRef *ref, bool basic, int depth) {
    if (t && ref) move_member(t, ref->kind, ref->member, basic, depth);
}
}  // namespace

void map_point(const CartesianTransformationOperator3d *t, CartesianPoint *p) {
    if (!t || !p) return;
    double s = scale_of(t);
    double o[3] = {0.0, 0.0, 0.0};
    if (t->local_origin)
        for (int k = 0; k < 3; ++k) o[k] = t->local_origin->coordinates[k];
    if (settings().VUE == 1) o[2] *= s;
    double x = p->coordinates[0], y = p->coordinates[1], z = p->coordinates[2];
    for (int k = 0; k < 3; ++k)
        p->coordinates[k] = o[k] + s * (x * axis_ratio(t->axis1, 0, k) + y * axis_ratio(t->axis2, 1, k) +
                                        z * axis_ratio(t->axis3, 2, k));
}

void map_direction(const CartesianTransformationOperator3d *t, Direction *d) {
    if (!t || !d) return;
    double x = d->ratios[0], y = d->ratios[1], z = d->ratios[2];
    for (int k = 0; k < 3; ++k)
        d->ratios[k] = x * axis_ratio(t->axis1, 0, k) + y * axis_ratio(t->axis2, 1, k) + z * axis_ratio(t->axis3, 2, k);
}

void transform_entity(const CartesianTransformationOperator3d *t, EntityRef *ref) { move(t, ref, false, 0); }
void transform_entity_basic(const CartesianTransformationOperator3d *t, EntityRef *ref) { move(t, ref, true, 0); }

void write_entity(EntityRef *ref, const CartesianTransformationOperator3d *view_transformation) {
    const Row *row = ref ? row_of(ref->kind) : nullptr;
    if (!row || !ref->member) {
        stack_push(0);  // nothing to write; the parent's count of pointers stays right
        return;
    }
    EntityHeader *member = &static_cast<ModelEntity *>(ref->member)->header;
    if (row->propagation & PROP_NESTED) member = &static_cast<EntityRef *>(ref->member)->header;
    propagate(row->propagation, &ref->header, member);
    if (row->option) {
        if (settings().*(row->option)) {
            member->view = ref->header.view;
            member->transform = 0;
            transform_entity(view_transformation, ref);
        } else {
            member->subordinate = ref->header.subordinate;
            member->view = ref->header.view;
        }
    }
    if (row->writer) row->writer(ref, view_transformation);
    else stack_push(0);
}
