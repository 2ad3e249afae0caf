// The shape and leader decoders on builder-made models: contour groups and polylines, hatched
// areas with their areas and hatching, leaders under the view and ditto scales and their
// flags; blanked, short and malformed elements; the pool after a failed decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "catia/decode_elements.h"
#include "catia/translate.h"
#include "catia_builder/drafting_shapes.h"
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "support/element_report.h"
#include "support/files.h"
#include "support/pool.h"
#include "translate_fixture.h"

using namespace catia_builder;

namespace {

// Builds small CATIA models in memory, decodes single elements from them and compares the
// resulting record trees with hand-computed points, styles and scales. A builder first adds
// elements to the model and returns handles; opening the run on that model comes next, because a
// handle is turned into an element number through the run. Settings and the decoding context
// belong to shared state that tests alter after opening and before decoding. Failure tests compare
// the pool's units in use before and after, so a dropped element must give back what it took. The
// last test sends a whole drawing through translation instead of decoding element by element.
const double PI = 3.14159265358979323846;
// The arrow angle and size of the model's settings element.
const double ARROW_ANGLE = 0.25;
const double ARROW_SIZE = 3.0;

// The third pen, 0.3, is the one the leader test later expects as a curve width of 300. The second
// settings block carries the arrow angle and size, which the arrow scales are computed from.
Model shapes_model() {
    Model m;
    SettingsElement s;
    s.pens = std::array<double, 6>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    s.block2 = std::array<double, 2>{ARROW_ANGLE, ARROW_SIZE};
    m.add_settings(s);
    return m;
}

// Keeps one run, one model and two builders writing into that model. The model is declared before
// the builders because they are constructed from it, and members are initialised in order of
// declaration.
class Shapes : public ::testing::Test {
protected:
    // The drawing goes into the model before a test adds its own elements. The run is not opened
    // here, since the tests still have elements to add.
    Shapes() : m(shapes_model()), d(m), s(m) { d.drawing(ViewFrame{}, 1); }
    ~Shapes() override {
        // Release waits until the test is over, so pointers taken from an earlier result stay
        // usable after later decodings, and a failed ASSERT that leaves the test early still gives
        // the records back.
        for (const EntityRef &r : decoded) release_decoded(r);
    }
    // Needs an opened run to turn the handle into an element number. A successful result is
    // remembered for the destructor, so a test must not release it itself.
    EntityRef decode(Handle h) {
        // The kind starts at 0, not -1, so a test that finds -1 knows the decoder reported the
        // failure itself.
        EntityRef ref{0, {}, nullptr};
        decode_element(run.number(h), &ref);
        if (ref.kind != -1) decoded.push_back(ref);
        return ref;
    }
    TranslateRun run;
    Model m;
    DraftingBuilder d;
    ShapesBuilder s;
    std::vector<EntityRef> decoded;
};

// The points of a polyline as (x, y) pairs, each checked to be of dimension 2.
Points points_of(const Polyline *line) {
    Points out;
    for (int i = 0; i < line->point_count; ++i) {
        // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand
        // in a function that returns one.
        EXPECT_EQ(line->points[i]->dimension, 2);
        out.emplace_back(line->points[i]->coordinates[0], line->points[i]->coordinates[1]);
    }
    return out;
}

// A wrong kind is recorded as a failure but does not stop the cast, so the checks after such a
// failure mean nothing.
const Polyline *polyline_of(const EntityRef *ref) {
    EXPECT_EQ(ref->kind, 101);
    return static_cast<const Polyline *>(ref->member);
}

// Gives the form in which decoded contours are expected: the first point is repeated at the end,
// so a square of 4 points becomes 5. The list must not be empty, since its front is read.
Points closed(Points p) {
    p.push_back(p.front());
    return p;
}

// Contours are given open and must come back closed, while the plain polyline must keep its three
// points as given. The groups are built with 0 and with 2 as third argument, and both must decode
// to kind 262.
TEST_F(Shapes, ContourGroupsAndPolylines) {
    const Points square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const Points other = {{10, 10}, {12, 10}, {12, 13}, {10, 13}};
    const Handle group0 = s.contours(1, {square, other}, 0, Attributes{5, false, 2, 1, 1, "SH"});
    const Handle group2 = s.contours(1, {other}, 2);
    const Handle open = s.polyline(1, {{1, 2}, {3, 4}, {5, 7}});
    ASSERT_TRUE(run.open(m));

    EntityRef ref = decode(group0);
    ASSERT_EQ(ref.kind, 262);
    const auto *g = static_cast<const Group *>(ref.member);
    EXPECT_EQ(g->kind, 262);
    EXPECT_EQ(g->definition_flag, 0);
    // An ASSERT, because the lines below index two elements and would read past a shorter group.
    ASSERT_EQ(g->element_count, 2);
    EXPECT_EQ(points_of(polyline_of(g->elements[0])), closed(square));
    EXPECT_EQ(points_of(polyline_of(g->elements[1])), closed(other));
    // Every contour carries the shape's header.
    EXPECT_STREQ(polyline_of(g->elements[1])->header.name, "SH");
    // Level 5 comes from the attributes given to the whole group and is looked for on its second
    // contour, so copying the header to the first one alone would fail.
    EXPECT_EQ(polyline_of(g->elements[1])->header.level, 5);

    // Reusing the variable loses nothing: the fixture has already noted the first group for
    // release.
    ref = decode(group2);
    ASSERT_EQ(ref.kind, 262);
    ASSERT_EQ(static_cast<const Group *>(ref.member)->element_count, 1);

    ref = decode(open);
    ASSERT_EQ(ref.kind, 101);
    EXPECT_EQ(points_of(static_cast<const Polyline *>(ref.member)), (Points{{1, 2}, {3, 4}, {5, 7}}));
}

// The hatching of an area: its angle, spacing, line code and pattern start.
const FillAreaStyleHatching *hatching_of(const AnnotationFillAreaOccurrence *o) {
    // Follows the one path from occurrence to hatching: assignment, fill area style of kind 832,
    // then hatching of kind 835. The counts of 1 on the way make sure that no second style is
    // overlooked.
    EXPECT_EQ(o->assignment_count, 1);
    const PresentationStyleAssignment *a = o->assignments[0];
    EXPECT_EQ(a->style_count, 1);
    EXPECT_EQ(a->styles[0]->kind, 832);
    const auto *style = static_cast<const FillAreaStyle *>(a->styles[0]->member);
    EXPECT_EQ(style->fill_style_count, 1);
    EXPECT_EQ(style->fill_styles[0]->kind, 835);
    return static_cast<const FillAreaStyleHatching *>(style->fill_styles[0]->member);
}

// Neighbouring contours with the same area number become boundaries of one area. The numbers 1, 1,
// 2 therefore give two areas, the first bounded by a and b, the second by c alone.
TEST_F(Shapes, HatchedAreasGatherRunsOfContours) {
    const Points a = {{0, 0}, {10, 0}, {10, 10}};
    const Points b = {{2, 2}, {3, 2}, {3, 3}};
    const Points c = {{20, 1}, {30, 1}, {30, 9}};
    HatchedArea h;
    h.contours = {{1, a}, {1, b}, {2, c}};
    h.f = 4;  // two reals to pass over before the next block
    h.pattern = 99;
    const Handle area = s.hatched(1, h, Attributes{3, false, 0, 1, 1, ""});
    ASSERT_TRUE(run.open(m));

    EntityRef ref = decode(area);
    ASSERT_EQ(ref.kind, 262);
    const auto *g = static_cast<const Group *>(ref.member);
    EXPECT_EQ(g->definition_flag, 0);
    ASSERT_EQ(g->element_count, 2);
    // Expected boundary counts per area, and below them the contour that opens each area: a for
    // the first, c for the second.
    const int contours[] = {2, 1};
    const Points firsts[] = {a, c};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(g->elements[i]->kind, 846);
        const auto *o = static_cast<const AnnotationFillAreaOccurrence *>(g->elements[i]->member);
        EXPECT_EQ(o->header.level, 3);
        ASSERT_EQ(o->item->kind, 847);
        const auto *fill = static_cast<const AnnotationFillArea *>(o->item->member);
        ASSERT_EQ(fill->boundary_count, contours[i]);
        EXPECT_EQ(points_of(polyline_of(fill->boundaries[0])), closed(firsts[i]));
        const FillAreaStyleHatching *hatching = hatching_of(o);
        // Pattern 99 is not in the table.
        EXPECT_DOUBLE_EQ(hatching->hatch_line_angle, 0.7853981633974483);
        // With no table entry to go by, the spacing is 2 and the line code 1, next to the angle of
        // a quarter of PI checked above.
        EXPECT_DOUBLE_EQ(hatching->start_of_next_hatch_line->first->magnitude, 2.0);
        EXPECT_STREQ(hatching->hatch_line_appearance->name, "1");
        // The pattern starts at the first point of the area's own first contour: (0, 0) for the
        // first area and (20, 1) for the second, with z added as 0.
        EXPECT_EQ(hatching->pattern_start->coordinates[0], firsts[i][0].first);
        EXPECT_EQ(hatching->pattern_start->coordinates[1], firsts[i][0].second);
        EXPECT_EQ(hatching->pattern_start->coordinates[2], 0.0);
    }
    // Checked outside the loop because the first area alone has a second boundary.
    EXPECT_EQ(points_of(polyline_of(static_cast<const AnnotationFillArea *>(
                  static_cast<const AnnotationFillAreaOccurrence *>(g->elements[0]->member)->item->member)
                                        ->boundaries[1])),
              closed(b));
}

// The spacing of a code 2 entry is divided by three, then multiplied by the factor if one is
// given: 6 / 3 = 2, and with factor 3 it is 6 again. Code 3 is not divided: 5 x 2 = 10. The offset
// is added to the entry's angle, 0.5 + 0.25 = 0.75.
TEST_F(Shapes, HatchingFromTheHatchTable) {
    const Points tri = {{0, 0}, {1, 0}, {1, 1}};
    struct Case {
        const char *what;
        int pattern;
        std::optional<std::pair<double, double>> offset_and_factor;
        double angle, spacing;
        const char *line;
    } cases[] = {
        {"entry of code 2 spaced 6: a third", 31, std::nullopt, 0.5, 2.0, "2"},
        {"angle offset and spacing factor of the second block", 31, std::make_pair(0.25, 3.0), 0.75, 6.0, "2"},
        {"entry of code 3", 32, std::make_pair(0.0, 2.0), 1.0, 10.0, "3"},
        {"first of two entries of the same number", 33, std::nullopt, 0.1, 4.0, "1"},
    };
    std::vector<Handle> handles;
    for (const Case &k : cases) {
        HatchedArea h;
        h.contours = {{1, tri}};
        h.pattern = k.pattern;
        h.offset_and_factor = k.offset_and_factor;
        handles.push_back(s.hatched(1, h));
    }
    ASSERT_TRUE(run.open(m));
    // The entries are written into the settings of the opened run, before the decoding that looks
    // them up. Pattern 31 stands at index 3, so a lookup by position instead of by number would
    // miss it.
    HatchEntry *table = run.settings().hatch_table;
    table[3] = HatchEntry{31, 0.5, 2, 6.0};
    table[4] = HatchEntry{32, 1.0, 3, 5.0};
    // Number 33 is entered twice with different angle, code and spacing, so the result tells which
    // entry was taken: 0.1 and 4 mean the first.
    table[5] = HatchEntry{33, 0.1, 1, 4.0};
    table[6] = HatchEntry{33, 0.9, 3, 9.0};
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const Case &k = cases[i];
        EntityRef ref = decode(handles[i]);
        ASSERT_EQ(ref.kind, 262) << k.what;
        const auto *g = static_cast<const Group *>(ref.member);
        ASSERT_EQ(g->element_count, 1) << k.what;
        const FillAreaStyleHatching *hatching =
            hatching_of(static_cast<const AnnotationFillAreaOccurrence *>(g->elements[0]->member));
        EXPECT_NEAR(hatching->hatch_line_angle, k.angle, 1e-7) << k.what;
        EXPECT_NEAR(hatching->start_of_next_hatch_line->first->magnitude, k.spacing, 1e-6) << k.what;
        EXPECT_STREQ(hatching->hatch_line_appearance->name, k.line) << k.what;
    }
}

// The smaller of the two numbers decides. Five areas declared with two runs give two, and two
// declared with three runs also give two.
TEST_F(Shapes, DeclaredAreasWithoutContoursAreNotMade) {
    // Areas are made from the runs found; one declared for which there is no contour has
    // nothing to draw, and a run beyond the declared count is not an area of the shape.
    const Points tri = {{0, 0}, {1, 0}, {1, 1}};
    HatchedArea more;
    more.contours = {{1, tri}, {2, tri}};
    more.areas = 5;
    HatchedArea fewer;
    fewer.contours = {{1, tri}, {2, tri}, {3, tri}};
    fewer.areas = 2;
    const Handle handles[] = {s.hatched(1, more), s.hatched(1, fewer)};
    ASSERT_TRUE(run.open(m));
    for (Handle h : handles) {
        EntityRef ref = decode(h);
        ASSERT_EQ(ref.kind, 262);
        EXPECT_EQ(static_cast<const Group *>(ref.member)->element_count, 2);
    }
}

// One leader with the scales in force while it is decoded and the two ends its line must have. The
// ends are written out in full, so the test does not repeat the decoder's branches.
struct LeaderCase {
    const char *what;
    LeaderParameters l;
    double view_scale, ditto_scale;
    double start[2], end[2];
};

// Without flags, or with both at 0, the end stays at point + length and the start lies length /
// scale back from it: at scale 2, length 4 and angle PI the end is (-4, 0) and the start (-2, 0).
// Flags (1, 1) keep start and length as given. Flags (0, 1) keep the start and divide the length,
// 10 / 0.5 = 20.
TEST_F(Shapes, LeadersUnderTheScales) {
    const double c = std::cos(0.5), sn = std::sin(0.5);
    const LeaderCase cases[] = {
        {"scale 1, no flags", {1, 2, 0.5, 10, 1, std::nullopt}, 1, 1, {1, 2}, {1 + 10 * c, 2 + 10 * sn}},
        {"view scale 0.5: the start moves back", {1, 2, 0.5, 10, 1, std::nullopt}, 0.5, 1, {1 - 10 * c, 2 - 10 * sn},
         {1 + 10 * c, 2 + 10 * sn}},
        {"ditto scale 0.5 counts the same", {1, 2, 0.5, 10, 1, std::nullopt}, 1, 0.5, {1 - 10 * c, 2 - 10 * sn},
         {1 + 10 * c, 2 + 10 * sn}},
        {"absolute length", {1, 2, 0.5, 10, 1, std::make_pair(1, 1)}, 0.5, 1, {1, 2}, {1 + 10 * c, 2 + 10 * sn}},
        {"view-scaled", {1, 2, 0.5, 10, 1, std::make_pair(0, 1)}, 0.5, 1, {1, 2}, {1 + 20 * c, 2 + 20 * sn}},
        {"flags block of zeros", {0, 0, PI, 4, 2, std::make_pair(0, 0)}, 2, 1, {-2, 0}, {-4, 0}},
    };
    std::vector<Handle> handles;
    for (const LeaderCase &k : cases) handles.push_back(s.leader(1, k.l, Attributes{0, false, 3, 3, 2, "L1"}));
    ASSERT_TRUE(run.open(m));
    // The scales live in a context shared beyond this test, so they are set around a single
    // decoding.
    DecodingContext *context = decoding_context();
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const LeaderCase &k = cases[i];
        context->view_scale = k.view_scale;
        context->ditto_scale = k.ditto_scale;
        EntityRef ref = decode(handles[i]);
        // Both scales go back to 1 before the first ASSERT, which could otherwise leave the test
        // with the scales of this case still in force.
        context->view_scale = 1;
        context->ditto_scale = 1;
        ASSERT_EQ(ref.kind, 816) << k.what;
        const auto *t = static_cast<const TerminatorSymbol *>(ref.member);
        EXPECT_STREQ(t->header.name, "L1") << k.what;
        ASSERT_EQ(t->item->kind, 821) << k.what;
        const auto *symbol = static_cast<const DefinedSymbol *>(t->item->member);
        EXPECT_EQ(symbol->definition->kind, 801) << k.what;
        EXPECT_STREQ(static_cast<const PreDefinedItem *>(symbol->definition->member)->name, "11") << k.what;
        // The arrow is at the end, sized by the settings element and the leader's factor.
        const auto *at = static_cast<const Axis2Placement2d *>(symbol->target->placement->member);
        EXPECT_NEAR(at->location->coordinates[0], k.end[0], 1e-9) << k.what;
        EXPECT_NEAR(at->location->coordinates[1], k.end[1], 1e-9) << k.what;
        // The height is the arrow size times the factor: 3 for factor 1, 6 for factor 2.
        EXPECT_NEAR(symbol->target->y_scale, ARROW_SIZE * k.l.k, 1e-6) << k.what;
        // The width follows from the arrow angle as 4 x tan(0.25) x 3, about 3.064 for factor 1
        // and twice that for factor 2. The view scale has no part in either value.
        EXPECT_NEAR(symbol->target->x_scale, 4 * std::tan(ARROW_ANGLE) * ARROW_SIZE * k.l.k, 1e-6) << k.what;
        // The line runs from the end back to the start, styled from the leader's header.
        ASSERT_EQ(t->annotated_curve->kind, 811) << k.what;
        // The line is a styled item of its own hanging from the arrow, so its header is checked
        // separately from the arrow's.
        const auto *styled = static_cast<const StyledItem *>(t->annotated_curve->member);
        EXPECT_STREQ(styled->header.name, "L1") << k.what;
        const auto *style = static_cast<const CurveStyle *>(styled->assignments[0]->styles[0]->member);
        EXPECT_STREQ(style->curve_font->name, "2") << k.what;
        EXPECT_STREQ(style->curve_colour->name, "4") << k.what;  // CATIA colour 3
        // 300 is the model's third pen, 0.3, times 1000.
        EXPECT_EQ(style->curve_width, 300) << k.what;
        // Order matters here: in the case of zero flags the first point must be (-4, 0) and the
        // second (-2, 0).
        Points line = points_of(polyline_of(styled->item));
        ASSERT_EQ(line.size(), 2u) << k.what;
        EXPECT_NEAR(line[0].first, k.end[0], 1e-9) << k.what;
        EXPECT_NEAR(line[0].second, k.end[1], 1e-9) << k.what;
        EXPECT_NEAR(line[1].first, k.start[0], 1e-9) << k.what;
        EXPECT_NEAR(line[1].second, k.start[1], 1e-9) << k.what;
    }
}

// A scale of 0 cannot divide the length, so the leader keeps its length of 5. From (1, 1) at angle
// 0 the end is (6, 1), and exact comparison works because the cosine is 1 and the sine 0.
TEST_F(Shapes, LeaderInAViewOfNoScaleIsDrawnAsItIs) {
    const Handle h = s.leader(1, LeaderParameters{1, 1, 0, 5, 1, std::nullopt});
    ASSERT_TRUE(run.open(m));
    decoding_context()->view_scale = 0;
    EntityRef ref = decode(h);
    // Restored before the ASSERT, for the sake of tests that run later in the same process.
    decoding_context()->view_scale = 1;
    ASSERT_EQ(ref.kind, 816);
    const auto *styled = static_cast<const StyledItem *>(
        static_cast<const TerminatorSymbol *>(ref.member)->annotated_curve->member);
    EXPECT_EQ(points_of(polyline_of(styled->item)), (Points{{6, 1}, {1, 1}}));
}

// A model whose settings give no arrow sizes still has its leaders, with arrows of size 0,
// and the run is told so once.
TEST(ShapesWithoutArrowSizes, LeadersKeepTheirLinesAndTheRunIsToldOnce) {
    // Arrow sizes can be missing in two ways: the model has no settings element, or it has one
    // with pens but without the second block. Both must give the same result.
    for (bool short_settings : {false, true}) {
        SCOPED_TRACE(short_settings ? "no block 2" : "no settings element");
        Model m;
        if (short_settings) {
            SettingsElement settings;
            settings.pens = std::array<double, 6>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
            m.add_settings(settings);
        }
        // Builders are made by hand here, because the fixture's model already has arrow sizes.
        DraftingBuilder d(m);
        d.drawing(ViewFrame{}, 1);
        ShapesBuilder s(m);
        const Handle a = s.leader(1, LeaderParameters{1, 1, 0, 5, 1, std::nullopt});
        const Handle b = s.leader(1, LeaderParameters{2, 2, 0, 5, 1, std::nullopt});
        TranslateRun run;
        ASSERT_TRUE(run.open(m));
        // Cleared after opening, so the count below covers what the two decodings report and
        // nothing said while the model was opened.
        element_report_reset();
        // Two leaders meet the same lack, which is what makes the expected count of one warning
        // meaningful.
        for (Handle h : {a, b}) {
            EntityRef ref{0, {}, nullptr};
            decode_element(run.number(h), &ref);
            ASSERT_EQ(ref.kind, 816);
            const auto *t = static_cast<const TerminatorSymbol *>(ref.member);
            const auto *symbol = static_cast<const DefinedSymbol *>(t->item->member);
            EXPECT_EQ(symbol->target->y_scale, 0.0);
            EXPECT_EQ(symbol->target->x_scale, 0.0);
            release_decoded(ref);
        }
        // ASSERT, since the next lines read the warning at index 0.
        ASSERT_EQ(run_warning_count(), 1);
        EXPECT_EQ(run_warning_at(0)->code, WARNING_OTHER);
        EXPECT_NE(std::strstr(run_warning_at(0)->text, "no arrow angle and size"), nullptr);
    }
}

// Geometry data cut to `bytes` bytes.
Element cut(Element e, std::size_t bytes) {
    // The element was passed by value, so shortening its first block leaves the caller's element
    // whole.
    e.blocks[0].data.resize(bytes);
    return e;
}

// The elements come from free functions, so their bytes can be altered before they enter the
// model. Some cases break after a good part, such as a sound contour followed by an empty one. The
// whole group must then be dropped and the finished contour given back.
TEST_F(Shapes, ShortOrMalformedShapesAreDropped) {
    const Reals r = Reals::ieee;
    const Points tri = {{0, 0}, {1, 0}, {1, 1}};
    HatchedArea h;
    h.contours = {{1, tri}};
    Element huge_count = contours_element(1, {tri}, 0, r);
    huge_count.blocks[0].data[0] = 0x7F;  // a contour count far beyond the data
    Element huge_points = polyline_element(1, tri, r);
    // This byte belongs to the polyline's point count; setting it claims many more points than the
    // three that are stored.
    huge_points.blocks[0].data[32] = 0x40;
    const struct {
        const char *what;
        Element e;
    } cases[] = {
        {"contour group cut in its points", cut(contours_element(1, {tri, tri}, 0, r), 80)},
        {"contour group cut in its header", cut(contours_element(1, {tri}, 0, r), 16)},
        {"contour count beyond the data", huge_count},
        {"contour without points", contours_element(1, {tri, {}}, 0, r)},
        {"polyline cut", cut(polyline_element(1, tri, r), 60)},
        {"point count beyond the data", huge_points},
        {"hatched area cut before its pattern", cut(hatched_element(1, h, r), 88)},
        {"leader cut", cut(leader_element(1, LeaderParameters{0, 0, 0, 1, 1, std::nullopt}, r), 32)},
    };
    std::vector<Handle> handles;
    for (const auto &k : cases) handles.push_back(m.add(k.e));
    ASSERT_TRUE(run.open(m));
    // Taken after opening, so units the run itself holds are part of the baseline. Failed results
    // are not noted by the fixture, hence the count must match at once.
    const std::size_t before = units_in_use();
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EXPECT_EQ(decode(handles[i]).kind, -1) << cases[i].what;
        EXPECT_EQ(units_in_use(), before) << cases[i].what;
    }
}

// The same blanked element is decoded twice: VISIBILITY -1 drops it, 0 keeps it. Going through
// four kinds of shape shows that each decoder heeds the setting.
TEST_F(Shapes, BlankedShapesUnderVisibility) {
    const Attributes blanked{0, true, 0, 1, 1, ""};
    HatchedArea h;
    h.contours = {{1, {{0, 0}, {1, 0}, {1, 1}}}};
    const Handle handles[] = {
        s.contours(1, {{{0, 0}, {1, 0}, {1, 1}}}, 0, blanked),
        s.polyline(1, {{0, 0}, {1, 1}}, blanked),
        s.hatched(1, h, blanked),
        s.leader(1, LeaderParameters{0, 0, 0, 1, 1, std::nullopt}, blanked),
    };
    ASSERT_TRUE(run.open(m));
    for (Handle hd : handles) {
        run.settings().VISIBILITY = -1;
        EXPECT_EQ(decode(hd).kind, -1) << "handle " << hd;
        run.settings().VISIBILITY = 0;
        EXPECT_NE(decode(hd).kind, -1) << "handle " << hd;
    }
}

// Lets the decoding fail at its first allocation, then at its second, and so on until one attempt
// succeeds. Each failure must return the pool to its starting count, whichever record was half
// built at the time.
TEST_F(Shapes, ExhaustedPoolLeavesNothingBehind) {
    const Points tri = {{0, 0}, {1, 0}, {1, 1}};
    HatchedArea h;
    // Two contours in one area and one in another, so failures fall both inside an area and
    // between areas.
    h.contours = {{1, tri}, {1, tri}, {2, tri}};
    const Handle handles[] = {
        s.contours(1, {tri, tri}),
        s.polyline(1, tri),
        s.hatched(1, h),
        s.leader(1, LeaderParameters{0, 0, 0, 1, 1, std::nullopt}),
    };
    ASSERT_TRUE(run.open(m));
    ASSERT_NE(open_error_log("errors.log"), nullptr);
    const std::size_t before = units_in_use();
    for (Handle hd : handles) {
        int failures = 0;
        // The limit keeps the loop finite; the normal way out is the break after the first
        // success.
        for (int n = 0; n < 400; ++n) {
            geometry_fail_allocation_after(n);
            // The fixture's decode is bypassed because it would hold the successful result until
            // the end of the test, and the unit count is compared right here.
            EntityRef ref{0, {}, nullptr};
            decode_element(run.number(hd), &ref);
            // -1 switches the forced failure off before release and checks run.
            geometry_fail_allocation_after(-1);
            if (ref.kind != -1) {
                release_decoded(ref);
                break;
            }
            EXPECT_EQ(units_in_use(), before) << "handle " << hd << ", failing allocation " << n;
            ++failures;
        }
        // More than three failures show that the decoder was stopped at several depths and not
        // just at its first record.
        EXPECT_GT(failures, 3) << "handle " << hd;
        EXPECT_EQ(units_in_use(), before) << "handle " << hd;
    }
    // The log is closed before it is read back, so what was written to it is in the file.
    close_error_log();
    // What was built is taken back whole, without a record of an unexpected kind.
    EXPECT_EQ(test_env::read_file("errors.log").find("liberation"), std::string::npos);
}

}  // namespace

namespace {

// One element of each shape kind and one point go into the drawing. The point is the one entity
// expected in the output, which shows that the shapes passed through without stopping the
// translation.
TEST(ShapesDrawing, ShapesAndLeadersGoThroughTheWriterAndTheRelease) {
    // The writers of these kinds come later: the drawing is written without them, and every
    // record goes with the drawing's release without a word in the error log.
    TranslateRun run;
    Model m = shapes_model();
    DraftingBuilder d(m);
    ShapesBuilder s(m);
    d.drawing(ViewFrame{}, 1);
    const Points tri = {{0, 0}, {1, 0}, {1, 1}};
    HatchedArea h;
    h.contours = {{1, tri}, {2, tri}};
    s.contours(1, {tri, tri});
    s.polyline(1, tri);
    s.hatched(1, h);
    s.leader(1, LeaderParameters{0, 0, 0, 1, 1, std::nullopt});
    d.point(1, 1, 2);
    ASSERT_TRUE(run.open(m));
    ASSERT_NE(open_error_log("errors.log"), nullptr);
    // Starts at -1, so the 0 expected below must have been stored by the translation.
    int result = -1;
    iges_checker::Result r = run.translate(&result);
    close_error_log();
    EXPECT_EQ(result, 0);
    // Type 116 is the IGES point entity.
    EXPECT_EQ(r.file.of_type(116).size(), 1u);
    // Shapes that leave no entity in the file are still not counted as untranslated.
    EXPECT_EQ(translation_untranslated(), 0);
    EXPECT_EQ(test_env::read_file("errors.log"), "");
}

}  // namespace
