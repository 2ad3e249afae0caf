// A sheet with every annotation family in scaled and turned views, for the tests and the
// measures of what receivers show: two views (half scale turned by 30 degrees, double scale
// turned by -45 degrees), each with a line; the first also holds a note, a linear dimension,
// a leader and a hatched triangle.
#pragma once
#include <cmath>
#include <string>

#include "catia_builder/drafting_shapes.h"

namespace catia_builder {

// Where a view stands on the sheet.
struct SheetView {
    double ox, oy, scale, angle;
    // A point of the view on the sheet.
    void map(double x, double y, double &sx, double &sy) const {
        sx = ox + scale * (x * std::cos(angle) - y * std::sin(angle));
        sy = oy + scale * (x * std::sin(angle) + y * std::cos(angle));
    }
};

struct AnnotatedSheet {
    static constexpr double WIDTH = 420, HEIGHT = 297;
    SheetView first{100, 100, 0.5, M_PI / 6};
    SheetView second{300, 150, 2.0, -M_PI / 4};
    double line_from[2] = {0, -10}, line_to[2] = {40, -10};  // in both views
    Points triangle = {{0, 0}, {60, 0}, {30, 40}, {0, 0}};   // the hatched area, pattern 1
    double dimension_from[2] = {0, 0}, dimension_to[2] = {10, 0};
    double leader_start[2] = {70, 10}, leader_angle = M_PI / 4, leader_length = 15;  // arrow at the far end
};

// Writes the sheet as a one-model file; returns what it holds.
AnnotatedSheet write_annotated_sheet(const std::string &path);

}  // namespace catia_builder
