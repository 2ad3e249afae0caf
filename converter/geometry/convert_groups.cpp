// Dimensions and general symbols as groups of their parts, placed groups expanded into moved
// copies of their elements, and offset curves written as their moved basis curve.
#include "geometry/convert_groups.h"

#include <cmath>

#include "geometry/convert_annotations.h"
#include "geometry/vector.h"
#include "iges/iges_drawing.h"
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

// The operator that undoes `t` as map_point applies it (a scale below 1e-8 counts as 1; with
// VUE 1 the origin's z is taken times the scale). False when `t` cannot be inverted.
bool invert(const CartesianTransformationOperator3d &t, Inverse *inv) {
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
    const Settings *settings = settings_current();
    const bool vue1 = settings && settings->VUE == 1;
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
    // map_point takes the origin's z times the (inverse) scale again under VUE 1.
    if (vue1) inv->origin.coordinates[2] *= s;
    inv->op.axis1 = &inv->axes[0];
    inv->op.axis2 = &inv->axes[1];
    inv->op.axis3 = &inv->axes[2];
    inv->op.local_origin = &inv->origin;
    inv->op.scale = 1.0 / s;
    return true;
}
}  // namespace

Group *replica_to_group(GeometricSetReplica *replica) {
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
    for (int i = 0; i < group->element_count; ++i) transform_entity(&op, group->elements[i]);
    return group;
}

void put_back_replica_group(Group *group, const GeometricSetReplica *replica) {
    if (!group || !replica || !replica->transformation) return;
    Inverse inverse;
    Direction second;
    if (!invert(operator_of_select(replica->transformation, &second), &inverse)) return;
    for (int i = 0; i < group->element_count; ++i) transform_entity(&inverse.op, group->elements[i]);
}

void free_replica_group(Group *group) { pool_free(group); }

EntityRef *offset_curve_to_moved_basis(OffsetCurve3d *offset) {
    if (!offset || !offset->basis_curve) return nullptr;
    CartesianTransformationOperator3d *op = new_transformation_3d();
    bool ok = op && (op->axis1 = new_direction()) && (op->axis2 = new_direction()) &&
              (op->axis3 = new_direction()) && (op->local_origin = new_cartesian_point());
    if (!ok) {
        release_transformation_3d(op);
        return nullptr;
    }
    op->axis1->ratios[0] = 1.0;
    op->axis2->ratios[1] = 1.0;
    op->axis3->ratios[2] = 1.0;
    op->scale = 1.0;
    const Direction *ref = offset->ref_direction;
    double length = ref ? vector_norm(ref, 3) : 0.0;
    // Without a usable ref direction there is no side to move to: the basis stands.
    if (length > 1e-8) {
        double step = offset->distance / length;
        for (int k = 0; k < 3; ++k) op->local_origin->coordinates[k] = step * ref->ratios[k];
    }
    transform_entity(op, offset->basis_curve);
    release_transformation_3d(op);
    return offset->basis_curve;
}
