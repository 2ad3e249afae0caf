// Vector arithmetic on direction and cartesian point records.
#include "geometry/vector.h"

#include <cmath>

namespace {

// Points read from a file may carry any dimension; only 1 to 3 coordinates exist.
int used_dimension(const CartesianPoint *p) {
    // Keeps the loops over coordinates inside the array: 0 or a negative dimension is read as 1,
    // and 7 as 3.
    return p->dimension < 1 ? 1 : p->dimension > 3 ? 3 : p->dimension;
}

// The same limits for a count given by the caller.
int used_components(int n) { return n < 1 ? 1 : n > 3 ? 3 : n; }

}  // namespace

// Ratios past n are ignored: (3, 4, 12) has a norm of 5 with n = 2 and 13 with n = 3.
double vector_norm(const Direction *d, int n) {
    n = used_components(n);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += d->ratios[i] * d->ratios[i];
    return std::sqrt(sum);
}

double dot_product(const Direction *a, const Direction *b, int n) {
    n = used_components(n);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += a->ratios[i] * b->ratios[i];
    return sum;
}

int normalise_vector(const Direction *source, Direction *target, int n) {
    n = used_components(n);
    // The norm is taken before the first write, which is what lets source and target be one
    // record.
    double norm = vector_norm(source, n);
    if (norm <= 1e-8) return 0;
    for (int i = 0; i < n; ++i) target->ratios[i] = source->ratios[i] / norm;
    return 1;
}

double point_distance(const CartesianPoint *p, const CartesianPoint *q) {
    // The dimension of q is not looked at: a 2D p against a 3D q is measured in x and y alone.
    int n = used_dimension(p);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        double d = p->coordinates[i] - q->coordinates[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}

void cross_product(const Direction *u, const Direction *v, Direction *out) {
    const double *a = u->ratios, *b = v->ratios;
    // All three components are computed before one is stored, so out may overwrite an operand.
    double x = a[1] * b[2] - a[2] * b[1];
    double y = a[2] * b[0] - a[0] * b[2];
    double z = a[0] * b[1] - a[1] * b[0];
    out->ratios[0] = x;
    out->ratios[1] = y;
    out->ratios[2] = z;
}

void vector_between(const CartesianPoint *p, const CartesianPoint *q, Direction *out) {
    int n = used_dimension(p);
    for (int i = 0; i < n; ++i) out->ratios[i] = q->coordinates[i] - p->coordinates[i];
}

void unit_direction_2d(double x1, double y1, double x2, double y2, double *ux, double *uy) {
    double dx = x2 - x1, dy = y2 - y1;
    double length = std::sqrt(dx * dx + dy * dy);
    // Guards the division only; a tiny length other than 0 still gives a unit vector.
    if (length == 0.0) {
        *ux = 0.0;
        *uy = 0.0;
        return;
    }
    *ux = dx / length;
    *uy = dy / length;
}

bool same_point(const CartesianPoint *p, const CartesianPoint *q) {
    // Compares all three coordinates whatever the dimension, each on its own and not as a
    // distance.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(p->coordinates[i] - q->coordinates[i]) > 1e-8) return false;
    return true;
}

bool collinear_within(const CartesianPoint *origin, const CartesianPoint *p, const CartesianPoint *q,
                      double tolerance) {
    int n = used_dimension(origin);
    Direction u = {}, v = {};
    vector_between(origin, p, &u);
    vector_between(origin, q, &v);
    // A vector too short to normalise is left as it is by normalise_vector.
    normalise_vector(&u, &u, n);
    normalise_vector(&v, &v, n);
    // The absolute value accepts opposite directions: from (0, 0), the points (1, 0) and (-2, 0)
    // give -1 and pass. A point on the origin gives 0, which fails for any tolerance up to 1.
    return std::fabs(std::fabs(dot_product(&u, &v, n)) - 1.0) < tolerance;
}
