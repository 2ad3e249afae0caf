// Internal to the entity writers: begin_entity from a record's header, and the parameter
// helpers every writer uses.
#pragma once
#include "geometry/records.h"

// begin_entity with every attribute, the name and the identifier taken from `header`.
void begin_entity_header(int type, const EntityHeader *header);
// A real with the "%.10k" conversion; an integer with "%d"; a pointer value.
void add_real(double value);
void add_integer(long value);
