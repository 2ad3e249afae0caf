// Loading a converter module by file name and resolving its exports; where modules and
// the files shipped with them are looked for.
#pragma once
#include <string>
#include <vector>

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

// The folder of the running program, with a final "/" ("" when it cannot be told).
std::string program_directory();
// Tests put the program elsewhere ("" goes back to the real one).
void set_program_directory(const std::string &dir);

// The environment variable naming a further folder of modules.
constexpr const char *kModulePathVariable = "VANT_MODULE_PATH";

// The folders where modules are looked for, in order, each ending in "/": beside the
// program, the installed module folder (../lib/planex from the program's bin folder), the
// folders of $VANT_MODULE_PATH (separated by ":"), the current directory last ("./").
std::vector<std::string> module_directories();
// The module file of that name in the first of these folders that holds it, or "".
std::string module_locate(const std::string &name);

// The shipped file of that name (e.g. "Config.vnt"): beside `module_path` (a located
// module file, may be ""), then in the installed share folder (../share/planex from the
// program's bin folder). "" when neither holds it.
std::string shipped_file(const std::string &module_path, const std::string &name);

}  // namespace platform
