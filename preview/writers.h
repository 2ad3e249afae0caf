// The writers of a Scene: SVG written directly (texts stay searchable strings), PNG and PDF
// drawn with Cairo. Both follow one layout of the drawings on the picture.
#pragma once
#include <string>
#include <vector>

#include "preview/preview.h"
#include "preview/scene.h"

namespace preview {

// Drawings one below the other: sheet k is moved down by shift[k] (sheet units); the
// picture spans x0..x1, y0..y1 in sheet units, margin included.
struct Layout {
    std::vector<double> shift;
    double x0 = 0, y0 = 0, x1 = 100, y1 = 100;
};
Layout layout_of(const Scene &scene);

bool write_svg(const Scene &scene, const Layout &layout, const std::string &path, std::string *error);
// PNG of `width_px` pixels across, or PDF at the sheet's true size (one page per drawing).
bool write_cairo(const Scene &scene, const Layout &layout, const std::string &path, Format format, int width_px,
                 int *width_out, int *height_out, std::string *error);

}  // namespace preview
