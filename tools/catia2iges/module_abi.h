// The exports of the converter module that this host calls, as it resolves them by name.
#pragma once
#include "planex.h"

namespace host {

// Scans a CATIA file: *count = its models; *err = 0, -1 (cannot open) or -2 (no model).
typedef void (*gimnum_fn)(const char *file, int *count, int *err);
// The name of model *model of the file scanned last (at most 79 characters and a NUL).
typedef void (*gimnam_fn)(int *model, int ignored, char *name, int *err);
// Closes the scanned file and releases the module's memory.
typedef void (*free_catia_model_fn)(void);

// Large enough for any model name with its terminating NUL.
constexpr int MODEL_NAME_BUFFER = 256;

}  // namespace host
