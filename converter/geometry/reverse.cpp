// Reversing curves in place, and the orientation and clean-up of composite curve segments.
#include "geometry/reverse.h"

#include "geometry/curve_ends.h"
#include "geometry/kinds.h"
#include "support/pool.h"

#include <cmath>

namespace {

// Swaps from both ends towards the middle, so the middle item of an odd count stays put and a
// count below 2 changes nothing. For arrays of pointers only the pointers trade places, not the
// records behind them.
template <class T>
void reverse_array(T *items, int count) {
    if (items == nullptr) return;
    for (int i = 0, j = count - 1; i < j; ++i, --j) {
        T t = items[i];
        items[i] = items[j];
        items[j] = t;
    }
}

void reverse_common(BSplineCurveCommon &c) { reverse_array(c.control_points, c.control_point_count); }

// Multiplicities are reversed along with the knots so that each stays paired with its own: knots
// 0, 1, 5 with multiplicities 4, 1, 3 become 0, 4, 5 with 3, 1, 4.
void reverse_knots(int *multiplicities, double *knots, int knot_count) {
    if (knots == nullptr || knot_count < 1) return;
    // Read before the swap, which moves this value to index 0.
    double last = knots[knot_count - 1];
    reverse_array(multiplicities, knot_count);
    reverse_array(knots, knot_count);
    // After the swap rising knots run downwards; the subtraction makes them rise again, starting
    // at 0.
    for (int i = 0; i < knot_count; ++i) knots[i] = last - knots[i];
}

void reverse_segment(CompositeCurveSegment *segment) {
    if (segment != nullptr) reverse_curve(segment->parent_curve);
}

// x and y of a segment's ends.
struct Ends {
    double start[2], end[2];
};

// Both points start at zero, so a coordinate the end-point calls leave unwritten reads as 0.
Ends segment_ends(const CompositeCurveSegment *segment) {
    CartesianPoint p = {}, q = {};
    const EntityRef *parent = segment ? segment->parent_curve : nullptr;
    curve_start_point(parent, &p);
    curve_end_point(parent, &q);
    return Ends{{p.coordinates[0], p.coordinates[1]}, {q.coordinates[0], q.coordinates[1]}};
}

bool touch(const double *a, const double *b) {
    return std::fabs(a[0] - b[0]) < 0.001 && std::fabs(a[1] - b[1]) < 0.001;
}

double manhattan(const double *a, const double *b) { return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]); }

}  // namespace

void reverse_plain_bspline(BSplineCurve *curve) {
    if (curve) reverse_common(curve->common);
}

void reverse_bspline_with_knots(BSplineCurveWithKnots *curve) {
    if (curve == nullptr) return;
    reverse_common(curve->common);
    reverse_knots(curve->knot_multiplicities, curve->knots, curve->knot_count);
}

void reverse_rational_bspline(RationalBSplineCurve *curve) {
    if (curve == nullptr) return;
    reverse_common(curve->common);
    // Weights pair with control points by index, so they must be reversed over the same count.
    reverse_array(curve->weights, curve->common.control_point_count);
}

void reverse_rational_bspline_with_knots(RationalBSplineCurveWithKnots *curve) {
    if (curve == nullptr) return;
    reverse_common(curve->common);
    reverse_array(curve->weights, curve->common.control_point_count);
    reverse_knots(curve->knot_multiplicities, curve->knots, curve->knot_count);
}

// Only the two pointers are swapped, the points keep their coordinates. The direction is negated
// to agree with the new order, and its magnitude stays.
void reverse_line(Line *l) {
    CartesianPoint *start = l->start_point;
    l->start_point = l->end_point;
    l->end_point = start;
    if (l->direction && l->direction->orientation)
        for (double &r : l->direction->orientation->ratios) r = -r;
}

void reverse_polyline(Polyline *p) { reverse_array(p->points, p->point_count); }

void reverse_trimmed_curve(TrimmedCurve *c) { reverse_curve(c->basis_curve); }

void reverse_curve_replica(CurveReplica *r) { reverse_curve(r->parent_curve); }

void reverse_offset_curve_3d(OffsetCurve3d *c) { reverse_curve(c->basis_curve); }

// Both steps are needed: segments A to B and B to C become C to B and B to A, which still join end
// to start.
void reverse_composite_curve(CompositeCurve *c) {
    if (c->segments == nullptr || c->segment_count < 1) return;
    if (c->segment_count >= 2) reverse_array(c->segments, c->segment_count);
    for (int i = 0; i < c->segment_count; ++i) reverse_segment(c->segments[i]);
}

void reverse_composite_curve_segment(CompositeCurveSegment *segment) { reverse_segment(segment); }

void reverse_curve(EntityRef *curve) {
    // The functions behind kind_reverse use their record unchecked in places, so a null member has
    // to stop here.
    if (curve == nullptr || curve->member == nullptr) return;
    if (MemberReverse reverse = kind_reverse(curve->kind)) reverse(curve->member);
}

// Works greedily: it picks a direction for the first segment, then turns each later one whose end
// lies nearer to the previous end than its start does. The order of the segments is not changed.
void chain_composite_segments(CompositeCurve *curve) {
    if (curve == nullptr || curve->segments == nullptr || curve->segment_count < 2) return;
    CompositeCurveSegment **s = curve->segments;
    int n = curve->segment_count;
    Ends first = segment_ends(s[0]), second = segment_ends(s[1]), last = segment_ends(s[n - 1]);
    // With two segments, `last` is also the second one, so a first segment that already fits can
    // be turned here: (0,0)-(5,0) before (5,0)-(9,0) becomes (5,0)-(0,0). The second then stays,
    // and the closing check finds distance 5 against 0 and turns the first back.
    if (touch(first.end, last.start) || touch(first.end, last.end) || touch(first.start, second.start) ||
        touch(first.start, second.end))
        reverse_segment(s[0]);
    Ends previous = segment_ends(s[0]);
    for (int i = 1; i < n; ++i) {
        Ends current = segment_ends(s[i]);
        // No tolerance applies, so segments with a gap are oriented too; equal distances leave the
        // segment as it is.
        if (manhattan(current.end, previous.end) < manhattan(current.start, previous.end)) {
            reverse_segment(s[i]);
            // The reversal swapped the ends, and the next segment is measured against the new one.
            current = segment_ends(s[i]);
        }
        previous = current;
    }
    // Read again because the steps above may have turned either segment.
    first = segment_ends(s[0]);
    second = segment_ends(s[1]);
    if (manhattan(first.end, second.start) > manhattan(first.start, second.start)) reverse_segment(s[0]);
}

void drop_empty_segments(CompositeCurve *curve) {
    if (curve == nullptr || curve->segments == nullptr || curve->segment_count < 1) return;
    CompositeCurveSegment **s = curve->segments;
    int kept = 0;
    // One pass: each parent curve moves down to the next free segment record.
    for (int i = 0; i < curve->segment_count; ++i) {
        EntityRef *parent = s[i] ? s[i]->parent_curve : nullptr;
        if (parent == nullptr) continue;
        // When nothing has been dropped yet, source and target are the same record, and the move
        // below would null its own parent curve.
        if (kept != i) {
            if (s[kept] == nullptr) {  // no record there to receive it: move the record itself
                s[kept] = s[i];
                s[i] = nullptr;
            } else {
                // Parents A, null, C, D end as A, C, D: C moves into the second record, D into the
                // third, and the fourth is left empty for the loop below.
                s[kept]->parent_curve = parent;
                s[i]->parent_curve = nullptr;  // one owner per parent curve
            }
        }
        ++kept;
    }
    // The records past the new count hold nothing now, and the release walks only the
    // count: free them here rather than leave them to the end of the run.
    for (int i = kept; i < curve->segment_count; ++i)
        if (s[i] != nullptr && s[i]->parent_curve == nullptr && s[i]->header.use_count == 0) {
            pool_free(s[i]);
            s[i] = nullptr;
        }
    // Lowered last, since the loop above still needs the old count to reach the emptied slots.
    curve->segment_count = kept;
}
