// The surface paths through the curve and surface library: records to library surfaces and
// back, clamping to the parametric domain and offset surface approximation.
#include "geometry/cagd_surfaces.h"

#include "geometry/convert_surfaces.h"
#include "geometry/kinds.h"
#include "geometry/records_family.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/format.h"
#include "support/pool.h"

namespace {

// The library may give no reason at all, as a null pointer or an empty text; both cases print the
// fixed wording, so a refusal still leaves a line naming the routine that met it.
void log_refusal(const char *routine) {
    const char *why = cagd_last_error();
    st_fprintf(error_log(), "> %s : %s\n", routine, why && *why ? why : "refus de la bibliotheque");
}

// The full length of a knot vector from distinct knots and multiplicities, or -1 when a
// multiplicity is negative or an array is missing.
long long expanded_length(const int *multiplicities, const double *knots, int count) {
    // The -1 can never equal a length + order, so the caller's single comparison refuses missing
    // arrays and bad multiplicities along with sums that are merely wrong.
    if (multiplicities == nullptr || knots == nullptr || count < 1) return -1;
    long long total = 0;
    for (int j = 0; j < count; ++j) {
        if (multiplicities[j] < 0) return -1;
        // A zero multiplicity is accepted: its knot adds nothing here and writes nothing in
        // expand. The sum is 64 bits wide so that large multiplicities cannot wrap round to a
        // plausible length.
        total += multiplicities[j];
    }
    return total;
}

// Writes each knot as often as its multiplicity says, with no bounds check: out must have room for
// the total that expanded_length gives. Multiplicities {4, 1, 4} on knots {0, 0.5, 1} write 9
// values, which suits 5 control points at order 4.
void expand(const int *multiplicities, const double *knots, int count, double *out) {
    int k = 0;
    for (int j = 0; j < count; ++j)
        for (int r = 0; r < multiplicities[j]; ++r) out[k++] = knots[j];
}

// Counts the runs of equal neighbours in a knot vector, starting from 1 for the first run, so
// total must be at least 1. Equality is exact: two knots that differ by rounding count as two.
int distinct_count(const double *knots, int total) {
    int distinct = 1;
    for (int i = 1; i < total; ++i)
        if (knots[i] != knots[i - 1]) ++distinct;
    return distinct;
}

// The reverse of expand: 3, 3, 3, 3, 4, 5, 5, 5, 5 gives knots {3, 4, 5} with multiplicities {4,
// 1, 4}. The output arrays are sized by distinct_count, so both must keep the same test for a new
// knot, or this one writes past their end.
void group_knots(const double *knots, int total, double *distinct, int *multiplicities) {
    int j = -1;
    for (int i = 0; i < total; ++i) {
        if (i == 0 || knots[i] != knots[i - 1]) {
            distinct[++j] = knots[i];
            multiplicities[j] = 0;
        }
        ++multiplicities[j];
    }
}

// Releases the member by the routine for its kind, so it must run while kind still describes the
// old member. The three kinds handled are the ones clamp_surface_with_irit lets through; another
// kind is left alone.
void release_member(EntityRef *surface) {
    switch (surface->kind) {
    case kind::b_spline_surface_with_knots:
        release_b_spline_surface_with_knots(static_cast<BSplineSurfaceWithKnots *>(surface->member));
        break;
    case kind::rational_b_spline_surface_with_knots:
        release_rational_b_spline_surface_with_knots(static_cast<RationalBSplineSurfaceWithKnots *>(surface->member));
        break;
    case kind::rectangular_trimmed_surface:
        release_rectangular_trimmed_surface(static_cast<RectangularTrimmedSurface *>(surface->member));
        break;
    default:
        break;
    }
}

// The common part of a B-spline surface member (kinds 231 to 236), or null.
const BSplineSurfaceCommon *surface_common(const EntityRef *surface) {
    if (surface == nullptr || surface->member == nullptr) return nullptr;
    MemberSurfaceCommon common = kind_surface_common(surface->kind);
    return common ? common(surface->member) : nullptr;
}

// The library surface of the reference's kind-236 form, or null with *code set: 1 not
// convertible, 2 refused by the library.
CagdSurface *library_form(const EntityRef *surface, int *code) {
    // The conversion reports through ownership whether the record was made for this call (0) or is
    // not ours to release. The library surface holds its own copies of the numbers, so a temporary
    // record can go as soon as it is built.
    int ownership = -1;
    RationalBSplineSurfaceWithKnots *rational = to_rational_bspline_surface(surface, &ownership);
    if (rational == nullptr) {
        *code = 1;
        return nullptr;
    }
    CagdSurface *library = to_irit_surface(rational);
    if (ownership == 0) release_rational_b_spline_surface_with_knots(rational);
    *code = library ? 0 : 2;
    return library;
}

// A new kind-236 record from the library surface with the given header; null on exhaustion.
RationalBSplineSurfaceWithKnots *record_of(const CagdSurface *library, const EntityHeader *header) {
    // On failure from_irit_surface has stored nothing in the record and has freed its own arrays,
    // so giving back the block alone is enough.
    RationalBSplineSurfaceWithKnots *r = new_rational_b_spline_surface_with_knots();
    if (r && from_irit_surface(library, r)) {
        if (header) copy_entity_header(&r->header, header);
        return r;
    }
    pool_free(r);
    return nullptr;
}

}  // namespace

CagdSurface *to_irit_surface(const RationalBSplineSurfaceWithKnots *surface) {
    if (surface == nullptr || surface->common.control_points == nullptr) return nullptr;
    const BSplineSurfaceCommon &c = surface->common;
    int nu = c.u_count, nv = c.v_count, uo = c.u_degree + 1, vo = c.v_degree + 1;
    long long ul = expanded_length(surface->u_multiplicities, surface->u_knots, surface->u_knot_count);
    long long vl = expanded_length(surface->v_multiplicities, surface->v_knots, surface->v_knot_count);
    // This check must come before expand, which writes exactly as many knots as the multiplicities
    // add up to. For 5 points of degree 3 in u the sum must be 5 + 4 = 9.
    if (nu < 1 || nv < 1 || uo < 1 || vo < 1 || ul != static_cast<long long>(nu) + uo ||
        vl != static_cast<long long>(nv) + vo) {
        st_fprintf(error_log(), "> to_irit_surface : noeuds incoherents (%d x %d points, degres %d et %d)\n", nu, nv,
                   uo - 1, vo - 1);
        return nullptr;
    }
    // The whole net is checked before the library surface is created, so these early returns have
    // nothing to free.
    for (int i = 0; i < nu; ++i) {
        if (c.control_points[i] == nullptr) return nullptr;
        for (int j = 0; j < nv; ++j)
            if (c.control_points[i][j] == nullptr) return nullptr;
    }
    CagdSurface *s = cagd_new_bspline_surface(nu, nv, uo, vo, CAGD_POINT_P3);
    if (s == nullptr) {
        log_refusal("to_irit_surface");
        return nullptr;
    }
    expand(surface->u_multiplicities, surface->u_knots, surface->u_knot_count, s->u_knots);
    expand(surface->v_multiplicities, surface->v_knots, surface->v_knot_count, s->v_knots);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // The library's arrays are flat with u varying fastest, while the record's nets are
            // indexed [u][v]. With nu = 4, the point i = 1, j = 2 is entry 2 * 4 + 1 = 9.
            long long e = static_cast<long long>(j) * nu + i;
            const double *w = surface->weights ? surface->weights[i] : nullptr;
            s->weights[e] = w ? w[j] : 1.0;
            // Coordinates are copied as they are, not multiplied by the weight; from_irit_surface
            // reads them back the same way, and the two must stay in step.
            for (int k = 0; k < 3; ++k) s->coords[k][e] = c.control_points[i][j]->coordinates[k];
        }
    return s;
}

// Everything is allocated and filled in locals first, and out is written only once nothing can
// fail, which is what leaves it unchanged on a 0. Pointers already in out are overwritten without
// being released, so it must be a fresh record. Surface form, closure and self-intersect values
// are not set here.
int from_irit_surface(const CagdSurface *source, RationalBSplineSurfaceWithKnots *out) {
    if (source == nullptr || out == nullptr || source->u_length < 1 || source->v_length < 1 || source->u_order < 1 ||
        source->v_order < 1 || source->u_knots == nullptr || source->v_knots == nullptr || source->weights == nullptr)
        return 0;
    int nu = source->u_length, nv = source->v_length;
    int ut = nu + source->u_order, vt = nv + source->v_order;
    int ud = distinct_count(source->u_knots, ut), vd = distinct_count(source->v_knots, vt);
    CartesianPoint ***net = new_point_net(nu, nv);
    double **weights = geometry_array<double *>(nu);
    double *uk = geometry_array<double>(ud), *vk = geometry_array<double>(vd);
    int *um = geometry_array<int>(ud), *vm = geometry_array<int>(vd);
    bool ok = net && weights && uk && vk && um && vm;
    // Once an allocation fails, ok stops both loops, and the single block below gives back
    // whatever was obtained.
    for (int i = 0; ok && i < nu; ++i) {
        weights[i] = geometry_array<double>(nv);
        ok = weights[i] != nullptr;
        for (int j = 0; ok && j < nv; ++j) {
            long long e = static_cast<long long>(j) * nu + i;
            net[i][j] = new_cartesian_point();
            ok = net[i][j] != nullptr;
            if (!ok) break;
            for (int k = 0; k < 3; ++k) net[i][j]->coordinates[k] = source->coords[k][e];
            weights[i][j] = source->weights[e];
        }
    }
    if (!ok) {
        release_net(net, nu, nv, release_cartesian_point);
        if (weights) free_real_net(weights, nu);
        pool_free(uk);
        pool_free(vk);
        pool_free(um);
        pool_free(vm);
        return 0;
    }
    group_knots(source->u_knots, ut, uk, um);
    group_knots(source->v_knots, vt, vk, vm);
    out->common.u_degree = source->u_order - 1;
    out->common.v_degree = source->v_order - 1;
    out->common.u_count = nu;
    out->common.v_count = nv;
    out->common.control_points = net;
    out->weights = weights;
    out->u_knot_count = ud;
    out->v_knot_count = vd;
    out->u_knots = uk;
    out->v_knots = vk;
    out->u_multiplicities = um;
    out->v_multiplicities = vm;
    return 1;
}

int surface_needs_clamp(const EntityRef *surface) {
    // Each continue goes on to the next turn of the for loop, so every step down counts towards
    // the limit of 64, which ends a chain that refers back to itself. The answer rests on the kind
    // alone: knots are not examined, so a surface that is already clamped also gives 1.
    for (int depth = 0; surface != nullptr && surface->member != nullptr && depth < 64; ++depth) {
        switch (surface->kind) {
        case kind::rectangular_trimmed_surface:
            surface = static_cast<const RectangularTrimmedSurface *>(surface->member)->basis_surface;
            continue;
        case kind::surface_replica:
            surface = static_cast<const SurfaceReplica *>(surface->member)->parent_surface;
            continue;
        case kind::b_spline_surface_with_knots:
        case kind::rational_b_spline_surface_with_knots:
            return 1;
        default:
            return 0;
        }
    }
    return 0;
}

int clamp_surface_with_irit(EntityRef *surface) {
    if (surface == nullptr || surface->member == nullptr) return 0;
    // A replica keeps its transformation: its parent is what gets clamped.
    if (surface->kind == kind::surface_replica) {
        // From here surface is the parent's reference, which is changed in place: anything else
        // that points to the same reference sees the clamped surface too. A chain still on a
        // replica after 64 steps is left unchanged.
        for (int depth = 0; surface && surface->kind == kind::surface_replica && surface->member && depth < 64; ++depth)
            surface = static_cast<SurfaceReplica *>(surface->member)->parent_surface;
        if (surface == nullptr || surface->member == nullptr || surface->kind == kind::surface_replica) return 0;
    }
    if (surface->kind != kind::rectangular_trimmed_surface && surface->kind != kind::b_spline_surface_with_knots &&
        surface->kind != kind::rational_b_spline_surface_with_knots)
        return 0;
    // work is what gets converted and cut, surface is the reference that receives the result; they
    // differ only for a trimmed surface, whose basis is the work.
    const EntityRef *work = surface;
    if (surface->kind == kind::rectangular_trimmed_surface) {
        work = static_cast<const RectangularTrimmedSurface *>(surface->member)->basis_surface;
        if (work == nullptr) return 0;
    }
    int code = 0;
    CagdSurface *library = library_form(work, &code);
    if (code == 1) return 0;  // not a kind the library path takes: written as it is
    if (library == nullptr) return -1;
    // The parametric domain in each direction: where the basis functions add up to one.
    CagdSurface *in_u = cagd_surface_region(library, library->u_knots[library->u_order - 1],
                                            library->u_knots[library->u_length], CAGD_DIRECTION_U);
    // The v cut starts from the result of the u cut, so the final surface is limited in both
    // directions. The range runs from knots[order - 1] to knots[length]: with order 4, length 5
    // and knots 0 to 8, from knots[3] = 3 to knots[5] = 5.
    CagdSurface *clamped = in_u ? cagd_surface_region(in_u, in_u->v_knots[in_u->v_order - 1],
                                                      in_u->v_knots[in_u->v_length], CAGD_DIRECTION_V)
                                : nullptr;
    cagd_free_surface(in_u);
    cagd_free_surface(library);
    if (clamped == nullptr) {
        log_refusal("clamp_surface_with_irit");
        return -2;
    }
    RationalBSplineSurfaceWithKnots *record =
        record_of(clamped, &static_cast<const ModelEntity *>(surface->member)->header);
    cagd_free_surface(clamped);
    if (record == nullptr) return -2;  // the pool is exhausted: the surface stays as it was
    // The same surface over the same domain: its form and closure still hold.
    if (const BSplineSurfaceCommon *c = surface_common(work)) {
        record->common.surface_form = c->surface_form;
        record->common.u_closed = c->u_closed;
        record->common.v_closed = c->v_closed;
        record->common.self_intersect = c->self_intersect;
    }
    // Release comes last because the header and the form values above are read from the old
    // member, and work may lie inside it. Every failure has returned by now, so the reference
    // never loses its surface without a replacement.
    release_member(surface);
    surface->kind = kind::rational_b_spline_surface_with_knots;
    surface->member = record;
    return 0;
}

int offset_surface_with_irit(const OffsetSurface *offset, EntityRef *out) {
    if (offset == nullptr || out == nullptr) return -1;
    int code = 0;
    CagdSurface *library = library_form(offset->basis_surface, &code);
    if (code == 1) return -1;
    if (library == nullptr) return -2;
    const Settings *settings = settings_current();
    // Without settings the approximation uses a tolerance of 0.05.
    double tolerance = settings ? settings->TOL_FRONT_SURF : 0.05;
    // The side of the Offset Surface entity the record gives with the option off: the
    // distance along the surface normal (u derivative x v derivative), as the library takes it.
    CagdSurface *moved = cagd_offset_surface(library, offset->distance, tolerance);
    cagd_free_surface(library);
    if (moved == nullptr) {
        log_refusal("offset_surface_with_irit");
        return -3;
    }
    RationalBSplineSurfaceWithKnots *record = record_of(moved, &offset->header);
    cagd_free_surface(moved);
    if (record == nullptr) return -3;
    // Only kind and member of out are set; its own header is left alone, and a member it already
    // had is not released.
    out->kind = kind::rational_b_spline_surface_with_knots;
    out->member = record;
    return 0;
}
