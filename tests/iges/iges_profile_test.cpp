// The geometry profile's copies written directly: hatch lines of an area, texts as strokes.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/test_env.h"
#include "iges/iges_profile.h"
#include "iges_fixture.h"
#include "support/files.h"

namespace {

IgesEntityAttributes plain_attributes() { return IgesEntityAttributes{}; }

// The writers read the run's settings through settings_current().
struct CurrentSettings {
    explicit CurrentSettings(Settings *s) { settings_set_current(s); }
    ~CurrentSettings() { settings_set_current(nullptr); }
};

// The entities of `type` in a finished output, annotation copies allowed.
size_t written(const std::string &bytes, int type) {
    iges_checker::CheckOptions o;
    o.annotation_geometry = true;
    const iges_checker::Result r = iges_checker::check_text(bytes, o);
    EXPECT_TRUE(r.ok()) << r.report();
    return r.file.of_type(type).size();
}

// A square boundary of side `side` with its lower left corner at (x, y).
struct Square {
    double points[12];
    int count = 4;
    Square(double x, double y, double side)
        : points{x, y, 0, x + side, y, 0, x + side, y + side, 0, x, y + side, 0} {}
};

TEST(ProfileArea, HatchLinesOfASquareAndOfOneTooFarForItsSpacing) {
    const double origin[3] = {0, 0, 0};
    const struct {
        const char *what;
        Square square;
        double spacing;
        size_t lines;
        bool said;
    } cases[] = {
        // Lines every 1 across a square of 10 whose lower edge is at 0.5: ten.
        {"near the origin", Square(0.5, 0.5, 10), 1.0, 10, false},
        // Far from the origin for so fine a spacing, no line can be counted from it: the
        // boundary alone is written, and the log says why.
        {"too far for the spacing", Square(1e12, 1e12, 10), 1e-4, 0, true},
        // So far that no integer holds the line's number: refused the same way.
        {"beyond every integer", Square(1e300, 1e300, 1e285), 1e281, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        IgesRun run;
        run.settings().GEOMETRIE = 1;
        const CurrentSettings current(&run.settings());
        run.start();
        ASSERT_NE(open_error_log("errors.log"), nullptr);
        profile_area(plain_attributes(), c.square.points, &c.square.count, 1, origin, c.spacing, 0.0);
        close_error_log();
        const std::string out = run.finish();
        EXPECT_EQ(written(out, 110), c.lines);
        EXPECT_EQ(written(out, 106), 1u);
        EXPECT_EQ(test_env::read_file("errors.log").find("hachures de pas") != std::string::npos, c.said);
    }
}

// A stroke font whose every character is one stroke.
void write_one_stroke_font(const std::string &path) {
    std::string text;
    for (int c = ' '; c <= '~'; ++c) text += "    1  3MWRRWR\n";
    test_env::write_file(path, text);
}

TEST(ProfileNote, EachNoteIsDrawnInTheFontNamedThen) {
    IgesRun run;
    run.settings().GEOMETRIE = 1;
    const CurrentSettings current(&run.settings());
    run.start();
    write_one_stroke_font("one-stroke.jhf");
    ASSERT_NE(open_error_log("errors.log"), nullptr);
    ProfileText text = {"AB", 10, 20, 0, 2, 3, 1.5707963267948966, 0};
    char missing[] = "no-such-font.jhf", one_stroke[] = "one-stroke.jhf",
         system_font[] = "/usr/share/hershey-fonts/futural.jhf";
    // A font that cannot be read draws nothing and is said once.
    run.settings().POLICE_TRAITS = missing;
    profile_note(plain_attributes(), &text, 1);
    profile_note(plain_attributes(), &text, 1);
    // Each font named next is read, although another was loaded before.
    run.settings().POLICE_TRAITS = one_stroke;
    profile_note(plain_attributes(), &text, 1);
    run.settings().POLICE_TRAITS = system_font;
    profile_note(plain_attributes(), &text, 1);
    run.settings().POLICE_TRAITS = nullptr;
    close_error_log();

    iges_checker::CheckOptions o;
    o.annotation_geometry = true;
    const iges_checker::Result r = iges_checker::check_text(run.finish(), o);
    ASSERT_TRUE(r.ok()) << r.report();
    const auto notes = r.file.of_type(402);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->parameters[1], "2");  // one stroke a character
    EXPECT_GT(std::stoi(notes[1]->parameters[1]), 2);
    const std::string log = test_env::read_file("errors.log");
    const std::string said = "police de traits no-such-font.jhf illisible";
    ASSERT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find(said, log.find(said) + 1), std::string::npos) << log;
}

}  // namespace
