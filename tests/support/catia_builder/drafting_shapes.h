// Shape elements for the CATIA model builder: DRAW SHAPE (type 102) as a contour group, an
// open polyline or a hatched area, and the stand-alone leader (100) with its flags block.
//
//   ShapesBuilder s(m);
//   s.contours(1, {{{0, 0}, {1, 0}, {1, 1}}});                  // one triangle
//   HatchedArea h;
//   h.contours = {{1, {{0, 0}, {1, 0}, {1, 1}}}};               // area 1
//   s.hatched(1, h);
//   s.leader(1, LeaderParameters{0, 0, 0, 10, 1});
#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "catia_builder/catia_builder.h"
#include "catia_builder/drafting_elements.h"

namespace catia_builder {

using Points = std::vector<std::pair<double, double>>;

// One contour of a hatched area: its area number and its points.
struct AreaContour {
    int area = 0;
    Points points;
};

struct HatchedArea {
    std::vector<AreaContour> contours;
    std::optional<int> areas;  // the area count written (default: the number of runs)
    int f = 0;                 // above 2: f - 2 reals follow the pattern
    int pattern = 0;
    // A second geometry block with the angle offset and the spacing factor.
    std::optional<std::pair<double, double>> offset_and_factor;
};

// Start, direction angle, length and arrow factor of a leader; block 194 when `flags` is set
// (absolute-length flag, view-scaled flag).
struct LeaderParameters {
    double x0, y0, t, length, k;
    std::optional<std::pair<int, int>> flags;
};

// subtype 0 or 2
Element contours_element(int view, const std::vector<Points> &contours, int subtype, Reals reals,
                         const Attributes &a = Attributes{});
Element polyline_element(int view, const Points &points, Reals reals, const Attributes &a = Attributes{});
Element hatched_element(int view, const HatchedArea &h, Reals reals, const Attributes &a = Attributes{});
Element leader_element(int view, const LeaderParameters &l, Reals reals, const Attributes &a = Attributes{});

class ShapesBuilder {
public:
    explicit ShapesBuilder(Model &m) : m_(m) {}
    Handle contours(int view, const std::vector<Points> &contours, int subtype = 0, const Attributes &a = Attributes{});
    Handle polyline(int view, const Points &points, const Attributes &a = Attributes{});
    Handle hatched(int view, const HatchedArea &h, const Attributes &a = Attributes{});
    Handle leader(int view, const LeaderParameters &l, const Attributes &a = Attributes{});

private:
    Model &m_;
};

}  // namespace catia_builder
