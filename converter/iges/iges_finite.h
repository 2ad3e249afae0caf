// Only finite numbers leave the writer: the Parameter records of the entity being written are
// held until it ends, and an entity one of whose values is not a finite number (infinite or
// NaN, computed from finite reals that overflowed) is not written at all. Its parent then gets
// no pointer to it (0, as for any entity that writes nothing) and the error log names its
// element. Internal to the IGES writer.
#pragma once
#include <cstdio>

// A new run: no entity held and no element reported yet (the held records' room is kept).
void finite_reset();
// A new entity's parameters: nothing held, nothing wrong yet.
void finite_entity_begin();
// The element the entity is written for (-1: none), named when it is dropped.
void finite_entity_identifier(long identifier);
// One Parameter record (80 characters) of the current entity, held.
void finite_hold_record(const char *record);
// A parameter value: marks the entity when the text is a number written as infinite or NaN
// (Hollerith strings are texts and are not looked at).
void finite_check_parameter(const char *text, int length, int hollerith_prefix);
// A real about to be written: marks the entity when it is not finite.
void finite_check_real(double value);
// The end of the entity: 1 when its records were written to `fpar`, 0 when it held a
// non-finite value (its records are dropped and its element reported, once per element).
int finite_entity_end(std::FILE *fpar);
