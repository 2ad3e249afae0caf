// Vectors, axis frames, point transformation and the placement tests.
#include "geometry/frame.h"
#include "geometry/vector.h"
#include "toolkit_fixtures.h"

namespace {

using namespace toolkit_test;

// Checks the vector helpers first, then the axis frames built from them, then point transformation
// and the placement predicates that work on such frames. Inputs are often deliberately not of unit
// length, or carry a third component that should be ignored, so that normalising and the dimension
// argument have a visible effect. Preset markers in the outputs show which components a call
// leaves alone.
class ToolkitVector : public PoolTest {};

TEST_F(ToolkitVector, NormaliseRefusesShortVectorsAndWritesOnlyNComponents) {
    // The first two components have length 5 and all three have length 13, so the result reveals
    // how many were used: 3 / 5 = 0.6 for n = 2.
    Direction *d = direction(3, 4, 12);
    Direction out = {};
    out.ratios[2] = 99;
    ASSERT_EQ(normalise_vector(d, &out, 2), 1);
    EXPECT_DOUBLE_EQ(out.ratios[0], 0.6);
    EXPECT_DOUBLE_EQ(out.ratios[1], 0.8);
    EXPECT_EQ(out.ratios[2], 99);
    Direction *tiny = direction(1e-9, 0, 0);
    // The output starts as a copy of the input, so a refused call leaves 1e-9 in place where a
    // normalised one would give 1.
    Direction untouched = *tiny;
    EXPECT_EQ(normalise_vector(tiny, &untouched, 3), 0);
    EXPECT_EQ(untouched.ratios[0], 1e-9);
    EXPECT_DOUBLE_EQ(vector_norm(d, 3), 13);
}

TEST_F(ToolkitVector, ProductsDistancesAndPointTests) {
    Direction out = {};
    cross_product(direction(1, 0, 0), direction(0, 1, 0), &out);
    EXPECT_EQ(out.ratios[2], 1);
    // The last argument limits the sum to two components: 1 * 4 + 2 * 5 = 14, where all three
    // would give 32.
    EXPECT_EQ(dot_product(direction(1, 2, 3), direction(4, 5, 6), 2), 14);
    CartesianPoint *p = point(1, 1, 5), *q = point(4, 5, 9);
    // With two coordinates the distance is that of a 3-4-5 triangle; counting z as well would give
    // sqrt(41).
    p->dimension = 2;
    EXPECT_DOUBLE_EQ(point_distance(p, q), 5);  // over p's two coordinates
    EXPECT_TRUE(same_point(point(1, 2, 3), point(1 + 5e-9, 2, 3)));
    EXPECT_FALSE(same_point(point(1, 2, 3), point(1, 2, 3 + 1e-7)));
    double ux, uy;
    // The two points coincide, so there is no direction; the result is (0, 0) rather than a
    // division by zero.
    unit_direction_2d(1, 1, 1, 1, &ux, &uy);
    EXPECT_EQ(ux, 0);
    EXPECT_EQ(uy, 0);
    unit_direction_2d(0, 0, -3, 4, &ux, &uy);
    EXPECT_DOUBLE_EQ(ux, -0.6);
    EXPECT_DOUBLE_EQ(uy, 0.8);
    // Opposite directions are collinear too: the test is on the absolute dot product.
    EXPECT_TRUE(collinear_within(point(0, 0), point(1, 1), point(-2, -2), 1e-9));
    // The cosine between the two directions is 4.1 / (sqrt(2) * 2.9), about 0.9997. It misses 1 by
    // roughly 3e-4, well beyond the tolerance.
    EXPECT_FALSE(collinear_within(point(0, 0), point(1, 1), point(2, 2.1), 1e-5));
}

// The flags separate a missing direction, passed as null, from one whose ratios happen to be zero.
// x, y and z are the expected frame.
struct FrameCase {
    const char *what;
    int dimension;
    bool has_axis, has_ref;
    double axis[3], ref[3];
    double x[3], y[3], z[3];
};

class ToolkitFrame : public PoolTest {};

TEST_F(ToolkitFrame, BuildAxisFrame) {
    // Used by the long oblique row: taking the z part off (3, 3, 6) leaves (3, 3, 0), which
    // normalises to (s, s, 0), and z cross x then gives (-s, s, 0).
    const double s = std::sqrt(0.5);
    const FrameCase cases[] = {
        {"2D without ref", 2, false, false, {}, {}, {1, 0, 0}, {0, 1, 0}, {7, 7, 7}},
        {"2D ref normalised on two components", 2, false, true, {}, {0, 2, 5}, {0, 1, 0}, {-1, 0, 0}, {7, 7, 7}},
        {"3D defaults", 3, false, false, {}, {}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"3D z along x takes y as ref", 3, true, false, {1, 0, 0}, {}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"3D axis normalised", 3, true, true, {0, 0, -4}, {1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {"3D oblique ref projected", 3, true, true, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        // A ref direction that is not a unit vector still gives a frame square to z.
        {"3D long oblique ref", 3, true, true, {0, 0, 1}, {3, 3, 6}, {s, s, 0}, {-s, s, 0}, {0, 0, 1}},
    };
    for (const FrameCase &c : cases) {
        Direction frame[3] = {};
        // In the 3D rows the same preset has to be overwritten, so it checks both behaviours.
        for (double &r : frame[2].ratios) r = 7;  // the 2D frame leaves z alone
        Direction *axis = c.has_axis ? direction(c.axis[0], c.axis[1], c.axis[2]) : nullptr;
        Direction *ref = c.has_ref ? direction(c.ref[0], c.ref[1], c.ref[2]) : nullptr;
        build_axis_frame(c.dimension, axis, ref, frame);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(frame[0].ratios[i], c.x[i], 1e-12) << c.what << " x" << i;
            EXPECT_NEAR(frame[1].ratios[i], c.y[i], 1e-12) << c.what << " y" << i;
            EXPECT_NEAR(frame[2].ratios[i], c.z[i], 1e-12) << c.what << " z" << i;
        }
    }
}

TEST_F(ToolkitFrame, TransformPointBy2dAnd3dOperators) {
    CartesianTransformationOperator3d *op3 = new_transformation_3d();
    op3->axis1 = direction(0, 1, 0);
    op3->axis2 = direction(-1, 0, 0);
    op3->axis3 = direction(0, 0, 1);
    op3->local_origin = point(10, 20, 30);
    TransformationSelect *t3 = new_transformation_select();
    t3->kind = kind::cartesian_transformation_operator_3d;
    t3->member = op3;
    CartesianPoint *p = point(1, 2, 3);
    // 1 * (0, 1, 0) + 2 * (-1, 0, 0) + 3 * (0, 0, 1) gives (-2, 1, 3), and the origin moves that
    // to (8, 21, 33). The point is changed in place.
    transform_point(t3, p);
    EXPECT_XYZ(*p, 8, 21, 33, 1e-12);

    CartesianTransformationOperator2d *op2 = new_transformation_2d();
    // Only axis1 is given; the second axis follows as (-1, 0). The point (1, 0) turns to (0, 1)
    // and moves to (1, 2), while z only gains the origin's 1, going from 4 to 5.
    op2->axis1 = direction(0, 5, 0);  // normalised through the 2D frame
    op2->local_origin = point(1, 1, 1);
    TransformationSelect *t2 = new_transformation_select();
    t2->kind = kind::cartesian_transformation_operator_2d;
    t2->member = op2;
    CartesianPoint *q = point(1, 0, 4);
    transform_point(t2, q);
    EXPECT_XYZ(*q, 1, 2, 5, 1e-12);
}

TEST_F(ToolkitFrame, PlacementTests) {
    auto placement3d = [](Xyz location, Xyz ref_direction, Xyz axis) {
        Axis2Placement3d *a = new_axis2_placement_3d();
        a->location = point(location.x, location.y, location.z);
        a->ref_direction = direction(ref_direction.x, ref_direction.y, ref_direction.z);
        a->axis = direction(axis.x, axis.y, axis.z);
        return ref(kind::axis2_placement_3d, a);
    };
    auto placement2d = [](Xyz location, Xyz ref_direction) {
        Axis2Placement2d *a = new_axis2_placement_2d();
        a->location = point(location.x, location.y, location.z);
        a->ref_direction = direction(ref_direction.x, ref_direction.y, ref_direction.z);
        return ref(kind::axis2_placement_2d, a);
    };
    EntityRef *up = placement3d({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    // Both directions are reversed together, which still counts as canonical; only the orientation
    // changes sign.
    EntityRef *down = placement3d({0, 0, 0}, {-1, 0, 0}, {0, 0, -1});
    // Here only the axis is reversed, and the mismatch in sign is enough to fail the canonical
    // test.
    EntityRef *mixed = placement3d({0, 0, 0}, {1, 0, 0}, {0, 0, -1});
    // The axis is off by 1e-9 and passes, while the location is off by 1e-7 and fails, so the two
    // predicates disagree on this placement.
    EntityRef *moved = placement3d({0, 1e-7, 0}, {1, 0, 0}, {0, 0, 1 + 1e-9});
    EXPECT_EQ(circle_orientation(up), 1);
    EXPECT_EQ(circle_orientation(down), -1);
    EXPECT_EQ(circle_orientation(placement3d({0, 0, 0}, {1, 0, 0}, {0, 1, 0})), 0);
    EXPECT_EQ(is_canonical_placement(up), 1);
    EXPECT_EQ(is_canonical_placement(down), 1);
    EXPECT_EQ(is_canonical_placement(mixed), 0);
    EXPECT_EQ(is_canonical_placement(moved), 0);
    EXPECT_EQ(circle_orientation(moved), 1);  // the axis is within tolerance, the location is not looked at
    EXPECT_EQ(is_canonical_placement(placement2d({0, 0, 0}, {-1, 0, 0})), 1);
    // A 2D placement has no axis to compare with z, and the orientation comes back as 0 even
    // though the placement is canonical.
    EXPECT_EQ(circle_orientation(placement2d({0, 0, 0}, {-1, 0, 0})), 0);
    EXPECT_EQ(is_canonical_placement(nullptr), 0);

    CartesianTransformationOperator3d *op = new_transformation_3d();
    op->axis1 = direction(1, 0, 0);
    op->axis2 = direction(0, 1, 0);
    op->axis3 = direction(0, 0, 1);
    op->local_origin = point(5, 5, 5);  // origin and scale do not count
    op->scale = 3;
    TransformationSelect *t = new_transformation_select();
    t->kind = kind::cartesian_transformation_operator_3d;
    t->member = op;
    EXPECT_EQ(is_axis_aligned_transformation(t), 1);
    // The select still points to op, so this edit reaches the next call. Reversing one axis alone
    // is enough for a refusal.
    op->axis3->ratios[2] = -1;
    EXPECT_EQ(is_axis_aligned_transformation(t), 0);
}

}  // namespace
