// Pictures of converted drawings: builder-made models converted through the module, their
// IGES output drawn as SVG, and the SVG's paths and texts checked against the drawing.
#include <gtest/gtest.h>

#include <IGESControl_Reader.hxx>
#include <IGESData_IGESModel.hxx>
#include <IGESDraw_Drawing.hxx>
#include <IGESDraw_View.hxx>
#include <IGESGeom_Line.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "catia_builder/drafting_annotations.h"
#include "catia_builder/drafting_curves.h"
#include "catia_builder/drafting_dittos.h"
#include "catia_builder/drafting_shapes.h"
#include "catia_builder/drafting_texts.h"
#include "e2e/e2e_support.h"
#include "preview/preview.h"
#include "fixtures/test_env.h"
#include "svg_reading.h"

using namespace catia_builder;
using svg_reading::Picture;

namespace {

const double PI = 3.14159265358979323846;

struct Seg {
    double x1, y1, x2, y2;
};

// A path of two points with these ends, either way round.
bool has_segment(const std::vector<svg_reading::Path> &paths, const Seg &s, double tol = 1e-6) {
    for (const auto &p : paths) {
        if (p.points.size() != 2) continue;
        const auto &a = p.points[0], &b = p.points[1];
        auto near = [&](double x, double y, const svg_reading::Point &q) {
            return std::fabs(x - q.x) < tol && std::fabs(y - q.y) < tol;
        };
        if ((near(s.x1, s.y1, a) && near(s.x2, s.y2, b)) || (near(s.x1, s.y1, b) && near(s.x2, s.y2, a))) return true;
    }
    return false;
}

// A model of one drawing: the A3 sheet (view 1) and what `fill` adds.
template <class Fill>
void write_model(const std::string &path, Fill fill) {
    Options o;
    o.name = "APERCU";
    Model m(o);
    DraftingBuilder d(m);
    ViewFrame sheet;
    sheet.x2 = 420;
    sheet.y2 = 297;
    d.drawing(sheet, 1, Attributes{0, false, 0, 1, 1, "PLAN"});
    fill(m, d);
    File f;
    f.add(m);
    f.write(path);
}

// A linear dimension of `length` along the view's x axis at height y, with its witness lines
// from y - 10, laid out by the dimension itself.
AnnotationParts dimension_along_x(double length, double y) {
    AnnotationParts linear;
    linear.values = text_codes(1, 1, 2);
    linear.measure = MeasureBlock{length, 1, {}, {}};
    LineBlock l;
    l.x1 = 0, l.y1 = y, l.x2 = length, l.y2 = y;
    l.extensions = {{1, 0, y - 10, 0, y - 1}, {2, length, y - 10, length, y - 1}, {7, 0, 0, 0, 0}};
    l.segments = 1;
    linear.line = l;
    linear.layout = TextLayoutBlock{};
    return linear;
}

// Converts `model` and draws its output as SVG; returns the picture read back. With
// `geometry_profile` the output is the geometry profile's, drawn with `options`.
Picture convert_and_draw(const std::string &model, preview::RenderResult *result = nullptr,
                         bool geometry_profile = false, const preview::RenderOptions &options = {}) {
    e2e::write_settings("visible.vnt");
    // Texts and older annotations are read only with OLDENTITY2D at 0.
    std::string settings = test_env::read_file("visible.vnt");
    size_t at = settings.find("OLDENTITY2D=1");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) settings[at + 12] = '0';
    at = settings.find("\nGEOMETRIE=0");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos && geometry_profile) settings[at + 11] = '1';
    test_env::write_file("visible.vnt", settings);
    EXPECT_EQ(e2e::convert(model, "out.igs", "visible.vnt"), 0);
    preview::RenderResult r = preview::render_iges("out.igs", "out.svg", preview::Format::svg, options);
    EXPECT_TRUE(r.ok) << r.error;
    if (result) *result = r;
    return svg_reading::read("out.svg");
}

TEST(PreviewOfConversions, PlanLinesLieWhereTheReaderPlacesThem) {
    test_env::TempDir dir;
    // Default settings: the blanked construction line is in the file with blank status 1.
    ASSERT_EQ(e2e::convert(test_env::source_path("examples/plan.model"), "plan.igs",
                           test_env::source_path("config/Config.vnt")),
              0);
    preview::RenderResult r = preview::render_iges("plan.igs", "plan.svg", preview::Format::svg);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.sheets, 1);
    EXPECT_TRUE(r.undrawn.empty()) << preview::undrawn_lines("test", r.undrawn);
    Picture pic = svg_reading::read("plan.svg");

    // Every line not blanked, through Open CASCADE's own view and drawing placement.
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
    IGESControl_Reader reader;
    ASSERT_EQ(reader.ReadFile("plan.igs"), IFSelect_RetDone);
    Handle(IGESData_IGESModel) model = reader.IGESModel();
    Handle(IGESDraw_Drawing) drawing;
    for (int i = 1; i <= model->NbEntities() && drawing.IsNull(); ++i)
        drawing = Handle(IGESDraw_Drawing)::DownCast(model->Entity(i));
    ASSERT_FALSE(drawing.IsNull());
    size_t visible = 0, blanked = 0;
    for (int i = 1; i <= model->NbEntities(); ++i) {
        Handle(IGESGeom_Line) line = Handle(IGESGeom_Line)::DownCast(model->Entity(i));
        if (line.IsNull()) continue;
        if (line->BlankStatus() == 1) {
            ++blanked;
            continue;
        }
        Handle(IGESDraw_View) view = Handle(IGESDraw_View)::DownCast(line->View());
        ASSERT_FALSE(view.IsNull());
        int index = 0;
        for (int v = 1; v <= drawing->NbViews(); ++v)
            if (drawing->ViewItem(v) == view) index = v;
        ASSERT_GT(index, 0);
        gp_XY a = drawing->ViewToDrawing(index, view->ModelToView(line->StartPoint().XYZ()));
        gp_XY b = drawing->ViewToDrawing(index, view->ModelToView(line->EndPoint().XYZ()));
        EXPECT_TRUE(has_segment(pic.of_type(110), {a.X(), a.Y(), b.X(), b.Y()}))
            << "line " << i << " (" << a.X() << ", " << a.Y() << ") - (" << b.X() << ", " << b.Y() << ")";
        ++visible;
    }
    EXPECT_EQ(blanked, 1u);
    EXPECT_EQ(pic.of_type(110).size(), visible);
    // The three points as crosses of two strokes each.
    EXPECT_EQ(pic.of_type(116).size(), 6u);
}

TEST(PreviewOfConversions, HalfScaleViewTurnedThirtyDegrees) {
    test_env::TempDir dir;
    write_model("turned.model", [](Model &, DraftingBuilder &d) {
        ViewFrame f = rotated_frame(PI / 6);
        f.origin[0] = 200;
        f.origin[1] = 100;
        f.scale = 0.5;
        f.x1 = 150, f.x2 = 400, f.y1 = 50, f.y2 = 250;  // the view's frame on the sheet
        d.view(f, 2);
        const double a[2] = {0, 0}, b[2] = {40, 0}, c[2] = {10, 10}, e[2] = {10, 50};
        d.line(2, a, b);
        d.line(2, c, e);
    });
    Picture pic = convert_and_draw("turned.model");
    // Sheet point = origin + scale (x axis1 + y axis2).
    const double cs = std::cos(PI / 6), sn = std::sin(PI / 6);
    auto sheet = [&](double x, double y, double *sx, double *sy) {
        *sx = 200 + 0.5 * (x * cs - y * sn);
        *sy = 100 + 0.5 * (x * sn + y * cs);
    };
    for (const Seg &s : {Seg{0, 0, 40, 0}, Seg{10, 10, 10, 50}}) {
        Seg w;
        sheet(s.x1, s.y1, &w.x1, &w.y1);
        sheet(s.x2, s.y2, &w.x2, &w.y2);
        EXPECT_TRUE(has_segment(pic.of_type(110), w, 1e-4))
            << "(" << w.x1 << ", " << w.y1 << ") - (" << w.x2 << ", " << w.y2 << ")";
    }
    // Clipped by the view's planes: the frame on the sheet.
    const std::string svg = test_env::read_file("out.svg");
    const std::string frame = "<clipPath id=\"clip0_0\" clipPathUnits=\"userSpaceOnUse\"><rect x=\"150\" y=\"50\" "
                              "width=\"250\" height=\"200\"/>";
    EXPECT_NE(svg.find(frame), std::string::npos) << svg.substr(0, 800);
    for (const auto &p : pic.of_type(110)) EXPECT_NE(p.attributes.find("clip-path=\"url(#clip0_0)\""), std::string::npos);
}

TEST(PreviewOfConversions, TextsOfATurnedViewReadAlongWhatTheyAnnotate) {
    test_env::TempDir dir;
    write_model("turned_texts.model", [](Model &m, DraftingBuilder &d) {
        ViewFrame f = rotated_frame(PI / 6);
        f.origin[0] = 200;
        f.origin[1] = 100;
        f.scale = 0.5;
        f.x1 = 100, f.x2 = 400, f.y1 = 20, f.y2 = 280;
        d.view(f, 2);
        AnnotationsBuilder n(m);
        AnnotationParts note;  // a note at the view's own angle
        note.values = text_codes(1, 1);
        note.strings = {{2, 0, 1, "NOTE"}};
        note.layout = TextLayoutBlock{{{1, {10}, 0, 0}}, {}, 0, 0, true};
        n.note(2, note);
        n.dimension(2, 1, 0, dimension_along_x(40, 20));  // its value text on the line
    });
    Picture pic = convert_and_draw("turned_texts.model");
    const double cs = std::cos(PI / 6), sn = std::sin(PI / 6);
    // The dimension's line: its two leaders run along the view's x axis turned by 30 degrees.
    std::vector<svg_reading::Path> leaders = pic.of_type(214);
    ASSERT_GE(leaders.size(), 2u);
    const auto &a = leaders[0].points.front(), &b = leaders[0].points.back();
    const double line_angle = std::atan2(b.y - a.y, b.x - a.x);
    EXPECT_NEAR(std::remainder(line_angle - PI / 6, PI), 0, 1e-6);
    ASSERT_EQ(pic.texts.size(), 2u);
    for (const auto &t : pic.texts) {
        // Each text reads along the view's x axis on the sheet, turned once, not twice.
        EXPECT_NEAR(std::atan2(t.m[1], t.m[0]), PI / 6, 1e-6) << t.text;
        // Its up direction is square to its base line.
        EXPECT_NEAR(t.m[0] * t.m[2] + t.m[1] * t.m[3], 0, 1e-6) << t.text;
        if (t.text != "40") continue;
        // The value text stands on the dimension line: its origin is on the line through the
        // leaders' heads.
        const double ox = t.m[4] - a.x, oy = t.m[5] - a.y;
        EXPECT_NEAR(-ox * sn + oy * cs, 0, 1e-6);
    }
}

TEST(PreviewOfConversions, TheGeometryProfilesCopiesAreLeftOutWhenAsked) {
    test_env::TempDir dir;
    write_model("profile.model", [](Model &m, DraftingBuilder &d) {
        const double a[2] = {10, 10}, b[2] = {60, 10};
        d.line(1, a, b);
        TextsBuilder t(m);
        TextParameters text;
        text.u1 = 10, text.u2 = 20;
        text.strings = {{1, 0.0, 1, "HELLO"}};
        text.sizes = {{3.0, 2.0}};
        t.text(1, text);
        ShapesBuilder s(m);
        HatchedArea h;
        h.contours = {{1, {{100, 100}, {200, 100}, {100, 180}}}};
        s.hatched(1, h);
        AnnotationsBuilder n(m);
        n.dimension(1, 1, 0, dimension_along_x(40, 60));
    });
    // Paths by the entity type they were drawn for, and the texts.
    auto counts = [](const Picture &pic) {
        std::map<int, size_t> by_type;
        for (const auto &p : pic.paths) ++by_type[p.type];
        return by_type;
    };
    auto strings = [](const Picture &pic) {
        std::vector<std::string> s;
        for (const auto &t : pic.texts) s.push_back(t.text);
        std::sort(s.begin(), s.end());
        return s;
    };
    const Picture plain = convert_and_draw("profile.model");
    const Picture doubled = convert_and_draw("profile.model", nullptr, true);
    preview::RenderOptions skip;
    skip.skip_geometry_copies = true;
    const Picture profile = convert_and_draw("profile.model", nullptr, true, skip);
    // The copies are there to leave out: the profile's output drawn whole has more paths.
    EXPECT_GT(doubled.paths.size(), plain.paths.size() + 10);
    // Without them, the profile's picture is the plain output's.
    EXPECT_EQ(counts(profile), counts(plain));
    EXPECT_EQ(strings(profile), strings(plain));
    EXPECT_EQ(strings(plain), (std::vector<std::string>{"40", "HELLO"}));
}

TEST(PreviewOfConversions, CirclesEllipseAndCurveFollowTheirEquations) {
    test_env::TempDir dir;
    write_model("curves.model", [](Model &m, DraftingBuilder &) {
        CurvesBuilder c(m);
        c.circle(1, CircleParameters{10, 20, 5, 0, 2 * PI});
        c.circle(1, CircleParameters{50, 50, 10, 0, PI});
        c.ellipse(1, EllipseParameters{0.6, 100, 50, 20, 0, 0, PI / 2});
        CurveChain chain;  // X(u) = 10 u, Y(u) = 10 u^2
        chain.segments = {CurveSegment({0, 10, 0}, {0, 0, 10})};
        c.curve(1, chain);
    });
    preview::RenderResult r;
    Picture pic = convert_and_draw("curves.model", &r);
    EXPECT_TRUE(r.undrawn.empty()) << preview::undrawn_lines("test", r.undrawn);

    std::vector<svg_reading::Path> arcs = pic.of_type(100);
    ASSERT_EQ(arcs.size(), 2u);
    bool whole = false, half = false;
    for (const auto &p : arcs) {
        ASSERT_GE(p.points.size(), 8u);
        const auto &q = p.points.front();
        bool first = std::fabs(std::hypot(q.x - 10, q.y - 20) - 5) < 1e-6;
        double cx = first ? 10 : 50, cy = first ? 20 : 50, radius = first ? 5 : 10;
        for (const auto &pt : p.points) {
            EXPECT_NEAR(std::hypot(pt.x - cx, pt.y - cy), radius, 1e-6);
            if (!first) {
                EXPECT_GE(pt.y, 50 - 1e-6);  // the upper half only
            }
        }
        (first ? whole : half) = true;
    }
    EXPECT_TRUE(whole && half);

    std::vector<svg_reading::Path> conics = pic.of_type(104);
    ASSERT_EQ(conics.size(), 1u);
    for (const auto &pt : conics[0].points) {
        EXPECT_NEAR((pt.x - 100) * (pt.x - 100) / 400 + (pt.y - 50) * (pt.y - 50) / 256, 1.0, 1e-6);
        EXPECT_GE(pt.x, 100 - 1e-6);  // the first quarter
        EXPECT_GE(pt.y, 50 - 1e-6);
    }

    // The curve, whatever entity carries it, runs along y = x^2 / 10 from (0, 0) to (10, 10).
    bool curve = false;
    for (const auto &p : pic.paths) {
        if (p.type == 100 || p.type == 104 || p.points.size() < 8) continue;
        curve = true;
        for (const auto &pt : p.points) EXPECT_NEAR(pt.y, pt.x * pt.x / 10, 1e-6);
        EXPECT_NEAR(p.points.front().x + p.points.back().x, 10, 1e-6);
    }
    EXPECT_TRUE(curve);
}

TEST(PreviewOfConversions, HatchLinesStayInsideTheirBoundary) {
    test_env::TempDir dir;
    write_model("hatch.model", [](Model &m, DraftingBuilder &) {
        ShapesBuilder s(m);
        HatchedArea h;
        h.contours = {{1, {{100, 100}, {200, 100}, {100, 180}}}};
        s.hatched(1, h);
    });
    preview::RenderResult r;
    Picture pic = convert_and_draw("hatch.model", &r);
    std::vector<svg_reading::Path> hatch = pic.of_type(230);
    ASSERT_GE(hatch.size(), 5u) << preview::undrawn_lines("test", r.undrawn);
    // Inside the triangle: x >= 100, y >= 100 and 0.8 x + y <= 260, within rounding.
    for (const auto &p : hatch) {
        ASSERT_EQ(p.points.size(), 2u);
        for (const auto &q : p.points) {
            EXPECT_GE(q.x, 100 - 1e-6);
            EXPECT_GE(q.y, 100 - 1e-6);
            EXPECT_LE(0.8 * q.x + q.y, 260 + 1e-6);
        }
    }
}

TEST(PreviewOfConversions, DittoInstancesAreDrawnAtTheirPlacement) {
    test_env::TempDir dir;
    write_model("dittos.model", [](Model &m, DraftingBuilder &) {
        DittosBuilder b(m);
        const Detail detail = b.detail();
        const double p[2] = {0, 0}, q[2] = {5, 0};
        m.add_to_set(detail.set, line_element(0, line_through(p, q), m.options().reals));
        b.ditto(1, detail, DittoPlacement{10, 20, 0, 1});       // moved only
        b.ditto(1, detail, DittoPlacement{30, 40, PI / 2, 2});  // turned and scaled
    });
    Picture pic = convert_and_draw("dittos.model");
    EXPECT_TRUE(has_segment(pic.of_type(110), {10, 20, 15, 20}));
    EXPECT_TRUE(has_segment(pic.of_type(110), {30, 40, 30, 50}));
    EXPECT_EQ(pic.of_type(110).size(), 2u);  // the definition itself is not drawn
}

TEST(PreviewOfConversions, TextsFillTheirBoxes) {
    test_env::TempDir dir;
    write_model("texts.model", [](Model &m, DraftingBuilder &) {
        TextsBuilder t(m);
        TextParameters text;
        text.u1 = 10, text.u2 = 20;
        text.strings = {{1, 0.0, 1, "HELLO"}};
        text.sizes = {{3.0, 2.0}};  // a box 3 high and 4 x 3 + 2 wide
        t.text(1, text);
        AnnotationParameters older;
        older.strings = {"25.4", "MAX"};
        t.annotation(1, older);
    });
    Picture pic = convert_and_draw("texts.model");
    std::vector<std::string> strings;
    for (const auto &t : pic.texts) strings.push_back(t.text);
    // Each once: the dimension's note is drawn through the dimension only.
    std::sort(strings.begin(), strings.end());
    EXPECT_EQ(strings, (std::vector<std::string>{"25.4", "HELLO", "MAX"}));
    for (const auto &t : pic.texts) {
        if (t.text != "HELLO") continue;
        EXPECT_NEAR(std::hypot(t.m[0], t.m[1]), 14, 1e-6);  // across the box
        EXPECT_NEAR(std::hypot(t.m[2], t.m[3]), 3, 1e-6);   // up the box
        EXPECT_NEAR(t.m[1], 0, 1e-9);                       // not turned
        EXPECT_NEAR(t.m[4], 10, 1e-6);                      // the box's lower left corner
        EXPECT_NEAR(t.m[5], 20, 1e-6);
    }
}

}  // namespace
