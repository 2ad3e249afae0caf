// Texts as strokes: the glyphs read from the shipped stroke font, laid out in their box.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixtures/test_env.h"
#include "geometry/stroke_text.h"

namespace {

const char *FONT = "/usr/share/hershey-fonts/futural.jhf";

struct Strokes {
    std::vector<std::vector<double>> lines;
    double min_x = 1e300, max_x = -1e300, min_y = 1e300, max_y = -1e300;
};

void collect(const double *xy, int count, void *context) {
    Strokes *s = static_cast<Strokes *>(context);
    s->lines.emplace_back(xy, xy + 2 * count);
    for (int i = 0; i < count; ++i) {
        s->min_x = std::fmin(s->min_x, xy[2 * i]);
        s->max_x = std::fmax(s->max_x, xy[2 * i]);
        s->min_y = std::fmin(s->min_y, xy[2 * i + 1]);
        s->max_y = std::fmax(s->max_y, xy[2 * i + 1]);
    }
}

Strokes draw(const char *text, StrokeBox box) {
    Strokes s;
    stroke_text(text, static_cast<int>(std::string(text).size()), box, collect, &s);
    return s;
}

class StrokeTextTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(stroke_font_load(FONT), 0) << "the stroke font is installed by scripts/setup.sh"; }
};

TEST_F(StrokeTextTest, CapitalFillsItsHeightOnTheBaseLine) {
    // "A": two slanted strokes meeting at the apex and the bar.
    Strokes s = draw("A", {100.0, 50.0, 10.0, 0.0, 0.0, 0.0});
    ASSERT_EQ(s.lines.size(), 3u);
    EXPECT_NEAR(s.min_y, 50.0, 1e-9);
    EXPECT_NEAR(s.max_y, 60.0, 1e-9);
    EXPECT_GT(s.min_x, 100.0);
    EXPECT_LT(s.max_x, 100.0 + stroke_text_width("A", 1) * 10.0);
}

TEST_F(StrokeTextTest, WidthAngleAndSlantOfTheBox) {
    const double natural = stroke_text_width("HH", 2);
    ASSERT_GT(natural, 0.0);
    // Stretched to twice its natural width: the second H's right stem moves out with it.
    Strokes plain = draw("HH", {0, 0, 5.0, 0.0, 0.0, 0.0});
    Strokes wide = draw("HH", {0, 0, 5.0, 2.0 * natural * 5.0, 0.0, 0.0});
    EXPECT_NEAR(wide.max_x, 2.0 * plain.max_x, 1e-9);
    EXPECT_NEAR(wide.max_y, plain.max_y, 1e-9);

    // Turned by a right angle about its corner: x becomes y, y becomes -x.
    Strokes turned = draw("HH", {0, 0, 5.0, 0.0, M_PI / 2, 0.0});
    EXPECT_NEAR(turned.max_y, plain.max_x, 1e-9);
    EXPECT_NEAR(turned.min_x, -plain.max_y, 1e-9);

    // Slanted by 45 degrees: the top of the text moves right by its height.
    Strokes slanted = draw("H", {0, 0, 5.0, 0.0, 0.0, M_PI / 4});
    Strokes upright = draw("H", {0, 0, 5.0, 0.0, 0.0, 0.0});
    EXPECT_NEAR(slanted.max_x, upright.max_x + 5.0, 1e-9);
}

TEST_F(StrokeTextTest, CharactersOutsideTheFontAreQuestionMarks) {
    Strokes odd = draw("\xb0", {0, 0, 5.0, 0.0, 0.0, 0.0});
    Strokes question = draw("?", {0, 0, 5.0, 0.0, 0.0, 0.0});
    EXPECT_EQ(odd.lines, question.lines);
    // A space draws nothing and moves the pen.
    EXPECT_TRUE(draw(" ", {0, 0, 5.0, 0.0, 0.0, 0.0}).lines.empty());
    EXPECT_GT(draw(" I", {0, 0, 5.0, 0.0, 0.0, 0.0}).min_x, draw("I", {0, 0, 5.0, 0.0, 0.0, 0.0}).min_x);
}

TEST(StrokeFont, DamagedFontFilesAreRefusedAndTheLoadedFontKept) {
    ASSERT_EQ(stroke_font_load(FONT), 0);
    test_env::TempDir dir;
    test_env::write_file(dir.file("bad.jhf"), "12345999JZ\n");  // announces 999 pairs, holds one
    EXPECT_EQ(stroke_font_load(dir.file("bad.jhf").c_str()), -1);
    EXPECT_EQ(stroke_font_load(dir.file("missing.jhf").c_str()), -1);
    EXPECT_TRUE(stroke_font_ready());
    Strokes s;
    EXPECT_EQ(stroke_text("A", 1, {0, 0, 1.0, 0.0, 0.0, 0.0}, collect, &s), 3);
}

}  // namespace
