// The picture formats by name, apart from the drawing: a host that only checks its options
// needs none of the libraries that read and draw a file.
#include <cctype>

#include "preview/preview.h"

namespace preview {

bool format_from_name(const std::string &name, Format *format) {
    std::string n;
    for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n == "svg") *format = Format::svg;
    else if (n == "png") *format = Format::png;
    else if (n == "pdf") *format = Format::pdf;
    else return false;
    return true;
}

bool format_from_path(const std::string &path, Format *format) {
    size_t dot = path.rfind('.'), slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return format_from_name(path.substr(dot + 1), format);
}

const char *format_extension(Format f) { return f == Format::svg ? "svg" : f == Format::png ? "png" : "pdf"; }

}  // namespace preview
