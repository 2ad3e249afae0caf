// The geometry model: the common header, the two reference shapes, and the records of
// points, placements, transformations, curves, surfaces, topology and solids, with their
// constructors and release routines.
//
// Records are plain structs carved from the run's memory pool. A pointer to a child is an
// owning reference unless its comment says otherwise; null means absent. Arrays are separate
// pool blocks whose count sits beside them.
//
// Constructors take no argument, initialise the header, set every field to zero or null except
// the initial values noted here, and return the record. When the pool is exhausted a
// constructor returns null (st_malloc has written its line to the error log): every caller
// tests the result. The building routines that assemble several records release what they had
// built and return 0 in that case.
//
// Every release routine takes the record (or null) and returns what the caller stores back:
// null for null; the record itself, its use_count lowered by one, when another owner still
// holds it (use_count not zero); otherwise it releases the owned children, frees the record
// and returns null.
#pragma once
#include <cstddef>

#include "geometry/kinds.h"

// A record's name is the label of its source element: at most eight characters, as many as
// the Directory Entry's label field holds. Twelve bytes hold them with the terminator and the
// padding the header's ints would add anyway: the header, carried by every record, is 64 bytes.
constexpr int ENTITY_NAME_SIZE = 12;

// The IGES directory attributes of the entity a record becomes, its label, its extra owners
// and the source entity it was translated from.
struct EntityHeader {
    int transform;      // matrix reference; negative: the writer's default, never overwritten
    int view;           // IGES view reference
    int form;           // IGES form number
    int line_font;      // 1 solid; negative names a user line-font definition
    int colour;         // IGES colour number; negative names a colour definition
    int level;          // IGES level (the CATIA layer)
    int line_weight;    // thousandths of the source thickness
    int blank_status;   // 0 visible, 1 blanked
    int subordinate;
    int entity_use;
    int hierarchy;
    char name[ENTITY_NAME_SIZE];  // label, NUL-terminated
    int use_count;      // owners beyond the first
    int entity_number;  // source entity identifier, -1 when none
};
static_assert(sizeof(EntityHeader) == 64, "every record carries a header: keep it small");

// Any record: a header followed by the record's own fields.
struct ModelEntity {
    EntityHeader header;
};

// Kind-first polymorphic reference of the geometric selects (axis2 placement, pcurve or
// surface, curve entity, surface entity, bounded surface entity, geometric set select,
// representation item). Its header travels with it and is merged into the member's on output.
struct EntityRef {
    int kind;
    EntityHeader header;
    void *member;
};

// Header-first select (point, loop, the style selects, draughting callout element, text or
// character). The selects with a trailing owned field have their own layouts below.
struct SelectEntity {
    EntityHeader header;
    int kind;
    void *member;
};

// ---- header routines ----
void init_entity_header(EntityHeader *header);
// Every field except use_count.
void copy_entity_header(EntityHeader *target, const EntityHeader *source);
void copy_colour_level(EntityHeader *target, const EntityHeader *source);
// Only when the target's name is empty: colour, level, name and line_weight.
void inherit_attributes(EntityHeader *target, const EntityHeader *source);

// ---- points, placements, transformations ----
struct CartesianPoint;
struct Direction;
struct Representation;
struct TransformationSelect;

struct Direction {  // 1
    EntityHeader header;
    double ratios[3];
};

struct Vector {  // 2
    EntityHeader header;
    Direction *orientation;
    double magnitude;
};

// Placement select (kind 10, and the placement family): kind 11, 12 or 13 with its member,
// then the location, which is released in every case.
struct Placement {
    EntityHeader header;
    int kind;
    void *member;
    CartesianPoint *location;
};

struct Axis1Placement {  // 11
    EntityHeader header;
    CartesianPoint *location;
    Direction *axis;
};

struct Axis2Placement2d {  // 12
    EntityHeader header;
    CartesianPoint *location;
    Direction *ref_direction;
};

struct Axis2Placement3d {  // 13
    EntityHeader header;
    CartesianPoint *location;
    Direction *ref_direction;
    Direction *axis;  // a plane's normal
};

struct CartesianTransformationOperator2d {  // 21
    EntityHeader header;
    Direction *axis1;
    Direction *axis2;
    CartesianPoint *local_origin;
    double scale;  // initially 1.0
};

struct CartesianTransformationOperator3d {  // 22
    EntityHeader header;
    Direction *axis1;
    Direction *axis2;
    CartesianPoint *local_origin;
    double scale;  // initially 1.0
    Direction *axis3;
};

// Kind 21 or 22 with the matching operator, then its own axes and origin (read by the writer
// when the kind is neither) and a scale.
struct TransformationSelect {
    EntityHeader header;
    int kind;
    void *member;
    Direction *axis1;
    Direction *axis2;
    CartesianPoint *local_origin;
    double scale;  // initially 1.0
};

struct CartesianPoint {  // 30
    EntityHeader header;
    int dimension;  // meaningful coordinates, 2 or 3; initially 3
    double coordinates[3];
};

struct PointOnCurve {  // 31
    EntityHeader header;
    EntityRef *basis_curve;  // curve entity
    double parameter;
};

struct PointOnSurface {  // 32
    EntityHeader header;
    EntityRef *basis_surface;  // surface entity
    double parameter_u;
    double parameter_v;
};

struct DegeneratePcurve {  // 33, and 34 with its equivalent point
    EntityHeader header;
    EntityRef *basis_surface;
    Representation *reference_to_curve;
    CartesianPoint *equivalent_point;  // kind 34 only
};

struct PointReplica {  // 35
    EntityHeader header;
    SelectEntity *parent_pt;  // point select
    TransformationSelect *transformation;
};

// ---- curves ----
struct Line {  // 100
    EntityHeader header;
    CartesianPoint *start_point;
    CartesianPoint *end_point;
    Vector *direction;  // orientation the line's direction, magnitude its length
};

struct Polyline {  // 101
    EntityHeader header;
    int point_count;
    CartesianPoint **points;
};

// Conics: position is an axis2 placement EntityRef (kind 12 or 13).
struct Circle {  // 111
    EntityHeader header;
    EntityRef *position;
    double radius;
};

struct Ellipse {  // 112
    EntityHeader header;
    EntityRef *position;
    double semi_axis_1;
    double semi_axis_2;
};

struct Hyperbola {  // 113
    EntityHeader header;
    EntityRef *position;
    double semi_axis;
    double semi_imag_axis;
};

struct Parabola {  // 114
    EntityHeader header;
    EntityRef *position;
    double focal_dist;
};

// The common part of the B-spline curves (kinds 121 to 127).
struct BSplineCurveCommon {
    int degree;
    int control_point_count;
    CartesianPoint **control_points;
    int curve_form;      // initially 5 (unspecified)
    int closed_curve;    // 1 true, 0 false, -1 undetermined; initially -1
    int self_intersect;  // initially -1
};

struct BSplineCurve {  // 121, 122, 123: knots implied by the kind
    EntityHeader header;
    BSplineCurveCommon common;
};

struct BSplineCurveWithKnots {  // 124
    EntityHeader header;
    BSplineCurveCommon common;
    int knot_count;            // distinct knots
    int *knot_multiplicities;  // knot_count entries
    double *knots;             // knot_count entries
    int knot_spec;             // initially 1
};

struct RationalBSplineCurve {  // 125
    EntityHeader header;
    BSplineCurveCommon common;
    double *weights;  // one per control point
};

struct RationalBSplineCurveWithKnots {  // 126
    EntityHeader header;
    BSplineCurveCommon common;
    int knot_count;
    int *knot_multiplicities;
    double *knots;
    int knot_spec;  // initially 1
    double *weights;
};

// 127: a subtype kind (121 to 126) with its member, or, with any other subtype kind, its own
// control points.
struct BSplineCurveSelect {
    EntityHeader header;
    int subtype_kind;
    void *member;
    int control_point_count;
    CartesianPoint **control_points;
};

// One limit of a trimmed curve: kind 0 none, 30 a point, kind::TRIM_PARAMETER a parameter
// (an angle in radians for a circle or an ellipse).
struct TrimmingValue {
    int kind;
    CartesianPoint *point;  // kind 30
    double parameter;       // kind 10000
};

struct TrimmedCurve {  // 130
    EntityHeader header;
    EntityRef *basis_curve;  // curve entity
    TrimmingValue trim_1[2];
    TrimmingValue trim_2[2];
    int sense_agreement;        // initially 1
    int master_representation;  // initially 2
};

struct Pcurve {  // 140
    EntityHeader header;
    EntityRef *basis_surface;  // surface entity
    Representation *reference_to_curve;
};

struct CurveReplica {  // 150
    EntityHeader header;
    EntityRef *parent_curve;  // curve entity
    TransformationSelect *transformation;
};

struct SplineSegment {  // a segment of kind 151
    EntityHeader header;
    double *coefficients[3];  // x, y, z lists of coefficient_count reals
    int coefficient_count;
    double start_parameter;
    double end_parameter;
};

struct ParametricSplineCurve {  // 151
    EntityHeader header;
    int dimension;    // initially 3
    int spline_type;  // IGES CTYPE
    int degree;       // IGES H
    int segment_count;
    SplineSegment **segments;
    double start_parameter;
    double end_parameter;
};

struct CompositeCurveSegment {  // 170, 171
    EntityHeader header;
    int transition;          // initially 1
    int same_sense;          // initially 1
    EntityRef *parent_curve;  // curve entity
};

// Segment ownership of a kind-160 composite curve.
enum SegmentOwnership : int {
    SEGMENTS_OWNED = 0,            // release every segment with its parent curve
    SEGMENTS_BORROW_PARENTS = 1,   // parent curves belong elsewhere: free the segment records only
    SEGMENTS_SHARE_PARENTS = 2,    // free each parent curve reference as a plain block, then the segment
};

struct CompositeCurve {  // 160
    EntityHeader header;
    int ownership_mode;  // SegmentOwnership
    int segment_count;
    CompositeCurveSegment **segments;
    int self_intersect;  // initially -1
};

struct BoundaryCurve {  // 163
    EntityHeader header;
    int segment_count;
    CompositeCurveSegment **segments;
    int self_intersect;  // initially -1
};

struct CompositeCurveList {  // 161, 162
    EntityHeader header;
    int segment_count;
    CompositeCurveSegment **segments;
    int self_intersect;  // initially -1
    int tag;             // kind 162: 163 means `boundary` stands for the segments
    BoundaryCurve *boundary;
};

struct OffsetCurve2d {  // 180
    EntityHeader header;
    EntityRef *basis_curve;
    double distance;
    int self_intersect;
};

struct OffsetCurve3d {  // 181
    EntityHeader header;
    EntityRef *basis_curve;
    double distance;
    int self_intersect;
    Direction *ref_direction;
};

struct IntersectionCurve {  // 191, 192
    EntityHeader header;
    EntityRef *curve_3d;  // curve entity
    int associated_geometry_count;
    EntityRef **associated_geometry;  // pcurve or surface
};

// 190: a subtype kind (191, 192) with its member, or its own curve and associated geometry.
struct SurfaceCurve {
    EntityHeader header;
    int subtype_kind;
    void *member;
    EntityRef *curve_3d;
    int associated_geometry_count;
    EntityRef **associated_geometry;
};

// ---- surfaces ----
struct Plane {  // 201
    EntityHeader header;
    int clipping;  // -3 for the clipping planes of a view
    Axis2Placement3d *position;
};

struct CylindricalSurface {  // 202
    EntityHeader header;
    Axis2Placement3d *position;
    double radius;
};

struct ConicalSurface {  // 203
    EntityHeader header;
    Axis2Placement3d *position;
    double radius;
    double semi_angle;
};

struct SphericalSurface {  // 204
    EntityHeader header;
    Axis2Placement3d *position;
    double radius;
};

struct ToroidalSurface {  // 205
    EntityHeader header;
    Axis2Placement3d *position;
    double major_radius;
    double minor_radius;
};

// Sweep surface select (kind 210): kind 211 or 212 with its member, then the swept curve,
// which is released in every case.
struct SweptSurface {
    EntityHeader header;
    int kind;
    void *member;
    EntityRef *swept_curve;
};

struct SurfaceOfLinearExtrusion {  // 211
    EntityHeader header;
    EntityRef *swept_curve;
    Vector *extrusion_axis;
};

struct SurfaceOfRevolution {  // 212
    EntityHeader header;
    EntityRef *swept_curve;
    Axis1Placement *axis_position;
};

struct RuledSurface {  // 213
    EntityHeader header;
    EntityRef *curve_1;
    EntityRef *curve_2;
};

struct SurfacePatch {  // 223
    EntityHeader header;
    EntityRef *parent_surface;  // bounded surface entity
};

struct RectangularCompositeSurface {  // 220
    EntityHeader header;
    int row_count;
    int column_count;
    SurfacePatch ***patches;  // row_count rows of column_count patches
};

struct RectangularTrimmedSurface {  // 221
    EntityHeader header;
    EntityRef *basis_surface;
    double u1, u2, v1, v2;
};

struct CurveBoundedSurface {  // 222
    EntityHeader header;
    EntityRef *basis_surface;
    int boundary_count;
    CompositeCurveList **boundaries;  // kind 162 records
};

// The common part of the B-spline surfaces (kinds 230 to 236).
struct BSplineSurfaceCommon {
    int u_degree;
    int v_degree;
    int u_count;
    int v_count;
    CartesianPoint ***control_points;  // [u][v]: u_count rows of v_count points
    int surface_form;  // initially 10 (unspecified)
    int u_closed;      // initially -1
    int v_closed;      // initially -1
    int self_intersect;  // initially -1
};

struct BSplineSurface {  // 232, 233, 234
    EntityHeader header;
    BSplineSurfaceCommon common;
};

struct BSplineSurfaceWithKnots {  // 231
    EntityHeader header;
    BSplineSurfaceCommon common;
    int u_knot_count;
    int v_knot_count;
    int *u_multiplicities;
    int *v_multiplicities;
    double *u_knots;
    double *v_knots;
    int knot_spec;  // initially 1
};

struct RationalBSplineSurface {  // 235
    EntityHeader header;
    BSplineSurfaceCommon common;
    double **weights;  // u_count rows of v_count reals
};

struct RationalBSplineSurfaceWithKnots {  // 236
    EntityHeader header;
    BSplineSurfaceCommon common;
    int u_knot_count;
    int v_knot_count;
    int *u_multiplicities;
    int *v_multiplicities;
    double *u_knots;
    double *v_knots;
    int knot_spec;  // initially 1
    double **weights;
};

// 230: a subtype kind (231 to 236) with its member, or its own control point net.
struct BSplineSurfaceSelect {
    EntityHeader header;
    int subtype_kind;
    void *member;
    int u_count;
    int v_count;
    CartesianPoint ***control_points;
};

struct OffsetSurface {  // 240
    EntityHeader header;
    EntityRef *basis_surface;
    double distance;
    int self_intersect;
};

// One coordinate's coefficients of a spline patch: rows[k][l] multiplies v^k.u^l.
struct SplineCoefficients {
    double **rows;
    int row_count;
    int column_count;
};

struct SplinePatch {  // a patch of kind 245
    EntityHeader header;
    SplineCoefficients coefficients[3];  // x, y, z
    double u_start, u_end, v_start, v_end;
};

struct ParametricSplineSurface {  // 245
    EntityHeader header;
    int patch_type;   // written as IGES PTYPE; initially 3
    int spline_type;  // written as IGES CTYPE
    int row_count;     // M, along u
    int column_count;  // N, along v
    SplinePatch ***patches;  // M rows of N patches
    double reals[4];
};

struct SurfaceReplica {  // 250
    EntityHeader header;
    EntityRef *parent_surface;
    CartesianTransformationOperator3d *transformation;
};

struct SurfacePair {  // 251
    EntityHeader header;
    EntityRef *surface_1;
    EntityRef *surface_2;
};

// ---- topology and solids ----
struct Vertex {
    EntityHeader header;
    SelectEntity *vertex_geometry;  // point select
};

// Edge select: kind 310 or 311 with its member, then the two vertices, released in every case.
struct EdgeSelect {
    EntityHeader header;
    int kind;
    void *member;
    Vertex *edge_start;
    Vertex *edge_end;
};

struct EdgeCurve {  // 310
    EntityHeader header;
    Vertex *edge_start;
    Vertex *edge_end;
    EntityRef *edge_geometry;  // curve entity
    int same_sense;
};

struct OrientedEdge {  // 311
    EntityHeader header;
    Vertex *edge_start;
    Vertex *edge_end;
    EdgeSelect *edge_element;
    int orientation;
};

struct VertexLoop {  // 320
    EntityHeader header;
    Vertex *loop_vertex;
};

struct EdgeLoop {  // 321
    EntityHeader header;
    int edge_count;
    OrientedEdge **edges;
};

struct PolyLoop {  // 322
    EntityHeader header;
    int point_count;
    CartesianPoint **points;
};

struct FaceBound {
    EntityHeader header;
    SelectEntity *bound;  // loop select
    int orientation;
};

// Face select: kind 332 to 335 with its member, then the bounds, released in every case.
struct FaceSelect {
    EntityHeader header;
    int kind;
    void *member;
    int bound_count;
    FaceBound **bounds;
};

struct FaceSurface {  // 332, 334
    EntityHeader header;
    int bound_count;
    FaceBound **bounds;
    EntityRef *face_geometry;  // surface entity
    int same_sense;
};

struct Subface {  // 333, 335
    EntityHeader header;
    int bound_count;
    FaceBound **bounds;
    FaceSelect *parent_face;
};

struct ConnectedFaceSet {  // 344, and the shells of the solids
    EntityHeader header;
    int face_count;
    FaceSelect **faces;
};

struct BrepWithVoids {  // 390
    EntityHeader header;
    ConnectedFaceSet *outer;
    int void_count;
    ConnectedFaceSet **voids;
};

struct ManifoldSolidBrep {  // 391
    EntityHeader header;
    ConnectedFaceSet *outer;
};

// 392: a solid select (kind 390 or 391 with its member), then an outer shell.
struct Solid {
    EntityHeader header;
    int kind;
    void *member;
    ConnectedFaceSet *outer;
};

struct RepresentationContext {
    EntityHeader header;
    char *identifier;  // separate blocks
    char *type;
};

struct Representation {  // 726, and the reference to curve of kinds 33, 34, 140
    EntityHeader header;
    int item_count;
    EntityRef **items;  // representation item refs
    RepresentationContext *context;
};

// ---- allocation ----
// A zeroed block of `size` bytes from the pool, or null (st_malloc has logged the failure).
void *geometry_alloc(std::size_t size);
// A zeroed array of `count` pointers or numbers; null for count <= 0 or exhaustion.
template <class T>
inline T *geometry_array(int count) {
    return count > 0 ? static_cast<T *>(geometry_alloc(static_cast<std::size_t>(count) * sizeof(T)))
                     : nullptr;
}
// A pool copy of `text` (null for null or exhaustion).
char *geometry_strdup(const char *text);
// For tests: the n-th geometry allocation from now fails (0 fails the next one); -1 turns the
// injection off.
void geometry_fail_allocation_after(int n);

// A record of type T from the pool with its header initialised and every other field zero.
template <class T>
inline T *new_record() {
    T *r = static_cast<T *>(geometry_alloc(sizeof(T)));
    if (r) init_entity_header(&r->header);
    return r;
}

// ---- constructors ----
Direction *new_direction();
Vector *new_vector();
CartesianPoint *new_cartesian_point();  // dimension 3
// A point of dimension 3 at (x, y, z), a planar point (dimension 2) at (x, y), a direction of
// ratios (x, y, z); each null when the pool is exhausted.
CartesianPoint *new_point_xyz(double x, double y, double z);
CartesianPoint *new_point_xy(double x, double y);
Direction *new_direction_xyz(double x, double y, double z);
// A placement reference (kind 13) holding a new axis2 placement 3d at `location` (dimension 3)
// with the given reference direction and axis; null on exhaustion, nothing left behind.
EntityRef *new_placement_3d_ref(const double location[3], const double ref_direction[3], const double axis[3]);
CartesianTransformationOperator2d *new_transformation_2d();  // scale 1.0
CartesianTransformationOperator3d *new_transformation_3d();  // scale 1.0
TransformationSelect *new_transformation_select();  // scale 1.0
EntityRef *new_entity_ref();        // kind 0
SelectEntity *new_select_entity();  // kind 0
Placement *new_placement();
Axis1Placement *new_axis1_placement();
Axis2Placement2d *new_axis2_placement_2d();
Axis2Placement3d *new_axis2_placement_3d();
PointOnCurve *new_point_on_curve();
PointOnSurface *new_point_on_surface();
DegeneratePcurve *new_degenerate_pcurve();  // kinds 33 and 34
PointReplica *new_point_replica();
Line *new_line();
Polyline *new_polyline();
Circle *new_circle();
Ellipse *new_ellipse();
Hyperbola *new_hyperbola();
Parabola *new_parabola();
BSplineCurve *new_b_spline_curve();  // 121-123: curve form 5, closed -1, self intersect -1
BSplineCurveWithKnots *new_b_spline_curve_with_knots();  // as above, knot spec 1
RationalBSplineCurve *new_rational_b_spline_curve();
RationalBSplineCurveWithKnots *new_rational_b_spline_curve_with_knots();  // knot spec 1
BSplineCurveSelect *new_b_spline_curve_select();
// The four trimming kinds 0, sense agreement 1, master representation 2.
TrimmedCurve *new_trimmed_curve();
Pcurve *new_pcurve();
CurveReplica *new_curve_replica();
ParametricSplineCurve *new_parametric_spline_curve();  // dimension 3
SplineSegment *new_spline_segment();
CompositeCurveSegment *new_composite_curve_segment();  // transition 1, same sense 1
CompositeCurve *new_composite_curve();                 // self intersect -1
CompositeCurveList *new_composite_curve_list();        // 161, 162: self intersect -1
BoundaryCurve *new_boundary_curve();                   // self intersect -1
OffsetCurve2d *new_offset_curve_2d();
OffsetCurve3d *new_offset_curve_3d();
SurfaceCurve *new_surface_curve();
IntersectionCurve *new_intersection_curve();  // 191, 192
Plane *new_plane();
CylindricalSurface *new_cylindrical_surface();
ConicalSurface *new_conical_surface();
SphericalSurface *new_spherical_surface();
ToroidalSurface *new_toroidal_surface();
SweptSurface *new_swept_surface();
SurfaceOfLinearExtrusion *new_surface_of_linear_extrusion();
SurfaceOfRevolution *new_surface_of_revolution();
RuledSurface *new_ruled_surface();
RectangularCompositeSurface *new_rectangular_composite_surface();
RectangularTrimmedSurface *new_rectangular_trimmed_surface();
CurveBoundedSurface *new_curve_bounded_surface();
SurfacePatch *new_surface_patch();
BSplineSurfaceSelect *new_b_spline_surface_select();
// 232-234: surface form 10, u closed, v closed, self intersect -1.
BSplineSurface *new_b_spline_surface();
BSplineSurfaceWithKnots *new_b_spline_surface_with_knots();  // as above, knot spec 1
RationalBSplineSurface *new_rational_b_spline_surface();
RationalBSplineSurfaceWithKnots *new_rational_b_spline_surface_with_knots();  // knot spec 1
OffsetSurface *new_offset_surface();
ParametricSplineSurface *new_parametric_spline_surface();  // patch type 3
SplinePatch *new_spline_patch();
SurfaceReplica *new_surface_replica();
SurfacePair *new_surface_pair();
Vertex *new_vertex();
EdgeSelect *new_edge_select();
EdgeCurve *new_edge_curve();
OrientedEdge *new_oriented_edge();
VertexLoop *new_vertex_loop();
EdgeLoop *new_edge_loop();
PolyLoop *new_poly_loop();
FaceBound *new_face_bound();
FaceSelect *new_face_select();
FaceSurface *new_face_surface();
Subface *new_subface();
ConnectedFaceSet *new_connected_face_set();
BrepWithVoids *new_brep_with_voids();
ManifoldSolidBrep *new_manifold_solid_brep();
Solid *new_solid();
Representation *new_representation();
RepresentationContext *new_representation_context();

// Allocates a net of `rows` rows of `columns` null pointers (each row its own block); null on
// exhaustion (nothing kept) or when either count is not positive.
CartesianPoint ***new_point_net(int rows, int columns);

// ---- record releases ----
// Frees a record that owns nothing (protocol as above).
void *release_plain(void *record);
Direction *release_direction(Direction *d);
Vector *release_vector(Vector *v);
CartesianPoint *release_cartesian_point(CartesianPoint *p);
Axis1Placement *release_axis1_placement(Axis1Placement *p);
Axis2Placement2d *release_axis2_placement_2d(Axis2Placement2d *p);
Axis2Placement3d *release_axis2_placement_3d(Axis2Placement3d *p);
CartesianTransformationOperator2d *release_transformation_2d(CartesianTransformationOperator2d *t);
CartesianTransformationOperator3d *release_transformation_3d(CartesianTransformationOperator3d *t);
PointOnCurve *release_point_on_curve(PointOnCurve *p);
PointOnSurface *release_point_on_surface(PointOnSurface *p);
DegeneratePcurve *release_degenerate_pcurve(DegeneratePcurve *p);
PointReplica *release_point_replica(PointReplica *p);
Line *release_line(Line *l);
Polyline *release_polyline(Polyline *p);
Circle *release_circle(Circle *c);
Ellipse *release_ellipse(Ellipse *e);
Hyperbola *release_hyperbola(Hyperbola *h);
Parabola *release_parabola(Parabola *p);
BSplineCurve *release_b_spline_curve(BSplineCurve *c);
BSplineCurveWithKnots *release_b_spline_curve_with_knots(BSplineCurveWithKnots *c);
RationalBSplineCurve *release_rational_b_spline_curve(RationalBSplineCurve *c);
RationalBSplineCurveWithKnots *release_rational_b_spline_curve_with_knots(RationalBSplineCurveWithKnots *c);
BSplineCurveSelect *release_b_spline_curve_select(BSplineCurveSelect *c);
TrimmedCurve *release_trimmed_curve(TrimmedCurve *c);
Pcurve *release_pcurve(Pcurve *p);
CurveReplica *release_curve_replica(CurveReplica *r);
ParametricSplineCurve *release_parametric_spline_curve(ParametricSplineCurve *c);
SplineSegment *release_spline_segment(SplineSegment *s);
CompositeCurveSegment *release_composite_curve_segment(CompositeCurveSegment *s);
CompositeCurve *release_composite_curve(CompositeCurve *c);
CompositeCurveList *release_composite_curve_list(CompositeCurveList *c);
BoundaryCurve *release_boundary_curve(BoundaryCurve *c);
OffsetCurve2d *release_offset_curve_2d(OffsetCurve2d *c);
OffsetCurve3d *release_offset_curve_3d(OffsetCurve3d *c);
SurfaceCurve *release_surface_curve(SurfaceCurve *c);
IntersectionCurve *release_intersection_curve(IntersectionCurve *c);
Plane *release_plane(Plane *p);
CylindricalSurface *release_cylindrical_surface(CylindricalSurface *s);
ConicalSurface *release_conical_surface(ConicalSurface *s);
SphericalSurface *release_spherical_surface(SphericalSurface *s);
ToroidalSurface *release_toroidal_surface(ToroidalSurface *s);
SurfaceOfLinearExtrusion *release_surface_of_linear_extrusion(SurfaceOfLinearExtrusion *s);
SurfaceOfRevolution *release_surface_of_revolution(SurfaceOfRevolution *s);
RuledSurface *release_ruled_surface(RuledSurface *s);
RectangularCompositeSurface *release_rectangular_composite_surface(RectangularCompositeSurface *s);
RectangularTrimmedSurface *release_rectangular_trimmed_surface(RectangularTrimmedSurface *s);
CurveBoundedSurface *release_curve_bounded_surface(CurveBoundedSurface *s);
SurfacePatch *release_surface_patch(SurfacePatch *s);
BSplineSurfaceSelect *release_b_spline_surface_select(BSplineSurfaceSelect *s);
BSplineSurface *release_b_spline_surface(BSplineSurface *s);
BSplineSurfaceWithKnots *release_b_spline_surface_with_knots(BSplineSurfaceWithKnots *s);
RationalBSplineSurface *release_rational_b_spline_surface(RationalBSplineSurface *s);
RationalBSplineSurfaceWithKnots *release_rational_b_spline_surface_with_knots(RationalBSplineSurfaceWithKnots *s);
OffsetSurface *release_offset_surface(OffsetSurface *s);
ParametricSplineSurface *release_parametric_spline_surface(ParametricSplineSurface *s);
SplinePatch *release_spline_patch(SplinePatch *p);
SurfaceReplica *release_surface_replica(SurfaceReplica *s);
SurfacePair *release_surface_pair(SurfacePair *s);
Vertex *release_vertex(Vertex *v);
EdgeCurve *release_edge_curve(EdgeCurve *e);
OrientedEdge *release_oriented_edge(OrientedEdge *e);
VertexLoop *release_vertex_loop(VertexLoop *l);
EdgeLoop *release_edge_loop(EdgeLoop *l);
PolyLoop *release_poly_loop(PolyLoop *l);
FaceBound *release_face_bound(FaceBound *b);
FaceSurface *release_face_surface(FaceSurface *f);
Subface *release_subface(Subface *f);
ConnectedFaceSet *release_connected_face_set(ConnectedFaceSet *s);
// The solids and their shells return null also when they only lower the use count.
ConnectedFaceSet *release_shell(ConnectedFaceSet *s);
BrepWithVoids *release_brep_with_voids(BrepWithVoids *s);
ManifoldSolidBrep *release_manifold_solid_brep(ManifoldSolidBrep *s);
Solid *release_solid(Solid *s);
Representation *release_representation(Representation *r);
RepresentationContext *release_representation_context(RepresentationContext *c);
// Releases the kind's operator (21 or 22), then the three references; any other kind leaves
// the member alone.
TransformationSelect *release_transformation_select(TransformationSelect *t);

// ---- family releases ----
// A kind the family accepts releases its member; kind 0 (and the family's other empty values)
// frees the carrier only; any other kind writes the family's message to the error log, leaves
// the member alone and frees the carrier. Each returns null, or the carrier when it survives.
SelectEntity *release_point(SelectEntity *s);                  // 30-35
EntityRef *release_axis2_placement(EntityRef *r);              // 12, 13
Placement *release_placement(Placement *p);                    // 11-13, then the location
EntityRef *release_pcurve_or_surface(EntityRef *r);            // 140, 237
EntityRef *release_curve_entity(EntityRef *r);
SweptSurface *release_sweep_surface(SweptSurface *s);          // 211, 212, then the swept curve
EntityRef *release_surface_entity(EntityRef *r);               // also -2 as empty
EntityRef *release_bounded_surface_entity(EntityRef *r);
EntityRef *release_geometric_set_select(EntityRef *r);         // also -1 and -2 as empty
EntityRef *release_representation_item(EntityRef *r);          // survives while use_count > 0
EdgeSelect *release_edge(EdgeSelect *e);                       // 310, 311, then the vertices
SelectEntity *release_loop(SelectEntity *s);                   // 320-322
FaceSelect *release_face(FaceSelect *f);                       // 332-335, then the bounds
