// The curve paths through the curve and surface library: records to library curves and
// back, clamping to the parametric domain and cubic Bezier pieces.
#include "geometry/cagd_curves.h"

#include "geometry/convert_curves.h"
#include "support/files.h"
#include "support/format.h"
#include "support/pool.h"

namespace {

// The size limit of the cubic Bezier split: polynomial pieces larger than this are halved.
constexpr double BEZIER_SIZE_LIMIT = 100.0;

// Names the refused routine in the error log with the library's own last message, or a fixed text
// when that message is null or empty, so the entry never lacks a reason.
void log_refusal(const char *routine) {
    const char *why = cagd_last_error();
    st_fprintf(error_log(), "> %s : %s\n", routine, why && *why ? why : "refus de la bibliotheque");
}

// New points from the library's coordinate arrays; null on exhaustion (nothing kept).
CartesianPoint **points_from(const CagdCurve *c) {
    // The library keeps one array per axis and the records one object per point, so the copy below
    // swaps the indices. Coordinates are taken as they stand, with no division by the weight;
    // to_irit_curve does the same the other way.
    CartesianPoint **points = geometry_array<CartesianPoint *>(c->length);
    if (points == nullptr) return nullptr;
    for (int i = 0; i < c->length; ++i) {
        points[i] = new_cartesian_point();
        if (points[i] == nullptr) {
            // Only the points before i exist at this stage, so exactly those are released before
            // the array itself.
            for (int j = 0; j < i; ++j) release_cartesian_point(points[j]);
            pool_free(points);
            return nullptr;
        }
        for (int k = 0; k < 3; ++k) points[i]->coordinates[k] = c->coords[k][i];
    }
    return points;
}

// Frees the member alone and leaves the reference's kind and pointer stale, so the caller must
// overwrite both at once. A kind other than the two spline kinds is left untouched.
void release_member(EntityRef *curve) {
    if (curve->kind == kind::b_spline_curve_with_knots)
        release_b_spline_curve_with_knots(static_cast<BSplineCurveWithKnots *>(curve->member));
    else if (curve->kind == kind::rational_b_spline_curve_with_knots)
        release_rational_b_spline_curve_with_knots(static_cast<RationalBSplineCurveWithKnots *>(curve->member));
}

}  // namespace

// Builds a library curve that the caller must free, or returns null. Each distinct knot is written
// out as often as its multiplicity says, because the library takes a flat knot vector.
CagdCurve *to_irit_curve(const RationalBSplineCurveWithKnots *curve) {
    if (curve == nullptr || curve->common.control_points == nullptr || curve->knots == nullptr ||
        curve->knot_multiplicities == nullptr)
        return nullptr;
    int n = curve->common.control_point_count, order = curve->common.degree + 1;
    long long expanded = 0;
    for (int j = 0; j < curve->knot_count; ++j) {
        if (curve->knot_multiplicities[j] < 0) return nullptr;
        expanded += curve->knot_multiplicities[j];
    }
    // The expanded knots must number points plus order, or the copy below would not match the
    // library's knot array. A cubic with 4 points and multiplicities 4 and 4 passes, since 8 = 4 +
    // 4. The sum is kept in a long long so that large multiplicities cannot overflow it.
    if (n < 1 || order < 1 || expanded != static_cast<long long>(n) + order) {
        st_fprintf(error_log(), "> to_irit_curve : noeuds incoherents (%d points, degre %d)\n", n, order - 1);
        return nullptr;
    }
    // Checked before the library curve is made, so this return has nothing to free.
    for (int i = 0; i < n; ++i)
        if (curve->common.control_points[i] == nullptr) return nullptr;
    CagdCurve *c = cagd_new_bspline_curve(n, order, CAGD_POINT_P3);
    if (c == nullptr) {
        log_refusal("to_irit_curve");
        return nullptr;
    }
    int k = 0;
    for (int j = 0; j < curve->knot_count; ++j)
        for (int r = 0; r < curve->knot_multiplicities[j]; ++r) c->knots[k++] = curve->knots[j];
    for (int i = 0; i < n; ++i) {
        // A record without weights is treated as polynomial, with every weight 1.
        c->weights[i] = curve->weights ? curve->weights[i] : 1.0;
        for (int d = 0; d < 3; ++d) c->coords[d][i] = curve->common.control_points[i]->coordinates[d];
    }
    return c;
}

// Returns 1 with `out` owning new arrays, or 0 with `out` unchanged. Pointers already in `out` are
// overwritten without release, so pass a new record; the header is left to the caller.
int from_irit_curve(const CagdCurve *source, RationalBSplineCurveWithKnots *out) {
    if (source == nullptr || out == nullptr || source->length < 1 || source->order < 1) return 0;
    int n = source->length, total = source->length + source->order;
    // A first pass counts the runs of equal knots to size the arrays. The knots 0 0 0 0 0.5 1 1 1
    // 1 give 3 runs, stored below as 0, 0.5, 1 with multiplicities 4, 1, 4. Both passes must use
    // the same exact comparison, or j could run past the arrays.
    int distinct = 1;
    for (int i = 1; i < total; ++i)
        if (source->knots[i] != source->knots[i - 1]) ++distinct;
    CartesianPoint **points = points_from(source);
    double *knots = geometry_array<double>(distinct);
    int *multiplicities = geometry_array<int>(distinct);
    double *weights = geometry_array<double>(n);
    if (points == nullptr || knots == nullptr || multiplicities == nullptr || weights == nullptr) {
        if (points)
            for (int i = 0; i < n; ++i) release_cartesian_point(points[i]);
        pool_free(points);
        pool_free(knots);
        pool_free(multiplicities);
        pool_free(weights);
        return 0;
    }
    int j = -1;
    for (int i = 0; i < total; ++i) {
        // A knot starts a new group when it differs in any way from the previous one.
        if (i == 0 || source->knots[i] != source->knots[i - 1]) {
            knots[++j] = source->knots[i];
            multiplicities[j] = 0;
        }
        ++multiplicities[j];
    }
    for (int i = 0; i < n; ++i) weights[i] = source->weights[i];
    // Nothing is stored in the record until every allocation has succeeded.
    out->common.degree = source->order - 1;
    out->common.control_point_count = n;
    out->common.control_points = points;
    out->knot_count = distinct;
    out->knots = knots;
    out->knot_multiplicities = multiplicities;
    out->weights = weights;
    return 1;
}

// Copies only the degree and the points, not the knots or weights, which suits the polynomial
// Bezier pieces it is used for. On 0 `out` is unchanged.
int from_irit_curve_plain(const CagdCurve *source, BSplineCurve *out) {
    if (source == nullptr || out == nullptr || source->length < 1 || source->order < 1) return 0;
    CartesianPoint **points = points_from(source);
    if (points == nullptr) return 0;
    out->common.degree = source->order - 1;
    out->common.control_point_count = source->length;
    out->common.control_points = points;
    return 1;
}

int irit_list_length(const CagdCurve *list) {
    int n = 0;
    for (; list != nullptr; list = list->next) ++n;
    return n;
}

// Judges by the multiplicity of the first knot: a cubic counts as clamped when it is 4, and any
// other value gives 1. Other kinds of curve, and records without knots, give 0.
int curve_is_unclamped(const EntityRef *curve) {
    if (curve == nullptr || curve->member == nullptr) return 0;
    const int *multiplicities = nullptr;
    int count = 0, degree = 0;
    if (curve->kind == kind::b_spline_curve_with_knots) {
        auto *c = static_cast<const BSplineCurveWithKnots *>(curve->member);
        multiplicities = c->knot_multiplicities;
        count = c->knot_count;
        degree = c->common.degree;
    } else if (curve->kind == kind::rational_b_spline_curve_with_knots) {
        auto *c = static_cast<const RationalBSplineCurveWithKnots *>(curve->member);
        multiplicities = c->knot_multiplicities;
        count = c->knot_count;
        degree = c->common.degree;
    } else {
        return 0;
    }
    return multiplicities != nullptr && count > 0 && multiplicities[0] != degree + 1 ? 1 : 0;
}

// Replaces the curve's member in place and returns 0, or returns -1 with the curve as it was. The
// kind may change to a polyline, so callers must read it again afterwards.
int clamp_curve_with_irit(EntityRef *curve) {
    if (curve == nullptr || curve->member == nullptr ||
        (curve->kind != kind::b_spline_curve_with_knots && curve->kind != kind::rational_b_spline_curve_with_knots))
        return -1;
    // The value 0 marks a rational form made for this call, which must be released here; otherwise
    // it is not ours to free.
    int ownership = -1;
    RationalBSplineCurveWithKnots *rational = to_rational_bspline(curve, &ownership);
    if (rational == nullptr) return -1;
    CagdCurve *library = to_irit_curve(rational);
    if (library == nullptr) {
        if (ownership == 0) release_rational_b_spline_curve_with_knots(rational);
        return -1;
    }
    // The parametric domain of the curve: where its basis functions add up to one.
    double t_min = library->knots[library->order - 1], t_max = library->knots[library->length];
    // With order 4, 6 points and the knots 0 to 9, the domain runs from knots[3] = 3 to knots[6] =
    // 6.
    CagdCurve *region = cagd_curve_region(library, t_min, t_max);
    // This points into the old member, so the header has to be copied before release_member runs.
    const EntityHeader *header = &static_cast<const ModelEntity *>(curve->member)->header;
    int new_kind = kind::rational_b_spline_curve_with_knots;
    void *member = nullptr;
    if (region != nullptr) {
        RationalBSplineCurveWithKnots *clamped = new_rational_b_spline_curve_with_knots();
        if (clamped && from_irit_curve(region, clamped)) {
            copy_entity_header(&clamped->header, header);
            member = clamped;
        } else {
            // Freeing the record alone is enough, because from_irit_curve attaches nothing to it
            // when it fails.
            pool_free(clamped);
        }
    } else {
        log_refusal("clamp_curve_with_irit");
        // What the library cannot cut is written as points of the curve over the same domain.
        Polyline *polyline = new_polyline();
        // A temporary reference on the stack that only borrows `rational`; it is never released
        // itself.
        EntityRef sampled = {};
        sampled.kind = kind::rational_b_spline_curve_with_knots;
        sampled.member = rational;
        if (polyline && sample_curve_polyline(&sampled, t_min, t_max, polyline)) {
            copy_entity_header(&polyline->header, header);
            new_kind = kind::polyline;
            member = polyline;
        } else {
            pool_free(polyline);
        }
    }
    cagd_free_curve(region);
    cagd_free_curve(library);
    // Has to wait until here, since the sampling above still reads `rational`.
    if (ownership == 0) release_rational_b_spline_curve_with_knots(rational);
    if (member == nullptr) return -1;  // the pool is exhausted: the curve stays as it was
    // The old member goes only once its replacement is complete.
    release_member(curve);
    curve->kind = new_kind;
    curve->member = member;
    return 0;
}

// All or nothing: returns the number of pieces, with the array and its curves handed to the
// caller, or 0 with `*pieces` null.
int cubic_bezier_pieces(const RationalBSplineCurveWithKnots *curve, BSplineCurve ***pieces) {
    *pieces = nullptr;
    CagdCurve *library = to_irit_curve(curve);
    if (library == nullptr) return 0;
    CagdCurve *list = cagd_curve_to_cubic_beziers(library, BEZIER_SIZE_LIMIT);
    cagd_free_curve(library);
    if (list == nullptr) {
        log_refusal("cubic_bezier_pieces");
        return 0;
    }
    int count = irit_list_length(list);
    BSplineCurve **out = geometry_array<BSplineCurve *>(count);
    int made = 0;
    // `made` advances only after a piece is stored, so on a break it equals the number of pieces
    // to undo.
    for (const CagdCurve *c = list; out != nullptr && c != nullptr; c = c->next, ++made) {
        BSplineCurve *piece = new_b_spline_curve();
        if (piece == nullptr || !from_irit_curve_plain(c, piece)) {
            pool_free(piece);
            break;
        }
        // Each piece carries the source curve's header, so its attributes survive the split.
        copy_entity_header(&piece->header, &curve->header);
        out[made] = piece;
    }
    cagd_free_curve_list(list);
    // Also covers a failed array allocation: the loop then never runs and `made` stays 0, while a
    // list that is not null has a count of at least 1.
    if (made < count) {
        for (int k = 0; k < made; ++k) release_b_spline_curve(out[k]);
        pool_free(out);
        return 0;
    }
    *pieces = out;
    return count;
}
