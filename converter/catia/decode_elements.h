// The element decoders, one per CATIA drafting type. Each takes (number, record, flag): the
// element number, or an inventory index when flag is 0; it fills the record and returns 0,
// 1 when the element is dropped (blanked under VISIBILITY -1), or an error of the model access
// (the record is then the caller's to discard).
#pragma once

struct CartesianPoint;
struct Line;

// DRAW POINT (type 80): two 64-bit reals x, y; a point of dimension 2.
int decode_point(int number, CartesianPoint *point, int flag);
// DRAW LINE (type 81): five 64-bit reals a, b, c, d, e; the segment from parameter min(d, e)
// to max(d, e) along (b, -a) on the line at distance c from the origin along (a, b).
int decode_line(int number, Line *line, int flag);
