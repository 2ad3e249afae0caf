// Loading a converter module by file name (dlopen) and resolving its exports.
#include "platform/modules.h"

#include <dlfcn.h>
#include <strings.h>

namespace platform {

struct Module {
    void *handle;
};

std::string module_file_name(const std::string &name) {
    if (name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".dll") == 0)
        return name.substr(0, name.size() - 4) + ".so";
    return name;
}

Module *module_load(const std::string &name, std::string *error) {
    std::string file = module_file_name(name);
    // A bare name would make dlopen search the library path; a module is a file.
    if (file.find('/') == std::string::npos) file = "./" + file;
    void *h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        if (error) *error = dlerror();
        return nullptr;
    }
    return new Module{h};
}

void *module_symbol(Module *module, const char *symbol) {
    if (!module) return nullptr;
    return dlsym(module->handle, symbol);
}

void module_unload(Module *module) {
    if (!module) return;
    dlclose(module->handle);
    delete module;
}

}  // namespace platform
