// The kind table of the geometry model: one row per kind with its name, the select families
// whose release accepts it, the release of its member record and the curve operations the kind
// has; and the family dispatch that every select release goes through.
#include <cstddef>
#include <cstdlib>
#include <type_traits>

#include "geometry/compact.h"
#include "geometry/curve_ends.h"
#include "geometry/curve_eval.h"
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "geometry/records_family.h"
#include "geometry/transform.h"
#include "geometry/reverse.h"
#include "support/files.h"
#include "support/format.h"

namespace {

using MemberRelease = void *(*)(void *);

// Adapts a typed release to the table's untyped member slot.
template <class T, T *(*F)(T *)>
void *release_as(void *member) {
    // The cast back to T is correct only if the slot really holds the record of the row's kind,
    // since a void pointer carries no type to check. The result of F is handed on because
    // release_family_member writes it into the slot in place of the old pointer.
    return F(static_cast<T *>(member));
}

// The record type that a typed operation takes.
template <class F>
struct MemberOf;
// Args absorbs whatever follows the record parameter, so one specialisation serves reversals, end
// points, evaluations and both sorts of move. Stripping const lets an operation that takes const T
// * compare equal to the row's plain T. The primary template is left undefined, so a function of
// another shape, for example one that returns a value, stops the compilation here.
template <class T, class... Args>
struct MemberOf<void (*)(T *, Args...)> {
    using type = std::remove_const_t<T>;
};

// Adapt typed operations on a member record to the untyped columns.
template <auto F>
void reverse_as(void *member) {
    // The reversal works on the record in place: no result comes back and the slot keeps its
    // pointer, unlike a release.
    F(static_cast<typename MemberOf<decltype(F)>::type *>(member));
}
// The member is const here and in evaluate_as, so the wrapped function must take a const record.
// One that wants to modify its record does not compile through this adapter.
template <auto F>
void end_point_as(const void *member, CurveEnd end, CartesianPoint *out) {
    // MemberOf has removed the const of the parameter, so it is added again for the cast; a
    // static_cast cannot drop the const of the incoming pointer.
    F(static_cast<const typename MemberOf<decltype(F)>::type *>(member), end, out);
}
// Gives every move of a geometry record one signature, so that a caller can move a member knowing
// nothing but its kind. The operator, settings, flag and depth are passed on unchanged; what they
// mean is decided in the typed move.
template <auto F>
void move_as(void *member, const CartesianTransformationOperator3d *t, const MoveSettings &m, bool basic, int depth) {
    F(static_cast<typename MemberOf<decltype(F)>::type *>(member), t, m, basic, depth);
}
// Annotation moves have no basic flag, so their signature differs from that of move_as and they
// need an adapter and a table column of their own.
template <auto F>
void annotation_move_as(void *member, const CartesianTransformationOperator3d *t, const MoveSettings &m, int depth) {
    F(static_cast<typename MemberOf<decltype(F)>::type *>(member), t, m, depth);
}
// Here t is the curve parameter, a plain double, whereas the t of the two move adapters is a
// transformation operator.
template <auto F>
void evaluate_as(const void *member, double t, CartesianPoint *out) {
    F(static_cast<const typename MemberOf<decltype(F)>::type *>(member), t, out);
}

// Works for any record with a member called common, wherever that member lies in the record. This
// is why the table holds a function for each type instead of casting the record pointer itself.
template <class T>
BSplineCurveCommon *common_of(void *member) {
    // The result points into the record and is not a copy: changes made through it change the
    // curve, and it must not be used after the record has been released.
    return &static_cast<T *>(member)->common;
}

// The counterpart for surfaces hands out a const pointer, so callers can read the common part
// through it but not change it.
template <class T>
const BSplineSurfaceCommon *surface_common_of(const void *member) {
    return &static_cast<const T *>(member)->common;
}

// A row's operation, named in the table; column<T> checks that it takes the row's record type.
template <auto F>
struct Reverse {};
// The tags are empty types that carry the function as a template argument. The type of the tag
// alone selects the column overload, so nothing is stored or passed at run time.
template <auto F>
struct Ends {};
template <auto F>
struct Evaluate {};
template <auto F>
struct Move {};
// Kept apart from Move because the wrapped functions take different arguments. An annotation move
// wrapped in Move would fail to compile, as move_as passes one argument more.
template <auto F>
struct AnnotationMove {};

// Chosen when a row says NONE. T plays no part in the result but has to be accepted, because the
// row macros write column<T>(...) for every cell, filled or not.
template <class T>
constexpr std::nullptr_t column(std::nullptr_t) {
    // Returning nullptr_t and not one particular pointer type lets this single overload fill a
    // cell of any operation column.
    return nullptr;
}
// T is given by the row and F is deduced from the tag. For the line row,
// column<Line>(Reverse<reverse_line>{}) checks that reverse_line takes a Line and yields the
// address of reverse_as<reverse_line>.
template <class T, auto F>
constexpr MemberReverse column(Reverse<F>) {
    // This has to be checked here, because the adapter casts from void * and would accept any
    // function. Without the assertion, a row naming the reversal of another record would compile
    // and then read the member with the wrong layout.
    static_assert(std::is_same_v<typename MemberOf<decltype(F)>::type, T>, "reversal of another record type");
    return &reverse_as<F>;
}
// The check covers the record type, not the kind. Kinds 161 and 162 both store a
// CompositeCurveList but have different end point functions, and exchanging the two would still
// compile.
template <class T, auto F>
constexpr MemberEndPoint column(Ends<F>) {
    static_assert(std::is_same_v<typename MemberOf<decltype(F)>::type, T>, "end points of another record type");
    return &end_point_as<F>;
}
// An evaluation belongs to a kind, not to a record type: 121, 122 and 123 share BSplineCurve, yet
// only 122 has one. A new row must not take over the evaluation of its neighbour just because the
// types agree.
template <class T, auto F>
constexpr MemberEvaluate column(Evaluate<F>) {
    static_assert(std::is_same_v<typename MemberOf<decltype(F)>::type, T>, "evaluation of another record type");
    return &evaluate_as<F>;
}
// The move of a kind may be given even where its other operations are NONE, as the rows written
// with MOVED do.
template <class T, auto F>
constexpr MemberMove column(Move<F>) {
    static_assert(std::is_same_v<typename MemberOf<decltype(F)>::type, T>, "move of another record type");
    return &move_as<F>;
}
// Reached through the ANNOTATION rows, which leave the ordinary move null. A kind therefore has a
// move or an annotation move, but not both.
template <class T, auto F>
constexpr MemberAnnotationMove column(AnnotationMove<F>) {
    static_assert(std::is_same_v<typename MemberOf<decltype(F)>::type, T>, "annotation move of another record type");
    return &annotation_move_as<F>;
}

// One kind: its name, the families whose release accepts it, the release of its member record
// and the operations on the record that the kind has (null where it has none).
struct KindRow {
    // The search key. Codes must be unique and ascending over the table, because find_kind halves
    // the range by comparing them.
    int kind;
    // Not unique: 332 and 334 are both "face_surface", and 802 to 804 share a name too. A name can
    // therefore not be turned back into a kind.
    const char *name;
    // A set of bits, one for each family whose release may free this kind. With 0, as for 809, 823
    // and 862, release_family_member refuses the kind for every family, while its name can still
    // be looked up.
    unsigned families;
    // Filled by every row macro, so release_family_member calls it without a test for null. It
    // receives the old member pointer and returns the value to store instead.
    MemberRelease release;
    // This and the following columns are positional in the row macros. A field inserted among them
    // must be inserted at the same place in each macro, or the values after it move to the wrong
    // column.
    MemberReverse reverse;
    MemberEndPoint end_point;
    MemberEvaluate evaluate;
    // Null for annotation kinds even though they can be moved; their function is in
    // annotation_move.
    MemberMove move;
    MemberAnnotationMove annotation_move;
    // Set for kinds 121 to 126. Kind 127 is also called a B-spline curve, but its record is a
    // select without the common part at this level, so its row uses CURVE and this stays null.
    MemberBSplineCommon bspline_common;
    // Set for kinds 231 to 236, and null for 230, whose record is a select in the same way as that
    // of 127.
    MemberSurfaceCommon surface_common;
};

// Family sets shared by many rows.
constexpr unsigned PT = FAMILY_POINT | FAMILY_GEOMETRIC_SET | FAMILY_REPRESENTATION_ITEM;
// A curve is also accepted as an element of a geometric set and as a representation item. Kind 120
// does not use this set: it lacks FAMILY_CURVE, so releasing it as a curve is refused.
constexpr unsigned CV = FAMILY_CURVE | FAMILY_GEOMETRIC_SET | FAMILY_REPRESENTATION_ITEM;
// Not every surface kind uses this set: 245 leaves out the representation item and 251 has
// FAMILY_SURFACE alone, so widening SF does not reach them.
constexpr unsigned SF = FAMILY_SURFACE | FAMILY_GEOMETRIC_SET | FAMILY_REPRESENTATION_ITEM;
// Adds to SF, so a bounded surface is accepted wherever a plain surface is, but not the other way
// round.
constexpr unsigned BS = SF | FAMILY_BOUNDED_SURFACE;
constexpr unsigned GS = FAMILY_GEOMETRIC_SET;
constexpr unsigned RI = FAMILY_REPRESENTATION_ITEM;
// Built on RI, which must be defined first. The axis2 family is narrower than the placement
// family: kind 11 is a placement but is refused as an axis2 placement.
constexpr unsigned A2 = FAMILY_AXIS2_PLACEMENT | FAMILY_PLACEMENT | RI;
constexpr unsigned CALLOUT = FAMILY_CALLOUT_ELEMENT;
constexpr unsigned REPLICA = FAMILY_DRAWING_REPLICA;
// This family has no row in FAMILY_TABLE, so a kind that it does not accept is passed over without
// a message.
constexpr unsigned HOLDER = FAMILY_HOLDER_TAG;

// For kinds that can be released and named but have no operation. The seven nulls stand for the
// columns from reverse to surface_common, in the order of KindRow.
#define NAMED(code, name, families, T, f) \
    {code, name, families, &release_as<T, f>, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}
// A geometry kind with its operations: each given through REVERSE, ENDS, EVALUATE and MOVE, or
// NONE.
#define CURVE(code, name, families, T, f, reverse, end_point, evaluate, move)                                 \
    {code, name, families, &release_as<T, f>, column<T>(reverse), column<T>(end_point), column<T>(evaluate), \
     column<T>(move), nullptr, nullptr, nullptr}
// A B-spline curve kind (121 to 126): its record holds the common part of a B-spline.
#define BSPLINE(code, name, families, T, f, reverse, end_point, evaluate, move)                              \
    {code, name, families, &release_as<T, f>, column<T>(reverse), column<T>(end_point), column<T>(evaluate), \
     column<T>(move), nullptr, &common_of<T>, nullptr}
// A B-spline surface kind (231 to 236): its record holds the common part of a B-spline surface.
#define BSPLINE_SURFACE(code, name, families, T, f) \
    {code, name, families, &release_as<T, f>, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &surface_common_of<T>}
// An annotation kind with its annotation move.
#define ANNOTATION(code, name, families, T, f, move) \
    {code, name, families, &release_as<T, f>, nullptr, nullptr, nullptr, nullptr, column<T>(move), nullptr, nullptr}
// A kind whose only operation is its move.
#define MOVED(code, name, families, T, f, move) CURVE(code, name, families, T, f, NONE, NONE, NONE, move)
// These short forms build an empty tag object from a function name. The expansion contains no
// comma outside brackets, so it passes through CURVE and BSPLINE as a single macro argument.
#define REVERSE(f) Reverse<f>{}
#define ENDS(f) Ends<f>{}
#define EVALUATE(f) Evaluate<f>{}
#define MOVE(f) Move<f>{}
#define ANNOTATION_MOVE(f) AnnotationMove<f>{}
// Selects the nullptr_t overload of column. It is undefined again after the table, like the other
// short names, so that such common words do not leak into the rest of the code.
#define NONE nullptr

// Sorted by kind.
const KindRow KIND_TABLE[] = {
    NAMED(1, "direction", RI, Direction, release_direction),
    NAMED(2, "vector", RI, Vector, release_vector),
    NAMED(10, "placement", RI, Placement, release_placement),
    NAMED(11, "axis1_placement", FAMILY_PLACEMENT | RI, Axis1Placement, release_axis1_placement),
    NAMED(12, "axis2_placement_2d", A2, Axis2Placement2d, release_axis2_placement_2d),
    NAMED(13, "axis2_placement_3d", A2, Axis2Placement3d, release_axis2_placement_3d),
    NAMED(21, "cartesian_transformation_operator_2d", FAMILY_TRANSFORMATION, CartesianTransformationOperator2d,
          release_transformation_2d),
    NAMED(22, "cartesian_transformation_operator_3d", FAMILY_TRANSFORMATION, CartesianTransformationOperator3d,
          release_transformation_3d),
    MOVED(30, "cartesian_point", PT, CartesianPoint, release_cartesian_point, MOVE(move_cartesian_point)),
    NAMED(31, "point_on_curve", PT, PointOnCurve, release_point_on_curve),
    NAMED(32, "point_on_surface", PT, PointOnSurface, release_point_on_surface),
    NAMED(33, "degenerate_pcurve", PT, DegeneratePcurve, release_degenerate_pcurve),
    NAMED(34, "evaluated_degenerate_pcurve", PT, DegeneratePcurve, release_degenerate_pcurve),
    NAMED(35, "point_replica", PT, PointReplica, release_point_replica),
    CURVE(100, "line", CV, Line, release_line,
          REVERSE(reverse_line), ENDS(line_end_point), EVALUATE(evaluate_line), MOVE(move_line)),
    CURVE(101, "polyline", CV, Polyline, release_polyline,
          REVERSE(reverse_polyline), ENDS(polyline_end_point), NONE, MOVE(move_polyline)),
    CURVE(111, "circle", CV, Circle, release_circle,
          NONE, NONE, EVALUATE(evaluate_circle_at), MOVE(move_circle)),
    MOVED(112, "ellipse", CV, Ellipse, release_ellipse, MOVE(move_ellipse)),
    NAMED(113, "hyperbola", CV, Hyperbola, release_hyperbola),
    NAMED(114, "parabola", CV, Parabola, release_parabola),
    // A reference to a curve entity: valid only where a whole curve reference may stand.
    MOVED(120, "curve", GS | RI, EntityRef, release_curve_entity, MOVE(move_curve_entity)),
    BSPLINE(121, "quasi_uniform_curve", CV | FAMILY_SUBTYPE_CURVE, BSplineCurve, release_b_spline_curve,
          REVERSE(reverse_plain_bspline), ENDS(plain_bspline_end_point), NONE, MOVE(move_plain_bspline)),
    BSPLINE(122, "piecewise_bezier_curve", CV | FAMILY_SUBTYPE_CURVE, BSplineCurve, release_b_spline_curve,
          REVERSE(reverse_plain_bspline), ENDS(plain_bspline_end_point), EVALUATE(evaluate_piecewise_bezier),
          MOVE(move_plain_bspline)),
    BSPLINE(123, "bezier_curve", CV | FAMILY_SUBTYPE_CURVE, BSplineCurve, release_b_spline_curve,
          REVERSE(reverse_plain_bspline), ENDS(plain_bspline_end_point), NONE, MOVE(move_plain_bspline)),
    BSPLINE(124, "b_spline_curve_with_knots", CV | FAMILY_SUBTYPE_CURVE, BSplineCurveWithKnots,
          release_b_spline_curve_with_knots,
          REVERSE(reverse_bspline_with_knots), ENDS(bspline_with_knots_end_point),
          EVALUATE(evaluate_bspline_with_knots), MOVE(move_bspline_with_knots)),
    BSPLINE(125, "rational_b_spline_curve", CV | FAMILY_SUBTYPE_CURVE, RationalBSplineCurve,
          release_rational_b_spline_curve,
          REVERSE(reverse_rational_bspline), ENDS(rational_bspline_end_point), NONE, MOVE(move_rational_bspline)),
    BSPLINE(126, "rational_b_spline_curve_with_knots", CV | FAMILY_SUBTYPE_CURVE, RationalBSplineCurveWithKnots,
          release_rational_b_spline_curve_with_knots,
          REVERSE(reverse_rational_bspline_with_knots), ENDS(rational_bspline_with_knots_end_point),
          EVALUATE(evaluate_rational_bspline_with_knots), MOVE(move_rational_bspline_with_knots)),
    CURVE(127, "b_spline_curve", CV, BSplineCurveSelect, release_b_spline_curve_select,
          NONE, ENDS(bspline_select_end_point), NONE, MOVE(move_bspline_select)),
    CURVE(130, "trimmed_curve", CV, TrimmedCurve, release_trimmed_curve,
          REVERSE(reverse_trimmed_curve), ENDS(trimmed_curve_end_point), NONE, MOVE(move_trimmed_curve)),
    NAMED(140, "pcurve", CV | FAMILY_PCURVE_OR_SURFACE, Pcurve, release_pcurve),
    CURVE(150, "curve_replica", CV, CurveReplica, release_curve_replica,
          REVERSE(reverse_curve_replica), ENDS(curve_replica_end_point), NONE, MOVE(move_curve_replica)),
    CURVE(151, "parametric_spline_curve", CV, ParametricSplineCurve, release_parametric_spline_curve,
          NONE, ENDS(parametric_spline_end_point), NONE, NONE),
    CURVE(160, "composite_curve", CV, CompositeCurve, release_composite_curve,
          REVERSE(reverse_composite_curve), ENDS(composite_curve_end_point), NONE, MOVE(move_composite_curve)),
    CURVE(161, "composite_curve_list", CV, CompositeCurveList, release_composite_curve_list,
          NONE, ENDS(composite_curve_list_end_point), NONE, NONE),
    CURVE(162, "composite_curve_on_surface", CV, CompositeCurveList, release_composite_curve_list,
          NONE, ENDS(composite_curve_on_surface_end_point), NONE, NONE),
    CURVE(163, "boundary_curve", CV, BoundaryCurve, release_boundary_curve,
          NONE, ENDS(boundary_curve_end_point), NONE, NONE),
    CURVE(170, "composite_curve_segment", CV, CompositeCurveSegment, release_composite_curve_segment,
          REVERSE(reverse_composite_curve_segment), ENDS(composite_curve_segment_end_point), NONE, NONE),
    NAMED(171, "reparametrised_composite_curve_segment", CV, CompositeCurveSegment,
          release_composite_curve_segment),
    NAMED(180, "offset_curve_2d", CV, OffsetCurve2d, release_offset_curve_2d),
    CURVE(181, "offset_curve_3d", CV, OffsetCurve3d, release_offset_curve_3d,
          REVERSE(reverse_offset_curve_3d), ENDS(offset_curve_3d_end_point), NONE, NONE),
    CURVE(190, "surface_curve", CV, SurfaceCurve, release_surface_curve,
          NONE, ENDS(surface_curve_end_point), NONE, NONE),
    CURVE(191, "intersection_curve", CV | FAMILY_SUBTYPE_SURFACE_CURVE, IntersectionCurve,
          release_intersection_curve,
          NONE, ENDS(intersection_curve_end_point), NONE, NONE),
    CURVE(192, "seam_curve", CV | FAMILY_SUBTYPE_SURFACE_CURVE, IntersectionCurve, release_intersection_curve,
          NONE, ENDS(intersection_curve_end_point), NONE, NONE),
    NAMED(201, "plane", SF, Plane, release_plane),
    NAMED(202, "cylindrical_surface", SF, CylindricalSurface, release_cylindrical_surface),
    NAMED(203, "conical_surface", SF, ConicalSurface, release_conical_surface),
    NAMED(204, "spherical_surface", SF, SphericalSurface, release_spherical_surface),
    NAMED(205, "toroidal_surface", SF, ToroidalSurface, release_toroidal_surface),
    NAMED(210, "swept_surface", SF, SweptSurface, release_sweep_surface),
    NAMED(211, "surface_of_linear_extrusion", SF | FAMILY_SWEEP_SURFACE, SurfaceOfLinearExtrusion,
          release_surface_of_linear_extrusion),
    NAMED(212, "surface_of_revolution", SF | FAMILY_SWEEP_SURFACE, SurfaceOfRevolution,
          release_surface_of_revolution),
    NAMED(213, "ruled_surface", SF, RuledSurface, release_ruled_surface),
    NAMED(220, "rectangular_composite_surface", BS, RectangularCompositeSurface,
          release_rectangular_composite_surface),
    NAMED(221, "rectangular_trimmed_surface", BS, RectangularTrimmedSurface, release_rectangular_trimmed_surface),
    NAMED(222, "curve_bounded_surface", BS, CurveBoundedSurface, release_curve_bounded_surface),
    NAMED(223, "surface_patch", BS, SurfacePatch, release_surface_patch),
    NAMED(230, "b_spline_surface", BS, BSplineSurfaceSelect, release_b_spline_surface_select),
    BSPLINE_SURFACE(231, "b_spline_surface_with_knots", BS | FAMILY_SUBTYPE_SURFACE, BSplineSurfaceWithKnots,
          release_b_spline_surface_with_knots),
    BSPLINE_SURFACE(232, "quasi_uniform_surface", BS | FAMILY_SUBTYPE_SURFACE, BSplineSurface, release_b_spline_surface),
    BSPLINE_SURFACE(233, "piecewise_bezier_surface", BS | FAMILY_SUBTYPE_SURFACE, BSplineSurface, release_b_spline_surface),
    BSPLINE_SURFACE(234, "bezier_surface", BS | FAMILY_SUBTYPE_SURFACE, BSplineSurface, release_b_spline_surface),
    BSPLINE_SURFACE(235, "rational_b_spline_surface", BS | FAMILY_SUBTYPE_SURFACE, RationalBSplineSurface,
          release_rational_b_spline_surface),
    BSPLINE_SURFACE(236, "rational_b_spline_surface_with_knots", BS | FAMILY_SUBTYPE_SURFACE,
          RationalBSplineSurfaceWithKnots, release_rational_b_spline_surface_with_knots),
    // A reference to a surface entity.
    NAMED(237, "surface", FAMILY_PCURVE_OR_SURFACE | GS, EntityRef, release_surface_entity),
    NAMED(240, "offset_surface", SF, OffsetSurface, release_offset_surface),
    NAMED(245, "parametric_spline_surface", FAMILY_SURFACE | GS, ParametricSplineSurface,
          release_parametric_spline_surface),
    MOVED(250, "surface_replica", SF, SurfaceReplica, release_surface_replica, MOVE(move_surface_replica)),
    NAMED(251, "surface_pair", FAMILY_SURFACE, SurfacePair, release_surface_pair),
    MOVED(260, "geometric_set", GS, GeometricSet, release_geometric_set, MOVE(move_geometric_set)),
    MOVED(261, "geometric_set_replica", GS, GeometricSetReplica, release_geometric_set_replica,
          MOVE(move_geometric_set_replica)),
    MOVED(262, "group", GS, Group, release_group, MOVE(move_group)),
    NAMED(310, "edge_curve", FAMILY_EDGE, EdgeCurve, release_edge_curve),
    NAMED(311, "oriented_edge", FAMILY_EDGE, OrientedEdge, release_oriented_edge),
    NAMED(320, "vertex_loop", FAMILY_LOOP, VertexLoop, release_vertex_loop),
    NAMED(321, "edge_loop", FAMILY_LOOP, EdgeLoop, release_edge_loop),
    NAMED(322, "poly_loop", FAMILY_LOOP, PolyLoop, release_poly_loop),
    NAMED(332, "face_surface", FAMILY_FACE, FaceSurface, release_face_surface),
    NAMED(333, "subface", FAMILY_FACE, Subface, release_subface),
    NAMED(334, "face_surface", FAMILY_FACE, FaceSurface, release_face_surface),
    NAMED(335, "subface", FAMILY_FACE, Subface, release_subface),
    NAMED(344, "connected_face_set", RI, ConnectedFaceSet, release_connected_face_set),
    NAMED(390, "brep_with_voids", FAMILY_SOLID, BrepWithVoids, release_brep_with_voids),
    NAMED(391, "manifold_solid_brep", FAMILY_SOLID, ManifoldSolidBrep, release_manifold_solid_brep),
    NAMED(392, "solid", RI, Solid, release_solid),
    NAMED(726, "representation", RI, Representation, release_representation),
    NAMED(800, "string_pair", GS, StringPair, release_string_pair),
    NAMED(801, "pre_defined_symbol", FAMILY_DEFINED_SYMBOL | HOLDER, PreDefinedItem, release_pre_defined_item),
    NAMED(802, "pre_defined_item", FAMILY_DEFINED_SYMBOL | HOLDER, PreDefinedItem, release_pre_defined_item),
    NAMED(803, "pre_defined_item", FAMILY_DEFINED_SYMBOL | HOLDER, PreDefinedItem, release_pre_defined_item),
    NAMED(804, "pre_defined_item", FAMILY_DEFINED_SYMBOL | HOLDER, PreDefinedItem, release_pre_defined_item),
    NAMED(805, "pre_defined_colour", HOLDER, PreDefinedItem, release_pre_defined_item),
    NAMED(806, "pre_defined_curve_font", HOLDER, PreDefinedItem, release_pre_defined_item),
    NAMED(807, "pre_defined_curve_font", FAMILY_CURVE_STYLE_FONT, NamedHolder, release_holder_record),
    NAMED(808, "pre_defined_symbol", FAMILY_DEFINED_SYMBOL, NamedHolder, release_holder_record),
    NAMED(809, "draughting_pre_defined_colour", 0, NamedHolder, release_holder_record),
    NAMED(811, "annotation_occurrence", CALLOUT | RI | FAMILY_CURVE_HOLDER, StyledItem, release_styled_item),
    NAMED(812, "annotation_symbol_occurrence", CALLOUT | FAMILY_CURVE_HOLDER, StyledItem, release_styled_item),
    ANNOTATION(813, "annotation_curve_occurrence", CALLOUT | GS | REPLICA | FAMILY_CURVE_HOLDER, StyledItem,
          release_styled_item,
               ANNOTATION_MOVE(move_annotation_curve_occurrence)),
    ANNOTATION(816, "terminator_symbol", CALLOUT | GS | REPLICA | FAMILY_TERMINATOR | FAMILY_SYMBOL_HOLDER,
          TerminatorSymbol, release_terminator_symbol,
               ANNOTATION_MOVE(move_terminator_symbol)),
    NAMED(817, "dimension_curve_terminator", CALLOUT | FAMILY_TERMINATOR | FAMILY_SYMBOL_HOLDER,
          DimensionCurveTerminator, release_dimension_curve_terminator),
    NAMED(818, "terminator_symbol", CALLOUT | FAMILY_SYMBOL_HOLDER, TerminatorHolder, release_terminator_holder),
    NAMED(821, "defined_symbol", RI, DefinedSymbol, release_defined_symbol),
    NAMED(822, "colour_rgb", HOLDER, ColourRgb, release_colour_rgb),
    NAMED(823, "colour_specification", 0, NamedHolder, release_holder_record),
    NAMED(825, "symbol_colour", FAMILY_SYMBOL_STYLE, SymbolColour, release_symbol_colour),
    NAMED(827, "text_style_for_defined_font", FAMILY_CHARACTER_STYLE, TextStyleForDefinedFont,
          release_text_style_for_defined_font),
    NAMED(829, "curve_style_font", FAMILY_CURVE_STYLE_FONT, CurveStyleFont, release_curve_style_font),
    NAMED(830, "curve_style_font_select", HOLDER, SelectEntity, release_curve_style_font_select),
    NAMED(832, "fill_area_style", FAMILY_PRESENTATION_STYLE, FillAreaStyle, release_fill_area_style),
    NAMED(833, "symbol_style", FAMILY_PRESENTATION_STYLE, SymbolStyle, release_symbol_style),
    NAMED(834, "curve_style", FAMILY_PRESENTATION_STYLE, CurveStyle, release_curve_style),
    NAMED(835, "fill_area_style_hatching", FAMILY_FILL_STYLE, FillAreaStyleHatching, release_hatching),
    NAMED(836, "fill_area_style_tile_symbol_with_style", HOLDER, AnnotationHolder, release_symbol_holder),
    NAMED(838, "fill_area_style_tiles", FAMILY_FILL_STYLE, FillAreaStyleTiles, release_fill_area_style_tiles),
    NAMED(839, "fill_area_style_colour", FAMILY_FILL_STYLE, FillAreaStyleColour, release_fill_area_style_colour),
    NAMED(841, "text_style", FAMILY_PRESENTATION_STYLE, TextStyleChoice, release_text_style_choice),
    ANNOTATION(844, "annotation_text_occurrence", CALLOUT | FAMILY_TEXT_OR_CHARACTER, StyledItem, release_styled_item,
               ANNOTATION_MOVE(move_annotation_text_occurrence)),
    NAMED(845, "styled_item", CALLOUT | FAMILY_SYMBOL_HOLDER, StyledItem, release_styled_item),
    ANNOTATION(846, "annotation_fill_area_occurrence", GS | REPLICA, AnnotationFillAreaOccurrence,
          release_annotation_fill_area_occurrence,
               ANNOTATION_MOVE(move_annotation_fill_area_occurrence)),
    NAMED(847, "annotation_fill_area", RI, AnnotationFillArea, release_annotation_fill_area),
    NAMED(848, "annotation_curve_occurrence", CALLOUT, AnnotationHolder, release_curve_holder),
    NAMED(849, "annotation_symbol_occurrence", CALLOUT, AnnotationHolder, release_symbol_holder),
    ANNOTATION(852, "angular_dimension", GS | REPLICA, DraughtingCallout, release_draughting_callout,
               ANNOTATION_MOVE(move_draughting_callout)),
    ANNOTATION(853, "leader_directed_callout", GS | REPLICA, DraughtingCallout, release_draughting_callout,
               ANNOTATION_MOVE(move_draughting_callout)),
    ANNOTATION(854, "diameter_dimension", GS | REPLICA, DraughtingCallout, release_draughting_callout,
               ANNOTATION_MOVE(move_draughting_callout)),
    ANNOTATION(855, "linear_dimension", GS | REPLICA, DraughtingCallout, release_draughting_callout,
               ANNOTATION_MOVE(move_draughting_callout)),
    ANNOTATION(856, "radius_dimension", GS | REPLICA, DraughtingCallout, release_draughting_callout,
               ANNOTATION_MOVE(move_draughting_callout)),
    ANNOTATION(857, "ordinate_dimension", GS | REPLICA, DraughtingCallout, release_draughting_callout,
               ANNOTATION_MOVE(move_draughting_callout)),
    NAMED(861, "pre_defined_text_font", HOLDER, PreDefinedItem, release_pre_defined_item),
    NAMED(862, "text_font", 0, NamedHolder, release_holder_record),
    NAMED(864, "text_literal", GS | RI | FAMILY_TEXT_OR_CHARACTER, TextLiteral, release_text_literal),
    ANNOTATION(866, "composite_text", GS | RI | FAMILY_TEXT_OR_CHARACTER | REPLICA, CompositeText,
          release_composite_text,
               ANNOTATION_MOVE(move_composite_text)),
    NAMED(867, "text_style_with_mirror", FAMILY_PRESENTATION_STYLE, TextStyleWithMirror,
          release_text_style_with_mirror),
    NAMED(868, "text_style", FAMILY_PRESENTATION_STYLE, TextStyle, release_text_style),
    NAMED(869, "drawing_replica", GS, DrawingReplica, release_drawing_replica),
    ANNOTATION(870, "general_symbol", GS | REPLICA, GeneralSymbol, release_general_symbol,
               ANNOTATION_MOVE(move_general_symbol)),
    NAMED(888, "callout_reference", GS, CalloutReference, release_callout_reference),
    NAMED(890, "element_reference", GS, ElementReference, release_element_reference),
    NAMED(891, "callout_reference", GS, CalloutReference, release_callout_reference),
    NAMED(892, "dimension_reference", GS, CalloutReference, release_callout_reference),
    NAMED(893, "callout_reference", GS, CalloutReference, release_callout_reference),
    NAMED(900, "compact_line", GS, CompactLine, release_compact_line),
    NAMED(901, "compact_conic", GS, CompactConic, release_compact_conic),
};

#undef NAMED
#undef CURVE
#undef BSPLINE
#undef BSPLINE_SURFACE
#undef REVERSE
#undef ENDS
#undef EVALUATE
#undef MOVE
#undef MOVED
#undef ANNOTATION
#undef ANNOTATION_MOVE
#undef NONE

// Binary search over KIND_TABLE. For a code below every row, such as 0, each comparison lowers
// high until it meets low at 0, and the result is null. A row out of order would make some kinds
// impossible to find, without any message.
const KindRow *find_kind(int kind) {
    // The row count comes from the array itself, so adding a kind needs no change here. The range
    // is half open: high is one past the last candidate.
    std::size_t low = 0, high = sizeof KIND_TABLE / sizeof KIND_TABLE[0];
    // On each pass, the rows before low have smaller codes and the rows from high on have larger
    // ones, so an empty range proves that the kind is absent.
    while (low < high) {
        std::size_t mid = (low + high) / 2;
        // The pointer refers to the constant table and stays valid for the whole run; callers
        // neither free nor change it.
        if (KIND_TABLE[mid].kind == kind) return &KIND_TABLE[mid];
        // The + 1 is needed for the loop to end. With low 4 and high 5, mid is 4, and setting low
        // to mid would repeat the same step for ever.
        if (KIND_TABLE[mid].kind < kind) low = mid + 1;
        else high = mid;
    }
    return nullptr;
}

// What a family does with a kind it does not accept.
struct FamilyRow {
    // A single family bit, compared as a whole by find_family, and not a set like
    // KindRow::families.
    unsigned family;
    // A printf format that must hold exactly one %d, which receives the refused kind.
    const char *message;  // null: silent
    // True for the families from point to face, false for the style, symbol, callout, text and
    // replica families. In those, a kind of 0 is reported like any other kind that is not
    // accepted.
    bool empty_zero;      // kind 0 means no member
    // An unused place holds 0. It cannot match a kind of 0 by accident, because
    // release_family_member compares these values only for kinds other than 0.
    int other_empty[2];   // further empty values (0 = none)
};

// The order of the rows does not matter, as find_family looks through them one by one. Leaving a
// family out is a decision too: its refusals then go unreported.
const FamilyRow FAMILY_TABLE[] = {
    {FAMILY_POINT, "ERREUR liberation non prevue pour  %d dans [ point ]\n", true, {0, 0}},
    {FAMILY_AXIS2_PLACEMENT, "ERREUR liberation non prevue pour  %d  dans [axis2_placement] \n", true, {0, 0}},
    {FAMILY_PLACEMENT, "ERREUR liberation non prevue pour  %d dans [placement]\n", true, {0, 0}},
    {FAMILY_PCURVE_OR_SURFACE, "ERREUR liberation non prevue pour  %d dans [pcurve or surface ]\n", true, {0, 0}},
    {FAMILY_CURVE, "ERREUR liberation non prevue pour  %d dans [curve entity]\n", true, {0, 0}},
    {FAMILY_SWEEP_SURFACE, "ERREUR liberation non prevue pour  %d dans [sweep surface]\n", true, {0, 0}},
    {FAMILY_SURFACE, "ERREUR liberation non prevue pour  %d dans [surface entity]\n", true, {KIND_EMPTY, 0}},
    {FAMILY_BOUNDED_SURFACE, "ERREUR liberation non prevue pour  %d dans [bounded surface entity] \n", true, {0, 0}},
    {FAMILY_GEOMETRIC_SET, "ERREUR liberation non prevue pour  %d dans [geometric set select entity]\n", true,
     {KIND_UNTRANSLATED, KIND_EMPTY}},
    {FAMILY_REPRESENTATION_ITEM, "ERREUR liberation non prevue pour  %d dans [representation item entity]\n", true,
     {0, 0}},
    {FAMILY_EDGE, "ERREUR liberation non prevue pour  %d dans [edge]\n", true, {0, 0}},
    {FAMILY_LOOP, "ERREUR liberation non prevue pour  %d dans [loop]\n", true, {0, 0}},
    {FAMILY_FACE, "ERREUR liberation non prevue pour  %d dans [face]\n", true, {0, 0}},
    {FAMILY_PRESENTATION_STYLE, "ERREUR liberation non prevue pour  %d dans [presentation style select]\n", false,
     {0, 0}},
    {FAMILY_CURVE_STYLE_FONT, "ERREUR liberation non prevue pour  %d dans [curve style font select]\n", false,
     {0, 0}},
    {FAMILY_SYMBOL_STYLE, "ERREUR liberation non prevue pour  %d dans [symbol style select]\n", false, {0, 0}},
    {FAMILY_CHARACTER_STYLE, "ERREUR liberation non prevue pour  %d dans [character style select]\n", false,
     {0, 0}},
    {FAMILY_FILL_STYLE, "ERREUR liberation non prevue pour  %d dans [fill style select]\n", false, {0, 0}},
    {FAMILY_DEFINED_SYMBOL, "ERREUR liberation non prevue pour  %d dans [defined symbol select]\n", false, {0, 0}},
    {FAMILY_CALLOUT_ELEMENT, "ERREUR liberation non prevue pour  %d dans [draughting callout element]\n", false,
     {0, 0}},
    {FAMILY_TEXT_OR_CHARACTER, "ERREUR liberation non prevue pour  %d dans [text ou character]\n", false, {0, 0}},
    {FAMILY_DRAWING_REPLICA, "ERREUR liberation non prevue pour  %d dans [drawing replica]\n", false, {0, 0}},
};

// Needs exactly one family. A combined value such as SF equals no row and would be treated as a
// family without messages, although the bit test on KindRow::families would still accept it.
const FamilyRow *find_family(unsigned family) {
    for (const FamilyRow &row : FAMILY_TABLE)
        if (row.family == family) return &row;
    return nullptr;  // the internal families: silent, kind 0 empty
}

}  // namespace

// Frees the member of a select if the kind belongs to the family, and returns 1; otherwise returns
// 0 and leaves *member as it was. Kind 201 under FAMILY_SURFACE goes to release_plane, while kind
// 100 under the same family is a known kind without that bit, so it is reported and not freed. The
// kind is passed by value, so resetting it is left to the caller.
int release_family_member(unsigned family, int kind, void **member) {
    const KindRow *row = find_kind(kind);
    // Knowing the kind is not enough. Kind 120 is released within a geometric set or as a
    // representation item, but under FAMILY_CURVE it falls through to the error message.
    if (row && (row->families & family)) {
        *member = row->release(*member);
        // Tells the caller that the slot now holds what the release returned and no longer the old
        // pointer.
        return 1;
    }
    // Reached for codes missing from the table as well as for known kinds of other families; the
    // message does not tell the two apart.
    const FamilyRow *f = find_family(family);
    if (!f) return 0;
    // For kind 0 only empty_zero decides: a point of kind 0 is empty, a fill style of kind 0 is an
    // error. Without the kind != 0 test, the 0 that fills unused places of other_empty would match
    // and silence that error.
    bool empty = (kind == 0 && f->empty_zero) || (kind != 0 && (kind == f->other_empty[0] || kind == f->other_empty[1]));
    // Reporting does not stop the release: the function goes on to return 0 and the member stays
    // allocated.
    if (!empty) st_fprintf(error_log(), f->message, kind);
    // An empty select and a refused kind both give 0, so the caller cannot tell from the result
    // whether a message was written.
    return 0;
}

namespace {

// A function column of the kind's row; null for a code that is not a kind or a row without it.
template <typename F>
F column(int kind, F KindRow::*field) {
    // Shares its name with the compile-time overloads above but takes two arguments, so the calls
    // cannot be confused. F is deduced from the field, which gives each accessor below the exact
    // function type of its column.
    const KindRow *row = find_kind(kind);
    return row ? row->*field : nullptr;
}

}  // namespace

// The caller must test the result for null before calling it, and must pass a record of this same
// kind: the adapter behind the pointer casts without checking.
MemberReverse kind_reverse(int kind) { return column(kind, &KindRow::reverse); }
// Null does not mean that the curve has no ends, only that its row names no function; a circle
// (111) and an ellipse (112) are such rows.
MemberEndPoint kind_end_point(int kind) { return column(kind, &KindRow::end_point); }
MemberEvaluate kind_evaluate(int kind) { return column(kind, &KindRow::evaluate); }
// For an annotation kind such as 813 this gives null; kind_annotation_move has its function.
MemberMove kind_move(int kind) { return column(kind, &KindRow::move); }
// Doubles as a test for a curve record with a common B-spline part, since the result is not null
// for kinds 121 to 126 alone.
MemberBSplineCommon kind_bspline_common(int kind) { return column(kind, &KindRow::bspline_common); }
MemberSurfaceCommon kind_surface_common(int kind) { return column(kind, &KindRow::surface_common); }
// The returned function takes no basic flag, so it cannot be exchanged for one from kind_move.
MemberAnnotationMove kind_annotation_move(int kind) { return column(kind, &KindRow::annotation_move); }

// The text is a constant of the table and must not be freed. Null for an unknown code, so a caller
// that prints it has to check first.
const char *kind_name(int kind) {
    const KindRow *row = find_kind(kind);
    return row ? row->name : nullptr;
}
