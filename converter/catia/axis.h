// Axis systems of the model (type 8): the name table listed for hosts and the axis index of
// the conversions that take one.
#pragma once
#include "catia/catia_exports.h"

// Refusal of an axis index outside the table (_gim3asnam, axis_index_for_run).
constexpr int AXIS_INDEX_OUTSIDE = -3;

// Lists the axis systems of model `model` of `file_name`: *count entries; *err 0, -1 when
// no settings record can be made, or the scan or read error.
PLANEX_CATIA_EXPORT void _gim3asnum(const char *file_name, unsigned *count, int model, int *err);
// The name of entry *index into name (at least 28 bytes); *err 0, or -3 when *index is not
// inside the table (name then empty).
PLANEX_CATIA_EXPORT void _gim3asnam(int *index, int ignored, char *name, int *err);
// Closes the file, releases the model, the name table and the whole pool.
PLANEX_CATIA_EXPORT void _gim3asfre();

// Number of entries of the table listed last (0 when none).
int axis_count();
// The axis index a conversion hands to the translation: -1 for a negative index or for the
// entry named "*AXS1   ", else the index. Returns 0, or -3 for a non-negative index outside
// the table (*normalised is then -1).
int axis_index_for_run(int index, int *normalised);
// Forgets the table (the run calls it before it releases the pool).
void axis_release();
// The end-of-run release of everything the CATIA access holds in the pool (inventory, axis
// table, model); the run calls it before it releases the pool.
void catia_end_run();
