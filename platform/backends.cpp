/*
 * Finds the folder this library was loaded from and loads backend libraries from it on demand.
 * backend_table completes a bare file name with that folder, opens the library, calls its exported
 * function and hands back the pointer it returns. A successful load is never closed, because the
 * returned table lies in the loaded library.
 */
#include "platform/backends.h"

#include <dlfcn.h>

namespace platform {

namespace {
// An address inside this library, for dladdr.
const char anchor = 0;
}  // namespace

std::string platform_library_directory() {
    Dl_info info{};
    if (dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) return std::string();
    std::string path = info.dli_fname;
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const void *backend_table(const std::string &file, const char *symbol, std::string &error) {
    const std::string path = file.find('/') == std::string::npos ? platform_library_directory() + file : file;
    // dlopen would look up a name without "/" on the system's library search path, so an unknown
    // folder is an error.
    if (path.find('/') == std::string::npos) {
        error = "cannot load " + file + ": the folder of the platform library is unknown";
        return nullptr;
    }
    // RTLD_NOW makes unresolved symbols fail here, where they can be reported, rather than at a
    // later call.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char *why = dlerror();
        error = "cannot load " + path + ": " + (why ? why : "unknown reason");
        return nullptr;
    }
    using TableFn = const void *(*)();
    TableFn table = reinterpret_cast<TableFn>(dlsym(handle, symbol));
    // A missing export and an export returning null end in the same error.
    const void *result = table ? table() : nullptr;
    if (result == nullptr) {
        error = path + " has no " + symbol;
        dlclose(handle);
        return nullptr;
    }
    error.clear();
    return result;
}

}  // namespace platform
