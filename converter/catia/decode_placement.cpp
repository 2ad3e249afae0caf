/*
 * Turns the four leading reals of an element's geometry into a replica's parent group and 2D
 * operator, with PlacementData carrying them between the two steps.
 */
#include "catia/decode_placement.h"

#include <cmath>

#include "catia/catia_access.h"
#include "catia/catia_model.h"
#include "catia/translate.h"
#include "geometry/drawing.h"
#include "geometry/records.h"

int read_placement(int element, PlacementData *p) {
    int err = open_geometry(element);
    if (err) return err;
    p->x = cur_real64();
    p->y = cur_real64();
    p->t = cur_real64();
    p->k = cur_real64();
    // Taken while this element's geometry is still open; the close then runs for short data too.
    const int short_data = cur_overrun();
    close_geometry();
    return short_data ? CATIA_GEOMETRY_SHORT : 0;
}

int build_replica(GeometricSetReplica *replica, const PlacementData &p) {
    replica->instance_flag = 1;
    replica->parent = new_group();
    if (!replica->parent) return CATIA_BODY_MEMORY;
    replica->parent->kind = kind::group;
    replica->parent->definition_flag = 1;
    TransformationSelect *select = new_transformation_select();
    if (!select) return CATIA_BODY_MEMORY;
    // Attached before the next allocation, so a failure there leaves the select reachable from the
    // replica.
    replica->transformation = select;
    CartesianTransformationOperator2d *op = new_transformation_2d();
    if (!op) return CATIA_BODY_MEMORY;
    select->kind = kind::cartesian_transformation_operator_2d;
    select->member = op;
    const double c = std::cos(p.t), s = std::sin(p.t);
    op->axis1 = new_direction_xyz(c, s, 0.0);
    // A quarter turn counterclockwise from axis1: p.t = pi/2 gives axis1 (0, 1) and axis2 (-1, 0).
    op->axis2 = new_direction_xyz(-s, c, 0.0);
    op->local_origin = new_point_xy(p.x, p.y);
    if (!op->axis1 || !op->axis2 || !op->local_origin) return CATIA_BODY_MEMORY;
    op->scale = p.k;
    return 0;
}
