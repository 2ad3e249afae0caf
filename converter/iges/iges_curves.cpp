// The curve dispatcher and the writers of polylines (106), conics (104), parametric splines
// (112), composite curves (102), trimmed curves, curve replicas and offset curves (130).
// The B-spline writers are in iges_curves_bspline.cpp.
#include <cmath>
#include <utility>

#include "geometry/cagd_curves.h"
#include "geometry/convert_curves.h"
#include "geometry/convert_groups.h"
#include "geometry/frame.h"
#include "iges/iges_curves.h"

#include "geometry/convert_groups.h"
#include "iges/iges_drawing.h"
#include "iges/iges_params.h"
#include "iges/iges_surfaces.h"
#include "iges/iges_writer.h"
#include "support/element_report.h"
#include "settings/settings.h"
#include "support/format.h"
#include "support/index_stack.h"

namespace {
IgesWriter &writer() { return *iges_writer(); }

// Room for any double in "%.10k", "%.10f" or "%.10e", twice over for the texts of two values.
enum { REAL_TEXT = 1024, PAIR_TEXT = 2 * REAL_TEXT };

// Curves nest (trimmed curves, replicas, composites, offsets); a model nesting deeper than
// this is damaged and the rest is not written.
const int NESTING_MAX = 64;

double coordinate(const CartesianPoint *p, int i) { return p ? p->coordinates[i] : 0.0; }

// The FILS_DE_102 attributes: colour, weight and font.
void copy_drawing_attributes(EntityHeader *to, const EntityHeader *from) {
    to->colour = from->colour;
    to->line_weight = from->line_weight;
    to->line_font = from->line_font;
}

// ---- the kind table of the curve dispatcher ----
using CurveWriter = void (*)(EntityRef *curve, TrimmingValue *start, TrimmingValue *end);

void put_line(EntityRef *c, TrimmingValue *, TrimmingValue *) { write_line(static_cast<Line *>(c->member)); }
void put_polyline(EntityRef *c, TrimmingValue *, TrimmingValue *) {
    write_polyline(static_cast<Polyline *>(c->member));
}
void put_circle(EntityRef *c, TrimmingValue *s, TrimmingValue *e) {
    write_circle(static_cast<Circle *>(c->member), s, e);
}
void put_ellipse(EntityRef *c, TrimmingValue *s, TrimmingValue *e) {
    write_ellipse(static_cast<Ellipse *>(c->member), s, e);
}
void put_hyperbola(EntityRef *c, TrimmingValue *s, TrimmingValue *e) {
    write_hyperbola(static_cast<Hyperbola *>(c->member), s, e);
}
void put_quasi_uniform(EntityRef *c, TrimmingValue *s, TrimmingValue *e) {
    write_quasi_uniform(static_cast<BSplineCurve *>(c->member), s, e);
}
void put_piecewise_bezier(EntityRef *c, TrimmingValue *s, TrimmingValue *e) {
    write_piecewise_bezier(static_cast<BSplineCurve *>(c->member), s, e);
}
void put_bezier(EntityRef *c, TrimmingValue *s, TrimmingValue *e) {
    write_bezier(static_cast<BSplineCurve *>(c->member), s, e);
}
void put_bspline_with_knots(EntityRef *c, TrimmingValue *s, TrimmingValue *e) {
    write_bspline_with_knots(static_cast<BSplineCurveWithKnots *>(c->member), s, e);
}
void put_rational_bspline(EntityRef *c, TrimmingValue *s, TrimmingValue *e) {
    write_rational_bspline(static_cast<RationalBSplineCurve *>(c->member), s, e);
}
void put_rational_bspline_with_knots(EntityRef *c, TrimmingValue *s, TrimmingValue *e) {
    write_rational_bspline_with_knots(static_cast<RationalBSplineCurveWithKnots *>(c->member), s, e);
}
void put_bspline_curve(EntityRef *c, TrimmingValue *s, TrimmingValue *e) {
    write_bspline_curve(static_cast<BSplineCurveSelect *>(c->member), s, e);
}
void put_trimmed(EntityRef *c, TrimmingValue *, TrimmingValue *) {
    write_trimmed_curve(static_cast<TrimmedCurve *>(c->member));
}
void put_replica(EntityRef *c, TrimmingValue *, TrimmingValue *) {
    write_curve_replica(static_cast<CurveReplica *>(c->member));
}
void put_spline(EntityRef *c, TrimmingValue *s, TrimmingValue *e) {
    write_spline(static_cast<ParametricSplineCurve *>(c->member), s, e);
}
void put_composite(EntityRef *c, TrimmingValue *, TrimmingValue *) {
    write_composite(static_cast<CompositeCurve *>(c->member));
}
void put_composite_list(EntityRef *c, TrimmingValue *, TrimmingValue *) {
    write_composite_list(static_cast<CompositeCurveList *>(c->member));
}
void put_segment(EntityRef *c, TrimmingValue *, TrimmingValue *) {
    write_segment(static_cast<CompositeCurveSegment *>(c->member));
}
void put_offset(EntityRef *c, TrimmingValue *, TrimmingValue *) {
    write_offset_curve(static_cast<OffsetCurve3d *>(c->member));
}

struct CurveRow {
    int kind;
    CurveWriter writer;  // null: nothing written, 0 pushed
};

const CurveRow CURVE_ROWS[] = {
    {kind::line, put_line},                                                  // 110
    {kind::polyline, put_polyline},                                          // 106
    {kind::circle, put_circle},                                              // 100
    {kind::ellipse, put_ellipse},                                            // 104 form 1
    {kind::hyperbola, put_hyperbola},                                        // 104 form 2
    {kind::parabola, nullptr},                                               // never written
    {kind::quasi_uniform_curve, put_quasi_uniform},                          // 126
    {kind::piecewise_bezier_curve, put_piecewise_bezier},                    // 126
    {kind::bezier_curve, put_bezier},                                        // 126
    {kind::b_spline_curve_with_knots, put_bspline_with_knots},               // 126
    {kind::rational_b_spline_curve, put_rational_bspline},                   // 126
    {kind::rational_b_spline_curve_with_knots, put_rational_bspline_with_knots},  // 126
    {kind::b_spline_curve, put_bspline_curve},                               // 126
    {kind::trimmed_curve, put_trimmed},                                      // the basis' entity
    {kind::pcurve, write_curve_on_surface_limited},                          // 142
    {kind::curve_replica, put_replica},                                      // 124 + the parent's
    {kind::parametric_spline_curve, put_spline},                             // 112 or 126
    {kind::composite_curve, put_composite},                                  // 102
    {kind::composite_curve_list, put_composite_list},                        // 102
    {kind::composite_curve_segment, put_segment},                            // the parent's entity
    {kind::offset_curve_3d, put_offset},                                     // 130
    {kind::surface_curve, write_curve_on_surface_limited},                   // 142
    {kind::intersection_curve, write_curve_on_surface_limited},              // 142
    {kind::seam_curve, write_curve_on_surface_limited},                      // 142
};

CurveWriter writer_of(int k) {
    for (const CurveRow &r : CURVE_ROWS)
        if (r.kind == k) return r.writer;
    return nullptr;
}

// The member of a curve reference by its kind, the attributes already handed down. Kinds 124
// and 126 that do not start at their domain are first clamped when MISSLERC_TO_BSPLINE asks.
void write_member(EntityRef *curve, TrimmingValue *start, TrimmingValue *end) {
    CurveWriter w = curve && curve->member ? writer_of(curve->kind) : nullptr;
    IgesWriter *out = iges_writer();
    if (!w || !out || out->curve_nesting >= NESTING_MAX) {
        stack_push(0);
        return;
    }
    ++out->curve_nesting;
    if ((curve->kind == kind::b_spline_curve_with_knots || curve->kind == kind::rational_b_spline_curve_with_knots) &&
        current_settings().MISSLERC_TO_BSPLINE && curve_is_unclamped(curve) && clamp_curve_with_irit(curve) == 0) {
        // The reference now holds a clamped kind-126 curve or a polyline.
        w = curve->member ? writer_of(curve->kind) : nullptr;
    }
    if (w) w(curve, start, end);
    else stack_push(0);
    --out->curve_nesting;
}

// ---- conics ----

// The frame of a conic's position: for a 2D position x from its ref direction and z = (0, 0, 1).
void position_frame(const EntityRef *position, Direction frame[3]) {
    if (position->kind == kind::axis2_placement_3d) {
        const Axis2Placement3d *p = static_cast<const Axis2Placement3d *>(position->member);
        build_axis_frame(3, p->axis, p->ref_direction, frame);
    } else {
        const Axis2Placement2d *p = static_cast<const Axis2Placement2d *>(position->member);
        build_axis_frame(2, nullptr, p->ref_direction, frame);
        frame[2].ratios[0] = frame[2].ratios[1] = 0.0;
        frame[2].ratios[2] = 1.0;
    }
}

const CartesianPoint *position_location(const EntityRef *position) {
    if (position->kind == kind::axis2_placement_3d)
        return static_cast<const Axis2Placement3d *>(position->member)->location;
    return static_cast<const Axis2Placement2d *>(position->member)->location;
}

// The placement as a Transformation Matrix entity (view 0, form of the placement's header):
// its columns are the placement's frame, its translation the location.
void write_placement_matrix(const EntityRef *position) {
    if (position->kind == kind::axis2_placement_3d) {
        const Axis2Placement3d *p = static_cast<const Axis2Placement3d *>(position->member);
        CartesianTransformationOperator3d op = {};
        copy_entity_header(&op.header, &p->header);
        op.axis1 = p->ref_direction;
        op.axis3 = p->axis;
        op.local_origin = p->location;
        op.scale = 1.0;
        write_transformation_3d(&op);
    } else {
        const Axis2Placement2d *p = static_cast<const Axis2Placement2d *>(position->member);
        CartesianTransformationOperator2d op = {};
        copy_entity_header(&op.header, &p->header);
        op.axis1 = p->ref_direction;
        op.local_origin = p->location;
        op.scale = 1.0;
        write_transformation_2d(&op);
    }
}

// The point of a limit when it holds no parameter: its first value of kind 30, else its second.
const CartesianPoint *limit_point(const TrimmingValue *limit) {
    if (!limit) return nullptr;
    for (int i = 0; i < 2; ++i)
        if (limit[i].kind == kind::cartesian_point && limit[i].point) return limit[i].point;
    return nullptr;
}

// What tells one conic from another: its type's form, coefficients and points.
struct Conic {
    int form;
    EntityHeader *header;
    EntityRef *position;
    double a, b;
    double c_sign;  // A = 1 / a^2 and C = c_sign / b^2 in the conic's own frame
    // The point at a parameter, and the point written when there is no limit (one text each).
    void (*at_parameter)(const Conic &c, double t, double *x, double *y);
    void (*no_limit)(const Conic &c, bool start, char (&text)[PAIR_TEXT]);
};

void add_conic_end(const Conic &c, TrimmingValue *limit, bool start, bool at_home, const Direction frame[3]) {
    char text[PAIR_TEXT];
    double t = 0.0;
    const CartesianPoint *p = limit_point(limit);
    if (limit_parameter(limit, &t)) {
        double x = 0.0, y = 0.0;
        c.at_parameter(c, t, &x, &y);
        st_sprintf(text, "%.10k,%.10k", x, y);
        add_parameter(text);
    } else if (p && (at_home || !c.position)) {
        st_sprintf(text, "%.10f", p->coordinates[0]);
        add_parameter(text);
        st_sprintf(text, "%.10f", p->coordinates[1]);
        add_parameter(text);
    } else if (p) {
        // In the conic's frame: the location taken away, then projected on x and y.
        const CartesianPoint *l = position_location(c.position);
        double d[3];
        for (int k = 0; k < 3; ++k) d[k] = p->coordinates[k] - coordinate(l, k);
        for (int axis = 0; axis < 2; ++axis) {
            const double *r = frame[axis].ratios;
            st_sprintf(text, start ? "%.10f" : "%.10k", d[0] * r[0] + d[1] * r[1] + d[2] * r[2]);
            add_parameter(text);
        }
    } else {
        c.no_limit(c, start, text);
        add_parameter(text);
    }
}

// Conic Arc (104) in the conic's own frame; a position away from home is written first as the
// conic's Transformation Matrix.
void write_conic(const Conic &c, TrimmingValue *start, TrimmingValue *end) {
    // A semi-axis of 0 has no conic equation: its coefficient would be infinite.
    if (!(std::fabs(c.a) > 1e-150) || !(std::fabs(c.b) > 1e-150)) {
        stack_push(0);
        return;
    }
    EntityRef *position = c.position && c.position->member &&
                                  (c.position->kind == kind::axis2_placement_3d ||
                                   c.position->kind == kind::axis2_placement_2d)
                              ? c.position
                              : nullptr;
    Conic conic = c;
    conic.position = position;
    writer().depth++;
    writer().type_counts[104]++;
    // Home is the model's own frame: a frame turned half a turn or mirrored (reference
    // direction (-1, 0, 0)) sends the conic's points elsewhere, so it needs its matrix.
    Direction frame[3] = {};
    if (position) position_frame(position, frame);
    const bool at_home = position && is_canonical_placement(position) && frame[0].ratios[0] > 0.0;
    const bool matrix = position && !at_home;
    if (matrix) {
        stack_open_frame();
        write_placement_matrix(position);
    }
    begin_entity_header(104, c.header);
    if (matrix) writer().current.transform = stack_pop();
    writer().current.form = c.form;
    start_parameters();
    char text[PAIR_TEXT];
    st_sprintf(text, "%.10e", 1.0 / (c.a * c.a));
    add_parameter(text);
    add_parameter("0.");
    st_sprintf(text, "%.10e", c.c_sign / (c.b * c.b));
    add_parameter(text);
    add_parameter("0.");
    add_parameter("0.0,-1.");
    if (at_home && position->kind == kind::axis2_placement_3d) {
        st_sprintf(text, "%.10f", coordinate(position_location(position), 2));
        add_parameter(text);
    } else {
        add_parameter("0.");
    }
    add_conic_end(conic, start, true, at_home, frame);
    add_conic_end(conic, end, false, at_home, frame);
    end_entity();
    writer().depth--;
}

void ellipse_at(const Conic &c, double t, double *x, double *y) {
    *x = c.a * std::cos(t);
    *y = c.b * std::sin(t);
}
// A whole ellipse starts and ends at (0, b).
void ellipse_no_limit(const Conic &c, bool, char (&text)[PAIR_TEXT]) { st_sprintf(text, "0.,%.10k", c.b); }

void hyperbola_at(const Conic &c, double t, double *x, double *y) {
    *x = c.a * std::cosh(t);
    *y = c.b * std::sinh(t);
}
// A hyperbola has no whole: without limits the branch from t = -1 to t = 1 is written.
void hyperbola_no_limit(const Conic &c, bool start, char (&text)[PAIR_TEXT]) {
    double x = 0.0, y = 0.0;
    hyperbola_at(c, start ? -1.0 : 1.0, &x, &y);
    st_sprintf(text, "%.10k,%.10k", x, y);
}

// ---- composite curves ----

// One segment written alone (no 102) for `composite`; colour, weight and font only when
// `with_drawing` holds.
void segment_alone(CompositeCurveSegment *segment, const EntityHeader *composite, bool with_drawing, bool subordinate) {
    if (!segment) {
        stack_push(0);
        return;
    }
    if (with_drawing) copy_drawing_attributes(&segment->header, composite);
    segment->header.view = composite->view;
    segment->header.entity_use = composite->entity_use;
    if (subordinate) segment->header.subordinate = composite->subordinate;
    write_segment(segment);
}

// The 102 of the segments' pointers that are in the current frame.
void end_composite(const EntityHeader *header, int count) {
    writer().type_counts[102]++;
    begin_entity_header(102, header);
    start_parameters();
    add_integer(count);
    for (int i = 0; i < count; ++i) add_integer(stack_pop());
    end_entity();
    writer().depth--;
}

// Polyline of the POLYLINE_TO_UNIFORM conversion, written as a degree-1 B-spline.
void write_as_uniform(Polyline *polyline) {
    BSplineCurve *curve = polyline_to_bspline(polyline);
    if (!curve) {
        write_polyline(polyline);
        return;
    }
    write_quasi_uniform(curve, nullptr, nullptr);
    release_b_spline_curve(curve);
}
}  // namespace

// ---- shared ----

EntityHeader *curve_member_header(EntityRef *curve) { return &static_cast<ModelEntity *>(curve->member)->header; }

bool limit_parameter(const TrimmingValue *limit, double *t) {
    if (!limit) return false;
    for (int i = 0; i < 2; ++i)
        if (limit[i].kind == kind::TRIM_PARAMETER) {
            *t = limit[i].parameter;
            return true;
        }
    return false;
}

void write_pieces(int count, const EntityHeader *header, void (*write_piece)(void *pieces, int i), void *pieces) {
    if (count <= 0) {
        stack_push(0);
        return;
    }
    if (count == 1) {
        write_piece(pieces, 0);
        return;
    }
    writer().depth++;
    stack_open_frame();
    for (int i = 0; i < count; ++i) write_piece(pieces, i);
    end_composite(header, count);
}

// ---- the dispatchers ----

void write_curve(EntityRef *curve, TrimmingValue *start, TrimmingValue *end) {
    if (!curve || !curve->member || !writer_of(curve->kind)) {
        stack_push(0);
        return;
    }
    EntityHeader *member = curve_member_header(curve);
    const EntityHeader *from = &curve->header;
    if (member->transform >= 0) member->transform = from->transform;
    if (current_settings().FILS_DE_102 == 1) copy_drawing_attributes(member, from);
    member->view = from->view;
    member->entity_use = from->entity_use;
    member->subordinate = from->subordinate;
    if (curve->kind == kind::composite_curve) member->blank_status = from->blank_status;
    write_member(curve, start, end);
}

void write_curve_entity(EntityRef *ref, const CartesianTransformationOperator3d *) {
    write_member(ref, nullptr, nullptr);
}

void write_polyline_entity(EntityRef *ref, const CartesianTransformationOperator3d *) {
    Polyline *polyline = static_cast<Polyline *>(ref->member);
    if (current_settings().POLYLINE_TO_UNIFORM && polyline->point_count > 0 && polyline->points && polyline->points[0] &&
        polyline->points[0]->dimension == 3)
        write_as_uniform(polyline);
    else
        write_polyline(polyline);
}

void write_nested_curve(EntityRef *ref, const CartesianTransformationOperator3d *) {
    write_curve(static_cast<EntityRef *>(ref->member), nullptr, nullptr);
}

// ---- the writers ----

void write_polyline(Polyline *polyline) {
    const int n = polyline->point_count;
    if (n <= 0 || !polyline->points || !polyline->points[0]) {
        element_error(polyline->header.entity_number, 0, REASON_BAD_DATA);  // nothing to draw
        stack_push(0);
        return;
    }
    if (n == 1) {
        // A copious data of one point is refused by readers: it is the point.
        write_point_of(&polyline->header, polyline->points[0]);
        return;
    }
    const bool planar = polyline->points[0]->dimension == 2;
    writer().depth++;
    writer().type_counts[106]++;
    begin_entity_header(106, &polyline->header);
    writer().current.form = planar ? 11 : 12;
    start_parameters();
    char text[64];
    st_sprintf(text, "%d,%d", polyline->points[0]->dimension - 1, n);
    add_parameter(text);
    if (planar) {
        add_parameter("0.0");
        const bool reversed = writer().orientation != 1;
        for (int i = 0; i < n; ++i) {
            const CartesianPoint *p = polyline->points[reversed ? n - 1 - i : i];
            add_real(coordinate(p, 0));
            add_real(coordinate(p, 1));
        }
    } else {
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) add_real(coordinate(polyline->points[i], k));
    }
    end_entity();
    writer().depth--;
}

void write_ellipse(Ellipse *ellipse, TrimmingValue *start, TrimmingValue *end) {
    Conic c = {};
    c.form = 1;
    c.header = &ellipse->header;
    c.position = ellipse->position;
    c.a = ellipse->semi_axis_1;
    c.b = ellipse->semi_axis_2;
    c.c_sign = 1.0;
    c.at_parameter = ellipse_at;
    c.no_limit = ellipse_no_limit;
    write_conic(c, start, end);
}

void write_hyperbola(Hyperbola *hyperbola, TrimmingValue *start, TrimmingValue *end) {
    // x^2 / a^2 - y^2 / b^2 - 1 = 0 in the hyperbola's frame; a parameter t is the point
    // (a cosh t, b sinh t).
    Conic c = {};
    c.form = 2;
    c.header = &hyperbola->header;
    c.position = hyperbola->position;
    c.a = hyperbola->semi_axis;
    c.b = hyperbola->semi_imag_axis;
    c.c_sign = -1.0;
    c.at_parameter = hyperbola_at;
    c.no_limit = hyperbola_no_limit;
    write_conic(c, start, end);
}

void write_spline(ParametricSplineCurve *spline, TrimmingValue *start, TrimmingValue *end) {
    const int n = spline->segment_count;
    if (n <= 0 || !spline->segments) {
        stack_push(0);
        return;
    }
    // The 112 entity holds cubics: a segment of a higher degree goes through the B-spline form,
    // whichever segment it is.
    bool cubic = true;
    for (int i = 0; i < n; ++i)
        if (!spline->segments[i] || spline->segments[i]->coefficient_count > 4) cubic = false;
    if (current_settings().PARAMC_TO_BSPLINE || !cubic) {
        BSplineCurve *curve = new_b_spline_curve();
        if (curve && spline_to_piecewise_bezier(spline, 0, curve)) {
            write_piecewise_bezier(curve, start, end);
            release_b_spline_curve(curve);
            return;
        }
        release_b_spline_curve(curve);
        if (!cubic) {
            stack_push(0);
            return;
        }
    }
    writer().type_counts[112]++;
    begin_entity_header(112, &spline->header);
    start_parameters();
    add_integer(spline->spline_type);
    add_integer(spline->degree);
    add_integer(spline->dimension);
    add_integer(n);
    for (int i = 0; i < n; ++i) add_real(spline->segments[i]->start_parameter);
    add_real(spline->segments[n - 1]->end_parameter);
    for (int i = 0; i < n; ++i) {
        const SplineSegment *s = spline->segments[i];
        for (int axis = 0; axis < 3; ++axis)
            for (int k = 0; k < 4; ++k) {
                if (k < s->coefficient_count && s->coefficients[axis]) add_real(s->coefficients[axis][k]);
                else add_parameter("0.0");
            }
    }
    for (int k = 0; k < 12; ++k) add_parameter("0.0");
    end_entity();
}

void write_composite(CompositeCurve *composite) {
    const int n = composite->segment_count;
    if (n <= 0 || !composite->segments) {
        stack_push(0);  // a composite of nothing
        return;
    }
    Settings *s = settings_current();
    const EntityHeader *h = &composite->header;
    const bool with_drawing = h->hierarchy == 0 && s && s->FILS_DE_102 == 1;
    if (n == 1) {
        segment_alone(composite->segments[0], h, with_drawing, true);
        return;
    }
    if (s && s->SURF_TO_FIL) {
        // Each segment stands alone. The parent counts one pointer for the composite: the
        // segments' pointers are taken back and 0 stands for the composite.
        stack_open_frame();
        for (int i = 0; i < n; ++i) segment_alone(composite->segments[i], h, with_drawing, false);
        for (int i = 0; i < n; ++i) stack_pop();
        stack_push(0);
        return;
    }
    stack_open_frame();
    writer().depth++;
    if (h->hierarchy == 2 && s && s->FILS_DE_102 == 1) s->FILS_DE_102 = 0;  // for the rest of the run
    for (int i = 0; i < n; ++i) segment_alone(composite->segments[i], h, with_drawing, false);
    end_composite(h, n);
}

void write_composite_list(CompositeCurveList *list) {
    const int n = list->segment_count;
    if (n <= 0 || !list->segments) {
        stack_push(0);
        return;
    }
    stack_open_frame();
    writer().depth++;
    for (int i = 0; i < n; ++i) {
        CompositeCurveSegment *segment = list->segments[i];
        if (!segment) {
            stack_push(0);
            continue;
        }
        segment->header.view = list->header.view;
        write_segment(segment);
    }
    end_composite(&list->header, n);
}

void write_segment(CompositeCurveSegment *segment) {
    EntityRef *parent = segment->parent_curve;
    if (!parent) {
        stack_push(0);
        return;
    }
    if (current_settings().FILS_DE_102 == 1) copy_drawing_attributes(&parent->header, &segment->header);
    parent->header.view = segment->header.view;
    parent->header.subordinate = segment->header.subordinate;
    parent->header.entity_use = segment->header.entity_use;
    writer().orientation = segment->same_sense;
    write_curve(parent, nullptr, nullptr);
    writer().orientation = 1;
}

void write_trimmed_curve(TrimmedCurve *trimmed) {
    EntityRef *basis = trimmed->basis_curve;
    if (!basis) {
        stack_push(0);
        return;
    }
    basis->header.transform = trimmed->header.transform;
    basis->header.view = trimmed->header.view;
    basis->header.subordinate = trimmed->header.subordinate;
    if (current_settings().FILS_DE_102 == 1) copy_drawing_attributes(&basis->header, &trimmed->header);
    if (trimmed->sense_agreement == 1) write_curve(basis, trimmed->trim_1, trimmed->trim_2);
    else write_curve(basis, trimmed->trim_2, trimmed->trim_1);
}

void write_curve_replica(CurveReplica *replica) {
    EntityRef *parent = replica->parent_curve;
    if (!parent) {
        stack_push(0);
        return;
    }
    stack_open_frame();
    writer().depth++;
    write_transformation_select(replica->transformation);
    parent->header.transform = stack_pop();
    writer().depth--;
    if (parent->header.colour == 0) parent->header.colour = replica->header.colour;
    parent->header.view = replica->header.view;
    write_curve(parent, nullptr, nullptr);
}

void write_offset_curve(OffsetCurve3d *offset) {
    EntityRef *basis = offset->basis_curve;
    if (!basis) {
        stack_push(0);
        return;
    }
    if (current_settings().OFFSET_TO_CURVE) {
        // The curve offset in its plane stands for the offset curve; one that cannot be made
        // is written as the Offset Curve entity below.
        Polyline *made = nullptr;
        if (EntityRef *curve = offset_curve_to_curve(offset, &made)) {
            if (offset->header.view > 0) curve->header.view = offset->header.view;
            write_curve(curve, nullptr, nullptr);
            free_offset_curve(curve, made);
            return;
        }
    }
    stack_open_frame();
    writer().depth++;
    if (offset->header.view > 0) basis->header.view = offset->header.view;
    write_curve(basis, nullptr, nullptr);
    writer().type_counts[130]++;
    begin_entity_header(130, &offset->header);
    start_parameters();
    add_integer(stack_pop());
    add_parameter("1");
    add_parameter("0");
    add_parameter("0");
    add_parameter("0");
    add_real(offset->distance);
    add_parameter("0");
    add_real(offset->distance);
    add_parameter("0");
    for (int k = 0; k < 3; ++k) add_real(offset->ref_direction ? offset->ref_direction->ratios[k] : 0.0);
    add_parameter("0");
    add_parameter("1");
    end_entity();
    writer().depth--;
}
