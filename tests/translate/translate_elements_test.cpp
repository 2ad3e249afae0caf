// The element side of the translation on builder-made models: the header taken from the
// attribute bytes, the element filter, the dispatch, and the point and line decoders.
#include <gtest/gtest.h>

#include <cmath>

#include "catia/decode_elements.h"
#include "catia/translate.h"
#include "catia_builder/drafting_curves.h"
#include "geometry/records.h"
#include "translate_fixture.h"

using namespace catia_builder;

namespace {

// One source element and the header expected from it: the label after trimming or cutting, then
// the colour, font, weight and blank status after mapping. The text in what only labels a failure.
struct HeaderCase {
    const char *what;
    Attributes attributes;
    const char *label;
    int colour, line_font, line_weight, blank_status;
};

TEST(FillHeader, AttributeBytesBecomeTheHeader) {
    // Default colour map: 0-6 -> 1 2 3 4 5 4 7; 7-20 -> 8; 126 and above are not mapped.
    const HeaderCase cases[] = {
        {"name with trailing blanks", {3, false, 2, 1, 1, "AB      "}, "AB", 3, 1, 100, 0},
        {"name cut to eight", {0, false, 0, 2, 2, "LONGERNAME"}, "LONGERNA", 1, 2, 200, 0},
        {"short name padded with NULs", {0, false, 7, 3, 3, "XY"}, "XY", 8, 5, 300, 0},
        {"colour 125 mapped", {0, false, 125, 4, 4, ""}, "", 4, 4, 400, 0},
        {"colour 126 unmapped", {0, false, 126, 5, 5, ""}, "", 126, 3, 500, 0},
        {"line type 6 has no font", {0, false, 200, 6, 6, ""}, "", 200, 0, 600, 0},
        {"odd pen byte adds 16 to the line type", {0, false, 5, 1, 17, ""}, "", 4, 0, 100, 0},
        {"blanked", {9, true, 1, 1, 1, ""}, "", 2, 1, 100, 1},
    };
    TranslateRun run;
    Model m = drafting_model();
    DraftingBuilder d(m);
    d.drawing(ViewFrame{}, 1);
    std::vector<Handle> handles;
    // All points go into the model before it is opened; their element numbers are asked for
    // afterwards, through the handles kept here.
    for (const HeaderCase &c : cases) handles.push_back(d.point(1, 0, 0, c.attributes));
    ASSERT_TRUE(run.open(m));
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const HeaderCase &c = cases[i];
        EntityHeader h;
        init_entity_header(&h);
        // These five fields are set to 7 first, so that the sum of 0 checked below proves that
        // fill_header clears them and does not rely on fresh values.
        h.view = h.form = h.subordinate = h.entity_use = h.hierarchy = 7;
        fill_header(run.number(handles[i]), &h);
        EXPECT_STREQ(h.name, c.label) << c.what;
        EXPECT_EQ(h.colour, c.colour) << c.what;
        EXPECT_EQ(h.line_font, c.line_font) << c.what;
        EXPECT_EQ(h.line_weight, c.line_weight) << c.what;
        EXPECT_EQ(h.blank_status, c.blank_status) << c.what;
        EXPECT_EQ(h.level, c.attributes.layer) << c.what;
        EXPECT_EQ(h.entity_number, run.number(handles[i])) << c.what;
        EXPECT_EQ(h.view + h.form + h.subordinate + h.entity_use + h.hierarchy, 0) << c.what;
    }
}

// A thickness that is not a number or lies outside 0 to 100 must give weight 0, and so must a
// missing pen table. The limit itself is accepted: 100 becomes 100000, a factor of 1000.
TEST(FillHeader, ThicknessOutsideItsRangeCountsAsNone) {
    // Pens of the file's table: not a number, above 100, below 0, then 100 itself.
    const std::array<double, 6> pens{std::nan(""), 150.0, -1.0, 100.0, 0.5, 0.6};
    // Pen numbers count from 1, so pen 1 takes the first entry, which is not a number, and pen 4
    // the fourth, 100.
    struct Case { bool pen_table; int pen_weight; int line_weight; const char *what; } cases[] = {
        {false, 4, 0, "no pen table"},
        {true, 1, 0, "not a number"},
        {true, 2, 0, "above 100"},
        {true, 3, 0, "below 0"},
        {true, 4, 100000, "100"},
    };
    for (const Case &c : cases) {
        TranslateRun run;
        // This model starts without drafting_model's contents, so the pen table is present only in
        // the cases that add a settings element.
        Model m;
        if (c.pen_table) {
            SettingsElement s;
            s.pens = pens;
            m.add_settings(s);
        }
        DraftingBuilder d(m);
        d.drawing(ViewFrame{}, 1);
        Handle p = d.point(1, 0, 0, Attributes{0, false, 0, c.pen_weight, 1, ""});
        ASSERT_TRUE(run.open(m)) << c.what;
        EntityHeader h;
        init_entity_header(&h);
        fill_header(run.number(p), &h);
        EXPECT_EQ(h.line_weight, c.line_weight) << c.what;
    }
}

// A name of eight characters, the longest a source element gives, reaches the Directory
// Entry whole through every copy of the header: the conic's and its trimmed curve's, the
// Bezier curve's made from the spline.
TEST(FillHeader, FullLengthNamesReachTheLabel) {
    // Each name is exactly eight characters long and unique, so it can serve below as the key for
    // finding its entity in the output.
    TranslateRun run;
    Model m = drafting_model();
    DraftingBuilder d(m);
    CurvesBuilder c(m);
    d.drawing(ViewFrame{}, 1);
    const double p[2] = {0.0, 1.0}, q[2] = {10.0, 2.0};
    d.point(1, 1.0, 2.0, Attributes{0, false, 0, 1, 1, "POINT_01"});
    d.line(1, p, q, Attributes{0, false, 0, 1, 1, "LINE__02"});
    // The two circles differ in their last parameter: 1.5 leaves an arc, 2 * pi closes the circle.
    // Both must end up as type 100 with their own name.
    c.circle(1, CircleParameters{5.0, 1.0, 2.5, 0.0, 1.5}, Attributes{0, false, 0, 1, 1, "ARC___03"});
    c.circle(1, CircleParameters{5.0, 1.0, 2.5, 0.0, 6.28318530717958}, Attributes{0, false, 0, 1, 1, "CIRCLE04"});
    // The four segments form one chain and must come out as a single entity of type 126 bearing
    // the curve's name.
    CurveChain chain;
    for (int s = 0; s < 4; ++s)
        chain.segments.push_back(CurveSegment({s * 1.0, 1.0, 0.25, 0.125}, {1.0, 0.5, -0.25, 0.0625}));
    chain.last = 4;
    c.curve(1, chain, Attributes{0, false, 0, 1, 1, "CURVE_05"});
    ASSERT_TRUE(run.open(m));
    const iges_checker::Result out = run.translate();
    const struct { const char *name; int type; } cases[] = {
        {"POINT_01", 116}, {"LINE__02", 110}, {"ARC___03", 100}, {"CIRCLE04", 100}, {"CURVE_05", 126},
    };
    // All types found under a name are collected and compared with a list of one, so a lost label
    // fails as well as a label repeated on a second entity.
    for (const auto &k : cases) {
        std::vector<int> types;
        for (const auto &e : out.file.entities)
            if (e.label == k.name) types.push_back(e.type);
        EXPECT_EQ(types, std::vector<int>{k.type}) << k.name;
    }
}

// An element's type and second value, the four settings in force, and the filter's answer: 1 to
// translate the element, 0 to leave it out.
struct FilterCase {
    int type, subtype;
    int oldentity, annotation, cotation, ordinate;
    int expected;
};

TEST(ElementFilter, TypesAndSettings) {
    // A setting of 1 shuts its group out: OLDENTITY2D types 91 and 99, ANNOTATION, COTATION and
    // ORDINATE type 98 with second value 1, 2 and 3. For example, 98 with 2 is refused at COTATION
    // 1 and accepted at 0, whatever ANNOTATION says. Type 83 has to stay at index 19, since the
    // report check after the loop looks it up there.
    const FilterCase cases[] = {
        {80, 0, 1, 0, 0, 0, 1},  {81, 0, 1, 0, 0, 0, 1},  {82, 0, 1, 0, 0, 0, 1},
        {95, 0, 1, 0, 0, 0, 1},  {100, 0, 1, 0, 0, 0, 1}, {91, 0, 1, 0, 0, 0, 0},
        {91, 0, 0, 0, 0, 0, 1},  {99, 0, 1, 0, 0, 0, 0},  {99, 0, 0, 0, 0, 0, 1},
        {98, 1, 1, 1, 1, 0, 0},  {98, 1, 1, 0, 1, 0, 1},  {98, 1, 1, 1, 0, 0, 0},
        {98, 2, 1, 0, 1, 0, 0},  {98, 2, 1, 1, 0, 0, 1},  {98, 3, 1, 0, 0, 1, 0},
        {98, 3, 1, 0, 0, 0, 1},  {98, 4, 1, 0, 0, 0, 0},  {102, 3, 1, 0, 0, 0, 1},
        {102, 4, 1, 0, 0, 0, 0}, {83, 0, 1, 0, 0, 0, 0},
    };
    TranslateRun run;
    Model m = drafting_model();
    DraftingBuilder d(m);
    d.drawing(ViewFrame{}, 1);
    std::vector<Handle> handles;
    for (const FilterCase &c : cases) handles.push_back(d.other(c.type, c.subtype, 1));
    ASSERT_TRUE(run.open(m));
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const FilterCase &c = cases[i];
        // The settings are replaced before each call, on the same open model, so the filter has to
        // read them at the time it is asked.
        run.settings().OLDENTITY2D = c.oldentity;
        run.settings().ANNOTATION = c.annotation;
        run.settings().COTATION = c.cotation;
        run.settings().ORDINATE = c.ordinate;
        EXPECT_EQ(element_filter(run.number(handles[i])), c.expected)
            << "type " << c.type << " second " << c.subtype;
    }
    // Only an unlisted type is reported, as "#number type second"; a listed type refused by
    // its second value is not.
    EXPECT_EQ(run.writing_report(), "#" + std::to_string(run.number(handles[19])) + " 83 0\n");
}

// Elements of a one-drawing model decoded through the dispatch.
class Dispatch : public ::testing::Test {
protected:
    // The drawing is numbered 1, and the tests add their elements with that view number. Elements
    // must be added before run.open, and settings are changed after it.
    Dispatch() : m(drafting_model()), d(m) { d.drawing(ViewFrame{}, 1); }
    // The kind starts at 0, so a -1 seen by a test was written by decode_element. The member
    // starts as null and must remain so when nothing is decoded.
    EntityRef decode(Handle h) {
        EntityRef ref;
        ref.kind = 0;
        ref.member = nullptr;
        decode_element(run.number(h), &ref);
        return ref;
    }
    TranslateRun run;
    // The model has to be declared before the builder: members are initialised in declaration
    // order, and the builder's constructor is given the model.
    Model m;
    DraftingBuilder d;
};

// The same point is decoded twice without reopening the model. At VISIBILITY -1 it is dropped; at
// 0 it is kept, and its header still marks it as blanked.
TEST_F(Dispatch, BlankedPointUnderVisibility) {
    Handle p = d.point(1, 3, 4, Attributes{0, true, 0, 1, 1, ""});
    ASSERT_TRUE(run.open(m));
    run.settings().VISIBILITY = -1;
    EntityRef dropped = decode(p);
    EXPECT_EQ(dropped.kind, -1);
    EXPECT_EQ(dropped.member, nullptr);

    run.settings().VISIBILITY = 0;
    EntityRef kept = decode(p);
    ASSERT_EQ(kept.kind, 30);
    const CartesianPoint *point = static_cast<CartesianPoint *>(kept.member);
    EXPECT_EQ(point->header.blank_status, 1);
    EXPECT_EQ(point->dimension, 2);
    EXPECT_DOUBLE_EQ(point->coordinates[0], 3);
    EXPECT_DOUBLE_EQ(point->coordinates[1], 4);
}

// DRAW stops the decoding of single elements too, not just of whole drawings: a plain visible
// point gives -1.
TEST_F(Dispatch, NothingDecodedWhenDrawIsSet) {
    Handle p = d.point(1, 3, 4);
    ASSERT_TRUE(run.open(m));
    run.settings().DRAW = 1;
    EXPECT_EQ(decode(p).kind, -1);
}

TEST_F(Dispatch, UntranslatedAndUnreadableElementsKeepKindMinusOne) {
    Handle circle = d.other(82, 0, 1);  // one word of geometry: too short for a circle
    Element short_point = point_element(1, 1, 2, Reals::ieee);
    short_point.blocks[0].data.resize(8);  // one real where two are needed
    Handle truncated = m.add(short_point);
    // An element with a type and a view but no data blocks at all, as opposed to the truncated
    // ones above.
    Element bare;
    bare.type = 81;
    bare.view = 1;
    Handle no_geometry = m.add(bare);
    // NaN and infinite reals of an IEEE model never reach a record.
    Handle not_a_number = m.add(point_element(1, std::nan(""), 2, Reals::ieee));
    // The infinite value is the line's third parameter, which enters both end points, so no usable
    // coordinates can come from it.
    Handle infinite = d.line(1, LineParameters{1, 0, HUGE_VAL, 0, 1});
    ASSERT_TRUE(run.open(m));
    for (Handle h : {circle, truncated, no_geometry, not_a_number, infinite}) {
        EntityRef ref = decode(h);
        EXPECT_EQ(ref.kind, -1) << "handle " << h;
        EXPECT_EQ(ref.member, nullptr) << "handle " << h;
    }
}

// A line is given by a, b, c, d, e, and its point at parameter t is (c*a + t*b, c*b - t*a). It
// starts at the lower of d and e, runs along (b, -a) and has the length |e - d|.
struct LineCase {
    const char *what;
    LineParameters l;
    double start[2], end[2], direction[2], magnitude;
};

TEST_F(Dispatch, LinesFromTheirParameters) {
    const double r = std::sqrt(0.5);
    // In the first case a = 1, b = 0 and c = 10, so t = -5 gives the start (10, 5) and t = 5 the
    // end (10, -5). In the second, d = 5 exceeds e = 2, so the line runs from t = 2 to t = 5 and
    // has length 3.
    const LineCase cases[] = {
        {"vertical at x = 10", {1, 0, 10, -5, 5}, {10, 5}, {10, -5}, {0, -1}, 10},
        {"d above e starts at e", {0, 1, 0, 5, 2}, {2, 0}, {5, 0}, {1, 0}, 3},
        {"diagonal", {r, -r, 0, 0, 2 * std::sqrt(2.0)}, {0, 0}, {-2, -2}, {-r, -r}, 2 * std::sqrt(2.0)},
    };
    std::vector<Handle> handles;
    for (const LineCase &c : cases) handles.push_back(d.line(1, c.l));
    ASSERT_TRUE(run.open(m));
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const LineCase &c = cases[i];
        EntityRef ref = decode(handles[i]);
        // The kind is asserted before the cast, because member is only a Line when the kind is
        // 100.
        ASSERT_EQ(ref.kind, 100) << c.what;
        const Line *line = static_cast<Line *>(ref.member);
        EXPECT_EQ(line->start_point->dimension, 2) << c.what;
        EXPECT_NEAR(line->start_point->coordinates[0], c.start[0], 1e-12) << c.what;
        EXPECT_NEAR(line->start_point->coordinates[1], c.start[1], 1e-12) << c.what;
        EXPECT_NEAR(line->end_point->coordinates[0], c.end[0], 1e-12) << c.what;
        EXPECT_NEAR(line->end_point->coordinates[1], c.end[1], 1e-12) << c.what;
        EXPECT_NEAR(line->direction->orientation->ratios[0], c.direction[0], 1e-12) << c.what;
        EXPECT_NEAR(line->direction->orientation->ratios[1], c.direction[1], 1e-12) << c.what;
        EXPECT_NEAR(line->direction->magnitude, c.magnitude, 1e-12) << c.what;
    }
}

// Called directly, the decoder gets the position in the inventory from item_of, whereas the
// dispatch gets the element number. The header must still end up with the element number.
TEST_F(Dispatch, DecoderTakesAnInventoryIndexWithFlagZero) {
    Handle p = d.point(1, 7, 8);
    ASSERT_TRUE(run.open(m));
    CartesianPoint *point = new_cartesian_point();
    ASSERT_EQ(decode_point(run.item_of(p), point, 0), 0);
    EXPECT_DOUBLE_EQ(point->coordinates[0], 7);
    EXPECT_EQ(point->header.entity_number, run.number(p));
}

TEST(LineBuilder, EndPointsRoundTrip) {
    // The builder's parameters, decoded as the translation does, give back the end points.
    const double cases[][4] = {{0, 0, 10, 0}, {10, 5, 10, -5}, {-3, 7, 4, -2}, {1, 1, 1, 1}};
    for (const auto &c : cases) {
        const double p[2] = {c[0], c[1]}, q[2] = {c[2], c[3]};
        LineParameters l = line_through(p, q);
        // The first point has to lie at the lower parameter, or the decoder, which starts from
        // there, would return the line reversed. For (10, 5) to (10, -5) this means a = 1, b = 0,
        // c = 10, d = -5, e = 5.
        EXPECT_LE(l.d, l.e);
        EXPECT_NEAR(l.c * l.a + l.d * l.b, c[0], 1e-12);
        EXPECT_NEAR(l.c * l.b - l.d * l.a, c[1], 1e-12);
        EXPECT_NEAR(l.c * l.a + l.e * l.b, c[2], 1e-12);
        EXPECT_NEAR(l.c * l.b - l.e * l.a, c[3], 1e-12);
    }
}

}  // namespace
