// The entity dispatcher: one row per record kind (or run of kinds) with the attributes the
// reference hands down to its member and the member's writer. It is the writers' column of the
// kind table in geometry/kinds.cpp, kept here as the geometry layer does not know the writers;
// dispatched_kinds lets the tests hold the two together.
#include <cmath>
#include <vector>

#include "geometry/drawing.h"
#include "geometry/transform.h"
#include "iges/iges_annotations.h"
#include "iges/iges_curves.h"
#include "iges/iges_drawing.h"
#include "iges/iges_groups.h"
#include "iges/iges_surfaces.h"
#include "iges/iges_writer.h"
#include "settings/settings.h"
#include "support/index_stack.h"

namespace {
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
    int first, last;         // the kinds of the row: the codes from first to last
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
    {kind::cartesian_point, kind::cartesian_point, VSTA, nullptr, put_point},  // IGES 116
    {kind::point_replica, kind::point_replica, VST, nullptr, put_point_replica},  // IGES 124 and 116
    {kind::line, kind::line, VSTA, nullptr, put_line},  // IGES 110
    {kind::polyline, kind::polyline, VSTA, nullptr, write_polyline_entity},  // IGES 106 or 126
    {kind::circle, kind::circle, VSTA, nullptr, put_circle},  // IGES 100, no limits
    {kind::ellipse, kind::hyperbola, VSTA, nullptr, write_curve_entity},  // IGES 104
    {kind::parabola, kind::parabola, VSTA, nullptr, nullptr},  // never written
    {kind::curve, kind::curve, VSTA | PROP_NESTED, nullptr, write_nested_curve},  // the curve dispatcher
    {kind::quasi_uniform_curve, kind::b_spline_curve, VSTA, nullptr, write_curve_entity},  // the B-spline curves: IGES 126
    {kind::trimmed_curve, kind::trimmed_curve, VSTA, nullptr, write_curve_entity},
    {kind::pcurve, kind::pcurve, VSTA, nullptr, write_surface_curve_entity},
    {kind::curve_replica, kind::curve_replica, PROP_V, nullptr, write_curve_entity},
    {kind::parametric_spline_curve, kind::parametric_spline_curve, VSTA, nullptr, write_curve_entity},  // IGES 112
    {kind::composite_curve, kind::composite_curve, VSTA, nullptr, write_curve_entity},  // IGES 102
    {kind::composite_curve_segment, kind::composite_curve_segment, STA, nullptr, write_curve_entity},
    {kind::offset_curve_3d, kind::offset_curve_3d, STA, nullptr, write_curve_entity},  // IGES 130
    {kind::surface_curve, kind::seam_curve, PROP_S | PROP_T | PROP_A1, nullptr, write_surface_curve_entity},  // IGES 142
    {kind::plane, kind::plane, PROP_S | PROP_T, nullptr, put_plane},  // IGES 108
    {kind::cylindrical_surface, kind::toroidal_surface, PROP_S | PROP_T, nullptr, write_surface_entity},  // elementary surfaces
    {kind::surface_of_linear_extrusion, kind::ruled_surface, PROP_S | PROP_T, nullptr, write_surface_entity},  // extrusion, revolution, ruled
    {kind::rectangular_trimmed_surface, kind::curve_bounded_surface, PROP_V | PROP_S, nullptr, write_surface_entity},  // trimmed, curve-bounded surfaces
    {kind::b_spline_surface, kind::rational_b_spline_surface_with_knots, VST, nullptr, write_surface_entity},  // the B-spline surfaces: IGES 128
    {kind::surface, kind::surface, PROP_V | PROP_S | PROP_NESTED, nullptr, write_nested_surface},  // the surface dispatcher
    {kind::offset_surface, kind::offset_surface, PROP_V | PROP_S, nullptr, write_surface_entity},
    {kind::parametric_spline_surface, kind::parametric_spline_surface, PROP_V | PROP_S, nullptr, write_surface_entity},  // spline surface
    {kind::surface_replica, kind::surface_replica, PROP_V | PROP_S, nullptr, write_surface_entity},
    {kind::geometric_set, kind::geometric_set, VST, nullptr, write_geometric_set_entity},  // IGES 402
    {kind::geometric_set_replica, kind::geometric_set_replica, VST | PROP_A1, nullptr, write_replica_entity},  // the PAR_SOLIDE part too
    {kind::group, kind::group, VST | PROP_A1, nullptr, write_group_entity},  // IGES 308 or 402
    {kind::annotation_curve_occurrence, kind::annotation_curve_occurrence, TA1, &Settings::MAT_RAD, write_annotation_entity},  // IGES 106
    {kind::terminator_symbol, kind::terminator_symbol, TA1, &Settings::MAT_DIAM, write_annotation_entity},  // IGES 214
    {kind::annotation_fill_area_occurrence, kind::annotation_fill_area_occurrence, VST | PROP_A1, nullptr, write_annotation_entity},  // IGES 230
    {kind::angular_dimension, kind::angular_dimension, TA1, &Settings::MAT_ANG, write_annotation_entity},  // IGES 202
    {kind::leader_directed_callout, kind::leader_directed_callout, TA1, &Settings::MAT_ANG, write_annotation_entity},  // IGES 210
    {kind::diameter_dimension, kind::diameter_dimension, TA1, &Settings::MAT_DIAM, write_annotation_entity},  // IGES 206
    {kind::linear_dimension, kind::linear_dimension, TA1, &Settings::MAT_LIN, write_annotation_entity},  // IGES 216
    {kind::radius_dimension, kind::radius_dimension, TA1, &Settings::MAT_RAD, write_annotation_entity},  // IGES 222
    {kind::ordinate_dimension, kind::ordinate_dimension, TA1, &Settings::MAT_RAD, write_annotation_entity},  // IGES 218
    {kind::composite_text, kind::composite_text, TA1, &Settings::MAT_DIAM, write_annotation_entity},  // IGES 212
    {kind::drawing_replica, kind::drawing_replica, VST, nullptr, write_annotation_entity},
    {kind::general_symbol, kind::general_symbol, TA1, &Settings::MAT_RAD, write_annotation_entity},  // IGES 228
};

const Row *row_by_search(int k) {
    for (const Row &r : ROWS)
        if (k >= r.first && k <= r.last) return &r;
    return nullptr;
}

// Every entity written asks for its row: the kinds below INDEXED find it in one step.
const int INDEXED = 1024;

struct RowIndex {
    const Row *rows[INDEXED];
    RowIndex() {
        for (int k = 0; k < INDEXED; ++k) rows[k] = row_by_search(k);
    }
};

const Row *row_of(int k) {
    static const RowIndex index;
    if (k >= 0 && k < INDEXED) return index.rows[k];
    return row_by_search(k);
}

void propagate(unsigned what, const EntityHeader *from, EntityHeader *to) {
    const Settings &s = current_settings();
    if (what & (PROP_A | PROP_A1))
        if (s.RUDAX) copy_colour_level(to, from);
    if ((what & PROP_A) && s.PERVANE && to->name[0] == '\0') inherit_attributes(to, from);
    if (what & PROP_V) to->view = from->view;
    if (what & PROP_S) to->subordinate = from->subordinate;
    if ((what & PROP_T) && to->transform >= 0) to->transform = from->transform;
}

}  // namespace

std::vector<int> dispatched_kinds() {
    std::vector<int> kinds;
    for (const Row &r : ROWS)
        for (int k = r.first; k <= r.last; ++k) kinds.push_back(k);
    return kinds;
}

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
        if (current_settings().*(row->option)) {
            member->view = ref->header.view;
            member->transform = 0;
            transform_entity(view_transformation, move_settings(current_settings()), ref);
        } else {
            member->subordinate = ref->header.subordinate;
            member->view = ref->header.view;
        }
    }
    if (row->writer) row->writer(ref, view_transformation);
    else stack_push(0);
}
