// The writers of curves: the curve dispatcher for curves held inside other records, Copious
// Data (106), Conic Arcs (104), Parametric Spline Curves (112), Rational B-Spline Curves (126)
// for every B-spline kind, Composite Curves (102), trimmed curves, curve replicas and Offset
// Curves (130), with the conversions the settings ask for. Circles, lines and points are
// written by iges_drawing.h.
//
// A limit is a trim: two trimming values, read for a parameter first in the first value and
// then in the second (the circle writer uses the first value's point when it is not a
// parameter). Null means no limit.
//
// Every writer leaves exactly one value on the index stack: the pointer of the entity that
// stands for the record, or 0 when nothing was written.
#pragma once
#include "geometry/records.h"

// The curve dispatcher: copies the reference's attributes into its member and calls the
// writer of the member's kind. Kinds it does not write (parabolas, curves on surfaces, 162,
// 163, 180, ...) push 0.
void write_curve(EntityRef *curve, TrimmingValue *start, TrimmingValue *end);

void write_polyline(Polyline *polyline);
void write_ellipse(Ellipse *ellipse, TrimmingValue *start, TrimmingValue *end);
void write_hyperbola(Hyperbola *hyperbola, TrimmingValue *start, TrimmingValue *end);
void write_spline(ParametricSplineCurve *spline, TrimmingValue *start, TrimmingValue *end);

void write_quasi_uniform(BSplineCurve *curve, TrimmingValue *start, TrimmingValue *end);          // 121
void write_piecewise_bezier(BSplineCurve *curve, TrimmingValue *start, TrimmingValue *end);       // 122
void write_bezier(BSplineCurve *curve, TrimmingValue *start, TrimmingValue *end);                 // 123
void write_bspline_with_knots(BSplineCurveWithKnots *curve, TrimmingValue *start, TrimmingValue *end);  // 124
void write_rational_bspline(RationalBSplineCurve *curve, TrimmingValue *start, TrimmingValue *end);     // 125
void write_rational_bspline_with_knots(RationalBSplineCurveWithKnots *curve, TrimmingValue *start,
                                       TrimmingValue *end);                                      // 126
void write_bspline_curve(BSplineCurveSelect *curve, TrimmingValue *start, TrimmingValue *end);    // 127

void write_composite(CompositeCurve *composite);
void write_composite_list(CompositeCurveList *list);
void write_segment(CompositeCurveSegment *segment);
void write_trimmed_curve(TrimmedCurve *trimmed);
void write_curve_replica(CurveReplica *replica);
void write_offset_curve(OffsetCurve3d *offset);

// ---- rows of the entity dispatcher (the reference's attributes are already handed down) ----
struct CartesianTransformationOperator3d;
// The member by its kind, without limits (kinds 112, 113, 121 to 127, 130, 150, 151, 160,
// 170, 181).
void write_curve_entity(EntityRef *ref, const CartesianTransformationOperator3d *view_transformation);
// A polyline; one of 3D points as a degree-1 B-spline under POLYLINE_TO_UNIFORM.
void write_polyline_entity(EntityRef *ref, const CartesianTransformationOperator3d *view_transformation);
// Kind 120: the nested curve reference through the curve dispatcher.
void write_nested_curve(EntityRef *ref, const CartesianTransformationOperator3d *view_transformation);

// ---- shared by the curve writer files ----
// The member's header of a curve reference (every record begins with it).
EntityHeader *curve_member_header(EntityRef *curve);
// The parameter of a limit: its first value of kind 10000, else its second. False when it
// holds none (or is null).
bool limit_parameter(const TrimmingValue *limit, double *t);
// Writes `count` pieces with `write_piece` (each pushes one value). One piece stands for the
// record itself; several are gathered under a Composite Curve with `header`, so that the
// parent still takes one pointer. No piece pushes 0.
void write_pieces(int count, const EntityHeader *header, void (*write_piece)(void *pieces, int i), void *pieces);
