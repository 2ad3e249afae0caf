// igesview: writes the picture of an IGES file.
//   igesview FILE.igs -o FILE.svg|FILE.png|FILE.pdf [--width PX]
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "preview/preview.h"

namespace {

// Turns the command line into one render call and the outcome into an exit status. Arguments are
// read left to right, and the first bad one, or a help option, ends the run before anything is
// drawn. Only after the loop are the two required names checked and the picture format taken from
// the output name.
const char usage[] =
    "Usage: igesview FILE.igs -o PICTURE [--width PX]\n"
    "\n"
    "Draws the drawings of an IGES file: every view placed, scaled, turned and clipped on\n"
    "its sheet, with curves, notes, dimensions, hatching and subfigures.\n"
    "PICTURE ends in .svg, .png or .pdf. --width sets the PNG width in pixels\n"
    "(default 1600, from 16 to 16384). What cannot be drawn is listed on standard\n"
    "error by entity type and form.\n"
    "\n"
    "Exit status: 0 picture written, 1 the file could not be read or the picture written,\n"
    "2 usage error.\n";

int usage_error(const std::string &why) {
    std::fprintf(stderr, "igesview: %s\nTry 'igesview --help'.\n", why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    std::string input, output;
    int width = 1600;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a == "-o" || a == "--width") {
            if (i + 1 >= argc) return usage_error("option " + a + " needs a value");
            // Taken whatever it looks like, so "-o -a.svg" names the file "-a.svg"; a repeated
            // option overrides the earlier one.
            std::string v = argv[++i];
            if (a == "-o") {
                output = v;
                continue;
            }
            // strtol reports overflow through errno but never clears it, so an older error would
            // reject a good number.
            errno = 0;
            char *end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            // "800px" leaves end at the 'p' and is refused; an empty value leaves it at the
            // terminator and needs its own test.
            if (v.empty() || *end != '\0' || errno != 0 || n < preview::MIN_WIDTH_PX || n > preview::MAX_WIDTH_PX)
                return usage_error("--width needs a number of pixels from 16 to 16384, not '" + v + "'");
            width = static_cast<int>(n);
            continue;
        }
        // A lone "-" is passed on as the input name.
        if (!a.empty() && a[0] == '-' && a != "-") return usage_error("unknown option " + a);
        if (!input.empty()) return usage_error("one IGES file at a time");
        input = a;
    }
    if (input.empty()) return usage_error("no IGES file");
    if (output.empty()) return usage_error("no picture named (-o FILE.svg, .png or .pdf)");
    preview::Format format;
    if (!preview::format_from_path(output, &format))
        return usage_error("the picture's name must end in .svg, .png or .pdf: " + output);

    preview::RenderOptions options;
    options.width_px = width;
    preview::RenderResult r = preview::render_iges(input, output, format, options);
    // Printed before the result is checked, so a failed run still lists what it collected; undrawn
    // entities alone leave the status at 0.
    std::fputs(preview::undrawn_lines("igesview", r.undrawn).c_str(), stderr);
    if (!r.ok) {
        std::fprintf(stderr, "igesview: %s\n", r.error.c_str());
        return 1;
    }
    return 0;
}
