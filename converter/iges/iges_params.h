// Internal to the entity writers: begin_entity from a record's header, and the parameter
// helpers every writer uses.
#pragma once
#include "geometry/records.h"

// begin_entity with every attribute, the name and the identifier taken from `header`.
void begin_entity_header(int type, const EntityHeader *header);
// A real with the "%.10k" conversion; an integer with "%d"; a pointer value.
void add_real(double value);
void add_integer(long value);
// Takes `count` values of the current frame and keeps, in order, the pointers of entities
// really written (a member that wrote nothing, or that a setting suppressed, pushed 0).
// *kept is pool memory (null when none could be kept); returns how many were kept.
int take_written_pointers(int count, int **kept);
// A list of pointers in a parent: the count of entities written, then their pointers
// (taken from the current frame, `count` values).
void add_pointer_list(int count);
// A Point (116) at `point` with the attributes of `header`: what a polyline or a copious
// data of one point is written as.
void write_point_of(const EntityHeader *header, const CartesianPoint *point);
