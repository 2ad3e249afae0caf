// Surface conversions for output: rational and explicit-knot forms, Bezier patches, spline
// surfaces as Bezier nets, elementary surfaces as surfaces of revolution, bounded planes as
// bilinear patches, and the boundaries of bounded surfaces.
#include "geometry/convert_surfaces.h"

#include "geometry/convert_curves.h"
#include "geometry/curve_ends.h"
#include "geometry/curve_eval.h"
#include "geometry/frame.h"
#include "geometry/records_family.h"
#include "geometry/vector.h"
#include "support/pool.h"

#include <climits>
#include <cmath>

namespace {

// Nets larger than this are not surfaces a drawing holds.
constexpr long long NET_POINTS_MAX = 4000000;
// Degrees above this are not splines a drawing holds; the matrix grows with its square.
constexpr int SPLINE_DEGREE_MAX = 100;
constexpr double PI = 3.14159265358979323846;

// ---- nets ----

void release_points(CartesianPoint ***&net, int rows, int columns) { release_net(net, rows, columns, release_cartesian_point); }

// A net whose points can all be read, with at least degree + 1 points each way.
bool readable(const BSplineSurfaceCommon &c) {
    // The cast widens the product before it is taken, so two large int counts cannot overflow
    // before the comparison. With degrees of 0 or more, the count tests also guarantee at least
    // one row and one column, so callers may read net[0][0].
    if (c.control_points == nullptr || c.u_degree < 0 || c.v_degree < 0 || c.u_count < c.u_degree + 1 ||
        c.v_count < c.v_degree + 1 || static_cast<long long>(c.u_count) * c.v_count > NET_POINTS_MAX)
        return false;
    for (int i = 0; i < c.u_count; ++i) {
        if (c.control_points[i] == nullptr) return false;
        for (int j = 0; j < c.v_count; ++j)
            if (c.control_points[i][j] == nullptr) return false;
    }
    return true;
}

// Returns a new point owned by the caller, or null when none can be made, so the result has to be
// tested before it goes into a finished net.
CartesianPoint *point_at(const double xyz[3]) { return new_point_xyz(xyz[0], xyz[1], xyz[2]); }

// New points copying source[u0 + i][v0 + j] for i < rows, j < columns; null on exhaustion.
CartesianPoint ***copy_net(CartesianPoint ***source, int u0, int v0, int rows, int columns) {
    // The window u0 + rows by v0 + columns is not checked here; callers run readable() on the
    // source first and pass a window inside it. The slots must start out null, since a failure
    // part way releases the whole net, including slots not yet filled.
    CartesianPoint ***net = new_point_net(rows, columns);
    if (net == nullptr) return nullptr;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            net[i][j] = point_at(source[u0 + i][v0 + j]->coordinates);
            if (net[i][j] == nullptr) {
                release_points(net, rows, columns);
                return nullptr;
            }
        }
    return net;
}

// Makes an array of row pointers with each row filled with one value, or null with nothing kept.
// new_rational uses it to start every weight at 1.0.
double **new_real_net(int rows, int columns, double value) {
    double **net = geometry_array<double *>(rows);
    if (net == nullptr) return nullptr;
    for (int i = 0; i < rows; ++i) {
        net[i] = geometry_array<double>(columns);
        if (net[i] == nullptr) {
            // Passing i rather than rows frees just the rows made so far; row i is the one that
            // failed.
            free_real_net(net, i);
            return nullptr;
        }
        for (int j = 0; j < columns; ++j) net[i][j] = value;
    }
    return net;
}

// ---- knots ----

// The distinct knots a kind implies in one direction of n points and degree d.
struct ImpliedKnots {
    int count;   // distinct knots 0, 1, ..., count - 1
    int end;     // multiplicity of the first and last
    int inside;  // multiplicity of the others
};

// False when the counts have no knot vector of that kind.
bool implied_knots(int kind_code, int n, int d, ImpliedKnots *k) {
    // Each case yields multiplicities that add up to n + d + 1, the rule knots_fit tests for
    // stored knots. Callers check readable() first, so n is at least d + 1 and the counts below
    // come out as 2 or more.
    switch (kind_code) {
    // For n = 5 and d = 3 this gives 3 distinct knots with multiplicities 4, 1, 4, a total of 9 =
    // 5 + 3 + 1.
    case kind::quasi_uniform_surface:
    case kind::rational_b_spline_surface:
        *k = {n - d + 1, d + 1, 1};
        return true;
    // For n = 7 and d = 3 there are (7 - 3 - 1) / 3 + 2 = 3 distinct knots with multiplicities 4,
    // 3, 4, a total of 11 = 7 + 3 + 1. With n = 6 the remainder of 5 / 3 is 2 and the count is
    // refused.
    case kind::piecewise_bezier_surface:
        // Patches of d + 1 points sharing their edges: any other count has no knot vector.
        if (d < 1 || (n - 1) % d != 0) return false;
        *k = {(n - d - 1) / d + 2, d + 1, d};
        return true;
    // A single patch has just the two end knots, so the inside multiplicity of 0 is not used. For
    // n = 4 and d = 3 the multiplicities are 4 and 4, a total of 8.
    case kind::bezier_surface:
        if (n != d + 1) return false;
        *k = {2, d + 1, 0};
        return true;
    default:
        return false;
    }
}

// Both arrays must hold k.count entries. The knots are the integers from 0, so each span has
// length 1 and the parameter range is 0 to k.count - 1.
void fill_implied(const ImpliedKnots &k, double *knots, int *multiplicities) {
    for (int i = 0; i < k.count; ++i) {
        knots[i] = i;
        multiplicities[i] = i == 0 || i == k.count - 1 ? k.end : k.inside;
    }
}

// The knot arrays of one direction, allocated together; false on exhaustion (nothing kept).
bool new_knots(int count, double **knots, int **multiplicities) {
    *knots = geometry_array<double>(count);
    *multiplicities = geometry_array<int>(count);
    // Either allocation may have failed alone, so both are freed. Both outputs then go back to
    // null, so that a caller releasing its record afterwards does not free them a second time.
    if (*knots && *multiplicities) return true;
    pool_free(*knots);
    pool_free(*multiplicities);
    *knots = nullptr;
    *multiplicities = nullptr;
    return false;
}

// Knots whose multiplicities add up to count + degree + 1.
bool knots_fit(const int *multiplicities, const double *knots, int knot_count, int count, int degree) {
    // Called before stored knots are copied or used to bound a domain: it guarantees at least one
    // knot, so reading knots[0] and knots[knot_count - 1] is valid after it returns true.
    if (multiplicities == nullptr || knots == nullptr || knot_count < 1) return false;
    // The sum is kept in 64 bits, as stored multiplicities are arbitrary ints and could overflow
    // an int total.
    long long total = 0;
    for (int i = 0; i < knot_count; ++i) {
        if (multiplicities[i] < 0) return false;
        // Zero is accepted as a multiplicity and adds nothing. As an example, multiplicities 4, 1,
        // 4 total 9 and fit 5 points of degree 3.
        total += multiplicities[i];
    }
    return total == static_cast<long long>(count) + degree + 1;
}

// ---- the rational form ----

// A new kind-236 record with the source's header (when given) and net, weights 1.0, and knot
// arrays of the given sizes for the caller to fill.
RationalBSplineSurfaceWithKnots *new_rational(const EntityHeader *header, const BSplineSurfaceCommon &source,
                                              int u_knots, int v_knots) {
    // The source must already have passed readable(), because copy_net reads each of its points
    // without a test. The points are new copies, so the result stays valid after the source is
    // released.
    RationalBSplineSurfaceWithKnots *r = new_rational_b_spline_surface_with_knots();
    if (r == nullptr) return nullptr;
    if (header) copy_entity_header(&r->header, header);
    int nu = source.u_count, nv = source.v_count;
    r->common.u_degree = source.u_degree;
    r->common.v_degree = source.v_degree;
    r->common.u_closed = source.u_closed;
    r->common.v_closed = source.v_closed;
    r->common.self_intersect = source.self_intersect;
    r->common.control_points = copy_net(source.control_points, 0, 0, nu, nv);
    r->weights = new_real_net(nu, nv, 1.0);
    // The order matters on failure: && stops at the first missing part, and the arrays not reached
    // keep the value the new record gave them for the release below.
    bool ok = r->common.control_points && r->weights && new_knots(u_knots, &r->u_knots, &r->u_multiplicities) &&
              new_knots(v_knots, &r->v_knots, &r->v_multiplicities);
    // The counts go in first so that the release reads the arrays it finds.
    r->common.u_count = nu;
    r->common.v_count = nv;
    r->u_knot_count = u_knots;
    r->v_knot_count = v_knots;
    if (!ok) return release_rational_b_spline_surface_with_knots(r);
    return r;
}

// Kinds 232 to 235 in the common part they share (235 weights copied).
RationalBSplineSurfaceWithKnots *implied_to_rational(int kind_code, const EntityHeader *header,
                                                     const BSplineSurfaceCommon &c, double *const *weights) {
    // readable() comes before implied_knots() because the knot formulas assume n is at least d +
    // 1. Both directions use the same kind code, so either one can refuse the surface.
    ImpliedKnots ku, kv;
    if (!readable(c) || !implied_knots(kind_code, c.u_count, c.u_degree, &ku) ||
        !implied_knots(kind_code, c.v_count, c.v_degree, &kv))
        return nullptr;
    RationalBSplineSurfaceWithKnots *r = new_rational(header, c, ku.count, kv.count);
    if (r == nullptr) return nullptr;
    fill_implied(ku, r->u_knots, r->u_multiplicities);
    fill_implied(kv, r->v_knots, r->v_multiplicities);
    // new_rational has set each weight to 1.0. That value stays when no weights are given, and
    // also for a row of weights that is null.
    if (weights)
        for (int i = 0; i < c.u_count; ++i)
            for (int j = 0; j < c.v_count && weights[i]; ++j) r->weights[i][j] = weights[i][j];
    return r;
}

// Keeps the stored knots and multiplicities as they are and leaves the weights at the 1.0 set by
// new_rational, so the rational form has the same shape and the same parameters as the source.
RationalBSplineSurfaceWithKnots *with_knots_to_rational(const BSplineSurfaceWithKnots *s) {
    const BSplineSurfaceCommon &c = s->common;
    // knots_fit also makes sure both arrays exist and hold at least one knot, which the copying
    // loops below depend on.
    if (!readable(c) || !knots_fit(s->u_multiplicities, s->u_knots, s->u_knot_count, c.u_count, c.u_degree) ||
        !knots_fit(s->v_multiplicities, s->v_knots, s->v_knot_count, c.v_count, c.v_degree))
        return nullptr;
    RationalBSplineSurfaceWithKnots *r = new_rational(&s->header, c, s->u_knot_count, s->v_knot_count);
    if (r == nullptr) return nullptr;
    for (int i = 0; i < s->u_knot_count; ++i) {
        r->u_knots[i] = s->u_knots[i];
        r->u_multiplicities[i] = s->u_multiplicities[i];
    }
    for (int i = 0; i < s->v_knot_count; ++i) {
        r->v_knots[i] = s->v_knots[i];
        r->v_multiplicities[i] = s->v_multiplicities[i];
    }
    return r;
}

// The swept curve's rational form in u, degree 1 in v towards the curve moved by the axis.
RationalBSplineSurfaceWithKnots *extrusion_to_rational(const SurfaceOfLinearExtrusion *s) {
    // The axis is tested before the swept curve is converted, so this early return has no curve to
    // release.
    if (s->extrusion_axis == nullptr || s->extrusion_axis->orientation == nullptr) return nullptr;
    int ownership = -1;
    // ownership tells whether the curve is a new record (0), to be released at the end, or one
    // belonging to somebody else, which must be left alone.
    RationalBSplineCurveWithKnots *curve = to_rational_bspline(s->swept_curve, &ownership);
    if (curve == nullptr) return nullptr;
    RationalBSplineSurfaceWithKnots *r = nullptr;
    const BSplineCurveCommon &cc = curve->common;
    // The curve may be the source's own record rather than one built by the conversion, so its net
    // and knots are checked here before the loops below index them.
    bool usable = cc.control_points != nullptr && cc.control_point_count >= cc.degree + 1 && cc.degree >= 0 &&
                  knots_fit(curve->knot_multiplicities, curve->knots, curve->knot_count, cc.control_point_count,
                            cc.degree);
    for (int i = 0; usable && i < cc.control_point_count; ++i) usable = cc.control_points[i] != nullptr;
    if (usable) {
        // A one-row net of the curve's points, extended below to the moved row.
        int n = cc.control_point_count;
        // A temporary description on the stack that lets new_rational do the copying. Its points
        // still belong to the curve, so just the row arrays are freed afterwards, not the points.
        BSplineSurfaceCommon flat = {};
        CartesianPoint ***rows = geometry_array<CartesianPoint **>(n);
        if (rows) {
            // Each row names the curve's point twice; copy_net makes the points of both.
            bool ok = true;
            // The loop can stop early while the cleanup below runs over all n slots, so the slots
            // not reached must be null.
            for (int i = 0; i < n && ok; ++i) {
                rows[i] = geometry_array<CartesianPoint *>(2);
                ok = rows[i] != nullptr;
                if (ok) rows[i][0] = rows[i][1] = cc.control_points[i];
            }
            flat.u_degree = cc.degree;
            flat.v_degree = 1;
            flat.u_count = n;
            flat.v_count = 2;
            flat.control_points = rows;
            flat.u_closed = flat.v_closed = flat.self_intersect = -1;
            // Two distinct knots are enough in v: with multiplicity 2 each they total 4 = 2 points
            // + degree 1 + 1.
            if (ok) r = new_rational(&s->header, flat, curve->knot_count, 2);
            for (int i = 0; i < n; ++i) pool_free(rows[i]);
            pool_free(rows);
        }
        // copy_net made separate points for the two columns, so moving column 1 leaves column 0 on
        // the swept curve.
        if (r) {
            const double *axis = s->extrusion_axis->orientation->ratios;
            // Both ends of a ruling get the same weight, so the weights cancel in the v direction.
            // The rulings are then straight and evenly parametrised, even when the swept curve is
            // rational.
            for (int i = 0; i < n; ++i) {
                for (int k = 0; k < 3; ++k) r->common.control_points[i][1]->coordinates[k] += axis[k];
                r->weights[i][0] = r->weights[i][1] = curve->weights ? curve->weights[i] : 1.0;
            }
            // The u direction takes over the curve's own knots, so u on the surface equals the
            // parameter on the swept curve.
            for (int i = 0; i < curve->knot_count; ++i) {
                r->u_knots[i] = curve->knots[i];
                r->u_multiplicities[i] = curve->knot_multiplicities[i];
            }
            r->v_knots[0] = 0.0;
            r->v_knots[1] = 1.0;
            r->v_multiplicities[0] = r->v_multiplicities[1] = 2;
        }
    }
    // Reached on success and on failure alike, since the surface holds copies of the points, knots
    // and weights and no longer needs the curve.
    if (ownership == 0) release_rational_b_spline_curve_with_knots(curve);
    return r;
}

// Goes through a temporary piecewise Bezier net, whose implied knots are then made explicit.
// implied_to_rational copies the net, so the temporary can be released whether or not the
// conversion worked.
RationalBSplineSurfaceWithKnots *spline_to_rational(const ParametricSplineSurface *spline) {
    BSplineSurface *bezier = new_b_spline_surface();
    if (bezier == nullptr) return nullptr;
    RationalBSplineSurfaceWithKnots *r = nullptr;
    if (spline_surface_to_piecewise_bezier(spline, bezier))
        r = implied_to_rational(kind::piecewise_bezier_surface, &bezier->header, bezier->common, nullptr);
    // The working form carries the spline's use_count; it has no other owner.
    bezier->header.use_count = 0;
    release_b_spline_surface(bezier);
    return r;
}

// ---- building curves ----

Direction *direction_of(const double ratios[3]) { return new_direction_xyz(ratios[0], ratios[1], ratios[2]); }

// Wraps a member in a new reference. A null member gives null, so a failed allocation can be
// passed straight through. When the reference itself cannot be made the member is not released,
// and the caller still has to do that.
EntityRef *ref_of(int kind_code, void *member) {
    if (member == nullptr) return nullptr;
    EntityRef *r = new_entity_ref();
    if (r) {
        r->kind = kind_code;
        r->member = member;
    }
    return r;
}

// A line between two positions, its direction the difference with the length as magnitude.
Line *new_line_between(const double a[3], const double b[3]) {
    Line *l = new_line();
    if (l == nullptr) return nullptr;
    // The parts are all requested before a single test below, so one failure path covers each of
    // them and releases whatever was made.
    l->start_point = point_at(a);
    l->end_point = point_at(b);
    l->direction = new_vector();
    double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    if (l->direction) {
        l->direction->orientation = direction_of(d);
        l->direction->magnitude = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    if (!l->start_point || !l->end_point || !l->direction || !l->direction->orientation) return release_line(l);
    return l;
}

// A kind-13 placement reference holding new copies of the given location and directions.
EntityRef *new_placement_ref(const double location[3], const double axis[3], const double ref_direction[3]) {
    // The called function takes the reference direction before the axis, the reverse of this
    // function's own parameter order, so the two arguments must not be put back in line with the
    // signature.
    return new_placement_3d_ref(location, ref_direction, axis);
}

// The axis is the normal of the circle's plane and ref_direction points to its parameter 0. The
// sphere and torus conversions pass their own two directions in exchanged roles to stand the
// circle upright.
Circle *new_circle_at(const double location[3], const double axis[3], const double ref_direction[3], double radius) {
    Circle *c = new_circle();
    if (c == nullptr) return nullptr;
    c->position = new_placement_ref(location, axis, ref_direction);
    c->radius = radius;
    if (c->position == nullptr) return release_circle(c);
    return c;
}

// The readable position of an elementary surface.
bool position_ok(const Axis2Placement3d *p, bool need_ref, bool need_axis) {
    // The two flags let each surface ask just for what it reads: the cylinder needs the axis, the
    // cone the reference direction, the sphere and the torus both.
    return p != nullptr && p->location != nullptr && (!need_ref || p->ref_direction != nullptr) &&
           (!need_axis || p->axis != nullptr);
}

// Fills out with the header, the borrowed axis and the swept curve; releases the curve when
// the axis cannot be made.
int finish_revolution(const EntityHeader *header, CartesianPoint *location, Direction *axis, EntityRef *swept,
                      SurfaceOfRevolution *out) {
    // Takes over the swept reference whatever happens. A null one, left by a failed step in the
    // caller, ends in the same branch as a failed placement, so callers can pass it without a
    // test.
    Axis1Placement *position = swept ? new_axis1_placement() : nullptr;
    if (position == nullptr) {
        release_curve_entity(swept);
        return 0;
    }
    position->location = location;  // borrowed from the source position, not counted
    position->axis = axis;
    // Nothing in out is written before this point, so a return of 0 leaves it as it was. Since the
    // location and axis stay with the source, a filled record has to go through
    // release_borrowed_revolution while the source still exists.
    init_entity_header(&out->header);
    copy_entity_header(&out->header, header);
    out->swept_curve = swept;
    out->axis_position = position;
    return 1;
}

// ---- boundaries ----

// A degree-1 curve of the 121-123 layout between two parameter points.
BSplineCurve *parameter_segment(double u0, double v0, double u1, double v1) {
    // Parameter points are stored as u in x, v in y and 0 in z.
    BSplineCurve *c = new_b_spline_curve();
    if (c == nullptr) return nullptr;
    c->common.control_points = geometry_array<CartesianPoint *>(2);
    if (c->common.control_points) {
        // The count is set once the array exists, so releasing a half-built curve does not walk a
        // missing array. A slot whose point failed stays null.
        c->common.control_point_count = 2;
        c->common.control_points[0] = new_point_xyz(u0, v0, 0.0);
        c->common.control_points[1] = new_point_xyz(u1, v1, 0.0);
    }
    c->common.degree = 1;
    if (!c->common.control_points || !c->common.control_points[0] || !c->common.control_points[1])
        return release_b_spline_curve(c);
    return c;
}

// A pcurve reference whose reference curve is a degree-1 segment of the given kind.
EntityRef *parameter_pcurve(int curve_kind, double u0, double v0, double u1, double v1) {
    // Builds the chain from pcurve to representation to a one-item list to the segment. Each link
    // is attached as soon as it exists, so releasing the pcurve takes down whatever part was
    // built.
    Pcurve *p = new_pcurve();
    if (p == nullptr) return nullptr;
    p->reference_to_curve = new_representation();
    if (p->reference_to_curve) {
        p->reference_to_curve->items = geometry_array<EntityRef *>(1);
        if (p->reference_to_curve->items) {
            p->reference_to_curve->item_count = 1;
            BSplineCurve *segment = parameter_segment(u0, v0, u1, v1);
            p->reference_to_curve->items[0] = ref_of(curve_kind, segment);
            // ref_of does not take the segment when it fails, so no record holds it and
            // release_pcurve would not reach it.
            if (p->reference_to_curve->items[0] == nullptr) release_b_spline_curve(segment);
        }
    }
    // The reference is made last and just for a complete chain; a failure here or earlier ends in
    // the one release below.
    EntityRef *r = p->reference_to_curve && p->reference_to_curve->items && p->reference_to_curve->items[0]
                       ? ref_of(kind::pcurve, p)
                       : nullptr;
    if (r == nullptr) release_pcurve(p);
    return r;
}

// A kind-162 record with tag 163 and an empty boundary curve of `count` segment slots.
CompositeCurveList *new_outer_boundary(int count) {
    CompositeCurveList *list = new_composite_curve_list();
    if (list == nullptr) return nullptr;
    // The tag makes boundary_segments read the inner boundary curve instead of the list's own
    // segments, and makes inner_boundary_count treat the record as the outer boundary.
    list->tag = kind::boundary_curve;
    list->boundary = new_boundary_curve();
    // count is the capacity, not the number of segments in use: segment_count grows as
    // append_segment fills the slots.
    if (list->boundary) list->boundary->segments = geometry_array<CompositeCurveSegment *>(count);
    if (!list->boundary || !list->boundary->segments) return release_composite_curve_list(list);
    return list;
}

// Appends a segment whose parent is `parent`; false (parent released) on exhaustion.
bool append_segment(BoundaryCurve *boundary, EntityRef *parent) {
    // The parent is taken over in either case. A null parent counts as a failure, so callers can
    // append the result of a builder without testing it first.
    CompositeCurveSegment *s = parent ? new_composite_curve_segment() : nullptr;
    if (s == nullptr) {
        release_curve_entity(parent);
        return false;
    }
    s->parent_curve = parent;
    // The slot array does not grow, so a caller must not append more segments than it asked for in
    // new_outer_boundary. Both callers ask for 4 and append at most 4.
    boundary->segments[boundary->segment_count++] = s;
    return true;
}

// The curve of a boundary segment's parent in the chosen space, or null.
const EntityRef *curve_in_space(const EntityRef *parent, int space) {
    // The result is borrowed from the parent's records. Bare pcurves and surface curves are
    // understood; any other parent kind gives null, in both spaces.
    if (parent == nullptr || parent->member == nullptr) return nullptr;
    if (parent->kind == kind::pcurve) {
        // A bare pcurve has no 3D curve to offer, so a request for model space fails here.
        if (space != BOUNDARY_PARAMETER_SPACE) return nullptr;
        const Representation *rep = static_cast<const Pcurve *>(parent->member)->reference_to_curve;
        return rep && rep->item_count > 0 && rep->items ? rep->items[0] : nullptr;
    }
    if (parent->kind != kind::surface_curve) return nullptr;
    auto *sc = static_cast<const SurfaceCurve *>(parent->member);
    const EntityRef *curve_3d = sc->curve_3d;
    int count = sc->associated_geometry_count;
    EntityRef *const *geometry = sc->associated_geometry;
    // Intersection and seam curves hold their own 3D curve and associated geometry in the subtype
    // record, and those replace the fields of the general surface curve.
    if ((sc->subtype_kind == kind::intersection_curve || sc->subtype_kind == kind::seam_curve) && sc->member) {
        auto *ic = static_cast<const IntersectionCurve *>(sc->member);
        curve_3d = ic->curve_3d;
        count = ic->associated_geometry_count;
        geometry = ic->associated_geometry;
    }
    if (space == BOUNDARY_MODEL_SPACE) return curve_3d;
    // The first pcurve in the list decides, even when it yields null. The recursion goes one level
    // deep, since the entry passed on is itself a pcurve. A seam curve with two pcurves is
    // therefore read through its first.
    for (int i = 0; geometry && i < count; ++i)
        if (geometry[i] && geometry[i]->kind == kind::pcurve) return curve_in_space(geometry[i], space);
    return nullptr;
}

// The segments of a boundary record (kind 162, its own or its boundary curve's).
void boundary_segments(const CompositeCurveList *b, CompositeCurveSegment *const **segments, int *count) {
    *segments = nullptr;
    *count = 0;
    if (b == nullptr) return;
    if (b->tag == kind::boundary_curve) {
        if (b->boundary == nullptr) return;
        *segments = b->boundary->segments;
        *count = b->boundary->segment_count;
    } else {
        *segments = b->segments;
        *count = b->segment_count;
    }
    // A missing array is reported as a count of 0, so callers need to test just the count before
    // indexing.
    if (*segments == nullptr) *count = 0;
}

// ---- plane to patch ----

struct Rectangle {
    // The bounds mean nothing while empty is true; the first point given to widen() sets all four.
    double x_min, x_max, y_min, y_max;
    bool empty;
};

// Reads x and y and ignores z, because the points are parameter points. For example, (2, 5)
// followed by (4, 1) gives x from 2 to 4 and y from 1 to 5.
void widen(Rectangle *r, const double xyz[3]) {
    if (r->empty) {
        r->x_min = r->x_max = xyz[0];
        r->y_min = r->y_max = xyz[1];
        r->empty = false;
        return;
    }
    r->x_min = std::fmin(r->x_min, xyz[0]);
    r->x_max = std::fmax(r->x_max, xyz[0]);
    r->y_min = std::fmin(r->y_min, xyz[1]);
    r->y_max = std::fmax(r->y_max, xyz[1]);
}

// Widens the rectangle by the curve's samples; false when the curve cannot be sampled.
bool widen_by_curve(Rectangle *r, const EntityRef *curve) {
    if (curve != nullptr && curve->kind == kind::polyline && curve->member != nullptr) {
        // A polyline is its own samples.
        auto *p = static_cast<const Polyline *>(curve->member);
        // Null points are passed over, so a polyline made of nothing else succeeds here and leaves
        // the rectangle empty; plane_to_patch tests for that afterwards.
        for (int i = 0; p->points && i < p->point_count; ++i)
            if (p->points[i]) widen(r, p->points[i]->coordinates);
        return p->points != nullptr && p->point_count > 0;
    }
    // Other curves go into a temporary polyline, first by the direct conversion and, if that
    // refuses the curve, by sampling its rational form.
    Polyline *polyline = new_polyline();
    if (polyline == nullptr) return false;
    bool ok = curve_to_polyline(curve, polyline) != 0;
    if (!ok) {
        int ownership = -1;
        RationalBSplineCurveWithKnots *rational = to_rational_bspline(curve, &ownership);
        if (rational && rational->knots && rational->knot_count > 0) {
            // A reference on the stack that merely points at the rational curve. It must not be
            // released as an entity, since the ownership test below decides what happens to the
            // curve.
            EntityRef sampled = {};
            sampled.kind = kind::rational_b_spline_curve_with_knots;
            sampled.member = rational;
            // Sampling runs from the first to the last knot of the rational form, the whole stored
            // parameter range.
            ok = sample_curve_polyline(&sampled, rational->knots[0], rational->knots[rational->knot_count - 1],
                                       polyline) != 0;
        }
        if (ownership == 0) release_rational_b_spline_curve_with_knots(rational);
    }
    // The rectangle is touched just when sampling worked, so a failed curve adds no stray points
    // to it.
    for (int i = 0; ok && i < polyline->point_count; ++i) widen(r, polyline->points[i]->coordinates);
    release_polyline(polyline);
    return ok;
}

// Maps x_min to 0 and x_max to 1, and y likewise. With x from 2 to 6, x = 3 becomes (3 - 2) / 4 =
// 0.25. The rectangle must have a width and a height; plane_to_patch refuses thinner ones before
// it calls this.
void rescale(CartesianPoint *p, const Rectangle &r) {
    if (p == nullptr) return;
    p->coordinates[0] = (p->coordinates[0] - r.x_min) / (r.x_max - r.x_min);
    p->coordinates[1] = (p->coordinates[1] - r.y_min) / (r.y_max - r.y_min);
}

// Rescales the control points of a curve into the unit square of the rectangle.
void rescale_curve(EntityRef *curve, const Rectangle &r) {
    if (curve == nullptr || curve->member == nullptr) return;
    // Scaling and shifting the control points scales and shifts the whole curve in the same way,
    // rational or not, so knots and weights stay as they are.
    if (BSplineCurveCommon *c = bspline_common(curve->kind, curve->member)) {
        for (int i = 0; c->control_points && i < c->control_point_count; ++i) rescale(c->control_points[i], r);
        return;
    }
    switch (curve->kind) {
    case kind::polyline: {
        auto *p = static_cast<Polyline *>(curve->member);
        for (int i = 0; p->points && i < p->point_count; ++i) rescale(p->points[i], r);
        break;
    }
    case kind::line: {
        auto *l = static_cast<Line *>(curve->member);
        rescale(l->start_point, r);
        rescale(l->end_point, r);
        // The direction follows the points it joins.
        if (l->start_point && l->end_point && l->direction && l->direction->orientation) {
            double d[3], s = 0.0;
            // x and y are scaled by different factors, so the old direction no longer fits. In a
            // rectangle 4 wide and 2 high, a step of (1, 1) becomes (0.25, 0.5).
            for (int k = 0; k < 3; ++k) {
                d[k] = l->end_point->coordinates[k] - l->start_point->coordinates[k];
                s += d[k] * d[k];
            }
            double length = std::sqrt(s);
            // When both ends coincide the length is 0; the old ratios are then kept instead of
            // dividing by zero.
            for (int k = 0; k < 3 && length > 0.0; ++k) l->direction->orientation->ratios[k] = d[k] / length;
            l->direction->magnitude = length;
        }
        break;
    }
    case kind::trimmed_curve:
        // A trimmed curve has no points of its own to move here, so the work passes to its basis
        // curve, through nested trims if there are several.
        rescale_curve(static_cast<TrimmedCurve *>(curve->member)->basis_curve, r);
        break;
    default:
        break;
    }
}

}  // namespace

// ---- the general rational form ----

RationalBSplineSurfaceWithKnots *to_rational_bspline_surface(const EntityRef *surface, int *ownership) {
    *ownership = -1;
    // Trimmed surfaces and replicas lead to their basis; each link is its own record, so a
    // chain ends after as many steps as it has links.
    for (int depth = 0; surface != nullptr && surface->member != nullptr && depth < 64; ++depth) {
        // ownership tells the caller what it holds: -1 with a null result, 1 for the input's own
        // record, 0 for a new record that the caller must release.
        const void *m = surface->member;
        RationalBSplineSurfaceWithKnots *r = nullptr;
        switch (surface->kind) {
        case kind::b_spline_surface_with_knots:
            r = with_knots_to_rational(static_cast<const BSplineSurfaceWithKnots *>(m));
            break;
        case kind::quasi_uniform_surface:
        case kind::piecewise_bezier_surface:
        case kind::bezier_surface: {
            auto *s = static_cast<const BSplineSurface *>(m);
            // The three kinds share one record type and differ in the knots they imply, so the
            // kind must come from the reference and not from the record.
            r = implied_to_rational(surface->kind, &s->header, s->common, nullptr);
            break;
        }
        case kind::rational_b_spline_surface: {
            auto *s = static_cast<const RationalBSplineSurface *>(m);
            r = implied_to_rational(surface->kind, &s->header, s->common, s->weights);
            break;
        }
        case kind::rational_b_spline_surface_with_knots:
            *ownership = 1;
            // The stored record itself is handed out, not a copy, so changing it changes the
            // source surface and the caller must not release it as its own.
            return static_cast<RationalBSplineSurfaceWithKnots *>(surface->member);
        case kind::surface_of_linear_extrusion:
            r = extrusion_to_rational(static_cast<const SurfaceOfLinearExtrusion *>(m));
            break;
        case kind::parametric_spline_surface:
            r = spline_to_rational(static_cast<const ParametricSplineSurface *>(m));
            break;
        case kind::rectangular_trimmed_surface:
            surface = static_cast<const RectangularTrimmedSurface *>(m)->basis_surface;
            // Goes round the loop with the new reference, so the loop condition repeats the null
            // tests on it and the step counts towards the limit of 64.
            continue;
        case kind::surface_replica:
            surface = static_cast<const SurfaceReplica *>(m)->parent_surface;
            continue;
        default:
            return nullptr;
        }
        // Set just for an actual result, so callers that release on ownership 0 do not do so after
        // a failure.
        if (r) *ownership = 0;
        return r;
    }
    // Reached when the chain runs into a null reference or member, or is still unresolved after 64
    // steps; ownership is still -1.
    return nullptr;
}

// ---- implied knots made explicit ----

namespace {

// Allocates everything before it writes to out, so a return of 0 leaves out unchanged. On success
// the pointers in out are overwritten without being released, so out should be a fresh record.
int implied_to_knots(int kind_code, const BSplineSurface *s, BSplineSurfaceWithKnots *out) {
    if (s == nullptr || out == nullptr || !readable(s->common)) return 0;
    const BSplineSurfaceCommon &c = s->common;
    ImpliedKnots ku, kv;
    if (!implied_knots(kind_code, c.u_count, c.u_degree, &ku) || !implied_knots(kind_code, c.v_count, c.v_degree, &kv))
        return 0;
    CartesianPoint ***net = copy_net(c.control_points, 0, 0, c.u_count, c.v_count);
    double *uk = nullptr, *vk = nullptr;
    int *um = nullptr, *vm = nullptr;
    // new_knots frees its own pair when it fails, so the v arrays need no cleanup below. The u
    // pair does, as it may exist when the v pair failed.
    if (net == nullptr || !new_knots(ku.count, &uk, &um) || !new_knots(kv.count, &vk, &vm)) {
        release_points(net, c.u_count, c.v_count);
        pool_free(uk);
        pool_free(um);
        return 0;
    }
    // From here on nothing can fail. out takes over the net and the four knot arrays, which the
    // caller then releases with the record.
    fill_implied(ku, uk, um);
    fill_implied(kv, vk, vm);
    copy_entity_header(&out->header, &s->header);
    out->common.u_degree = c.u_degree;
    out->common.v_degree = c.v_degree;
    out->common.u_count = c.u_count;
    out->common.v_count = c.v_count;
    out->common.control_points = net;
    out->common.u_closed = c.u_closed;
    out->common.v_closed = c.v_closed;
    out->common.self_intersect = c.self_intersect;
    out->u_knot_count = ku.count;
    out->v_knot_count = kv.count;
    out->u_knots = uk;
    out->v_knots = vk;
    out->u_multiplicities = um;
    out->v_multiplicities = vm;
    return 1;
}

}  // namespace

// Accepts a readable net of any size. For 5 points of degree 3 the knots come out as 0, 1, 2 with
// multiplicities 4, 1, 4.
int quasi_uniform_surface_to_knots(const BSplineSurface *surface, BSplineSurfaceWithKnots *out) {
    return implied_to_knots(kind::quasi_uniform_surface, surface, out);
}

// Returns 0 when a count less one is not a multiple of its degree, or when a degree is 0, since
// then the net does not divide into patches.
int piecewise_bezier_surface_to_knots(const BSplineSurface *surface, BSplineSurfaceWithKnots *out) {
    return implied_to_knots(kind::piecewise_bezier_surface, surface, out);
}

// Returns 0 unless each direction has exactly degree + 1 points, the net of one patch.
int bezier_surface_to_knots(const BSplineSurface *surface, BSplineSurfaceWithKnots *out) {
    return implied_to_knots(kind::bezier_surface, surface, out);
}

// ---- patches and spline surfaces ----

int split_piecewise_bezier_surface(const BSplineSurface *surface, BSplineSurface ***patches, int *pu, int *pv) {
    *patches = nullptr;
    *pu = *pv = 0;
    // The outputs are cleared before this test, so each failing path leaves a null array and zero
    // counts behind.
    if (surface == nullptr || !readable(surface->common)) return 0;
    const BSplineSurfaceCommon &c = surface->common;
    int du = c.u_degree, dv = c.v_degree;
    // The patch counts below divide by the degrees, so a degree of 0 has to be refused first.
    if (du < 1 || dv < 1) return 0;
    // Neighbouring patches share an edge, so each patch after the first adds du rows. With 7 rows
    // and degree 3 this is (7 - 4) / 3 + 1 = 2 patches, starting at rows 0 and 3.
    int nu = (c.u_count - du - 1) / du + 1, nv = (c.v_count - dv - 1) / dv + 1;
    BSplineSurface **out = geometry_array<BSplineSurface *>(nu * nv);
    if (out == nullptr) return 0;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            BSplineSurface *patch = new_b_spline_surface();
            // Starting at i * du and taking du + 1 rows repeats the shared edge in both
            // neighbours, so each patch owns a full set of points and can be changed or released
            // alone.
            CartesianPoint ***net = patch ? copy_net(c.control_points, i * du, j * dv, du + 1, dv + 1) : nullptr;
            if (net == nullptr) {
                // The patch has no net yet, so freeing the record itself is enough. The i * nv + j
                // patches completed before it are then released in full.
                pool_free(patch);
                for (int k = 0; k < i * nv + j; ++k) release_b_spline_surface(out[k]);
                pool_free(out);
                return 0;
            }
            copy_entity_header(&patch->header, &surface->header);
            patch->common.u_degree = du;
            patch->common.v_degree = dv;
            patch->common.u_count = du + 1;
            patch->common.v_count = dv + 1;
            patch->common.control_points = net;
            patch->common.u_closed = patch->common.v_closed = patch->common.self_intersect = 0;
            // Patches lie row by row, with the v index running fastest: for nv = 3, patch (1, 2)
            // is entry 5. The caller takes over both the array and the patches.
            out[i * nv + j] = patch;
        }
    *patches = out;
    *pu = nu;
    *pv = nv;
    return nu * nv;
}

int spline_surface_to_piecewise_bezier(const ParametricSplineSurface *spline, BSplineSurface *out) {
    if (spline == nullptr || out == nullptr || spline->patches == nullptr || spline->row_count < 1 ||
        spline->column_count < 1)
        return 0;
    // a becomes the highest degree in any coefficient block of any patch, in either direction. The
    // same pass checks each pointer the conversion will follow, so the loops further down read the
    // blocks without tests.
    int rows = spline->row_count, columns = spline->column_count, a = -1;
    for (int r = 0; r < rows; ++r) {
        if (spline->patches[r] == nullptr) return 0;
        for (int c = 0; c < columns; ++c) {
            const SplinePatch *p = spline->patches[r][c];
            if (p == nullptr) return 0;
            for (const SplineCoefficients &block : p->coefficients) {
                if (block.row_count < 0 || block.column_count < 0 || (block.row_count > 0 && block.rows == nullptr))
                    return 0;
                for (int k = 0; k < block.row_count; ++k)
                    if (block.column_count > 0 && block.rows[k] == nullptr) return 0;
                // A block of n rows holds powers 0 to n - 1, so a 4 by 3 block asks for degree 3.
                // Lower blocks are filled up with zeros later, which gives the whole net one
                // degree in both directions.
                if (block.row_count - 1 > a) a = block.row_count - 1;
                if (block.column_count - 1 > a) a = block.column_count - 1;
            }
        }
    }
    // a is still -1 when the blocks are all empty. The upper limit keeps size * size small enough
    // for an int.
    if (a < 0 || a > SPLINE_DEGREE_MAX) return 0;
    // Adjacent patches share their edge points, so with a = 3, 2 rows and 4 columns the net is 7
    // by 13.
    long long nu = static_cast<long long>(a) * rows + 1, nv = static_cast<long long>(a) * columns + 1;
    // The INT_MAX tests come first, so the 64-bit product that follows cannot overflow and the
    // later casts to int keep their values.
    if (nu > INT_MAX || nv > INT_MAX || nu * nv > NET_POINTS_MAX) return 0;
    int size = a + 1;
    // Turns power coefficients into Bezier points. For degree 1, the polynomial 2 + 4t has the
    // points 2 and 6. Row i needs just the entries up to column i, which is why the sums below
    // stop at i.
    double *matrix = power_to_bezier_matrix(a);
    double *block = geometry_array<double>(size * size);  // K, then P, indexed [k * size + l]
    double *line = geometry_array<double>(size);
    CartesianPoint ***net = new_point_net(static_cast<int>(nu), static_cast<int>(nv));
    // All four allocations are tested together, and the shared cleanup below also runs when some
    // of them are missing.
    bool ok = matrix && block && line && net;
    for (int r = 0; ok && r < rows; ++r)
        for (int c = 0; ok && c < columns; ++c) {
            const SplinePatch *p = spline->patches[r][c];
            double u_length = p->u_end - p->u_start, v_length = p->v_end - p->v_start;
            for (int d = 0; ok && d < 3; ++d) {
                // The three coefficient blocks of a patch are x, y and z, and each is converted on
                // its own; d picks both the block and the coordinate written at the end.
                const SplineCoefficients &src = p->coefficients[d];
                // The block extended with zeros to (a + 1) x (a + 1).
                for (int k = 0; k < size; ++k)
                    for (int l = 0; l < size; ++l)
                        block[k * size + l] = k < src.row_count && l < src.column_count ? src.rows[k][l] : 0.0;
                // Unit square of the patch: along k over the v length, along l over the u length.
                for (int l = 0; l < size; ++l) {
                    // A column is not contiguous in the block, so it is gathered into line,
                    // reparametrised there and written back. With length 2, a coefficient 3 of the
                    // square term becomes 3 * 2 * 2 = 12.
                    for (int k = 0; k < size; ++k) line[k] = block[k * size + l];
                    reparametrise_polynomial(line, size, 0.0, v_length, line);
                    for (int k = 0; k < size; ++k) block[k * size + l] = line[k];
                }
                // Rows are contiguous and can be converted where they stand. Input and output are
                // the same array here and in the column case, so the function must allow that.
                for (int k = 0; k < size; ++k) reparametrise_polynomial(block + k * size, size, 0.0, u_length, block + k * size);
                // P = B K B^T: B along the column index of each row, then along the row index.
                for (int k = 0; k < size; ++k) {
                    // The results collect in line because each sum still reads the old row;
                    // writing them into the block at once would spoil the sums that follow.
                    for (int i = 0; i < size; ++i) {
                        double s = 0.0;
                        for (int l = 0; l <= i; ++l) s += matrix[i * size + l] * block[k * size + l];
                        line[i] = s;
                    }
                    for (int i = 0; i < size; ++i) block[k * size + i] = line[i];
                }
                // Works on the output of the row pass. Afterwards entry [k * size + l] is one
                // coordinate of a Bezier point, with k counting along v and l along u.
                for (int l = 0; l < size; ++l) {
                    for (int i = 0; i < size; ++i) {
                        double s = 0.0;
                        for (int k = 0; k <= i; ++k) s += matrix[i * size + k] * block[k * size + l];
                        line[i] = s;
                    }
                    for (int i = 0; i < size; ++i) block[i * size + l] = line[i];
                }
                // Points shared with the previous patch along u or v were made by that patch.
                for (int k = c > 0 ? 1 : 0; ok && k < size; ++k)
                    for (int l = r > 0 ? 1 : 0; l < size; ++l) {
                        // The net is indexed u first and the block v first, so l and k change
                        // places. With a = 3, patch row 1, column 0, l = 2 and k = 1 lands in
                        // net[5][1].
                        CartesianPoint *&q = net[r * a + l][c * a + k];
                        // The point is made while x is written; the passes for y and z find it
                        // there and just add their coordinate.
                        if (q == nullptr) q = new_cartesian_point();
                        if (q == nullptr) {
                            ok = false;
                            break;
                        }
                        q->coordinates[d] = block[k * size + l];
                    }
            }
        }
    pool_free(matrix);
    pool_free(block);
    pool_free(line);
    if (!ok) {
        release_points(net, static_cast<int>(nu), static_cast<int>(nv));
        return 0;
    }
    // The old net of out is dropped after the new one is complete, so a failure leaves out as it
    // was. out must therefore be an initialised record, with either a net of its own or none.
    release_points(out->common.control_points, out->common.u_count, out->common.v_count);
    // The whole header is assigned, use_count included. A caller that wants to release out itself
    // must set the count back to 0, as spline_to_rational does.
    out->header = spline->header;
    out->common.u_degree = out->common.v_degree = a;
    out->common.u_count = static_cast<int>(nu);
    out->common.v_count = static_cast<int>(nv);
    out->common.control_points = net;
    out->common.u_closed = out->common.v_closed = 0;
    return 1;
}

// ---- elementary surfaces as surfaces of revolution ----

int cylinder_to_revolution(const CylindricalSurface *cylinder, const CartesianPoint *first, const CartesianPoint *last,
                           SurfaceOfRevolution *out) {
    // first and last are the ends of the straight generatrix and are copied into the new line. The
    // position needs an axis; its reference direction is not read.
    if (cylinder == nullptr || out == nullptr || first == nullptr || last == nullptr ||
        !position_ok(cylinder->position, false, true))
        return 0;
    Direction *axis = cylinder->position->axis;
    Line *line = new_line_between(first->coordinates, last->coordinates);
    EntityRef *swept = ref_of(kind::line, line);
    // ref_of leaves the line with the caller when it fails. finish_revolution then receives null
    // and returns 0.
    if (swept == nullptr) release_line(line);
    if (!finish_revolution(&cylinder->header, cylinder->position->location, axis, swept, out)) return 0;
    // An axis pointing away from every positive half-axis is turned round: the same line, so
    // the same surface once revolved through the full angle. Taking the absolute value of
    // each ratio would also move an oblique axis such as (1, -1, 0) onto another line.
    bool positive = false;
    // When no ratio is positive, taking absolute values negates the whole vector: (-1, 0, -2)
    // becomes (1, 0, 2). The direction is the cylinder's own record, borrowed by out, so the
    // cylinder sees the change too.
    for (double ratio : axis->ratios) positive = positive || ratio > 0.0;
    if (!positive)
        for (double &ratio : axis->ratios) ratio = std::fabs(ratio);
    return 1;
}

int cone_to_revolution(const ConicalSurface *cone, SurfaceOfRevolution *out) {
    if (cone == nullptr || out == nullptr || !position_ok(cone->position, true, false)) return 0;
    double t = std::tan(cone->semi_angle);
    // The height below divides by t, so an angle whose tangent is almost 0, or not finite, is
    // refused before anything is allocated.
    if (!std::isfinite(t) || std::fabs(t) < 1e-12) return 0;
    const double *o = cone->position->location->coordinates, *d = cone->position->ref_direction->ratios;
    double s[3] = {o[0], o[1] + cone->radius, o[2]};
    // The distance over which the radius shrinks to 0. For radius 2 and a half-angle of 45 degrees
    // t is 1 and h is 2; a smaller angle moves the apex further away.
    double h = cone->radius / t;
    double apex[3] = {o[0] + h * d[0], o[1] + h * d[1], o[2] + h * d[2]};
    Line *line = new_line_between(s, apex);
    EntityRef *swept = ref_of(kind::line, line);
    if (swept == nullptr) release_line(line);
    return finish_revolution(&cone->header, cone->position->location, cone->position->ref_direction, swept, out);
}

// Sweeps a half circle from pole to pole around the sphere's axis; revolving a full circle would
// cover the surface twice.
int sphere_to_revolution(const SphericalSurface *sphere, SurfaceOfRevolution *out) {
    if (sphere == nullptr || out == nullptr || !position_ok(sphere->position, true, true)) return 0;
    const Axis2Placement3d *p = sphere->position;
    // The two directions trade places: the circle's normal is the sphere's reference direction,
    // and its parameter 0 points along the sphere's axis. With axis z and radius 5 at the origin,
    // the arc runs from (0, 0, 5) to (0, 0, -5).
    Circle *circle = new_circle_at(p->location->coordinates, p->ref_direction->ratios, p->axis->ratios, sphere->radius);
    TrimmedCurve *half = circle ? new_trimmed_curve() : nullptr;
    EntityRef *basis = half ? ref_of(kind::circle, circle) : nullptr;
    // Covers a failure of the circle, the trimmed curve or the reference. The trimmed curve does
    // not hold the circle yet, so the two are given back separately.
    if (basis == nullptr) {
        release_circle(circle);
        pool_free(half);
        return 0;
    }
    half->basis_curve = basis;
    half->trim_1[0].kind = kind::TRIM_PARAMETER;
    half->trim_1[0].parameter = 0.0;
    half->trim_2[0].kind = kind::TRIM_PARAMETER;
    half->trim_2[0].parameter = PI;
    half->sense_agreement = 1;
    half->master_representation = 1;
    EntityRef *swept = ref_of(kind::trimmed_curve, half);
    // By now the trimmed curve owns its basis, so releasing it covers the circle as well.
    if (swept == nullptr) release_trimmed_curve(half);
    return finish_revolution(&sphere->header, p->location, p->axis, swept, out);
}

int torus_to_revolution(const ToroidalSurface *torus, SurfaceOfRevolution *out) {
    if (torus == nullptr || out == nullptr || !position_ok(torus->position, true, true)) return 0;
    const Axis2Placement3d *p = torus->position;
    Direction y = {};
    // y is perpendicular to both the axis and the reference direction. If these two are parallel
    // it has no length, the normalising fails and the torus is refused.
    cross_product(p->axis, p->ref_direction, &y);
    if (!normalise_vector(&y, &y, 3)) return 0;
    // The generatrix circle's centre lies on the circle of the major radius around the axis.
    const double *o = p->location->coordinates;
    double centre[3];
    // With axis z, reference direction x and radii 10 and 2 at the origin, y is (0, 1, 0) and the
    // centre (0, 10, 0). The circle stands in the plane x = 0 and crosses y at 8 and 12.
    for (int k = 0; k < 3; ++k) centre[k] = o[k] + torus->major_radius * y.ratios[k];
    Circle *circle = new_circle_at(centre, p->ref_direction->ratios, p->axis->ratios, torus->minor_radius);
    EntityRef *swept = ref_of(kind::circle, circle);
    if (swept == nullptr) release_circle(circle);
    return finish_revolution(&torus->header, p->location, p->axis, swept, out);
}

// Counterpart of finish_revolution, which borrows the location and the axis. While other users are
// counted it just lowers the count and returns the record; otherwise it frees the record and
// returns null.
SurfaceOfRevolution *release_borrowed_revolution(SurfaceOfRevolution *s) {
    if (s == nullptr) return nullptr;
    if (s->header.use_count != 0) {
        --s->header.use_count;
        return s;
    }
    s->swept_curve = release_curve_entity(s->swept_curve);
    // The location and axis belong to the source surface's position.
    pool_free(s->axis_position);
    s->axis_position = nullptr;
    pool_free(s);
    return nullptr;
}

// ---- boundaries ----

void boundary_extent(const BoundaryCurve *boundary, CartesianPoint *first, CartesianPoint *last) {
    init_entity_header(&first->header);
    init_entity_header(&last->header);
    first->dimension = last->dimension = 3;
    // Both points are set to the origin first, so a boundary without a readable first segment
    // gives two zero points instead of stale values.
    for (int k = 0; k < 3; ++k) first->coordinates[k] = last->coordinates[k] = 0.0;
    if (boundary == nullptr || boundary->segments == nullptr || boundary->segment_count < 1 ||
        boundary->segments[0] == nullptr)
        return;
    curve_start_point(boundary->segments[0]->parent_curve, first);
    // The end is taken from the second segment, not from the last one. On a four-sided boundary
    // two sides lead from the starting corner to the opposite one, for example (0, 0) to (0, 1) to
    // (1, 1).
    const CompositeCurveSegment *end =
        boundary->segment_count > 1 && boundary->segments[1] ? boundary->segments[1] : boundary->segments[0];
    curve_end_point(end->parent_curve, last);
}

namespace {

// A kind-124 curve through the points, its knots those given (reversed with the points when
// `reverse`); null on exhaustion.
BSplineCurveWithKnots *side_curve(CartesianPoint *const *points, int count, int degree, const double *knots,
                                  const int *multiplicities, int knot_count, bool reverse) {
    BSplineCurveWithKnots *c = new_b_spline_curve_with_knots();
    if (c == nullptr) return nullptr;
    c->common.degree = degree;
    c->common.control_points = geometry_array<CartesianPoint *>(count);
    c->knots = geometry_array<double>(knot_count);
    c->knot_multiplicities = geometry_array<int>(knot_count);
    // Each count is set just when its array exists, so releasing a partly built curve does not
    // index a missing array.
    if (c->common.control_points) c->common.control_point_count = count;
    if (c->knots) c->knot_count = knot_count;
    bool ok = c->common.control_points && c->knots && c->knot_multiplicities;
    for (int i = 0; ok && i < count; ++i) {
        // The points are copied, so the curve is independent of the surface net it was taken from.
        c->common.control_points[i] = point_at(points[reverse ? count - 1 - i : i]->coordinates);
        ok = c->common.control_points[i] != nullptr;
    }
    if (!ok) return release_b_spline_curve_with_knots(c);
    // Mirroring a knot as sum - knot keeps the range and the ascending order. Knots 0, 1, 4 have
    // the sum 4 and reverse to 0, 3, 4; the multiplicities are read from the far end in the same
    // way.
    double sum = knots[0] + knots[knot_count - 1];
    for (int j = 0; j < knot_count; ++j) {
        int from = reverse ? knot_count - 1 - j : j;
        c->knots[j] = reverse ? sum - knots[from] : knots[from];
        c->knot_multiplicities[j] = multiplicities[from];
    }
    return c;
}

// A surface curve reference of one side: the 3D curve and its pcurve.
EntityRef *side_surface_curve(BSplineCurveWithKnots *curve_3d, double u0, double v0, double u1, double v1) {
    // Takes over curve_3d in each outcome, and a null curve gives null, so the result of
    // side_curve can be passed in directly.
    SurfaceCurve *sc = curve_3d ? new_surface_curve() : nullptr;
    if (sc == nullptr) {
        release_b_spline_curve_with_knots(curve_3d);
        return nullptr;
    }
    sc->curve_3d = ref_of(kind::b_spline_curve_with_knots, curve_3d);
    // The surface curve does not hold the 3D curve when its reference failed, so releasing the
    // surface curve below would not reach it.
    if (sc->curve_3d == nullptr) release_b_spline_curve_with_knots(curve_3d);
    sc->associated_geometry = geometry_array<EntityRef *>(1);
    if (sc->associated_geometry) {
        sc->associated_geometry_count = 1;
        // The side is a straight segment in parameter space from (u0, v0) to (u1, v1). Two points
        // of degree 1 are a valid piecewise Bezier curve of a single span.
        sc->associated_geometry[0] = parameter_pcurve(kind::piecewise_bezier_curve, u0, v0, u1, v1);
    }
    EntityRef *r = sc->curve_3d && sc->associated_geometry && sc->associated_geometry[0]
                       ? ref_of(kind::surface_curve, sc)
                       : nullptr;
    if (r == nullptr) release_surface_curve(sc);
    return r;
}

}  // namespace

CompositeCurveList *natural_boundary(const BSplineSurfaceWithKnots *s) {
    if (s == nullptr || !readable(s->common) ||
        !knots_fit(s->u_multiplicities, s->u_knots, s->u_knot_count, s->common.u_count, s->common.u_degree) ||
        !knots_fit(s->v_multiplicities, s->v_knots, s->v_knot_count, s->common.v_count, s->common.v_degree))
        return nullptr;
    const BSplineSurfaceCommon &c = s->common;
    int nu = c.u_count, nv = c.v_count;
    CartesianPoint ***net = c.control_points;
    // The points of a side with fixed v lie in different rows, so their pointers are gathered
    // here. A side with fixed u is already one row of the net. The array borrows the points and is
    // freed without them.
    CartesianPoint **u_side = geometry_array<CartesianPoint *>(nu);  // a row across u
    CompositeCurveList *result = u_side ? new_outer_boundary(4) : nullptr;
    if (result == nullptr) {
        pool_free(u_side);
        return nullptr;
    }
    // The corners come from the first and last stored knots; knots_fit above has made sure that
    // there is at least one in each direction.
    double u0 = s->u_knots[0], u1 = s->u_knots[s->u_knot_count - 1];
    double v0 = s->v_knots[0], v1 = s->v_knots[s->v_knot_count - 1];
    // The four sides around the domain: which row or column, its sense, and the corners.
    struct Side {
        bool along_u;  // the side runs across u (v fixed)
        int fixed;     // the fixed index in the other direction
        bool reverse;
        double a[2], b[2];
    };
    // The sides run (u0, v0), (u1, v0), (u1, v1), (u0, v1) and back, each starting where the one
    // before ends. reverse must agree with a and b, or the 3D curve and its pcurve would run in
    // opposite directions.
    const Side sides[4] = {
        {true, 0, false, {u0, v0}, {u1, v0}},       // v first
        {false, nu - 1, false, {u1, v0}, {u1, v1}},  // u last
        {true, nv - 1, true, {u1, v1}, {u0, v1}},    // v last
        {false, 0, true, {u0, v1}, {u0, v0}},        // u first
    };
    bool ok = true;
    for (const Side &side : sides) {
        CartesianPoint *const *points;
        int count;
        if (side.along_u) {
            for (int i = 0; i < nu; ++i) u_side[i] = net[i][side.fixed];
            points = u_side;
            count = nu;
        } else {
            points = net[side.fixed];
            count = nv;
        }
        // A side drawn together into one point bounds nothing.
        if (same_point(points[0], points[count - 1])) continue;
        BSplineCurveWithKnots *curve =
            side.along_u ? side_curve(points, count, c.u_degree, s->u_knots, s->u_multiplicities, s->u_knot_count, side.reverse)
                         : side_curve(points, count, c.v_degree, s->v_knots, s->v_multiplicities, s->v_knot_count, side.reverse);
        // A failed curve passes through as null: side_surface_curve returns null for it and
        // append_segment then returns false, so this single test covers the whole chain.
        ok = append_segment(result->boundary, side_surface_curve(curve, side.a[0], side.a[1], side.b[0], side.b[1]));
        if (!ok) break;
    }
    pool_free(u_side);
    if (!ok) return release_composite_curve_list(result);
    return result;
}

// Each side is a pcurve with no 3D curve, so the boundary can be read in parameter space but not
// in model space. It fits a surface whose u and v run from 0 to 1.
CompositeCurveList *unit_square_boundary() {
    CompositeCurveList *result = new_outer_boundary(4);
    if (result == nullptr) return nullptr;
    // The first corner is repeated at the end, so side i runs from corner i to corner i + 1 and
    // the fourth side closes the loop.
    static const double corners[5][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        EntityRef *p = parameter_pcurve(kind::bezier_curve, corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1]);
        // append_segment has already released the failed side, so just the list with the sides
        // before it is left to release.
        if (!append_segment(result->boundary, p)) return release_composite_curve_list(result);
    }
    return result;
}

// Returns -1 when there are no boundaries at all and 0 when there is just an outer one;
// plane_to_patch relies on the difference. Null entries are not counted.
int inner_boundary_count(const CurveBoundedSurface *surface) {
    if (surface == nullptr || surface->boundaries == nullptr || surface->boundary_count < 1) return -1;
    int inner = 0;
    for (int i = 0; i < surface->boundary_count; ++i)
        if (surface->boundaries[i] && surface->boundaries[i]->tag != kind::boundary_curve) ++inner;
    return inner;
}

// Boundary 0 is the outer one, and 1, 2 and so on are the inner ones in stored order. Null entries
// are skipped as in inner_boundary_count, so the two agree on the numbering.
CompositeCurve *boundary_as_composite(const CurveBoundedSurface *surface, int which, int space) {
    if (surface == nullptr || surface->boundaries == nullptr || which < 0) return nullptr;
    const CompositeCurveList *chosen = nullptr;
    int inner = 0;
    for (int i = 0; chosen == nullptr && i < surface->boundary_count; ++i) {
        const CompositeCurveList *b = surface->boundaries[i];
        if (b == nullptr) continue;
        if (b->tag == kind::boundary_curve) {
            if (which == 0) chosen = b;
        } else if (++inner == which) {
            chosen = b;
        }
    }
    CompositeCurveSegment *const *segments;
    int count;
    boundary_segments(chosen, &segments, &count);
    // Also covers a boundary that was not found: chosen is then null and the count is 0. Past this
    // line chosen can be read.
    if (count < 1) return nullptr;
    // The first pass checks each segment and decides how the parents are held; the second builds
    // the result. The second can therefore follow the segments and curves without repeating the
    // tests.
    bool all_borrowed = true;
    for (int i = 0; i < count; ++i) {
        const EntityRef *curve = segments[i] ? curve_in_space(segments[i]->parent_curve, space) : nullptr;
        if (curve == nullptr || curve->member == nullptr) return nullptr;
        if (curve->kind == kind::pcurve && space == BOUNDARY_MODEL_SPACE) return nullptr;
        if (curve->kind != kind::curve) all_borrowed = false;
        // A reference held by a kind-120 record stands for the curve it refers to.
        const EntityRef *target = curve->kind == kind::curve ? static_cast<const EntityRef *>(curve->member) : curve;
        if (target->member == nullptr) return nullptr;
        // A single segment that is already a composite curve is not wrapped in another. Its use
        // count goes up instead, so the caller releases the result in the same way in both cases.
        if (count == 1 && target->kind == kind::composite_curve) {
            auto *composite = static_cast<CompositeCurve *>(target->member);
            ++composite->header.use_count;
            return composite;
        }
    }
    CompositeCurve *result = new_composite_curve();
    if (result == nullptr) return nullptr;
    copy_entity_header(&result->header, &chosen->header);
    // One mode holds for the whole record. When even one curve is not held by a kind-120 record,
    // all segments get references of their own, including those that could have been borrowed.
    result->ownership_mode = all_borrowed ? SEGMENTS_BORROW_PARENTS : SEGMENTS_SHARE_PARENTS;
    result->segments = geometry_array<CompositeCurveSegment *>(count);
    bool ok = result->segments != nullptr;
    for (int i = 0; ok && i < count; ++i) {
        const EntityRef *curve = curve_in_space(segments[i]->parent_curve, space);
        const EntityRef *target = curve->kind == kind::curve ? static_cast<const EntityRef *>(curve->member) : curve;
        CompositeCurveSegment *s = new_composite_curve_segment();
        EntityRef *parent = nullptr;
        if (s && all_borrowed) {
            // The segment uses the source's own reference, which the mode set above marks as
            // borrowed. Releasing the result must not free it.
            parent = const_cast<EntityRef *>(target);
        } else if (s) {
            parent = new_entity_ref();
            // The new reference points at the same curve as the source. Changing a curve through
            // the composite therefore changes the source boundary, which plane_to_patch uses.
            if (parent) share_curve_member(target, parent);
        }
        if (parent == nullptr) {
            pool_free(s);
            ok = false;
            break;
        }
        copy_entity_header(&s->header, &segments[i]->header);
        s->transition = segments[i]->transition;
        s->same_sense = segments[i]->same_sense;
        s->parent_curve = parent;
        // A segment is counted after it is complete, so a release after a failure walks finished
        // segments alone.
        result->segments[result->segment_count++] = s;
    }
    if (!ok) return release_composite_curve(result);
    return result;
}

// Copies the kind and the pointer, not the curve, and raises no use count. The target is a second
// view of the member and must not be treated as its owner.
void share_curve_member(const EntityRef *source, EntityRef *target) {
    if (source == nullptr || target == nullptr) return;
    target->kind = source->kind;
    target->member = source->member;
}

int plane_to_patch(CurveBoundedSurface *surface) {
    // Surfaces on any other basis are returned untouched with 0.
    if (surface == nullptr || surface->basis_surface == nullptr || surface->basis_surface->kind != kind::plane ||
        surface->basis_surface->member == nullptr)
        return 0;
    auto *plane = static_cast<Plane *>(surface->basis_surface->member);
    const Axis2Placement3d *position = plane->position;
    Direction frame[3] = {};
    build_axis_frame(3, position ? position->axis : nullptr, position ? position->ref_direction : nullptr, frame);
    const double origin[3] = {0.0, 0.0, 0.0};
    // A plane without a position or location is taken to start at the origin.
    const double *location = position && position->location ? position->location->coordinates : origin;
    // The boundaries in parameter space: the outer one (if any) and every inner one.
    int inner = inner_boundary_count(surface);
    if (inner < 0) return 0;
    // Index 0 stands for the outer boundary even when there is none, so a surface with 2 inner
    // boundaries always asks for 3.
    int total = inner + 1;
    CompositeCurve **composites = geometry_array<CompositeCurve *>(total);
    if (composites == nullptr) return 0;
    bool ok = true;
    int found = 0;
    for (int b = 0; ok && b < total; ++b) {
        // A missing outer boundary is accepted and leaves its slot null, which the later loops
        // skip.
        composites[b] = boundary_as_composite(surface, b, BOUNDARY_PARAMETER_SPACE);
        if (composites[b]) ++found;
        else if (b > 0) ok = false;  // an inner boundary that cannot be read
    }
    Rectangle rect = {0, 0, 0, 0, true};
    // One rectangle encloses all boundaries, because they all have to be mapped by the same
    // scaling to keep their places relative to each other.
    for (int b = 0; ok && b < total; ++b) {
        CompositeCurve *c = composites[b];
        for (int i = 0; c && ok && i < c->segment_count; ++i)
            ok = c->segments[i] && widen_by_curve(&rect, c->segments[i]->parent_curve);
    }
    // rescale() divides by the width and the height, so a rectangle with practically no extent in
    // either direction is refused.
    ok = ok && found > 0 && !rect.empty && rect.x_max - rect.x_min > 1e-12 && rect.y_max - rect.y_min > 1e-12;
    BSplineSurface *patch = ok ? new_b_spline_surface() : nullptr;
    CartesianPoint ***net = patch ? new_point_net(2, 2) : nullptr;
    for (int i = 0; net && i < 2; ++i)
        for (int j = 0; net && j < 2; ++j) {
            // i selects x and j selects y, so net[0][1] is the corner (x_min, y_max). u then
            // follows the frame's first direction and v its second, matching the rescaled
            // boundaries.
            double x = i ? rect.x_max : rect.x_min, y = j ? rect.y_max : rect.y_min, xyz[3];
            for (int k = 0; k < 3; ++k) xyz[k] = location[k] + x * frame[0].ratios[k] + y * frame[1].ratios[k];
            net[i][j] = point_at(xyz);
            // The loops and the test below depend on this release setting net to null: that ends
            // both loops and marks the conversion as failed.
            if (net[i][j] == nullptr) release_points(net, 2, 2);
        }
    // Rescaling overwrites the boundary curves in place and cannot be undone, so it waits until
    // the last allocation has succeeded. Up to here a failure leaves the surface as it was.
    if (net != nullptr) {
        for (int b = 0; b < total; ++b) {
            CompositeCurve *c = composites[b];
            // The composites share their curves with the surface's boundaries, so this moves the
            // surface's own curves into the unit square.
            for (int i = 0; c && i < c->segment_count; ++i) rescale_curve(c->segments[i]->parent_curve, rect);
        }
        // The header has to be copied before the plane is released a few lines below.
        copy_entity_header(&patch->header, &plane->header);
        patch->common.u_degree = patch->common.v_degree = 1;
        patch->common.u_count = patch->common.v_count = 2;
        patch->common.control_points = net;
        patch->common.surface_form = 10;
        patch->common.u_closed = patch->common.v_closed = patch->common.self_intersect = 0;
        release_plane(plane);
        // The existing reference is redirected instead of replaced, so whoever holds it now sees
        // the patch. Two points of degree 1 imply the knots 0 and 1, so the patch runs over the
        // same unit square as the boundaries.
        surface->basis_surface->kind = kind::quasi_uniform_surface;
        surface->basis_surface->member = patch;
    } else {
        // The patch has no net here, so freeing the record alone is enough.
        pool_free(patch);
    }
    // Runs on success and on failure. When the boundary loop stopped early the slots it did not
    // reach must be null, just like that of a missing outer boundary.
    for (int b = 0; b < total; ++b) release_composite_curve(composites[b]);
    pool_free(composites);
    return net != nullptr ? 1 : 0;
}
