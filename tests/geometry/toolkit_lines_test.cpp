// Planar lines: classification, intersection and the orientation test.
#include "geometry/lines.h"
#include "toolkit_fixtures.h"

namespace {

using namespace toolkit_test;

// Checks planar line helpers from the bottom up: sorting a line into vertical, horizontal or
// general with its slope and intercept, then crossing two such lines, then comparing the sense of
// a turn before and after a transformation. The crossing rows pair the line classes in various
// ways, since each class carries different meaning in its two numbers.
class ToolkitLines : public PoolTest {};

TEST_F(ToolkitLines, LineThroughPointsClassifies) {
    double m = -1, k = -1;
    EXPECT_EQ(line_through_points(point(0, 1), point(2, 5), &m, &k), LINE_GENERAL);
    EXPECT_DOUBLE_EQ(m, 2);
    EXPECT_DOUBLE_EQ(k, 1);
    // A rise of 1e-11 counts as none, and the slope is then set to exactly 0 instead of the tiny
    // quotient.
    EXPECT_EQ(line_through_points(point(0, 3), point(2, 3 + 1e-11), &m, &k), LINE_HORIZONTAL);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(k, 3);
    EXPECT_EQ(line_through_points(point(4, 0), point(4, 9), &m, &k), LINE_VERTICAL);
    EXPECT_EQ(m, 4);  // the slope carries x
    EXPECT_EQ(k, 0);
    EXPECT_EQ(line_through_points(point(4, 0), point(4, 0), &m, &k), LINE_VERTICAL);  // one point
}

// x and y mean something only when status is 0; rows with -1 leave them at 0 as filler.
struct CrossCase {
    const char *what;
    Xyz p1, q1, p2, q2;
    int status;
    double x, y;
};

TEST_F(ToolkitLines, IntersectLines) {
    // In the near-parallel row the slopes are 1 and 1 + 5e-6, close enough to be refused. In the
    // vertical and general row, y = 2x + 1 at x = 3 gives 7, and swapping the two lines must not
    // change that.
    const CrossCase cases[] = {
        {"two vertical lines", {1, 0}, {1, 5}, {2, 0}, {2, 5}, -1, 0, 0},
        {"two horizontal lines", {0, 1}, {5, 1}, {0, 2}, {5, 2}, -1, 0, 0},
        {"near-parallel general lines", {0, 0}, {1, 1}, {0, 1}, {1, 2 + 5e-6}, -1, 0, 0},
        {"vertical and general", {3, -1}, {3, 9}, {0, 1}, {1, 3}, 0, 3, 7},
        {"general and vertical", {0, 1}, {1, 3}, {3, -1}, {3, 9}, 0, 3, 7},
        {"horizontal and general", {-5, 4}, {5, 4}, {0, 0}, {1, 2}, 0, 2, 4},
        {"vertical and horizontal", {2, 0}, {2, 1}, {0, 6}, {1, 6}, 0, 2, 6},
        {"two general lines", {0, 0}, {1, 1}, {0, 2}, {2, 0}, 0, 1, 1},
    };
    for (const CrossCase &c : cases) {
        // 99 is no expected answer, so it shows that a refused crossing leaves x unwritten.
        double x = 99, y = 99;
        int status = intersect_lines(point(c.p1.x, c.p1.y), point(c.q1.x, c.q1.y), point(c.p2.x, c.p2.y),
                                     point(c.q2.x, c.q2.y), &x, &y);
        EXPECT_EQ(status, c.status) << c.what;
        if (c.status == 0) {
            EXPECT_NEAR(x, c.x, 1e-12) << c.what;
            EXPECT_NEAR(y, c.y, 1e-12) << c.what;
        } else {
            EXPECT_EQ(x, 99) << c.what;
        }
    }
}

TEST_F(ToolkitLines, SameOrientationUnderRotationAndMirror) {
    auto op = [](Xyz a1, Xyz a2, Xyz a3) {
        CartesianTransformationOperator3d *t = new_transformation_3d();
        t->axis1 = direction(a1.x, a1.y, a1.z);
        t->axis2 = direction(a2.x, a2.y, a2.z);
        t->axis3 = direction(a3.x, a3.y, a3.z);
        // A shift moves all three points alike and so cannot affect the sense of the turn, but it
        // does show in the transformed coordinates.
        t->local_origin = point(7, -3, 0);
        return t;
    };
    CartesianTransformationOperator3d *rotation = op({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    // Negating one axis reverses the sense of any turn in the plane, whereas the rotation above
    // keeps it.
    CartesianTransformationOperator3d *mirror = op({-1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    CartesianPoint *c = point(1, 1), *p1 = point(2, 1), *p2 = point(1, 2);
    EXPECT_TRUE(same_orientation(rotation, c, p1, p2));
    // (2, 1) turns to (-1, 2), and the origin (7, -3) brings it to (6, -1).
    EXPECT_XYZ(*p1, 6, -1, 0, 1e-12);  // the points are transformed in place
    // New points are needed here because the call above has already moved c, p1 and p2.
    EXPECT_FALSE(same_orientation(mirror, point(1, 1), point(2, 1), point(1, 2)));
    // A turn too small to have a sense counts as positive on both sides.
    EXPECT_TRUE(same_orientation(mirror, point(0, 0), point(1, 0), point(1, 1e-8)));
}

}  // namespace
