// The module's exports that show its dialogs to a host.
#pragma once
#include "planex.h"

#ifndef PLANEX_UI_EXPORT
#define PLANEX_UI_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Edits the settings file named in `settings` (a buffer of at least 255 bytes) through the
// settings dialog. Returns 1 when the settings were saved; `settings` then holds the name they
// were saved under. Returns 0 otherwise (buffer unchanged).
PLANEX_UI_EXPORT int Configuration_32(char *settings, planex_window owner);
// The models of `input` to convert: their numbers in *list (the module's memory, valid while
// the module is loaded; the host does not release it) and their count, or -1 when `input` is
// not a readable CATIA file.
PLANEX_UI_EXPORT int modeles_a_traiter(const char *input, const char *settings, int **list);
