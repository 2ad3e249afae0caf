// Vector arithmetic on direction and cartesian point records. n is the number of
// components used, 2 or 3.
#pragma once
#include "geometry/records.h"

// sqrt of the sum of the squares of the first n ratios.
double vector_norm(const Direction *d, int n);
double dot_product(const Direction *a, const Direction *b, int n);
// When the norm of source exceeds 1e-8, writes source / norm into the first n ratios of
// target and returns 1; otherwise writes nothing and returns 0. Source and target may be
// the same record.
int normalise_vector(const Direction *source, Direction *target, int n);
// Distance over p's dimension.
double point_distance(const CartesianPoint *p, const CartesianPoint *q);
// out = u x v (out may be u or v).
void cross_product(const Direction *u, const Direction *v, Direction *out);
// out_i = q_i - p_i over p's dimension; the other ratios are left alone.
void vector_between(const CartesianPoint *p, const CartesianPoint *q, Direction *out);
// (x2 - x1, y2 - y1) divided by its length; (0, 0) when the length is exactly 0.
void unit_direction_2d(double x1, double y1, double x2, double y2, double *ux, double *uy);
// True when each of the three coordinate differences is at most 1e-8.
bool same_point(const CartesianPoint *p, const CartesianPoint *q);
// True when the unit vectors origin->p and origin->q have a dot product whose absolute value
// differs from 1 by less than the tolerance (over the origin's dimension).
bool collinear_within(const CartesianPoint *origin, const CartesianPoint *p, const CartesianPoint *q,
                      double tolerance);
