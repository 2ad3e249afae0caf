// Loading a converter module by file name (dlopen) and resolving its exports; the module
// folders and the shipped files beside them.
#include "platform/modules.h"

#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

// Turns module names into files, loads them and hands out their exports, and finds modules and the
// files shipped with them. A name goes through module_file_name before it is loaded or searched
// for; module_locate then tries the list from module_directories in order, while shipped_file
// starts from a located module's folder. Both searches rest on program_directory, whose answer the
// two variables here can replace. A Module belongs to the caller of module_load until
// module_unload closes and deletes it.
std::string program_dir_override;
bool program_dir_overridden = false;

// stat follows symbolic links, so a link to a regular file counts; a folder or a missing path
// gives false.
bool regular_file(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string with_slash(const std::string &dir) {
    if (dir.empty() || dir.back() == '/') return dir;
    return dir + "/";
}

// Keeps the final slash so that a file name can be appended directly: "/opt/x.so" gives "/opt/",
// and "x.so" gives "./".
std::string folder_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

struct Module {
    void *handle;
};

std::string module_file_name(const std::string &name) {
    // The size test keeps the pointer inside names shorter than four characters. "Abc.DLL" becomes
    // "Abc.so".
    if (name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".dll") == 0)
        return name.substr(0, name.size() - 4) + ".so";
    return name;
}

Module *module_load(const std::string &name, std::string *error) {
    std::string file = module_file_name(name);
    // A bare name would make dlopen search the library path; a module is a file.
    if (file.find('/') == std::string::npos) file = "./" + file;
    // RTLD_NOW resolves the module's undefined functions here, so a missing one fails the load
    // instead of a later call; RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded
    // afterwards.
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

std::string program_directory() {
    if (program_dir_overridden) return with_slash(program_dir_override);
    char buffer[4096];
    // readlink adds no final zero, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    buffer[n] = 0;
    return folder_of(buffer);
}

void set_program_directory(const std::string &dir) {
    program_dir_overridden = !dir.empty();
    program_dir_override = dir;
}

std::vector<std::string> module_directories() {
    std::vector<std::string> dirs;
    const std::string program = program_directory();
    if (!program.empty()) {
        dirs.push_back(program);
        // Shown in messages: the plain folder, without "../" steps, when it is there.
        const std::string installed = program + "../lib/planex";
        // realpath gives null when the folder does not exist; the unresolved path is then listed
        // all the same, and freeing null does nothing.
        char *real = realpath(installed.c_str(), nullptr);
        dirs.push_back(with_slash(real ? real : installed));
        std::free(real);
    }
    if (const char *extra = std::getenv(kModulePathVariable)) {
        const std::string list = extra;
        size_t at = 0;
        // For "a:b" the entry starts are 0 and 2; the next one, 4, is past the size 3 and ends the
        // loop.
        while (at <= list.size()) {
            size_t end = list.find(':', at);
            if (end == std::string::npos) end = list.size();
            // An empty entry would mean the current directory, which comes last anyway.
            if (end > at) dirs.push_back(with_slash(list.substr(at, end - at)));
            at = end + 1;
        }
    }
    dirs.push_back("./");
    return dirs;
}

std::string module_locate(const std::string &name) {
    const std::string file = module_file_name(name);
    if (file.empty()) return std::string();
    // A name with a slash is taken as a path and checked alone, without searching the folders.
    if (file.find('/') != std::string::npos) return regular_file(file) ? file : std::string();
    for (const std::string &dir : module_directories())
        if (regular_file(dir + file)) return dir + file;
    return std::string();
}

std::string shipped_file(const std::string &module_path, const std::string &name) {
    std::vector<std::string> candidates;
    if (!module_path.empty()) candidates.push_back(folder_of(module_path) + name);
    const std::string program = program_directory();
    if (!program.empty()) candidates.push_back(program + "../share/planex/" + name);
    for (const std::string &c : candidates) {
        if (!regular_file(c)) continue;
        // Shown to the user: the plain path, without "../" steps.
        char *real = realpath(c.c_str(), nullptr);
        std::string out = real ? real : c;
        std::free(real);
        return out;
    }
    return std::string();
}

}  // namespace platform
