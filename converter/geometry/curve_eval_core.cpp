// B-spline basis functions and knot sequences on plain arrays: the numeric core behind
// evaluate_curve. The basis follows the Cox-de Boor recursion with intervals closed at both
// ends, but builds each order from the previous one over the few functions that can be
// non-zero at t, so that sampling a long curve costs a binary search and degree^2 steps per
// point rather than a recursion per control point.
#include "geometry/curve_eval.h"

#include "support/pool.h"

#include <cmath>

namespace {

// The order-1 function i at t: the interval is closed at both ends; the last interval of
// the curve's range (function count - 1) reaches 1e-10 past its upper knot.
double order_one(const double *knots, int i, int count, double t) {
    double upper = knots[i + 1];
    if (i == count - 1) upper += 1e-10;
    return knots[i] <= t && t <= upper ? 1.0 : 0.0;
}

// Raises the basis values held in values[0..size) for functions base.. from order k - 1
// to order k in place. Functions whose support would pass the last knot are zero.
void raise_order(const double *knots, int knot_count, int base, int size, int k, double t,
                 double *values) {
    for (int j = 0; j < size; ++j) {
        int i = base + j;
        if (i + k > knot_count - 1) {
            values[j] = 0.0;
            continue;
        }
        double next = j + 1 < size ? values[j + 1] : 0.0;
        double result = 0.0;
        double left = knots[i + k - 1] - knots[i];
        if (std::fabs(left) > 1e-10) result += (t - knots[i]) / left * values[j];
        double right = knots[i + k] - knots[i + 1];
        if (std::fabs(right) > 1e-10) result += (knots[i + k] - t) / right * next;
        values[j] = result;
    }
}

// First index whose knot is >= t (knot_count when none).
int first_not_below(const double *knots, int knot_count, double t) {
    int lo = 0, hi = knot_count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (knots[mid] < t) lo = mid + 1; else hi = mid;
    }
    return lo;
}

// Last index whose knot is <= t (-1 when none).
int last_not_above(const double *knots, int knot_count, double t) {
    int lo = 0, hi = knot_count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (knots[mid] <= t) lo = mid + 1; else hi = mid;
    }
    return lo - 1;
}

}  // namespace

double bspline_basis(int i, int k, double t, const double *knots, int degree, int count) {
    long long knot_count = static_cast<long long>(count) + degree + 1;
    if (knots == nullptr || k < 1 || i < 0 || static_cast<long long>(i) + k > knot_count - 1) return 0.0;
    // The function of order k at i rests on the order-1 functions i .. i + k - 1.
    double small[32];
    double *values = k <= 32 ? small : static_cast<double *>(st_malloc(sizeof(double) * k));
    if (values == nullptr) return 0.0;
    for (int j = 0; j < k; ++j) values[j] = order_one(knots, i + j, count, t);
    // The whole table is raised each time: entry 0 at order r needs entries 0 .. r - 1 below.
    for (int order = 2; order <= k; ++order) raise_order(knots, static_cast<int>(knot_count), i, k, order, t, values);
    double result = values[0];
    if (values != small) pool_free(values);
    return result;
}

int bspline_basis_values(const double *knots, int knot_count, int count, int order, double t,
                         double *values, int capacity, int *first) {
    *first = 0;
    if (knots == nullptr || order < 1 || count < 1 || knot_count < 2) return 0;
    // Order-1 functions that hold t: from the interval ending at the first knot >= t to the
    // interval starting at the last knot <= t.
    int lo = first_not_below(knots, knot_count, t) - 1;
    int hi = last_not_above(knots, knot_count, t);
    if (lo < 0) lo = 0;
    if (hi > knot_count - 2) hi = knot_count - 2;
    int widened = count - 1;  // the interval with the widened upper bound
    if (widened >= 0 && widened <= knot_count - 2 && order_one(knots, widened, count, t) != 0.0) {
        if (lo > hi) lo = hi = widened;
        if (widened < lo) lo = widened;
        if (widened > hi) hi = widened;
    }
    if (lo > hi) return 0;
    int base = lo - (order - 1);
    if (base < 0) base = 0;
    int size = hi - base + 1;
    if (size > capacity) return size;
    for (int j = 0; j < size; ++j) values[j] = base + j >= lo ? order_one(knots, base + j, count, t) : 0.0;
    for (int k = 2; k <= order; ++k) raise_order(knots, knot_count, base, size, k, t, values);
    // Only the functions that have a control point are wanted.
    if (base >= count) return 0;
    if (base + size > count) size = count - base;
    *first = base;
    return size;
}

int piecewise_bezier_knots(int degree, int count, double *knots, int capacity) {
    if (degree < 1 || count < degree + 1) return 0;
    int interior = (count - degree - 1) / degree;
    int n = 0;
    for (int r = 0; r <= degree && n < capacity; ++r) knots[n++] = 0.0;
    for (int v = 1; v <= interior; ++v)
        for (int r = 0; r < degree && n < capacity; ++r) knots[n++] = v;
    for (int r = 0; r <= degree && n < capacity; ++r) knots[n++] = interior + 1;
    return n;
}

int expand_knots(const double *distinct, const int *multiplicities, int distinct_count,
                 double *knots, int capacity) {
    int n = 0;
    if (distinct == nullptr || multiplicities == nullptr) return 0;
    for (int j = 0; j < distinct_count && n < capacity; ++j)
        for (int r = 0; r < multiplicities[j] && n < capacity; ++r) knots[n++] = distinct[j];
    return n;
}
