// Evaluation of curves: B-spline basis functions and knot sequences, the point of a curve
// entity at a parameter, and the point of a parametric spline segment.
#pragma once

// ---- on plain arrays ----

// The basis function of order k (degree k - 1) at t by the Cox-de Boor recursion, for a
// curve of `count` control points whose full knot sequence has count + degree + 1 values.
// Order 1 is 1 when knots[i] <= t <= knots[i+1] (the interval of function count - 1 reaching
// 1e-10 past its upper knot), else 0; a term whose denominator is at most 1e-10 in
// magnitude is dropped. A function whose support passes the last knot gives 0.
double bspline_basis(int i, int k, double t, const double *knots, int degree, int count);

// Every basis function of the given order that can be non-zero at t, computed together:
// values[j] = bspline_basis(first + j, order, t, ...) for j < the returned number, restricted
// to the `count` functions that have a control point; the others are zero. knot_count is the
// length of the full knot sequence. When `capacity` is too small nothing is written and the
// number of values needed is returned (larger than capacity).
int bspline_basis_values(const double *knots, int knot_count, int count, int order, double t,
                         double *values, int capacity, int *first);

// The full knot sequence of a piecewise Bezier curve: degree + 1 zeros, then 1, 2, ... each
// repeated degree times for the (count - degree - 1) / degree interior knots, then degree + 1
// copies of the next integer. Returns the number of knots written (at most capacity); 0 when
// degree < 1 or count < degree + 1.
int piecewise_bezier_knots(int degree, int count, double *knots, int capacity);

// The full knot sequence from distinct knots and their multiplicities (a negative
// multiplicity counts as 0). Returns the number of knots written (at most capacity).
int expand_knots(const double *distinct, const int *multiplicities, int distinct_count,
                 double *knots, int capacity);
