// The element decoders, one per CATIA drafting type. Each takes (number, record, flag): the
// element number, or an inventory index when flag is 0; it fills the record and returns 0,
// 1 when the element is dropped (blanked under VISIBILITY -1), or an error of the model access
// (the record is then the caller's to discard).
#pragma once

struct CartesianPoint;
struct Line;
struct EntityRef;
struct BSplineCurve;
struct CompositeText;
struct DraughtingCallout;
struct Group;
struct Polyline;
struct TerminatorSymbol;
struct GeometricSetReplica;

// DRAW POINT (type 80): two 64-bit reals x, y; a point of dimension 2.
int decode_point(int number, CartesianPoint *point, int flag);
// DRAW LINE (type 81): five 64-bit reals a, b, c, d, e; the segment from parameter min(d, e)
// to max(d, e) along (b, -a) on the line at distance c from the origin along (a, b).
int decode_line(int number, Line *line, int flag);

// DRAW CIRCLE (type 82): centre x, y, radius, start and end angles (five 64-bit reals). The
// curve reference gets kind 111 and a circle for a full turn, else kind 130 and a trimmed
// curve over the circle.
int decode_circle(int number, EntityRef *curve, int flag);
// DRAW ELLIPSE (type 86): eccentricity, centre x, y, semi-major axis, axis angle, start and
// end parameters (seven 64-bit reals). Kind 112 and an ellipse, or 130 and a trimmed curve.
int decode_ellipse(int number, EntityRef *curve, int flag);
// DRAW CURVE (type 89): a chain of polynomial segments, of which a run is drawn; the drawn
// run becomes a piecewise Bezier curve of the largest degree of its segments.
int decode_curve(int number, BSplineCurve *curve, int flag);

// Text (type 99): one styled text per string, placed by its line and offset and sized by its
// size record.
int decode_text(int number, CompositeText *text, int flag);
// Older annotation (type 91): a linear dimension whose note holds the element's strings.
// Dropped (1) when the element's flag byte is set.
int decode_annotation(int number, DraughtingCallout *dimension, int flag);

// DRAW SHAPE of second value 0 or 2 (type 102): a group of closed polylines, one per contour
// (its points and a copy of the first).
int decode_shape_group(int number, Group *group, int flag);
// DRAW SHAPE of second value 1: one open polyline.
int decode_shape_polyline(int number, Polyline *line, int flag);
// DRAW SHAPE of second value 3: a group of hatched fill areas, one per run of contours of
// equal area number, hatched by the pattern's entry of the hatch table.
int decode_hatched_area(int number, Group *group, int flag);
// Leader (type 100): a terminator symbol whose line runs from its arrow end to its start.
int decode_leader(int number, TerminatorSymbol *leader, int flag);

// The same decoders over data already under the cursor (the sub-records of a symbol
// definition), for a record whose header the caller has set. A chain read with run_first
// set has its drawn run before its segments.
int decode_line_data(Line *line);
int decode_circle_data(EntityRef *curve);
int decode_curve_data(BSplineCurve *curve, int run_first);

// Ditto (type 90): a replica of a group of the elements of the ditto's detail set, placed by
// the ditto's point, angle and scale, which are the decoding context's ditto angle and scale
// while the contents are decoded. -2 when none of them is translated; a ditto within the
// detail it places is not translated.
int decode_ditto(int number, GeometricSetReplica *replica, int flag);
// Symbol (type 95): a replica of a group of the supported sub-records of block 49 of the
// symbol's definition element. Dropped (1) when the definition has no such block or no
// supported sub-record.
int decode_symbol(int number, GeometricSetReplica *replica, int flag);

// New annotation (type 98, second value 1) into a carrier reference whose kind and member
// the decoder sets: a note (annotation kinds 9 and 16) becomes a composite text of the
// strings laid out by the text layout. The other annotation kinds are dropped (1).
int decode_new_annotation(int number, EntityRef *carrier, int flag);
// Dimension (type 98, second value 2) into a carrier reference: the linear dimensions (kind
// 1, 2, and 4 or 5 of variant 4) become a linear dimension of its note, its two arrows and
// its witness lines. The other dimension kinds are dropped (1).
int decode_dimension(int number, EntityRef *carrier, int flag);
// Set of ordinate dimensions (type 98, second value 3): a replica of a group of the linear
// dimensions of the element named by its link word 0 and of that element's links.
int decode_ordinate_set(int number, GeometricSetReplica *replica, int flag);
