// Sampling cost of a 1000-control-point curve at 50 points, as the polyline conversions do
// it (one evaluate_curve call per point), for the three evaluated B-spline kinds; and, for
// scale, the same sampling with one basis call per control point.
#include "geometry/curve_eval.h"
#include "geometry/records.h"
#include "support/pool.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// POINTS - 1 has to stay a multiple of DEGREE, because the piecewise Bezier curve in main reads
// the same points as cubic pieces that share their end points.
const int POINTS = 1000;
const int SAMPLES = 50;
const int DEGREE = 3;

void fill_points(BSplineCurveCommon &c) {
    c.degree = DEGREE;
    c.control_point_count = POINTS;
    c.control_points = geometry_array<CartesianPoint *>(POINTS);
    for (int i = 0; i < POINTS; ++i) {
        CartesianPoint *p = new_cartesian_point();
        p->coordinates[0] = i;
        p->coordinates[1] = std::sin(i * 0.1);
        c.control_points[i] = p;
    }
}

// Distinct knots 0 .. POINTS - DEGREE, full multiplicity at both ends.
void fill_knots(int *count, double **knots, int **multiplicities) {
    // For 1000 points of degree 3 this gives 998 distinct knots, 0 to 997. With multiplicity 4 at
    // both ends they stand for 996 + 8 = 1004 knots, which is POINTS + DEGREE + 1, the number such
    // a curve needs.
    int n = POINTS - DEGREE + 1;
    *count = n;
    *knots = geometry_array<double>(n);
    *multiplicities = geometry_array<int>(n);
    for (int i = 0; i < n; ++i) {
        (*knots)[i] = i;
        (*multiplicities)[i] = i == 0 || i == n - 1 ? DEGREE + 1 : 1;
    }
}

// The member pointer is untyped, so the kind passed here must match the record it points to.
EntityRef *make_ref(int kind, void *member) {
    EntityRef *r = new_entity_ref();
    r->kind = kind;
    r->member = member;
    return r;
}

// Returns the mean time of one round, that is of all SAMPLES evaluations together, not of one
// point. The y values are added to *check so that the results are used.
double sample_ms(const EntityRef *curve, double t0, double t1, int rounds, double *check) {
    CartesianPoint p = {};
    auto begin = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < SAMPLES; ++i) {
            // Dividing by SAMPLES - 1 puts both ends among the samples: i = 0 gives t0 and i = 49
            // gives t1.
            evaluate_curve(curve, t0 + (t1 - t0) * i / (SAMPLES - 1), &p);
            *check += p.coordinates[1];
        }
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - begin;
    return spent.count() / rounds;
}

}  // namespace

int main() {
    const int rounds = 200;
    double check = 0.0;

    BSplineCurveWithKnots *k124 = new_b_spline_curve_with_knots();
    fill_points(k124->common);
    fill_knots(&k124->knot_count, &k124->knots, &k124->knot_multiplicities);
    EntityRef *c124 = make_ref(kind::b_spline_curve_with_knots, k124);

    RationalBSplineCurveWithKnots *k126 = new_rational_b_spline_curve_with_knots();
    fill_points(k126->common);
    fill_knots(&k126->knot_count, &k126->knots, &k126->knot_multiplicities);
    k126->weights = geometry_array<double>(POINTS);
    // Weights cycle through 1.0, 1.5 and 2.0; equal weights would reduce the curve to a
    // non-rational one.
    for (int i = 0; i < POINTS; ++i) k126->weights[i] = 1.0 + 0.5 * (i % 3);
    EntityRef *c126 = make_ref(kind::rational_b_spline_curve_with_knots, k126);

    BSplineCurve *k122 = new_b_spline_curve();
    fill_points(k122->common);  // 1000 = 3 * 333 + 1 points: 333 cubic pieces
    EntityRef *c122 = make_ref(kind::piecewise_bezier_curve, k122);

    double last = POINTS - DEGREE;
    sample_ms(c124, 0, last, 5, &check);  // warm the pool up before timing
    std::printf("sampling a %d-point cubic curve at %d points (mean of %d rounds)\n", POINTS, SAMPLES, rounds);
    std::printf("  b_spline_curve_with_knots (124):          %8.4f ms\n", sample_ms(c124, 0, last, rounds, &check));
    std::printf("  rational_b_spline_curve_with_knots (126): %8.4f ms\n", sample_ms(c126, 0, last, rounds, &check));
    // The upper limit is integer arithmetic: (1000 - 3 - 1) / 3 + 1 = 333, the number of pieces.
    std::printf("  piecewise_bezier_curve (122):             %8.4f ms\n",
                sample_ms(c122, 0, (POINTS - DEGREE - 1) / DEGREE + 1, rounds, &check));

    // For scale: one bspline_basis call per control point and sample.
    double *knots = geometry_array<double>(POINTS + DEGREE + 1);
    int knot_count = expand_knots(k124->knots, k124->knot_multiplicities, k124->knot_count, knots, POINTS + DEGREE + 1);
    auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < SAMPLES; ++i) {
        double t = last * i / (SAMPLES - 1);
        // The second condition keeps knot j + DEGREE + 1 inside the expanded array; with 1004
        // knots the last j, 999, reaches index 1003.
        for (int j = 0; j < POINTS && j + DEGREE + 1 < knot_count; ++j)
            check += bspline_basis(j, DEGREE + 1, t, knots, DEGREE, POINTS);
    }
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - begin;
    // Not divided by a round count, since the loop above makes a single pass over the samples; the
    // figure compares directly with the means.
    std::printf("  one basis call per control point:         %8.4f ms\n", spent.count());
    std::printf("(checksum %g)\n", check);
    pool_release_all();
    return 0;
}
