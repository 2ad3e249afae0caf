// The decoders of the curves of a drafting view: DRAW CIRCLE (82) and DRAW ELLIPSE (86), a
// conic or a trimmed curve on one, and DRAW CURVE (89), a chain of polynomial segments turned
// into a piecewise Bezier curve. Everything is in view coordinates, points of dimension 3 at
// z = 0.
#include <cmath>

#include "catia/catia_access.h"
#include "catia/decode_elements.h"
#include "catia/translate.h"
#include "geometry/records.h"

namespace {

// A conic whose start angle is 0 and whose end angle is a whole turn is drawn closed.
const double FULL_TURN = 6.28318530717958;
const double ANGLE_TOLERANCE = 1e-8;
// A segment whose range is [i, i + 1] within this keeps its polynomials as they are.
const double RANGE_TOLERANCE = 1e-8;
// The most coefficients per coordinate of a drawn segment. Shorter segments are padded to the
// longest one, so one segment of absurd length would multiply the memory and the work of
// every other; no drafting curve comes near this.
const int CURVE_MAX_COEFFICIENTS = 32;
// Bytes of a segment besides its coefficients (four 16-bit values, four 32-bit reals), and of
// the drawn-run record closing the chain.
const int SEGMENT_FIXED_BYTES = 24;
const int CHAIN_END_BYTES = 24;

// Reads `count` 64-bit reals of the element's geometry data. Returns 0, the read's error, or
// -5009 when the data is shorter than that.
int read_reals(int element, double *values, int count) {
    int err = open_geometry(element);
    if (err) return err;
    for (int i = 0; i < count; ++i) values[i] = cur_real64();
    int short_data = cur_overrun();
    close_geometry();
    return short_data ? CATIA_GEOMETRY_SHORT : 0;
}

int bytes_left() { return cur_size() - cur_position(); }

// The position of a conic: an axis2 placement ref of kind 13 at (x, y, 0) whose ref direction
// is (rx, ry, 0), about (0, 0, 1). Null on exhaustion (nothing kept).
EntityRef *new_conic_position(double x, double y, double rx, double ry) {
    const double location[3] = {x, y, 0.0}, ref_direction[3] = {rx, ry, 0.0}, axis[3] = {0.0, 0.0, 1.0};
    return new_placement_3d_ref(location, ref_direction, axis);
}

// One trim of a trimmed conic: the point at the angle, and the angle itself.
bool set_trim(TrimmingValue trim[2], double angle, const double at[2]) {
    trim[0].point = new_point_xyz(at[0], at[1], 0.0);
    if (!trim[0].point) return false;
    trim[0].kind = kind::cartesian_point;
    trim[1].kind = kind::TRIM_PARAMETER;
    trim[1].parameter = angle;
    return true;
}

// Hangs the conic `member` (of `conic_kind`, its header already a copy of the curve's) on
// `curve`: as itself when a whole turn is drawn, else as the basis of a trimmed curve from the
// point `start` at a1 to the point `end` at a2. What is built hangs on `curve` at every step,
// so that on exhaustion the caller's release of `curve` takes it all back.
int hang_conic(EntityRef *curve, int conic_kind, void *member, double a1, double a2, const double start[2],
               const double end[2]) {
    curve->kind = conic_kind;
    curve->member = member;
    if (std::fabs(a1) < ANGLE_TOLERANCE && std::fabs(a2 - FULL_TURN) < ANGLE_TOLERANCE) return 0;

    TrimmedCurve *trimmed = new_trimmed_curve();
    EntityRef *basis = trimmed ? new_entity_ref() : nullptr;
    if (!basis) {
        release_trimmed_curve(trimmed);
        return CATIA_BODY_MEMORY;
    }
    copy_entity_header(&trimmed->header, &curve->header);
    copy_entity_header(&basis->header, &curve->header);
    basis->kind = conic_kind;
    basis->member = member;
    trimmed->basis_curve = basis;
    trimmed->master_representation = 0;
    curve->kind = kind::trimmed_curve;
    curve->member = trimmed;
    if (!set_trim(trimmed->trim_1, a1, start) || !set_trim(trimmed->trim_2, a2, end)) return CATIA_BODY_MEMORY;
    return 0;
}

// ---- DRAW CURVE ----

// The drawn run of a chain: first and last segment numbers (1-based) and the local start and
// end parameters in the first and last drawn segment.
struct DrawnRun {
    int first, last;
    double p1, p2;
};

// Reads the chain under the cursor into the spline's segments (Z coefficients 0) and its
// drawn run. Counts are checked against the bytes left before anything is allocated.
// With run_first set the drawn run comes before the chain instead of after it.
int read_drawn_run(DrawnRun *run) {
    run->first = cur_int16();
    run->last = cur_int16();
    cur_skip_int16(2);
    run->p1 = cur_real64();
    run->p2 = cur_real64();
    return cur_overrun() ? CATIA_GEOMETRY_SHORT : 0;
}

int read_chain(ParametricSplineCurve *spline, DrawnRun *run, int run_first) {
    if (run_first)
        if (int err = read_drawn_run(run)) return err;
    const int end_bytes = run_first ? 0 : CHAIN_END_BYTES;
    const int count = cur_int16();
    cur_skip_int16(3);
    if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
    if (count <= 0) return CATIA_BODY_BAD;  // nothing to draw
    if (count > (bytes_left() - end_bytes) / SEGMENT_FIXED_BYTES) return CATIA_GEOMETRY_SHORT;
    spline->segments = geometry_array<SplineSegment *>(count);
    if (!spline->segments) return CATIA_BODY_MEMORY;
    spline->segment_count = count;
    for (int i = 0; i < count; ++i) {
        cur_skip_int16(1);
        const int n = cur_int16();
        cur_skip_int16(2);
        if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
        if (n < 0) return CATIA_BODY_BAD;
        // Four reals close each segment and are not used: the chain's last segment, when
        // nothing is read after it, may do without them.
        const bool last_read = run_first && i == count - 1;
        const int trailer = last_read ? 0 : 16;
        if (n > (bytes_left() - trailer) / 16) return CATIA_GEOMETRY_SHORT;
        SplineSegment *segment = new_spline_segment();
        spline->segments[i] = segment;
        if (!segment) return CATIA_BODY_MEMORY;
        if (n > 0) {
            for (double *&list : segment->coefficients)
                if (!(list = geometry_array<double>(n))) return CATIA_BODY_MEMORY;
            segment->coefficient_count = n;
            for (int k = 0; k < n; ++k) segment->coefficients[0][k] = cur_real64();
            for (int k = 0; k < n; ++k) segment->coefficients[1][k] = cur_real64();
        }
        if (last_read) {
            if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
            cur_skip_bytes(bytes_left() < 16 ? bytes_left() : 16);
        } else {
            cur_skip_int32(4);
        }
    }
    if (run_first) return cur_overrun() ? CATIA_GEOMETRY_SHORT : 0;
    return read_drawn_run(run);
}

// Keeps the drawn segments as the spline's segments 0 to m - 1 (the others are released) and
// gives each its parameter range: [i, i + 1], the first starting at p1 and the last ending at
// p2 + m - 1. A run beyond the chain draws the whole chain; a run that is empty or starts
// before the chain draws nothing.
int keep_drawn_run(ParametricSplineCurve *spline, DrawnRun run) {
    const int count = spline->segment_count;
    if (run.last > count) {
        run.first = 1;
        run.last = count;
    }
    if (run.first < 1 || run.last < run.first) return CATIA_BODY_BAD;
    const int m = run.last - run.first + 1;
    SplineSegment **segments = spline->segments;
    for (int i = 0; i < count; ++i) {
        const int drawn = i - (run.first - 1);
        if (drawn >= 0 && drawn < m)
            segments[drawn] = segments[i];
        else
            segments[i] = release_spline_segment(segments[i]);
    }
    for (int i = m; i < count; ++i) segments[i] = nullptr;
    spline->segment_count = m;
    for (int i = 0; i < m; ++i) {
        segments[i]->start_parameter = i;
        segments[i]->end_parameter = i + 1;
    }
    segments[0]->start_parameter = run.p1;
    segments[m - 1]->end_parameter = run.p2 + (m - 1);
    spline->start_parameter = run.p1;
    spline->end_parameter = run.p2 + (m - 1);
    return 0;
}

// binom[n][k] for n, k below CURVE_MAX_COEFFICIENTS.
struct Binomials {
    double at[CURVE_MAX_COEFFICIENTS][CURVE_MAX_COEFFICIENTS];
};

void fill_binomials(Binomials *b, int size) {
    for (int n = 0; n < size; ++n) {
        b->at[n][0] = 1.0;
        b->at[n][n] = 1.0;
        for (int k = 1; k < n; ++k) b->at[n][k] = b->at[n - 1][k - 1] + b->at[n - 1][k];
    }
}

// The polynomial c (d + 1 coefficients) over [a, b] re-expressed over [0, 1]: coefficient k
// is (b - a)^k x the sum over j of binom(k + j, k) a^j c(k + j).
void reparameterise(double *c, int d, double a, double b, const Binomials &binom) {
    double result[CURVE_MAX_COEFFICIENTS];
    double scale = 1.0;  // (b - a)^k
    for (int k = 0; k <= d; ++k) {
        double sum = 0.0, power = 1.0;  // a^j, a^0 = 1 also for a = 0
        for (int j = 0; j <= d - k; ++j) {
            sum += binom.at[k + j][k] * power * c[k + j];
            power *= a;
        }
        result[k] = scale * sum;
        scale *= b - a;
    }
    for (int k = 0; k <= d; ++k) c[k] = result[k];
}

// Power basis to Bernstein basis of degree d: value i = sum over k <= i of
// binom(i, k) / binom(d, k) x c(k).
void to_bernstein(const double *c, int d, double *values, const Binomials &binom) {
    for (int i = 0; i <= d; ++i) {
        double sum = 0.0;
        for (int k = 0; k <= i; ++k) sum += binom.at[i][k] / binom.at[d][k] * c[k];
        values[i] = sum;
    }
}

// The spline's segments as one piecewise Bezier curve of the largest degree among them;
// consecutive segments share their joining control point.
int spline_to_bezier(const ParametricSplineCurve *spline, BSplineCurve *curve) {
    copy_entity_header(&curve->header, &spline->header);
    const int m = spline->segment_count;
    int most = 0;
    for (int i = 0; i < m; ++i)
        if (spline->segments[i]->coefficient_count > most) most = spline->segments[i]->coefficient_count;
    if (most < 1 || most > CURVE_MAX_COEFFICIENTS) return CATIA_BODY_BAD;
    const int d = most - 1;
    BSplineCurveCommon &common = curve->common;
    common.control_points = geometry_array<CartesianPoint *>(d * m + 1);
    if (!common.control_points) return CATIA_BODY_MEMORY;
    common.control_point_count = d * m + 1;
    common.degree = d;
    common.closed_curve = 0;
    common.self_intersect = 0;

    Binomials binom;
    fill_binomials(&binom, d + 1);
    int next = 0;
    for (int i = 0; i < m; ++i) {
        const SplineSegment *segment = spline->segments[i];
        double values[3][CURVE_MAX_COEFFICIENTS];
        const bool moved = std::fabs(segment->start_parameter - i) > RANGE_TOLERANCE ||
                           std::fabs(segment->end_parameter - (i + 1)) > RANGE_TOLERANCE;
        for (int axis = 0; axis < 3; ++axis) {
            double c[CURVE_MAX_COEFFICIENTS] = {};
            for (int k = 0; k < segment->coefficient_count; ++k) c[k] = segment->coefficients[axis][k];
            if (moved) reparameterise(c, d, segment->start_parameter - i, segment->end_parameter - i, binom);
            to_bernstein(c, d, values[axis], binom);
        }
        for (int k = i == 0 ? 0 : 1; k <= d; ++k) {
            CartesianPoint *p = new_cartesian_point();
            common.control_points[next++] = p;
            if (!p) return CATIA_BODY_MEMORY;
            for (int axis = 0; axis < 3; ++axis) p->coordinates[axis] = values[axis][k];
        }
    }
    return 0;
}

}  // namespace

int decode_circle(int number, EntityRef *curve, int flag) {
    int element = decoder_element(number, flag);
    fill_header(element, &curve->header);
    if (!keep_blanked(curve->header.blank_status)) return 1;
    int err = open_geometry(element);
    if (err) return err;
    err = decode_circle_data(curve);
    close_geometry();
    return err;
}

int decode_circle_data(EntityRef *curve) {
    double v[5];
    for (double &value : v) value = cur_real64();
    if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
    const double x = v[0], y = v[1], r = v[2], a1 = v[3], a2 = v[4];
    Circle *circle = new_circle();
    if (!circle) return CATIA_BODY_MEMORY;
    copy_entity_header(&circle->header, &curve->header);
    circle->radius = r;
    circle->position = new_conic_position(x, y, 1.0, 0.0);
    if (!circle->position) {
        release_circle(circle);
        return CATIA_BODY_MEMORY;
    }
    const double start[2] = {x + r * std::cos(a1), y + r * std::sin(a1)};
    const double end[2] = {x + r * std::cos(a2), y + r * std::sin(a2)};
    return hang_conic(curve, kind::circle, circle, a1, a2, start, end);
}

int decode_ellipse(int number, EntityRef *curve, int flag) {
    int element = decoder_element(number, flag);
    fill_header(element, &curve->header);
    if (!keep_blanked(curve->header.blank_status)) return 1;
    double v[7];
    if (int err = read_reals(element, v, 7)) return err;
    const double e = v[0], x = v[1], y = v[2], A = v[3], t = v[4], a1 = v[5], a2 = v[6];
    // An eccentricity past 1 is no ellipse; taken as the flat one rather than a NaN axis.
    const double flattening = 1.0 - e * e;
    const double B = flattening > 0.0 ? A * std::sqrt(flattening) : 0.0;
    Ellipse *ellipse = new_ellipse();
    if (!ellipse) return CATIA_BODY_MEMORY;
    copy_entity_header(&ellipse->header, &curve->header);
    ellipse->semi_axis_1 = A;
    ellipse->semi_axis_2 = B;
    const double ct = std::cos(t), st = std::sin(t);
    ellipse->position = new_conic_position(x, y, ct, st);
    if (!ellipse->position) {
        release_ellipse(ellipse);
        return CATIA_BODY_MEMORY;
    }
    double at[2][2];
    const double angles[2] = {a1, a2};
    for (int i = 0; i < 2; ++i) {
        const double ca = std::cos(angles[i]), sa = std::sin(angles[i]);
        at[i][0] = x + A * ca * ct - B * sa * st;
        at[i][1] = y + A * ca * st + B * sa * ct;
    }
    return hang_conic(curve, kind::ellipse, ellipse, a1, a2, at[0], at[1]);
}

int decode_curve(int number, BSplineCurve *curve, int flag) {
    int element = decoder_element(number, flag);
    ParametricSplineCurve *spline = new_parametric_spline_curve();
    if (!spline) return CATIA_BODY_MEMORY;
    fill_header(element, &spline->header);
    if (!keep_blanked(spline->header.blank_status)) {
        release_parametric_spline_curve(spline);
        return 1;
    }
    int err = open_geometry(element);
    if (!err) {
        DrawnRun run = {};
        err = read_chain(spline, &run, 0);
        close_geometry();
        if (!err) err = keep_drawn_run(spline, run);
    }
    if (!err) err = spline_to_bezier(spline, curve);
    release_parametric_spline_curve(spline);
    return err;
}

int decode_curve_data(BSplineCurve *curve, int run_first) {
    ParametricSplineCurve *spline = new_parametric_spline_curve();
    if (!spline) return CATIA_BODY_MEMORY;
    copy_entity_header(&spline->header, &curve->header);
    DrawnRun run = {};
    int err = read_chain(spline, &run, run_first);
    if (!err) err = keep_drawn_run(spline, run);
    if (!err) err = spline_to_bezier(spline, curve);
    release_parametric_spline_curve(spline);
    return err;
}
