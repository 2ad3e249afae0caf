// The picture of an IGES drawing: the file is read with Open CASCADE's IGES entity classes
// and drawn in sheet coordinates as SVG, PNG or PDF. Used by igesview and by both hosts.
#pragma once
#include <string>
#include <vector>

namespace preview {

enum class Format { svg, png, pdf };

// "svg", "png" or "pdf" (any case); false for anything else.
bool format_from_name(const std::string &name, Format *format);
// The format named by a file's extension.
bool format_from_path(const std::string &path, Format *format);
const char *format_extension(Format format);  // "svg", "png", "pdf"

// An entity type and form the picture leaves out, how many there were and why.
struct Undrawn {
    int type = 0;
    int form = 0;
    int count = 0;
    std::string reason;
};

struct RenderOptions {
    int width_px = 1600;  // PNG width; SVG and PDF keep the sheet's size and use it for nothing
    // The most points the picture holds (about 16 bytes each): past it, the rest of the file
    // is reported, not drawn, so that no file can exhaust the memory.
    long max_points = 40000000L;
    // The output of the converter's geometry profile: its independent curves and groups
    // flagged as annotation are copies of the drafting entities beside them (leaders, witness
    // lines, hatching, texts as strokes), left out so that the drawing is not drawn twice.
    bool skip_geometry_copies = false;
};

struct RenderResult {
    bool ok = false;
    std::string error;  // when !ok: why no picture was written
    std::vector<Undrawn> undrawn;
    long drawn = 0;  // entities drawn
    int width_px = 0, height_px = 0;  // PNG size
    int sheets = 0;  // drawings shown
};

// The picture of an IGES file written to `output` in `format`.
RenderResult render_iges(const std::string &iges, const std::string &output, Format format,
                         const RenderOptions &options = RenderOptions{});

// One line per undrawn type and form: "igesview: not drawn: 3 x type 144 form 0 (surfaces are not drawn)".
std::string undrawn_lines(const std::string &who, const std::vector<Undrawn> &undrawn);

// Width and height limits of a PNG, so that a huge --width cannot exhaust memory.
constexpr int MIN_WIDTH_PX = 16;
constexpr int MAX_WIDTH_PX = 16384;

}  // namespace preview
