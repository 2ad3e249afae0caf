// The example plan: a drawing sheet with two further views, points and lines on several
// layers, colours, pen weights, line types and names, and one blanked line. It is what
// examples/plan.model holds, and what the end-to-end tests convert.
#pragma once
#include <vector>

#include "catia_builder/drafting_elements.h"

namespace catia_builder {

struct PlanSegment {
    int view;
    double p[2], q[2];
    bool blanked;
};
struct PlanPoint {
    int view;
    double x, y;
};

// What the plan holds, in the order the builder adds it (the tests compare the output with it).
struct Plan {
    std::vector<PlanSegment> lines;
    std::vector<PlanPoint> points;
    int views = 0;  // the sheet included
};

// Adds the plan to a model that has a drafting ring and returns what was added.
Plan build_plan(Model &m);

}  // namespace catia_builder
