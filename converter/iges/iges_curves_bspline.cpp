// The B-spline curve writers: every B-spline kind (121 to 127) becomes one Rational B-Spline
// Curve entity (126), unless the settings ask for polylines (NURBS_TO_POLYLINE) or for Bezier
// pieces (BSPLINEC_TO_BEZIER).
#include <cmath>

#include "geometry/cagd_curves.h"
#include "geometry/convert_curves.h"
#include "iges/iges_curves.h"
#include "iges/iges_params.h"
#include "iges/iges_writer.h"
#include "settings/settings.h"
#include "support/element_report.h"
#include "support/format.h"
#include "support/index_stack.h"
#include "support/pool.h"

namespace {
IgesWriter &writer() { return *iges_writer(); }

// What the 126 writer reads of a B-spline record of any kind.
struct Spline {
    int kind;  // 121 to 126, or 127 for the own points of a kind-127 record
    EntityHeader *header;
    int degree;
    int count;
    CartesianPoint **points;
    int curve_form;
    int closed;
    int knot_count;  // distinct knots of 124 and 126
    const int *multiplicities;
    const double *knots;
    const double *weights;  // 125 and 126
};

Spline spline_of(int k, EntityHeader *header, const BSplineCurveCommon &common) {
    Spline s = {};
    s.kind = k;
    s.header = header;
    s.degree = common.degree;
    s.count = common.control_point_count;
    s.points = common.control_points;
    s.curve_form = common.curve_form;
    s.closed = common.closed_curve;
    return s;
}

bool rational(int k) { return k == kind::rational_b_spline_curve || k == kind::rational_b_spline_curve_with_knots; }
bool with_knots(int k) { return k == kind::b_spline_curve_with_knots || k == kind::rational_b_spline_curve_with_knots; }

// STEP curve forms 0 polyline, 1 circular, 2 elliptic, 3 parabolic, 4 hyperbolic arc; the
// IGES forms are one more; anything else is form 0.
int iges_form(int curve_form) { return curve_form >= 0 && curve_form <= 4 ? curve_form + 1 : 0; }

void add_repeated(double value, int times) {
    for (int i = 0; i < times; ++i) add_real(value);
}

// The last distinct knot (for the default end of the parameter range).
double last_knot(const Spline &s) { return s.knots[s.knot_count - 1]; }

double coordinate(const CartesianPoint *p, int k) { return p ? p->coordinates[k] : 0.0; }

// The unit normal of the plane that holds every control point, when there is one: the
// first point, the point farthest from it, and the point farthest from the line through
// both give the plane. Points on one line (or one point) lie in the plane through them
// that is closest to the drawing plane. False when the points span space.
bool plane_normal(CartesianPoint *const *points, int count, double normal[3]) {
    double origin[3], far[3] = {0, 0, 0}, d[3], reach = 0.0, size = 0.0;
    for (int k = 0; k < 3; ++k) origin[k] = coordinate(points[0], k);
    for (int i = 1; i < count; ++i) {
        double v[3], l = 0.0;
        for (int k = 0; k < 3; ++k) v[k] = coordinate(points[i], k) - origin[k], l += v[k] * v[k];
        if (l > reach) reach = l, far[0] = v[0], far[1] = v[1], far[2] = v[2];
    }
    size = std::sqrt(reach);
    // Below `tolerance` points coincide or stand on one line; within `flat` of the plane
    // they lie in it.
    const double tolerance = 1e-9 * (size > 1.0 ? size : 1.0), flat = 1e3 * tolerance;
    normal[0] = 0.0, normal[1] = 0.0, normal[2] = 1.0;
    if (size <= tolerance) return true;
    for (int k = 0; k < 3; ++k) d[k] = far[k] / size;
    double best = 0.0;
    for (int i = 1; i < count; ++i) {
        double v[3], c[3];
        for (int k = 0; k < 3; ++k) v[k] = coordinate(points[i], k) - origin[k];
        c[0] = d[1] * v[2] - d[2] * v[1];
        c[1] = d[2] * v[0] - d[0] * v[2];
        c[2] = d[0] * v[1] - d[1] * v[0];
        double l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (l > best) best = l, normal[0] = c[0] / l, normal[1] = c[1] / l, normal[2] = c[2] / l;
    }
    if (best <= tolerance) {
        // One line: the normal of the plane through it that is closest to z, or any
        // normal to a line along z.
        double n[3] = {-d[2] * d[0], -d[2] * d[1], 1.0 - d[2] * d[2]};
        double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (l <= 1e-12) n[0] = 1.0, n[1] = 0.0, n[2] = 0.0, l = 1.0;
        for (int k = 0; k < 3; ++k) normal[k] = n[k] / l + 0.0;  // no "-0.0"
        return true;
    }
    // The normal that points to +z (or to the first positive axis), without "-0.0".
    if (normal[2] < 0.0 || (normal[2] == 0.0 && (normal[1] < 0.0 || (normal[1] == 0.0 && normal[0] < 0.0))))
        for (int k = 0; k < 3; ++k) normal[k] = -normal[k];
    for (int k = 0; k < 3; ++k) normal[k] += 0.0;
    for (int i = 1; i < count; ++i) {
        double off = 0.0;
        for (int k = 0; k < 3; ++k) off += (coordinate(points[i], k) - origin[k]) * normal[k];
        if (std::fabs(off) > flat) return false;
    }
    return true;
}

void write_entity_126(const Spline &s, TrimmingValue *start, TrimmingValue *end) {
    const int n = s.count, p = s.degree;
    // A curve needs a degree and degree + 1 points; a kind with knots needs its knots; a
    // piecewise Bezier curve holds degree points per piece and one more.
    if (p < 1 || n < p + 1 || !s.points ||
        (s.kind == kind::piecewise_bezier_curve && (n - 1) % p != 0) ||
        (with_knots(s.kind) && (s.knot_count <= 0 || !s.knots || !s.multiplicities)) ||
        (rational(s.kind) && !s.weights)) {
        element_error(s.header ? s.header->entity_number : -1, 0, REASON_BAD_DATA);
        stack_push(0);
        return;
    }
    writer().depth++;
    writer().type_counts[126]++;
    begin_entity_header(126, s.header);
    writer().current.form = iges_form(s.curve_form);
    start_parameters();
    char text[96];
    // PROP1 says the curve lies in a plane, whose normal then follows the range; readers
    // refuse a planar curve without it. PROP2 is a flag: a curve not known to be closed
    // (-1, undetermined) is written open, as a receiver rejects any other value there.
    double normal[3];
    const bool planar = plane_normal(s.points, n, normal);
    st_sprintf(text, rational(s.kind) ? "%d,%d,%d,%d,0,0" : "%d,%d,%d,%d,1,0", n - 1, p, planar ? 1 : 0,
               s.closed == 1 ? 1 : 0);
    add_parameter(text);

    // The knot sequence, and the parameter range when no limit gives it.
    double v0 = 0.0, v1 = 0.0;
    const int c = (n - p - 1) / p;  // interior knots of a piecewise Bezier curve
    switch (s.kind) {
        case kind::b_spline_curve_with_knots:
        case kind::rational_b_spline_curve_with_knots:
            for (int i = 0; i < s.knot_count; ++i) add_repeated(s.knots[i], s.multiplicities[i]);
            v0 = s.knots[0];
            v1 = last_knot(s);
            break;
        case kind::bezier_curve:
            add_repeated(0.0, p + 1);
            add_repeated(1.0, p + 1);
            v1 = 1.0;
            break;
        case kind::piecewise_bezier_curve:
            add_repeated(0.0, p + 1);
            for (int i = 1; i <= c; ++i) add_repeated(i, p);
            add_repeated(c + 1, p + 1);
            v1 = c + 1;
            break;
        default:  // 121, 125 and the own points of 127: uniform inside
            add_repeated(0.0, p + 1);
            for (int i = 1; i <= n - p - 1; ++i) add_real(i);
            add_repeated(n - p, p + 1);
            v1 = n - p;
            break;
    }
    for (int i = 0; i < n; ++i) {
        if (rational(s.kind)) add_real(s.weights[i]);
        else add_parameter("1.0");
    }
    // Only the implied-knot kinds are symmetric enough to be read backwards as they stand.
    const bool reversed = writer().orientation != 1 && s.kind >= kind::quasi_uniform_curve && s.kind <= kind::bezier_curve;
    for (int i = 0; i < n; ++i) {
        const CartesianPoint *point = s.points[reversed ? n - 1 - i : i];
        for (int k = 0; k < 3; ++k) add_real(point ? point->coordinates[k] : 0.0);
    }
    limit_parameter(start, &v0);
    limit_parameter(end, &v1);
    add_real(v0);
    add_real(v1);
    if (planar)
        for (double value : normal) add_real(value);
    end_entity();
    writer().depth--;
}

void put_polyline_piece(void *pieces, int i) { write_polyline(static_cast<Polyline **>(pieces)[i]); }
void put_bezier_piece(void *pieces, int i) {
    write_bezier(static_cast<BSplineCurve **>(pieces)[i], nullptr, nullptr);
}

void write_polylines(Polyline **polylines, int count, const EntityHeader *header) {
    write_pieces(count, header, put_polyline_piece, polylines);
    for (int i = 0; i < count; ++i) polylines[i] = release_polyline(polylines[i]);
    pool_free(polylines);
}

void write_bezier_pieces(BSplineCurve **pieces, int count, const EntityHeader *header) {
    write_pieces(count, header, put_bezier_piece, pieces);
    for (int i = 0; i < count; ++i) pieces[i] = release_b_spline_curve(pieces[i]);
    pool_free(pieces);
}

// NURBS_TO_POLYLINE: the curve as polylines, one per smooth span. False when the curve cannot
// be brought to the rational form (it is then written as it is).
bool written_as_polylines(int k, void *member, const EntityHeader *header) {
    EntityRef curve = {};
    curve.kind = k;
    init_entity_header(&curve.header);
    curve.member = member;
    int ownership = -1;
    RationalBSplineCurveWithKnots *r = to_rational_bspline(&curve, &ownership);
    if (!r) return false;
    Polyline **polylines = nullptr;
    const int count = nurbs_to_polylines(r, &polylines);
    if (count > 0) write_polylines(polylines, count, header);
    if (ownership == 0) release_rational_b_spline_curve_with_knots(r);
    return count > 0;
}

// BSPLINEC_TO_BEZIER for kinds 122, 124 and 126: the curve as Bezier pieces. A curve the
// conversion refuses is not written.
void write_as_bezier_pieces(int k, void *member, const EntityHeader *header) {
    BSplineCurve **pieces = nullptr;
    int count = 0;
    if (k == kind::piecewise_bezier_curve) {
        count = split_piecewise_bezier(static_cast<BSplineCurve *>(member), &pieces);
    } else if (k == kind::b_spline_curve_with_knots) {
        RationalBSplineCurveWithKnots *r = with_knots_to_rational(static_cast<BSplineCurveWithKnots *>(member));
        if (r) count = cubic_bezier_pieces(r, &pieces);
        release_rational_b_spline_curve_with_knots(r);
    } else {
        count = cubic_bezier_pieces(static_cast<RationalBSplineCurveWithKnots *>(member), &pieces);
    }
    write_bezier_pieces(pieces, count, header);
}

// The two options every B-spline writer looks at first. True when they wrote the curve.
bool written_by_options(int k, void *member, const EntityHeader *header) {
    const Settings &s = current_settings();
    if (s.NURBS_TO_POLYLINE && written_as_polylines(k, member, header)) return true;
    if (s.BSPLINEC_TO_BEZIER && (k == kind::piecewise_bezier_curve || with_knots(k))) {
        write_as_bezier_pieces(k, member, header);
        return true;
    }
    return false;
}

void write_implied_knots(int k, BSplineCurve *curve, TrimmingValue *start, TrimmingValue *end) {
    if (written_by_options(k, curve, &curve->header)) return;
    write_entity_126(spline_of(k, &curve->header, curve->common), start, end);
}
}  // namespace

void write_quasi_uniform(BSplineCurve *curve, TrimmingValue *start, TrimmingValue *end) {
    write_implied_knots(kind::quasi_uniform_curve, curve, start, end);
}

void write_piecewise_bezier(BSplineCurve *curve, TrimmingValue *start, TrimmingValue *end) {
    write_implied_knots(kind::piecewise_bezier_curve, curve, start, end);
}

void write_bezier(BSplineCurve *curve, TrimmingValue *start, TrimmingValue *end) {
    write_implied_knots(kind::bezier_curve, curve, start, end);
}

void write_bspline_with_knots(BSplineCurveWithKnots *curve, TrimmingValue *start, TrimmingValue *end) {
    if (written_by_options(kind::b_spline_curve_with_knots, curve, &curve->header)) return;
    Spline s = spline_of(kind::b_spline_curve_with_knots, &curve->header, curve->common);
    s.knot_count = curve->knot_count;
    s.multiplicities = curve->knot_multiplicities;
    s.knots = curve->knots;
    write_entity_126(s, start, end);
}

void write_rational_bspline(RationalBSplineCurve *curve, TrimmingValue *start, TrimmingValue *end) {
    if (written_by_options(kind::rational_b_spline_curve, curve, &curve->header)) return;
    Spline s = spline_of(kind::rational_b_spline_curve, &curve->header, curve->common);
    s.weights = curve->weights;
    write_entity_126(s, start, end);
}

void write_rational_bspline_with_knots(RationalBSplineCurveWithKnots *curve, TrimmingValue *start,
                                       TrimmingValue *end) {
    if (written_by_options(kind::rational_b_spline_curve_with_knots, curve, &curve->header)) return;
    Spline s = spline_of(kind::rational_b_spline_curve_with_knots, &curve->header, curve->common);
    s.knot_count = curve->knot_count;
    s.multiplicities = curve->knot_multiplicities;
    s.knots = curve->knots;
    s.weights = curve->weights;
    write_entity_126(s, start, end);
}

void write_bspline_curve(BSplineCurveSelect *curve, TrimmingValue *start, TrimmingValue *end) {
    const int sub = curve->subtype_kind;
    if (sub >= kind::quasi_uniform_curve && sub <= kind::rational_b_spline_curve_with_knots) {
        if (!curve->member) {
            stack_push(0);
            return;
        }
        static_cast<ModelEntity *>(curve->member)->header.transform = curve->header.transform;
        switch (sub) {
            case kind::quasi_uniform_curve: write_quasi_uniform(static_cast<BSplineCurve *>(curve->member), start, end); break;
            case kind::piecewise_bezier_curve: write_piecewise_bezier(static_cast<BSplineCurve *>(curve->member), start, end); break;
            case kind::bezier_curve: write_bezier(static_cast<BSplineCurve *>(curve->member), start, end); break;
            case kind::b_spline_curve_with_knots:
                write_bspline_with_knots(static_cast<BSplineCurveWithKnots *>(curve->member), start, end);
                break;
            case kind::rational_b_spline_curve:
                write_rational_bspline(static_cast<RationalBSplineCurve *>(curve->member), start, end);
                break;
            default:
                write_rational_bspline_with_knots(static_cast<RationalBSplineCurveWithKnots *>(curve->member), start, end);
                break;
        }
        return;
    }
    // Its own points carry no degree: they are written as the polygon through them (degree 1).
    Spline s = {};
    s.kind = kind::b_spline_curve;
    s.header = &curve->header;
    s.degree = 1;
    s.count = curve->control_point_count;
    s.points = curve->control_points;
    s.curve_form = 5;
    s.closed = 0;
    write_entity_126(s, start, end);
}
