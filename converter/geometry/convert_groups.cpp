// Dimensions and general symbols as groups of their parts, placed groups expanded into moved
// copies of their elements, and offset curves made curves offset in their plane.
#include "geometry/convert_groups.h"

#include <cmath>
#include <initializer_list>

#include "geometry/convert_annotations.h"
#include "geometry/convert_curves.h"
#include "geometry/vector.h"
#include "geometry/transform.h"
#include "settings/settings.h"
#include "support/pool.h"

namespace {

// Where the translation puts the parts of each dimension (content 0 is the text).
struct PartSlot {
    int index;
    int content_kind;  // the select kind expected in the slot, also the element's kind
};

const PartSlot ANGULAR_PARTS[] = {
    {3, kind::terminator_symbol}, {4, kind::terminator_symbol},                     // leaders
    {1, kind::annotation_curve_occurrence}, {2, kind::annotation_curve_occurrence},  // witness lines
};
const PartSlot LINEAR_PARTS[] = {
    {1, kind::terminator_symbol}, {2, kind::terminator_symbol},
    {3, kind::annotation_curve_occurrence}, {4, kind::annotation_curve_occurrence},
};
const PartSlot DIAMETER_PARTS[] = {{1, kind::terminator_symbol}, {2, kind::terminator_symbol}};
const PartSlot RADIUS_PARTS[] = {{1, kind::terminator_symbol}};

// Form of an annotation curve that is written as a witness line of a group.
const int WITNESS_FORM = 11;

int setting_rudax() {
    const Settings *s = settings_current();
    return s ? s->RUDAX : 0;
}

// A group of kind 262 with the source's header and room for `capacity` elements.
Group *new_group_for(const EntityHeader *source, int capacity) {
    Group *group = new_group();
    if (!group) return nullptr;
    copy_entity_header(&group->header, source);
    group->kind = kind::group;
    if (capacity > 0 && !(group->elements = geometry_array<EntityRef *>(capacity))) {
        pool_free(group);
        return nullptr;
    }
    return group;
}

// Appends a new reference of `kind_code` to `member`; false on exhaustion.
bool add_element(Group *group, int kind_code, void *member) {
    EntityRef *ref = new_entity_ref();
    if (!ref) return false;
    ref->kind = kind_code;
    ref->member = member;
    group->elements[group->element_count++] = ref;
    return true;
}

// A group of the dimension's text (when `with_text`) and of its parts present in `slots`.
// Witness lines take the form 11 once the group stands, so that exhaustion changes nothing.
Group *dimension_parts_group(DraughtingCallout *dimension, bool with_text, const PartSlot *slots, int slot_count) {
    if (!dimension) return nullptr;
    CompositeText *text = with_text ? dimension_text(dimension) : nullptr;
    void *members[4] = {};
    int present = text ? 1 : 0;
    for (int i = 0; i < slot_count; ++i)
        if ((members[i] = callout_content(dimension, slots[i].index, slots[i].content_kind))) ++present;

    Group *group = new_group_for(&dimension->header, present);
    if (!group) return nullptr;
    bool ok = !text || add_element(group, kind::composite_text, text);
    for (int i = 0; ok && i < slot_count; ++i)
        if (members[i]) ok = add_element(group, slots[i].content_kind, members[i]);
    if (!ok) {
        free_converted_group(group);
        return nullptr;
    }
    for (int i = 0; i < slot_count; ++i)
        if (members[i] && slots[i].content_kind == kind::annotation_curve_occurrence)
            static_cast<StyledItem *>(members[i])->header.form = WITNESS_FORM;
    return group;
}

template <int N>
int count_of(const PartSlot (&)[N]) {
    return N;
}

}  // namespace

Group *angular_dimension_to_group(DraughtingCallout *angular) {
    if (!angular) return nullptr;
    if (setting_rudax()) {
        // The receiving system reads angular dimensions: the group only carries it.
        Group *group = new_group_for(&angular->header, 1);
        if (group && !add_element(group, kind::angular_dimension, angular)) {
            free_converted_group(group);
            return nullptr;
        }
        return group;
    }
    return dimension_parts_group(angular, true, ANGULAR_PARTS, count_of(ANGULAR_PARTS));
}

Group *linear_dimension_to_group(DraughtingCallout *linear) {
    return dimension_parts_group(linear, false, LINEAR_PARTS, count_of(LINEAR_PARTS));
}

Group *diameter_leaders_to_group(const DraughtingCallout *diameter) {
    // No witness line among the parts: nothing of the dimension is changed.
    return dimension_parts_group(const_cast<DraughtingCallout *>(diameter), false, DIAMETER_PARTS,
                                 count_of(DIAMETER_PARTS));
}

Group *radius_leaders_to_group(const DraughtingCallout *radius) {
    return dimension_parts_group(const_cast<DraughtingCallout *>(radius), false, RADIUS_PARTS,
                                 count_of(RADIUS_PARTS));
}

Group *symbol_to_group(const GeneralSymbol *symbol) {
    if (!symbol) return nullptr;
    const int leader_count = symbol->leaders ? symbol->leader_count : 0;
    const int geometry_count = symbol->geometry ? symbol->geometry_count : 0;
    int present = symbol->note ? 1 : 0;
    for (int i = 0; i < leader_count; ++i)
        if (symbol->leaders[i] && symbol->leaders[i]->member) ++present;
    for (int i = 0; i < geometry_count; ++i)
        if (symbol->geometry[i]) ++present;

    Group *group = new_group_for(&symbol->header, present);
    if (!group) return nullptr;
    bool ok = !symbol->note || add_element(group, kind::composite_text, symbol->note);
    for (int i = 0; ok && i < leader_count; ++i)
        if (symbol->leaders[i] && symbol->leaders[i]->member)
            ok = add_element(group, kind::terminator_symbol, symbol->leaders[i]->member);
    // The geometry references are copied, so that the group's own references can be freed
    // alike and the writer's changes to them stay off the symbol's.
    for (int i = 0; ok && i < geometry_count; ++i) {
        const EntityRef *source = symbol->geometry[i];
        if (!source) continue;
        ok = add_element(group, source->kind, source->member);
        if (ok) copy_entity_header(&group->elements[group->element_count - 1]->header, &source->header);
    }
    if (!ok) {
        free_converted_group(group);
        return nullptr;
    }
    return group;
}

void free_converted_group(Group *group) {
    if (!group) return;
    if (group->elements)
        for (int i = 0; i < group->element_count; ++i) pool_free(group->elements[i]);
    pool_free(group->elements);
    pool_free(group);
}

namespace {
// The 3D operator a placement stands for, over the select's own records (absent axes are the
// unit ones, an absent origin 0). A 2D placement without its second axis takes the first one
// turned a quarter, held in `second`.
CartesianTransformationOperator3d operator_of_select(const TransformationSelect *s, Direction *second) {
    CartesianTransformationOperator3d op = {};
    op.scale = 1.0;
    if (s->kind == kind::cartesian_transformation_operator_3d && s->member)
        return *static_cast<const CartesianTransformationOperator3d *>(s->member);
    if (s->kind == kind::cartesian_transformation_operator_2d && s->member) {
        const auto *o = static_cast<const CartesianTransformationOperator2d *>(s->member);
        op.axis1 = o->axis1, op.axis2 = o->axis2, op.local_origin = o->local_origin, op.scale = o->scale;
    } else {
        op.axis1 = s->axis1, op.axis2 = s->axis2, op.local_origin = s->local_origin, op.scale = s->scale;
    }
    if (op.axis1 && !op.axis2) {
        *second = Direction{};
        second->ratios[0] = -op.axis1->ratios[1];
        second->ratios[1] = op.axis1->ratios[0];
        op.axis2 = second;
    }
    return op;
}

double ratio(const Direction *axis, int unit, int k) { return axis ? axis->ratios[k] : (unit == k ? 1.0 : 0.0); }

// Storage of an inverse operator.
struct Inverse {
    Direction axes[3];
    CartesianPoint origin;
    CartesianTransformationOperator3d op;
};

// The operator that undoes `t` as map_point applies it under `m` (a scale below 1e-8 counts
// as 1; the origin's z may be taken times the scale). False when `t` cannot be inverted.
bool invert(const CartesianTransformationOperator3d &t, const MoveSettings &m, Inverse *inv) {
    *inv = Inverse{};
    double s = std::fabs(t.scale) < 1e-8 ? 1.0 : t.scale;
    if (!std::isfinite(s) || std::fabs(s) > 1e8) return false;
    const Direction *axes[3] = {t.axis1, t.axis2, t.axis3};
    double a[3][3];  // a[k][i]: component k of axis i
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) a[k][i] = ratio(axes[i], i, k);
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (!(std::fabs(det) > 1e-12)) return false;
    double b[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            b[r][c] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / det;
        }
    const bool vue1 = m.scale_origin_depth;
    double o[3] = {0.0, 0.0, 0.0};
    if (t.local_origin)
        for (int k = 0; k < 3; ++k) o[k] = t.local_origin->coordinates[k];
    if (vue1) o[2] *= s;
    for (int i = 0; i < 3; ++i) {
        inv->axes[i].ratios[0] = b[0][i];
        inv->axes[i].ratios[1] = b[1][i];
        inv->axes[i].ratios[2] = b[2][i];
    }
    inv->origin.dimension = 3;
    for (int k = 0; k < 3; ++k) inv->origin.coordinates[k] = -(b[k][0] * o[0] + b[k][1] * o[1] + b[k][2] * o[2]) / s;
    // map_point takes the origin's z times the (inverse) scale again when it scales the depth.
    if (vue1) inv->origin.coordinates[2] *= s;
    inv->op.axis1 = &inv->axes[0];
    inv->op.axis2 = &inv->axes[1];
    inv->op.axis3 = &inv->axes[2];
    inv->op.local_origin = &inv->origin;
    inv->op.scale = 1.0 / s;
    return true;
}
}  // namespace

Group *replica_to_group(GeometricSetReplica *replica, const MoveSettings &m) {
    if (!replica || !replica->parent || !replica->transformation) return nullptr;
    const TransformationSelect *select = replica->transformation;
    const Group *parent = replica->parent;

    Group *group = new_group_for(&replica->header, 0);
    if (!group) return nullptr;
    group->element_count = parent->elements ? parent->element_count : 0;
    group->elements = parent->elements;
    group->definition_flag = replica->instance_flag;
    group->writer_option = parent->writer_option;
    Direction second;
    const CartesianTransformationOperator3d op = operator_of_select(select, &second);
    for (int i = 0; i < group->element_count; ++i) transform_entity(&op, m, group->elements[i]);
    return group;
}

// Whether a placement inverts does not depend on the move settings (they change only where the
// inverse puts the origin).
bool replica_reversible(const GeometricSetReplica *replica) {
    if (!replica || !replica->transformation) return true;
    Inverse inverse;
    Direction second;
    return invert(operator_of_select(replica->transformation, &second), MoveSettings{}, &inverse);
}

void put_back_replica_group(Group *group, const GeometricSetReplica *replica, const MoveSettings &m) {
    if (!group || !replica || !replica->transformation) return;
    Inverse inverse;
    Direction second;
    if (!invert(operator_of_select(replica->transformation, &second), m, &inverse)) return;
    for (int i = 0; i < group->element_count; ++i) transform_entity(&inverse.op, m, group->elements[i]);
}

void free_replica_group(Group *group) { pool_free(group); }

namespace {
// Offsetting in the curve's plane: the offset at a point of tangent T is the distance along
// N x T, N the unit ref direction (the sense readers give an Offset Curve entity).
struct Offsetter {
    double n[3];
    double distance;

    // The unit offset side of a tangent; false when the tangent is null or along N.
    bool side(const double t[3], double out[3]) const {
        double c[3] = {n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0]};
        double l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (!(l > 1e-12)) return false;
        for (int k = 0; k < 3; ++k) out[k] = c[k] / l;
        return true;
    }

    static void tangent(const CartesianPoint *a, const CartesianPoint *b, double t[3]) {
        for (int k = 0; k < 3; ++k) t[k] = b->coordinates[k] - a->coordinates[k];
    }

    // Every point moved by its offset: the ends along their segment's side, a corner by the
    // mitre of its two segments' sides. False when no segment has a side.
    bool points(CartesianPoint **p, int count) const {
        if (!p || count < 2) return false;
        for (int i = 0; i < count; ++i)
            if (!p[i]) return false;
        // Each segment's side; a segment of no length takes its neighbour's.
        double *sides = static_cast<double *>(st_malloc(sizeof(double) * 3 * static_cast<std::size_t>(count - 1)));
        if (!sides) return false;
        int known = -1;
        for (int i = 0; i + 1 < count; ++i) {
            double t[3];
            tangent(p[i], p[i + 1], t);
            if (side(t, sides + 3 * i)) known = i;
            else sides[3 * i] = NAN;
        }
        if (known < 0) {
            pool_free(sides);
            return false;
        }
        for (int i = 0; i + 1 < count; ++i)
            if (std::isnan(sides[3 * i])) {
                int from = i > 0 ? i - 1 : known;
                for (int k = 0; k < 3; ++k) sides[3 * i + k] = sides[3 * from + k];
            }
        double *moves = static_cast<double *>(st_malloc(sizeof(double) * 3 * static_cast<std::size_t>(count)));
        if (!moves) {
            pool_free(sides);
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const double *a = sides + 3 * (i > 0 ? i - 1 : 0), *b = sides + 3 * (i + 1 < count ? i : count - 2);
            double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
            // A corner's mitre; a turn back on itself takes the next segment's side.
            double f = 1.0 + dot > 1e-6 ? distance / (1.0 + dot) : 0.0;
            for (int k = 0; k < 3; ++k) moves[3 * i + k] = f != 0.0 ? f * (a[k] + b[k]) : distance * b[k];
        }
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k) p[i]->coordinates[k] += moves[3 * i + k];
        pool_free(moves);
        pool_free(sides);
        return true;
    }

    // A circle about axis A offset by d has the radius r - d (N . A): its tangent runs
    // counter-clockwise about A. False when the radius would not stay above 0.
    bool circle(Circle *c, double *factor) const {
        double a[3] = {0.0, 0.0, 1.0};
        if (c->position && c->position->member && c->position->kind == kind::axis2_placement_3d) {
            const Direction *axis = static_cast<Axis2Placement3d *>(c->position->member)->axis;
            double l = axis ? vector_norm(axis, 3) : 0.0;
            if (l > 1e-12)
                for (int k = 0; k < 3; ++k) a[k] = axis->ratios[k] / l;
        }
        double radius = c->radius - distance * (n[0] * a[0] + n[1] * a[1] + n[2] * a[2]);
        if (!(radius > 1e-12) || !(std::fabs(c->radius) > 1e-12)) return false;
        *factor = radius / c->radius;
        c->radius = radius;
        return true;
    }
};

const CartesianPoint *circle_centre(const Circle *c) {
    if (!c->position || !c->position->member) return nullptr;
    if (c->position->kind == kind::axis2_placement_3d) return static_cast<Axis2Placement3d *>(c->position->member)->location;
    if (c->position->kind == kind::axis2_placement_2d) return static_cast<Axis2Placement2d *>(c->position->member)->location;
    return nullptr;
}

// A point limit of an offset circle, kept on it: moved away from the centre by the factor of
// the radii.
void scale_about(CartesianPoint *p, const CartesianPoint *centre, double factor) {
    for (int k = 0; k < 3; ++k) {
        double o = centre ? centre->coordinates[k] : 0.0;
        p->coordinates[k] = o + (p->coordinates[k] - o) * factor;
    }
}

bool offset_in_place(const Offsetter &o, EntityRef *curve) {
    if (!curve || !curve->member) return false;
    switch (curve->kind) {
        case kind::line: {
            Line *l = static_cast<Line *>(curve->member);
            if (!l->start_point || !l->end_point) return false;
            CartesianPoint *ends[2] = {l->start_point, l->end_point};
            return o.points(ends, 2);
        }
        case kind::polyline: {
            Polyline *p = static_cast<Polyline *>(curve->member);
            return o.points(p->points, p->point_count);
        }
        case kind::circle: {
            double factor = 1.0;
            return o.circle(static_cast<Circle *>(curve->member), &factor);
        }
        case kind::trimmed_curve: {
            TrimmedCurve *t = static_cast<TrimmedCurve *>(curve->member);
            if (!t->basis_curve || t->basis_curve->kind != kind::circle || !t->basis_curve->member) return false;
            Circle *c = static_cast<Circle *>(t->basis_curve->member);
            double factor = 1.0;
            if (!o.circle(c, &factor)) return false;
            for (TrimmingValue *trim : {t->trim_1, t->trim_2})
                for (int i = 0; i < 2; ++i)
                    if (trim[i].kind == kind::cartesian_point && trim[i].point) scale_about(trim[i].point, circle_centre(c), factor);
            return true;
        }
        default:
            return false;
    }
}
}  // namespace

EntityRef *offset_curve_to_curve(OffsetCurve3d *offset, Polyline **made) {
    *made = nullptr;
    if (!offset || !offset->basis_curve || !offset->ref_direction) return nullptr;
    const Direction *ref = offset->ref_direction;
    const double length = vector_norm(ref, 3);
    if (!(length > 1e-8) || !std::isfinite(offset->distance)) return nullptr;
    Offsetter o = {{ref->ratios[0] / length, ref->ratios[1] / length, ref->ratios[2] / length}, offset->distance};
    EntityRef *basis = offset->basis_curve;
    if (basis->kind == kind::line || basis->kind == kind::polyline || basis->kind == kind::circle ||
        basis->kind == kind::trimmed_curve) {
        if (!offset_in_place(o, basis)) return nullptr;
        // The basis now lies at the offset: a record written again (a detail written under each
        // of its placements) is not moved a second time.
        offset->distance = 0.0;
        return basis;
    }
    // Other curves: their polyline, offset point by point.
    Polyline *line = new_polyline();
    if (!line) return nullptr;
    EntityRef *ref_out = nullptr;
    if (curve_to_polyline(basis, line) && o.points(line->points, line->point_count) && (ref_out = new_entity_ref())) {
        ref_out->kind = kind::polyline;
        ref_out->member = line;
        copy_entity_header(&ref_out->header, &basis->header);
        *made = line;
        return ref_out;
    }
    release_polyline(line);
    return nullptr;
}

void free_offset_curve(EntityRef *curve, Polyline *made) {
    if (!made) return;
    release_polyline(made);
    pool_free(curve);
}
