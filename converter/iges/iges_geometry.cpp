// Writers of the simplest geometry: planes (108), the three transformation matrix writers
// (124), points (116), point replicas, lines (110) and circular arcs (100).
#include <cmath>

#include "geometry/curve_eval.h"
#include "geometry/frame.h"
#include "iges/iges_drawing.h"
#include "iges/iges_finite.h"
#include "iges/iges_params.h"
#include "iges/iges_writer.h"
#include "support/element_report.h"
#include "support/format.h"
#include "support/index_stack.h"
#include "support/pool.h"

// The header's fields are handed over as they stand, so `h` must not be null. A writer that needs
// another form, view or transform sets it in the writer's `current` after this call.
void begin_entity_header(int type, const EntityHeader *h) {
    begin_entity(type, h->transform, h->view, h->form, h->line_font, h->colour, h->level, h->line_weight,
                 h->blank_status, h->subordinate, h->entity_use, h->hierarchy, h->name, h->entity_number);
}

// Room for any double with the decimals the settings may ask for: a value is never cut.
enum { REAL_TEXT = 1024 };

// The number itself is tested before it becomes text, so an infinite or NaN value marks the entity
// whatever the format makes of it. The marked entity is then dropped whole by finite_entity_end.
void add_real(double value) {
    finite_check_real(value);
    char text[REAL_TEXT];
    st_sprintf(text, "%.10k", value);
    add_parameter(text);
}

// 24 characters hold any 64-bit long: at most 19 digits, a sign and the end mark.
void add_integer(long value) {
    char text[24];
    st_sprintf(text, "%ld", value);
    add_parameter(text);
}

// Pops `count` pointers and keeps the positive ones in the order they come off the stack; a 0
// stands for a sub-entity that wrote nothing. Popping 9, 0, 5 gives {9, 5} and returns 2. The
// array belongs to the caller, who gives it back with pool_free; it is null when `count` is not
// positive or the pool is exhausted.
int take_written_pointers(int count, int **kept) {
    *kept = count > 0 ? static_cast<int *>(st_malloc(sizeof(int) * static_cast<std::size_t>(count))) : nullptr;
    if (count > 0 && !*kept)
        run_warning(WARNING_OTHER, "the memory pool is exhausted: a list of sub-entities was written empty");
    int n = 0;
    for (int i = 0; i < count; ++i) {
        // The pop is done even when there is no array to keep it in: pointers left behind would be
        // taken by the next caller as its own.
        int pointer = stack_pop();
        if (*kept && pointer > 0) (*kept)[n++] = pointer;
    }
    return n;
}

// The list's length comes before its pointers in the record, so everything is popped first and the
// length written is that of the kept pointers, not `count`.
void add_pointer_list(int count) {
    int *kept = nullptr;
    const int n = take_written_pointers(count, &kept);
    add_integer(n);
    for (int i = 0; i < n; ++i) add_integer(kept[i]);
    pool_free(kept);
}

// Writes a point under a header that belongs to another entity, which is why the form is forced to
// 0 here while write_point leaves its own header's form alone. A null point is written as 0, 0, 0.
void write_point_of(const EntityHeader *header, const CartesianPoint *point) {
    iges_writer()->depth++;
    iges_writer()->type_counts[116]++;
    begin_entity_header(116, header);
    iges_writer()->current.form = 0;
    start_parameters();
    for (int k = 0; k < 3; ++k) add_real(point ? point->coordinates[k] : 0.0);
    add_parameter("0");
    end_entity();
    iges_writer()->depth--;
}

namespace {
// Dereferenced without a test: the entity writers may run only between iges_writer_create and the
// release of that writer.
IgesWriter &writer() { return *iges_writer(); }

double coordinate(const CartesianPoint *p, int i) { return p ? p->coordinates[i] : 0.0; }

// Entry and exit of every writer: the nesting depth and the per-type counter.
void enter(int type) {
    // `type` indexes the counters directly, so it must stay below IGES_TYPE_COUNT. Each call needs
    // its leave(), or the depth stays raised for the entities that follow.
    writer().depth++;
    writer().type_counts[type]++;
}
void leave() { writer().depth--; }

// The matrix of a 2D frame: R has the frame's x and y axes as its first two columns.
void write_planar_matrix(const EntityHeader *header, const Direction *reference, const CartesianPoint *origin,
                         double scale = 1.0) {
    // Only the two axes in the plane are scaled; the third column, the third row and the
    // translation are written unscaled.
    Direction frame[3] = {};
    build_axis_frame(2, nullptr, reference, frame);
    for (int axis = 0; axis < 2; ++axis)
        for (double &r : frame[axis].ratios) r *= scale;
    enter(124);
    begin_entity_header(124, header);
    writer().current.form = header->form;
    writer().current.view = 0;
    // The twelve values go row by row, three rotation terms and then the translation. With axes
    // (0,1) and (-1,0), scale 2 and origin (5,6,0) the rows are 0,-2,0,5 then 2,0,0,6 then
    // 0,0,1,0.
    start_parameters();
    add_real(frame[0].ratios[0]);
    add_real(frame[1].ratios[0]);
    add_parameter("0.0");
    add_real(coordinate(origin, 0));
    add_real(frame[0].ratios[1]);
    add_real(frame[1].ratios[1]);
    add_parameter("0.0");
    add_real(coordinate(origin, 1));
    add_parameter("0.");
    add_parameter("0.");
    add_parameter("1.");
    // Planar data: the translation along z is the origin's own z (0 for 2D origins).
    add_real(coordinate(origin, 2));
    end_entity();
    leave();
}

// Coordinates of p in the frame (its projections on the frame's axes), in place.
void to_frame(const Direction frame[3], CartesianPoint *p) {
    // The three values are copied first because the loop overwrites the point while later axes
    // still need them. With axes (0,1,0), (-1,0,0), (0,0,1) the point (3,4,0) becomes (4,-3,0).
    double x = p->coordinates[0], y = p->coordinates[1], z = p->coordinates[2];
    for (int k = 0; k < 3; ++k)
        p->coordinates[k] = x * frame[k].ratios[0] + y * frame[k].ratios[1] + z * frame[k].ratios[2];
}
}  // namespace

// Writes the plane as the coefficients of n.x = d, then a location point. Without an axis the
// normal is +z, and without a location the point is the origin.
void write_plane(Plane *plane) {
    const Axis2Placement3d *position = plane->position;
    const Direction *axis = position ? position->axis : nullptr;
    const CartesianPoint *location = position ? position->location : nullptr;
    double n[3] = {0.0, 0.0, 1.0};
    if (axis)
        for (int k = 0; k < 3; ++k) n[k] = axis->ratios[k];
    double l[3] = {coordinate(location, 0), coordinate(location, 1), coordinate(location, 2)};
    enter(108);
    begin_entity_header(108, &plane->header);
    writer().current.form = 0;
    start_parameters();
    for (double v : n) add_real(v);
    // The constant is n.l with the same `n` that was just written, so the equation holds even when
    // the normal is not of unit length. Normal (0,0,1) and location (1,2,5) give 5.
    add_real(n[0] * l[0] + n[1] * l[1] + n[2] * l[2]);
    add_parameter("0");
    for (double v : l) add_real(v);
    add_parameter("0");
    end_entity();
    leave();
}

namespace {
// The matrix of a 3D operator; its rotation part times `scale`.
void write_matrix_3d(const CartesianTransformationOperator3d *op, double scale) {
    // The frame's axes are the columns of the matrix, hence `frame[column].ratios[row]` below. The
    // scale multiplies these nine terms and not the local origin that ends each row.
    Direction frame[3] = {};
    build_axis_frame(3, op->axis3, op->axis1, frame);
    for (Direction &axis : frame)
        for (double &r : axis.ratios) r *= scale;
    enter(124);
    begin_entity_header(124, &op->header);
    writer().current.form = op->header.form;
    writer().current.view = 0;
    start_parameters();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) add_real(frame[column].ratios[row]);
        add_real(coordinate(op->local_origin, row));
    }
    end_entity();
    leave();
}
}  // namespace

// The operator's own `scale` is not applied here; write_scaled_transformation_select is the entry
// that applies it.
void write_transformation_3d(const CartesianTransformationOperator3d *op) { write_matrix_3d(op, 1.0); }

void write_transformation_2d(const CartesianTransformationOperator2d *op) {
    write_planar_matrix(&op->header, op->axis1, op->local_origin);
}

// Leaves one matrix pointer on the stack for the caller to pop; with no transformation a 0 is
// pushed so that this pop still finds its value.
void write_scaled_transformation_select(const TransformationSelect *select) {
    if (!select) {
        stack_push(0);
        return;
    }
    // As the moves take it: a scale below 1e-8 (or none) counts as 1.
    auto effective = [](double scale) { return std::isfinite(scale) && std::fabs(scale) >= 1e-8 ? scale : 1.0; };
    if (select->kind == kind::cartesian_transformation_operator_2d && select->member) {
        const auto *op = static_cast<const CartesianTransformationOperator2d *>(select->member);
        // The threshold is on the absolute value, so -2 stays -2 and mirrors, while 0 or NaN
        // becomes 1 rather than flattening or spoiling the matrix.
        write_planar_matrix(&op->header, op->axis1, op->local_origin, effective(op->scale));
    } else if (select->kind == kind::cartesian_transformation_operator_3d && select->member) {
        const auto *op = static_cast<const CartesianTransformationOperator3d *>(select->member);
        write_matrix_3d(op, effective(op->scale));
    } else {
        // With neither operator kind, or with no member behind it, the select's own axis, origin
        // and scale are used as a planar operator.
        write_planar_matrix(&select->header, select->axis1, select->local_origin, effective(select->scale));
    }
}

void write_transformation_select(const TransformationSelect *select) {
    if (!select) {
        stack_push(0);
        return;
    }
    if (select->kind == kind::cartesian_transformation_operator_2d && select->member)
        write_transformation_2d(static_cast<const CartesianTransformationOperator2d *>(select->member));
    else if (select->kind == kind::cartesian_transformation_operator_3d && select->member)
        write_transformation_3d(static_cast<const CartesianTransformationOperator3d *>(select->member));
    else
        write_planar_matrix(&select->header, select->axis1, select->local_origin);
}

void write_point(CartesianPoint *point) {
    enter(116);
    begin_entity_header(116, &point->header);
    start_parameters();
    for (int k = 0; k < 3; ++k) add_real(point->coordinates[k]);
    add_parameter("0");
    end_entity();
    leave();
}

// Writes the parent point itself under the replica's view and matrix. Both are stored in the
// point's header and stay there after the call.
void write_point_replica(PointReplica *replica) {
    SelectEntity *parent = replica->parent_pt;
    if (!parent || parent->kind != kind::cartesian_point || !parent->member) {
        stack_push(0);  // only a plain point can be placed again
        return;
    }
    CartesianPoint *point = static_cast<CartesianPoint *>(parent->member);
    writer().depth++;
    stack_open_frame();
    point->header.view = replica->header.view;
    write_transformation_select(replica->transformation);
    // The matrix has to be written first, since the point's header needs its pointer. It is
    // written one level deeper, and the depth is restored before write_point raises it for itself.
    point->header.transform = stack_pop();
    writer().depth--;
    write_point(point);
}

void write_line(Line *line) {
    // Only the local pointers are exchanged and the line is left as it was. With an orientation
    // other than 1, a line from (0,0,0) to (1,0,0) is written 1,0,0,0,0,0.
    const CartesianPoint *first = line->start_point, *second = line->end_point;
    // A reversed composite segment is written from its end.
    if (writer().orientation != 1) std::swap(first, second);
    enter(110);
    begin_entity_header(110, &line->header);
    start_parameters();
    for (int k = 0; k < 3; ++k) add_real(coordinate(first, k));
    for (int k = 0; k < 3; ++k) add_real(coordinate(second, k));
    end_entity();
    leave();
}

// Writes an arc as its centre and two end points in a plane of constant z. A circle that
// circle_orientation reports as 0 is first brought into its own frame, and a matrix written ahead
// of the arc takes it back to model space. A limit that is null or of neither known kind leaves
// its `point` null and gets a default end below.
void write_circle(Circle *circle, TrimmingValue *start, TrimmingValue *end) {
    // Limits: the point of a parameter is computed on the circle; point limits are used
    // as they are (and moved into the circle's frame with it).
    struct Limit {
        CartesianPoint computed;
        CartesianPoint *point;
        bool from_parameter;
    } limits[2] = {};
    TrimmingValue *given[2] = {start, end};
    EntityRef as_curve = {};
    as_curve.kind = kind::circle;
    as_curve.member = circle;
    for (int i = 0; i < 2; ++i) {
        TrimmingValue *t = given[i];
        if (!t) continue;
        if (t->kind == kind::TRIM_PARAMETER) {
            init_entity_header(&limits[i].computed.header);
            limits[i].computed.dimension = 3;
            evaluate_curve(&as_curve, t->parameter, &limits[i].computed);
            limits[i].point = &limits[i].computed;
            limits[i].from_parameter = true;
        } else if (t->kind == kind::cartesian_point && t->point) {
            limits[i].point = t->point;
        }
    }
    enter(100);
    EntityRef *position = circle->position;
    // A local origin stands in for a missing centre, so the frame change below always has a point
    // to work on.
    CartesianPoint origin = {};
    CartesianPoint *centre = &origin;
    if (position && position->member) {
        CartesianPoint *location = position->kind == kind::axis2_placement_3d
                                       ? static_cast<Axis2Placement3d *>(position->member)->location
                                       : static_cast<Axis2Placement2d *>(position->member)->location;
        if (location) centre = location;
    }
    int orientation = circle_orientation(position);
    bool general = orientation == 0;
    // An IGES arc runs counterclockwise from its start to its end, so an orientation of -1 is
    // expressed by exchanging the two ends.
    if (orientation == -1) std::swap(limits[0], limits[1]);
    if (orientation == -1) {
        // The computed points moved with the swap: repoint them at their own storage.
        for (Limit &l : limits)
            if (l.from_parameter) l.point = &l.computed;
    }
    if (general) {
        stack_open_frame();
        Direction frame[3] = {};
        if (position && position->member && position->kind == kind::axis2_placement_3d) {
            const Axis2Placement3d *p = static_cast<const Axis2Placement3d *>(position->member);
            Direction axis = {};
            const Direction *axis_used = p->axis;
            if (p->axis && position->header.form == 1) {
                // The axis is reversed on a copy: the placement belongs to the model and may be
                // used by other entities.
                axis = *p->axis;
                for (double &r : axis.ratios) r = -r;
                axis_used = &axis;
            }
            build_axis_frame(3, axis_used, p->ref_direction, frame);
        } else {
            const Direction *ref = position && position->member
                                       ? static_cast<const Axis2Placement2d *>(position->member)->ref_direction
                                       : nullptr;
            build_axis_frame(2, nullptr, ref, frame);
            // A 2D placement has no axis of its own, so the third one is set to +z before the
            // points are projected and the matrix takes it as `axis3`.
            frame[2].ratios[0] = frame[2].ratios[1] = 0.0;
            frame[2].ratios[2] = 1.0;
        }
        to_frame(frame, centre);
        // Every limit goes into the frame with the centre: an arc whose ends stayed in
        // model space would not lie on the written circle.
        for (Limit &l : limits)
            if (l.point) to_frame(frame, l.point);
        // `local_origin` stays null, which gives a zero translation: the centre is already
        // expressed in the rotated frame, and a translation would move the arc a second time.
        CartesianTransformationOperator3d matrix = {};
        init_entity_header(&matrix.header);
        matrix.axis1 = &frame[0];
        matrix.axis3 = &frame[2];
        matrix.scale = 1.0;
        write_transformation_3d(&matrix);
    }
    begin_entity_header(100, &circle->header);
    // The matrix was written before this entity was begun, and its pointer is popped only now
    // because begin_entity_header sets the transform from the circle's header. An arc that needs
    // no matrix gets 0 whatever that header holds.
    writer().current.transform = general ? stack_pop() : 0;
    start_parameters();
    // Read only after the frame change, so that the centre and the ends are in the same
    // coordinates.
    double x1 = centre->coordinates[0], y1 = centre->coordinates[1];
    add_real(centre->coordinates[2]);
    add_real(x1);
    add_real(y1);
    for (const Limit &l : limits) {
        char text[2 * REAL_TEXT];
        if (!l.point) {
            // A missing limit becomes the point at angle zero: centre (2,3) and radius 5 give
            // (7,3). When both are missing, start and end coincide, which is how a full circle is
            // written.
            add_real(x1 + circle->radius);
            add_real(y1);
        } else if (l.from_parameter) {
            st_sprintf(text, "%.10k,%.10k", l.point->coordinates[0], l.point->coordinates[1]);
            add_parameter(text);
        } else {
            st_sprintf(text, "%.10f", l.point->coordinates[0]);
            add_parameter(text);
            st_sprintf(text, "%.10f", l.point->coordinates[1]);
            add_parameter(text);
        }
    }
    end_entity();
    leave();
}
