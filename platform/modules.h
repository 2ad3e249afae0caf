// Loading a converter module by file name and resolving its exports.
#pragma once
#include <string>

namespace platform {

struct Module;  // opaque

// The file that a module name stands for on this system: "X.dll" (any case) becomes "X.so";
// other names are kept.
std::string module_file_name(const std::string &name);
// Loads the module; null on failure, with the reason in *error when given.
Module *module_load(const std::string &name, std::string *error = nullptr);
// The address of an export, or null.
void *module_symbol(Module *module, const char *symbol);
void module_unload(Module *module);

}  // namespace platform
