// Output names, as the launcher forms them.
#include <filesystem>

#include "planex_host.h"

namespace fs = std::filesystem;

namespace planex_host {

const char *const OUTPUT_SUFFIX = "-gi-2d.igs";

// Works byte by byte and keeps the length: "PART-1" gives "PART_1", and a two-byte UTF-8 letter
// gives two underscores. Different names can therefore give the same result.
std::string sanitise_model_name(const std::string &name) {
    std::string s = name;
    for (char &c : s) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) c = '_';
    }
    return s;
}

std::string file_part(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the slash so that this and file_part join back into the path, also when there is no
// directory.
std::string directory_part(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A dot in a directory name is not an extension.
std::string extension_part(const std::string &path) {
    std::string file = file_part(path);
    size_t dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(dot);
}

// The extension is the tail of the path, so cutting by length is enough: "a.b/out.igs" gives
// "a.b/out", which itself stays unchanged.
std::string strip_extension(const std::string &path) {
    return path.substr(0, path.size() - extension_part(path).size());
}

// The output's own base name is dropped: "/tmp/out.igs" with model "PART 1" gives
// "/tmp/PART_1.igs".
std::string output_for_model(const std::string &output, const std::string &model_name) {
    return directory_part(output) + sanitise_model_name(model_name) + extension_part(output);
}

std::string log_name(const std::string &output) { return strip_extension(output) + ".log"; }

std::string absolute_path(const std::string &path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) return path;
    // Normalising is purely textual: ".." is folded without following links, and the path need not
    // exist.
    std::string s = p.lexically_normal().string();
    // lexically_normal keeps a final separator for "dir/", which callers do not want here.
    if (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace planex_host
