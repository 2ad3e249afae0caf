// The start and end points of curve entities, one rule per member kind.
#include "geometry/curve_ends.h"

#include "geometry/curve_eval.h"
#include "geometry/frame.h"
#include "geometry/kinds.h"
#include "geometry/vector.h"

namespace {

// Only the three coordinates are written; the header and dimension of the target stay as they
// were. A null source leaves the target untouched, so callers can pass on the result of
// end_of_list without testing it.
void copy_point(const CartesianPoint *from, CartesianPoint *to) {
    if (from == nullptr) return;
    for (int i = 0; i < 3; ++i) to->coordinates[i] = from->coordinates[i];
}

// The first or last entry of a point list, or null.
const CartesianPoint *end_of_list(CartesianPoint *const *points, int count, CurveEnd end) {
    if (points == nullptr || count < 1) return nullptr;
    // With four points, CURVE_START picks index 0 and the other end index 3; a list of one point
    // gives that point for both ends.
    return points[end == CURVE_START ? 0 : count - 1];
}

// Declared ahead because segment_point and offset_point call it while it in turn dispatches to the
// rules of the member kinds.
void point_at(const EntityRef *curve, CurveEnd end, CartesianPoint *out);

// A segment's parent curve, recursively.
void segment_point(CompositeCurveSegment *const *segments, int count, CurveEnd end, CartesianPoint *out) {
    // An empty or absent segment list leaves the output point as the caller set it up.
    if (segments == nullptr || count < 1) return;
    const CompositeCurveSegment *s = segments[end == CURVE_START ? 0 : count - 1];
    if (s != nullptr) point_at(s->parent_curve, end, out);
}

// Each trim holds two entries, which may be a point, a parameter or both. A stored point wins
// wherever it stands in the pair, since it needs no evaluation; a parameter is used only if
// neither entry holds a usable point. With neither, the output is left alone.
void trimmed_point(const TrimmedCurve *c, CurveEnd end, CartesianPoint *out) {
    const TrimmingValue *trim = end == CURVE_START ? c->trim_1 : c->trim_2;
    for (int i = 0; i < 2; ++i)
        if (trim[i].kind == kind::cartesian_point && trim[i].point != nullptr) {
            copy_point(trim[i].point, out);
            return;
        }
    for (int i = 0; i < 2; ++i)
        if (trim[i].kind == kind::TRIM_PARAMETER) {
            // The stored parameter goes unchanged to the basis curve, not to the trimmed curve.
            evaluate_curve(c->basis_curve, trim[i].parameter, out);
            return;
        }
}

// The start is evaluated on the first segment at the curve's start parameter, the end on the last
// segment at its end parameter.
void spline_point(const ParametricSplineCurve *c, CurveEnd end, CartesianPoint *out) {
    if (c->segments == nullptr || c->segment_count < 1) return;
    if (end == CURVE_START)
        evaluate_spline_segment(c->segments[0], c->start_parameter, out);
    else
        evaluate_spline_segment(c->segments[c->segment_count - 1], c->end_parameter, out);
}

// Finds the end of the basis curve first, then shifts it in place along the reference direction,
// so the order of the two steps matters. Without a direction the basis point is the result.
void offset_point(const OffsetCurve3d *c, CurveEnd end, CartesianPoint *out) {
    point_at(c->basis_curve, end, out);
    if (c->ref_direction == nullptr) return;
    double length = vector_norm(c->ref_direction, 3);
    // A null ref direction gives no way to move: the basis point stands.
    if (length <= 1e-8) return;
    // Dividing by the length lets the ratios be of any size: with distance 6 and ratios (0, 0, 2)
    // the step is 3, and z moves by 3 * 2 = 6. A negative distance moves against the direction.
    double step = c->distance / length;
    for (int i = 0; i < 3; ++i) out->coordinates[i] += step * c->ref_direction->ratios[i];
}

// Nested curves are resolved through here: the rule found for the kind may call back with a parent
// or basis curve until one yields a point.
void point_at(const EntityRef *curve, CurveEnd end, CartesianPoint *out) {
    if (curve == nullptr || curve->member == nullptr) return;
    // A pcurve follows its surface and yields nothing, as do the kinds without a rule.
    if (MemberEndPoint point = kind_end_point(curve->kind)) point(curve->member, end, out);
}

// Prepares the header and dimension but does not write the coordinates, so a curve that yields no
// point leaves there whatever the caller had stored.
void begin_point(CartesianPoint *out) {
    init_entity_header(&out->header);
    out->dimension = 3;
}

// The kind test must come before the cast, as the member is untyped and only the kind tells its
// layout.
const Polyline *styled_polyline(const StyledItem *item) {
    if (item == nullptr || item->item == nullptr || item->item->kind != kind::polyline) return nullptr;
    return static_cast<const Polyline *>(item->item->member);
}

}  // namespace

void curve_start_point(const EntityRef *curve, CartesianPoint *out) {
    if (out == nullptr) return;
    begin_point(out);
    point_at(curve, CURVE_START, out);
}

void curve_end_point(const EntityRef *curve, CartesianPoint *out) {
    if (out == nullptr) return;
    begin_point(out);
    point_at(curve, CURVE_END, out);
}

// Unlike curve_start_point, this does not reset the header or dimension; when the item is not a
// polyline with points, the output is wholly unchanged.
void polyline_first_point(const StyledItem *item, CartesianPoint *out) {
    const Polyline *p = styled_polyline(item);
    if (p == nullptr || out == nullptr || p->points == nullptr || p->point_count < 1) return;
    copy_point(p->points[0], out);
}

void polyline_last_point(const StyledItem *item, CartesianPoint *out) {
    const Polyline *p = styled_polyline(item);
    // At least two points are required here, so a polyline of one point gives a first point but no
    // last one, whereas polyline_end_point returns that point for both ends.
    if (p == nullptr || out == nullptr || p->points == nullptr || p->point_count < 2) return;
    copy_point(p->points[p->point_count - 1], out);
}

void line_end_point(const Line *line, CurveEnd end, CartesianPoint *out) {
    copy_point(end == CURVE_START ? line->start_point : line->end_point, out);
}

void polyline_end_point(const Polyline *polyline, CurveEnd end, CartesianPoint *out) {
    copy_point(end_of_list(polyline->points, polyline->point_count, end), out);
}

void plain_bspline_end_point(const BSplineCurve *curve, CurveEnd end, CartesianPoint *out) {
    copy_point(end_of_list(curve->common.control_points, curve->common.control_point_count, end), out);
}

// The knots are not consulted: the outer control points stand for the ends, which matches the
// curve when its end knots are clamped (multiplicity degree + 1).
void bspline_with_knots_end_point(const BSplineCurveWithKnots *curve, CurveEnd end, CartesianPoint *out) {
    copy_point(end_of_list(curve->common.control_points, curve->common.control_point_count, end), out);
}

// Weights can be ignored because at a clamped end only one control point counts and its weight
// cancels: with weight 2, 2P / 2 = P.
void rational_bspline_end_point(const RationalBSplineCurve *curve, CurveEnd end, CartesianPoint *out) {
    copy_point(end_of_list(curve->common.control_points, curve->common.control_point_count, end), out);
}

void rational_bspline_with_knots_end_point(const RationalBSplineCurveWithKnots *curve, CurveEnd end,
                                           CartesianPoint *out) {
    copy_point(end_of_list(curve->common.control_points, curve->common.control_point_count, end), out);
}

void bspline_select_end_point(const BSplineCurveSelect *curve, CurveEnd end, CartesianPoint *out) {
    copy_point(end_of_list(curve->control_points, curve->control_point_count, end), out);
}

void trimmed_curve_end_point(const TrimmedCurve *curve, CurveEnd end, CartesianPoint *out) {
    trimmed_point(curve, end, out);
}

void curve_replica_end_point(const CurveReplica *replica, CurveEnd end, CartesianPoint *out) {
    point_at(replica->parent_curve, end, out);
    // The parent's end must be in the output before this call, because the transformation is
    // applied to that point in place.
    transform_point(replica->transformation, out);
}

void parametric_spline_end_point(const ParametricSplineCurve *curve, CurveEnd end, CartesianPoint *out) {
    spline_point(curve, end, out);
}

void composite_curve_end_point(const CompositeCurve *curve, CurveEnd end, CartesianPoint *out) {
    segment_point(curve->segments, curve->segment_count, end, out);
}

void composite_curve_list_end_point(const CompositeCurveList *curve, CurveEnd end, CartesianPoint *out) {
    segment_point(curve->segments, curve->segment_count, end, out);
}

void composite_curve_on_surface_end_point(const CompositeCurveList *curve, CurveEnd end, CartesianPoint *out) {
    // The tag decides where the segments are: in the separate boundary record, which may be null
    // and then yields nothing, or in the list itself.
    if (curve->tag == kind::boundary_curve) {
        if (curve->boundary) segment_point(curve->boundary->segments, curve->boundary->segment_count, end, out);
    } else {
        segment_point(curve->segments, curve->segment_count, end, out);
    }
}

void boundary_curve_end_point(const BoundaryCurve *curve, CurveEnd end, CartesianPoint *out) {
    segment_point(curve->segments, curve->segment_count, end, out);
}

void composite_curve_segment_end_point(const CompositeCurveSegment *segment, CurveEnd end, CartesianPoint *out) {
    point_at(segment->parent_curve, end, out);
}

void offset_curve_3d_end_point(const OffsetCurve3d *curve, CurveEnd end, CartesianPoint *out) {
    offset_point(curve, end, out);
}

void surface_curve_end_point(const SurfaceCurve *curve, CurveEnd end, CartesianPoint *out) {
    // For these two subtypes the 3D curve is read from the member record, seen through the
    // IntersectionCurve layout in both cases; if the member is null, the surface curve's own 3D
    // curve is used.
    bool subtype = curve->subtype_kind == kind::intersection_curve || curve->subtype_kind == kind::seam_curve;
    if (subtype && curve->member != nullptr)
        point_at(static_cast<const IntersectionCurve *>(curve->member)->curve_3d, end, out);
    else
        point_at(curve->curve_3d, end, out);
}

void intersection_curve_end_point(const IntersectionCurve *curve, CurveEnd end, CartesianPoint *out) {
    point_at(curve->curve_3d, end, out);
}
