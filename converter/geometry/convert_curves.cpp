// Curve conversions for output: the general rational form, piecewise Bezier splitting, power
// basis segments, and uniform and adaptive sampling into polylines.
//
// Sampling evaluates the curve hundreds of times: a B-spline's knot sequence is built once
// per sampling (per curve for nurbs_to_polylines) and each point costs a binary search and
// degree^2 steps, so that sampling stays linear in the points produced however many control
// points the curve has. The points are the same as evaluate_curve's.
#include "geometry/convert_curves.h"

#include "geometry/angles.h"
#include "geometry/curve_eval.h"
#include "geometry/vector.h"
#include "settings/settings.h"
#include "support/pool.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

namespace {

// ---- records ----

void release_point_array(CartesianPoint **points, int count) {
    if (points == nullptr) return;
    for (int i = 0; i < count; ++i) release_cartesian_point(points[i]);
    pool_free(points);
}

CartesianPoint *copy_point(const CartesianPoint *source) {
    CartesianPoint *p = new_cartesian_point();
    if (p)
        for (int k = 0; k < 3; ++k) p->coordinates[k] = source->coordinates[k];
    return p;
}

// New points copying source[first .. first + count - 1]; null on exhaustion (nothing kept).
CartesianPoint **copy_points(CartesianPoint *const *source, int first, int count) {
    CartesianPoint **points = geometry_array<CartesianPoint *>(count);
    if (points == nullptr) return nullptr;
    for (int i = 0; i < count; ++i) {
        points[i] = copy_point(source[first + i]);
        if (points[i] == nullptr) {
            release_point_array(points, i);
            return nullptr;
        }
    }
    return points;
}

// A B-spline common part whose control points can all be read, with at least degree + 1 of
// them.
bool readable(const BSplineCurveCommon &c) {
    if (c.control_points == nullptr || c.degree < 0 || c.control_point_count < c.degree + 1) return false;
    for (int i = 0; i < c.control_point_count; ++i)
        if (c.control_points[i] == nullptr) return false;
    return true;
}

// A new kind-126 record with `knot_count` distinct knots: the header and common part of the
// source (header only when given), copies of its control points, weights 1.0. The caller
// fills the knots and multiplicities.
RationalBSplineCurveWithKnots *new_rational(const EntityHeader *header, const BSplineCurveCommon &source, int knot_count) {
    RationalBSplineCurveWithKnots *r = new_rational_b_spline_curve_with_knots();
    if (r == nullptr) return nullptr;
    if (header) copy_entity_header(&r->header, header);
    int n = source.control_point_count;
    r->common.degree = source.degree;
    r->common.closed_curve = source.closed_curve;
    r->common.self_intersect = source.self_intersect;
    r->common.control_points = copy_points(source.control_points, 0, n);
    r->knot_multiplicities = geometry_array<int>(knot_count);
    r->knots = geometry_array<double>(knot_count);
    r->weights = geometry_array<double>(n);
    if (r->common.control_points == nullptr || r->knot_multiplicities == nullptr || r->knots == nullptr ||
        r->weights == nullptr) {
        // The count is set only now so that the release does not read a missing array.
        if (r->common.control_points) r->common.control_point_count = n;
        release_rational_b_spline_curve_with_knots(r);
        return nullptr;
    }
    r->common.control_point_count = n;
    r->knot_count = knot_count;
    for (int i = 0; i < n; ++i) r->weights[i] = 1.0;
    return r;
}

// Knots 0, 1, ..., count - 1, the ends of multiplicity `end`, the others `inside`.
void integer_knots(RationalBSplineCurveWithKnots *r, int end, int inside) {
    for (int i = 0; i < r->knot_count; ++i) {
        r->knots[i] = i;
        r->knot_multiplicities[i] = i == 0 || i == r->knot_count - 1 ? end : inside;
    }
}

// ---- evaluation for sampling ----

// A curve prepared for many evaluations. Kinds 122, 124 and 126 with a usable record hold
// their knot sequence; the others go through evaluate_curve.
struct Sampler {
    const EntityRef *curve;
    const BSplineCurveCommon *common;  // null: evaluate_curve
    const double *weights;
    double *knots;
    int knot_count;
    double *values;  // basis values, knot_count entries
};

void close_sampler(Sampler *s) {
    if (s->knots) pool_free(s->knots);
    if (s->values) pool_free(s->values);
    s->knots = s->values = nullptr;
    s->common = nullptr;
}

// Returns 1, or 0 on exhaustion.
int open_sampler(Sampler *s, const EntityRef *curve) {
    *s = Sampler{curve, nullptr, nullptr, nullptr, 0, nullptr};
    if (curve == nullptr || curve->member == nullptr) return 1;
    const BSplineCurveCommon *c = nullptr;
    const double *distinct = nullptr;
    const int *multiplicities = nullptr;
    int distinct_count = 0;
    switch (curve->kind) {
    case kind::piecewise_bezier_curve:
        c = &static_cast<const BSplineCurve *>(curve->member)->common;
        break;
    case kind::b_spline_curve_with_knots: {
        auto *k = static_cast<const BSplineCurveWithKnots *>(curve->member);
        c = &k->common;
        distinct = k->knots;
        multiplicities = k->knot_multiplicities;
        distinct_count = k->knot_count;
        break;
    }
    case kind::rational_b_spline_curve_with_knots: {
        auto *k = static_cast<const RationalBSplineCurveWithKnots *>(curve->member);
        c = &k->common;
        distinct = k->knots;
        multiplicities = k->knot_multiplicities;
        distinct_count = k->knot_count;
        s->weights = k->weights;
        break;
    }
    default:
        return 1;
    }
    int n = c->control_point_count, p = c->degree;
    // What evaluate_curve would leave unchanged it still handles itself.
    if (c->control_points == nullptr || n < 1 || p < 0 || p > n - 1) return 1;
    bool implied = curve->kind == kind::piecewise_bezier_curve;
    if (implied ? p < 1 : distinct == nullptr || multiplicities == nullptr) return 1;
    int capacity = n + p + 1;
    s->knots = static_cast<double *>(st_malloc(static_cast<std::size_t>(capacity) * sizeof(double)));
    s->values = static_cast<double *>(st_malloc(static_cast<std::size_t>(capacity) * sizeof(double)));
    if (s->knots == nullptr || s->values == nullptr) {
        close_sampler(s);
        return 0;
    }
    s->knot_count = implied ? piecewise_bezier_knots(p, n, s->knots, capacity)
                            : expand_knots(distinct, multiplicities, distinct_count, s->knots, capacity);
    if (s->knot_count < 2) {
        close_sampler(s);
        return 1;
    }
    s->common = c;
    return 1;
}

// The curve's point at t into xyz (left as it is where evaluate_curve leaves its output).
void sample_at(const Sampler *s, double t, double xyz[3]) {
    if (s->common == nullptr) {
        CartesianPoint p = {};
        p.dimension = 3;
        for (int k = 0; k < 3; ++k) p.coordinates[k] = xyz[k];
        evaluate_curve(s->curve, t, &p);
        for (int k = 0; k < 3; ++k) xyz[k] = p.coordinates[k];
        return;
    }
    const double *knots = s->knots;
    int last = s->knot_count - 1;
    if (t < knots[0]) t = knots[0];
    if (t > knots[last]) t = knots[last];
    const BSplineCurveCommon &c = *s->common;
    int first = 0;
    int size = bspline_basis_values(knots, s->knot_count, c.control_point_count, c.degree + 1, t, s->values,
                                    s->knot_count, &first);
    if (size > s->knot_count) size = 0;
    double sum[3] = {0.0, 0.0, 0.0}, denominator = 0.0;
    for (int j = 0; j < size; ++j) {
        const CartesianPoint *point = c.control_points[first + j];
        if (point == nullptr || s->values[j] == 0.0) continue;
        double w = (s->weights ? s->weights[first + j] : 1.0) * s->values[j];
        for (int k = 0; k < 3; ++k) sum[k] += w * point->coordinates[k];
        denominator += w;
    }
    for (int k = 0; k < 3; ++k) xyz[k] = std::fabs(denominator) < 1e-10 ? 0.0 : sum[k] / denominator;
}

// Replaces the polyline's points by new points holding xyz[0 .. count - 1]. Returns 1, or 0
// on exhaustion (polyline unchanged).
int set_polyline_points(Polyline *polyline, const double (*xyz)[3], int count) {
    CartesianPoint **points = geometry_array<CartesianPoint *>(count);
    if (points == nullptr) return 0;
    for (int i = 0; i < count; ++i) {
        points[i] = new_cartesian_point();
        if (points[i] == nullptr) {
            release_point_array(points, i);
            return 0;
        }
        for (int k = 0; k < 3; ++k) points[i]->coordinates[k] = xyz[i][k];
    }
    release_point_array(polyline->points, polyline->point_count);
    polyline->points = points;
    polyline->point_count = count;
    return 1;
}

int setting_or(int Settings::*field, int fallback) {
    const Settings *s = settings_current();
    return s ? s->*field : fallback;
}

double setting_or(double Settings::*field, double fallback) {
    const Settings *s = settings_current();
    return s ? s->*field : fallback;
}

int bounded(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Work space of the adaptive sampling: the points kept so far, in order, and a stack of the
// points to their right still to be reached (the top is the nearest). Both hold at most
// ADAPTIVE_POINTS_MAX points.
struct AdaptiveWork {
    double (*kept)[3];
    double *kept_u;
    double (*pending)[3];
    double *pending_u;
};

int open_work(AdaptiveWork *w) {
    std::size_t n = ADAPTIVE_POINTS_MAX;
    w->kept = static_cast<double(*)[3]>(st_malloc(n * sizeof(double[3])));
    w->pending = static_cast<double(*)[3]>(st_malloc(n * sizeof(double[3])));
    w->kept_u = static_cast<double *>(st_malloc(n * sizeof(double)));
    w->pending_u = static_cast<double *>(st_malloc(n * sizeof(double)));
    return w->kept && w->pending && w->kept_u && w->pending_u;
}

void close_work(AdaptiveWork *w) {
    pool_free(w->kept);
    pool_free(w->pending);
    pool_free(w->kept_u);
    pool_free(w->pending_u);
}

CartesianPoint point_of(const double xyz[3]) {
    CartesianPoint p = {};
    p.dimension = 3;
    for (int k = 0; k < 3; ++k) p.coordinates[k] = xyz[k];
    return p;
}

// The parameters an adaptive sampling starts from, in order from t0 to t1: `base` equal
// steps, and the middle of every knot span of the curve inside the range that no step falls
// into, so that no span (no Bezier piece) goes without a sample. *out is pool memory; returns
// the count (0 on exhaustion). At most ADAPTIVE_POINTS_MAX parameters.
int start_parameters(const Sampler *s, double t0, double t1, int base, double **out) {
    const double lo = t0 < t1 ? t0 : t1, hi = t0 < t1 ? t1 : t0, step = (hi - lo) / (base - 1);
    int spans = s->common ? s->knot_count : 0;
    double *u = static_cast<double *>(st_malloc(sizeof(double) * static_cast<std::size_t>(base + spans)));
    *out = u;
    if (!u) return 0;
    int n = 0;
    for (int i = 0; i < base; ++i) u[n++] = t0 + (t1 - t0) * i / (base - 1);
    for (int j = 0; j + 1 < spans && n < ADAPTIVE_POINTS_MAX; ++j) {
        double a = s->knots[j], b = s->knots[j + 1];
        if (!(b > a) || b <= lo || a >= hi) continue;
        if (a < lo) a = lo;
        if (b > hi) b = hi;
        // The first step past a; the span holds a step when it is below b.
        double first = step > 0.0 ? lo + (std::floor((a - lo) / step) + 1.0) * step : hi;
        if (first < b && first > a) continue;
        u[n++] = 0.5 * (a + b);
    }
    if (t0 < t1) std::sort(u, u + n);
    else std::sort(u, u + n, [](double x, double y) { return x > y; });
    return n;
}

// True when the middle point M of a pair bends off the chord L-R by more than the tolerance
// allows: its distance from the segment (not from the line through it, so a point behind L
// or past R counts) above sqrt(tolerance / 2) times the chord's length, the bending of an
// angle whose cosine differs from 1 by the tolerance. A chord of no length splits when M is
// away from its ends (a closed span).
bool bends_off(const double l[3], const double m[3], const double r[3], double tolerance) {
    double d[3], v[3], dd = 0.0, dv = 0.0, size = 1.0;
    for (int k = 0; k < 3; ++k) {
        d[k] = r[k] - l[k];
        v[k] = m[k] - l[k];
        dd += d[k] * d[k];
        dv += d[k] * v[k];
        size = std::fmax(size, std::fmax(std::fabs(l[k]), std::fabs(r[k])));
    }
    double f = dd > 0.0 ? dv / dd : 0.0;
    if (f < 0.0) f = 0.0;
    if (f > 1.0) f = 1.0;
    double off = 0.0;
    for (int k = 0; k < 3; ++k) off += (v[k] - f * d[k]) * (v[k] - f * d[k]);
    off = std::sqrt(off);
    const double chord = std::sqrt(dd);
    if (chord <= 1e-12 * size) return off > 1e-12 * size;
    return off > std::sqrt(tolerance > 0.0 ? tolerance / 2.0 : 0.0) * chord;
}

int adaptive_fill(const Sampler *s, AdaptiveWork *w, double t0, double t1, Polyline *polyline, double tolerance) {
    int base = bounded(setting_or(&Settings::BASE_DISCRETISATION, 10), 2, ADAPTIVE_POINTS_MAX);
    double narrowest = setting_or(&Settings::TOLERANCE_3D, 1e-7);
    double *start = nullptr;
    const int starts = start_parameters(s, t0, t1, base, &start);
    if (starts == 0) return 0;
    int total = starts, kept = 0;
    for (int i = 0; i < starts; ++i) {
        double u = start[i];
        double xyz[3] = {0.0, 0.0, 0.0};
        sample_at(s, u, xyz);
        if (i == 0) {
            for (int k = 0; k < 3; ++k) w->kept[0][k] = xyz[k];
            w->kept_u[0] = u;
            kept = 1;
            continue;
        }
        int pending = 1;
        for (int k = 0; k < 3; ++k) w->pending[0][k] = xyz[k];
        w->pending_u[0] = u;
        while (pending > 0) {
            // The pair: the last point kept and the nearest pending one.
            const double *left = w->kept[kept - 1];
            double left_u = w->kept_u[kept - 1];
            for (;;) {
                const double *right = w->pending[pending - 1];
                double right_u = w->pending_u[pending - 1];
                double middle_u = 0.5 * (left_u + right_u);
                double middle[3] = {0.0, 0.0, 0.0};
                sample_at(s, middle_u, middle);
                if (!bends_off(left, middle, right, tolerance) || total >= ADAPTIVE_POINTS_MAX) break;
                if (std::fabs(right_u - left_u) <= narrowest) break;
                for (int k = 0; k < 3; ++k) w->pending[pending][k] = middle[k];
                w->pending_u[pending] = middle_u;
                ++pending;
                ++total;
            }
            --pending;
            // A point where the last one stands adds nothing: a curve that stays in one
            // place gives one point.
            CartesianPoint a = point_of(w->kept[kept - 1]), b = point_of(w->pending[pending]);
            if (same_point(&a, &b)) continue;
            for (int k = 0; k < 3; ++k) w->kept[kept][k] = w->pending[pending][k];
            w->kept_u[kept] = w->pending_u[pending];
            ++kept;
        }
    }
    pool_free(start);
    return set_polyline_points(polyline, w->kept, kept);
}

// The value of the full knot sequence at `index`, from distinct knots and multiplicities
// (the last knot past the end).
double flat_knot(const RationalBSplineCurveWithKnots *c, long long index) {
    long long seen = 0;
    for (int j = 0; j < c->knot_count; ++j) {
        if (c->knot_multiplicities[j] > 0) seen += c->knot_multiplicities[j];
        if (index < seen) return c->knots[j];
    }
    return c->knots[c->knot_count - 1];
}

}  // namespace

// ---- the general rational form ----

RationalBSplineCurveWithKnots *line_to_rational(const Line *line) {
    if (line == nullptr || line->start_point == nullptr) return nullptr;
    const CartesianPoint *start = line->start_point;
    double end[3];
    const Direction *o = line->direction ? line->direction->orientation : nullptr;
    if (o != nullptr) {
        double squared = o->ratios[0] * o->ratios[0] + o->ratios[1] * o->ratios[1] + o->ratios[2] * o->ratios[2];
        double scale = squared <= 1e-8 ? squared : line->direction->magnitude / std::sqrt(squared);
        for (int k = 0; k < 3; ++k) end[k] = start->coordinates[k] + scale * o->ratios[k];
    } else if (line->end_point != nullptr) {
        // No direction vector to follow: the stored end point is all there is.
        for (int k = 0; k < 3; ++k) end[k] = line->end_point->coordinates[k];
    } else {
        return nullptr;
    }
    CartesianPoint end_point = point_of(end);
    CartesianPoint *ends[2] = {const_cast<CartesianPoint *>(start), &end_point};
    BSplineCurveCommon common = {};
    common.degree = 1;
    common.control_point_count = 2;
    common.control_points = ends;
    common.closed_curve = -1;
    common.self_intersect = -1;
    RationalBSplineCurveWithKnots *r = new_rational(nullptr, common, 2);
    if (r) integer_knots(r, 2, 2);
    return r;
}

RationalBSplineCurveWithKnots *bezier_to_rational(const BSplineCurve *curve) {
    if (curve == nullptr || !readable(curve->common) || curve->common.control_point_count != curve->common.degree + 1)
        return nullptr;
    RationalBSplineCurveWithKnots *r = new_rational(&curve->header, curve->common, 2);
    if (r) integer_knots(r, curve->common.degree + 1, 0);
    return r;
}

RationalBSplineCurveWithKnots *piecewise_bezier_to_rational(const BSplineCurve *curve) {
    if (curve == nullptr || !readable(curve->common)) return nullptr;
    int n = curve->common.control_point_count, p = curve->common.degree;
    // Pieces of p + 1 points sharing their ends: any other count has no knot vector.
    if (p < 1 || (n - 1) % p != 0) return nullptr;
    int interior = (n - p - 1) / p;
    RationalBSplineCurveWithKnots *r = new_rational(&curve->header, curve->common, interior + 2);
    if (r) integer_knots(r, p + 1, p);
    return r;
}

RationalBSplineCurveWithKnots *quasi_uniform_to_rational(const BSplineCurve *curve) {
    if (curve == nullptr || !readable(curve->common)) return nullptr;
    const BSplineCurveCommon &c = curve->common;
    RationalBSplineCurveWithKnots *r = new_rational(&curve->header, c, c.control_point_count - c.degree + 1);
    if (r) integer_knots(r, c.degree + 1, 1);
    return r;
}

RationalBSplineCurveWithKnots *rational_to_rational_with_knots(const RationalBSplineCurve *curve) {
    if (curve == nullptr || !readable(curve->common)) return nullptr;
    const BSplineCurveCommon &c = curve->common;
    RationalBSplineCurveWithKnots *r = new_rational(&curve->header, c, c.control_point_count - c.degree + 1);
    if (r == nullptr) return nullptr;
    integer_knots(r, c.degree + 1, 1);
    if (curve->weights)
        for (int i = 0; i < c.control_point_count; ++i) r->weights[i] = curve->weights[i];
    return r;
}

RationalBSplineCurveWithKnots *with_knots_to_rational(const BSplineCurveWithKnots *curve) {
    if (curve == nullptr || !readable(curve->common) || curve->knot_count < 1 || curve->knots == nullptr ||
        curve->knot_multiplicities == nullptr)
        return nullptr;
    RationalBSplineCurveWithKnots *r = new_rational(&curve->header, curve->common, curve->knot_count);
    if (r == nullptr) return nullptr;
    for (int i = 0; i < curve->knot_count; ++i) {
        r->knots[i] = curve->knots[i];
        r->knot_multiplicities[i] = curve->knot_multiplicities[i];
    }
    return r;
}

RationalBSplineCurveWithKnots *to_rational_bspline(const EntityRef *curve, int *ownership) {
    *ownership = -1;
    // Trimmed curves and replicas lead to their basis; a chain of them ends after as many
    // steps as it has links, each link being its own record.
    for (int depth = 0; curve != nullptr && curve->member != nullptr && depth < 64; ++depth) {
        const void *m = curve->member;
        RationalBSplineCurveWithKnots *r = nullptr;
        switch (curve->kind) {
        case kind::line: r = line_to_rational(static_cast<const Line *>(m)); break;
        case kind::quasi_uniform_curve: r = quasi_uniform_to_rational(static_cast<const BSplineCurve *>(m)); break;
        case kind::piecewise_bezier_curve: r = piecewise_bezier_to_rational(static_cast<const BSplineCurve *>(m)); break;
        case kind::bezier_curve: r = bezier_to_rational(static_cast<const BSplineCurve *>(m)); break;
        case kind::b_spline_curve_with_knots:
            r = with_knots_to_rational(static_cast<const BSplineCurveWithKnots *>(m));
            break;
        case kind::rational_b_spline_curve:
            r = rational_to_rational_with_knots(static_cast<const RationalBSplineCurve *>(m));
            break;
        case kind::rational_b_spline_curve_with_knots:
            *ownership = 1;
            return static_cast<RationalBSplineCurveWithKnots *>(curve->member);
        case kind::trimmed_curve:
            curve = static_cast<const TrimmedCurve *>(m)->basis_curve;
            continue;
        case kind::curve_replica:
            curve = static_cast<const CurveReplica *>(m)->parent_curve;
            continue;
        default:
            return nullptr;
        }
        if (r) *ownership = 0;
        return r;
    }
    return nullptr;
}

// ---- splitting and power basis ----

int split_piecewise_bezier(const BSplineCurve *curve, BSplineCurve ***pieces) {
    *pieces = nullptr;
    if (curve == nullptr || !readable(curve->common) || curve->common.degree < 1) return 0;
    const BSplineCurveCommon &c = curve->common;
    int p = c.degree, count = (c.control_point_count - p - 1) / p + 1;
    BSplineCurve **out = geometry_array<BSplineCurve *>(count);
    if (out == nullptr) return 0;
    for (int k = 0; k < count; ++k) {
        BSplineCurve *piece = new_b_spline_curve();
        CartesianPoint **points = piece ? copy_points(c.control_points, k * p, p + 1) : nullptr;
        if (points == nullptr) {
            pool_free(piece);
            for (int j = 0; j < k; ++j) release_b_spline_curve(out[j]);
            pool_free(out);
            return 0;
        }
        copy_entity_header(&piece->header, &curve->header);
        piece->common.degree = p;
        piece->common.control_point_count = p + 1;
        piece->common.control_points = points;
        piece->common.closed_curve = 0;
        piece->common.self_intersect = 0;
        out[k] = piece;
    }
    *pieces = out;
    return count;
}

int bezier_to_power_basis(const BSplineCurve *piece, SplineSegment *segment) {
    if (piece == nullptr || segment == nullptr || !readable(piece->common)) return 0;
    int p = piece->common.degree;
    double *coefficients[3];
    for (int k = 0; k < 3; ++k) {
        coefficients[k] = geometry_array<double>(p + 1);
        if (coefficients[k] == nullptr) {
            for (int j = 0; j < k; ++j) pool_free(coefficients[j]);
            return 0;
        }
    }
    CartesianPoint *const *P = piece->common.control_points;
    for (int i = 0; i <= p; ++i) {
        double b = binomial(p, i);
        for (int k = 0; k < 3; ++k) {
            double sum = 0.0;
            for (int l = 0; l <= i; ++l)
                sum += binomial(i, l) * ((i - l) % 2 ? -1.0 : 1.0) * P[l]->coordinates[k];
            coefficients[k][i] = b * sum;
        }
    }
    for (int k = 0; k < 3; ++k) {
        pool_free(segment->coefficients[k]);
        segment->coefficients[k] = coefficients[k];
    }
    segment->coefficient_count = p + 1;
    segment->start_parameter = 0.0;
    segment->end_parameter = 1.0;
    return 1;
}

int piecewise_bezier_to_spline_segments(const BSplineCurve *curve, ParametricSplineCurve *spline) {
    if (spline == nullptr) return 0;
    BSplineCurve **pieces = nullptr;
    int count = split_piecewise_bezier(curve, &pieces);
    if (count == 0) return 0;
    SplineSegment **segments = geometry_array<SplineSegment *>(count);
    int made = 0;
    for (; segments != nullptr && made < count; ++made) {
        segments[made] = new_spline_segment();
        if (segments[made] == nullptr || !bezier_to_power_basis(pieces[made], segments[made])) break;
    }
    for (int k = 0; k < count; ++k) release_b_spline_curve(pieces[k]);
    pool_free(pieces);
    if (made < count) {
        if (segments) {
            for (int k = 0; k <= made && k < count; ++k) release_spline_segment(segments[k]);
            pool_free(segments);
        }
        return 0;
    }
    if (spline->segments) {
        for (int k = 0; k < spline->segment_count; ++k) release_spline_segment(spline->segments[k]);
        pool_free(spline->segments);
    }
    spline->dimension = 3;
    spline->spline_type = 1;
    spline->segment_count = count;
    spline->segments = segments;
    spline->start_parameter = 0.0;
    spline->end_parameter = 1.0;
    return 1;
}

BSplineCurve *polyline_to_bspline(const Polyline *polyline) {
    if (polyline == nullptr || polyline->points == nullptr || polyline->point_count < 2) return nullptr;
    for (int i = 0; i < polyline->point_count; ++i)
        if (polyline->points[i] == nullptr) return nullptr;
    BSplineCurve *c = new_b_spline_curve();
    if (c == nullptr) return nullptr;
    c->common.control_points = copy_points(polyline->points, 0, polyline->point_count);
    if (c->common.control_points == nullptr) {
        pool_free(c);
        return nullptr;
    }
    copy_entity_header(&c->header, &polyline->header);
    c->common.degree = 1;
    c->common.control_point_count = polyline->point_count;
    return c;
}

void reparametrise_polynomial(const double *c, int count, double u0, double u1, double *out) {
    int n = count - 1;
    double length = u1 - u0, scale = 1.0;
    // Increasing i reads only c[i ..], so out may be c.
    for (int i = 0; i <= n; ++i) {
        double sum = 0.0, power = 1.0;
        for (int k = 0; k <= n - i; ++k) {
            sum += binomial(i + k, i) * power * c[i + k];
            power *= u0;
        }
        out[i] = scale * sum;
        scale *= length;
    }
}

double *power_to_bezier_matrix(int n) {
    if (n < 0) return nullptr;
    int size = n + 1;
    double *m = geometry_array<double>(size * size);
    if (m == nullptr) return nullptr;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= i; ++j) m[i * size + j] = binomial(i, j) / binomial(n, j);
    return m;
}

// Degrees above this are not splines a drawing holds; the matrix grows with its square.
constexpr int SPLINE_DEGREE_MAX = 100;

int spline_to_piecewise_bezier(const ParametricSplineCurve *spline, int unit_segments, BSplineCurve *out) {
    if (spline == nullptr || out == nullptr || spline->segments == nullptr || spline->segment_count < 1) return 0;
    int count = spline->segment_count, a = -1;
    for (int j = 0; j < count; ++j) {
        const SplineSegment *s = spline->segments[j];
        if (s == nullptr) return 0;
        if (s->coefficient_count - 1 > a) a = s->coefficient_count - 1;
    }
    if (a < 0 || a > SPLINE_DEGREE_MAX || static_cast<long long>(a) * count + 1 > INT_MAX) return 0;
    int size = a + 1, points_count = a * count + 1;
    double *matrix = power_to_bezier_matrix(a);
    double *work = geometry_array<double>(size);
    CartesianPoint **points = geometry_array<CartesianPoint *>(points_count);
    bool ok = matrix && work && points;
    int next = 0;  // next control point to fill
    for (int j = 0; ok && j < count; ++j) {
        const SplineSegment *s = spline->segments[j];
        double length = s->end_parameter - s->start_parameter;
        bool rescale = !unit_segments && (std::fabs(s->start_parameter - j) > 1e-8 || std::fabs(s->end_parameter - (j + 1)) > 1e-8);
        double bezier[3][SPLINE_DEGREE_MAX + 1];
        for (int k = 0; k < 3; ++k) {
            // The segment's coefficients, zero past its own count.
            for (int i = 0; i < size; ++i)
                work[i] = s->coefficients[k] && i < s->coefficient_count ? s->coefficients[k][i] : 0.0;
            if (rescale) reparametrise_polynomial(work, size, 0.0, length, work);
            for (int i = 0; i < size; ++i) {
                double b = 0.0;
                for (int l = 0; l <= i; ++l) b += matrix[i * size + l] * work[l];
                bezier[k][i] = b;
            }
        }
        // A later segment's first point is the previous one's last.
        for (int i = j == 0 ? 0 : 1; ok && i < size; ++i) {
            CartesianPoint *p = new_cartesian_point();
            if (p == nullptr) {
                ok = false;
                break;
            }
            for (int k = 0; k < 3; ++k) p->coordinates[k] = bezier[k][i];
            points[next++] = p;
        }
    }
    pool_free(matrix);
    pool_free(work);
    if (!ok) {
        release_point_array(points, next);
        return 0;
    }
    copy_entity_header(&out->header, &spline->header);
    release_point_array(out->common.control_points, out->common.control_point_count);
    out->common.degree = a;
    out->common.control_point_count = points_count;
    out->common.control_points = points;
    out->common.closed_curve = 0;
    out->common.self_intersect = 0;
    return 1;
}

// ---- sampling ----

int sample_curve_polyline(const EntityRef *curve, double t0, double t1, Polyline *polyline) {
    if (polyline == nullptr) return 0;
    int n = bounded(setting_or(&Settings::DISCRETISATION, 50), 2, UNIFORM_POINTS_MAX);
    Sampler s;
    if (!open_sampler(&s, curve)) return 0;
    auto *xyz = static_cast<double(*)[3]>(st_malloc(static_cast<std::size_t>(n) * sizeof(double[3])));
    int done = 0;
    if (xyz != nullptr) {
        for (int i = 0; i < n; ++i) {
            xyz[i][0] = xyz[i][1] = xyz[i][2] = 0.0;
            sample_at(&s, t0 + (t1 - t0) * i / (n - 1), xyz[i]);
        }
        done = set_polyline_points(polyline, xyz, n);
        pool_free(xyz);
    }
    close_sampler(&s);
    return done;
}

int curve_to_polyline(const EntityRef *curve, Polyline *polyline) {
    if (curve == nullptr || curve->member == nullptr || polyline == nullptr) return 0;
    const EntityRef *sampled = curve;
    double t0 = 0.0, t1 = 0.0;
    switch (curve->kind) {
    case kind::piecewise_bezier_curve: {
        const BSplineCurveCommon &c = static_cast<const BSplineCurve *>(curve->member)->common;
        if (c.degree < 1) return 0;
        t1 = (c.control_point_count - c.degree - 1) / c.degree + 1;
        break;
    }
    case kind::b_spline_curve_with_knots: {
        auto *c = static_cast<const BSplineCurveWithKnots *>(curve->member);
        if (c->knots == nullptr || c->knot_count < 1) return 0;
        t0 = c->knots[0];
        t1 = c->knots[c->knot_count - 1];
        break;
    }
    case kind::rational_b_spline_curve_with_knots: {
        auto *c = static_cast<const RationalBSplineCurveWithKnots *>(curve->member);
        if (c->knots == nullptr || c->knot_count < 1) return 0;
        t0 = c->knots[0];
        t1 = c->knots[c->knot_count - 1];
        break;
    }
    case kind::trimmed_curve: {
        auto *c = static_cast<const TrimmedCurve *>(curve->member);
        if (c->trim_1[0].kind != kind::TRIM_PARAMETER || c->trim_2[0].kind != kind::TRIM_PARAMETER) return 0;
        sampled = c->basis_curve;
        t0 = c->trim_1[0].parameter;
        t1 = c->trim_2[0].parameter;
        break;
    }
    default:
        return 0;
    }
    if (!sample_curve_polyline(sampled, t0, t1, polyline)) return 0;
    copy_entity_header(&polyline->header, &curve->header);
    return 1;
}

int adaptive_polyline(const EntityRef *curve, double t0, double t1, Polyline *polyline, double tolerance) {
    if (polyline == nullptr) return 0;
    Sampler s;
    AdaptiveWork w;
    int done = 0;
    if (open_sampler(&s, curve)) {
        if (open_work(&w)) done = adaptive_fill(&s, &w, t0, t1, polyline, tolerance);
        close_work(&w);
        close_sampler(&s);
    }
    return done;
}

int nurbs_to_polylines(const RationalBSplineCurveWithKnots *curve, Polyline ***polylines) {
    *polylines = nullptr;
    if (curve == nullptr || curve->knots == nullptr || curve->knot_multiplicities == nullptr || curve->knot_count < 1)
        return 0;
    int p = curve->common.degree, n = curve->common.control_point_count;
    if (p < 0 || n < p + 1) return 0;
    // The breaks: the ends of the domain (the first and last knots of a clamped curve) and the
    // interior knots of full multiplicity, where the curve may have a corner.
    double start = flat_knot(curve, p), end = flat_knot(curve, n);
    if (!(start < end)) return 0;
    int breaks = 2;
    for (int j = 0; j < curve->knot_count; ++j)
        if (curve->knot_multiplicities[j] >= p + 1 && curve->knots[j] > start && curve->knots[j] < end) ++breaks;
    double *at = geometry_array<double>(breaks);
    Polyline **out = geometry_array<Polyline *>(breaks - 1);
    EntityRef ref = {};
    ref.kind = kind::rational_b_spline_curve_with_knots;
    ref.header = curve->header;
    ref.member = const_cast<RationalBSplineCurveWithKnots *>(curve);
    Sampler s = {};
    AdaptiveWork w = {};
    int made = 0;
    if (at && out && open_sampler(&s, &ref) && open_work(&w)) {
        int b = 0;
        at[b++] = start;
        for (int j = 0; j < curve->knot_count; ++j)
            if (curve->knot_multiplicities[j] >= p + 1 && curve->knots[j] > start && curve->knots[j] < end)
                at[b++] = curve->knots[j];
        at[b] = end;
        double tolerance = setting_or(&Settings::SEUIL_COLINEARITE, 1e-5);
        for (; made < breaks - 1; ++made) {
            Polyline *polyline = new_polyline();
            if (polyline == nullptr) break;
            copy_entity_header(&polyline->header, &curve->header);
            if (!adaptive_fill(&s, &w, at[made], at[made + 1], polyline, tolerance)) {
                pool_free(polyline);
                break;
            }
            out[made] = polyline;
        }
    }
    close_work(&w);
    close_sampler(&s);
    pool_free(at);
    if (made < breaks - 1) {
        for (int k = 0; k < made; ++k) release_polyline(out[k]);
        pool_free(out);
        return 0;
    }
    *polylines = out;
    return made;
}
