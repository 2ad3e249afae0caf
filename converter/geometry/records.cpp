// Allocation of geometry-model records, the header routines, and the constructors of the
// point, placement, transformation, curve, surface, topology and solid records.
#include "geometry/records.h"

#include <cstring>

#include "support/pool.h"

namespace {
// Allocations left before an injected failure; negative: no injection.
int fail_countdown = -1;
}  // namespace

// Lets `n` allocations succeed and fails the one after: 0 fails the next call, 2 fails the third.
// A negative value switches the injection off.
void geometry_fail_allocation_after(int n) { fail_countdown = n; }

void *geometry_alloc(std::size_t size) {
    // The decrement happens as part of the test, so the failing call takes the counter from 0 to
    // -1. One setting therefore causes one failure, and later allocations go through again.
    if (fail_countdown >= 0 && fail_countdown-- == 0) return nullptr;
    void *block = st_malloc(size);
    // Blocks reused from the free list hold old bytes: every record starts zeroed.
    if (block) std::memset(block, 0, size);
    // Null means exhaustion or an injected failure; callers cannot tell which and treat both
    // alike.
    return block;
}

char *geometry_strdup(const char *text) {
    // Null in gives null out, the same result as exhaustion. A caller that must tell them apart
    // has to replace null beforehand, as build_styled_text does with an empty string.
    if (!text) return nullptr;
    std::size_t length = std::strlen(text);
    char *copy = static_cast<char *>(geometry_alloc(length + 1));
    // Copying one byte more than the length brings the terminator along.
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

// ---- header routines ----

void init_entity_header(EntityHeader *header) {
    // The clearing must come first, since the two non-zero defaults below would otherwise be
    // wiped.
    std::memset(header, 0, sizeof *header);
    header->line_font = 1;
    header->entity_number = -1;
}

// Copies the whole header but leaves the target its own use_count, which is saved first because
// the block copy overwrites it. memmove keeps the call valid when both pointers name the same
// header.
void copy_entity_header(EntityHeader *target, const EntityHeader *source) {
    int use_count = target->use_count;
    std::memmove(target, source, sizeof *target);
    target->use_count = use_count;
}

// Copies these two fields unconditionally, whereas inherit_attributes gives way to a target that
// already has a name.
void copy_colour_level(EntityHeader *target, const EntityHeader *source) {
    target->colour = source->colour;
    target->level = source->level;
}

void inherit_attributes(EntityHeader *target, const EntityHeader *source) {
    // A non-empty name marks the target as having its own attributes, so none of them is touched.
    // After a non-empty name has been inherited, a second call changes nothing; after an empty
    // one, the target can still inherit from another source.
    if (target->name[0] != '\0') return;
    target->colour = source->colour;
    target->level = source->level;
    std::memmove(target->name, source->name, sizeof target->name);
    // Guards against a source name that fills its array without a terminator; the last character
    // is given up for it.
    target->name[ENTITY_NAME_SIZE - 1] = '\0';
    // line_font is not inherited, so a target keeps its own font even when it takes over the
    // weight and colour.
    target->line_weight = source->line_weight;
}

// ---- constructors ----

Direction *new_direction() { return new_record<Direction>(); }
Vector *new_vector() { return new_record<Vector>(); }

CartesianPoint *new_cartesian_point() {
    CartesianPoint *p = new_record<CartesianPoint>();
    // Points start three-dimensional. Code that wants a planar point lowers this afterwards, as
    // new_point_xy does and as build_leader does for its arc centre.
    if (p) p->dimension = 3;
    return p;
}

// The point is returned with dimension 3 whatever `z` is; a zero `z` does not make it planar.
CartesianPoint *new_point_xyz(double x, double y, double z) {
    CartesianPoint *p = new_cartesian_point();
    if (p) {
        p->coordinates[0] = x;
        p->coordinates[1] = y;
        p->coordinates[2] = z;
    }
    return p;
}

CartesianPoint *new_point_xy(double x, double y) {
    CartesianPoint *p = new_point_xyz(x, y, 0.0);
    // The third coordinate is set to 0.0 as well, so code that reads all three finds a defined
    // value.
    if (p) p->dimension = 2;
    return p;
}

// Stores the components as given, without scaling them to unit length. Callers that need a unit
// vector must pass one.
Direction *new_direction_xyz(double x, double y, double z) {
    Direction *d = new_direction();
    if (d) {
        d->ratios[0] = x;
        d->ratios[1] = y;
        d->ratios[2] = z;
    }
    return d;
}

CartesianTransformationOperator2d *new_transformation_2d() {
    auto *t = new_record<CartesianTransformationOperator2d>();
    // The scale must not stay at the zero of a fresh record, as that would collapse whatever is
    // transformed to a single point. The other two transformation constructors do the same.
    if (t) t->scale = 1.0;
    return t;
}

CartesianTransformationOperator3d *new_transformation_3d() {
    auto *t = new_record<CartesianTransformationOperator3d>();
    if (t) t->scale = 1.0;
    return t;
}

TransformationSelect *new_transformation_select() {
    auto *t = new_record<TransformationSelect>();
    if (t) t->scale = 1.0;
    return t;
}

// EntityRef puts its kind before the header, so it does not fit new_record.
EntityRef *new_entity_ref() {
    auto *r = static_cast<EntityRef *>(geometry_alloc(sizeof(EntityRef)));
    // geometry_alloc has already zeroed the record, so `kind` and `member` start as 0 and null.
    // The header still needs this call for its non-zero defaults.
    if (r) init_entity_header(&r->header);
    return r;
}

// Builds the reference, the placement and its three parts as one tree that the caller owns, or
// returns null. The argument order is location, ref direction, axis; all are arrays of three
// doubles, so the compiler will not notice a swap. The values are copied and the arrays need not
// outlive the call.
EntityRef *new_placement_3d_ref(const double location[3], const double ref_direction[3], const double axis[3]) {
    EntityRef *ref = new_entity_ref();
    if (!ref) return nullptr;
    ref->kind = kind::axis2_placement_3d;
    auto *p = new_axis2_placement_3d();
    // Linked before the null test, so that the reference is complete for release whichever step
    // fails.
    ref->member = p;
    if (!p) return release_axis2_placement(ref);
    p->location = new_point_xyz(location[0], location[1], location[2]);
    p->ref_direction = new_direction_xyz(ref_direction[0], ref_direction[1], ref_direction[2]);
    p->axis = new_direction_xyz(axis[0], axis[1], axis[2]);
    // The three parts are built without a test in between. Those that succeeded already hang under
    // the placement, so a single release frees them together with the reference.
    if (!p->location || !p->ref_direction || !p->axis) return release_axis2_placement(ref);
    return ref;
}

// Constructors written on one line add no defaults to what new_record provides. A record type that
// needs another starting value gets a longer constructor, which must test for null before it sets
// the field.
SelectEntity *new_select_entity() { return new_record<SelectEntity>(); }
Placement *new_placement() { return new_record<Placement>(); }
Axis1Placement *new_axis1_placement() { return new_record<Axis1Placement>(); }
Axis2Placement2d *new_axis2_placement_2d() { return new_record<Axis2Placement2d>(); }
Axis2Placement3d *new_axis2_placement_3d() { return new_record<Axis2Placement3d>(); }
PointOnCurve *new_point_on_curve() { return new_record<PointOnCurve>(); }
PointOnSurface *new_point_on_surface() { return new_record<PointOnSurface>(); }
DegeneratePcurve *new_degenerate_pcurve() { return new_record<DegeneratePcurve>(); }
PointReplica *new_point_replica() { return new_record<PointReplica>(); }
Line *new_line() { return new_record<Line>(); }
Polyline *new_polyline() { return new_record<Polyline>(); }
Circle *new_circle() { return new_record<Circle>(); }
Ellipse *new_ellipse() { return new_record<Ellipse>(); }
Hyperbola *new_hyperbola() { return new_record<Hyperbola>(); }
Parabola *new_parabola() { return new_record<Parabola>(); }

namespace {
// Shared starting values of the four B-spline curve records. It takes the address of the embedded
// common part, so callers must have checked the record for null first.
void init_bspline_common(BSplineCurveCommon *c) {
    c->curve_form = 5;
    c->closed_curve = -1;
    c->self_intersect = -1;
}

// The surface counterpart of the routine above. It starts the form at 10 where curves use 5, and
// has a closed flag for each of the two directions.
void init_surface_common(BSplineSurfaceCommon *c) {
    c->surface_form = 10;
    c->u_closed = -1;
    c->v_closed = -1;
    c->self_intersect = -1;
}
}  // namespace

BSplineCurve *new_b_spline_curve() {
    auto *c = new_record<BSplineCurve>();
    if (c) init_bspline_common(&c->common);
    return c;
}

BSplineCurveWithKnots *new_b_spline_curve_with_knots() {
    auto *c = new_record<BSplineCurveWithKnots>();
    if (c) {
        init_bspline_common(&c->common);
        // Set in the variants with knots alone; the common part has no such default, so the
        // rational variant with knots must repeat it.
        c->knot_spec = 1;
    }
    return c;
}

RationalBSplineCurve *new_rational_b_spline_curve() {
    auto *c = new_record<RationalBSplineCurve>();
    if (c) init_bspline_common(&c->common);
    return c;
}

RationalBSplineCurveWithKnots *new_rational_b_spline_curve_with_knots() {
    auto *c = new_record<RationalBSplineCurveWithKnots>();
    if (c) {
        init_bspline_common(&c->common);
        c->knot_spec = 1;
    }
    return c;
}

BSplineCurveSelect *new_b_spline_curve_select() { return new_record<BSplineCurveSelect>(); }

TrimmedCurve *new_trimmed_curve() {
    auto *c = new_record<TrimmedCurve>();
    if (c) {
        // build_leader sets neither of these two fields on its arc and so depends on the defaults
        // given here.
        c->sense_agreement = 1;
        c->master_representation = 2;
    }
    return c;
}

Pcurve *new_pcurve() { return new_record<Pcurve>(); }
CurveReplica *new_curve_replica() { return new_record<CurveReplica>(); }

ParametricSplineCurve *new_parametric_spline_curve() {
    auto *c = new_record<ParametricSplineCurve>();
    // Matches the default of new_cartesian_point; a planar spline has to change it after
    // construction.
    if (c) c->dimension = 3;
    return c;
}

SplineSegment *new_spline_segment() { return new_record<SplineSegment>(); }

CompositeCurveSegment *new_composite_curve_segment() {
    auto *s = new_record<CompositeCurveSegment>();
    if (s) {
        // Both fields would otherwise start at zero, so a caller who wants the other sense must
        // clear `same_sense` explicitly.
        s->transition = 1;
        s->same_sense = 1;
    }
    return s;
}

CompositeCurve *new_composite_curve() {
    auto *c = new_record<CompositeCurve>();
    // The composite curve, the composite curve list and the boundary curve are separate record
    // types that share this default, so a change to one belongs in all three.
    if (c) c->self_intersect = -1;
    return c;
}

CompositeCurveList *new_composite_curve_list() {
    auto *c = new_record<CompositeCurveList>();
    if (c) c->self_intersect = -1;
    return c;
}

BoundaryCurve *new_boundary_curve() {
    auto *c = new_record<BoundaryCurve>();
    if (c) c->self_intersect = -1;
    return c;
}

OffsetCurve2d *new_offset_curve_2d() { return new_record<OffsetCurve2d>(); }
OffsetCurve3d *new_offset_curve_3d() { return new_record<OffsetCurve3d>(); }
SurfaceCurve *new_surface_curve() { return new_record<SurfaceCurve>(); }
IntersectionCurve *new_intersection_curve() { return new_record<IntersectionCurve>(); }
Plane *new_plane() { return new_record<Plane>(); }
CylindricalSurface *new_cylindrical_surface() { return new_record<CylindricalSurface>(); }
ConicalSurface *new_conical_surface() { return new_record<ConicalSurface>(); }
SphericalSurface *new_spherical_surface() { return new_record<SphericalSurface>(); }
ToroidalSurface *new_toroidal_surface() { return new_record<ToroidalSurface>(); }
SweptSurface *new_swept_surface() { return new_record<SweptSurface>(); }
SurfaceOfLinearExtrusion *new_surface_of_linear_extrusion() { return new_record<SurfaceOfLinearExtrusion>(); }
SurfaceOfRevolution *new_surface_of_revolution() { return new_record<SurfaceOfRevolution>(); }
RuledSurface *new_ruled_surface() { return new_record<RuledSurface>(); }
RectangularCompositeSurface *new_rectangular_composite_surface() { return new_record<RectangularCompositeSurface>(); }
RectangularTrimmedSurface *new_rectangular_trimmed_surface() { return new_record<RectangularTrimmedSurface>(); }
CurveBoundedSurface *new_curve_bounded_surface() { return new_record<CurveBoundedSurface>(); }
SurfacePatch *new_surface_patch() { return new_record<SurfacePatch>(); }
BSplineSurfaceSelect *new_b_spline_surface_select() { return new_record<BSplineSurfaceSelect>(); }

BSplineSurface *new_b_spline_surface() {
    auto *s = new_record<BSplineSurface>();
    if (s) init_surface_common(&s->common);
    return s;
}

BSplineSurfaceWithKnots *new_b_spline_surface_with_knots() {
    auto *s = new_record<BSplineSurfaceWithKnots>();
    if (s) {
        init_surface_common(&s->common);
        // As with the curves, the knot default is added after the common part and repeated in the
        // rational variant.
        s->knot_spec = 1;
    }
    return s;
}

RationalBSplineSurface *new_rational_b_spline_surface() {
    auto *s = new_record<RationalBSplineSurface>();
    if (s) init_surface_common(&s->common);
    return s;
}

RationalBSplineSurfaceWithKnots *new_rational_b_spline_surface_with_knots() {
    auto *s = new_record<RationalBSplineSurfaceWithKnots>();
    if (s) {
        init_surface_common(&s->common);
        s->knot_spec = 1;
    }
    return s;
}

OffsetSurface *new_offset_surface() { return new_record<OffsetSurface>(); }

ParametricSplineSurface *new_parametric_spline_surface() {
    auto *s = new_record<ParametricSplineSurface>();
    // A zeroed record would carry patch type 0, so the default has to be set after allocation.
    if (s) s->patch_type = 3;
    return s;
}

SplinePatch *new_spline_patch() { return new_record<SplinePatch>(); }
SurfaceReplica *new_surface_replica() { return new_record<SurfaceReplica>(); }
SurfacePair *new_surface_pair() { return new_record<SurfacePair>(); }
Vertex *new_vertex() { return new_record<Vertex>(); }
EdgeSelect *new_edge_select() { return new_record<EdgeSelect>(); }
EdgeCurve *new_edge_curve() { return new_record<EdgeCurve>(); }
OrientedEdge *new_oriented_edge() { return new_record<OrientedEdge>(); }
VertexLoop *new_vertex_loop() { return new_record<VertexLoop>(); }
EdgeLoop *new_edge_loop() { return new_record<EdgeLoop>(); }
PolyLoop *new_poly_loop() { return new_record<PolyLoop>(); }
FaceBound *new_face_bound() { return new_record<FaceBound>(); }
FaceSelect *new_face_select() { return new_record<FaceSelect>(); }
FaceSurface *new_face_surface() { return new_record<FaceSurface>(); }
Subface *new_subface() { return new_record<Subface>(); }
ConnectedFaceSet *new_connected_face_set() { return new_record<ConnectedFaceSet>(); }
BrepWithVoids *new_brep_with_voids() { return new_record<BrepWithVoids>(); }
ManifoldSolidBrep *new_manifold_solid_brep() { return new_record<ManifoldSolidBrep>(); }
Solid *new_solid() { return new_record<Solid>(); }
Representation *new_representation() { return new_record<Representation>(); }
RepresentationContext *new_representation_context() { return new_record<RepresentationContext>(); }

// Allocates a table of `rows` pointers, each to its own array of `columns` point slots, addressed
// as net[row][column]. It creates no points; filling the slots is left to the caller. Sizes of
// zero or less give null, which looks the same as exhaustion, so a caller that allows empty nets
// must check the sizes itself.
CartesianPoint ***new_point_net(int rows, int columns) {
    if (rows <= 0 || columns <= 0) return nullptr;
    auto ***net = geometry_array<CartesianPoint **>(rows);
    if (!net) return nullptr;
    for (int i = 0; i < rows; ++i) {
        net[i] = geometry_array<CartesianPoint *>(columns);
        if (!net[i]) {
            // Frees the rows finished before the failing one, then the table. If row 2 fails, rows
            // 0 and 1 are freed. Plain pool_free is enough because no slot has been given a point
            // yet.
            for (int j = 0; j < i; ++j) pool_free(net[j]);
            pool_free(net);
            return nullptr;
        }
    }
    return net;
}
