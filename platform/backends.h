// The parts of the platform layer that need large libraries (the window backend on FLTK, the
// curve and surface operations on Open CASCADE) are libraries of their own, loaded by the
// first call that needs them: a batch worker that never opens a window nor converts a curve
// does not pay for loading them. Each such library exports one function returning its table
// of operations.
#pragma once
#include <string>

namespace platform {

// The folder of libvantplatform.so itself, with a final "/" ("" when it cannot be told). The
// backend libraries lie beside it in the build tree and in an installed tree alike.
std::string platform_library_directory();

// Loads the library `file` of the platform folder (or `file` itself when it holds a "/") and
// returns what its export `symbol` returns; null with the reason in `error`, naming the file.
// The library stays loaded to the end of the process.
const void *backend_table(const std::string &file, const char *symbol, std::string &error);

}  // namespace platform
