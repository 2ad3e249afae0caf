// Text runs: the split of runs around the symbol characters and the in-place replacements.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "geometry/text_runs.h"
#include "settings/settings.h"
#include "support/pool.h"

namespace {

// Checks how runs are cut at symbol codes and how characters are replaced for a font. Each test
// builds its input with run(), passes it to split_text_runs or remap_text_characters, and compares
// texts, fonts, widths and positions with a table. With TEXT_EXPLODE set the split returns a new
// array of pieces, which the test frees; without it the input array itself comes back, changed in
// place. The fixture frees the settings before it releases the pool.
class TextRuns : public ::testing::Test {
protected:
    void SetUp() override {
        pool_reset();
        settings_ = settings_create();
        ASSERT_NE(settings_, nullptr);
    }
    void TearDown() override {
        settings_free(settings_);
        pool_release_all();
    }
    // A run of `text` as the decoders make it: box width (n - 1) spacing + n char width.
    TextRun run(const std::string &text, int font, float char_width = 2.0f, float spacing = 1.0f, double x = 0.0) {
        TextRun r;
        clear_text_run(&r);
        r.font = font;
        r.text = static_cast<char *>(st_malloc(text.size() + 1));
        std::copy(text.begin(), text.end(), r.text);
        r.text[text.size()] = '\0';
        r.char_width = char_width;
        r.spacing = spacing;
        float n = static_cast<float>(text.size());
        // "AB" with the defaults gives 1 * 1 + 2 * 2 = 5. The last character has no spacing after
        // it, and an empty run is kept at 0 instead of a negative width.
        r.box_width = n > 0 ? (n - 1) * spacing + n * char_width : 0.0f;
        r.box_height = 3.5f;
        r.x = x;
        r.y = 7.0;
        return r;
    }
    Settings *settings_ = nullptr;
};

struct Piece {
    std::string text;
    int font;
    float width;
    double x;
};

// Checks the fields that should be alike in all pieces and returns the others for comparison.
// run() leaves in_use at 0, so a 1 here was set by the split.
std::vector<Piece> pieces(const TextRun *runs, int count) {
    std::vector<Piece> out;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(runs[i].in_use, 1);
        EXPECT_EQ(runs[i].char_width, 0.0f);
        EXPECT_EQ(runs[i].spacing, 0.0f);
        EXPECT_EQ(runs[i].box_height, 3.5f);
        EXPECT_EQ(runs[i].y, 7.0);
        out.push_back({runs[i].text, runs[i].font, runs[i].box_width, runs[i].x});
    }
    return out;
}

// Widths and positions are compared exactly, which works because the tables use multiples of 0.5,
// and these have exact binary forms.
bool operator==(const Piece &a, const Piece &b) {
    return a.text == b.text && a.font == b.font && a.width == b.width && a.x == b.x;
}
// Lets googletest print a piece readably when a comparison fails.
std::ostream &operator<<(std::ostream &o, const Piece &p) {
    return o << "{\"" << p.text << "\", " << p.font << ", " << p.width << ", " << p.x << "}";
}

// A piece of n characters is 3n wide and the next one starts where it ends: "AB" takes 0 to 6, the
// symbol 6 to 9, and "C" starts at 9. Literals such as "\xD5" "C" are written in two parts because
// a hex escape would take the C as another digit.
TEST_F(TextRuns, SplitAroundSymbolCharacters) {
    struct Case {
        const char *what;
        std::string text;
        std::vector<Piece> expected;
    };
    // Font 5, character width 2, spacing 1: pitch 3 whatever the length.
    const Case cases[] = {
        {"a code inside a run", "AB\xD5" "C", {{"AB", 5, 6, 0}, {"$", 1002, 3, 6}, {"C", 5, 3, 9}}},
        {"a code alone", "\xF5", {{"n", 1001, 3, 0}}},
        {"two codes side by side leave an empty piece between them", "A\xF0\xF0" "B",
         {{"A", 5, 3, 0}, {"#", 1002, 3, 3}, {"", 5, 0, 6}, {"#", 1002, 3, 6}, {"B", 5, 3, 9}}},
        {"a code at the end", "AB\xEF", {{"AB", 5, 6, 0}, {"$", 1002, 3, 6}}},
        {"a code at the start", "\xEF" "AB", {{"$", 1002, 3, 0}, {"AB", 5, 6, 3}}},
        {"no code: copied whole, one spacing wider", "ABC", {{"ABC", 5, 9, 0}}},
        {"an empty run yields nothing", "", {}},
    };
    settings_->TEXT_EXPLODE = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TextRun input[1] = {run(c.text, 5)};
        // The count goes in as the number of runs and comes back as the number of pieces, 0 for
        // the empty run.
        int count = 1;
        TextRun *out = split_text_runs(input, &count);
        ASSERT_EQ(count, static_cast<int>(c.expected.size()));
        if (count > 0) {
            ASSERT_NE(out, input);
            EXPECT_EQ(pieces(out, count), c.expected);
        }
        EXPECT_EQ(std::string(input[0].text), c.text) << "the input run keeps its text";
        EXPECT_EQ(input[0].in_use, 0);
        if (out != input) free_text_runs(out, count);
    }
}

// The count is 3 before and after by coincidence: the runs yield 1, 0 and 2 pieces. In the last
// run the pitch is 1 + 0.5 = 1.5, so its symbol lands at 20 + 1.5 = 21.5.
TEST_F(TextRuns, SplitKeepsTheOrderOfSeveralRunsAndRemapsTheirCharacters) {
    settings_->TEXT_EXPLODE = 1;
    TextRun input[3] = {run("\\{", 3), run("", 7), run("x\xF5", 48, 1.0f, 0.5f, 20.0)};
    int count = 3;
    TextRun *out = split_text_runs(input, &count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(pieces(out, count), (std::vector<Piece>{{"\xE7\xE9", 3, 6, 0}, {"x", 48, 1.5f, 20.0}, {"n", 1001, 1.5f, 21.5}}));
    EXPECT_EQ(std::string(input[0].text), "\xE7\xE9") << "pass 1 replaces characters in the input runs";
    free_text_runs(out, count);
}

// TEXT_EXPLODE is not set here, so the test relies on the value settings_create gives it.
TEST_F(TextRuns, WithoutExplodeRunsAreRemappedInPlace) {
    TextRun input[2] = {run("\\\xD5\\", 3), run("{\xF0}\x82", 48)};
    int count = 2;
    EXPECT_EQ(split_text_runs(input, &count), input);
    EXPECT_EQ(count, 2);
    // Once the font is 1002, the backslash after the code is left alone.
    EXPECT_EQ(std::string(input[0].text), "\xE7$\\");
    EXPECT_EQ(input[0].font, 1002);
    // In font 48 the \xF0 and the closing brace stay as they are, and the font does not change.
    EXPECT_EQ(std::string(input[1].text), "\xE9\xF0}\xE9");
    EXPECT_EQ(input[1].font, 48);
}

// The same character can depend on the font: "{" is replaced in fonts 3 and 48 but kept in font 1.
// The returned font matters too, since \xEF switches it to 1002 while \xF5 in font 12 leaves it
// alone.
TEST_F(TextRuns, RemapByFont) {
    struct Case {
        const char *text;
        int font;
        const char *expected;
        int expected_font;
    };
    const Case cases[] = {
        {"\x82", 1, "\xE9", 1},     {"\x82", 3, "\xE9", 3},       {"{", 1, "{", 1},
        {"{", 3, "\xE9", 3},        {"{", 48, "\xE9", 48},        {"}", 48, "}", 48},
        {"}\\", 3, "\xE8\xE7", 3},  {"a\xF5" "b", 12, "anb", 12}, {"\xEF", 9, "$", 1002},
        {"", 4, "", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        // Characters are replaced one for one in the string's own buffer, so the length stays the
        // same.
        EXPECT_EQ(remap_text_characters(&text[0], c.font), c.expected_font);
        EXPECT_EQ(text, c.expected);
    }
    EXPECT_EQ(remap_text_characters(nullptr, 6), 6);
}

TEST_F(TextRuns, ClearedRun) {
    TextRun r;
    // Filling the run with a nonzero pattern first shows up any checked field that clear_text_run
    // fails to set.
    std::memset(&r, 0x5A, sizeof r);
    EXPECT_EQ(clear_text_run(&r), &r);
    EXPECT_EQ(r.in_use, 0);
    EXPECT_EQ(r.font, 1);
    EXPECT_EQ(r.text, nullptr);
    EXPECT_EQ(r.box_width, 0.0f);
    EXPECT_EQ(r.x, 0.0);
    int count = 0;
    EXPECT_EQ(split_text_runs(&r, &count), &r) << "a count of 0 returns the runs";
}

}  // namespace
