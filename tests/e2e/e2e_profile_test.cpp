// The geometry profile end to end: a sheet with two scaled and turned views holding a line, a
// note, a linear dimension, a leader and a hatched area, converted with the profile off and
// on, and read back by the structure checker and Open CASCADE.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "catia_builder/drafting_sheet.h"
#include "e2e_support.h"
#include "fixtures/test_env.h"

using namespace catia_builder;

namespace {

const double PI = 3.14159265358979323846;
const AnnotatedSheet SHEET;
const SheetView &VIEW2 = SHEET.first;
const SheetView &VIEW3 = SHEET.second;

void write_settings(const std::string &path, const char *profile_line) {
    e2e::write_settings(path);
    std::string text = test_env::read_file(path);
    const std::string key = "\nGEOMETRIE=0";
    std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << "no GEOMETRIE key in config/Config.vnt";
    text.replace(at, key.size(), profile_line);
    test_env::write_file(path, text);
}

// Inside the triangle of the hatched area as the sheet shows it (with a little slack).
bool inside_triangle(double x, double y) {
    double p[3][2];
    for (int i = 0; i < 3; ++i) VIEW2.map(SHEET.triangle[i].first, SHEET.triangle[i].second, p[i][0], p[i][1]);
    double sign = 0;
    for (int i = 0; i < 3; ++i) {
        const double *u = p[i], *v = p[(i + 1) % 3];
        double cross = (v[0] - u[0]) * (y - u[1]) - (v[1] - u[1]) * (x - u[0]);
        if (std::fabs(cross) < 1e-6) continue;
        if (sign == 0) sign = cross;
        else if ((cross > 0) != (sign > 0)) return false;
    }
    return true;
}

class ProfileConversion : public ::testing::Test {
protected:
    void SetUp() override {
        write_annotated_sheet("profile.model");
        write_settings("off.vnt", "\nGEOMETRIE=0");
        write_settings("on.vnt", "\nGEOMETRIE=1");
        write_settings("absent.vnt", "\n#");  // a file saved before the profile existed
        ASSERT_EQ(e2e::convert("profile.model", "off.igs", "off.vnt"), 0);
        ASSERT_EQ(e2e::convert("profile.model", "on.igs", "on.vnt"), 0);
        ASSERT_EQ(e2e::convert("profile.model", "absent.igs", "absent.vnt"), 0);
    }
    test_env::TempDir dir;
};

TEST_F(ProfileConversion, OffWritesWhatTheConverterAlwaysWrote) {
    EXPECT_EQ(test_env::read_file("off.igs"), test_env::read_file("absent.igs"));
}

TEST_F(ProfileConversion, OnKeepsTheDraftingAndAddsGeometryOnTheSheet) {
    iges_checker::Result off = iges_checker::check_file(dir.file("off.igs"));
    iges_checker::CheckOptions copies_allowed;
    copies_allowed.annotation_geometry = true;
    iges_checker::Result on = iges_checker::check_file(dir.file("on.igs"), copies_allowed);
    ASSERT_TRUE(off.ok()) << off.report();
    ASSERT_TRUE(on.ok()) << on.report();
    // The sectioned area is a drafting entity this reader does not transfer, profile or not.
    e2e::expect_occt_accepts(dir.file("on.igs"), {"Not an implemented entity type"});

    // Views on the sheet: no drawing or view entity; the drafting entities all still there.
    EXPECT_TRUE(on.file.of_type(404).empty());
    EXPECT_TRUE(on.file.of_type(410).empty());
    for (int type : {212, 214, 216, 230}) {
        EXPECT_FALSE(off.file.of_type(type).empty()) << type;
        EXPECT_EQ(on.file.of_type(type).size(), off.file.of_type(type).size()) << type;
    }
    // The copies: independent annotation geometry, and nothing of the kind without the profile.
    std::map<int, int> copies;
    for (const iges_checker::Entity &e : on.file.entities)
        if (e.entity_use == 1 && e.subordinate == 0 && (e.type == 106 || e.type == 110 || e.type == 100 || e.type == 402))
            copies[e.type]++;
    EXPECT_GE(copies[106], 3);  // leader paths, arrowheads, witness lines, the boundary
    EXPECT_GE(copies[110], 3);  // hatch lines
    EXPECT_GE(copies[402], 2);  // the note's and the dimension value's strokes
    for (const iges_checker::Entity &e : off.file.entities)
        EXPECT_FALSE(e.entity_use == 1 && (e.type == 110 || e.type == 402)) << e.type;

    // The view's line where the sheet shows it.
    double x1, y1, x2, y2;
    VIEW2.map(SHEET.line_from[0], SHEET.line_from[1], x1, y1);
    VIEW2.map(SHEET.line_to[0], SHEET.line_to[1], x2, y2);
    bool found = false;
    for (const std::vector<double> &line : e2e::entity_reals(on, 110, 6))
        if (std::fabs(line[0] - x1) < 1e-6 && std::fabs(line[1] - y1) < 1e-6 && std::fabs(line[3] - x2) < 1e-6 &&
            std::fabs(line[4] - y2) < 1e-6)
            found = true;
    EXPECT_TRUE(found);

    // The arrowheads of the dimension and of the leader where the sheet shows them.
    std::vector<std::pair<double, double>> heads;
    for (const iges_checker::Entity *e : on.file.of_type(214))
        heads.emplace_back(std::stod(e->parameters.at(5)), std::stod(e->parameters.at(6)));
    ASSERT_EQ(heads.size(), 3u);
    // The leader's arrow is at the far end of its length.
    const double view_heads[3][2] = {
        {SHEET.dimension_from[0], SHEET.dimension_from[1]},
        {SHEET.dimension_to[0], SHEET.dimension_to[1]},
        {SHEET.leader_start[0] + SHEET.leader_length * std::cos(SHEET.leader_angle),
         SHEET.leader_start[1] + SHEET.leader_length * std::sin(SHEET.leader_angle)}};
    for (int i = 0; i < 3; ++i) {
        VIEW2.map(view_heads[i][0], view_heads[i][1], x1, y1);
        EXPECT_NEAR(heads[i].first, x1, 1e-6) << i;
        EXPECT_NEAR(heads[i].second, y1, 1e-6) << i;
    }

    // The hatch lines lie inside the area they fill.
    int hatch_lines = 0;
    for (const iges_checker::Entity *e : on.file.of_type(110)) {
        if (e->entity_use != 1) continue;
        const std::vector<std::string> &p = e->parameters;
        const double ax = std::stod(p.at(1)), ay = std::stod(p.at(2)), bx = std::stod(p.at(4)), by = std::stod(p.at(5));
        if (!inside_triangle(ax, ay) || !inside_triangle(bx, by)) continue;  // an arrowhead slash, not a hatch line
        ++hatch_lines;
        EXPECT_NEAR(std::atan2(by - ay, bx - ax), PI / 4 + VIEW2.angle - (by < ay ? PI : 0), 1e-6);
    }
    EXPECT_GE(hatch_lines, 3);
}

TEST_F(ProfileConversion, AGeometryReaderShowsEveryFamilyOnTheSheet) {
    const iges_checker::OcctShapes off = iges_checker::occt_shapes(dir.file("off.igs"));
    const iges_checker::OcctShapes on = iges_checker::occt_shapes(dir.file("on.igs"));
    ASSERT_GT(off.shapes, 0);
    // Without the profile the reader sees the two lines, the witness lines and the boundary
    // paths; with it, every annotation adds shapes of its own.
    EXPECT_GE(on.shapes, off.shapes + 8);
    ASSERT_FALSE(on.empty);
    // Everything lies on the sheet, around both views as placed.
    EXPECT_GE(on.x_min, 0.0);
    EXPECT_GE(on.y_min, 0.0);
    EXPECT_LE(on.x_max, AnnotatedSheet::WIDTH);
    EXPECT_LE(on.y_max, AnnotatedSheet::HEIGHT);
    double x, y;
    VIEW3.map(SHEET.line_to[0], SHEET.line_to[1], x, y);
    EXPECT_GE(on.x_max, x - 1e-6);
    VIEW2.map(SHEET.line_from[0], SHEET.line_from[1], x, y);
    EXPECT_LE(on.x_min, x + 1e-6);
}

}  // namespace
