// Small builders of geometry-model records for the toolkit tests. Records come from the
// run's pool, which each test hands back in one sweep.
#pragma once
#include "geometry/records.h"
#include "support/pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace toolkit_test {

// Builds geometry records for the toolkit tests and frees them together after each test. Small
// builders make points, directions and arrays; larger ones assemble curves from those and wrap
// them in an EntityRef, whose kind tells the code under test how to read the untyped member.
// Nothing is freed one by one, so records may share pointers freely, but no pointer may outlive
// its test. The builders do not check their input, so inconsistent curves can be made as well.
class PoolTest : public ::testing::Test {
protected:
    // GoogleTest also runs this after a failed ASSERT, so an early exit from a test body does not
    // leave records behind for the next one.
    void TearDown() override { pool_release_all(); }
};

// The defaults let a planar point be written as {1, 2}, with z = 0.
struct Xyz {
    double x = 0, y = 0, z = 0;
};

inline CartesianPoint *point(double x, double y, double z = 0.0) {
    CartesianPoint *p = new_cartesian_point();
    p->coordinates[0] = x;
    p->coordinates[1] = y;
    p->coordinates[2] = z;
    return p;
}

// The ratios are stored as given, without normalising; several tests depend on passing lengths
// other than 1.
inline Direction *direction(double x, double y, double z) {
    Direction *d = new_direction();
    d->ratios[0] = x;
    d->ratios[1] = y;
    d->ratios[2] = z;
    return d;
}

// The void pointer drops the type, so the caller must pass the kind that matches the record; a
// mismatch compiles without complaint.
inline EntityRef *ref(int kind, void *member) {
    EntityRef *r = new_entity_ref();
    r->kind = kind;
    r->member = member;
    return r;
}

inline CartesianPoint **points(std::initializer_list<Xyz> list) {
    CartesianPoint **a = geometry_array<CartesianPoint *>(static_cast<int>(list.size()));
    int i = 0;
    for (const Xyz &p : list) a[i++] = point(p.x, p.y, p.z);
    return a;
}

// T is deduced from the list, so the elements must share one type: {10.0, 1.0} works, {10.0, 1}
// does not compile.
template <class T>
T *array_of(std::initializer_list<T> list) {
    T *a = geometry_array<T>(static_cast<int>(list.size()));
    int i = 0;
    for (T v : list) a[i++] = v;
    return a;
}

inline EntityRef *line(Xyz p, Xyz q) {
    Line *l = new_line();
    l->start_point = point(p.x, p.y, p.z);
    l->end_point = point(q.x, q.y, q.z);
    l->direction = new_vector();
    // The two points must differ: a length of 0 would make the direction ratios NaN.
    double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z, n = std::sqrt(dx * dx + dy * dy + dz * dz);
    l->direction->orientation = direction(dx / n, dy / n, dz / n);
    l->direction->magnitude = n;
    return ref(kind::line, l);
}

inline EntityRef *polyline(std::initializer_list<Xyz> list) {
    Polyline *p = new_polyline();
    p->point_count = static_cast<int>(list.size());
    p->points = points(list);
    return ref(kind::polyline, p);
}

inline void set_points(BSplineCurveCommon &c, int degree, std::initializer_list<Xyz> list) {
    c.degree = degree;
    c.control_point_count = static_cast<int>(list.size());
    c.control_points = points(list);
}

// Kind 124 with distinct knots and multiplicities.
inline EntityRef *bspline_with_knots(int degree, std::initializer_list<Xyz> list, std::initializer_list<double> knots,
                                     std::initializer_list<int> multiplicities) {
    // The knots are distinct values with one multiplicity each, so both lists need the same
    // length. For a consistent curve the multiplicities add up to points + degree + 1.
    BSplineCurveWithKnots *c = new_b_spline_curve_with_knots();
    set_points(c->common, degree, list);
    c->knot_count = static_cast<int>(knots.size());
    c->knots = array_of(knots);
    c->knot_multiplicities = array_of(multiplicities);
    return ref(kind::b_spline_curve_with_knots, c);
}

inline EntityRef *rational_with_knots(int degree, std::initializer_list<Xyz> list, std::initializer_list<double> knots,
                                      std::initializer_list<int> multiplicities, std::initializer_list<double> weights) {
    RationalBSplineCurveWithKnots *c = new_rational_b_spline_curve_with_knots();
    set_points(c->common, degree, list);
    c->knot_count = static_cast<int>(knots.size());
    c->knots = array_of(knots);
    c->knot_multiplicities = array_of(multiplicities);
    // One weight per control point is expected, in the same order; the lengths are not compared.
    c->weights = array_of(weights);
    return ref(kind::rational_b_spline_curve_with_knots, c);
}

// Kinds 121 to 123.
inline EntityRef *plain_bspline(int kind, int degree, std::initializer_list<Xyz> list) {
    // No knots are stored for these kinds. The parameter named kind hides the namespace of that
    // name inside this function.
    BSplineCurve *c = new_b_spline_curve();
    set_points(c->common, degree, list);
    return ref(kind, c);
}

inline CompositeCurveSegment *segment(EntityRef *parent) {
    CompositeCurveSegment *s = new_composite_curve_segment();
    s->parent_curve = parent;
    return s;
}

// Each parent gets its own segment, in list order, and that order decides which curve supplies the
// start and which the end. Gaps between neighbours are not checked.
inline CompositeCurve *composite(std::initializer_list<EntityRef *> parents) {
    CompositeCurve *c = new_composite_curve();
    c->segment_count = static_cast<int>(parents.size());
    c->segments = geometry_array<CompositeCurveSegment *>(c->segment_count);
    int i = 0;
    for (EntityRef *p : parents) c->segments[i++] = segment(p);
    return c;
}

// The argument p is expanded three times, so a call passed as p runs three times. A tolerance of 0
// asks for exact equality.
#define EXPECT_XYZ(p, ex, ey, ez, tol)                   \
    do {                                                 \
        EXPECT_NEAR((p).coordinates[0], (ex), (tol));    \
        EXPECT_NEAR((p).coordinates[1], (ey), (tol));    \
        EXPECT_NEAR((p).coordinates[2], (ez), (tol));    \
    } while (0)

}  // namespace toolkit_test
