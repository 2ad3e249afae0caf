// Dimensions, general symbols and hatch lines converted into labels, symbols, groups and
// sectioned areas; placed groups and offset curves moved for output.
#include "fixtures/test_env.h"
#include "geometry/convert_annotations.h"
#include "geometry/convert_groups.h"
#include "settings/settings.h"
#include "support/files.h"
#include "toolkit_fixtures.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace toolkit_test;

// Builds dimensions, symbols, hatch lines and replicas from pool records, converts them, and
// checks pointers as well as values, because groups, labels and symbols borrow the members of
// their source instead of copying them. That borrowing sets the order in a test: the result is
// freed first with its own free function, then the source is released, and pool_is_whole comes
// last, since it frees the settings too. The sectioned area made from hatch lines has points of
// its own. Each test gets a fresh pool, log and settings, and sets the fields that steer a
// conversion before calling it.
class AnnotationConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool_release_all();
        pool_reset();
        open_error_log("log.txt");
        settings_ = settings_create();
        // Fatal, because the tests write through settings_ without a check of their own.
        ASSERT_NE(settings_, nullptr);
    }
    void TearDown() override {
        // A fatal assertion may have left a test while refusals were still armed, so they are
        // switched off before anything else.
        geometry_fail_allocation_after(-1);
        close_error_log();
        // The current settings are let go before the pool that holds them is released, so no
        // pointer into released blocks stays behind.
        settings_set_current(nullptr);
        pool_release_all();
    }
    // Every block has come back once the settings are gone too.
    ::testing::AssertionResult pool_is_whole() {
        // The settings take pool blocks as well, so they go before the count. settings_ is null
        // from here on, which makes this the last call of a test that uses the settings.
        settings_free(settings_);
        settings_ = nullptr;
        PoolStats s = pool_stats();
        if (!s.consistent) return ::testing::AssertionFailure() << "free list inconsistent";
        if (s.free_units != s.system_units)
            return ::testing::AssertionFailure() << (s.system_units - s.free_units) << " units still allocated";
        return ::testing::AssertionSuccess();
    }
    static std::size_t free_units() { return pool_stats().free_units; }

    test_env::TempDir dir_;
    Settings *settings_ = nullptr;
};

// ---- builders of the contents the translation makes ----

SelectEntity *select_of(int kind_code, void *member) {
    SelectEntity *s = new_select_entity();
    s->kind = kind_code;
    s->member = member;
    return s;
}

// A text occurrence (844) whose item is a composite text (866) of one text.
SelectEntity *text_content(const char *text) {
    CompositeText *note = new_composite_text();
    note->count = 1;
    // The chain is content, styled item, reference, composite text and then the list with one text
    // in it; text_of walks back down the first four of them.
    note->collected_text = geometry_array<SelectEntity *>(1);
    note->collected_text[0] = new_select_entity();
    build_styled_text(note->collected_text[0], text, 3.0, 2.5, 1, 1.5707963, 0.0, 0, 0, 0.0, 0.0, 0.0, 4);
    StyledItem *occurrence = new_styled_item();
    occurrence->item = ref(kind::composite_text, note);
    return select_of(kind::annotation_text_occurrence, occurrence);
}

CompositeText *text_of(const SelectEntity *content) {
    return static_cast<CompositeText *>(static_cast<StyledItem *>(content->member)->item->member);
}

// A leader (816) whose arrow stands at (x, y) and whose line runs on through `further`.
SelectEntity *leader_content(double x, double y, std::vector<Xyz> further) {
    TerminatorSymbol *t = new_terminator_symbol();
    std::vector<double> xs, ys;
    // Only x and y are passed on; a z in further is dropped. The arrow's own point is not in these
    // lists but is handed to build_leader separately, and it becomes point 0 of the line, so three
    // further points give a line of four.
    for (const Xyz &p : further) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    build_leader(t, 1.55291, 2.89778, x, y, 0.0, 0.0, static_cast<int>(further.size()), 1, xs.data(), ys.data(), 0.0);
    return select_of(kind::terminator_symbol, t);
}

// A witness line (813, form 40) through two points.
SelectEntity *witness_content(float x1, float y1, float x2, float y2) {
    StyledItem *w = new_styled_item();
    // A grouped witness line has its form changed from 40 to 11, so starting at 40 lets a test see
    // whether the change took place.
    w->header.form = 40;
    const float xs[] = {x1, x2}, ys[] = {y1, y2};
    build_styled_polyline(w, 1, 2, xs, ys, 0.0);
    return select_of(kind::annotation_curve_occurrence, w);
}

DraughtingCallout *callout(std::vector<SelectEntity *> contents) {
    DraughtingCallout *c = new_draughting_callout();
    std::snprintf(c->header.name, sizeof c->header.name, "DIM1");
    c->header.colour = 3;
    c->header.level = 12;
    // The array has exactly as many slots as contents, and the callout owns what they point to:
    // releasing it releases the contents too.
    c->contents_count = static_cast<int>(contents.size());
    c->contents = geometry_array<SelectEntity *>(c->contents_count);
    for (int i = 0; i < c->contents_count; ++i) c->contents[i] = contents[i];
    return c;
}

// Angular: text, witness lines 1 and 2, leaders 3 and 4. Linear: text, leaders 1 and 2,
// witness lines 3 and 4. Diameter: text, leaders 1 and 2. Radius: text, leader 1.
DraughtingCallout *angular(int count) {
    std::vector<SelectEntity *> c = {text_content("45"), witness_content(0, 0, 10, 0), witness_content(0, 0, 0, 10),
                                     leader_content(10, 1, {{5, 5}}), leader_content(1, 10, {{5, 5}})};
    // All five are built and those beyond count released again, so angular(3) keeps the text and
    // both witness lines and gives up the two leaders. The vector is then cut back, so that
    // callout never sees a released element.
    for (size_t i = count; i < c.size(); ++i) release_draughting_callout_element(c[i]);
    c.resize(count);
    return callout(c);
}

DraughtingCallout *linear(int count) {
    std::vector<SelectEntity *> c = {text_content("12.5"), leader_content(0, 0, {{5, 0}, {5, 2}, {5, 0}}),
                                     leader_content(10, 0, {{5, 0}, {5, 2}, {5, 0}}), witness_content(0, -5, 0, 0),
                                     witness_content(10, -5, 10, 0)};
    // With the other order of slots, linear(3) keeps the text and the leaders, and linear(4) lacks
    // only the second witness line.
    for (size_t i = count; i < c.size(); ++i) release_draughting_callout_element(c[i]);
    c.resize(count);
    return callout(c);
}

DraughtingCallout *diameter() {
    return callout({text_content("20"), leader_content(-10, 0, {{0, 0}}), leader_content(10, 0, {{0, 0}})});
}

DraughtingCallout *radius(bool with_leader) {
    if (!with_leader) return callout({text_content("R5")});
    return callout({text_content("R5"), leader_content(5, 0, {{0, 0}})});
}

Polyline *line_of(const SelectEntity *leader) {
    // The line is reached through the styled item on annotated_curve; like text_of, the walk
    // relies on the builder's shape and does not look at the kinds.
    auto *t = static_cast<TerminatorSymbol *>(leader->member);
    auto *styled = static_cast<StyledItem *>(t->annotated_curve->member);
    return static_cast<Polyline *>(styled->item->member);
}

CartesianPoint *arrow_of(const SelectEntity *leader) {
    // The arrow's location is a record apart from point 0 of the line, so a conversion that moves
    // the leader has to move both, and the merging test looks at both.
    auto *t = static_cast<TerminatorSymbol *>(leader->member);
    auto *placement = static_cast<DefinedSymbol *>(t->item->member)->target->placement;
    return static_cast<Axis2Placement2d *>(placement->member)->location;
}

std::vector<Xyz> points_of(const Polyline *p) {
    std::vector<Xyz> out;
    for (int i = 0; i < p->point_count; ++i)
        out.push_back({p->points[i]->coordinates[0], p->points[i]->coordinates[1], p->points[i]->coordinates[2]});
    return out;
}

void expect_points(const Polyline *p, std::vector<Xyz> expected) {
    // Guards the loop's indexing. An ASSERT leaves only this helper, so the calling test carries
    // on after the failure is recorded.
    ASSERT_EQ(p->point_count, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_XYZ(*p->points[i], expected[i].x, expected[i].y, expected[i].z, 1e-12);
    }
}

std::vector<int> kinds_of(const Group *g) {
    std::vector<int> out;
    for (int i = 0; i < g->element_count; ++i) out.push_back(g->elements[i]->kind);
    return out;
}

// ---- dimensions as groups ----

TEST_F(AnnotationConvertTest, AngularDimensionGroups) {
    struct Case {
        const char *what;
        int contents;
        int rudax;
        std::vector<int> kinds;
        std::vector<int> slots;  // the content whose member each element holds (-1: the dimension)
    };
    const Case cases[] = {
        {"three contents: text and witness lines", 3, 0, {866, 813, 813}, {0, 1, 2}},
        {"five contents: leaders before witness lines", 5, 0, {866, 816, 816, 813, 813}, {0, 3, 4, 1, 2}},
        {"RUDAX: the dimension itself", 5, 1, {852}, {-1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Chooses the outcome: with RUDAX at 1 the group holds the dimension itself as one
        // element, with 0 it holds the parts.
        settings_->RUDAX = c.rudax;
        DraughtingCallout *dim = angular(c.contents);
        Group *g = angular_dimension_to_group(dim);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->kind, kind::group);
        EXPECT_STREQ(g->header.name, "DIM1");
        EXPECT_EQ(g->header.level, 12);
        EXPECT_EQ(g->definition_flag, 0);
        EXPECT_EQ(kinds_of(g), c.kinds);
        for (int i = 0; i < g->element_count; ++i) {
            int slot = c.slots[i];
            // Slot 0 is special: the group takes the composite text inside the text occurrence,
            // not the occurrence. For the other slots it is the content's own member: with five
            // contents element 1 has slot 3 and must hold the first leader.
            void *expected = slot < 0 ? static_cast<void *>(dim)
                             : slot == 0 ? static_cast<void *>(text_of(dim->contents[0]))
                                         : dim->contents[slot]->member;
            EXPECT_EQ(g->elements[i]->member, expected) << "element " << i;
            EXPECT_EQ(g->elements[i]->header.entity_number, -1) << "a new reference has the initial header";
        }
        // The witness lines are written as plain witness curves once grouped.
        int witness_form = c.rudax ? 40 : 11;
        // Read through the dimension and not through the group: the styled item is shared, so the
        // change from 40 to 11 shows in the source. With RUDAX the witness lines are not touched
        // and stay at 40.
        EXPECT_EQ(static_cast<StyledItem *>(dim->contents[1]->member)->header.form, witness_form);
        free_converted_group(g);
        release_draughting_callout(dim);
    }
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(AnnotationConvertTest, LeaderGroupsOfLinearDiameterAndRadiusLeaveTheTextOut) {
    struct Case {
        const char *what;
        DraughtingCallout *(*make)();
        Group *(*convert)(DraughtingCallout *);
        std::vector<int> kinds;
        std::vector<int> slots;
    };
    const Case cases[] = {
        {"linear, five contents", [] { return linear(5); }, linear_dimension_to_group, {816, 816, 813, 813}, {1, 2, 3, 4}},
        {"linear, three contents", [] { return linear(3); }, linear_dimension_to_group, {816, 816}, {1, 2}},
        {"linear, four contents", [] { return linear(4); }, linear_dimension_to_group, {816, 816, 813}, {1, 2, 3}},
        {"diameter", diameter, [](DraughtingCallout *d) { return diameter_leaders_to_group(d); }, {816, 816}, {1, 2}},
        {"radius", [] { return radius(true); }, [](DraughtingCallout *d) { return radius_leaders_to_group(d); },
         {816}, {1}},
        {"radius without leader", [] { return radius(false); },
         [](DraughtingCallout *d) { return radius_leaders_to_group(d); }, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DraughtingCallout *dim = c.make();
        Group *g = c.convert(dim);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(kinds_of(g), c.kinds);
        // No slot list contains 0, which is how the text is seen to be left out. The pointer
        // comparison shows that the member is shared.
        for (int i = 0; i < g->element_count; ++i) EXPECT_EQ(g->elements[i]->member, dim->contents[c.slots[i]]->member);
        if (g->element_count == 0) {
            EXPECT_EQ(g->elements, nullptr);
        }
        for (int i = 0; i < dim->contents_count; ++i) {
            if (dim->contents[i]->kind == kind::annotation_curve_occurrence) {
                EXPECT_EQ(static_cast<StyledItem *>(dim->contents[i]->member)->header.form, 11);
            }
        }
        free_converted_group(g);
        release_draughting_callout(dim);
    }
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(AnnotationConvertTest, ContentOfAnotherKindInAPartSlotIsLeftOut) {
    // A text occurrence where a leader belongs must not be handed on as a leader.
    DraughtingCallout *dim = callout({text_content("1"), text_content("2"), leader_content(1, 1, {{2, 2}})});
    Group *g = diameter_leaders_to_group(dim);
    ASSERT_NE(g, nullptr);
    // The group closes up over the skipped slot: its one element is content 2, not an empty place
    // followed by it.
    EXPECT_EQ(kinds_of(g), (std::vector<int>{816}));
    EXPECT_EQ(g->elements[0]->member, dim->contents[2]->member);
    free_converted_group(g);
    release_draughting_callout(dim);
    EXPECT_TRUE(pool_is_whole());
}

// ---- dimensions as labels and symbols ----

TEST_F(AnnotationConvertTest, DiameterAsLabelSharesItsContents) {
    DraughtingCallout *dim = diameter();
    // Set here so that the label's null centre further down shows that the centre is not passed
    // on.
    dim->centre = point(1, 2);
    DraughtingCallout *label = dimension_to_label(dim);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->header.name, "DIM1");
    EXPECT_EQ(label->header.colour, 3);
    EXPECT_EQ(label->contents_count, 3);
    // The very same array, not a copy of it. Freeing the label must therefore leave the contents
    // alone, and the dimension has to be released after it.
    EXPECT_EQ(label->contents, dim->contents);
    EXPECT_EQ(label->centre, nullptr);
    free_converted_label(label);
    release_draughting_callout(dim);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(AnnotationConvertTest, RadiusAsSymbol) {
    for (bool with_leader : {true, false}) {
        SCOPED_TRACE(with_leader ? "with leader" : "without leader");
        DraughtingCallout *dim = radius(with_leader);
        GeneralSymbol *s = radius_to_symbol(dim);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->header.name, "DIM1");
        EXPECT_EQ(s->note, text_of(dim->contents[0]));
        EXPECT_EQ(s->geometry_count, 0);
        ASSERT_EQ(s->leader_count, with_leader ? 1 : 0);
        if (with_leader) {
            // A symbol takes the content itself as its leader, while a group takes only the
            // content's member.
            EXPECT_EQ(s->leaders[0], dim->contents[1]);
        }
        free_converted_symbol(s);
        release_draughting_callout(dim);
    }
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(AnnotationConvertTest, LinearAsSymbolTakesLeadersAndWitnessLines) {
    DraughtingCallout *dim = linear(5);
    std::vector<Xyz> first_before = points_of(line_of(dim->contents[1]));
    GeneralSymbol *s = linear_dimension_to_symbol(dim);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->note, text_of(dim->contents[0]));
    ASSERT_EQ(s->leader_count, 2);
    EXPECT_EQ(s->leaders[0], dim->contents[1]);
    EXPECT_EQ(s->leaders[1], dim->contents[2]);
    ASSERT_EQ(s->geometry_count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s->geometry[i]->kind, kind::annotation_curve_occurrence);
        // The witness lines are contents 3 and 4, so geometry i goes with content 3 + i. The
        // styled item is shared, as its changed form shows.
        EXPECT_EQ(s->geometry[i]->member, dim->contents[3 + i]->member);
        EXPECT_EQ(static_cast<StyledItem *>(dim->contents[3 + i]->member)->header.form, 11);
    }
    // The arrows stand at x = 0 and x = 10, so the leaders are not merged and the first line keeps
    // its four points.
    EXPECT_EQ(points_of(line_of(dim->contents[1])).size(), first_before.size());
    free_converted_symbol(s);
    release_draughting_callout(dim);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(AnnotationConvertTest, LinearAsSymbolMergesLeadersOnOneArrowPoint) {
    struct Case {
        const char *what;
        int coul_txt_cot;
        std::vector<Xyz> first_further;   // the first leader runs from (3, 0) through these
        std::vector<Xyz> second_further;  // the second from (3, 0), or (8, 0) when apart
        bool apart;
        int leaders;
        std::vector<Xyz> first_after;
        Xyz arrow_after;
    };
    // Merging takes three things together: the setting, arrows on one point and a second line of
    // only two points. The first three cases each lack one of them and keep both leaders. The
    // redrawing depends on point 2 of the first line lying on the arrow: (3, 0) sets it off, (4,
    // 0) does not.
    const Case cases[] = {
        {"setting off: both leaders", 0, {{5, 0}, {3, 0}, {6, 0}}, {{7, 0}}, false, 2,
         {{3, 0}, {5, 0}, {3, 0}, {6, 0}}, {3, 0}},
        {"arrows apart: both leaders", 1, {{5, 0}, {3, 0}, {6, 0}}, {{7, 0}}, true, 2,
         {{3, 0}, {5, 0}, {3, 0}, {6, 0}}, {3, 0}},
        {"second line of three points: both leaders", 1, {{5, 0}, {3, 0}, {6, 0}}, {{7, 0}, {7, 1}}, false, 2,
         {{3, 0}, {5, 0}, {3, 0}, {6, 0}}, {3, 0}},
        {"shared arrow: first leader only, unchanged", 1, {{5, 0}, {4, 0}, {6, 0}}, {{7, 0}}, false, 1,
         {{3, 0}, {5, 0}, {4, 0}, {6, 0}}, {3, 0}},
        // Points 1 and 3 change places, then point 0 and the arrow take the former point 1.
        {"first leader back through the arrow: redrawn from its point 1", 1, {{5, 0}, {3, 0}, {6, 0}}, {{7, 0}},
         false, 1, {{5, 0}, {6, 0}, {3, 0}, {5, 0}}, {5, 0}},
        {"first leader of two points: no third point to compare", 1, {{5, 0}}, {{7, 0}}, false, 1,
         {{3, 0}, {5, 0}}, {3, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        settings_->COUL_TXT_COT = c.coul_txt_cot;
        DraughtingCallout *dim = callout({text_content("7"), leader_content(3, 0, c.first_further),
                                          leader_content(c.apart ? 8 : 3, 0, c.second_further)});
        GeneralSymbol *s = linear_dimension_to_symbol(dim);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->leader_count, c.leaders);
        EXPECT_EQ(s->leaders[0], dim->contents[1]);
        EXPECT_EQ(s->geometry_count, 0);
        // Checked on the dimension, because the symbol shares the leader and the redrawing is done
        // in the source's own points.
        expect_points(line_of(dim->contents[1]), c.first_after);
        EXPECT_XYZ(*arrow_of(dim->contents[1]), c.arrow_after.x, c.arrow_after.y, 0.0, 1e-12);
        free_converted_symbol(s);
        release_draughting_callout(dim);
    }
    EXPECT_TRUE(pool_is_whole());
}

// ---- general symbols as groups ----

TEST_F(AnnotationConvertTest, SymbolAsGroupNoteLeadersThenGeometry) {
    GeneralSymbol *symbol = new_general_symbol();
    std::snprintf(symbol->header.name, sizeof symbol->header.name, "SYM");
    SelectEntity *text = text_content("A");
    symbol->note = text_of(text);
    static_cast<StyledItem *>(text->member)->item->member = nullptr;  // the symbol owns the note now
    // The link to the note was cut on the line above; without that, this release would free the
    // note the symbol now holds.
    release_draughting_callout_element(text);
    symbol->leader_count = 2;
    symbol->leaders = geometry_array<SelectEntity *>(2);
    symbol->leaders[0] = leader_content(0, 0, {{1, 1}});
    symbol->leaders[1] = leader_content(2, 0, {{1, 1}});
    symbol->geometry_count = 3;
    symbol->geometry = geometry_array<EntityRef *>(3);
    symbol->geometry[0] = line({0, 0}, {1, 0});
    symbol->geometry[1] = polyline({{0, 0}, {1, 1}, {2, 0}});
    symbol->geometry[2] = line({0, 1}, {1, 1});
    symbol->geometry[2]->header.colour = 6;

    Group *g = symbol_to_group(symbol);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->header.name, "SYM");
    EXPECT_EQ(kinds_of(g), (std::vector<int>{866, 816, 816, 100, 101, 100}));
    EXPECT_EQ(g->elements[0]->member, symbol->note);
    EXPECT_EQ(g->elements[1]->member, symbol->leaders[0]->member);
    EXPECT_EQ(g->elements[2]->member, symbol->leaders[1]->member);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g->elements[3 + i]->member, symbol->geometry[i]->member);
    // Element 5 is geometry 2, after one note and two leaders. Its reference is carried over with
    // its header, unlike the new references around the members of a dimension.
    EXPECT_EQ(g->elements[5]->header.colour, 6) << "a geometry reference keeps its own header";
    free_converted_group(g);
    release_general_symbol(symbol);
    EXPECT_TRUE(pool_is_whole());
}

// ---- hatch lines as a sectioned area ----

StyledItem *hatch_lines(int form, std::vector<Xyz> ends) {
    StyledItem *h = new_styled_item();
    h->header.form = form;
    h->header.colour = 5;
    // An empty polyline is made first and its points are filled in by hand, two per hatch line: an
    // even index is a start, the odd one after it the end.
    h->item = polyline({});
    Polyline *p = static_cast<Polyline *>(h->item->member);
    p->point_count = static_cast<int>(ends.size());
    p->points = geometry_array<CartesianPoint *>(p->point_count);
    for (int i = 0; i < p->point_count; ++i) p->points[i] = point(ends[i].x, ends[i].y, ends[i].z);
    return h;
}

FillAreaStyleHatching *hatching_of(const AnnotationFillAreaOccurrence *a) {
    // EXPECT and not ASSERT, because an ASSERT can stand only in a function that returns void.
    EXPECT_EQ(a->assignment_count, 1);
    const PresentationStyleAssignment *style = a->assignments[0];
    EXPECT_EQ(style->style_count, 1);
    EXPECT_EQ(style->styles[0]->kind, kind::fill_area_style);
    const FillAreaStyle *fill = static_cast<FillAreaStyle *>(style->styles[0]->member);
    EXPECT_EQ(fill->fill_style_count, 1);
    EXPECT_EQ(fill->fill_styles[0]->kind, kind::fill_area_style_hatching);
    return static_cast<FillAreaStyleHatching *>(fill->fill_styles[0]->member);
}

Polyline *outline_of(const AnnotationFillAreaOccurrence *a) {
    EXPECT_EQ(a->item->kind, kind::annotation_fill_area);
    const AnnotationFillArea *fill = static_cast<AnnotationFillArea *>(a->item->member);
    EXPECT_EQ(fill->boundary_count, 1);
    EXPECT_EQ(fill->boundaries[0]->kind, kind::polyline);
    return static_cast<Polyline *>(fill->boundaries[0]->member);
}

TEST_F(AnnotationConvertTest, HatchLinesBecomeAClosedSectionedArea) {
    // Three lines, 2 apart, each from x = 0 to x = 10: (0,0)-(10,0), (0,2)-(10,2), (0,4)-(10,4),
    // a little off the grid in z to show the points are copied whole.
    std::vector<Xyz> ends = {{0, 0, 1}, {10, 0, 1}, {0, 2, 1}, {10, 2, 1}, {0, 4, 1}, {10, 4, 1}};
    StyledItem *source = hatch_lines(34, ends);
    AnnotationFillAreaOccurrence *area = hatch_lines_to_fill_area(source);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->header.form, 0);
    EXPECT_EQ(area->header.colour, 5);
    EXPECT_EQ(area->fill_style_target, nullptr);

    FillAreaStyleHatching *h = hatching_of(area);
    ASSERT_NE(h->hatch_line_appearance, nullptr);
    EXPECT_STREQ(h->hatch_line_appearance->name, "4");
    // Lines that start at (0, 0) and (0, 2) are 2 apart. The angle expected next is 45 degrees,
    // about 0.785, although these lines run along x.
    EXPECT_DOUBLE_EQ(h->start_of_next_hatch_line->first->magnitude, 2.0);
    EXPECT_NEAR(h->hatch_line_angle, std::atan(1.0), 1e-12);
    Polyline *lines = static_cast<Polyline *>(source->item->member);
    // A point of its own with the same coordinates, so that area and source can each release
    // theirs.
    EXPECT_NE(h->pattern_start, lines->points[0]);
    EXPECT_XYZ(*h->pattern_start, 0, 0, 1, 0);

    // Starts 0, 2, 4, ends 5, 3, 1, and point 0 again.
    Polyline *outline = outline_of(area);
    // Up along the starts, (0, 0), (0, 2), (0, 4), back down along the ends, (10, 4), (10, 2),
    // (10, 0), and home to (0, 0): the rim of the hatched field without crossing itself.
    expect_points(outline, {ends[0], ends[2], ends[4], ends[5], ends[3], ends[1], ends[0]});
    // No record may be shared, neither with the source nor between first and last point, or the
    // releases below would free it twice.
    for (int i = 0; i < outline->point_count; ++i)
        for (int j = 0; j < lines->point_count; ++j) ASSERT_NE(outline->points[i], lines->points[j]);
    EXPECT_NE(outline->points[0], outline->points[6]);

    expect_points(lines, ends);  // the source stands as it was
    release_annotation_fill_area_occurrence(area);
    release_styled_item(source);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(AnnotationConvertTest, HatchLinesOfOneLineAnOddPointOrNone) {
    struct Case {
        const char *what;
        std::vector<Xyz> ends;
        std::vector<int> outline;  // indices of the source points; empty: no area
        double spacing;
    };
    // In the second case five points make two lines, and (9, 9) has no partner: starts 0 and 2,
    // ends 3 and 1, then 0 again. Fewer than two points make no line, so there is no area.
    const Case cases[] = {
        {"one line: no spacing to measure", {{0, 0}, {4, 0}}, {0, 1, 0}, 0.0},
        {"an odd last point is left out", {{0, 0}, {4, 0}, {0, 3}, {4, 3}, {9, 9}}, {0, 2, 3, 1, 0}, 3.0},
        {"a single point", {{1, 1}}, {}, 0.0},
        {"no point", {}, {}, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StyledItem *source = hatch_lines(31, c.ends);
        AnnotationFillAreaOccurrence *area = hatch_lines_to_fill_area(source);
        if (c.outline.empty()) {
            EXPECT_EQ(area, nullptr);
        } else {
            ASSERT_NE(area, nullptr);
            EXPECT_STREQ(hatching_of(area)->hatch_line_appearance->name, "1");
            EXPECT_DOUBLE_EQ(hatching_of(area)->start_of_next_hatch_line->first->magnitude, c.spacing);
            std::vector<Xyz> expected;
            for (int i : c.outline) expected.push_back(c.ends[i]);
            expect_points(outline_of(area), expected);
        }
        release_annotation_fill_area_occurrence(area);
        release_styled_item(source);
    }
    EXPECT_TRUE(pool_is_whole());
}

// ---- exhaustion: nothing half built is kept, nothing of the source changes ----

TEST_F(AnnotationConvertTest, ExhaustionLeavesThePoolAndTheSourceAsTheyWere) {
    // With the setting on and both arrows on (3, 0), the linear symbol goes the way that redraws
    // the first leader, so its run shows whether a refusal leaves the source's points alone.
    settings_->COUL_TXT_COT = 1;
    StyledItem *hatch = hatch_lines(35, {{0, 0}, {4, 0}, {0, 1}, {4, 1}});
    DraughtingCallout *lin = callout({text_content("7"), leader_content(3, 0, {{5, 0}, {3, 0}, {6, 0}}),
                                      leader_content(3, 0, {{7, 0}}), witness_content(0, -5, 0, 0)});
    GeneralSymbol *symbol = new_general_symbol();
    symbol->geometry_count = 2;
    symbol->geometry = geometry_array<EntityRef *>(2);
    symbol->geometry[0] = line({0, 0}, {1, 0});
    symbol->geometry[1] = line({0, 1}, {1, 1});

    // Each run gets all three sources, uses its own, and frees the result before it returns. After
    // a refusal the result is null and the free function is called with that.
    struct Conversion {
        const char *what;
        bool (*run)(StyledItem *, DraughtingCallout *, GeneralSymbol *);  // true when it succeeded
    };
    const Conversion conversions[] = {
        {"hatch lines",
         [](StyledItem *h, DraughtingCallout *, GeneralSymbol *) {
             AnnotationFillAreaOccurrence *a = hatch_lines_to_fill_area(h);
             release_annotation_fill_area_occurrence(a);
             return a != nullptr;
         }},
        {"linear symbol",
         [](StyledItem *, DraughtingCallout *d, GeneralSymbol *) {
             GeneralSymbol *s = linear_dimension_to_symbol(d);
             free_converted_symbol(s);
             return s != nullptr;
         }},
        {"linear group",
         [](StyledItem *, DraughtingCallout *d, GeneralSymbol *) {
             Group *g = linear_dimension_to_group(d);
             free_converted_group(g);
             return g != nullptr;
         }},
        {"symbol group",
         [](StyledItem *, DraughtingCallout *, GeneralSymbol *s) {
             Group *g = symbol_to_group(s);
             free_converted_group(g);
             return g != nullptr;
         }},
    };
    StyledItem *witness = static_cast<StyledItem *>(lin->contents[3]->member);
    for (const Conversion &c : conversions) {
        SCOPED_TRACE(c.what);
        // Taken anew for each conversion, because a successful one may change the source: after
        // the linear symbol the first leader reads (5, 0), (6, 0), (3, 0), (5, 0).
        const std::vector<Xyz> leader_before = points_of(line_of(lin->contents[1]));
        int n = 0;
        for (;; ++n) {
            ASSERT_LT(n, 100) << "never succeeds";
            // Set back each round, since a successful linear conversion leaves the witness line at
            // 11.
            witness->header.form = 40;
            std::size_t before = free_units();
            geometry_fail_allocation_after(n);
            bool done = c.run(hatch, lin, symbol);
            geometry_fail_allocation_after(-1);
            EXPECT_EQ(free_units(), before) << "after failing allocation " << n;
            if (done) break;
            EXPECT_EQ(witness->header.form, 40) << "a failed conversion changed the dimension";
            expect_points(line_of(lin->contents[1]), leader_before);
        }
        EXPECT_GT(n, 0);
    }
    release_styled_item(hatch);
    release_draughting_callout(lin);
    release_general_symbol(symbol);
    EXPECT_TRUE(pool_is_whole());
}

// ---- placed groups and offset curves ----

TransformationSelect *operator_3d(double angle, Xyz origin, double scale) {
    CartesianTransformationOperator3d *op = new_transformation_3d();
    // A turn about z by angle: for a quarter turn axis 1 is (0, 1, 0) and axis 2 is (-1, 0, 0), up
    // to rounding.
    op->axis1 = direction(std::cos(angle), std::sin(angle), 0);
    op->axis2 = direction(-std::sin(angle), std::cos(angle), 0);
    op->axis3 = direction(0, 0, 1);
    op->local_origin = point(origin.x, origin.y, origin.z);
    op->scale = scale;
    TransformationSelect *t = new_transformation_select();
    t->kind = kind::cartesian_transformation_operator_3d;
    t->member = op;
    return t;
}

GeometricSetReplica *replica_of_two_lines(TransformationSelect *t) {
    Group *parent = new_group();
    parent->kind = kind::group;
    parent->definition_flag = 1;
    parent->writer_option = 3;
    parent->element_count = 2;
    parent->elements = geometry_array<EntityRef *>(2);
    parent->elements[0] = line({1, 0}, {2, 0});
    parent->elements[1] = polyline({{0, 1}, {0, 2}});
    GeometricSetReplica *r = new_geometric_set_replica();
    std::snprintf(r->header.name, sizeof r->header.name, "DITTO");
    r->parent = parent;
    r->transformation = t;
    r->instance_flag = 1;
    return r;
}

TEST_F(AnnotationConvertTest, ReplicaExpandsIntoItsParentsElementsMoved) {
    // A quarter turn about the origin, then (5, 2, 0), scale 2: p -> (5 - 2y, 2 + 2x).
    GeometricSetReplica *r = replica_of_two_lines(operator_3d(std::acos(-1.0) / 2, {5, 2, 0}, 2.0));
    Group *g = replica_to_group(r, move_settings(current_settings()));
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->header.name, "DITTO");
    EXPECT_EQ(g->kind, kind::group);
    EXPECT_EQ(g->element_count, 2);
    // The parent's own array, whose elements have been moved in place, so the parent stands moved
    // as well until it is put back.
    EXPECT_EQ(g->elements, r->parent->elements);
    EXPECT_EQ(g->definition_flag, 1);
    EXPECT_EQ(g->writer_option, 3);
    Line *l = static_cast<Line *>(g->elements[0]->member);
    // (1, 0) goes to (5 - 0, 2 + 2) and (2, 0) to (5 - 0, 2 + 4). The length of 1 is scaled to 2,
    // and of the polyline (0, 1) goes to (5 - 2, 2).
    EXPECT_XYZ(*l->start_point, 5, 4, 0, 1e-12);
    EXPECT_XYZ(*l->end_point, 5, 6, 0, 1e-12);
    EXPECT_NEAR(l->direction->magnitude, 2.0, 1e-12);
    expect_points(static_cast<Polyline *>(g->elements[1]->member), {{3, 2}, {1, 2}});
    free_replica_group(g);
    release_geometric_set_replica(r);
    EXPECT_TRUE(pool_is_whole());
}

// A ditto's 2D placement (a quarter turn to (5, 2), its second axis left out) moves the
// parent's elements too; put back, they stand where they stood for the next replica.
TEST_F(AnnotationConvertTest, ReplicaWithAPlanarTransformationIsExpandedAndPutBack) {
    TransformationSelect *t = new_transformation_select();
    t->kind = kind::cartesian_transformation_operator_2d;
    CartesianTransformationOperator2d *op = new_transformation_2d();
    // Axis 2 stays unset. The polyline's (0, 1) is still expected at (3, 2), so the conversion has
    // to supply it as axis 1 turned by a quarter, (-1, 0).
    op->axis1 = direction(0, 1, 0);
    op->local_origin = point(5, 2);
    op->scale = 2.0;
    t->member = op;
    GeometricSetReplica *r = replica_of_two_lines(t);
    Group *g = replica_to_group(r, move_settings(current_settings()));
    ASSERT_NE(g, nullptr);
    Line *l = static_cast<Line *>(r->parent->elements[0]->member);
    EXPECT_XYZ(*l->start_point, 5, 4, 0, 1e-12);
    expect_points(static_cast<Polyline *>(g->elements[1]->member), {{3, 2}, {1, 2}});
    // Comes before the group is freed, because it works from the group and the replica together. l
    // stays valid, as the records are moved and not replaced.
    put_back_replica_group(g, r, move_settings(current_settings()));
    EXPECT_XYZ(*l->start_point, 1, 0, 0, 1e-12);
    EXPECT_XYZ(*l->end_point, 2, 0, 0, 1e-12);
    EXPECT_NEAR(l->direction->magnitude, 1.0, 1e-12);
    expect_points(static_cast<Polyline *>(g->elements[1]->member), {{0, 1}, {0, 2}});
    free_replica_group(g);
    release_geometric_set_replica(r);
    EXPECT_TRUE(pool_is_whole());
}

// OFFSET_TO_CURVE: a line moved to its side N x T by the distance (whatever the length of
// the ref direction), nothing without a usable ref direction.
TEST_F(AnnotationConvertTest, OffsetCurveIsOffsetInItsPlane) {
    struct Case {
        const char *what;
        double distance;
        bool with_ref;
        Xyz ref;
        bool offset;
        Xyz shift;
    };
    // The line runs along T = (1, 0, 0). With N = (0, 0, 1), N x T is (0, 1, 0), and distance 2
    // gives (0, 2, 0); N = (0, 0, -1) turns it into (0, -2, 0). A negative distance likewise
    // changes the side.
    const Case cases[] = {
        {"distance 2 about +z, a ref of length 3", 2.0, true, {0, 0, 3}, true, {0, 2, 0}},
        {"negative distance", -5.0, true, {0, 0, 1}, true, {0, -5, 0}},
        {"about -z: the other side", 2.0, true, {0, 0, -1}, true, {0, -2, 0}},
        {"ref of length 0: refused", 2.0, true, {0, 0, 0}, false, {0, 0, 0}},
        {"no ref: refused", 2.0, false, {}, false, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OffsetCurve3d *offset = new_offset_curve_3d();
        offset->basis_curve = line({1, 1, 0}, {4, 1, 0});
        offset->distance = c.distance;
        if (c.with_ref) offset->ref_direction = direction(c.ref.x, c.ref.y, c.ref.z);
        const Xyz &s = c.shift;
        Polyline *made = nullptr;
        // The basis curve itself comes back, moved in place, or null when the offset is refused.
        // For a line, made stays null.
        EXPECT_EQ(offset_curve_to_curve(offset, &made), c.offset ? offset->basis_curve : nullptr);
        EXPECT_EQ(made, nullptr);
        Line *l = static_cast<Line *>(offset->basis_curve->member);
        // The refused cases have a shift of zero, so these lines also check that a refusal leaves
        // the line where it was.
        EXPECT_XYZ(*l->start_point, 1 + s.x, 1 + s.y, s.z, 1e-12);
        EXPECT_XYZ(*l->end_point, 4 + s.x, 1 + s.y, s.z, 1e-12);
        release_offset_curve_3d(offset);
    }
    EXPECT_TRUE(pool_is_whole());
}

}  // namespace
