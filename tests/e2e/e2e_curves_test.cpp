// A drawing of circles, an ellipse and a polynomial curve converted through the module's
// exports: the IGES output holds their arcs, conic and B-spline, read back by the structure
// checker and Open CASCADE.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "catia_builder/drafting_curves.h"
#include "e2e_support.h"
#include "fixtures/test_env.h"
#include "planex.h"

using namespace catia_builder;

namespace {

const double PI = 3.14159265358979323846;
const double TURN = 6.28318530717958;

using Params = std::vector<std::string>;

void write_curves_model(const std::string &path) {
    Options o;
    o.name = "COURBES";
    Model m(o);
    SettingsElement s;
    s.pens = std::array<double, 6>{0.13, 0.18, 0.25, 0.35, 0.5, 0.7};
    m.add_settings(s);
    DraftingBuilder d(m);
    d.a3_drawing();
    CurvesBuilder c(m);
    c.circle(1, CircleParameters{10, 20, 5, 0, TURN});   // whole
    c.circle(1, CircleParameters{50, 50, 10, 0, PI});    // upper half
    c.ellipse(1, EllipseParameters{0.6, 100, 50, 20, 0, 0, PI / 2});  // a quarter, b = 16
    CurveChain chain;  // X(u) = 10 u, Y(u) = 10 u^2 over [0, 1]
    chain.segments = {CurveSegment({0, 10, 0}, {0, 0, 10})};
    c.curve(1, chain);
    File f;
    f.add(m);
    f.write(path);
}

std::vector<double> reals(const iges_checker::Entity *e, std::size_t from) {
    std::vector<double> v;
    for (std::size_t i = from; i < e->parameters.size(); ++i) v.push_back(std::stod(e->parameters[i]));
    return v;
}

void expect_near(const std::vector<double> &got, const std::vector<double> &want, const char *what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " " << i;
}

TEST(CurvesConversion, CirclesEllipseAndCurveReachTheIgesFile) {
    test_env::TempDir dir;
    write_curves_model("curves.model");
    e2e::write_settings("visible.vnt");
    ASSERT_EQ(e2e::convert("curves.model", "curves.igs", "visible.vnt"), 0);
    const std::string out = dir.file("curves.igs");
    iges_checker::Result r = iges_checker::check_file(out);
    ASSERT_TRUE(r.ok()) << r.report();
    e2e::expect_occt_accepts(out);

    // The circles: ZT, centre, start and end. The whole one starts and ends at centre + radius;
    // the half one runs from its trim points.
    std::vector<const iges_checker::Entity *> arcs = r.file.of_type(100);
    ASSERT_EQ(arcs.size(), 2u);
    expect_near(reals(arcs[0], 1), {0, 10, 20, 15, 20, 15, 20}, "whole circle");
    expect_near(reals(arcs[1], 1), {0, 50, 50, 60, 50, 40, 50}, "half circle");

    // The ellipse in its own frame, the frame as its matrix; its trims are angles.
    std::vector<const iges_checker::Entity *> conics = r.file.of_type(104);
    ASSERT_EQ(conics.size(), 1u);
    const iges_checker::Entity *e = conics[0];
    EXPECT_EQ(e->form, 1);
    expect_near(reals(e, 1), {1.0 / 400, 0, 1.0 / 256, 0, 0, -1, 0, 20, 0, 0, 16}, "ellipse");
    const iges_checker::Entity *matrix = r.file.at(e->transform);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->type, 124);
    expect_near(reals(matrix, 1), {1, 0, 0, 100, 0, 1, 0, 50, 0, 0, 1, 0}, "ellipse matrix");

    // The curve: one quadratic Bezier piece through (0, 0), (5, 0), (10, 10).
    std::vector<const iges_checker::Entity *> splines = r.file.of_type(126);
    ASSERT_EQ(splines.size(), 1u);
    EXPECT_EQ(Params(splines[0]->parameters.begin() + 1, splines[0]->parameters.begin() + 7),
              (Params{"2", "2", "1", "0", "1", "0"}));
    expect_near(reals(splines[0], 7),
                {0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 5, 0, 0, 10, 10, 0, 0, 1, 0, 0, 1}, "curve");

    // Every curve is an entity of the drawing's view.
    ASSERT_EQ(r.file.of_type(410).size(), 1u);
    const int view = r.file.of_type(410)[0]->pointer;
    for (const iges_checker::Entity *c : {arcs[0], arcs[1], e, splines[0]}) {
        EXPECT_EQ(c->view, view);
        EXPECT_EQ(c->subordinate, 0);
    }
}

}  // namespace
