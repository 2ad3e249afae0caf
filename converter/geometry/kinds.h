// The kind codes of the geometry model: one number space that tells what the member of a
// polymorphic reference (EntityRef, SelectEntity and their relatives) points to. Each name is
// that of the STEP entity whose attributes the member record holds.
// Below 100: points, placements, transformations; 100-199 curves; 200-299 surfaces and sets;
// 300-399 topology and solids; 800-899 presentation and annotation.
#pragma once

// Written kind::cartesian_point and so on; the values are plain ints, stored in int fields.
namespace kind {
enum EntityKind : int {
    KIND_NONE = 0,

    direction = 1,
    vector = 2,
    placement = 10,
    axis1_placement = 11,
    axis2_placement_2d = 12,
    axis2_placement_3d = 13,
    cartesian_transformation_operator_2d = 21,
    cartesian_transformation_operator_3d = 22,
    cartesian_point = 30,
    point_on_curve = 31,
    point_on_surface = 32,
    degenerate_pcurve = 33,
    evaluated_degenerate_pcurve = 34,
    point_replica = 35,

    line = 100,
    polyline = 101,
    circle = 111,
    ellipse = 112,
    hyperbola = 113,
    parabola = 114,
    curve = 120,  // member: a curve entity EntityRef
    quasi_uniform_curve = 121,
    piecewise_bezier_curve = 122,
    bezier_curve = 123,
    b_spline_curve_with_knots = 124,
    rational_b_spline_curve = 125,
    rational_b_spline_curve_with_knots = 126,
    b_spline_curve = 127,
    trimmed_curve = 130,
    pcurve = 140,
    curve_replica = 150,
    parametric_spline_curve = 151,
    composite_curve = 160,
    composite_curve_list = 161,
    composite_curve_on_surface = 162,
    boundary_curve = 163,
    composite_curve_segment = 170,
    reparametrised_composite_curve_segment = 171,
    offset_curve_2d = 180,
    offset_curve_3d = 181,
    surface_curve = 190,
    intersection_curve = 191,
    seam_curve = 192,

    plane = 201,
    cylindrical_surface = 202,
    conical_surface = 203,
    spherical_surface = 204,
    toroidal_surface = 205,
    swept_surface = 210,
    surface_of_linear_extrusion = 211,
    surface_of_revolution = 212,
    ruled_surface = 213,
    rectangular_composite_surface = 220,
    rectangular_trimmed_surface = 221,
    curve_bounded_surface = 222,
    surface_patch = 223,
    b_spline_surface = 230,
    b_spline_surface_with_knots = 231,
    quasi_uniform_surface = 232,
    piecewise_bezier_surface = 233,
    bezier_surface = 234,
    rational_b_spline_surface = 235,
    rational_b_spline_surface_with_knots = 236,
    surface = 237,  // member: a surface entity EntityRef
    offset_surface = 240,
    parametric_spline_surface = 245,
    surface_replica = 250,
    surface_pair = 251,
    geometric_set = 260,
    geometric_set_replica = 261,
    group = 262,

    edge_curve = 310,
    oriented_edge = 311,
    vertex_loop = 320,
    edge_loop = 321,
    poly_loop = 322,
    face_surface = 332,
    subface = 333,
    face_surface_2 = 334,  // same layout as 332
    subface_2 = 335,       // same layout as 333
    connected_face_set = 344,
    brep_with_voids = 390,
    manifold_solid_brep = 391,
    solid = 392,
    representation = 726,

    string_pair = 800,
    pre_defined_symbol = 801,
    pre_defined_item_802 = 802,
    pre_defined_item_803 = 803,
    pre_defined_item = 804,
    pre_defined_colour = 805,
    pre_defined_curve_font = 806,
    pre_defined_curve_font_holder = 807,
    defined_symbol_holder = 808,
    draughting_pre_defined_colour = 809,
    annotation_occurrence = 811,
    annotation_symbol_occurrence = 812,
    annotation_curve_occurrence = 813,
    terminator_symbol = 816,
    dimension_curve_terminator = 817,
    terminator_holder = 818,
    defined_symbol = 821,
    colour_rgb = 822,
    colour_specification = 823,
    symbol_colour = 825,
    text_style_for_defined_font = 827,
    curve_style_font = 829,
    curve_style_font_tag = 830,  // font holder tag: a curve style font select follows
    fill_area_style = 832,
    symbol_style = 833,
    curve_style = 834,
    fill_area_style_hatching = 835,
    fill_area_style_tile_symbol_with_style = 836,
    fill_area_style_tiles = 838,
    fill_area_style_colour = 839,
    text_style_choice = 841,
    annotation_text_occurrence = 844,
    styled_item = 845,
    annotation_fill_area_occurrence = 846,
    annotation_fill_area = 847,
    annotation_curve_holder = 848,
    annotation_symbol_holder = 849,
    angular_dimension = 852,
    leader_directed_callout = 853,
    diameter_dimension = 854,
    linear_dimension = 855,
    radius_dimension = 856,
    ordinate_dimension = 857,
    pre_defined_text_font = 861,
    text_font = 862,
    text_literal = 864,
    composite_text = 866,
    text_style_with_mirror = 867,
    text_style = 868,
    drawing_replica = 869,
    general_symbol = 870,
    callout_reference = 888,
    element_reference = 890,
    callout_reference_891 = 891,
    dimension_reference = 892,
    callout_reference_893 = 893,

    // A view entity held compactly until it is written (geometry/compact.h): a line, and a
    // circle or an ellipse, whole or trimmed, with its curve reference.
    compact_line = 900,
    compact_conic = 901,

    // A trimming value that is a parameter (not an entity kind of its own).
    TRIM_PARAMETER = 10000,
};
}  // namespace kind
using EntityKind = kind::EntityKind;

// Empty values of a geometric set select: an untranslated source entity keeps -1.
constexpr int KIND_UNTRANSLATED = -1;
constexpr int KIND_EMPTY = -2;

// The kind's name ("cartesian_point"), or null for a code that is not a kind.
const char *kind_name(int kind);

// The in-place reversal of a member record of the kind (see reverse_curve), or null for a kind
// that has none.
using MemberReverse = void (*)(void *member);
MemberReverse kind_reverse(int kind);

// The rule that writes the start or end point of a member record of the kind into out (see
// curve_start_point), or null for a kind that has none.
struct CartesianPoint;
enum CurveEnd : int;
using MemberEndPoint = void (*)(const void *member, CurveEnd end, CartesianPoint *out);
MemberEndPoint kind_end_point(int kind);

// The point of a member record of the kind at parameter t, written into out (see
// evaluate_curve), or null for a kind that has none.
using MemberEvaluate = void (*)(const void *member, double t, CartesianPoint *out);
MemberEvaluate kind_evaluate(int kind);

// The move of a member record of the kind by a transformation (see transform_entity; basic:
// the basic move, depth: the nesting so far), or null for a kind that the move hands to the
// annotation moves.
struct CartesianTransformationOperator3d;
struct MoveSettings;
using MemberMove = void (*)(void *member, const CartesianTransformationOperator3d *t, const MoveSettings &m,
                            bool basic, int depth);
MemberMove kind_move(int kind);

// The annotation move of a member record of the kind (see move_annotation), or null for a kind
// that has none.
using MemberAnnotationMove = void (*)(void *member, const CartesianTransformationOperator3d *t,
                                      const MoveSettings &m, int depth);
MemberAnnotationMove kind_annotation_move(int kind);

// The B-spline common part of a member record of the kind (see bspline_common), or null for a
// kind whose record has none.
struct BSplineCurveCommon;
using MemberBSplineCommon = BSplineCurveCommon *(*)(void *member);
MemberBSplineCommon kind_bspline_common(int kind);

// The common part of a B-spline surface member record of the kind (see surface_common in
// cagd_surfaces.cpp), or null for a kind whose record has none.
struct BSplineSurfaceCommon;
using MemberSurfaceCommon = const BSplineSurfaceCommon *(*)(const void *member);
MemberSurfaceCommon kind_surface_common(int kind);
