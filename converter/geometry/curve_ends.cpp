// The start and end points of curve entities, one rule per member kind.
#include "geometry/curve_ends.h"

#include "geometry/curve_eval.h"
#include "geometry/frame.h"
#include "geometry/vector.h"

namespace {

enum End { START = 0, END = 1 };

void copy_point(const CartesianPoint *from, CartesianPoint *to) {
    if (from == nullptr) return;
    for (int i = 0; i < 3; ++i) to->coordinates[i] = from->coordinates[i];
}

// The first or last entry of a point list, or null.
const CartesianPoint *end_of_list(CartesianPoint *const *points, int count, End end) {
    if (points == nullptr || count < 1) return nullptr;
    return points[end == START ? 0 : count - 1];
}

void point_at(const EntityRef *curve, End end, CartesianPoint *out);

// A segment's parent curve, recursively.
void segment_point(CompositeCurveSegment *const *segments, int count, End end, CartesianPoint *out) {
    if (segments == nullptr || count < 1) return;
    const CompositeCurveSegment *s = segments[end == START ? 0 : count - 1];
    if (s != nullptr) point_at(s->parent_curve, end, out);
}

void trimmed_point(const TrimmedCurve *c, End end, CartesianPoint *out) {
    const TrimmingValue *trim = end == START ? c->trim_1 : c->trim_2;
    for (int i = 0; i < 2; ++i)
        if (trim[i].kind == kind::cartesian_point && trim[i].point != nullptr) {
            copy_point(trim[i].point, out);
            return;
        }
    for (int i = 0; i < 2; ++i)
        if (trim[i].kind == kind::TRIM_PARAMETER) {
            evaluate_curve(c->basis_curve, trim[i].parameter, out);
            return;
        }
}

void spline_point(const ParametricSplineCurve *c, End end, CartesianPoint *out) {
    if (c->segments == nullptr || c->segment_count < 1) return;
    if (end == START)
        evaluate_spline_segment(c->segments[0], c->start_parameter, out);
    else
        evaluate_spline_segment(c->segments[c->segment_count - 1], c->end_parameter, out);
}

void offset_point(const OffsetCurve3d *c, End end, CartesianPoint *out) {
    point_at(c->basis_curve, end, out);
    if (c->ref_direction == nullptr) return;
    double length = vector_norm(c->ref_direction, 3);
    // A null ref direction gives no way to move: the basis point stands.
    if (length <= 1e-8) return;
    double step = c->distance / length;
    for (int i = 0; i < 3; ++i) out->coordinates[i] += step * c->ref_direction->ratios[i];
}

void point_at(const EntityRef *curve, End end, CartesianPoint *out) {
    if (curve == nullptr || curve->member == nullptr) return;
    const void *m = curve->member;
    switch (curve->kind) {
    case kind::line: {
        auto *l = static_cast<const Line *>(m);
        copy_point(end == START ? l->start_point : l->end_point, out);
        break;
    }
    case kind::polyline: {
        auto *p = static_cast<const Polyline *>(m);
        copy_point(end_of_list(p->points, p->point_count, end), out);
        break;
    }
    case kind::quasi_uniform_curve:
    case kind::piecewise_bezier_curve:
    case kind::bezier_curve:
    case kind::b_spline_curve_with_knots:
    case kind::rational_b_spline_curve:
    case kind::rational_b_spline_curve_with_knots: {
        const BSplineCurveCommon *c = bspline_common(curve->kind, m);
        copy_point(end_of_list(c->control_points, c->control_point_count, end), out);
        break;
    }
    case kind::b_spline_curve: {
        auto *c = static_cast<const BSplineCurveSelect *>(m);
        copy_point(end_of_list(c->control_points, c->control_point_count, end), out);
        break;
    }
    case kind::trimmed_curve:
        trimmed_point(static_cast<const TrimmedCurve *>(m), end, out);
        break;
    case kind::curve_replica: {
        auto *r = static_cast<const CurveReplica *>(m);
        point_at(r->parent_curve, end, out);
        transform_point(r->transformation, out);
        break;
    }
    case kind::parametric_spline_curve:
        spline_point(static_cast<const ParametricSplineCurve *>(m), end, out);
        break;
    case kind::composite_curve: {
        auto *c = static_cast<const CompositeCurve *>(m);
        segment_point(c->segments, c->segment_count, end, out);
        break;
    }
    case kind::composite_curve_list:
    case kind::composite_curve_on_surface: {
        auto *c = static_cast<const CompositeCurveList *>(m);
        if (curve->kind == kind::composite_curve_on_surface && c->tag == kind::boundary_curve) {
            if (c->boundary) segment_point(c->boundary->segments, c->boundary->segment_count, end, out);
        } else {
            segment_point(c->segments, c->segment_count, end, out);
        }
        break;
    }
    case kind::boundary_curve: {
        auto *c = static_cast<const BoundaryCurve *>(m);
        segment_point(c->segments, c->segment_count, end, out);
        break;
    }
    case kind::composite_curve_segment:
        point_at(static_cast<const CompositeCurveSegment *>(m)->parent_curve, end, out);
        break;
    case kind::offset_curve_3d:
        offset_point(static_cast<const OffsetCurve3d *>(m), end, out);
        break;
    case kind::surface_curve: {
        auto *c = static_cast<const SurfaceCurve *>(m);
        bool subtype = c->subtype_kind == kind::intersection_curve || c->subtype_kind == kind::seam_curve;
        if (subtype && c->member != nullptr)
            point_at(static_cast<const IntersectionCurve *>(c->member)->curve_3d, end, out);
        else
            point_at(c->curve_3d, end, out);
        break;
    }
    case kind::intersection_curve:
    case kind::seam_curve:
        point_at(static_cast<const IntersectionCurve *>(m)->curve_3d, end, out);
        break;
    default:  // a pcurve follows its surface and yields nothing, as do the other kinds
        break;
    }
}

void begin_point(CartesianPoint *out) {
    init_entity_header(&out->header);
    out->dimension = 3;
}

const Polyline *styled_polyline(const StyledItem *item) {
    if (item == nullptr || item->item == nullptr || item->item->kind != kind::polyline) return nullptr;
    return static_cast<const Polyline *>(item->item->member);
}

}  // namespace

void curve_start_point(const EntityRef *curve, CartesianPoint *out) {
    if (out == nullptr) return;
    begin_point(out);
    point_at(curve, START, out);
}

void curve_end_point(const EntityRef *curve, CartesianPoint *out) {
    if (out == nullptr) return;
    begin_point(out);
    point_at(curve, END, out);
}

void polyline_first_point(const StyledItem *item, CartesianPoint *out) {
    const Polyline *p = styled_polyline(item);
    if (p == nullptr || out == nullptr || p->points == nullptr || p->point_count < 1) return;
    copy_point(p->points[0], out);
}

void polyline_last_point(const StyledItem *item, CartesianPoint *out) {
    const Polyline *p = styled_polyline(item);
    if (p == nullptr || out == nullptr || p->points == nullptr || p->point_count < 2) return;
    copy_point(p->points[p->point_count - 1], out);
}
