// Pictures of small hand-written IGES files: one entity family each, what the picture must
// show of it, and the files it must refuse or report on. Also the PNG and PDF writers.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "preview/preview.h"
#include "fixtures/test_env.h"
#include "svg_reading.h"

namespace {

// One entity of a hand-written file: its parameters after the type number, and the
// directory fields that matter here. Pointers are directory entry numbers: de(i).
struct Ent {
    int type;
    std::string params;  // without the type number and the final ';'
    int form = 0;
    int view = 0;
    int matrix = 0;
    int colour = 0;  // a number, or minus a 314's pointer
    std::string status = "00000000";
    int font = 1;    // a pattern number, or minus a 304's pointer
    int weight = 0;  // line weight number (the file's unit weight is 1 mm)
};

int de(int index) { return 2 * index + 1; }

std::string field(const std::string &s) { return std::string(8 - std::min<size_t>(8, s.size()), ' ') + s; }
std::string field(int v) { return field(std::to_string(v)); }
std::string seq(char section, int n) { return section + field(n).substr(1); }

// A whole IGES file in millimetres holding `entities` in order.
std::string iges_file(const std::vector<Ent> &entities) {
    std::string out;
    out += std::string("preview test file").append(55, ' ') + seq('S', 1) + "\n";
    const std::string global =
        "1H,,1H;,4Htest,8Htest.igs,4Htest,4Htest,32,38,6,308,15,4Htest,1.,2,2HMM,1,1.,"
        "15H20260101.000000,0.0001,1000.,4Htest,4Htest,11,0,15H20260101.000000;";
    int g = 0;
    for (size_t i = 0; i < global.size(); i += 72) {
        std::string part = global.substr(i, 72);
        out += part + std::string(72 - part.size(), ' ') + seq('G', ++g) + "\n";
    }
    std::string directory, parameters;
    int p = 0;
    for (size_t i = 0; i < entities.size(); ++i) {
        const Ent &e = entities[i];
        const int d = de(static_cast<int>(i));
        std::string text = std::to_string(e.type) + "," + e.params + ";";
        // Lines of at most 64 characters, cut after a comma: a parameter is never split.
        int first = p + 1, lines = 0;
        for (size_t k = 0; k < text.size();) {
            size_t n = text.size() - k;
            if (n > 64) n = text.rfind(',', k + 63) + 1 - k;
            std::string part = text.substr(k, n);
            parameters += part + std::string(64 - part.size(), ' ') + " " + field(d).substr(1) + seq('P', ++p) + "\n";
            ++lines;
            k += n;
        }
        directory += field(e.type) + field(first) + field(0) + field(e.font) + field(0) + field(e.view) +
                     field(e.matrix) + field(0) + e.status + seq('D', d) + "\n";
        directory += field(e.type) + field(e.weight) + field(e.colour) + field(lines) + field(e.form) + field("") + field("") +
                     field("") + field(0) + seq('D', d + 1) + "\n";
    }
    out += directory + parameters;
    std::string t = "S      1G" + field(g).substr(1) + "D" + field(2 * static_cast<int>(entities.size())).substr(1) + "P" +
                    field(p).substr(1);
    out += t + std::string(72 - t.size(), ' ') + seq('T', 1) + "\n";
    return out;
}

preview::RenderResult draw(const std::vector<Ent> &entities, svg_reading::Picture *pic) {
    test_env::write_file("in.igs", iges_file(entities));
    preview::RenderResult r = preview::render_iges("in.igs", "out.svg", preview::Format::svg);
    EXPECT_TRUE(r.ok) << r.error;
    *pic = svg_reading::read("out.svg");
    return r;
}

const Ent line_0_0_to_1_0{110, "0.,0.,0.,1.,0.,0."};

TEST(PreviewOfIgesFiles, ArrowheadsPointAtTheLeaderHead) {
    test_env::TempDir dir;
    svg_reading::Picture pic;
    // Filled triangle (form 3) and wedge (form 1): head (10, 10), tail (30, 10), 1 across, 3 along.
    draw({{214, "1,1.,3.,0.,10.,10.,30.,10.", 3}, {214, "1,1.,3.,0.,10.,40.,30.,40.", 1}}, &pic);
    std::vector<svg_reading::Path> leaders = pic.of_type(214);
    ASSERT_EQ(leaders.size(), 4u);
    int filled = 0, wedges = 0;
    for (const auto &p : leaders) {
        if (p.points.size() == 2) continue;  // the leader lines
        ASSERT_EQ(p.points.size(), 3u);
        bool is_filled = p.attributes.find(" fill=\"#") != std::string::npos;
        const double y = is_filled ? 10 : 40;
        // Tip at the head, the two others 3 back along the leader and 0.5 either side.
        const auto &tip = is_filled ? p.points[0] : p.points[1];
        const auto &b1 = is_filled ? p.points[1] : p.points[0];
        const auto &b2 = p.points[2];
        EXPECT_NEAR(tip.x, 10, 1e-9);
        EXPECT_NEAR(tip.y, y, 1e-9);
        EXPECT_NEAR(b1.x, 13, 1e-9);
        EXPECT_NEAR(b2.x, 13, 1e-9);
        EXPECT_NEAR(std::fabs(b1.y - b2.y), 1, 1e-9);
        EXPECT_NEAR(b1.y + b2.y, 2 * y, 1e-9);
        (is_filled ? filled : wedges)++;
        if (is_filled) {
            EXPECT_NE(p.attributes.find(" Z\""), std::string::npos) << "closed";
        }
    }
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(wedges, 1);
}

TEST(PreviewOfIgesFiles, NoteTurnedAndMirrored) {
    test_env::TempDir dir;
    svg_reading::Picture pic;
    // NC, WT HT FC SL A M VH X Y Z text: turned a quarter at (50, 50); mirrored along its base line.
    // And a third slanted by 45 degrees.
    draw({{212, "3,4,20.,4.,1,1.5707963268,1.5707963268,0,0,50.,50.,0.,4HLEFT,"
                "5,10.,2.,1,1.5707963268,0.,1,0,0.,0.,0.,5HRIGHT,"
                "1,2.,3.,1,0.7853981634,0.,0,0,20.,0.,0.,1HS"}},
         &pic);
    ASSERT_EQ(pic.texts.size(), 3u);
    const auto &turned = pic.texts[0], &mirrored = pic.texts[1];
    EXPECT_EQ(turned.text, "LEFT");
    const double want_turned[6] = {0, 20, 4, 0, 50, 50};  // across (0, 20), up (-4, 0)
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(turned.m[i], want_turned[i], 1e-9) << i;
    EXPECT_EQ(mirrored.text, "RIGHT");
    // Mirror 1: the box runs backwards from its far end.
    const double want_mirrored[6] = {-10, 0, 0, -2, 10, 0};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(mirrored.m[i], want_mirrored[i], 1e-9) << i;
    // The slanted box leans its up side by the height: up (3, 3).
    const double want_slanted[6] = {2, 0, -3, -3, 20, 0};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(pic.texts[2].m[i], want_slanted[i], 1e-9) << i;
}

TEST(PreviewOfIgesFiles, NoteInATurnedViewTurnsWithItUnlessItsAngleIsOnTheSheet) {
    // A view turned by 30 degrees holding a note written at 30 degrees. A view that carries
    // its turn as a property of form 6004 holds notes whose angle is already the one on the
    // sheet; in any other view the note turns with the view, as its lines do.
    const double pi = 3.14159265358979323846;
    const struct {
        bool marked;
        double sheet_angle;
    } cases[] = {{true, pi / 6}, {false, pi / 3}};
    for (const auto &c : cases) {
        test_env::TempDir dir;
        svg_reading::Picture pic;
        const std::string props = c.marked ? ",0,1," + std::to_string(de(1)) : "";
        Ent turn{124, "0.8660254038,-0.5,0.,0.,0.5,0.8660254038,0.,0.,0.,0.,1.,0."};
        Ent property{406, "1,523598.775598", 6004};
        Ent view{410, "1,1.,0,0,0,0,0,0" + props, 0, 0, de(0), 0, "00010000"};
        Ent drawing{404, "1," + std::to_string(de(2)) + ",100.,100.,0"};
        Ent note{212, "1,3,6.,2.,1,1.5707963268,0.5235987756,0,0,10.,0.,0.,3HABC", 0, de(2)};
        Ent line{110, "0.,0.,0.,10.,0.,0.", 0, de(2)};
        draw({turn, property, view, drawing, note, line}, &pic);
        ASSERT_EQ(pic.texts.size(), 1u) << c.marked;
        const auto &t = pic.texts[0];
        EXPECT_NEAR(std::atan2(t.m[1], t.m[0]), c.sheet_angle, 1e-6) << c.marked;
        EXPECT_NEAR(std::hypot(t.m[0], t.m[1]), 6, 1e-6) << c.marked;
        // Wherever it points, the note starts where the view places its start point: at the
        // end of the line, which the view turns by 30 degrees.
        std::vector<svg_reading::Path> lines = pic.of_type(110);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NEAR(t.m[4], lines[0].points[1].x, 1e-6);
        EXPECT_NEAR(t.m[5], lines[0].points[1].y, 1e-6);
        EXPECT_NEAR(std::atan2(lines[0].points[1].y - 100, lines[0].points[1].x - 100), pi / 6, 1e-6);
    }
}

TEST(PreviewOfIgesFiles, SymbolFontLettersAreDrawnAsTheirSigns) {
    test_env::TempDir dir;
    svg_reading::Picture pic;
    // One note of five strings: the same letters in the symbol fonts and in font 1.
    std::string params = "5";
    const struct {
        int font;
        std::string text;
    } strings[] = {{1003, "n"}, {1001, "nx"}, {1002, "45$"}, {1, "nx$"}, {1002, "#"}};
    for (const auto &st : strings) {
        const std::string n = std::to_string(st.text.size());
        params += "," + n + ",3.,2.," + std::to_string(st.font) + ",1.5707963268,0.,0,0,0.,0.,0.," + n + "H" + st.text;
    }
    draw({{212, params}}, &pic);
    std::vector<std::string> got;
    for (const auto &t : pic.texts) got.push_back(t.text);
    EXPECT_EQ(got, (std::vector<std::string>{"\u00d8", "\u00d8\u00d7", "45\u00b0", "nx$", "#"}));
}

TEST(PreviewOfIgesFiles, ColoursByNumberAndByDefinition) {
    test_env::TempDir dir;
    svg_reading::Picture pic;
    Ent red = line_0_0_to_1_0, orange = {110, "0.,1.,0.,1.,1.,0."};
    red.colour = 2;
    orange.colour = -de(0);
    draw({{314, "100.,50.,0."}, red, orange}, &pic);
    std::vector<svg_reading::Path> lines = pic.of_type(110);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].attributes.find("stroke=\"#ff0000\""), std::string::npos) << lines[0].attributes;
    EXPECT_NE(lines[1].attributes.find("stroke=\"#ff8000\""), std::string::npos) << lines[1].attributes;
}

// A drawing of two views: view 1 at (100, 0) scale 2, view 2 at (0, 100) scale 1; with
// `contents` after them (their view fields given by the caller).
std::vector<Ent> two_views(std::vector<Ent> contents) {
    std::vector<Ent> e = {
        {410, "1,2.,0,0,0,0,0,0", 0, 0, 0, 0, "00010000"},
        {410, "2,1.,0,0,0,0,0,0", 0, 0, 0, 0, "00010000"},
        {404, "2," + std::to_string(de(0)) + ",100.,0.," + std::to_string(de(1)) + ",0.,100.,0"},
    };
    e.insert(e.end(), contents.begin(), contents.end());
    return e;
}

TEST(PreviewOfIgesFiles, ViewsVisibleDrawsInEachView) {
    test_env::TempDir dir;
    svg_reading::Picture pic;
    Ent line = line_0_0_to_1_0;
    line.view = de(3);
    preview::RenderResult r =
        draw(two_views({{402, "2,0," + std::to_string(de(0)) + "," + std::to_string(de(1)), 3}, line}), &pic);
    std::vector<svg_reading::Path> lines = pic.of_type(110);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0].points[0].x, 100, 1e-9);
    EXPECT_NEAR(lines[0].points[1].x, 102, 1e-9);  // scale 2
    EXPECT_NEAR(lines[1].points[0].y, 100, 1e-9);
    EXPECT_NEAR(lines[1].points[1].x, 1, 1e-9);
    EXPECT_TRUE(r.undrawn.empty()) << preview::undrawn_lines("test", r.undrawn);
}

TEST(PreviewOfIgesFiles, PlanarAssociativityMovesItsMembers) {
    test_env::TempDir dir;
    svg_reading::Picture pic;
    // A translation by (5, 0, 0), a line, and the planar group holding the line.
    draw({{124, "1.,0.,0.,5.,0.,1.,0.,0.,0.,0.,1.,0."},
          line_0_0_to_1_0,
          {402, "1,1," + std::to_string(de(0)) + "," + std::to_string(de(1)), 16}},
         &pic);
    std::vector<svg_reading::Path> lines = pic.of_type(110);
    ASSERT_EQ(lines.size(), 1u) << "drawn through the group only";
    EXPECT_NEAR(lines[0].points[0].x, 5, 1e-9);
    EXPECT_NEAR(lines[0].points[1].x, 6, 1e-9);
}

TEST(PreviewOfIgesFiles, AngularDimensionLeadersAreArcsAboutTheVertex) {
    test_env::TempDir dir;
    svg_reading::Picture pic;
    // Leaders with their heads on the radius 10 about (0, 0), the dimension without a note.
    draw({{214, "1,1.,3.,0.,10.,0.,7.0710678119,7.0710678119", 3},
          {214, "1,1.,3.,0.,0.,10.,7.0710678119,7.0710678119", 3},
          {202, "0,0,0,0.,0.,10.," + std::to_string(de(0)) + "," + std::to_string(de(1))}},
         &pic);
    int arcs = 0;
    for (const auto &p : pic.of_type(214)) {
        if (p.attributes.find(" Z\"") != std::string::npos) continue;  // arrowheads
        ++arcs;
        ASSERT_GT(p.points.size(), 4u);
        for (const auto &q : p.points) EXPECT_NEAR(std::hypot(q.x, q.y), 10, 1e-6);
    }
    EXPECT_EQ(arcs, 2);
}

TEST(PreviewOfIgesFiles, WitnessLineLeavesItsGap) {
    test_env::TempDir dir;
    svg_reading::Picture pic;
    draw({{106, "1,3,0.,0.,0.,0.,2.,0.,10.", 40}}, &pic);
    std::vector<svg_reading::Path> lines = pic.of_type(106);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].points[0].y, 2, 1e-9);
    EXPECT_NEAR(lines[0].points[1].y, 10, 1e-9);
}

TEST(PreviewOfIgesFiles, HatchLinesAtTheirAngleAndSpacing) {
    test_env::TempDir dir;
    svg_reading::Picture pic;
    // The square 0..10 as a closed path; lines at 45 degrees, 1 apart, through (0, 0).
    draw({{106, "1,5,0.,0.,0.,10.,0.,10.,10.,0.,10.,0.,0.", 63}, {230, std::to_string(de(0)) + ",1,0.,0.,0.,1.,0.7853981634,0"}},
         &pic);
    std::vector<svg_reading::Path> hatch = pic.of_type(230);
    ASSERT_GE(hatch.size(), 10u);
    for (const auto &p : hatch) {
        ASSERT_EQ(p.points.size(), 2u);
        double dx = p.points[1].x - p.points[0].x, dy = p.points[1].y - p.points[0].y;
        EXPECT_NEAR(std::fabs(std::atan2(dy, dx)), M_PI / 4, 1e-6) << "the written angle";
        for (const auto &q : p.points) {
            EXPECT_GE(q.x, -1e-6);
            EXPECT_LE(q.x, 10 + 1e-6);
            EXPECT_GE(q.y, -1e-6);
            EXPECT_LE(q.y, 10 + 1e-6);
            // On one of the lines (y - x) / sqrt 2 = k.
            double k = (q.y - q.x) / std::sqrt(2.0);
            EXPECT_NEAR(k, std::round(k), 1e-6);
        }
    }
    EXPECT_EQ(pic.of_type(106).size(), 1u) << "the boundary, drawn once";
}

TEST(PreviewOfIgesFiles, WhatIsNotDrawnIsReportedByTypeAndForm) {
    test_env::TempDir dir;
    svg_reading::Picture pic;
    const std::string sub = std::to_string(de(0)), use = std::to_string(de(1));
    // A bilinear surface, and an instance of a subfigure whose only member is an instance
    // of itself.
    preview::RenderResult r = draw({{308, "0,4Hself,1," + use}, {408, sub + ",0.,0.,0.,1."}, line_0_0_to_1_0,
                                    {408, sub + ",0.,0.,0.,1."},
                                    {128, "1,1,1,1,0,0,1,0,0,0.,0.,1.,1.,0.,0.,1.,1.,1.,1.,1.,1.,0.,0.,0.,1.,0.,0.,"
                                          "0.,1.,0.,1.,1.,0.,0.,1.,0.,1."}},
                                   &pic);
    EXPECT_EQ(pic.of_type(110).size(), 1u) << "the rest is drawn";
    bool surface = false, nested = false;
    for (const preview::Undrawn &u : r.undrawn) {
        if (u.type == 128 && u.form == 0 && u.count == 1) surface = true;
        if (u.reason.find("nested") != std::string::npos) nested = true;
    }
    EXPECT_TRUE(surface) << preview::undrawn_lines("test", r.undrawn);
    EXPECT_TRUE(nested) << preview::undrawn_lines("test", r.undrawn);
    EXPECT_NE(preview::undrawn_lines("igesview", r.undrawn).find("igesview: not drawn: 1 x type 128 form 0"),
              std::string::npos);
}

TEST(PreviewOfIgesFiles, FilesThatCannotBeReadGiveAnError) {
    test_env::TempDir dir;
    test_env::write_file("junk.igs", "this is not an IGES file\n");
    for (const char *name : {"junk.igs", "missing.igs"}) {
        preview::RenderResult r = preview::render_iges(name, "out.svg", preview::Format::svg);
        EXPECT_FALSE(r.ok) << name;
        EXPECT_NE(r.error.find(name), std::string::npos) << r.error;
    }
    // A picture that cannot be written.
    test_env::write_file("in.igs", iges_file({line_0_0_to_1_0}));
    for (const char *out : {"no/such/dir/out.svg", "no/such/dir/out.png"}) {
        preview::Format f;
        ASSERT_TRUE(preview::format_from_path(out, &f));
        preview::RenderResult r = preview::render_iges("in.igs", out, f);
        EXPECT_FALSE(r.ok) << out;
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(PreviewOfIgesFiles, PngHasTheAskedWidthAndShowsTheDrawing) {
    test_env::TempDir dir;
    // A 200 x 100 rectangle.
    test_env::write_file("in.igs", iges_file({{106, "1,5,0.,0.,0.,200.,0.,200.,100.,0.,100.,0.,0.", 63}}));
    preview::RenderOptions o;
    o.width_px = 400;
    preview::RenderResult r = preview::render_iges("in.igs", "out.png", preview::Format::png, o);
    ASSERT_TRUE(r.ok) << r.error;
    cairo_surface_t *png = cairo_image_surface_create_from_png("out.png");
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(w, r.width_px);
    EXPECT_EQ(h, r.height_px);
    EXPECT_NEAR(h, 400.0 * (100 + 8) / (200 + 8), 2);  // the sheet's proportions, margins included
    // Dark pixels along the rectangle's sides, white inside.
    cairo_surface_flush(png);
    const unsigned char *data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    auto dark = [&](int x, int y) {
        const unsigned char *px = data + y * stride + 4 * x;
        return px[0] < 128 && px[1] < 128 && px[2] < 128;
    };
    int dark_left = 0;
    const int left = static_cast<int>(std::lround(400.0 * 4 / 208));
    for (int y = 0; y < h; ++y)
        for (int x = left - 2; x <= left + 2; ++x) dark_left += dark(x, y);
    EXPECT_GT(dark_left, h / 2);
    EXPECT_FALSE(dark(w / 2, h / 2));
    cairo_surface_destroy(png);
}

TEST(PreviewOfIgesFiles, PngOfLinesDrawnOverOneAnotherKeepsEveryOneThatShows) {
    test_env::TempDir dir;
    // On a 200 x 100 sheet drawn 400 pixels wide (about 1.9 pixels a unit): one line drawn
    // 300 times at y = 50, one a unit above it and one of another colour over the first.
    std::vector<Ent> lines = {{106, "1,5,0.,0.,0.,200.,0.,200.,100.,0.,100.,0.,0.", 63}};
    for (int i = 0; i < 300; ++i) lines.push_back({110, "0.,50.,0.,150.,50.,0."});
    lines.push_back({110, "0.,51.,0.,150.,51.,0."});
    Ent red{110, "0.,50.,0.,150.,50.,0."};
    red.colour = 2;
    lines.push_back(red);
    test_env::write_file("in.igs", iges_file(lines));
    preview::RenderOptions o;
    o.width_px = 400;
    preview::RenderResult r = preview::render_iges("in.igs", "out.png", preview::Format::png, o);
    ASSERT_TRUE(r.ok) << r.error;
    cairo_surface_t *png = cairo_image_surface_create_from_png("out.png");
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(png);
    const unsigned char *data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png), h = cairo_image_surface_get_height(png);
    // The darkest red, green and blue in the column at sheet x, between sheet y0 and y1.
    const double k = 400.0 / 208, top = 104;  // pixels a unit; the sheet's top edge, margin included
    auto column = [&](double x, double y0, double y1, int rgb[3]) {
        rgb[0] = rgb[1] = rgb[2] = 255;
        const int px = static_cast<int>(std::lround((x + 4) * k));
        for (int y = std::max(0, static_cast<int>((top - y1) * k)); y <= std::min(h - 1, static_cast<int>((top - y0) * k)); ++y) {
            const unsigned char *p = data + y * stride + 4 * px;  // B, G, R, unused
            rgb[0] = std::min<int>(rgb[0], p[2]), rgb[1] = std::min<int>(rgb[1], p[1]), rgb[2] = std::min<int>(rgb[2], p[0]);
        }
    };
    int rgb[3];
    column(50, 49.6, 50.4, rgb);  // the repeated line
    EXPECT_LT(rgb[1], 100);
    column(50, 50.8, 51.4, rgb);  // the line above it, about two pixels away
    EXPECT_LT(rgb[1], 160);
    column(125, 49.6, 50.4, rgb);  // red over black: drawn after it
    EXPECT_GT(rgb[0], 150);
    EXPECT_LT(rgb[1], 100);
    cairo_surface_destroy(png);
}

TEST(PreviewOfIgesFiles, PdfHasOnePagePerDrawing) {
    test_env::TempDir dir;
    std::vector<Ent> two = two_views({line_0_0_to_1_0});
    two.push_back({404, "0,0"});
    test_env::write_file("in.igs", iges_file(two));
    preview::RenderResult r = preview::render_iges("in.igs", "out.pdf", preview::Format::pdf);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.sheets, 2);
    std::string pdf = test_env::read_file("out.pdf");
    EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
}

TEST(PreviewOfIgesFiles, CurvesOfEachFamily) {
    using Points = std::vector<svg_reading::Point>;
    const std::string base = std::to_string(de(0));
    const struct {
        const char *what;
        std::vector<Ent> entities;
        int type;
        bool (*fits)(const svg_reading::Point &);
        svg_reading::Point first, last;
    } cases[] = {
        {"composite of two lines",
         {{110, "0.,0.,0.,1.,0.,0."}, {110, "1.,0.,0.,1.,1.,0."}, {102, "2," + std::to_string(de(0)) + "," + std::to_string(de(1))}},
         102, [](const svg_reading::Point &p) { return std::fabs(p.y) < 1e-9 || std::fabs(p.x - 1) < 1e-9; }, {0, 0}, {1, 1}},
        {"parametric spline x = 2s, y = s^2",
         {{112, "3,3,2,1,0.,1.,0.,2.,0.,0.,0.,0.,1.,0.,0.,0.,0.,0.,2.,2.,0.,0.,1.,2.,1.,0.,0.,0.,0.,0."}},
         112, [](const svg_reading::Point &p) { return std::fabs(p.y - p.x * p.x / 4) < 1e-9; }, {0, 0}, {2, 1}},
        {"rational B-spline quarter circle",
         {{126, "2,2,1,0,0,0,0.,0.,0.,1.,1.,1.,1.,0.7071067811865476,1.,1.,0.,0.,1.,1.,0.,0.,1.,0.,0.,1.,0.,0.,1."}},
         126, [](const svg_reading::Point &p) { return std::fabs(std::hypot(p.x, p.y) - 1) < 1e-9; }, {1, 0}, {0, 1}},
        {"offset of a line by 1",
         {{110, "0.,0.,0.,10.,0.,0."}, {130, base + ",1,0,0,1,1.,0.,1.,0.,0.,0.,1.,0.,1."}},
         130, [](const svg_reading::Point &p) { return std::fabs(p.y + 1) < 1e-9; }, {0, -1}, {10, -1}},
    };
    for (const auto &c : cases) {
        test_env::TempDir dir;
        svg_reading::Picture pic;
        preview::RenderResult r = draw(c.entities, &pic);
        EXPECT_TRUE(r.undrawn.empty()) << c.what << ": " << preview::undrawn_lines("test", r.undrawn);
        std::vector<svg_reading::Path> paths = pic.of_type(c.type);
        ASSERT_EQ(paths.size(), 1u) << c.what;
        const Points &pts = paths[0].points;
        ASSERT_GE(pts.size(), 2u) << c.what;
        for (const auto &p : pts) EXPECT_TRUE(c.fits(p)) << c.what << " (" << p.x << ", " << p.y << ")";
        EXPECT_NEAR(pts.front().x, c.first.x, 1e-9) << c.what;
        EXPECT_NEAR(pts.front().y, c.first.y, 1e-9) << c.what;
        EXPECT_NEAR(pts.back().x, c.last.x, 1e-9) << c.what;
        EXPECT_NEAR(pts.back().y, c.last.y, 1e-9) << c.what;
    }
}

TEST(PreviewOfIgesFiles, DimensionsDrawTheirNoteAndLeadersOnce) {
    const std::string note = std::to_string(de(0)), leader = std::to_string(de(1)), line = std::to_string(de(2));
    const struct {
        const char *what;
        Ent dimension;
    } cases[] = {
        {"radius", {222, note + "," + leader + ",0.,0."}},
        {"diameter", {206, note + "," + leader + ",0,0.,0."}},
        {"ordinate", {218, note + "," + leader}},
        {"label", {210, note + ",1," + leader}},
        {"symbol", {228, note + ",1," + line + ",1," + leader}},
    };
    for (const auto &c : cases) {
        test_env::TempDir dir;
        svg_reading::Picture pic;
        preview::RenderResult r = draw({{212, "1,1,2.,1.,1,1.5707963268,0.,0,0,20.,5.,0.,1HX"},
                                        {214, "1,1.,3.,0.,5.,5.,15.,5.", 3},
                                        {110, "0.,10.,0.,1.,10.,0."},
                                        c.dimension},
                                       &pic);
        EXPECT_TRUE(r.undrawn.empty()) << c.what << ": " << preview::undrawn_lines("test", r.undrawn);
        ASSERT_EQ(pic.texts.size(), 1u) << c.what;
        EXPECT_EQ(pic.texts[0].text, "X") << c.what;
        EXPECT_EQ(pic.of_type(214).size(), 2u) << c.what << ": the leader and its arrowhead";
        EXPECT_EQ(pic.of_type(110).size(), 1u) << c.what << ": the line, once (a symbol draws it as its own)";
    }
}

TEST(PreviewOfIgesFiles, NestedSubfiguresCarryEveryPlacement) {
    test_env::TempDir dir;
    svg_reading::Picture pic;
    // B holds A at (10, 0) scale 2; B's instance at (100, 100) is turned a quarter by its matrix.
    preview::RenderResult r = draw({line_0_0_to_1_0,
                                    {308, "0,1HA,1," + std::to_string(de(0))},
                                    {408, std::to_string(de(1)) + ",10.,0.,0.,2."},
                                    {308, "1,1HB,1," + std::to_string(de(2))},
                                    {124, "0.,-1.,0.,0.,1.,0.,0.,0.,0.,0.,1.,0."},
                                    {408, std::to_string(de(3)) + ",100.,100.,0.,1.", 0, 0, de(4)}},
                                   &pic);
    EXPECT_TRUE(r.undrawn.empty()) << preview::undrawn_lines("test", r.undrawn);
    std::vector<svg_reading::Path> lines = pic.of_type(110);
    ASSERT_EQ(lines.size(), 1u) << "the instance only, not the definitions";
    // matrix (translation + scale (inner translation + inner scale p))
    EXPECT_NEAR(lines[0].points[0].x, -100, 1e-9);
    EXPECT_NEAR(lines[0].points[0].y, 110, 1e-9);
    EXPECT_NEAR(lines[0].points[1].x, -100, 1e-9);
    EXPECT_NEAR(lines[0].points[1].y, 112, 1e-9);
}

TEST(PreviewOfIgesFiles, LineFontsAndWeights) {
    test_env::TempDir dir;
    svg_reading::Picture pic;
    Ent dashed = line_0_0_to_1_0, defined = {110, "0.,1.,0.,1.,1.,0."}, heavy = {110, "0.,2.,0.,1.,2.,0."};
    dashed.font = 2;
    defined.font = -de(0);
    heavy.weight = 2;
    // A dash of 2 and a gap of 1: the pattern's low bits, "10".
    draw({{304, "2,2.,1.,1H2", 2}, dashed, defined, heavy}, &pic);
    std::vector<svg_reading::Path> lines = pic.of_type(110);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].attributes.find("stroke-dasharray=\"3 1.5\""), std::string::npos) << lines[0].attributes;
    EXPECT_NE(lines[0].attributes.find("stroke-width=\"0.25\""), std::string::npos) << "no weight: the default";
    EXPECT_NE(lines[1].attributes.find("stroke-dasharray=\"2 1\""), std::string::npos) << lines[1].attributes;
    EXPECT_NE(lines[2].attributes.find("stroke-width=\"2\""), std::string::npos) << lines[2].attributes;
    EXPECT_EQ(lines[2].attributes.find("stroke-dasharray"), std::string::npos);
}

TEST(PreviewOfIgesFiles, APictureStopsAtItsSizeLimitAndSaysSo) {
    test_env::TempDir dir;
    std::vector<Ent> lines;
    for (int i = 0; i < 20; ++i) lines.push_back({110, "0.," + std::to_string(i) + ".,0.,1.," + std::to_string(i) + ".,0."});
    test_env::write_file("in.igs", iges_file(lines));
    preview::RenderOptions o;
    o.max_points = 10;
    preview::RenderResult r = preview::render_iges("in.igs", "out.svg", preview::Format::svg, o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(svg_reading::read("out.svg").of_type(110).size(), 5u);
    ASSERT_EQ(r.undrawn.size(), 1u);
    EXPECT_NE(r.undrawn[0].reason.find("size limit"), std::string::npos);
}

TEST(PreviewOfIgesFiles, DamagedEntitiesAreReportedAndTheRestDrawn) {
    // Each case: one damaged entity beside a sound line; the picture is written, the line is
    // in it, and the damaged entity is drawn as far as it reads or named as not drawn.
    const struct {
        const char *what;
        Ent damaged;
    } cases[] = {
        {"note with a count that is not a number", {212, "X,4,20.,4.,1,1.57,0.,0,0,5.,5.,0.,4HLEFT"}},
        {"note with more strings than it holds", {212, "3,4,20.,4.,1,1.57,0.,0,0,5.,5.,0.,4HLEFT"}},
        {"leader with more segments than it holds", {214, "9999,1.,3.,0.,10.,10.,30.,10.", 3}},
        {"path with more points than it holds", {106, "1,1000,0.,0.,0.,1.,1.", 11}},
        {"group pointing past the directory", {402, "2,999,3", 7}},
        {"composite curve of itself", {102, "1,3"}},
        {"spline with more segments than it holds", {112, "3,3,2,1000,0.,1."}},
        {"B-spline with knots that go back", {126, "1,1,0,0,1,0,1.,0.,1.,0.,1.,1.,0.,0.,0.,1.,0.,0.,0.,1.,0.,0.,1."}},
        {"hatching without a boundary", {230, "0,1,0.,0.,0.,1.,0.78,0"}},
        {"view pointing past the directory", {410, "1,2.,999,0,0,0,0,0", 0, 0, 0, 0, "00010000"}},
    };
    for (const auto &c : cases) {
        test_env::TempDir dir;
        test_env::write_file("in.igs", iges_file({line_0_0_to_1_0, c.damaged}));
        preview::RenderResult r = preview::render_iges("in.igs", "out.svg", preview::Format::svg);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_GE(svg_reading::read("out.svg").of_type(110).size(), 1u) << c.what;
        r = preview::render_iges("in.igs", "out.png", preview::Format::png);
        EXPECT_TRUE(r.ok) << c.what << ": " << r.error;
    }
}

}  // namespace
