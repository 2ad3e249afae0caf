// The text decoders on builder-made models: texts placed by their anchor, line and offset and
// sized by their size records; older annotations as a linear dimension with its note; blanked,
// short and malformed elements; the pool after release and on exhaustion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "catia/decode_elements.h"
#include "catia/translate.h"
#include "catia_builder/drafting_curves.h"
#include "catia_builder/drafting_dittos.h"
#include "catia_builder/drafting_texts.h"
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "geometry/records.h"
#include "support/files.h"
#include "support/pool.h"
#include "translate_fixture.h"

using namespace catia_builder;

namespace {

// Decodes texts, older annotations and symbol texts from models built in memory, and compares
// position, box, font and colour of the resulting strings with values worked out by hand. Elements
// are added through builders, the run is opened on the model, and handles are then turned into
// element numbers for decoding. One helper flattens the nested records of a string into a plain
// struct, which the text, annotation and symbol tests share. Damaged elements and failed
// allocations must leave the pool's unit count as it was. One test also decodes curves and then
// translates the whole drawing.
const double PI = 3.14159265358979323846;

// Unlike a fixture that collects its results, this one leaves a decoded record with the test.
// Tests that compare unit counts after a success therefore release the record themselves.
class Texts : public ::testing::Test {
protected:
    Texts() : m(drafting_model()), d(m), t(m) { d.drawing(ViewFrame{}, 1); }
    // Works once the run has been opened. Kind 0 and a null member are starting values, so a later
    // kind of -1 was set by the decoder.
    EntityRef decode(Handle h) {
        EntityRef ref;
        ref.kind = 0;
        ref.member = nullptr;
        decode_element(run.number(h), &ref);
        return ref;
    }
    TranslateRun run;
    Model m;
    DraftingBuilder d;
    TextsBuilder t;
};

// One styled text as the writer will read it.
struct StyledText {
    std::string literal;
    double x, y, z;
    double width, height, slant, rotation;
    std::string font, colour;
    int styles;
};

// Follows two branches of one styled item: the literal gives string, font and placement, the first
// style gives box, angles and colour. Kinds are checked with EXPECT before each cast, but a wrong
// one does not stop the walk.
StyledText styled_text(const CompositeText *text, int i) {
    const SelectEntity *slot = text->collected_text[i];
    EXPECT_EQ(slot->kind, 844);
    const auto *item = static_cast<const StyledItem *>(slot->member);
    EXPECT_EQ(item->item->kind, 864);
    const auto *literal = static_cast<const TextLiteral *>(item->item->member);
    const auto *placement = static_cast<const Axis2Placement2d *>(literal->placement->member);
    const PresentationStyleAssignment *a = item->assignments[0];
    EXPECT_EQ(a->styles[0]->kind, 868);
    const auto *style = static_cast<const TextStyle *>(a->styles[0]->member);
    const auto *font = static_cast<const TextStyleForDefinedFont *>(style->character_appearance->member);
    const auto *colour = static_cast<const NamedHolder *>(font->text_colour->member);
    // Three coordinates are read although the text lies in a plane, so callers can check that z is
    // 0.
    const double *at = placement->location->coordinates;
    return StyledText{literal->literal,
                      at[0],
                      at[1],
                      at[2],
                      style->box_width,
                      style->box_height,
                      style->box_slant_angle,
                      style->box_rotation_angle,
                      static_cast<const NamedHolder *>(literal->font->member)->name,
                      colour->name,
                      a->style_count};
}

// Holds what differs between the strings of a case. Slant, rotation, font and colour follow one
// rule for the whole table and are checked in the loop instead.
struct Expected {
    const char *literal;
    double x, y, width, height;
};

struct TextCase {
    const char *what;
    TextParameters text;
    std::vector<Expected> strings;
};

// A line gives its line number, offset, size record number counted from 1, and string. A size
// gives pitch, then width: {3, 2} makes HELLO 3 x 4 + 2 = 14 wide and 3 high.
TextParameters text_of(double u1, double u2, double angle, int anchor, double box, double spacing,
                       std::vector<TextLine> strings, std::vector<TextSize> sizes) {
    TextParameters p;
    p.u1 = u1;
    p.u2 = u2;
    p.angle = angle;
    p.anchor = anchor;
    p.box = box;
    p.spacing = spacing;
    // Both lists were passed by value, so they can be moved into the result without another copy.
    p.strings = std::move(strings);
    p.sizes = std::move(sizes);
    return p;
}

TEST_F(Texts, StringsPlacedAndSized) {
    const TextCase cases[] = {
        {"one string: box of pitch x (m - 1) + width by pitch",
         text_of(10, 20, 0, 0, 0, 0, {{1, 0, 1, "HELLO"}}, {{3, 2}}),
         {{"HELLO", 10, 20, 14, 3}}},
        {"a second line lies line spacing + 3 across the direction",
         text_of(10, 20, 0, 0, 0, 7, {{1, 0, 1, "AB"}, {2, 0, 1, "CDE"}}, {{1, 1}, {0, 0}}),
         {{"AB", 10, 20, 2, 1}, {"CDE", 10, 30, 3, 1}}},
        {"lines and offsets of a text turned a quarter",
         text_of(0, 0, PI / 2, 0, 0, 7, {{1, 4, 1, "A"}, {2, 0, 2, "B"}}, {{1, 1}, {2, 5}}),
         {{"A", 0, -4, 1, 1}, {"B", -10, 0, 5, 2}}},
        {"anchor 2 moves the point 10 down the second axis",
         text_of(10, 20, 0, 2, 0, 0, {{1, 0, 1, "X"}}, {{1, 1}}),
         {{"X", 10, 10, 1, 1}}},
        {"anchor 4 moves it by half the box diagonal",
         text_of(10, 20, 0, 4, 20, 0, {{1, 0, 1, "X"}}, {{1, 1}}),
         {{"X", 0, 15, 1, 1}}},
        {"anchor 5 moves it from the middle of the top",
         text_of(10, 20, 0, 5, 20, 0, {{1, 0, 1, "X"}}, {{1, 1}}),
         {{"X", 0, 10, 1, 1}}},
        {"an unknown anchor leaves the point",
         text_of(10, 20, 0, 9, 20, 0, {{1, 0, 1, "X"}}, {{1, 1}}),
         {{"X", 10, 20, 1, 1}}},
        {"a string of its own size record, after strings of odd lengths",
         text_of(0, 0, 0, 0, 0, 0, {{1, 0, 2, "ABC"}, {1, 5, 1, "DEFG"}, {1, 9, 3, "H"}}, {{1, 1}, {2, 3}, {4, 6}}),
         {{"ABC", 0, 0, 7, 2}, {"DEFG", -5, 0, 4, 1}, {"H", -9, 0, 6, 4}}},
    };
    std::vector<Handle> handles;
    // Every case gets the same level and name, so the header checks below hold for the whole
    // table.
    for (const TextCase &k : cases) handles.push_back(t.text(1, k.text, Attributes{5, false, 3, 1, 1, "T"}));
    ASSERT_TRUE(run.open(m));
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const TextCase &k = cases[i];
        EntityRef ref = decode(handles[i]);
        ASSERT_EQ(ref.kind, 866) << k.what;
        const auto *text = static_cast<const CompositeText *>(ref.member);
        EXPECT_STREQ(text->header.name, "T") << k.what;
        EXPECT_EQ(text->header.level, 5) << k.what;
        // ASSERT, because the loop below uses the count to index the expected strings.
        ASSERT_EQ(text->count, static_cast<int>(k.strings.size())) << k.what;
        for (int s = 0; s < text->count; ++s) {
            const Expected &e = k.strings[static_cast<std::size_t>(s)];
            StyledText got = styled_text(text, s);
            EXPECT_EQ(got.literal, e.literal) << k.what;
            EXPECT_NEAR(got.x, e.x, 1e-5) << k.what << " " << e.literal;
            EXPECT_NEAR(got.y, e.y, 1e-5) << k.what << " " << e.literal;
            EXPECT_EQ(got.z, 0.0) << k.what;
            EXPECT_NEAR(got.width, e.width, 1e-6) << k.what << " " << e.literal;
            EXPECT_NEAR(got.height, e.height, 1e-6) << k.what << " " << e.literal;
            // EXPECT_DOUBLE_EQ allows four units in the last place, and PI / 2 lies about seven
            // away from this literal, so the two cannot be exchanged.
            EXPECT_DOUBLE_EQ(got.slant, 1.570796326794895) << k.what;
            // The rotation is compared with the angle the case was built from, which covers the
            // quarter turn as well as the zero angles.
            EXPECT_NEAR(got.rotation, k.text.angle, 1e-6) << k.what;
            EXPECT_EQ(got.font, "41") << k.what;
            // The colour is stored as a name, so the number in the header is turned into text for
            // the comparison.
            EXPECT_EQ(got.colour, std::to_string(text->header.colour)) << k.what;
            EXPECT_EQ(got.styles, 1) << k.what;  // no mirror
        }
    }
}

// Having no strings is not an error: the composite text is still made, with a count of 0, where a
// malformed text would give -1.
TEST_F(Texts, TextWithoutStringsIsEmpty) {
    Handle h = t.text(1, text_of(1, 2, 0, 0, 0, 0, {}, {}));
    ASSERT_TRUE(run.open(m));
    EntityRef ref = decode(h);
    ASSERT_EQ(ref.kind, 866);
    EXPECT_EQ(static_cast<const CompositeText *>(ref.member)->count, 0);
}

Element cut(Element e, std::size_t bytes) {
    // Shortens the last block, so the length is counted from the start of that block's data. The
    // element is a copy, and the caller's stays whole.
    e.blocks.back().data.resize(bytes);
    return e;
}

TEST_F(Texts, ShortOrMalformedTextsAreDropped) {
    const Reals r = m.options().reals;
    // Blocks are written in whole words of 8 bytes: every cut takes whole words away.
    const TextParameters two = text_of(0, 0, 0, 0, 0, 0, {{1, 0, 1, "AB"}, {2, 0, 2, "CD"}}, {{1, 1}, {2, 2}});
    // The full length is measured on a built element, so a cut counted from the end does not
    // depend on a fixed total.
    const std::size_t whole = text_element(1, two, r).blocks.back().data.size();
    const std::string twenty(20, 'W');
    // Longer strings push the size records further back, so the missing record has to be noticed
    // at another block length too.
    const TextParameters long_strings =
        text_of(0, 0, 0, 0, 0, 0, {{1, 0, 1, twenty}, {2, 0, 2, twenty}}, {{1, 1}, {2, 2}});
    const std::size_t long_whole = text_element(1, long_strings, r).blocks.back().data.size();
    // Built sound and then altered in one byte, so the count is the single thing wrong with it.
    Element counted_high = text_element(1, two, r);
    counted_high.blocks.back().data[1] = 200;  // string count beyond the data
    const struct {
        const char *what;
        Element e;
    } cases[] = {
        {"without its last size record", cut(text_element(1, two, r), whole - 24)},
        {"long strings without the last size record", cut(text_element(1, long_strings, r), long_whole - 24)},
        {"cut inside the strings", cut(text_element(1, two, r), 64)},
        {"header only", cut(text_element(1, two, r), 24)},
        {"string count beyond the data", counted_high},
        // A string naming a size record the text does not have cannot be sized.
        {"size record 0", text_element(1, text_of(0, 0, 0, 0, 0, 0, {{1, 0, 0, "A"}}, {{1, 1}}), r)},
        {"size record past the last", text_element(1, text_of(0, 0, 0, 0, 0, 0, {{1, 0, 2, "A"}}, {{1, 1}}), r)},
    };
    std::vector<Handle> handles;
    for (const auto &k : cases) handles.push_back(m.add(k.e));
    // An element of the text type with no blocks at all. It is added after the table, which is why
    // the loop below needs a name of its own for the last index.
    Element bare;
    bare.type = 99;
    bare.view = 1;
    handles.push_back(m.add(bare));
    ASSERT_TRUE(run.open(m));
    // Measured after opening, so what the run holds does not count as a leak.
    const std::size_t before = units_in_use();
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const char *what = i < std::size(cases) ? cases[i].what : "no geometry";
        EntityRef ref = decode(handles[i]);
        EXPECT_EQ(ref.kind, -1) << what;
        // The pointer must stay null as well, so a caller that looks at the member finds no
        // half-built record.
        EXPECT_EQ(ref.member, nullptr) << what;
        EXPECT_EQ(units_in_use(), before) << what;
    }
}

// VISIBILITY -1 drops the blanked text. With 0 the same element is decoded, and its blanked state
// must survive in the header as blank status 1.
TEST_F(Texts, BlankedTextUnderVisibility) {
    Handle h = t.text(1, text_of(0, 0, 0, 0, 0, 0, {{1, 0, 1, "A"}}, {{1, 1}}), Attributes{0, true, 0, 1, 1, ""});
    ASSERT_TRUE(run.open(m));
    run.settings().VISIBILITY = -1;
    EXPECT_EQ(decode(h).kind, -1);
    run.settings().VISIBILITY = 0;
    EntityRef kept = decode(h);
    ASSERT_EQ(kept.kind, 866);
    EXPECT_EQ(static_cast<const CompositeText *>(kept.member)->header.blank_status, 1);
}

// The number of pairs before the strings is 6 - b: b 6 gives none, b 2 gives four and b 0 gives
// six.
AnnotationParameters annotation_of(int flag, int b, std::vector<std::string> strings) {
    AnnotationParameters p;
    p.flag = flag;
    p.b = b;
    p.strings = std::move(strings);
    return p;
}

// Varying the number of pairs shifts where the strings begin, so a decoder that took a fixed
// position would read wrong strings. An annotation without strings still gives a dimension,
// holding a text with a count of 0. A set flag gives -1.
TEST_F(Texts, OlderAnnotationsBecomeALinearDimensionWithItsNote) {
    const struct {
        const char *what;
        AnnotationParameters n;
        int kind;
    } cases[] = {
        {"no pair before the strings", annotation_of(0, 6, {"25.4", "MAX"}), 855},
        {"four pairs before the strings", annotation_of(0, 2, {"A"}), 855},
        {"six pairs before the strings", annotation_of(0, 0, {"B", "C", "D"}), 855},
        {"no string", annotation_of(0, 6, {}), 855},
        {"flag set: made elsewhere", annotation_of(1, 6, {"A"}), -1},
    };
    std::vector<Handle> handles;
    for (const auto &k : cases) handles.push_back(t.annotation(1, k.n, Attributes{7, false, 2, 1, 1, "N"}));
    ASSERT_TRUE(run.open(m));
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const auto &k = cases[i];
        EntityRef ref = decode(handles[i]);
        ASSERT_EQ(ref.kind, k.kind) << k.what;
        // The flagged case has no record to look into, so the loop goes on once the null member is
        // checked.
        if (k.kind == -1) {
            EXPECT_EQ(ref.member, nullptr) << k.what;
            continue;
        }
        const auto *dimension = static_cast<const DraughtingCallout *>(ref.member);
        EXPECT_STREQ(dimension->header.name, "N") << k.what;
        ASSERT_EQ(dimension->contents_count, 1) << k.what;
        // The note is the dimension's single content: an occurrence of kind 844 whose item is the
        // composite text of kind 866, one level deeper than a plain text.
        const SelectEntity *note = dimension->contents[0];
        ASSERT_EQ(note->kind, 844) << k.what;
        const auto *occurrence = static_cast<const StyledItem *>(note->member);
        ASSERT_EQ(occurrence->item->kind, 866) << k.what;
        const auto *text = static_cast<const CompositeText *>(occurrence->item->member);
        // Name and level are looked for on the inner text too, since it has a header of its own
        // beside the dimension's.
        EXPECT_STREQ(text->header.name, "N") << k.what;
        EXPECT_EQ(text->header.level, 7) << k.what;
        ASSERT_EQ(text->count, static_cast<int>(k.n.strings.size())) << k.what;
        for (int s = 0; s < text->count; ++s) {
            StyledText got = styled_text(text, s);
            EXPECT_EQ(got.literal, k.n.strings[static_cast<std::size_t>(s)]) << k.what;
            // Unlike the texts above, a note has no placement or size of its own: its strings lie
            // at the origin in a box of 1 by 1, unturned and in font 1.
            EXPECT_EQ(got.x + got.y + got.z, 0.0) << k.what;
            EXPECT_EQ(got.width, 1.0) << k.what;
            EXPECT_EQ(got.height, 1.0) << k.what;
            EXPECT_EQ(got.rotation, 0.0) << k.what;
            EXPECT_EQ(got.font, "1") << k.what;
            EXPECT_EQ(got.colour, std::to_string(dimension->header.colour)) << k.what;
        }
    }
}

// The 72 byte cut leaves 72 - 56 = 16 bytes for 20 characters, so the first string fits and the
// second does not. The cuts at 40 and 8 end before the strings begin.
TEST_F(Texts, ShortAnnotationsAreDropped) {
    const Reals r = m.options().reals;
    // 56 bytes before the strings; blocks are written in whole words of 8 bytes, so every cut
    // takes whole words away.
    const AnnotationParameters two = annotation_of(0, 6, {"ABCDEFGHIJ", "KLMNOPQRST"});
    const struct {
        const char *what;
        Element e;
    } cases[] = {
        {"cut in the last string", cut(annotation_element(1, two, r), 72)},
        {"cut before the strings", cut(annotation_element(1, two, r), 40)},
        {"first word only", cut(annotation_element(1, two, r), 8)},
    };
    std::vector<Handle> handles;
    for (const auto &k : cases) handles.push_back(m.add(k.e));
    ASSERT_TRUE(run.open(m));
    const std::size_t before = units_in_use();
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EntityRef ref = decode(handles[i]);
        EXPECT_EQ(ref.kind, -1) << cases[i].what;
        EXPECT_EQ(units_in_use(), before) << cases[i].what;
    }
}

// Raises the number of allocations that succeed by one per attempt until the decoding gets
// through. The unit count after each failure shows whether a half-built text or dimension was
// given back.
TEST_F(Texts, ExhaustedPoolLeavesNothingBehind) {
    const Handle handles[] = {
        t.text(1, text_of(0, 0, 0, 0, 0, 0, {{1, 0, 1, "AB"}, {2, 0, 1, "CD"}}, {{1, 1}})),
        t.annotation(1, annotation_of(0, 6, {"A", "B"})),
    };
    ASSERT_TRUE(run.open(m));
    const std::size_t before = units_in_use();
    for (Handle h : handles) {
        int failures = 0;
        // The limit bounds the loop; the first success normally ends it earlier.
        for (int n = 0; n < 300; ++n) {
            geometry_fail_allocation_after(n);
            EntityRef ref = decode(h);
            // Switched off at once, so release and the checks run with normal allocation.
            geometry_fail_allocation_after(-1);
            if (ref.kind != -1) {
                // Released here because the fixture does not do it, and the count after the loop
                // must equal the starting one.
                release_decoded(ref);
                break;
            }
            EXPECT_EQ(units_in_use(), before) << "handle " << h << ", failing allocation " << n;
            ++failures;
        }
        // More than ten failures are expected because even these small elements need a deep chain
        // of records per string: literal, placement, style, font and colour.
        EXPECT_GT(failures, 10) << "handle " << h;
        EXPECT_EQ(units_in_use(), before) << "handle " << h;
    }
}

// Decodes each kind singly first, then translates the drawing that holds them. If the second part
// fails, the first tells whether a decoder is to blame.
TEST(DecodedDrawing, EveryDecodedKindGoesThroughTheWriterAndTheRelease) {
    // The writers of curves and annotations come later: the drawing is written without them,
    // and every record is released with it without a word in the error log.
    TranslateRun run;
    Model m = drafting_model();
    DraftingBuilder d(m);
    CurvesBuilder c(m);
    TextsBuilder t(m);
    d.drawing(ViewFrame{}, 1);
    CurveChain chain;
    chain.segments = {CurveSegment{{0, 1}, {0, 1}}, CurveSegment{{1, 1}, {1, 0}}};
    chain.last = 2;
    // Circles and ellipses appear twice, once over a full turn and once over a part of it.
    const Handle decoded[] = {
        c.circle(1, {0, 0, 1, 0, 6.28318530717958}),
        c.circle(1, {0, 0, 1, 0, 1}),
        c.ellipse(1, {0.5, 0, 0, 2, 0, 0, 6.28318530717958}),
        c.ellipse(1, {0.5, 0, 0, 2, 0, 1, 2}),
        c.curve(1, chain),
        t.text(1, text_of(0, 0, 0, 0, 0, 0, {{1, 0, 1, "AB"}}, {{1, 1}})),
        t.annotation(1, annotation_of(0, 6, {"A"})),
    };
    // The point is the one entity the output is expected to hold.
    d.point(1, 1, 2);
    ASSERT_TRUE(run.open(m));
    run.settings().OLDENTITY2D = 0;
    for (Handle h : decoded) {
        // The filter has to let the element through; otherwise the translation below could skip it
        // and prove nothing about its release.
        EXPECT_EQ(element_filter(run.number(h)), 1) << "handle " << h;
        EntityRef ref;
        decode_element(run.number(h), &ref);
        EXPECT_NE(ref.kind, -1) << "handle " << h;
        release_decoded(ref);
    }
    // Opened after the single decodings, so an empty log speaks for the translation and its
    // release.
    ASSERT_NE(open_error_log("errors.log"), nullptr);
    // The starting value of -1 makes sure that the 0 checked below was stored by the translation.
    int result = -1;
    iges_checker::Result r = run.translate(&result);
    close_error_log();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(r.file.of_type(116).size(), 1u);
    EXPECT_EQ(test_env::read_file("errors.log"), "");
}

// ---- symbol texts (sub-records of a symbol definition) ----

// The one composite text of a symbol whose definition holds the symbol text `t`.
const CompositeText *symbol_text(const EntityRef &ref) {
    // The symbol is a replica of kind 261, and the text hangs in the group it refers to as its
    // parent. A wrong kind returns null, so callers must test the result before using it.
    EXPECT_EQ(ref.kind, 261);
    if (ref.kind != 261) return nullptr;
    const Group *g = static_cast<const GeometricSetReplica *>(ref.member)->parent;
    EXPECT_EQ(g->element_count, 1);
    EXPECT_EQ(g->elements[0]->kind, 866);
    return static_cast<const CompositeText *>(g->elements[0]->member);
}

// Two heights per anchor show that the height enters both the estimated width and the drop. With R
// the ratio from the settings, ABCD has W = 4.8181663 x R at height 1 and five times that at
// height 5.
TEST_F(Texts, SymbolTextAnchorsFourAndFiveByTheEstimatedWidth) {
    // Anchor 4 is the centre of the estimated box, 5 the middle of its top: at angle 0 the
    // text starts W/2 to the left and H/2 (or H) below the point, with
    // W = (H x R) x 0.2727221 x (m - 1) + H x R x m of the last string's m characters.
    DittosBuilder b(m);
    const struct {
        int anchor;
        double height;
    } cases[] = {{4, 1}, {4, 5}, {5, 1}, {5, 5}};
    std::vector<Handle> handles;
    for (const auto &k : cases) {
        SymbolText text;
        text.u1 = 10;
        text.u2 = 20;
        // This width is set apart from the estimate: the decoded box must be 6 wide, while the
        // estimated W serves to place the text.
        text.w0 = 6;
        text.anchor = k.anchor;
        text.height = k.height;
        text.strings = {"ABCD"};
        handles.push_back(b.symbol(1, b.definition({subrecord(99, 0, symbol_text_data(text, m.options().reals))}),
                                   DittoPlacement{0, 0, 0, 1}));
    }
    ASSERT_TRUE(run.open(m));
    run.settings().SYMBOL = 0;
    run.settings().ANNOTATION = 0;
    // The expected shifts run along the axes, so the view must not add a turn of its own.
    decoding_context()->view_angle = 0;
    // Read from the run's settings, so the expected width follows the ratio in force.
    const double ratio = run.settings().RAPPORT_HL_TEXT;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EntityRef ref = decode(handles[i]);
        const CompositeText *c = symbol_text(ref);
        // Guards the lines below, since the helper gives null when the symbol is not of the
        // expected kind.
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->count, 1);
        const double h = cases[i].height;
        const double w = h * ratio * (0.2727221 * 3 + 4);
        const StyledText t = styled_text(c, 0);
        EXPECT_NEAR(t.x, 10 - w / 2, 1e-5) << "anchor " << cases[i].anchor << ", height " << h;
        // From y 20, anchor 4 gives 19.5 at height 1 and 17.5 at height 5; anchor 5 gives 19 and
        // 15.
        EXPECT_NEAR(t.y, 20 - (cases[i].anchor == 4 ? h / 2 : h), 1e-5)
            << "anchor " << cases[i].anchor << ", height " << h;
        EXPECT_EQ(t.width, 6);
        EXPECT_EQ(t.height, h);
        release_decoded(ref);
    }
}

// One special character in the middle of a string is decoded under both values of TEXT_EXPLODE.
// With 0 it becomes n inside a single string of font 41; with 1 the string is split around it and
// n gets font 1001.
TEST_F(Texts, SymbolTextCharactersGoThroughTheSplit) {
    DittosBuilder b(m);
    SymbolText text;
    text.w0 = 8;
    text.height = 2;
    // The literal is written in two pieces because C is a hexadecimal digit and would otherwise be
    // read as part of the escape.
    text.strings = {"AB\xF5" "C"};
    const Handle h = b.symbol(1, b.definition({subrecord(99, 0, symbol_text_data(text, m.options().reals))}),
                              DittoPlacement{0, 0, 0, 1});
    ASSERT_TRUE(run.open(m));
    run.settings().SYMBOL = 0;
    run.settings().ANNOTATION = 0;
    decoding_context()->view_angle = 0;
    run.settings().TEXT_EXPLODE = 0;
    EntityRef ref = decode(h);
    const CompositeText *c = symbol_text(ref);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->count, 1);
    EXPECT_EQ(styled_text(c, 0).literal, "ABnC");
    EXPECT_EQ(styled_text(c, 0).font, "41");
    // The first result is released before the second decoding, and its text pointer must not be
    // used after this.
    release_decoded(ref);
    run.settings().TEXT_EXPLODE = 1;
    // The setting is read while decoding, so the same element can be decoded again in the same run
    // with a different result.
    ref = decode(h);
    c = symbol_text(ref);
    ASSERT_NE(c, nullptr);
    // Three strings are expected: AB before the character, the character, and C after it. The
    // ASSERT protects the loop that indexes them.
    ASSERT_EQ(c->count, 3);
    const char *texts[] = {"AB", "n", "C"}, *fonts[] = {"41", "1001", "41"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(styled_text(c, i).literal, texts[i]) << i;
        EXPECT_EQ(styled_text(c, i).font, fonts[i]) << i;
    }
    release_decoded(ref);
}

}  // namespace
