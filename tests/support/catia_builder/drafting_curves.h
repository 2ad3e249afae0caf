// Curve elements for the CATIA model builder: circles (type 82), ellipses (86) and chains of
// polynomial segments (89), with raw counts that can be set to damage a chain.
//
//   CurvesBuilder c(m);
//   c.circle(1, CircleParameters{0, 0, 5, 0, PI});              // a half circle
//   CurveChain chain;
//   chain.segments = {{{0, 1}, {0, 0}}};                         // X(u) = u, Y(u) = 0
//   c.curve(1, chain);
#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "catia_builder/catia_builder.h"
#include "catia_builder/drafting_elements.h"

namespace catia_builder {

// Centre, radius, start and end angles (radians).
struct CircleParameters {
    double x, y, r, a1, a2;
};

// Eccentricity, centre, semi-major axis, angle of the major axis, start and end parameters.
struct EllipseParameters {
    double e, x, y, a, t, a1, a2;
};

// One segment: X and Y coefficients in increasing power. Both lists are written with the
// count of `x` unless `count` is set, which is written as it is.
struct CurveSegment {
    CurveSegment() = default;
    CurveSegment(std::vector<double> xs, std::vector<double> ys) : x(std::move(xs)), y(std::move(ys)) {}
    std::vector<double> x, y;
    std::optional<int> count;
};

// A chain and the run of it that is drawn (1-based segment numbers, local parameters).
// `count`, when set, replaces the segment count written.
struct CurveChain {
    std::vector<CurveSegment> segments;
    int first = 1, last = 1;
    double p1 = 0.0, p2 = 1.0;
    std::optional<int> count;
};

Element circle_element(int view, const CircleParameters &c, Reals reals, const Attributes &a = Attributes{});
Element ellipse_element(int view, const EllipseParameters &e, Reals reals, const Attributes &a = Attributes{});
Element curve_element(int view, const CurveChain &chain, Reals reals, const Attributes &a = Attributes{});

// Adds curve elements to a model in the model's real encoding.
class CurvesBuilder {
public:
    explicit CurvesBuilder(Model &m) : m_(m) {}
    Handle circle(int view, const CircleParameters &c, const Attributes &a = Attributes{});
    Handle ellipse(int view, const EllipseParameters &e, const Attributes &a = Attributes{});
    Handle curve(int view, const CurveChain &chain, const Attributes &a = Attributes{});

private:
    Model &m_;
};

}  // namespace catia_builder
