// Reading the preview's SVG back with regular expressions: its elements are one a line.
#include "svg_reading.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace svg_reading {

// Matches are copied in file order, so callers may index the result by drawing order.
std::vector<Path> Picture::of_type(int type) const {
    std::vector<Path> out;
    for (const Path &p : paths)
        if (p.type == type) out.push_back(p);
    return out;
}

Picture read(const std::string &svg_file) {
    Picture pic;
    std::ifstream in(svg_file);
    std::string line;
    const std::regex path_re("<path data-type=\"([0-9]+)\" d=\"([^\"]*)\"");
    // Takes the end points of M and L commands only: "M0,0 L10,5 Z" gives (0, 0) and (10, 5), and
    // the closing Z shows only in `attributes`.
    const std::regex point_re("[ML](-?[0-9.e+-]+),(-?[0-9.e+-]+)");
    const std::regex text_re("<text data-type=\"([0-9]+)\" transform=\"matrix\\(([^)]*)\\)\"[^>]*>([^<]*)</text>");
    std::smatch m;
    // A file that cannot be opened ends the loop at once and gives an empty picture.
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, path_re)) {
            Path p;
            p.type = std::stoi(m[1]);
            p.attributes = line;
            // A named copy, because the regex iterator keeps pointing into the string it walks.
            std::string d = m[2];
            for (std::sregex_iterator it(d.begin(), d.end(), point_re), end; it != end; ++it)
                p.points.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
            pic.paths.push_back(p);
        } else if (std::regex_search(line, m, text_re)) {
            Text t;
            t.type = std::stoi(m[1]);
            // Splits at white space only; a comma between the six numbers would stop the reading.
            std::istringstream values(m[2].str());
            for (double &v : t.m) values >> v;
            t.text = m[3];
            pic.texts.push_back(t);
        }
    }
    return pic;
}

}  // namespace svg_reading
