// The model-access exports of the module, and the reading phase of a run.
#pragma once

#ifndef PLANEX_CATIA_EXPORT
#define PLANEX_CATIA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Scans a file: *count models; *err 0, -1 (cannot open) or -2 (no model).
PLANEX_CATIA_EXPORT void _gimnum(const char *file_name, int *count, int *err);
// The name of model *number of the file scanned last into name (at least 80 bytes);
// *err 0, -1 (no scan done) or -2 (no model of that number); name empty on error.
PLANEX_CATIA_EXPORT void _gimnam(int *number, int ignored, char *name, int *err);
// Reads model *number; returns the view-ring start or -1. Scans file_name first when the
// memory pool is not active (a scan error is then the result and *err).
PLANEX_CATIA_EXPORT int _gimrea(int *number, const char *file_name, void *ignored1, void *ignored2,
                                void *ignored3, int *err);
// A layer-filter element: flags[256] from its 256-bit mask, its name (name holds at least
// 81 bytes) and the name's length.
PLANEX_CATIA_EXPORT void _girfil(void *ignored, int *element, int *flags, int *name_length, char *name,
                                 int *err);
// The next layer-filter element after *from (0: after the root): *found, or *found = 0 and
// *end = 1 at the end of the ring; *err -2001 on a broken ring.
PLANEX_CATIA_EXPORT void _gisfil(void *ignored, int *from, int *found, int *end, int *err);
// Closes the file, forgets the model and releases the whole memory pool.
PLANEX_CATIA_EXPORT void _free_catia_model();

// Phase "4> INIT_LECTURE" up to the model's name: logs the input file, scans it, reads
// model `model_number` and logs its name. Returns 0, or -5 when the model cannot be read.
// The model's name is copied into name[80] when name is not null.
int init_reading(const char *input_name, int model_number, char *name);
