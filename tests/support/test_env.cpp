// Test environment helpers.
#include "support/test_env.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace test_env {

TempDir::TempDir() {
    previous_ = fs::current_path().string();
    // mkdtemp overwrites the six X's in place, so the name has to sit in a writable string.
    std::string tmpl = (fs::temp_directory_path() / "planex-test-XXXXXX").string();
    char *made = mkdtemp(tmpl.data());
    path_ = made ? made : tmpl;
    fs::current_path(path_);
}

// Leaves the folder before deleting it. The error_code overloads keep a failure here from throwing
// out of the destructor. PLANEX_KEEP_TEST_DIRS keeps the folder when set to any value, even an
// empty one.
TempDir::~TempDir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    if (!std::getenv("PLANEX_KEEP_TEST_DIRS")) fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string &name) const { return path_ + "/" + name; }

// A file that cannot be opened gives an empty string, just as an empty file does; file_exists
// tells them apart.
std::string read_file(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string &name) { return fs::exists(name); }

// Replaces existing content; binary mode writes the bytes unchanged, embedded nulls included.
void write_file(const std::string &name, const std::string &bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string module_path() { return std::string(PLANEX_BINARY_DIR) + "/planex.so"; }
std::string source_path(const std::string &relative) { return std::string(PLANEX_SOURCE_DIR) + "/" + relative; }

LoadedModule::LoadedModule() : module_(platform::module_load(module_path(), &error_)) {}
LoadedModule::~LoadedModule() { platform::module_unload(module_); }

}  // namespace test_env
