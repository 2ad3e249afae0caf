// Planar lines through two points, their intersection, and the orientation test.
#include "geometry/lines.h"

#include "geometry/frame.h"

#include <cmath>

// Tests each coordinate difference against 1e-10 to pick the case, and the returned case says how
// slope and intercept must be read. For (1, 2) and (3, 6) the slope is -4 / -2 = 2 and the
// intercept 2 - 2 * 1 = 0.
int line_through_points(const CartesianPoint *p, const CartesianPoint *q, double *slope, double *intercept) {
    double x0 = p->coordinates[0], y0 = p->coordinates[1];
    double x1 = q->coordinates[0], y1 = q->coordinates[1];
    bool x_apart = std::fabs(x0 - x1) >= 1e-10, y_apart = std::fabs(y0 - y1) >= 1e-10;
    if (x_apart && y_apart) {
        *slope = (y0 - y1) / (x0 - x1);
        *intercept = y0 - *slope * x0;
        return LINE_GENERAL;
    }
    // Coincident points fail this test too and end as a vertical line through p.
    if (x_apart) {
        *slope = 0.0;
        *intercept = y0;
        return LINE_HORIZONTAL;
    }
    *slope = x0;
    *intercept = 0.0;
    return LINE_VERTICAL;
}

int intersect_lines(const CartesianPoint *p1, const CartesianPoint *q1, const CartesianPoint *p2,
                    const CartesianPoint *q2, double *x, double *y) {
    double m1, k1, m2, k2;
    int c1 = line_through_points(p1, q1, &m1, &k1);
    int c2 = line_through_points(p2, q2, &m2, &k2);
    // Equal axis-parallel cases give -1 even when the two lines coincide; two general lines go on
    // to the slope test below.
    if (c1 == c2 && c1 != LINE_GENERAL) return -1;
    // Vertical comes first because its slope variable holds an x, which must not enter the slope
    // formulas. x = 3 with y = 2x + 1 gives (3, 7).
    if (c1 == LINE_VERTICAL || c2 == LINE_VERTICAL) {
        double c = c1 == LINE_VERTICAL ? m1 : m2;
        int other = c1 == LINE_VERTICAL ? c2 : c1;
        double m = c1 == LINE_VERTICAL ? m2 : m1, k = c1 == LINE_VERTICAL ? k2 : k1;
        *x = c;
        *y = other == LINE_HORIZONTAL ? k : m * c + k;
        return 0;
    }
    if (c1 == LINE_HORIZONTAL || c2 == LINE_HORIZONTAL) {
        double h = c1 == LINE_HORIZONTAL ? k1 : k2;
        double m = c1 == LINE_HORIZONTAL ? m2 : m1, k = c1 == LINE_HORIZONTAL ? k2 : k1;
        *x = (h - k) / m;  // the other line is general, so its slope is not zero
        *y = h;
        return 0;
    }
    // Keeps the division below away from a near-zero divisor. Slopes 1 and 3 with intercepts 0 and
    // -4 give x = -4 / -2 = 2, y = 2.
    if (std::fabs(m1 - m2) < 1e-5) return -1;
    *x = -(k1 - k2) / (m1 - m2);
    *y = m1 * *x + k1;
    return 0;
}

namespace {

// Positive for a counterclockwise turn: centre (0, 0), p1 (1, 0) and p2 (0, 1) give 1.
double turn(const CartesianPoint *centre, const CartesianPoint *p1, const CartesianPoint *p2) {
    double ax = p1->coordinates[0] - centre->coordinates[0], ay = p1->coordinates[1] - centre->coordinates[1];
    double bx = p2->coordinates[0] - centre->coordinates[0], by = p2->coordinates[1] - centre->coordinates[1];
    return ax * by - ay * bx;
}

bool positive(double v) { return std::fabs(v) <= 1e-7 || v > 0.0; }

}  // namespace

bool same_orientation(const CartesianTransformationOperator3d *transformation, CartesianPoint *centre,
                      CartesianPoint *p1, CartesianPoint *p2) {
    // Must be taken first, since the transformation overwrites the three points.
    double before = turn(centre, p1, p2);
    transform_point_3d(transformation, centre);
    transform_point_3d(transformation, p1);
    transform_point_3d(transformation, p2);
    double after = turn(centre, p1, p2);
    return positive(before) == positive(after);
}
