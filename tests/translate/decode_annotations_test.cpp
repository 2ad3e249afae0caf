// The decoders of the new annotations and dimensions on builder-made models: notes laid out
// by their text layout, string boxes and symbol characters, linear dimensions with their
// value, tolerance and value-record texts, arrows and witness lines, ordinate sets; kinds
// that are not decoded, missing and damaged blocks, the pool after exhaustion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "catia/decode_elements.h"
#include "catia/translate.h"
#include "catia_builder/drafting_annotations.h"
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "support/element_report.h"
#include "support/files.h"
#include "support/pool.h"
#include "translate_fixture.h"

using namespace catia_builder;

namespace {

// Builds small drafting models in memory, decodes single elements by number and compares the
// resulting entity trees with coordinates, sizes and texts worked out by hand. Helpers such as
// linear(), round() and label_of() return the parts of an element, which a test may alter or
// damage before the builder adds it. The order is then fixed: add elements, open the model, adjust
// settings or decoding context, decode, inspect. Entities are reached by casting a member to the
// type its kind announces, so kinds are checked along the way. The last groups also run whole
// translations, the pool's bookkeeping and the element filter.
const double PI = 3.14159265358979323846;
// A font of the text graphism table whose boxes are m x h wide and h high.
const int PLAIN_FONT = 77;

// One styled text of a composite text, as its parts.
struct TextSeen {
    // The two strings are copies, so a TextSeen can still be compared after the entity it was read
    // from has been released.
    std::string text;
    std::string font;
    // x and y are where the run's box starts; the box extends from there by width along the angle
    // and by height across it, which is how box_of() rebuilds its corners.
    double width, height, angle, x, y;
};

// Each collected text is a styled item: its first assignment's first style holds the box, its item
// holds the characters, the placement and the font. The casts are unchecked, so the caller must
// pass an index below the count of a real composite text.
TextSeen text_at(const CompositeText *c, int i) {
    const auto *styled = static_cast<const StyledItem *>(c->collected_text[i]->member);
    const auto *style = static_cast<const TextStyle *>(styled->assignments[0]->styles[0]->member);
    const auto *literal = static_cast<const TextLiteral *>(styled->item->member);
    const auto *at = static_cast<const Axis2Placement2d *>(literal->placement->member);
    const auto *font = static_cast<const NamedHolder *>(literal->font->member);
    return TextSeen{literal->literal, font->name, style->box_width, style->box_height, style->box_rotation_angle,
                    at->location->coordinates[0], at->location->coordinates[1]};
}

// The order of collection is kept, because the tests compare whole lists and so also check that a
// value comes before its tolerances.
std::vector<std::string> texts_of(const CompositeText *c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count; ++i) out.push_back(text_at(c, i).text);
    return out;
}

// Fixture for tests that decode elements one by one: it holds the model, its two builders and the
// run, and remembers each decoded entity so that a test which stops early at an ASSERT still gives
// its units back.
class Annotations : public ::testing::Test {
protected:
    Annotations() : m(drafting_model()), d(m), a(m) { d.drawing(ViewFrame{}, 1); }
    ~Annotations() override {
        // The destructor's body runs before the members are destroyed, so the entities go back
        // while the run and its model still exist.
        for (const EntityRef &r : decoded) release_decoded(r);
    }
    // Returns false instead of asserting, so that each test can stop at its own
    // ASSERT_TRUE(open()). Elements have to be in the model by then, and the settings are changed
    // only once the run is open.
    bool open() {
        if (!run.open(m)) return false;
        Settings &s = run.settings();
        // Gives PLAIN_FONT square boxes of the string's size: five characters of size 2 are
        // expected 10 wide and 2 high. The round numbers in the note and label tests depend on
        // this entry; a font not in the table gets other proportions.
        s.graphism_table[10] = GraphismEntry{PLAIN_FONT, 1.0f, 1.0f, 0.0f};
        // Zero means kept. With 1 in ANNOTATION or COTATION the element filter drops the matching
        // elements, as the last test of the file checks.
        s.ANNOTATION = 0;
        s.COTATION = 0;
        s.ORDINATE = 0;
        return true;
    }
    EntityRef decode(Handle h) {
        // The kind starts at 0, so a -1 found after the call was put there by the decoder and not
        // left over from here.
        EntityRef ref{0, {}, nullptr};
        decode_element(run.number(h), &ref);
        // A kind of -1 means that nothing was produced and nothing is to be released. Successful
        // results keep their units until teardown, so a test that counts units around a success
        // calls decode_element() itself.
        if (ref.kind != -1) decoded.push_back(ref);
        return ref;
    }
    TranslateRun run;
    // Must stay declared before d and a: members are initialised in declaration order, and both
    // builders are constructed on this model.
    Model m;
    DraftingBuilder d;
    AnnotationsBuilder a;
    std::vector<EntityRef> decoded;
};

// A note of two lines, of one run each, the first above the second.
AnnotationParts two_lines(int justification, const std::string &first, const std::string &second) {
    AnnotationParts p;
    p.values = text_codes(justification, 1);
    p.strings = {{2, 0, PLAIN_FONT, first}, {2, 0, PLAIN_FONT, second}};
    p.layout = TextLayoutBlock{{{1, {10}, 0, -5}, {2, {11}, 0, 0}}, {}, 0, 0, true};
    return p;
}

TEST_F(Annotations, NoteLinesJustified) {
    // With boxes of 2 per character the first line is 10 wide and the second 6, which leaves 4.
    // Justification 1 starts the second line at 0, justification 2 shares the rest and starts it
    // at 2, justification 3 puts it all in front and starts at 4.
    const struct {
        int justification;
        double second_x;
    } cases[] = {{1, 0}, {2, 2}, {3, 4}};
    std::vector<Handle> handles;
    for (const auto &k : cases) handles.push_back(a.note(1, two_lines(k.justification, "AAAAA", "AAA")));
    ASSERT_TRUE(open());
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EntityRef ref = decode(handles[i]);
        // 866 is the kind of a composite text. It is asserted before the cast below, since a
        // failed decode leaves no such member to look at.
        ASSERT_EQ(ref.kind, 866) << "justification " << cases[i].justification;
        const auto *text = static_cast<const CompositeText *>(ref.member);
        ASSERT_EQ(text->count, 2);
        const TextSeen one = text_at(text, 0), two = text_at(text, 1);
        EXPECT_EQ(one.text, "AAAAA");
        EXPECT_DOUBLE_EQ(one.width, 10);
        EXPECT_DOUBLE_EQ(one.height, 2);
        EXPECT_EQ(one.font, "77");
        EXPECT_DOUBLE_EQ(one.x, 0);
        EXPECT_DOUBLE_EQ(two.x, cases[i].second_x) << "justification " << cases[i].justification;
        EXPECT_DOUBLE_EQ(two.y, -5);
    }
}

TEST_F(Annotations, NoteRunsGoToTheirStringsByIdentifier) {
    // Runs 30 and 20 along one line, then a position record from run 30 to the next: the
    // strings go to the identifiers in increasing order, so run 20 is the first string.
    AnnotationParts p;
    p.values = text_codes(1, 1);
    p.strings = {{1, 0, PLAIN_FONT, "B"}, {1, 0, PLAIN_FONT, "AAA"}};
    // The list {30, 20} is the order along the line and decides the order of the collected texts;
    // the strings are handed out separately, the lower identifier 20 taking "B" and 30 taking
    // "AAA".
    p.layout = TextLayoutBlock{{{1, {30, 20}, 0, 0}}, {{30, 1, 4, 1}, {1, 3, 2, 3}}, 0, 2, false};
    p.header = HeaderBlock{2, PI / 2, 100, 50};
    const Handle h = a.note(1, p);
    ASSERT_TRUE(open());
    EntityRef ref = decode(h);
    ASSERT_EQ(ref.kind, 866);
    const auto *text = static_cast<const CompositeText *>(ref.member);
    ASSERT_EQ(text->count, 2);
    const TextSeen first = text_at(text, 0), second = text_at(text, 1);
    EXPECT_EQ(first.text, "AAA");  // run 30 is the second string
    EXPECT_EQ(second.text, "B");
    // The line starts at its offset (2, 3); the next run is 3 wide plus 4 on, and 1 up. The
    // block is turned by pi/2 about the header's point.
    EXPECT_NEAR(first.x, 100 - 3, 1e-9);
    EXPECT_NEAR(first.y, 50 + 2, 1e-9);
    // In the block's frame the second run starts at (2 + 3 + 4, 3 + 1) = (9, 4). A quarter turn
    // makes (x, y) into (-y, x), here (-4, 9), and adding the header's point (100, 50) gives (96,
    // 59).
    EXPECT_NEAR(second.x, 100 - 4, 1e-9);
    EXPECT_NEAR(second.y, 50 + 9, 1e-9);
    EXPECT_NEAR(first.angle, PI / 2, 1e-12);
}

TEST_F(Annotations, StringBoxesAndSymbolCharacters) {
    AnnotationParts plain;
    plain.values = text_codes(1, 1);
    plain.strings = {{2, 0, 55, "ABCD"}};  // a font the table does not know
    plain.layout = TextLayoutBlock{{{1, {1}, 0, 0}}, {}, 0, 0, true};
    AnnotationParts one;
    one.values = text_codes(1, 1);
    // Four "@" in one of the fonts 1 to 3 are not shown as they are: this string comes out as the
    // single character "d" in font 1003, in a box 1.5 wide.
    one.strings = {{2, 0.5, 1, "@@@@"}};
    one.layout = TextLayoutBlock{{{1, {1}, 0, 0}}, {}, 0, 0, true};
    AnnotationParts three = one;
    // The copy keeps the codes of the single note; the strings and the layout are replaced, so
    // that three such strings stand on one line as runs 1, 2 and 3.
    three.strings = {{2, 0, 1, "@@@@"}, {2, 0.5, 2, "@@@@"}, {2, 0, 3, "@@@@"}};
    three.layout = TextLayoutBlock{{{1, {1, 2, 3}, 0, 0}}, {}, 0, 0, true};
    const Handle handles[] = {a.note(1, plain), a.note(1, one), a.note(1, three)};
    ASSERT_TRUE(open());

    EntityRef ref = decode(handles[0]);
    ASSERT_EQ(ref.kind, 866);
    TextSeen t = text_at(static_cast<const CompositeText *>(ref.member), 0);
    EXPECT_NEAR(t.height, 7, 1e-6);
    // Four characters have three gaps between them: 4 x 5.13334 + 3 x 1.3999828 is about 24.7333.
    // The looser tolerance suits constants given to a few decimals.
    EXPECT_NEAR(t.width, 3 * 1.3999828 + 4 * 5.13334, 1e-5);
    EXPECT_EQ(t.font, "55");

    ref = decode(handles[1]);
    ASSERT_EQ(ref.kind, 866);
    t = text_at(static_cast<const CompositeText *>(ref.member), 0);
    EXPECT_EQ(t.text, "d");
    EXPECT_EQ(t.font, "1003");
    EXPECT_DOUBLE_EQ(t.height, 2);
    EXPECT_DOUBLE_EQ(t.width, 1.5);

    ref = decode(handles[2]);
    ASSERT_EQ(ref.kind, 866);
    // The same string that gave "d" on its own gives "d " beside others, so the trailing space
    // depends on its neighbours and is part of what is checked.
    EXPECT_EQ(texts_of(static_cast<const CompositeText *>(ref.member)), (std::vector<std::string>{"d ", "k| ", "c "}));
    // The box counts the characters written, the space included: "k| " has three of them at 1.5
    // each, 4.5 in all.
    EXPECT_DOUBLE_EQ(text_at(static_cast<const CompositeText *>(ref.member), 1).width, 3 * 1.5);
}

// A linear dimension from (0, 0) to (10, 0) of the given measure and extension lines.
AnnotationParts linear(const MeasureBlock &measure, std::vector<ExtensionPiece> extensions = {}, int f1 = 1) {
    AnnotationParts p;
    // These values become block 161. Their height of 2 gives dimension texts 3.5 x 2 = 7 high
    // wherever block 164 supplies no height of its own.
    p.values = text_codes(1, 1, 2);
    p.measure = measure;
    LineBlock l;
    // With 1 the first arrow belongs to the block's first end, with 0 the ends are exchanged and
    // it is expected at x = 10 instead of 0.
    l.f1 = f1;
    l.extensions = std::move(extensions);
    l.segments = 1;
    p.line = l;
    // Empty but present on purpose: a dimension of the first layout is refused when block 166 is
    // absent, which the damaged-block test brings about by resetting this field.
    p.layout = TextLayoutBlock{};
    return p;
}

// The first content of a callout is the styled occurrence that carries its note. The checks are
// EXPECT and not ASSERT because the ASSERT macros can be used only in functions that return void.
const CompositeText *note_of(const DraughtingCallout *d) {
    EXPECT_EQ(d->contents[0]->kind, 844);
    const auto *occurrence = static_cast<const StyledItem *>(d->contents[0]->member);
    EXPECT_EQ(occurrence->item->kind, 866);
    return static_cast<const CompositeText *>(occurrence->item->member);
}

TEST_F(Annotations, LinearDimensionTexts) {
    // The value is rounded to its step of 0.1, giving "25.4". The tolerances do not follow that
    // step: 0.05 and -0.05 are written in full and with their sign.
    MeasureBlock tolerant{25.4, 0.1, {}, {0.05, -0.05}};
    // A value record has its own step and a code. Code 1 puts the rounded number between stars, so
    // 3.14159 to 0.01 reads "*3.14*"; the record with code 6 adds no text to a linear dimension.
    MeasureBlock records{3, 1, {{3.14159, 0.01, 1}, {7, 1, 6}}, {}};
    const Handle handles[] = {
        a.dimension(1, 1, 0, linear(tolerant)),
        a.dimension(1, 1, 0, linear(records)),
        a.dimension(1, 4, 4, linear(tolerant)),
        a.dimension(1, 2, 0, linear(tolerant)),
    };
    m.element(handles[3]).blocks.pop_back();  // the second layout has no block 166
    ASSERT_TRUE(open());
    const std::vector<std::string> expected[] = {
        {"25.4", "+0.05", "-0.05"}, {"3", "*3.14*"}, {"25.4", "+0.05", "-0.05"}, {"25.4", "+0.05", "-0.05"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EntityRef ref = decode(handles[i]);
        ASSERT_EQ(ref.kind, 855) << "case " << i;
        const CompositeText *note = note_of(static_cast<const DraughtingCallout *>(ref.member));
        EXPECT_EQ(texts_of(note), expected[i]) << "case " << i;
    }
    // The value text: 3.5 h high, n x RAPPORT_HL_TEXT x height + (n - 1) x 0.6999875 h wide.
    const CompositeText *note = note_of(static_cast<const DraughtingCallout *>(decoded[0].member));
    // decoded was filled in the order of the loop above, so its first entry is the 25.4 dimension
    // and text 0 is its value.
    const TextSeen value = text_at(note, 0);
    EXPECT_NEAR(value.height, 7, 1e-9);
    // The decimal point counts as a character: "25.4" has four, each 7 x the ratio wide, and three
    // gaps of 0.6999875 x 2 between them.
    EXPECT_NEAR(value.width, 4 * run.settings().RAPPORT_HL_TEXT * 7 + 3 * 0.6999875 * 2, 1e-6);
    EXPECT_EQ(value.font, "1");
    EXPECT_NEAR(value.angle, 0, 1e-12);
}

TEST_F(Annotations, LinearDimensionArrowsAndWitnessLines) {
    const MeasureBlock measure{10, 1, {}, {}};
    // The first number of a piece names the end it belongs to, 1 or 2, followed by its two points.
    // The piece numbered 7 belongs to neither and must not bring a further line: five contents are
    // expected, not six.
    const std::vector<ExtensionPiece> both = {{1, 0, -5, 0, -1}, {2, 10, -5, 10, -1}, {7, 0, 0, 0, 0}};
    // Two pieces of the same end are joined into one witness line, so this list adds one content
    // and not two.
    const std::vector<ExtensionPiece> first = {{1, 0, -5, 0, -1}, {1, 0, -1, 0, -0.5}};
    const struct {
        const char *what;
        Handle h;
        // One note and two arrows make 3; each end that has extension pieces adds a witness line,
        // which gives 4 or 5.
        int contents;
        double first_arrow_x;
    } cases[] = {
        {"no extension lines", a.dimension(1, 1, 0, linear(measure)), 3, 0},
        {"both ends", a.dimension(1, 1, 0, linear(measure, both)), 5, 0},
        {"one end of two pieces", a.dimension(1, 1, 0, linear(measure, first)), 4, 0},
        {"ends exchanged", a.dimension(1, 1, 0, linear(measure, first, 0)), 4, 10},
    };
    ASSERT_TRUE(open());
    for (const auto &k : cases) {
        EntityRef ref = decode(k.h);
        ASSERT_EQ(ref.kind, 855) << k.what;
        const auto *dim = static_cast<const DraughtingCallout *>(ref.member);
        ASSERT_EQ(dim->contents_count, k.contents) << k.what;
        // In a linear dimension the arrows come right after the note, at contents 1 and 2, and the
        // witness lines follow from 3. An angular dimension has them the other way round.
        for (int i = 1; i <= 2; ++i) {
            ASSERT_EQ(dim->contents[i]->kind, 816) << k.what;
            const auto *t = static_cast<const TerminatorSymbol *>(dim->contents[i]->member);
            const auto *symbol = static_cast<const DefinedSymbol *>(t->item->member);
            EXPECT_NEAR(symbol->target->x_scale, 1.55291, 1e-12) << k.what;
            EXPECT_NEAR(symbol->target->y_scale, 2.89778, 1e-12) << k.what;
            const auto *at = static_cast<const Axis2Placement2d *>(symbol->target->placement->member);
            EXPECT_NEAR(at->location->coordinates[0], i == 1 ? k.first_arrow_x : 10 - k.first_arrow_x, 1e-12)
                << k.what;
            // The arrow's leader runs to the middle of the dimension line.
            const auto *styled = static_cast<const StyledItem *>(t->annotated_curve->member);
            const auto *line = static_cast<const Polyline *>(styled->item->member);
            ASSERT_EQ(line->point_count, 4) << k.what;
            EXPECT_NEAR(line->points[1]->coordinates[0], 5, 1e-12) << k.what;
        }
        // Does not run at all for the case without extension lines, whose three contents end with
        // the second arrow.
        for (int i = 3; i < dim->contents_count; ++i) {
            ASSERT_EQ(dim->contents[i]->kind, 813) << k.what;
            const auto *witness = static_cast<const StyledItem *>(dim->contents[i]->member);
            EXPECT_EQ(witness->header.form, 40) << k.what;
            const auto *line = static_cast<const Polyline *>(witness->item->member);
            // Its pieces' points, then the end of the dimension line.
            if (k.contents == 4) {
                // Two pieces of two points each, then the end of the dimension line: 2 x 2 + 1 =
                // 5.
                ASSERT_EQ(line->point_count, 5) << k.what;
                // The pieces stay with the end they were drawn at, exchanged or not.
                EXPECT_NEAR(line->points[4]->coordinates[0], 0, 1e-12) << k.what;
                // Point 3 is the far end of the second piece, (0, -0.5), so the pieces are strung
                // together in the order of the block.
                EXPECT_NEAR(line->points[3]->coordinates[1], -0.5, 1e-6) << k.what;
            } else {
                // With both ends present each witness line has a single piece: its two points and
                // the end of the dimension line.
                ASSERT_EQ(line->point_count, 3) << k.what;
            }
        }
    }
}

// A dimension from (x1, y1) to (x2, y2) whose block 163 gives an arc centre when `centre` is set.
AnnotationParts round(const MeasureBlock &measure, double x1, double y1, double x2, double y2,
                      std::optional<std::pair<double, double>> centre = std::nullopt) {
    // Starts from linear(), so the values and the empty layout are the same and only block 163
    // differs. Without a centre the block says nothing of an arc: radius and diameter dimensions
    // accept that, an angular one is refused.
    AnnotationParts p = linear(measure);
    p.line->x1 = x1;
    p.line->y1 = y1;
    p.line->x2 = x2;
    p.line->y2 = y2;
    p.line->centre = centre;
    return p;
}

const double *point_of(const CartesianPoint *p) { return p->coordinates; }

// The arc of an arrow's leader: its circle's centre and radius, its trims and its sense.
struct ArcSeen {
    double cx, cy, radius, from_x, from_y, to_x, to_y;
    // Tells whether the arc runs from trim 1 to trim 2 in the circle's own direction (1) or
    // against it (0). The same two trims describe two different arcs, so the points alone would
    // not settle which one is drawn.
    int sense;
};

// Goes from the terminator to the curve it annotates, then through the trimmed curve to its basis
// circle. Each trim is read from its first entry as a point, not as a parameter.
ArcSeen arc_of(const SelectEntity *arrow) {
    const auto *t = static_cast<const TerminatorSymbol *>(arrow->member);
    const auto *styled = static_cast<const StyledItem *>(t->annotated_curve->member);
    EXPECT_EQ(styled->item->kind, 130);
    const auto *arc = static_cast<const TrimmedCurve *>(styled->item->member);
    const auto *circle = static_cast<const Circle *>(arc->basis_curve->member);
    const auto *at = static_cast<const Axis2Placement2d *>(circle->position->member);
    return ArcSeen{at->location->coordinates[0], at->location->coordinates[1], circle->radius,
                   point_of(arc->trim_1[0].point)[0], point_of(arc->trim_1[0].point)[1],
                   point_of(arc->trim_2[0].point)[0], point_of(arc->trim_2[0].point)[1], arc->sense_agreement};
}

MeasureBlock angular_measure() {
    // The angle is held in radians while texts show degrees, so a step of 1 means one degree. The
    // value record and the tolerance make sure that another text follows the value, which the
    // spacing test measures.
    MeasureBlock m{PI / 4, 1, {{1, 1, 1}}, {0.5}};
    m.text_height = 2;
    return m;
}

TEST_F(Annotations, AngularDimensionOnItsArc) {
    MeasureBlock quarter{PI / 2, 1, {}, {0.5}};
    quarter.text_height = 2;
    quarter.font = PLAIN_FONT;
    // The text stands on the arc at pi/4: 10 x cos(pi/4) is about 7.071 for both coordinates. The
    // radius is 10 although one end lies only 5 away.
    const double r = 10 / std::sqrt(2.0);
    const struct {
        const char *what;
        Handle h;
        // The text runs along the tangent of the arc. At pi/4 and at 5 pi/4 that is 3 pi/4 or 7
        // pi/4, and the second of these reads from left to right, so both cases expect it.
        double text_x, text_y, angle;
    } cases[] = {
        // Ends at 0 and pi/2 about the origin, radius 10 (the farther end): the text at pi/4.
        {"second end the larger direction", a.dimension(1, 3, 0, round(quarter, 10, 0, 0, 5, {{0, 0}})), r, r,
         7 * PI / 4},
        // The second end's direction the smaller: the text across, at 5 pi/4, turned to read.
        {"second end the smaller direction", a.dimension(1, 3, 0, round(quarter, 0, 5, 10, 0, {{0, 0}})), -r, -r,
         7 * PI / 4},
    };
    ASSERT_TRUE(open());
    for (const auto &k : cases) {
        EntityRef ref = decode(k.h);
        ASSERT_EQ(ref.kind, 852) << k.what;
        const auto *dim = static_cast<const DraughtingCallout *>(ref.member);
        ASSERT_EQ(dim->contents_count, 5) << k.what;
        // The note, the two extension lines, then the two arrows. The checks below index the
        // contents by this order: 2 is the second extension line, 3 and 4 are the arrows.
        const int kinds[] = {844, 813, 813, 816, 816};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(dim->contents[i]->kind, kinds[i]) << k.what << " content " << i;
        ASSERT_NE(dim->centre, nullptr);
        EXPECT_EQ(dim->centre->coordinates[0], 0) << k.what;
        // The value in degrees, then its tolerance; the row centred on the arc.
        const CompositeText *note = note_of(dim);
        EXPECT_EQ(texts_of(note), (std::vector<std::string>{"90", "+0.5"})) << k.what;
        const TextSeen value = text_at(note, 0);
        const double ratio = run.settings().RAPPORT_HL_TEXT;
        EXPECT_NEAR(value.height, 2, 1e-9) << k.what;  // r1 of the font x block 164's height
        // "90" has two characters and therefore one gap. The character height is 2 here, while the
        // gap keeps its factor of 2 from block 161.
        EXPECT_NEAR(value.width, 2 * ratio * 2 + 0.6999875 * 2, 1e-6) << k.what;
        EXPECT_NEAR(value.angle, k.angle, 1e-9) << k.what;
        const TextSeen tolerance = text_at(note, 1);
        const double along = std::hypot(tolerance.x - value.x, tolerance.y - value.y);
        // The tolerance starts one character gap after the value's box. The distance is taken with
        // hypot because the row is turned and neither coordinate alone shows it.
        EXPECT_NEAR(along, value.width + 0.6999875 * 2, 1e-6) << k.what;
        // Each extension line: the centre, its end, out to the arc.
        const auto *second = static_cast<const Polyline *>(static_cast<const StyledItem *>(dim->contents[2]->member)->item->member);
        ASSERT_EQ(second->point_count, 3) << k.what;
        EXPECT_EQ(static_cast<const StyledItem *>(dim->contents[2]->member)->header.form, 40);
        // In the first case the second end is only 5 from the centre, so reaching 10 proves that
        // the line was carried on to the arc.
        EXPECT_NEAR(std::hypot(second->points[2]->coordinates[0], second->points[2]->coordinates[1]), 10, 1e-6);
        // Each arrow's leader is an arc of the dimension circle from the arrow to the text,
        // drawn the short way round: counterclockwise from the first end, clockwise (its trims
        // taken the other way) from the second.
        for (int i = 3; i < 5; ++i) {
            const ArcSeen arc = arc_of(dim->contents[i]);
            EXPECT_NEAR(arc.radius, 10, 1e-9) << k.what;
            EXPECT_NEAR(arc.cx, 0, 1e-12) << k.what;
            // The arrow sits on the dimension circle and not at the end given in the block: an end
            // at (0, 5) has its arrow at distance 10.
            EXPECT_NEAR(std::hypot(arc.from_x, arc.from_y), 10, 1e-9) << k.what;
            EXPECT_NEAR(arc.to_x, k.text_x, 1e-9) << k.what;
            EXPECT_NEAR(arc.to_y, k.text_y, 1e-9) << k.what;
            // In the second case the first end is at pi/2 and the text at 5 pi/4, so the leader
            // goes 3 pi/4 counterclockwise. The second end, at 0, reaches the text by going 3 pi/4
            // clockwise, hence the opposite sense.
            EXPECT_EQ(arc.sense, i == 3 ? 1 : 0) << k.what;
        }
    }
}

TEST_F(Annotations, RadiusAndDiameterDimensions) {
    // No centre is given, so the first end (0, 0) is expected as the centre and the arrow at the
    // second, (10, 0). The string "R" is put in front of the value within one text: "R10".
    AnnotationParts radius = round(MeasureBlock{10, 1, {}, {0.1}}, 0, 0, 10, 0);
    radius.strings = {{2, 0, PLAIN_FONT, "R"}};
    // 20.04 to a step of 0.1 is 20.0, and the zero after the point is dropped: "20". Without a
    // centre in the block, the middle of the two ends, (10, 0), is expected.
    AnnotationParts diameter = round(MeasureBlock{20.04, 0.1, {}, {}}, 0, 0, 20, 0);
    // The centre given here is off the line between the ends, so finding (10, 3) shows that the
    // block's own centre wins over their middle.
    AnnotationParts scaled = round(MeasureBlock{20, 1, {}, {}}, 0, 0, 20, 0, {{10, 3}});
    scaled.values->reals.assign(14, 1.0);
    // The last of the 14 reals is the scale: with 2 here and 1 elsewhere, both factors of the
    // arrows are expected doubled.
    scaled.values->reals[13] = 2;
    scaled.values->bytes.resize(39);
    const Handle r = a.dimension(1, 4, 2, radius);
    const Handle dia = a.dimension(1, 5, 2, diameter);
    const Handle big = a.dimension(1, 5, 2, scaled);
    ASSERT_TRUE(open());

    EntityRef ref = decode(r);
    ASSERT_EQ(ref.kind, 856);
    const auto *rd = static_cast<const DraughtingCallout *>(ref.member);
    ASSERT_EQ(rd->contents_count, 2);
    EXPECT_EQ(texts_of(note_of(rd)), (std::vector<std::string>{"R10", "+0.1"}));
    ASSERT_NE(rd->centre, nullptr);
    EXPECT_EQ(rd->centre->coordinates[0], 0);
    ASSERT_EQ(rd->contents[1]->kind, 816);
    const auto *t = static_cast<const TerminatorSymbol *>(rd->contents[1]->member);
    const auto *symbol = static_cast<const DefinedSymbol *>(t->item->member);
    const auto *at = static_cast<const Axis2Placement2d *>(symbol->target->placement->member);
    EXPECT_EQ(at->location->coordinates[0], 10);  // the arrow on the circle

    const struct {
        Handle h;
        const char *value;
        double centre_x, centre_y, scale;
    } diameters[] = {{dia, "20", 10, 0, 1}, {big, "20", 10, 3, 2}};
    for (const auto &k : diameters) {
        ref = decode(k.h);
        ASSERT_EQ(ref.kind, 854) << k.value;
        const auto *dd = static_cast<const DraughtingCallout *>(ref.member);
        // A diameter has an arrow at each end of the line and so one content more than a radius.
        ASSERT_EQ(dd->contents_count, 3);
        const CompositeText *note = note_of(dd);
        // The symbol in front of the value is a text of its own, in font 1003, because the value
        // itself is in font 1.
        EXPECT_EQ(texts_of(note), (std::vector<std::string>{"n", k.value}));
        EXPECT_EQ(text_at(note, 0).font, "1003");
        EXPECT_EQ(text_at(note, 1).font, "1");
        EXPECT_EQ(dd->centre->coordinates[0], k.centre_x);
        EXPECT_EQ(dd->centre->coordinates[1], k.centre_y);
        for (int i = 1; i <= 2; ++i) {
            const auto *arrow = static_cast<const TerminatorSymbol *>(dd->contents[i]->member);
            const auto *s = static_cast<const DefinedSymbol *>(arrow->item->member);
            EXPECT_NEAR(s->target->x_scale, 1.55291 * k.scale, 1e-12);
            EXPECT_NEAR(s->target->y_scale, 2.89778 * k.scale, 1e-12);
        }
    }
}

// A symbol dimension whose block 163 holds the ends (0, 0) and (5, 5) and the point (8, 5).
AnnotationParts symbol_dimension(int flag) {
    // The second record, pi/4 with code 6, is the angle and gives "45" and "$". The first, 1.5
    // with code 1, leaves no trace in the expected texts "2", "x", "45", "$".
    AnnotationParts p = linear(MeasureBlock{2, 1, {{1.5, 1, 1}, {PI / 4, 1, 6}}, {}});
    p.line->symbol_layout = true;
    p.line->f1 = flag;
    p.line->x2 = p.line->y2 = 5;
    p.line->px = 8;
    p.line->py = 5;
    // Symbol dimensions are decoded without block 166, unlike the first linear layout, and the
    // tests expect that to succeed.
    p.layout.reset();
    return p;
}

TEST_F(Annotations, SymbolDimensionNoteAndLeader) {
    // The flag only changes the order of the ends in the block, not the leader.
    const Handle handles[] = {a.dimension(1, 6, 0, symbol_dimension(0)), a.dimension(1, 6, 0, symbol_dimension(1))};
    ASSERT_TRUE(open());
    for (Handle h : handles) {
        EntityRef ref = decode(h);
        ASSERT_EQ(ref.kind, 870);
        const auto *g = static_cast<const GeneralSymbol *>(ref.member);
        ASSERT_NE(g->note, nullptr);
        EXPECT_EQ(texts_of(g->note), (std::vector<std::string>{"2", "x", "45", "$"}));
        const char *fonts[] = {"1", "1001", "1", "1002"};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(text_at(g->note, i).font, fonts[i]) << i;
        EXPECT_NEAR(text_at(g->note, 0).y, 5, 1e-9);  // at the leader's last point
        ASSERT_EQ(g->leader_count, 1);
        ASSERT_EQ(g->leaders[0]->kind, 816);
        const auto *t = static_cast<const TerminatorSymbol *>(g->leaders[0]->member);
        const auto *symbol = static_cast<const DefinedSymbol *>(t->item->member);
        // The arrow keeps factors of 1 here, not the 1.55291 and 2.89778 of the other dimensions.
        EXPECT_EQ(symbol->target->x_scale, 1.0);
        EXPECT_EQ(symbol->target->y_scale, 1.0);
        const auto *line = static_cast<const Polyline *>(static_cast<const StyledItem *>(t->annotated_curve->member)->item->member);
        ASSERT_EQ(line->point_count, 3);
        const double expected[3][2] = {{0, 0}, {5, 5}, {8, 5}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(line->points[i]->coordinates[0], expected[i][0]) << h << " point " << i;
            EXPECT_EQ(line->points[i]->coordinates[1], expected[i][1]) << h << " point " << i;
        }
    }
}

// A label of kind `kind` at (5, 6) turned by `angle`: the two lines "AB" above "C" and one
// leader of end symbol 3 and size 2 from (0, 0) through (3, 4) to (5, 6).
AnnotationParts label_of(int kind, double angle, int after) {
    AnnotationParts p = two_lines(1, "AB", "C");
    p.first = kind;
    // The last code decides what happens to a label that would read upside down: 0 leaves it so, 1
    // turns it to read.
    p.values = label_codes(1, 1, after);
    p.header = HeaderBlock{2, angle, 5, 6};
    // The leader ends at (5, 6), the same point as the header's, so it meets the label at its
    // reference point. Its size of 2 doubles the arrow's factors.
    p.leaders = std::vector<LabelLeader>{{3, 2, {{0, 0}, {3, 4}, {5, 6}}}};
    return p;
}

TEST_F(Annotations, LabelsNoteAndLeaders) {
    const struct {
        const char *what;
        Handle h;
        double x, y, angle;  // where the first run starts, its angle
    } cases[] = {
        {"kind 11", a.note(1, label_of(11, 0, 0)), 5, 6, 0},
        {"kind 14", a.note(1, label_of(14, 0, 0)), 5, 6, 0},
        {"kind 15", a.note(1, label_of(15, 0, 0)), 5, 6, 0},
        {"upside down, kept", a.note(1, label_of(13, PI, 0)), 5, 6, PI},
        // Block 4 wide and 7 high, from -5 to 2: turned about its centre (2, -1.5), so that
        // the first line starts at (5, 6) - (4, -3) and the block keeps its box.
        {"upside down, turned to read", a.note(1, label_of(12, PI, 1)), 1, 9, 0},
    };
    ASSERT_TRUE(open());
    // Set by hand because these tests decode elements directly and do not go through the views of
    // a drawing.
    decoding_context()->view_angle = 0;
    for (const auto &k : cases) {
        EntityRef ref = decode(k.h);
        ASSERT_EQ(ref.kind, 870) << k.what;
        const auto *g = static_cast<const GeneralSymbol *>(ref.member);
        ASSERT_NE(g->note, nullptr);
        EXPECT_EQ(texts_of(g->note), (std::vector<std::string>{"AB", "C"})) << k.what;
        const TextSeen first = text_at(g->note, 0), second = text_at(g->note, 1);
        EXPECT_NEAR(first.x, k.x, 1e-9) << k.what;
        // For the turned label: the block's centre (2, -1.5) falls at (5 - 2, 6 + 1.5) = (3, 7.5)
        // when turned by pi. Put upright about that point, the first line starts at (3 - 2, 7.5 +
        // 1.5) = (1, 9).
        EXPECT_NEAR(first.y, k.y, 1e-9) << k.what;
        EXPECT_NEAR(first.angle, k.angle, 1e-9) << k.what;
        // The second line 5 below the first, along the block's own frame.
        EXPECT_NEAR(std::hypot(second.x - first.x, second.y - first.y), 5, 1e-9) << k.what;
        ASSERT_EQ(g->leader_count, 1) << k.what;
        const auto *t = static_cast<const TerminatorSymbol *>(g->leaders[0]->member);
        // The leader's symbol carries the entity number of the label it belongs to.
        EXPECT_EQ(t->header.entity_number, g->header.entity_number);
        const auto *symbol = static_cast<const DefinedSymbol *>(t->item->member);
        EXPECT_NEAR(symbol->target->x_scale, 2 * 1.55291, 1e-12);
        EXPECT_NEAR(symbol->target->y_scale, 2 * 2.89778, 1e-12);
        const auto *line = static_cast<const Polyline *>(static_cast<const StyledItem *>(t->annotated_curve->member)->item->member);
        ASSERT_EQ(line->point_count, 3);
        EXPECT_EQ(line->points[1]->coordinates[0], 3);
        EXPECT_EQ(line->points[2]->coordinates[1], 6);
    }
}

TEST_F(Annotations, KindsNotDecodedAndDamagedBlocks) {
    const MeasureBlock measure{10, 1, {}, {}};
    AnnotationParts no_values = linear(measure);
    no_values.values.reset();
    AnnotationParts no_layout = linear(measure);
    no_layout.layout.reset();
    AnnotationParts label;
    label.first = 11;
    // Built as a bare element and not through the builder's dimension(), so that its encoded
    // blocks can be cut or overwritten before it is added.
    Element cut_line = annotation98_element(2, 1, linear(measure), Reals::ieee);
    for (Block &b : cut_line.blocks)
        if (b.code == 163) b.data.resize(30);
    cut_line.blocks[0].data = Data().r32(0).byte(1).byte(0);
    Element huge_strings = annotation98_element(1, 1, two_lines(1, "A", "B"), Reals::ieee);
    // One byte changed makes the string count far larger than the block's data, so the decoder has
    // to compare the count with the block before reading strings.
    for (Block &b : huge_strings.blocks)
        if (b.code == 165) b.data[2] = 0x7F;
    Element huge_leaders = annotation98_element(1, 1, label_of(11, 0, 0), Reals::ieee);
    for (Block &b : huge_leaders.blocks)
        if (b.code == 163) b.data[0] = 0x7F;
    AnnotationParts pointless = label_of(11, 0, 0);
    // The first leader is sound and the second has no points. The whole label is refused, not just
    // the leader.
    pointless.leaders->push_back(LabelLeader{1, 1, {}});
    const struct {
        const char *what;
        Handle h;
    } cases[] = {
        {"leader count beyond block 163", m.add(huge_leaders)},
        {"a leader without points", a.note(1, pointless)},
        {"dimension a = 4, b = 3", a.dimension(1, 4, 3, linear(measure))},
        {"angular dimension without its arc centre", a.dimension(1, 3, 0, linear(measure))},
        {"label without its leaders block", a.note(1, label)},
        {"annotation kind 7", a.note(1, [] { AnnotationParts p; p.first = 7; return p; }())},
        {"first layout without block 166", a.dimension(1, 1, 0, no_layout)},
        {"without block 161", a.dimension(1, 1, 0, no_values)},
        {"block 163 cut", m.add(cut_line)},
        {"string count beyond block 165", m.add(huge_strings)},
    };
    ASSERT_TRUE(open());
    // Taken after open(), so that whatever the opening itself holds is not counted against the
    // decoders.
    const std::size_t before = units_in_use();
    for (const auto &k : cases) {
        EXPECT_EQ(decode(k.h).kind, -1) << k.what;
        // decode() keeps nothing when the kind is -1, so the count must be back at once, case by
        // case, and not only at teardown.
        EXPECT_EQ(units_in_use(), before) << k.what;
    }
}

TEST_F(Annotations, OrdinateSetHoldsItsDimensions) {
    // The set is built from its end: the first dimension lists the others, so their handles have
    // to exist before it does.
    const Handle second = a.ordinate(linear(MeasureBlock{20, 1, {}, {}}));
    AnnotationParts broken = linear(MeasureBlock{30, 1, {}, {}});
    broken.layout.reset();
    const Handle bad = a.ordinate(broken);
    Element other;
    other.type = 29;
    // An element that is no ordinate dimension is passed over without being counted as
    // untranslated; the counter below rises by one only, for the dimension without its layout.
    const Handle unrelated = m.add_loose(other);
    const Handle first = a.ordinate(linear(MeasureBlock{10, 1, {}, {}}), {second, unrelated, bad});
    const Handle set = a.ordinate_set(1, first, 5, 6, PI / 2, 2);
    ASSERT_TRUE(open());
    decoding_context()->view_angle = 0;
    const int untranslated = translation_untranslated();
    EntityRef ref = decode(set);
    ASSERT_EQ(ref.kind, 261);
    const auto *replica = static_cast<const GeometricSetReplica *>(ref.member);
    const Group *g = replica->parent;
    EXPECT_EQ(g->kind, 262);
    EXPECT_EQ(g->definition_flag, 1);
    // The first dimension and the second, in the order of the list. The ones left out leave no
    // gap, so the elements can be read as 0 and 1.
    ASSERT_EQ(g->element_count, 2);
    EXPECT_EQ(texts_of(note_of(static_cast<const DraughtingCallout *>(g->elements[0]->member))),
              std::vector<std::string>{"10"});
    EXPECT_EQ(texts_of(note_of(static_cast<const DraughtingCallout *>(g->elements[1]->member))),
              std::vector<std::string>{"20"});
    EXPECT_EQ(translation_untranslated(), untranslated + 1);  // the one without block 166
    const auto *op = static_cast<const CartesianTransformationOperator2d *>(replica->transformation->member);
    // The first axis is (cos, sin) of the set's angle: pi/2 gives (0, 1). Position and scale go to
    // the operator too, while the dimensions keep their own coordinates in the parent group.
    EXPECT_NEAR(op->axis1->ratios[0], 0, 1e-12);
    EXPECT_NEAR(op->axis1->ratios[1], 1, 1e-12);
    EXPECT_EQ(op->local_origin->coordinates[0], 5);
    EXPECT_EQ(op->scale, 2);
}

TEST_F(Annotations, ExhaustedPoolLeavesNothingBehind) {
    const MeasureBlock measure{25.4, 0.1, {{1, 1, 1}}, {0.05}};
    // One element for each way of building: note, linear dimension, ordinate set, angular, radius,
    // diameter, symbol dimension and label. They differ in what is already allocated when a
    // failure strikes.
    const Handle handles[] = {
        a.note(1, two_lines(2, "AB", "C")),
        a.dimension(1, 1, 0, linear(measure, {{1, 0, -5, 0, -1}, {2, 10, -5, 10, -1}})),
        a.ordinate_set(1, a.ordinate(linear(measure)), 0, 0, 0, 1),
        a.dimension(1, 3, 0, round(angular_measure(), 10, 0, 0, 10, {{0, 0}})),
        a.dimension(1, 4, 2, round(measure, 0, 0, 10, 0)),
        a.dimension(1, 5, 2, round(measure, 0, 0, 10, 0)),
        a.dimension(1, 6, 0, symbol_dimension(1)),
        a.note(1, label_of(11, PI, 1)),
    };
    ASSERT_TRUE(open());
    ASSERT_NE(open_error_log("errors.log"), nullptr);
    const std::size_t before = units_in_use();
    for (Handle h : handles) {
        int failures = 0;
        // Lets one more allocation succeed each time, so that the failure moves through the whole
        // decoding, until n is large enough for it to finish. 600 only bounds the search.
        for (int n = 0; n < 600; ++n) {
            geometry_fail_allocation_after(n);
            EntityRef ref{0, {}, nullptr};
            decode_element(run.number(h), &ref);
            // Switched off before anything is looked at or released, so the injected failure
            // reaches the decoding alone.
            geometry_fail_allocation_after(-1);
            if (ref.kind != -1) {
                // An ordinate set can survive the loss of its dimension and come out with an empty
                // group. That is neither a failure nor the end: it is released, and the search
                // goes on until the group has its one element.
                const bool whole = ref.kind != 261 ||
                                   static_cast<const GeometricSetReplica *>(ref.member)->parent->element_count == 1;
                release_decoded(ref);
                if (whole) break;
                continue;
            }
            EXPECT_EQ(units_in_use(), before) << "handle " << h << ", failing allocation " << n;
            ++failures;
        }
        // Shows that the failures really struck inside the decoding; without it, an injection that
        // did nothing would let the test pass.
        EXPECT_GT(failures, 3) << "handle " << h;
        // Also holds after the complete result was released, so the normal release gives back as
        // many units as decoding took.
        EXPECT_EQ(units_in_use(), before) << "handle " << h;
    }
    close_error_log();
    // However many half-built entities were given back, the log must hold no complaint about a
    // release.
    EXPECT_EQ(test_env::read_file("errors.log").find("liberation"), std::string::npos);
}

TEST(AnnotationsDrawing, NotesAndDimensionsGoThroughTheWriterAndTheRelease) {
    TranslateRun run;
    Model m = drafting_model();
    DraftingBuilder d(m);
    AnnotationsBuilder a(m);
    d.drawing(ViewFrame{}, 1);
    a.note(1, two_lines(1, "AB", "C"));
    a.dimension(1, 1, 0, linear(MeasureBlock{10, 1, {}, {0.1}}, {{1, 0, -5, 0, -1}}));
    a.ordinate_set(1, a.ordinate(linear(MeasureBlock{10, 1, {}, {}})), 0, 0, 0, 1);
    ASSERT_TRUE(run.open(m));
    run.settings().ANNOTATION = 0;
    run.settings().COTATION = 0;
    run.settings().ORDINATE = 0;
    ASSERT_NE(open_error_log("errors.log"), nullptr);
    // Starts at -1 so that a 0 afterwards can only come from the translation.
    int result = -1;
    run.translate(&result);
    close_error_log();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(translation_untranslated(), 0);
    EXPECT_EQ(test_env::read_file("errors.log"), "");
}

TEST(AnnotationsDrawing, AngularRadiusAndDiameterDimensionsWritten) {
    TranslateRun run;
    Model m = drafting_model();
    DraftingBuilder d(m);
    AnnotationsBuilder a(m);
    d.drawing(ViewFrame{}, 1);
    const MeasureBlock measure{10, 1, {}, {0.1}};
    a.dimension(1, 3, 0, round(angular_measure(), 10, 0, 0, 10, {{0, 0}}));
    a.dimension(1, 4, 2, round(measure, 0, 0, 10, 0));
    a.dimension(1, 5, 2, round(measure, 0, 0, 10, 0));
    // The same diameter a second time: two equal dimensions must give two entities in the file,
    // not one.
    a.dimension(1, 5, 2, round(measure, 0, 0, 10, 0));
    ASSERT_TRUE(run.open(m));
    run.settings().COTATION = 0;
    ASSERT_NE(open_error_log("errors.log"), nullptr);
    int result = -1;
    iges_checker::Result r = run.translate(&result);
    close_error_log();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(translation_untranslated(), 0);
    EXPECT_EQ(r.file.of_type(202).size(), 1u);  // angular
    EXPECT_EQ(r.file.of_type(222).size(), 1u);  // radius
    EXPECT_EQ(r.file.of_type(206).size(), 2u);  // diameter
    EXPECT_EQ(test_env::read_file("errors.log"), "");
}

// ---- what the drawing shows: values, characters, boxes and sizes ----

TEST_F(Annotations, ValueTextsRoundDecimalTiesAndNeverReadMinusZero) {
    // 0.15 is held in binary slightly below the tie, so plain rounding of the quotient 0.15 / 0.1
    // would give "0.1"; the texts must follow the decimal value and round away from zero. 2.25 is
    // exact, and rounding to even would give "2.2" instead of "2.3". The sign is dropped once a
    // number has become 0, and a step of 0 gives "0" whatever the value.
    const struct {
        const char *what;
        MeasureBlock measure;
        std::vector<std::string> texts;
    } cases[] = {
        {"0.15 to 0.1", MeasureBlock{0.15, 0.1, {}, {}}, {"0.2"}},
        {"0.45 to 0.1", MeasureBlock{0.45, 0.1, {}, {}}, {"0.5"}},
        {"1.05 to 0.1", MeasureBlock{1.05, 0.1, {}, {}}, {"1.1"}},
        {"2.25 to 0.1", MeasureBlock{2.25, 0.1, {}, {}}, {"2.3"}},
        {"negative zero value and tolerances", MeasureBlock{-0.0, 0.1, {}, {-0.0, 0.0}}, {"0", "+0", "+0"}},
        {"a small negative rounds to 0", MeasureBlock{-0.04, 0.1, {}, {-0.05}}, {"0", "-0.05"}},
        {"step 0", MeasureBlock{-7, 0, {}, {}}, {"0"}},
        {"value record rounding to 0", MeasureBlock{3, 1, {{-0.001, 0.01, 1}}, {}}, {"3", "*0*"}},
    };
    std::vector<Handle> handles;
    for (const auto &k : cases) handles.push_back(a.dimension(1, 1, 0, linear(k.measure)));
    // Here the value is joined to a prefix, so a sign that slipped through would show in the
    // middle of the text as "R-0".
    AnnotationParts radius = round(MeasureBlock{-0.0, 1, {}, {}}, 0, 0, 10, 0);
    radius.strings = {{2, 0, PLAIN_FONT, "R"}};
    const Handle r = a.dimension(1, 4, 2, radius);
    ASSERT_TRUE(open());
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EntityRef ref = decode(handles[i]);
        ASSERT_EQ(ref.kind, 855) << cases[i].what;
        EXPECT_EQ(texts_of(note_of(static_cast<const DraughtingCallout *>(ref.member))), cases[i].texts)
            << cases[i].what;
    }
    EntityRef ref = decode(r);
    ASSERT_EQ(ref.kind, 856);
    EXPECT_EQ(texts_of(note_of(static_cast<const DraughtingCallout *>(ref.member))), std::vector<std::string>{"R0"});
}

TEST_F(Annotations, SymbolCharactersSplitOrReplacedByTextExplode) {
    // "AB", the degree code, "C" in a font of boxes 2 per character; a backslash and the
    // diameter code in font 3. The same note and label under TEXT_EXPLODE 0 and 1.
    AnnotationParts note;
    note.values = text_codes(1, 1);
    // The literal is cut in two after \xD5 because C is a hexadecimal digit: written together, the
    // escape would swallow it.
    note.strings = {{2, 0, PLAIN_FONT, "AB\xD5" "C"}, {2, 0, 3, "\\\xF5"}};
    note.layout = TextLayoutBlock{{{1, {1}, 0, -5}, {2, {2}, 0, 0}}, {}, 0, 0, true};
    // Copied from the note, so both share strings and layout and one table of expected texts can
    // serve for the two ways of decoding.
    AnnotationParts label = note;
    label.first = 11;
    label.values = label_codes(1, 1, 0);
    label.leaders = std::vector<LabelLeader>{{1, 1, {{0, 0}, {3, 4}}}};
    const Handle handles[] = {a.note(1, note), a.note(1, label)};
    ASSERT_TRUE(open());
    decoding_context()->view_angle = 0;
    const struct {
        int explode;
        // With TEXT_EXPLODE 0 each string stays one run, and a string holding the degree code
        // moves to font 1002 as a whole. With 1 it is cut around the symbol: "AB" is 4 wide from
        // 0, "$" stands at 4 and "C" at 6, each keeping its own font.
        std::vector<std::string> texts, fonts;
        // A width of 0 marks a run whose size and position are not checked.
        std::vector<double> widths, xs;
    } modes[] = {
        {0, {"AB$C", "\xE7n"}, {"1002", "3"}, {8, 0}, {0, 0}},
        {1, {"AB", "$", "C", "\xE7", "n"}, {"77", "1002", "77", "3", "1001"}, {4, 2, 2, 0, 0}, {0, 4, 6, 0, 0}},
    };
    for (const auto &mode : modes) {
        // Changed between two decodings of the same open model: the setting is applied at decoding
        // time, so the model need not be opened again.
        run.settings().TEXT_EXPLODE = mode.explode;
        for (Handle h : handles) {
            EntityRef ref = decode(h);
            ASSERT_NE(ref.kind, -1) << "explode " << mode.explode;
            // A label keeps its composite text in its note, whereas a note is the composite text
            // itself.
            const CompositeText *text = ref.kind == 870 ? static_cast<const GeneralSymbol *>(ref.member)->note
                                                        : static_cast<const CompositeText *>(ref.member);
            ASSERT_EQ(text->count, static_cast<int>(mode.texts.size())) << "explode " << mode.explode;
            for (int i = 0; i < text->count; ++i) {
                const TextSeen t = text_at(text, i);
                const std::size_t k = static_cast<std::size_t>(i);
                EXPECT_EQ(t.text, mode.texts[k]) << "explode " << mode.explode << " text " << i;
                EXPECT_EQ(t.font, mode.fonts[k]) << "explode " << mode.explode << " text " << i;
                if (mode.widths[k] > 0) {
                    EXPECT_NEAR(t.width, mode.widths[k], 1e-6) << "explode " << mode.explode << " text " << i;
                    EXPECT_NEAR(t.x, mode.xs[k], 1e-6) << "explode " << mode.explode << " text " << i;
                }
                for (char c : t.text)
                    EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80 || static_cast<unsigned char>(c) == 0xE7)
                        << "a raw code reached the text, explode " << mode.explode;
            }
        }
    }
}

// The box of a composite text's runs in the view: lower left and upper right corners.
struct Box {
    double x0, y0, x1, y1;
};
Box box_of(const CompositeText *c) {
    // Starts inside out, so that the first corner replaces all four limits.
    Box b{1e300, 1e300, -1e300, -1e300};
    for (int i = 0; i < c->count; ++i) {
        const TextSeen t = text_at(c, i);
        const double cs = std::cos(t.angle), sn = std::sin(t.angle);
        // All four corners are turned, since at an angle such as pi the run's starting point is no
        // longer the lower left one.
        for (double u : {0.0, t.width})
            for (double v : {0.0, t.height}) {
                const double x = t.x + cs * u - sn * v, y = t.y + sn * u + cs * v;
                b = Box{std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
            }
    }
    return b;
}

TEST_F(Annotations, LabelTurnedToReadKeepsTheBoxTheDrawingShows) {
    // At angle 0 the block sits from its reference point (5, 6) to the upper right; at pi
    // the drawing shows it turned about that point, read upside down (code 0) or turned to
    // read (code 1): both fill the same box.
    const Handle flat = a.note(1, label_of(12, 0, 1));
    const Handle upside_down = a.note(1, label_of(13, PI, 0));
    const Handle turned = a.note(1, label_of(12, PI, 1));
    ASSERT_TRUE(open());
    decoding_context()->view_angle = 0;
    auto box = [&](Handle h) {
        EntityRef ref = decode(h);
        EXPECT_EQ(ref.kind, 870);
        // An empty box is returned on failure, so that the cast is not reached and the comparisons
        // below report the rest.
        return ref.kind == 870 ? box_of(static_cast<const GeneralSymbol *>(ref.member)->note) : Box{};
    };
    const Box b0 = box(flat), shown = box(upside_down), read = box(turned);
    // "AB" is 2 x 2 = 4 wide, so x goes from 5 to 9. The first line fills y 6 to 8 and the second,
    // 5 lower, 1 to 3: together 1 to 8.
    EXPECT_NEAR(b0.x0, 5, 1e-9);
    EXPECT_NEAR(b0.x1, 9, 1e-9);
    EXPECT_NEAR(b0.y0, 1, 1e-9);
    EXPECT_NEAR(b0.y1, 8, 1e-9);
    // A half turn about (5, 6) takes x to 10 - x and y to 12 - y, which exchanges the corners: the
    // box from (5, 1) to (9, 8) becomes (1, 4) to (5, 11).
    const Box expected{10 - b0.x1, 12 - b0.y1, 10 - b0.x0, 12 - b0.y0};
    for (const Box &b : {shown, read}) {
        EXPECT_NEAR(b.x0, expected.x0, 1e-9);
        EXPECT_NEAR(b.y0, expected.y0, 1e-9);
        EXPECT_NEAR(b.x1, expected.x1, 1e-9);
        EXPECT_NEAR(b.y1, expected.y1, 1e-9);
    }
    // Turned to read, its first line is the upper one and reads from left to right.
    EntityRef ref = decode(turned);
    ASSERT_EQ(ref.kind, 870);
    const CompositeText *note = static_cast<const GeneralSymbol *>(ref.member)->note;
    EXPECT_NEAR(text_at(note, 0).angle, 0, 1e-12);
    EXPECT_GT(text_at(note, 0).y, text_at(note, 1).y);
}

TEST_F(Annotations, DimensionTextsKeepTheirShapeInScaledViews) {
    const Handle lin = a.dimension(1, 1, 0, linear(MeasureBlock{25.4, 0.1, {}, {0.05}}));
    const Handle ang = a.dimension(1, 3, 0, round(angular_measure(), 10, 0, 0, 10, {{0, 0}}));
    ASSERT_TRUE(open());
    decoding_context()->view_angle = 0;
    struct Seen {
        double height, width, gap;
    };
    auto seen = [&](Handle h, double scale) {
        // The scale belongs to the shared decoding context and is put back to 1 right after the
        // call, so the next decoding does not inherit it.
        decoding_context()->view_scale = scale;
        EntityRef ref = decode(h);
        decoding_context()->view_scale = 1;
        EXPECT_NE(ref.kind, -1);
        // Zeros stand for a failed decoding; the ASSERT_GT on the height below then stops the test
        // before the ratios are compared.
        if (ref.kind == -1) return Seen{0, 0, 0};
        const CompositeText *note = note_of(static_cast<const DraughtingCallout *>(ref.member));
        const TextSeen value = text_at(note, 0), next = text_at(note, 1);
        // The gap is the distance between the two starts less the width of the first text. The
        // distance holds for a turned row as well, so linear and angular dimensions share this
        // code.
        return Seen{value.height, value.width, std::hypot(next.x - value.x, next.y - value.y) - value.width};
    };
    for (Handle h : {lin, ang}) {
        // In a view of scale 0.1 the text must be ten times larger in view units to look the same
        // on the sheet. Scaling the height alone would change the proportions, so width and gap
        // are compared too.
        const Seen one = seen(h, 1), detail = seen(h, 0.1);
        ASSERT_GT(one.height, 0);
        // Height, width and the spacing between texts all ten times larger.
        EXPECT_NEAR(detail.height, 10 * one.height, 1e-9 * detail.height) << "handle " << h;
        EXPECT_NEAR(detail.width, 10 * one.width, 1e-6 * detail.width) << "handle " << h;
        EXPECT_NEAR(detail.gap, 10 * one.gap, 1e-6 * detail.width) << "handle " << h;
        EXPECT_GT(one.gap, 0) << "handle " << h;
    }
}

TEST_F(Annotations, AngularTextSizeOnlyFromPlausibleFields) {
    const double ratio_height_linear = 3.5 * 2;  // block 161's height 2
    const struct {
        const char *what;
        double height;
        // The height and the font are judged together: a font of 20000 makes the decoder give up
        // the height of 2 beside it as well, and 7 is expected.
        int font;
        bool values_block;
        double expected_height;
    } cases[] = {
        {"plausible", 2, PLAIN_FONT, true, 2},
        {"filler height", 2.9e22, PLAIN_FONT, true, ratio_height_linear},
        {"not a number", std::nan(""), PLAIN_FONT, true, ratio_height_linear},
        {"zero", 0, PLAIN_FONT, true, ratio_height_linear},
        {"filler font", 2, 20000, true, ratio_height_linear},
        {"filler height, no block 161", 2.9e22, 0, false, 3.5},
    };
    std::vector<Handle> handles;
    for (const auto &k : cases) {
        MeasureBlock m = angular_measure();
        m.text_height = k.height;
        m.font = k.font;
        AnnotationParts p = round(m, 10, 0, 0, 10, {{0, 0}});
        // Without block 161 its factor of 2 is gone too, and the fallback height is the bare 3.5.
        if (!k.values_block) p.values.reset();
        handles.push_back(a.dimension(1, 3, 0, p));
    }
    ASSERT_TRUE(open());
    ASSERT_NE(open_error_log("errors.log"), nullptr);
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EntityRef ref = decode(handles[i]);
        ASSERT_EQ(ref.kind, 852) << cases[i].what;
        const TextSeen value = text_at(note_of(static_cast<const DraughtingCallout *>(ref.member)), 0);
        EXPECT_NEAR(value.height, cases[i].expected_height, 1e-9) << cases[i].what;
        // Catches a width still computed from the filler 2.9e22 when only the height was replaced.
        EXPECT_LT(value.width, 100) << cases[i].what;
    }
    close_error_log();
    // Each fallback is told in the error log.
    const std::string log = test_env::read_file("errors.log");
    std::size_t told = 0;
    for (std::size_t at = log.find("cote angulaire"); at != std::string::npos; at = log.find("cote angulaire", at + 1))
        ++told;
    // Five of the six cases fall back, each with one line; the plausible one must add none.
    EXPECT_EQ(told, 5u) << log;
}

TEST_F(Annotations, OrdinateSetDropsOnlyTheDimensionThatIsNotANumber) {
    const Handle third = a.ordinate(linear(MeasureBlock{30, 1, {}, {}}));
    const Handle bad = a.ordinate(linear(MeasureBlock{std::nan(""), 1, {}, {}}));
    const Handle first = a.ordinate(linear(MeasureBlock{10, 1, {}, {}}), {bad, third});
    const Handle set = a.ordinate_set(1, first, 0, 0, 0, 1);
    // Here the position of the set is not a number. It concerns all its dimensions, so the set as
    // a whole is refused, whereas a bad value costs only its own dimension.
    const Handle misplaced = a.ordinate_set(1, a.ordinate(linear(MeasureBlock{10, 1, {}, {}})), std::nan(""), 0, 0, 1);
    ASSERT_TRUE(open());
    // A placement that is not a number drops the whole set, and nothing stays behind.
    const std::size_t before = units_in_use();
    // Emptied before each of the two decodings, so that the single record expected afterwards
    // belongs to that one.
    element_report_reset();
    EXPECT_EQ(decode(misplaced).kind, -1);
    EXPECT_EQ(units_in_use(), before);
    ASSERT_EQ(element_record_count(), 1);
    // The record names the set, not the dimension inside it, whose own values are in order.
    EXPECT_EQ(element_record_at(0)->number, run.number(misplaced));
    EXPECT_EQ(element_record_at(0)->reason, REASON_NON_FINITE);
    element_report_reset();
    EntityRef ref = decode(set);
    ASSERT_EQ(ref.kind, 261);
    const Group *g = static_cast<const GeometricSetReplica *>(ref.member)->parent;
    // Two of three remain, in their order; the one in the middle is left out and is the element
    // the record below names.
    ASSERT_EQ(g->element_count, 2);
    EXPECT_EQ(texts_of(note_of(static_cast<const DraughtingCallout *>(g->elements[0]->member))),
              std::vector<std::string>{"10"});
    EXPECT_EQ(texts_of(note_of(static_cast<const DraughtingCallout *>(g->elements[1]->member))),
              std::vector<std::string>{"30"});
    ASSERT_EQ(element_record_count(), 1);
    EXPECT_EQ(element_record_at(0)->number, run.number(bad));
    EXPECT_EQ(element_record_at(0)->catia_type, 133);
    EXPECT_EQ(element_record_at(0)->reason, REASON_NON_FINITE);
}

TEST_F(Annotations, AnnotationAndSymbolSettingsDropAtTheTopLevel) {
    const Handle note = a.note(1, two_lines(1, "AB", "C"));
    const Handle dimension = a.dimension(1, 1, 0, linear(MeasureBlock{10, 1, {}, {}}));
    const Handle symbol = d.other(95, 0, 1);
    ASSERT_TRUE(open());
    const struct {
        int annotation, cotation, symbol;
        // The filter is expected to return 1 for an element that passes and 0 for one that is
        // dropped.
        int note, dimension, symbol_passes;
    } cases[] = {
        {1, 0, 0, 0, 1, 1},  // ANNOTATION=1 drops annotations, dimensions or not
        {0, 1, 0, 1, 0, 1},
        {0, 0, 1, 1, 1, 0},  // SYMBOL=1 drops symbols
    };
    for (const auto &k : cases) {
        run.settings().ANNOTATION = k.annotation;
        run.settings().COTATION = k.cotation;
        run.settings().SYMBOL = k.symbol;
        // Each row drops exactly one of the three elements, so after this reset exactly one record
        // must be found; the two that pass must not leave any.
        element_report_reset();
        EXPECT_EQ(element_filter(run.number(note)), k.note);
        EXPECT_EQ(element_filter(run.number(dimension)), k.dimension);
        EXPECT_EQ(element_filter(run.number(symbol)), k.symbol_passes);
        // What is dropped is recorded as filtered.
        ASSERT_EQ(element_record_count(), 1);
        EXPECT_EQ(element_record_at(0)->reason, REASON_FILTERED);
    }
}

}  // namespace
