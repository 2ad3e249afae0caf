// Reading back what the preview wrote: the paths and texts of its SVG, in sheet coordinates.
#pragma once
#include <string>
#include <vector>

namespace svg_reading {

struct Point {
    double x, y;
};
struct Path {
    int type;
    std::vector<Point> points;
    std::string attributes;  // the whole element, for stroke and fill checks
};
struct Text {
    int type;
    double m[6];  // matrix(a b c d e f): origin (e, f), box width along (a, b), up -(c, d)
    std::string text;
};
struct Picture {
    std::vector<Path> paths;
    std::vector<Text> texts;
    std::vector<Path> of_type(int type) const;
};

Picture read(const std::string &svg_file);

}  // namespace svg_reading
