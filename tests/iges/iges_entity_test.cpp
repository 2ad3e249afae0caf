// begin_entity's attribute rules and the colour definitions, seen in the directory entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "geometry/kinds.h"
#include "iges/iges_drawing.h"
#include "iges_fixture.h"
#include "support/index_stack.h"

namespace {
// Writes small IGES runs through IgesRun, reads the text back with iges_checker and compares
// directory fields with what begin_entity was asked for. Most cases go through write_one, which
// adjusts the run, starts it, writes a single entity at a given depth and hands back the checked
// entry. The view and colour table tests write several entities in one run, because their results
// depend on state that earlier entities leave in the writer or in the table. The last two tests
// call standard_colour and dispatched_kinds directly and write nothing.
struct Header {
    int type = 110, transform = 0, view = 0, form = 0, line_font = 1, colour = 0, level = 0, line_weight = 0,
        blank = 0, subordinate = 0, use = 0, hierarchy = 0;
    const char *name = "";
    long identifier = -1;
    int depth = 1;
};

// Writes the entity described by `h` (after `before` has adjusted the run) and returns
// its checked directory entry.
iges_checker::Entity write_one(const Header &h, const std::function<void(IgesRun &)> &before = {}) {
    IgesRun run;
    // The callback runs ahead of start(), so changed settings are in place before anything is
    // written. An empty std::function tests false, which lets table rows pass nullptr.
    if (before) before(run);
    run.start();
    run.writer().depth = h.depth;
    begin_entity(h.type, h.transform, h.view, h.form, h.line_font, h.colour, h.level, h.line_weight, h.blank,
                 h.subordinate, h.use, h.hierarchy, h.name, h.identifier);
    start_parameters();
    // One value serves every type here, since callers mostly compare directory fields. The null
    // note in LabelsAndNullNote depends on it being dropped: its parameters read back as just "0".
    add_parameter("1.0");
    end_entity();
    iges_checker::Result r = iges_checker::check_text(run.finish());
    // A fatal ASSERT needs a function returning void, so a failure is recorded and execution goes
    // on. The empty check that follows is therefore needed before back().
    EXPECT_TRUE(r.ok()) << r.report();
    if (r.file.entities.empty()) return {};
    // The last entity is the requested one even when begin_entity writes a colour definition ahead
    // of it, as in ColourTableReferences.
    return r.file.entities.back();
}

// A name is cut to the eight label columns, and an identifier is set to their right end behind a
// '#'. The type 212 record named SPACETXT turns into a Null entity, with type 0 in both of its
// directory records.
TEST(BeginEntity, LabelsAndNullNote) {
    Header named;
    named.name = "LONGNAME1234";
    EXPECT_EQ(write_one(named).label_field, "LONGNAME");
    Header numbered;
    numbered.identifier = 42;
    EXPECT_EQ(write_one(numbered).label_field, "     #42");
    Header spacing;
    spacing.type = 212;
    spacing.name = "SPACETXT";
    iges_checker::Entity e = write_one(spacing);
    EXPECT_EQ(e.records[0].substr(0, 8), "     000");
    EXPECT_EQ(e.records[1].substr(0, 8), "     000");
    // The Null entity: nothing after its type number, whatever the note's writer adds.
    EXPECT_EQ(e.parameters, std::vector<std::string>{"0"});
    // The header left the blank status at 0, so the 1 comes from the conversion to a Null entity.
    EXPECT_EQ(e.blank_status, 1);
}

// Structure 0 on every entity, and the use flag that IGES gives the type and form, not the
// record's own value.
TEST(BeginEntity, StructureZeroAndUseFlagOfTheType) {
    // Type 106 shows that the type alone does not settle the flag: form 11 gives 0, while forms 31
    // and 40 give 1.
    const struct {
        int type, form, use;
    } cases[] = {
        {110, 0, 0}, {100, 0, 0}, {124, 0, 0}, {106, 11, 0}, {106, 40, 1}, {106, 31, 1}, {212, 0, 1},
        {214, 1, 1}, {404, 0, 1}, {410, 0, 1}, {402, 7, 0}, {308, 0, 2}, {314, 0, 2}, {408, 0, 0},
    };
    for (const auto &c : cases) {
        Header h;
        h.type = c.type;
        h.form = c.form;
        // No row expects 3, so copying the record's own flag would fail in each of them.
        h.use = 3;
        iges_checker::Entity e = write_one(h);
        EXPECT_EQ(e.structure, 0) << c.type;
        EXPECT_EQ(e.entity_use, c.use) << c.type << " form " << c.form;
    }
}

// Both records go through one run, so label text kept from FIRST would show in the second entry.
TEST(BeginEntity, UnnamedRecordAfterANamedOneHasABlankLabel) {
    IgesRun run;
    run.start();
    run.entity(116, "FIRST");
    run.entity(116, "", -1);
    iges_checker::Result r = iges_checker::check_text(run.finish());
    ASSERT_EQ(r.file.entities.size(), 2u);
    EXPECT_EQ(r.file.entities[0].label, "FIRST");
    // label_field keeps the padding, so this covers all eight columns, where label holds the bare
    // name.
    EXPECT_EQ(r.file.entities[1].label_field, std::string(8, ' '));
}

TEST(BeginEntity, AttributeRules) {
    struct Case {
        const char *what;
        Header header;
        std::function<void(IgesRun &)> before;
        std::function<void(const iges_checker::Entity &)> expect;
    };
    // Starts from the Header defaults and lets a row name just the fields it changes, rather than
    // list values by position.
    auto hdr = [](std::function<void(Header &)> f) {
        Header h;
        f(h);
        return h;
    };
    // Worked values: WEIGHT 2.5 counts as 2, so line weight 3 becomes 6 and not 7. With WEIGHT
    // 1e30 the product stops at 99999999, the largest number of eight digits. Under MOLDEN2 the
    // colour depends on type and form: 5 for the default line, 3 for type 214 and for type 106 of
    // form 40.
    const Case cases[] = {
        {"WEIGHT 2.5 takes its integer part", hdr([](Header &h) { h.line_weight = 3; }),
         [](IgesRun &r) { r.settings().WEIGHT = 2.5; },
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.line_weight, 6); }},
        {"a top-level entity is independent", hdr([](Header &h) { h.subordinate = 2; }), nullptr,
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.subordinate, 0); }},
        {"a nested entity with switch 0 is physically dependent", hdr([](Header &h) { h.depth = 2; }), nullptr,
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.subordinate, 1); }},
        {"a nested entity keeps its own switch", hdr([](Header &h) { h.depth = 3; h.subordinate = 2; }), nullptr,
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.subordinate, 2); }},
        {"SUBORDINATION 1 makes every entity independent", hdr([](Header &h) { h.depth = 2; }),
         [](IgesRun &r) { r.settings().SUBORDINATION = 1; },
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.subordinate, 0); }},
        {"VISIBILITY 1 shows blanked entities", hdr([](Header &h) { h.blank = 1; }),
         [](IgesRun &r) { r.settings().VISIBILITY = 1; },
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.blank_status, 0); }},
        {"a negative blank status is 0", hdr([](Header &h) { h.blank = -1; }), nullptr,
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.blank_status, 0); }},
        {"HIERARCHY 1 gives composite curves hierarchy 2", hdr([](Header &h) { h.type = 102; }),
         [](IgesRun &r) { r.settings().HIERARCHY = 1; },
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.hierarchy, 2); }},
        {"COLOR_TYPE: the colour follows the line font", hdr([](Header &h) { h.line_font = 2; h.colour = 7; }),
         [](IgesRun &r) { r.settings().COLOR_TYPE = 1; },
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.colour, 3); }},
        {"RUDAX: line font 4 sets level 2 and colour 2", hdr([](Header &h) { h.line_font = 4; h.level = 9; }),
         [](IgesRun &r) { r.settings().RUDAX = 1; },
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.level, 2); EXPECT_EQ(e.colour, 2); }},
        {"RUDAX leaves level 4 alone", hdr([](Header &h) { h.line_font = 4; h.level = 4; }),
         [](IgesRun &r) { r.settings().RUDAX = 1; },
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.level, 4); EXPECT_EQ(e.colour, 0); }},
        {"RUDAX: notes get colour 6", hdr([](Header &h) { h.type = 212; }),
         [](IgesRun &r) { r.settings().RUDAX = 1; },
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.colour, 6); }},
        {"MOLDEN2: blanked entities go to level 99, curves colour 5", hdr([](Header &h) { h.blank = 1; }),
         [](IgesRun &r) { r.settings().MOLDEN2 = 1; },
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.level, 99); EXPECT_EQ(e.colour, 5); }},
        {"MOLDEN2: copious data of form 40 gets colour 3", hdr([](Header &h) { h.type = 106; h.form = 40; }),
         [](IgesRun &r) { r.settings().MOLDEN2 = 1; },
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.colour, 3); }},
        {"MOLDEN2: annotations get colour 3", hdr([](Header &h) { h.type = 214; h.colour = 1; }),
         [](IgesRun &r) { r.settings().MOLDEN2 = 1; },
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.colour, 3); }},
        {"a WEIGHT beyond any line weight is held to the 8-column field",
         hdr([](Header &h) { h.line_weight = 3; }), [](IgesRun &r) { r.settings().WEIGHT = 1e30; },
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.line_weight, 99999999); }},
        {"a negative transformation takes the writer's current one", hdr([](Header &h) { h.transform = -1; }),
         [](IgesRun &r) { r.writer().current_transform = 0; },
         [](const iges_checker::Entity &e) { EXPECT_EQ(e.transform, 0); }},
    };
    for (const Case &c : cases) {
        // The checks sit in lambdas and in write_one, whose failure messages would not say which
        // row was running.
        SCOPED_TRACE(c.what);
        c.expect(write_one(c.header, c.before));
    }
}

TEST(BeginEntity, ViewOfVuePro) {
    IgesRun run;
    run.settings().VUE_PRO = 1;
    run.start();
    // A view entity, then a line and a property: the line points to the view, the
    // property keeps its own view argument.
    run.writer().depth = 1;
    begin_entity(410, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, "", -1);
    start_parameters();
    for (const char *p : {"1", "1.0", "0", "0", "0", "0", "0", "0"}) add_parameter(p);
    // end_entity returns the view's directory pointer, 1 for the first entity of the file. Storing
    // it as the current view is what gives the line view 1 although its own argument is 0.
    run.writer().current_view = end_entity();
    stack_pop();
    // Both entities pass view 0, so the differing results come from the type.
    for (int type : {110, 406}) {
        begin_entity(type, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, "", -1);
        start_parameters();
        add_parameter(type == 406 ? "1" : "0.0");
        end_entity();
        stack_pop();
    }
    iges_checker::Result r = iges_checker::check_text(run.finish());
    ASSERT_TRUE(r.ok()) << r.report();
    ASSERT_EQ(r.file.entities.size(), 3u);
    EXPECT_EQ(r.file.entities[1].view, 1);
    EXPECT_EQ(r.file.entities[2].view, 0);
}

TEST(BeginEntity, ColourTableReferences) {
    // The writer fills in the pointers of this very object, as the checks below show. Static
    // storage keeps its address valid after the test returns.
    static ColourTable table;
    table.count = 3;
    // An entry holds the key, the pointer and then red, green and blue on a scale of 0 to 100.
    // Entities ask for a colour by its negative key.
    table.entries[0] = ColourEntry{-3, 0, 100.0, 0.0, 50.0};
    table.entries[1] = ColourEntry{-5, 0, 0.0, 100.0, 0.0};
    table.entries[2] = ColourEntry{-5, 0, 100.0, 100.0, 100.0};  // a second key -5: never used

    // A definition is written once, before the first entity that uses the colour, and the
    // entities carry its (negative) pointer.
    {
        for (ColourEntry &e : table.entries) e.pointer = 0;
        IgesRun run;
        iges_set_colour_table(&table);
        run.start();
        run.entity(110, "", -1, -3);
        run.entity(110, "", -1, -3);
        run.entity(110, "", -1, -7);  // no such key: colour 0
        run.finish();
        iges_checker::Result r = expect_valid_iges(run.output_name());
        // One definition and three lines: the two uses of key -3 share the definition.
        ASSERT_EQ(r.file.entities.size(), 4u);
        const iges_checker::Entity &def = r.file.entities[0];
        EXPECT_EQ(def.type, 314);
        EXPECT_EQ(def.parameters, (std::vector<std::string>{"314", "100.0", "0.0", "50.0"}));
        EXPECT_EQ(def.subordinate, 1);  // written inside the line's begin_entity
        // The definition is the first directory entry, so its pointer is 1 and the colour field
        // holds it negated.
        EXPECT_EQ(r.file.entities[1].colour, -1);
        EXPECT_EQ(r.file.entities[2].colour, -1);
        EXPECT_EQ(r.file.entities[3].colour, 0);
        EXPECT_EQ(table.entries[0].pointer, -1);
        EXPECT_EQ(run.writer().type_counts[314], 1);
        EXPECT_EQ(stack_count(), 0);
    }
    // Each output part writes its own definition: a pointer into the previous file would
    // name another entity of the new one.
    {
        // Clears what the previous block stored, such as the -1 of key -3, so that this one begins
        // with no definition written.
        for (ColourEntry &e : table.entries) e.pointer = 0;
        IgesRun run("col.igs");
        iges_set_colour_table(&table);
        run.start();
        run.entity(110, "", -1, -3);
        ASSERT_EQ(next_output_part(1), 0);
        // These two points take directory numbers 1 and 3, which puts the new definition at 5. The
        // -1 kept from the first part would name the first point instead.
        run.entity(116);
        run.entity(116);
        run.entity(110, "", -1, -3);
        run.finish();
        iges_checker::Result r = expect_valid_iges(run.output_name());
        ASSERT_EQ(r.file.entities.size(), 4u);
        const iges_checker::Entity *def = r.file.at(-r.file.entities[3].colour);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->type, 314);
        // One definition per part: the type counts run on across parts.
        EXPECT_EQ(run.writer().type_counts[314], 2);
    }
    // RGB_COLOR: the standard colour number instead of a definition.
    {
        for (ColourEntry &e : table.entries) e.pointer = 0;
        IgesRun run;
        run.settings().RGB_COLOR = 1;
        iges_set_colour_table(&table);
        run.start();
        run.entity(110, "", -1, -5);
        iges_checker::Result r = iges_checker::check_text(run.finish());
        // A single entity shows that no definition was written. The first entry with key -5 is
        // pure green, which gives 3; the second has all components on and would give 0.
        ASSERT_EQ(r.file.entities.size(), 1u);
        EXPECT_EQ(r.file.entities[0].colour, 3);
        EXPECT_EQ(table.entries[1].pointer, 3);
    }
}

// A component counts as on from 10 upwards, and the combination picks the number. In the row 50,
// 50, 9.9 blue is off, so red with green gives 5. All three off and all three on both give 0.
TEST(BeginEntity, StandardColours) {
    struct Case {
        double r, g, b;
        int colour;
    } cases[] = {{0, 0, 0, 0},     {10, 0, 0, 2},    {0, 10, 0, 3},  {0, 0, 99, 4},   {50, 50, 9.9, 5},
                 {50, 0, 50, 6},   {0, 50, 50, 7},   {10, 10, 10, 0}, {9.99, 9.99, 9.99, 0}};
    for (const Case &c : cases) {
        ColourEntry e{0, 0, c.r, c.g, c.b};
        EXPECT_EQ(standard_colour(&e), c.colour) << c.r << " " << c.g << " " << c.b;
    }
}

}  // namespace

// The dispatcher's rows stand for kinds of the kind table: a mistyped or stale code, or a run
// of kinds reaching past the ones it means, shows as a code without a name; two rows for one
// kind would leave the later one unused.
TEST(Dispatcher, RowsCoverKindsOfTheKindTableOnce) {
    std::vector<int> kinds = dispatched_kinds();
    // Spot checks for kinds that must be present; without them an empty list would pass the loop
    // below.
    for (int k : {kind::cartesian_point, kind::line, kind::b_spline_curve, kind::rational_b_spline_surface_with_knots,
                  kind::group, kind::general_symbol})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << k;
    std::set<int> seen;
    for (int k : kinds) {
        EXPECT_NE(kind_name(k), nullptr) << k;
        // insert reports false in second when the kind was already there.
        EXPECT_TRUE(seen.insert(k).second) << "two rows for kind " << k;
    }
}
