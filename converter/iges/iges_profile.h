// The geometry profile: for receivers that draw geometry and nothing of the drafting
// entities, every leader, arrowhead, witness line, hatch boundary and hatch line is also
// written as plain lines, arcs and linear paths, and every note as pen strokes grouped per
// note. The copies are independent entities flagged as annotation; the drafting entities keep
// their own dependent parts, and no parent's pointer list sees the copies.
#pragma once
#include "iges/iges_writer.h"

// True when the run's settings ask for the geometry profile.
bool profile_geometry();

// One text of a note as its General Note writes it (sizes already divided by the text scale).
struct ProfileText {
    const char *text;
    double x, y, z;
    double width, height;
    double slant;     // from the base line: pi/2 is upright
    double rotation;
};

// Copies beside the drafting entity just written; `attributes` are a copy of that entity's
// directory attributes (colour, line font and weight, level, blank status, matrix), which the
// copies take.
void profile_path(IgesEntityAttributes attributes, const double *xyz, int count);
void profile_note(IgesEntityAttributes attributes, const ProfileText *texts, int count);
// A leader: its arrowhead at (head), the arrow type (the 214 form), arrowhead height and
// width, then either its tail points (tail, tail_count x,y pairs, at z) or, for an arc leader,
// the circle's centre and radius with the arc's far end in tail[0..1].
void profile_leader(IgesEntityAttributes attributes, int arrow, double height, double width,
                    double z, const double head[2], const double *tail, int tail_count,
                    const double *arc_centre, double arc_radius);
// A sectioned area: its boundaries (each `counts[i]` x,y,z points in `points`, one after the
// other), copied as paths, and the hatch lines through `reference` at `angle` every `spacing`,
// clipped to the inside of the boundaries (the first is the outside, the others islands).
void profile_area(IgesEntityAttributes attributes, const double *points, const int *counts,
                  int boundaries, const double reference[3], double spacing, double angle);
