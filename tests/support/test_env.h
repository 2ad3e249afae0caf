// Test environment helpers: a fresh temporary working directory per test, file reading,
// and the module loaded by file name as a host loads it.
#pragma once
#include <string>

#include "platform/modules.h"

namespace test_env {

// Makes a fresh directory under the system's temporary folder and changes into it; the
// destructor changes back and removes it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string &name) const;

private:
    std::string path_;
    std::string previous_;
};

std::string read_file(const std::string &name);
bool file_exists(const std::string &name);
void write_file(const std::string &name, const std::string &bytes);

// The built module's path (planex.so in the build's bin folder).
std::string module_path();
// The project's source folder (for config/, examples/).
std::string source_path(const std::string &relative);

// planex.so loaded for the life of the object; symbols resolved by name.
class LoadedModule {
public:
    LoadedModule();
    ~LoadedModule();
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;
    template <class F>
    F get(const char *name) const { return reinterpret_cast<F>(platform::module_symbol(module_, name)); }
    bool ok() const { return module_ != nullptr; }
    const std::string &error() const { return error_; }

private:
    platform::Module *module_;
    std::string error_;
};

}  // namespace test_env
