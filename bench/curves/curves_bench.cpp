// Sampling and splitting of long B-spline curves: the time per point (or piece) produced
// should stay flat as the number of control points grows.
//   uniform  - sample_curve_polyline, DISCRETISATION points over the whole curve
//   spans    - nurbs_to_polylines on a curve whose every knot has full multiplicity
//              (one polyline per span)
//   beziers  - cubic_bezier_pieces of a clamped uniform cubic (one piece per span), without
//              and with weights
#include "geometry/cagd_curves.h"
#include "geometry/convert_curves.h"
#include "settings/settings.h"
#include "support/pool.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

const int DEGREE = 3;

// A cubic over `points` control points; `breaks`: every knot of full multiplicity (the
// points then make points / 4 Bezier spans that need not meet), else uniform with clamped ends.
RationalBSplineCurveWithKnots *make_curve(int points, bool breaks, bool weighted) {
    auto *c = new_rational_b_spline_curve_with_knots();
    c->common.degree = DEGREE;
    c->common.control_point_count = points;
    c->common.control_points = geometry_array<CartesianPoint *>(points);
    c->weights = geometry_array<double>(points);
    for (int i = 0; i < points; ++i) {
        CartesianPoint *p = new_cartesian_point();
        p->coordinates[0] = i;
        p->coordinates[1] = std::sin(i * 0.7);
        c->common.control_points[i] = p;
        c->weights[i] = weighted ? 1.0 + 0.5 * (i % 2) : 1.0;
    }
    int n = breaks ? points / (DEGREE + 1) + 1 : points - DEGREE + 1;
    c->knot_count = n;
    c->knots = geometry_array<double>(n);
    c->knot_multiplicities = geometry_array<int>(n);
    for (int i = 0; i < n; ++i) {
        c->knots[i] = i;
        bool end = i == 0 || i == n - 1;
        c->knot_multiplicities[i] = end || breaks ? DEGREE + 1 : 1;
    }
    return c;
}

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main() {
    pool_reset();
    settings_create();
    std::printf("%8s %14s %14s %14s %14s\n", "points", "uniform us/pt", "spans us/pt", "bezier us/pc", "rational us/pc");
    for (int points : {1000, 4000, 16000}) {
        RationalBSplineCurveWithKnots *uniform = make_curve(points, false, false);
        EntityRef ref = {};
        ref.kind = kind::rational_b_spline_curve_with_knots;
        ref.member = uniform;
        Polyline *line = new_polyline();
        settings_current()->DISCRETISATION = 20000;
        double t = now_ms();
        sample_curve_polyline(&ref, 0, points - DEGREE, line);
        double uniform_us = (now_ms() - t) * 1000.0 / line->point_count;

        RationalBSplineCurveWithKnots *spans = make_curve(points, true, false);
        Polyline **polylines = nullptr;
        t = now_ms();
        int count = nurbs_to_polylines(spans, &polylines);
        double spent = now_ms() - t;
        long produced = 0;
        for (int i = 0; i < count; ++i) produced += polylines[i]->point_count;
        double spans_us = spent * 1000.0 / (produced ? produced : 1);

        BSplineCurve **pieces = nullptr;
        t = now_ms();
        count = cubic_bezier_pieces(uniform, &pieces);
        double bezier_us = (now_ms() - t) * 1000.0 / (count ? count : 1);

        RationalBSplineCurveWithKnots *weighted = make_curve(points, false, true);
        t = now_ms();
        count = cubic_bezier_pieces(weighted, &pieces);
        double rational_us = (now_ms() - t) * 1000.0 / (count ? count : 1);
        std::printf("%8d %14.3f %14.3f %14.3f %14.3f\n", points, uniform_us, spans_us, bezier_us, rational_us);
        pool_release_all();
        pool_reset();
        settings_create();
    }
    return 0;
}
