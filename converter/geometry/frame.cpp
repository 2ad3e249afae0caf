// Frames of axis placements, transformation of points, and the placement tests.
#include "geometry/frame.h"

#include "geometry/vector.h"

#include <cmath>

namespace {

// Optional directions are turned into usable frames, operators are applied to points in place, and
// placements are tested against the standard axes. transform_point picks the 3D or 2D rule by
// kind, and the 2D rule borrows its axes from build_axis_frame. The tests share one tolerance of
// 1e-8 and compare ratios as stored, without normalising, so a direction (0,0,2) does not count as
// the z axis.
Direction make_direction(double x, double y, double z) {
    Direction d = {};
    d.ratios[0] = x;
    d.ratios[1] = y;
    d.ratios[2] = z;
    return d;
}

// True when d is present and within 1e-8 of (x, y, z) on every component.
bool near(const Direction *d, double x, double y, double z) {
    return d != nullptr && std::fabs(d->ratios[0] - x) <= 1e-8 && std::fabs(d->ratios[1] - y) <= 1e-8 &&
           std::fabs(d->ratios[2] - z) <= 1e-8;
}

// A missing point does not count as the origin.
bool at_origin(const CartesianPoint *p) {
    return p != nullptr && std::fabs(p->coordinates[0]) <= 1e-8 && std::fabs(p->coordinates[1]) <= 1e-8 &&
           std::fabs(p->coordinates[2]) <= 1e-8;
}

// The result may point into fallback, so the fallback must be a named object that outlives its
// use, not a temporary.
const double *ratios_or(const Direction *d, const Direction &fallback) {
    return (d ? d : &fallback)->ratios;
}

}  // namespace

// In 3D the order is z, then x, then y, since each step uses the ones before. In 2D only x and y
// are written and frame[2] keeps what the caller had there.
void build_axis_frame(int dimension, const Direction *axis, const Direction *ref_direction, Direction frame[3]) {
    Direction &x = frame[0], &y = frame[1], &z = frame[2];
    if (dimension == 2) {
        x = make_direction(1.0, 0.0, 0.0);
        if (ref_direction) {
            x = make_direction(ref_direction->ratios[0], ref_direction->ratios[1], 0.0);
            normalise_vector(&x, &x, 2);
        }
        x.ratios[2] = 0.0;
        y = make_direction(-x.ratios[1], x.ratios[0], 0.0);
        return;
    }
    z = axis ? make_direction(axis->ratios[0], axis->ratios[1], axis->ratios[2]) : make_direction(0.0, 0.0, 1.0);
    // The projection below subtracts a multiple of z and is only right for a z of unit length.
    if (axis) normalise_vector(&z, &z, 3);
    // A stand-in ref direction that cannot be parallel to z.
    Direction fallback = std::fabs(z.ratios[0] - 1.0) < 1e-4 && std::fabs(z.ratios[1]) < 1e-4 && std::fabs(z.ratios[2]) < 1e-4
                             ? make_direction(0.0, 1.0, 0.0)
                             : make_direction(1.0, 0.0, 0.0);
    const Direction *r = ref_direction ? ref_direction : &fallback;
    // x is the ref direction's projection on the plane normal to z, from the unit ref
    // direction so that a ref direction of any length gives a frame square to z.
    Direction unit = *r;
    normalise_vector(r, &unit, 3);
    // With z = (0,0,1) and ref direction (3,0,4), unit is (0.6,0,0.8) and along is 0.8, which
    // leaves (0.6,0,0); normalising then gives x = (1,0,0).
    double along = dot_product(&unit, &z, 3);
    for (int i = 0; i < 3; ++i) x.ratios[i] = unit.ratios[i] - along * z.ratios[i];
    normalise_vector(&x, &x, 3);
    // z cross x, in this order, makes the frame right-handed; swapping the two would flip y.
    cross_product(&z, &x, &y);
    normalise_vector(&y, &y, 3);
}

void transform_point_3d(const CartesianTransformationOperator3d *op, CartesianPoint *p) {
    if (op == nullptr || p == nullptr) return;
    const Direction e1 = make_direction(1, 0, 0), e2 = make_direction(0, 1, 0), e3 = make_direction(0, 0, 1);
    const double *a1 = ratios_or(op->axis1, e1), *a2 = ratios_or(op->axis2, e2), *a3 = ratios_or(op->axis3, e3);
    // The old coordinates are saved first, because the loop overwrites them while later components
    // still need them.
    double x = p->coordinates[0], y = p->coordinates[1], z = p->coordinates[2];
    for (int i = 0; i < 3; ++i) {
        double origin = op->local_origin ? op->local_origin->coordinates[i] : 0.0;
        // The axes are the columns of the matrix and are not normalised, so their lengths scale
        // the point. With axis1 (0,1,0), axis2 (-1,0,0) and origin (10,0,0), the point (2,3,0)
        // becomes (7,2,0).
        p->coordinates[i] = x * a1[i] + y * a2[i] + z * a3[i] + origin;
    }
}

void transform_point(const TransformationSelect *transformation, CartesianPoint *p) {
    if (transformation == nullptr || p == nullptr || transformation->member == nullptr) return;
    if (transformation->kind == kind::cartesian_transformation_operator_3d) {
        transform_point_3d(static_cast<const CartesianTransformationOperator3d *>(transformation->member), p);
    } else if (transformation->kind == kind::cartesian_transformation_operator_2d) {
        auto *op = static_cast<const CartesianTransformationOperator2d *>(transformation->member);
        Direction frame[3] = {};
        // Only axis1 is read; the second axis is its quarter turn, and both have unit length,
        // unlike the 3D case.
        build_axis_frame(2, nullptr, op->axis1, frame);
        double x = p->coordinates[0], y = p->coordinates[1];
        for (int i = 0; i < 2; ++i) {
            double origin = op->local_origin ? op->local_origin->coordinates[i] : 0.0;
            p->coordinates[i] = x * frame[0].ratios[i] + y * frame[1].ratios[i] + origin;
        }
        // A 2D operator does not turn z; it only shifts it by the origin's third coordinate.
        if (op->local_origin) p->coordinates[2] += op->local_origin->coordinates[2];
    }
}

// Looks at the axes alone, so an operator that also moves points still gives 1. An axis must be
// present to match.
int is_axis_aligned_transformation(const TransformationSelect *transformation) {
    if (transformation == nullptr || transformation->member == nullptr) return 0;
    if (transformation->kind == kind::cartesian_transformation_operator_3d) {
        auto *op = static_cast<const CartesianTransformationOperator3d *>(transformation->member);
        return near(op->axis1, 1, 0, 0) && near(op->axis2, 0, 1, 0) && near(op->axis3, 0, 0, 1);
    }
    if (transformation->kind == kind::cartesian_transformation_operator_2d) {
        auto *op = static_cast<const CartesianTransformationOperator2d *>(transformation->member);
        return near(op->axis1, 1, 0, 0);
    }
    return 0;
}

// Gives 1 for a 3D axis along +z, -1 along -z, and 0 for a tilted or missing one. A 2D placement
// has no axis, so it gives 1 only when its ref direction is +x, and never -1.
int circle_orientation(const EntityRef *placement) {
    if (placement == nullptr || placement->member == nullptr) return 0;
    if (placement->kind == kind::axis2_placement_3d) {
        auto *p = static_cast<const Axis2Placement3d *>(placement->member);
        if (near(p->axis, 0, 0, 1)) return 1;
        if (near(p->axis, 0, 0, -1)) return -1;
        return 0;
    }
    if (placement->kind == kind::axis2_placement_2d) {
        auto *p = static_cast<const Axis2Placement2d *>(placement->member);
        return near(p->ref_direction, 1, 0, 0) ? 1 : 0;
    }
    return 0;
}

int is_canonical_placement(const EntityRef *placement) {
    if (placement == nullptr || placement->member == nullptr) return 0;
    if (placement->kind == kind::axis2_placement_3d) {
        auto *p = static_cast<const Axis2Placement3d *>(placement->member);
        if (!at_origin(p->location)) return 0;
        // The second pair is the standard frame turned half way round the y axis: x and z are
        // reversed, and y = z cross x is still (0,1,0).
        return (near(p->ref_direction, 1, 0, 0) && near(p->axis, 0, 0, 1)) ||
               (near(p->ref_direction, -1, 0, 0) && near(p->axis, 0, 0, -1));
    }
    if (placement->kind == kind::axis2_placement_2d) {
        auto *p = static_cast<const Axis2Placement2d *>(placement->member);
        return at_origin(p->location) && (near(p->ref_direction, 1, 0, 0) || near(p->ref_direction, -1, 0, 0));
    }
    return 0;
}
