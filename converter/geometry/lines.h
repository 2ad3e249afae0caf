// Planar lines through two points: classification, intersection, and the orientation test
// of an arc's end points under a transformation.
#pragma once
#include "geometry/records.h"

// How line_through_points found the line.
enum LineCase : int {
    LINE_GENERAL = 0,     // y = slope x + intercept
    LINE_VERTICAL = 1,    // x = slope (the slope holds x0), intercept 0
    LINE_HORIZONTAL = 2,  // y = intercept, slope 0
};

// The line through p and q in the xy plane. General when both the x and the y differences
// are at least 1e-10; horizontal when only the x difference is; vertical otherwise.
int line_through_points(const CartesianPoint *p, const CartesianPoint *q, double *slope, double *intercept);

// The intersection of the line p1 q1 with the line p2 q2 into (x, y): status 0, or -1 for
// two vertical lines, two horizontal lines, or two general lines whose slopes differ by less
// than 1e-5 (x and y are then left alone).
int intersect_lines(const CartesianPoint *p1, const CartesianPoint *q1, const CartesianPoint *p2,
                    const CartesianPoint *q2, double *x, double *y);

// Whether the turn from p1 to p2 about the centre keeps its sense under the transformation:
// the z component of (p1 - centre) x (p2 - centre) before and after transforming the three
// points in place must have the same sign, a magnitude of at most 1e-7 counting as positive.
bool same_orientation(const CartesianTransformationOperator3d *transformation, CartesianPoint *centre,
                      CartesianPoint *p1, CartesianPoint *p2);
