// The writers of groups and figures (402 forms 7 and 16, 308, 408), the solid groups' surface
// form, their dispatcher rows, and the output part that PAR_SOLIDE begins after a replica.
#include "iges/iges_groups.h"

#include <cmath>

#include "geometry/convert_groups.h"
#include "geometry/records.h"
#include "iges/iges_drawing.h"
#include "iges/iges_params.h"
#include "iges/iges_writer.h"
#include "settings/settings.h"
#include "support/element_report.h"
#include "support/format.h"
#include "support/index_stack.h"
#include "support/pool.h"

namespace {
IgesWriter &writer() { return *iges_writer(); }

Settings &settings() {
    static Settings none = {};
    Settings *s = settings_current();
    return s ? *s : none;
}

// The header the writers of a reference's member use: kinds 120 and 237 hold a nested
// reference whose own header is the one handed down.
EntityHeader *member_header(EntityRef *ref) {
    if (!ref || !ref->member) return nullptr;
    if (ref->kind == kind::curve || ref->kind == kind::surface)
        return &static_cast<EntityRef *>(ref->member)->header;
    return &static_cast<ModelEntity *>(ref->member)->header;
}

void write_element(EntityRef *ref) {
    if (ref) write_entity(ref, nullptr);
    else stack_push(0);
}

// Values pushed into the current frame since it was opened (0 when none was opened because
// nothing was to be written).
int frame_values(bool opened) { return opened ? stack_count() - stack_frame_base() : 0; }

bool is_solid_group(const EntityRef *ref) {
    return ref && ref->kind == kind::group && ref->member && static_cast<Group *>(ref->member)->writer_option != 0;
}

// The level a solid group gets under ACTIVATE: each one the next.
void take_solid_layer(Group *group) {
    Settings &s = settings();
    if (s.ACTIVATE == 1) group->header.level = s.FIRST_LAYER_SOLID++;
}

// The bounded surfaces of a solid group, each with the group's level, subordinate switch and
// view; pushes one value per surface and returns how many.
int write_solid_surfaces(Group *group) {
    if (group->kind != kind::group || !group->elements) return 0;
    int written = 0;
    for (int i = 0; i < group->element_count; ++i) {
        EntityRef *e = group->elements[i];
        if (!e || e->kind != kind::curve_bounded_surface) continue;
        if (settings().ACTIVATE == 1) {
            e->header.level = group->header.level;
            if (EntityHeader *m = member_header(e)) m->level = group->header.level;
        }
        e->header.subordinate = group->header.subordinate;
        e->header.view = group->header.view;
        write_entity(e, nullptr);
        ++written;
    }
    return written;
}

// Pure translation: identity axes (3D), or a first axis (1, 0, 0) (2D), within 1e-8.
bool unit_axis(const Direction *axis, int unit) {
    for (int k = 0; k < 3; ++k) {
        double want = k == unit ? 1.0 : 0.0;
        double have = axis ? axis->ratios[k] : want;  // an absent axis is the unit one
        if (std::fabs(have - want) > 1e-8) return false;
    }
    return true;
}

struct Placing {
    bool pure;
    const CartesianPoint *origin;
    double scale;
};

Placing placing_of(const TransformationSelect *select) {
    Placing p = {true, nullptr, 1.0};
    if (!select) return p;
    if (select->kind == kind::cartesian_transformation_operator_3d && select->member) {
        auto *op = static_cast<const CartesianTransformationOperator3d *>(select->member);
        p.pure = unit_axis(op->axis1, 0) && unit_axis(op->axis2, 1) && unit_axis(op->axis3, 2);
        p.origin = op->local_origin;
        p.scale = op->scale;
    } else if (select->kind == kind::cartesian_transformation_operator_2d && select->member) {
        auto *op = static_cast<const CartesianTransformationOperator2d *>(select->member);
        p.pure = unit_axis(op->axis1, 0);
        p.origin = op->local_origin;
        p.scale = op->scale;
    } else {
        p.pure = unit_axis(select->axis1, 0);
        p.origin = select->local_origin;
        p.scale = select->scale;
    }
    return p;
}

// Planar associativity (402 form 16): the matrix, then the parent's elements in the replica's
// view. A solid group among them brings its bounded surfaces, so the entity count is taken
// from the pointers really pushed.
void write_planar_associativity(GeometricSetReplica *replica) {
    IgesWriter &w = writer();
    Group *parent = replica->parent;
    stack_open_frame();
    w.depth++;
    // The associativity has no scale of its own: the matrix carries it.
    write_scaled_transformation_select(replica->transformation);
    int count = 0;
    EntityRef **elements = nullptr;
    bool own = false;
    if (parent && parent->kind == kind::geometric_set && parent->member) {
        GeometricSet *set = static_cast<GeometricSet *>(parent->member);
        count = set->elements ? set->element_count : 0;
        elements = set->elements;
    } else if (parent && parent->elements) {
        count = parent->element_count;
        elements = parent->elements;
        own = true;
    }
    for (int i = 0; i < count; ++i) {
        EntityRef *e = elements[i];
        if (!e) {
            stack_push(0);
            continue;
        }
        if (own) e->header.subordinate = 2;
        e->header.view = replica->header.view;
        if (settings().FIGURE_TO_GROUP && is_solid_group(e)) {
            Group *solid = static_cast<Group *>(e->member);
            take_solid_layer(solid);
            solid->header.subordinate = e->header.subordinate;
            solid->header.view = e->header.view;
            write_solid_surfaces(solid);
        } else {
            write_entity(e, nullptr);
        }
    }
    const int pointers = frame_values(true) - 1;  // the matrix first
    w.type_counts[402]++;
    begin_entity_header(402, &replica->header);
    w.current.form = 16;
    start_parameters();
    const int matrix = stack_pop();
    int *kept = nullptr;
    const int n = take_written_pointers(pointers, &kept);
    char planes[32];
    st_sprintf(planes, "1,%d", n);
    add_parameter(planes);
    add_integer(matrix);
    for (int i = 0; i < n; ++i) add_integer(kept[i]);
    pool_free(kept);
}

// Singular Subfigure Instance (408) of the parent written as a definition; a matrix before it
// unless the placement is a pure translation.
void write_subfigure_instance(GeometricSetReplica *replica) {
    IgesWriter &w = writer();
    stack_open_frame();
    w.depth++;
    const Placing p = placing_of(replica->transformation);
    if (!p.pure) write_transformation_select(replica->transformation);
    if (replica->parent) {
        replica->parent->header.view = replica->header.view;
        write_group(replica->parent);
    } else {
        stack_push(0);
    }
    w.type_counts[408]++;
    begin_entity_header(408, &replica->header);
    w.current.transform = p.pure ? 0 : stack_pop();
    start_parameters();
    add_integer(stack_pop());
    char place[4 * 1024];  // four reals of any size
    if (p.pure) {
        const double *o = p.origin ? p.origin->coordinates : nullptr;
        st_sprintf(place, "%.10k,%.10k,%.10k,%.10k", o ? o[0] : 0.0, o ? o[1] : 0.0, o ? o[2] : 0.0, p.scale);
    } else {
        st_sprintf(place, "%.10k,%.10k,%.10k,%.10k", 0.0, 0.0, 0.0, p.scale);
    }
    add_parameter(place);
}

// Frames of the index stack, innermost first, with the values each holds.
struct StackShape {
    int *values;  // per frame
    int frames;
    int room;
    int outermost;  // values held outside any frame
};

bool add_frame(StackShape *shape, int values) {
    if (shape->frames == shape->room) {
        int grown = shape->room ? shape->room * 2 : 16;
        int *fresh = static_cast<int *>(shape->values ? st_realloc(shape->values, sizeof(int) * std::size_t(grown))
                                                      : st_malloc(sizeof(int) * std::size_t(grown)));
        if (!fresh) return false;
        shape->values = fresh;
        shape->room = grown;
    }
    shape->values[shape->frames++] = values;
    return true;
}

// Empties the stack, noting its shape. A frame that holds no value yet is closed by taking a
// value pushed for the purpose.
void take_shape(StackShape *shape) {
    while (stack_count() > 0) {
        const int base = stack_frame_base();
        const int values = stack_count() - base;
        if (base == 0) {
            shape->outermost = values;
            for (int i = 0; i < values; ++i) stack_pop();
            return;
        }
        if (!add_frame(shape, values)) {
            // Without room for the shape the parents cannot be kept: the stack starts empty.
            stack_reset();
            return;
        }
        if (values == 0) stack_push(0);
        for (int i = 0; i < (values > 0 ? values : 1); ++i) stack_pop();
    }
}

void put_shape_back(const StackShape *shape) {
    for (int i = 0; i < shape->outermost; ++i) stack_push(0);
    for (int f = shape->frames - 1; f >= 0; --f) {
        stack_open_frame();
        for (int i = 0; i < shape->values[f]; ++i) stack_push(0);
    }
}
}  // namespace

void write_geometric_set(GeometricSet *set) {
    if (!set) {
        stack_push(0);
        return;
    }
    IgesWriter &w = writer();
    w.depth++;
    const int count = set->elements ? set->element_count : 0;
    const bool opened = count > 0;
    if (opened) stack_open_frame();
    for (int i = 0; i < count; ++i) {
        if (set->elements[i]) set->elements[i]->header.subordinate = 2;
        write_element(set->elements[i]);
    }
    w.type_counts[402]++;
    begin_entity_header(402, &set->header);
    w.current.form = 7;
    start_parameters();
    add_pointer_list(count);
    end_entity();
    w.depth--;
}

void write_group(Group *group) {
    if (!group) {
        stack_push(0);
        return;
    }
    IgesWriter &w = writer();
    const Settings &s = settings();
    const double text_scale = w.text_scale;
    if (s.ZOBRA_2D) w.text_scale = 1.0;

    if (group->kind == kind::geometric_set || group->kind == kind::geometric_set_replica) {
        if (!group->member) {
            stack_push(0);
        } else if (group->kind == kind::geometric_set) {
            GeometricSet *set = static_cast<GeometricSet *>(group->member);
            set->header.view = group->header.view;
            write_geometric_set(set);
        } else {
            GeometricSetReplica *replica = static_cast<GeometricSetReplica *>(group->member);
            replica->header.view = group->header.view;
            write_replica(replica);
        }
        w.text_scale = text_scale;
        return;
    }

    const bool explode = s.EXPLOSE_GROUP != 0;
    const bool figure = group->definition_flag == 1 && !s.FIGURE_TO_GROUP;
    const int count = group->elements ? group->element_count : 0;
    // Exploded elements are written at the group's own level but in a frame of their own, so
    // that their pointers can be dropped for the one value the parent takes.
    if (!explode) w.depth++;
    const bool opened = count > 0;
    if (opened) stack_open_frame();
    for (int i = 0; i < count; ++i) {
        EntityRef *e = group->elements[i];
        if (!e) {
            stack_push(0);
            continue;
        }
        EntityHeader *m = member_header(e);
        e->header.subordinate = figure ? 1 : 2;
        if (e->header.line_weight == 0) e->header.line_weight = 1;
        if (m && m->line_weight == 0) m->line_weight = 1;
        e->header.view = group->header.view;
        if (explode) e->header.subordinate = 0;
        if (s.FILS_DE_402) {
            copy_colour_level(&e->header, &group->header);
            if (m) copy_colour_level(m, &group->header);
        }
        write_entity(e, nullptr);
    }

    if (explode) {
        for (int i = 0; i < count; ++i) stack_pop();
        stack_push(0);
    } else {
        if (figure || s.GROUP_TO_FIGURE) {
            w.type_counts[308]++;
            begin_entity_header(308, &group->header);
            start_parameters();
            add_parameter("0");
            // An unnamed figure takes the default name: "0H" is no string to a receiver.
            char name[ENTITY_NAME_SIZE + 16] = "";
            if (group->header.name[0]) hollerith(name, group->header.name);
            add_parameter(name);
        } else {
            w.type_counts[402]++;
            begin_entity_header(402, &group->header);
            w.current.form = 7;
            start_parameters();
        }
        add_pointer_list(frame_values(opened));
        end_entity();
        w.depth--;
    }
    w.text_scale = text_scale;
}

void write_replica(GeometricSetReplica *replica) {
    if (!replica) {
        stack_push(0);
        return;
    }
    const Settings &s = settings();
    const TransformationSelect *select = replica->transformation;
    const Group *parent = replica->parent;
    // Moved copies in place of the placed group: MAT_GSET for 3D placements, EXPLOSE_GROUP
    // for every placement (the 2D ones of dittos and symbols too), so that no instance is left
    // pointing at the group it exploded. The parent's elements are put back afterwards: another
    // replica of the same group carries its own placement only.
    const bool in_place = select && parent && (parent->kind == 0 || parent->kind == kind::group) &&
                          (s.EXPLOSE_GROUP == 1 ||
                           (s.MAT_GSET == 1 && select->kind == kind::cartesian_transformation_operator_3d));
    if (in_place && !replica_reversible(replica)) {
        // Moved copies that could not be put back would leave every later replica of the
        // group misplaced: the replica is not written, and its element is named.
        element_error(replica->header.entity_number, 0, REASON_BAD_DATA);
        stack_push(0);
        return;
    }
    if (in_place) {
        Group *moved = replica_to_group(replica, move_settings(current_settings()));
        write_group(moved);  // pushes 0 when the pool is exhausted
        put_back_replica_group(moved, replica, move_settings(current_settings()));
        free_replica_group(moved);
        return;
    }
    if (replica->instance_flag != 1 || s.FIGURE_TO_GROUP) write_planar_associativity(replica);
    else write_subfigure_instance(replica);
    end_entity();
    writer().depth--;
}

void write_solid_group(Group *group) {
    if (!group) {
        stack_push(0);
        return;
    }
    take_solid_layer(group);
    if (!settings().FIGURE_TO_GROUP) {
        write_group(group);
        return;
    }
    // The surfaces stand alone; the parent takes 0 for the group, so that its count of
    // pointers stays right whatever the number of surfaces.
    stack_open_frame();
    const int written = write_solid_surfaces(group);
    for (int i = 0; i < written; ++i) stack_pop();
    if (written == 0) {
        // The frame holds nothing: a value of its own closes it.
        stack_push(0);
        stack_pop();
    }
    stack_push(0);
}

void write_geometric_set_entity(EntityRef *ref, const CartesianTransformationOperator3d *) {
    write_geometric_set(static_cast<GeometricSet *>(ref->member));
}

void write_replica_entity(EntityRef *ref, const CartesianTransformationOperator3d *) {
    write_replica(static_cast<GeometricSetReplica *>(ref->member));
    // Only a replica that stands at the top of the file closes the part: one nested in a
    // group would leave the group's entity in the next part without its members.
    if (settings().PAR_SOLIDE && iges_writer() && writer().depth == 0) next_output_part_keeping_frames();
}

void write_group_entity(EntityRef *ref, const CartesianTransformationOperator3d *) {
    Group *group = static_cast<Group *>(ref->member);
    if (group->writer_option != 0) write_solid_group(group);
    else write_group(group);
}

int next_output_part_keeping_frames() {
    StackShape shape = {};
    take_shape(&shape);
    const int result = next_output_part(1);
    stack_reset();
    put_shape_back(&shape);
    pool_free(shape.values);
    return result;
}
