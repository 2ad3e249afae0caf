// Writing annotations: notes and their text preparation, leaders, annotation curves, the
// dimensions with their parts and replacements, labels, general symbols, sectioned areas and
// drawing replicas. Every file written goes through the structure checker and Open CASCADE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/presentation.h"
#include "geometry/records.h"
#include "iges/iges_annotations.h"
#include "iges/iges_drawing.h"
#include "iges_fixture.h"
#include "support/element_report.h"
#include "support/index_stack.h"

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
// Open CASCADE's reader leaks the list it was reading when it meets a negative pointer.
#define RECEIVER_LEAKS_HERE __lsan::ScopedDisabler receiver_leaks
#else
#define RECEIVER_LEAKS_HERE
#endif

namespace {
using Params = std::vector<std::string>;
using iges_checker::Entity;

// Builds annotation records in memory, has them written as IGES entities and compares the parsed
// file with expected types and parameters. The builders ending in _of make the records; put writes
// one and returns the pointer under which it is later looked up, or 0 when nothing was written. A
// test makes its put calls first and then calls written or written_with_gaps once, which ends the
// run, checks the file and returns its entities. Settings are read while an entity is written, so
// tests change them between two put calls and the order of those lines matters.
struct TextSpec {
    const char *text;
    double width, height;
    int font;
    double x, y;
    // Several expectations rest on this default: a note of unadorned texts comes out in colour 3.
    int colour = 3;
    int vertical = 0;
    int mirror = 0;
};

CompositeText *note_of(const std::vector<TextSpec> &texts) {
    CompositeText *n = new_composite_text();
    n->count = static_cast<int>(texts.size());
    n->collected_text = geometry_array<SelectEntity *>(n->count);
    for (int i = 0; i < n->count; ++i) {
        const TextSpec &t = texts[static_cast<std::size_t>(i)];
        n->collected_text[i] = new_select_entity();
        // The call passes mirror before vertical, the other way round from the fields of TextSpec.
        // A result other than 1 means that the text was not built.
        EXPECT_EQ(build_styled_text(n->collected_text[i], t.text, t.width, t.height, t.font, 0.0, 0.0, t.mirror,
                                    t.vertical, t.x, t.y, 0.0, t.colour),
                  1);
    }
    return n;
}

// A leader from the arrow at (x, y) through the given points, coloured 5, font 2, weight 3.
TerminatorSymbol *leader_of(double x, double y, std::vector<double> xs, std::vector<double> ys, int arrow = 2,
                            double arc_radius = 0.0) {
    TerminatorSymbol *t = new_terminator_symbol();
    // The header is filled before the leader is built because the curve style takes its colour
    // from here. PolylineAndArc changes the header afterwards and counts on the style still
    // holding 5.
    t->header.colour = 5;
    t->header.line_font = 2;
    t->header.line_weight = 3;
    // The arrow point is passed apart from xs and ys, so the count covers the points after it.
    // Empty vectors give a leader that has its arrow point and nothing more.
    EXPECT_EQ(build_leader(t, 1.5, 0.75, x, y, 0.0, arc_radius, static_cast<int>(xs.size()), arrow, xs.data(),
                           ys.data(), 0.0),
              1);
    return t;
}

// The form decides what the curve turns into when written: the tests use 11 for a plain curve, 33
// and 35 for hatching and 40 for witness lines.
StyledItem *curve_of(std::vector<float> xs, std::vector<float> ys, int form = 0) {
    StyledItem *s = new_styled_item();
    s->header.form = form;
    s->header.colour = 4;
    EXPECT_EQ(build_styled_polyline(s, 1, static_cast<int>(xs.size()), xs.data(), ys.data(), 0.0), 1);
    return s;
}

// The member is an untyped pointer, so nothing checks that it fits k. A kind that does not match
// would make the writer read the record as the wrong type.
SelectEntity *select_of(int k, void *member) {
    SelectEntity *s = new_select_entity();
    s->kind = k;
    s->member = member;
    return s;
}
EntityRef *ref_of(int k, void *member) {
    EntityRef *r = new_entity_ref();
    r->kind = k;
    r->member = member;
    return r;
}
// The text occurrence a dimension holds in content 0.
SelectEntity *note_content(CompositeText *note) {
    // The note sits three steps down: the select entity holds a styled item, that holds an entity
    // reference, and the reference holds the composite text.
    StyledItem *s = new_styled_item();
    s->item = ref_of(kind::composite_text, note);
    return select_of(kind::annotation_text_occurrence, s);
}

// A part's role comes from its position, not from its kind, so a missing part needs a nullptr in
// its slot to keep later parts in place. Colour 6 is what the dimension tests expect back.
DraughtingCallout *callout_of(std::vector<SelectEntity *> contents) {
    DraughtingCallout *d = new_draughting_callout();
    d->contents_count = static_cast<int>(contents.size());
    d->contents = geometry_array<SelectEntity *>(d->contents_count);
    for (int i = 0; i < d->contents_count; ++i) d->contents[i] = contents[static_cast<std::size_t>(i)];
    d->header.colour = 6;
    return d;
}

// Popping at once keeps the index stack level, which finished checks at the end. An entity that is
// suppressed still pushes a value, namely 0.
int put(int k, void *member) {
    write_annotation_member(k, member);
    return stack_pop();
}

// Before closing the file this makes sure the writers left no trace in shared state: no value on
// the stack, nesting back at 0 and the text scale back at 1.0. A writer that returns early without
// restoring them is caught here, whichever entity it wrote.
iges_checker::Result finished(IgesRun &run) {
    EXPECT_EQ(stack_count(), 0) << "every writer pushes exactly one value";
    EXPECT_EQ(run.writer().depth, 0);
    EXPECT_EQ(run.writer().text_scale, 1.0);
    run.finish();
    return iges_checker::check_file(run.output_name());
}

iges_checker::Result written(IgesRun &run) {
    // This result is dropped on purpose; the call is needed to end the run, and the stricter check
    // that follows reads the finished file again.
    finished(run);
    return expect_valid_iges(run.output_name());
}

// A file with parts left out on purpose (pointers of 0): the
// structure checker passes it and Open CASCADE reads every entity, complaining only of
// what `allowed` names.
iges_checker::Result written_with_gaps(IgesRun &run, const std::vector<std::string> &allowed) {
    iges_checker::Result r = finished(run);
    EXPECT_TRUE(r.ok()) << r.report();
    // Equal counts show that the reader did not skip an entity, which its messages alone might not
    // reveal.
    EXPECT_EQ(iges_checker::occt_entity_count(run.output_name()), static_cast<int>(r.file.entities.size()));
    for (const std::string &fail : iges_checker::occt_fail_messages(run.output_name())) {
        bool known = false;
        // One matching fragment is enough to accept a message. Anything that matches none of the
        // allowed fragments fails the test.
        for (const std::string &a : allowed) known = known || fail.find(a) != std::string::npos;
        EXPECT_TRUE(known) << fail;
    }
    return r;
}

// Index 0 of the parameters is the entity type, so from = 1 gives everything after it. A missing
// entity or a short list yields an empty result, and the comparison then fails instead of reading
// past the end.
Params tail(const Entity *e, std::size_t from) {
    return e && e->parameters.size() >= from
               ? Params(e->parameters.begin() + static_cast<std::ptrdiff_t>(from), e->parameters.end())
               : Params{};
}

// Follows the nesting made by build_styled_text: select entity, styled item, reference, literal.
// The casts are unchecked, so it suits notes from note_of only.
TextLiteral *literal_of(CompositeText *n, int i) {
    return static_cast<TextLiteral *>(static_cast<StyledItem *>(n->collected_text[i]->member)->item->member);
}
void set_direction(TextLiteral *l, double x, double y) {
    Direction *d = static_cast<Axis2Placement2d *>(l->placement->member)->ref_direction;
    d->ratios[0] = x, d->ratios[1] = y;
}

// The twelve parameters of text i of a 212 entity.
Params text_params(const Entity *e, int i) {
    // The type and the number of texts come first, then twelve values for each text: text 0 starts
    // at index 2, text 1 at 14 and text 2 at 26.
    std::size_t at = 2 + 12 * static_cast<std::size_t>(i);
    if (!e || e->parameters.size() < at + 12) return {};
    return Params(e->parameters.begin() + static_cast<std::ptrdiff_t>(at),
                  e->parameters.begin() + static_cast<std::ptrdiff_t>(at + 12));
}

TEST(WriteNotes, ParametersOfEachText) {
    IgesRun run;
    run.start();
    run.settings().TEXT_REDUCTION = 2.0;
    // With a reduction of 2.0 the text scale is 0.5, so the first text's 4.0 by 3.5 is written as
    // 8.0 by 7.0. The blank shows that its own height of 9.0 is ignored: its width becomes 4.0,
    // and three quarters of that is 3.0.
    CompositeText *n = note_of({{"AB", 4.0, 3.5, 12, 10.0, 20.0, 3, 0, 1},
                                {"V", 2.0, 3.0, 41, 1.0, 2.0, 3, 0, 2},
                                {" ", 2.0, 9.0, 41, 5.0, 2.0}});
    // A reference direction of (0.7, 0.7) does not come out as a text turned by 45 degrees. Both
    // angles stay 0.0 and the eighth value becomes 1, although the TextSpec has vertical at 0.
    set_direction(literal_of(n, 1), 0.7, 0.7);
    int pointer = put(kind::composite_text, n);
    iges_checker::Result r = written(run);
    const Entity *e = r.file.at(pointer);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, 212);
    EXPECT_EQ(e->colour, 3) << "the colour of the first text's style";
    ASSERT_EQ(e->parameters.size(), 2u + 3 * 12);
    EXPECT_EQ(e->parameters[1], "3");
    // Sizes divided by the text scale, which TEXT_REDUCTION 2.0 halves for the note.
    EXPECT_EQ(text_params(e, 0), (Params{"2", "8.0", "7.0", "12", "0.0", "0.0", "1", "0", "10.0", "20.0", "0.0", "2HAB"}));
    EXPECT_EQ(text_params(e, 1), (Params{"1", "4.0", "6.0", "41", "0.0", "0.0", "2", "1", "1.0", "2.0", "0.0", "1HV"}));
    // A blank's height is three quarters of its width.
    EXPECT_EQ(text_params(e, 2), (Params{"1", "4.0", "3.0", "41", "0.0", "0.0", "0", "0", "5.0", "2.0", "0.0", "1H "}));
}

TEST(WriteNotes, TextPreparation) {
    struct Case {
        const char *what;
        // These go into TEXT_CONCAT, DECI_KELPO and TEXT_TELL. With deci on, a point changes only
        // when a digit stands on both sides: "2.5" becomes "2,5", while "a.b" and ".5" stay as
        // they are.
        int concat, deci, tell;
        // Goes into TAILLE_SYMBOL. At 2.0 the text in font 100 doubles from 2.0 by 3.0 to 4.0 by
        // 6.0, and the one in font 12 keeps its size.
        double symbol_size;
        // Two texts merge when the second starts where the first ends, or before: "12" at 0 with
        // width 4 reaches 4.0, where "5" begins. The merged width is the sum of the widths, not
        // the space covered: A, B and C give 6.0 although C starts at 3.5 and ends at 5.5. A start
        // at 2.5 after an end at 2.0 is already a gap, and touching texts stay apart when font or
        // height on the sheet differs.
        std::vector<TextSpec> texts;
        std::vector<Params> expected;  // NC, WT, HT, FC and the string of each text
    };
    // The last case shows the factor of TEXT_TELL: 2.0 by 4.0 becomes 1.5 by 3.0, three quarters
    // of both.
    const Case cases[] = {
        {"texts that continue each other merge", 1, 0, 0, 1.0,
         {{"12", 4.0, 3.5, 12, 0.0, 0.0}, {"5", 2.0, 3.5, 12, 4.0, 0.0}},
         {{"3", "6.0", "3.5", "12", "3H125"}}},
        {"a chain merges into its first text, an overlap too", 1, 0, 0, 1.0,
         {{"A", 2.0, 3.5, 12, 0.0, 0.0}, {"B", 2.0, 3.5, 12, 2.0, 0.0}, {"C", 2.0, 3.5, 12, 3.5, 0.0},
          {"D", 2.0, 3.5, 12, 20.0, 0.0}},
         {{"3", "6.0", "3.5", "12", "3HABC"}, {"1", "2.0", "3.5", "12", "1HD"}}},
        {"a gap, another font, another line: no merge", 1, 0, 0, 1.0,
         {{"1", 2.0, 3.5, 12, 0.0, 0.0}, {"2", 2.0, 3.5, 12, 2.5, 0.0}, {"3", 2.0, 3.5, 13, 4.5, 0.0},
          {"4", 2.0, 3.5, 13, 6.5, 1.0}},
         {{"1", "2.0", "3.5", "12", "1H1"}, {"1", "2.0", "3.5", "12", "1H2"}, {"1", "2.0", "3.5", "13", "1H3"},
          {"1", "2.0", "3.5", "13", "1H4"}}},
        {"decimal points between digits become commas", 1, 1, 0, 1.0,
         {{"2.5", 6.0, 3.5, 12, 0.0, 0.0}, {"a.b", 6.0, 3.5, 12, 10.0, 0.0}, {".5", 4.0, 3.5, 12, 20.0, 0.0}},
         {{"3", "6.0", "3.5", "12", "3H2,5"}, {"3", "6.0", "3.5", "12", "3Ha.b"}, {"2", "4.0", "3.5", "12", "2H.5"}}},
        {"symbol fonts scaled by TAILLE_SYMBOL", 0, 0, 0, 2.0,
         {{"S", 2.0, 3.0, 100, 0.0, 0.0}, {"T", 2.0, 3.0, 12, 10.0, 0.0}},
         {{"1", "4.0", "6.0", "100", "1HS"}, {"1", "2.0", "3.0", "12", "1HT"}}},
        {"TEXT_TELL shrinks every text", 0, 0, 1, 1.0, {{"T", 2.0, 4.0, 12, 0.0, 0.0}},
         {{"1", "1.5", "3.0", "12", "1HT"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new run for each case starts from fresh settings and its own file, so one case cannot
        // influence the next.
        IgesRun run;
        run.start();
        run.settings().TEXT_CONCAT = c.concat;
        run.settings().DECI_KELPO = c.deci;
        run.settings().TEXT_TELL = c.tell;
        run.settings().TAILLE_SYMBOL = c.symbol_size;
        CompositeText *n = note_of(c.texts);
        int pointer = put(kind::composite_text, n);
        // Merging changes the record itself, not just the output, so after writing the note holds
        // as many texts as the file does.
        EXPECT_EQ(n->count, static_cast<int>(c.expected.size()));
        iges_checker::Result r = written(run);
        const Entity *e = r.file.at(pointer);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->parameters[1], std::to_string(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            Params t = text_params(e, static_cast<int>(i));
            ASSERT_EQ(t.size(), 12u);
            // Picks the values that preparation can change; slant, rotation, mirror, direction
            // flag and position are left to the test above.
            EXPECT_EQ((Params{t[0], t[1], t[2], t[3], t[11]}), c.expected[i]) << "text " << i;
        }
    }
}

TEST(WriteNotes, ColourAndLevel) {
    struct Case {
        const char *what;
        // The first four go into RUDAX, COUL_TXT_COT, COUL_TXT_IND and COUL_TXT_PTC, where 0
        // leaves a colour setting off. weight is the note's own line weight.
        int rudax, cot, ind, ptc, weight;
        bool nested;
        int colour, level;
    };
    // Read together, the rows give the order of precedence. Inside another entity COUL_TXT_COT
    // wins, even over a weight of 50; otherwise COUL_TXT_PTC applies at weight 50, then
    // COUL_TXT_IND, and with none of them the first text's colour. RUDAX gives colour 6 at both
    // depths but moves the level at the top one only.
    const Case cases[] = {
        {"the first text's colour", 0, 0, 0, 0, 0, false, 3, 2},
        {"RUDAX: level 6 (and the writer's note colour)", 1, 0, 0, 0, 0, false, 6, 6},
        {"RUDAX inside a symbol: level kept", 1, 0, 0, 0, 0, true, 6, 2},
        {"COUL_TXT_IND", 0, 0, 5, 0, 0, false, 5, 2},
        {"COUL_TXT_PTC for weight 50", 0, 0, 5, 8, 50, false, 8, 2},
        {"COUL_TXT_PTC not for another weight", 0, 0, 5, 8, 40, false, 5, 2},
        {"COUL_TXT_COT in a dimension", 0, 2, 5, 8, 50, true, 2, 2},
        {"COUL_TXT_COT not at top level", 0, 2, 5, 0, 0, false, 5, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        IgesRun run;
        run.start();
        Settings &s = run.settings();
        s.RUDAX = c.rudax, s.COUL_TXT_COT = c.cot, s.COUL_TXT_IND = c.ind, s.COUL_TXT_PTC = c.ptc;
        CompositeText *n = note_of({{"X", 2.0, 3.0, 12, 0.0, 0.0}});
        // 9 is expected in no row, so a writer that took the colour from the note's header would
        // be noticed at once.
        n->header.colour = 9;
        n->header.level = 2;
        n->header.line_weight = c.weight;
        // Raising the depth by hand imitates a note written as part of a dimension or symbol. It
        // has to go back to 0 before written, which rejects a run that ends at another depth.
        if (c.nested) run.writer().depth = 1;
        int pointer = put(kind::composite_text, n);
        if (c.nested) run.writer().depth = 0;
        iges_checker::Result r = written(run);
        const Entity *e = r.file.at(pointer);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->colour, c.colour);
        EXPECT_EQ(e->level, c.level);
    }
}

TEST(WriteLeaders, PolylineAndArc) {
    IgesRun run;
    run.start();
    // The two points after the arrow make two segments. In the parameters the arrow's 0.75 comes
    // before its 1.5, the opposite of the order handed to build_leader, followed by the depth, the
    // arrow point and the points.
    int straight = put(kind::terminator_symbol, leader_of(1.0, 2.0, {5.0, 9.0}, {2.0, 4.0}, 2));
    // An arc of radius 1 from (1, 0) to (0, 1) is written by its end point alone: one segment, and
    // no radius among the parameters.
    TerminatorSymbol *arc_leader = leader_of(1.0, 0.0, {0.0}, {1.0}, 3, 1.0);
    int arc = put(kind::terminator_symbol, arc_leader);
    TerminatorSymbol *own = leader_of(0.0, 0.0, {1.0}, {0.0}, 1);
    own->header.colour = 6;  // the curve style keeps 5
    // Set after the first two leaders are written, so these still take their colour from the curve
    // style.
    run.settings().RUDAX = 1;
    int plain = put(kind::terminator_symbol, own);
    iges_checker::Result r = written(run);
    const Entity *s = r.file.at(straight), *a = r.file.at(arc), *p = r.file.at(plain);
    ASSERT_TRUE(s && a && p);
    EXPECT_EQ(s->type, 214);
    EXPECT_EQ(s->form, 2) << "the arrow type";
    EXPECT_EQ(s->colour, 5);
    EXPECT_EQ(s->line_font, 2);
    EXPECT_EQ(s->line_weight, 3);
    EXPECT_EQ(s->parameters, (Params{"214", "2", "0.75", "1.5", "0.0", "1.0", "2.0", "5.0", "2.0", "9.0", "4.0"}));
    EXPECT_EQ(a->form, 3);
    EXPECT_EQ(a->parameters, (Params{"214", "1", "0.75", "1.5", "0.0", "1.0", "0.0", "0.0", "1.0"}));
    EXPECT_EQ(p->colour, 6) << "RUDAX: the curve style's colour is not taken";
}

TEST(WriteAnnotationCurves, CopiousDataAndHatchLines) {
    IgesRun run;
    run.start();
    int plain = put(kind::annotation_curve_occurrence, curve_of({1, 3, 5}, {2, 4, 6}, 11));
    // With CATIA on, the points are written last to first: 5,6 then 3,4 would be the plain
    // reverse, and the expectation below fixes the exact sequence.
    run.settings().CATIA = 1;
    int reversed = put(kind::annotation_curve_occurrence, curve_of({1, 3, 5}, {2, 4, 6}, 11));
    // Switched off again so that the hatching below is tested with one setting changed at a time.
    run.settings().CATIA = 0;
    run.settings().LINE_TO_HATCH = 1;
    // The four points are two horizontal hatch lines, at y = 0 and y = 2; the distance between
    // them is the spacing of 2.0 expected below. Form 33 comes out as pattern 3.
    int hatched = put(kind::annotation_curve_occurrence, curve_of({0, 10, 0, 10}, {0, 0, 2, 2}, 33));
    run.settings().HACHURES = 1;
    // A suppressed hatching still returns a value, 0, which callers can tell from a real pointer.
    EXPECT_EQ(put(kind::annotation_curve_occurrence, curve_of({0, 10}, {0, 0}, 35)), 0);
    EXPECT_GT(put(kind::annotation_curve_occurrence, curve_of({0, 10}, {0, 0}, 11)), 0) << "only hatch forms";
    iges_checker::Result r = written(run);
    const Entity *p = r.file.at(plain), *v = r.file.at(reversed), *h = r.file.at(hatched);
    ASSERT_TRUE(p && v && h);
    EXPECT_EQ(p->type, 106);
    EXPECT_EQ(p->form, 11);
    EXPECT_EQ(p->colour, 4);
    EXPECT_EQ(p->parameters, (Params{"106", "1", "3", "0.0", "1.0", "2.0", "3.0", "4.0", "5.0", "6.0"}));
    EXPECT_EQ(v->parameters, (Params{"106", "1", "3", "0.0", "5.0", "6.0", "5.0", "6.0", "1.0", "2.0"}));
    ASSERT_EQ(h->type, 230);
    // Exterior boundary, pattern 3, reference point, spacing 2, angle pi/4, no island.
    ASSERT_EQ(h->parameters.size(), 9u);
    EXPECT_EQ(tail(h, 2), (Params{"3", "0.0", "0.0", "0.0", "2.0", "0.7853981634", "0"}));
    // The outline is an entity of its own, reached through the first parameter. Its five points
    // are the four ends of the two lines and the first one again to close it.
    const Entity *boundary = r.file.at(std::stoi(h->parameters[1]));
    ASSERT_NE(boundary, nullptr);
    EXPECT_EQ(boundary->type, 106);
    EXPECT_EQ(boundary->parameters[2], "5") << "a closed outline of the two lines";
}

// A dimension whose contents are the given parts; null parts leave empty slots.
struct Parts {
    CompositeText *note = nullptr;
    std::vector<SelectEntity *> rest;
};

TEST(WriteDimensions, PartsAndPointers) {
    IgesRun run;
    run.start();
    // The helpers build new records at each call, so no two dimensions share a part and every
    // pointer in the file can be traced to one owner.
    auto note = [] { return note_content(note_of({{"42", 4.0, 3.5, 12, 0.0, 0.0}})); };
    auto lead = [](double x) { return select_of(kind::terminator_symbol, leader_of(x, 0.0, {x + 5.0}, {0.0})); };
    auto witness = [] { return select_of(kind::annotation_curve_occurrence, curve_of({0, 0, 0}, {0, 5, 6}, 40)); };

    // The slots of a linear dimension are note, two leaders, two witness lines. Ending the list
    // after three contents must give the same output as two empty slots: pointers of 0.
    DraughtingCallout *linear = callout_of({note(), lead(0), lead(10)});
    int linear_p = put(kind::linear_dimension, linear);
    DraughtingCallout *linear5 = callout_of({note(), lead(0), lead(10), witness(), witness()});
    int linear5_p = put(kind::linear_dimension, linear5);
    // The empty first slot has to stay, otherwise the first leader would be taken for the note.
    DraughtingCallout *diameter = callout_of({nullptr, lead(0), lead(10)});
    diameter->centre = new_cartesian_point();
    diameter->centre->coordinates[0] = 7.0, diameter->centre->coordinates[1] = 8.0;
    int diameter_p = put(kind::diameter_dimension, diameter);
    // No centre is set here, and the writer must then put 0.0, 0.0 instead of reading a missing
    // point.
    DraughtingCallout *radius = callout_of({note(), lead(0)});
    int radius_p = put(kind::radius_dimension, radius);
    DraughtingCallout *ordinate = callout_of({note(), witness()});
    int ordinate_p = put(kind::ordinate_dimension, ordinate);
    // The radius given to this leader, 4.0, is where the dimension's own radius parameter comes
    // from.
    SelectEntity *arc = select_of(kind::terminator_symbol, leader_of(1.0, 0.0, {0.0}, {1.0}, 2, 4.0));
    // The slots differ from those of a linear dimension: note, two witness lines, then the
    // leaders. The second leader is missing because the list ends, the second witness line because
    // its slot is empty.
    DraughtingCallout *angular = callout_of({note(), witness(), nullptr, arc});
    int angular_p = put(kind::angular_dimension, angular);
    // With nothing but an empty note the entity is still written, at its full length of eight
    // parameters after the type.
    DraughtingCallout *angular_bare = callout_of({nullptr});
    int angular_bare_p = put(kind::angular_dimension, angular_bare);
    // A label counts its leaders, so an empty slot is passed over: it leaves two leaders and no
    // pointer of 0 between them.
    DraughtingCallout *label = callout_of({note(), lead(0), nullptr, lead(5)});
    int label_p = put(kind::leader_directed_callout, label);

    iges_checker::Result r = written_with_gaps(run, {"Null Reference", "Incorrect Type", "cannot refer to an Entity"});
    struct Expect {
        const char *what;
        int pointer, type;
        std::vector<int> part_types;  // 0: a pointer of 0
    };
    const Expect expected[] = {
        {"linear with three contents: no witness lines", linear_p, 216, {212, 214, 214, 0, 0}},
        {"linear with five contents", linear5_p, 216, {212, 214, 214, 106, 106}},
        {"diameter without a note", diameter_p, 206, {0, 214, 214}},
        {"radius", radius_p, 222, {212, 214}},
        {"ordinate", ordinate_p, 218, {212, 106}},
        {"angular: note, witness, no second witness", angular_p, 202, {212, 106, 0}},
        {"label: its two leaders", label_p, 210, {212}},
    };
    for (const Expect &x : expected) {
        SCOPED_TRACE(x.what);
        const Entity *e = r.file.at(x.pointer);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->type, x.type);
        EXPECT_EQ(e->colour, 6);
        // Must be greater, not equal: the type occupies index 0, so part i is read from index i +
        // 1.
        ASSERT_GT(e->parameters.size(), x.part_types.size());
        for (std::size_t i = 0; i < x.part_types.size(); ++i) {
            int p = std::stoi(e->parameters[i + 1]);
            if (x.part_types[i] == 0) {
                EXPECT_EQ(p, 0) << "part " << i;
                continue;
            }
            const Entity *part = r.file.at(p);
            ASSERT_NE(part, nullptr) << "part " << i;
            EXPECT_EQ(part->type, x.part_types[i]) << "part " << i;
            EXPECT_LT(part->pointer, e->pointer) << "parts come first";
        }
    }
    // Type and three part pointers fill indexes 0 to 3, which puts the centre at 4 and 5. A radius
    // has one leader and so starts its centre at 3.
    EXPECT_EQ(tail(r.file.at(diameter_p), 4), (Params{"7.0", "8.0"}));
    EXPECT_EQ(tail(r.file.at(radius_p), 3), (Params{"0.0", "0.0"}));
    // Angular: the arc's centre (left at the origin) and radius, its leader, no second leader
    // (the null pointer, not a real).
    const Entity *a = r.file.at(angular_p);
    Params at = tail(a, 4);
    ASSERT_EQ(at.size(), 5u);
    EXPECT_EQ((Params{at[0], at[1], at[2], at[4]}), (Params{"0.0", "0.0", "4.0", "0"}));
    EXPECT_EQ(r.file.at(std::stoi(at[3]))->type, 214);
    EXPECT_EQ(tail(r.file.at(angular_bare_p), 1), (Params{"0", "0", "0", "0.0", "0.0", "0.0", "0", "0"}));
    const Entity *l = r.file.at(label_p);
    ASSERT_EQ(l->parameters.size(), 5u);
    EXPECT_EQ(l->parameters[2], "2");
    EXPECT_EQ(r.file.at(std::stoi(l->parameters[3]))->type, 214);
    EXPECT_EQ(r.file.at(std::stoi(l->parameters[4]))->type, 214);
}

TEST(WriteDimensions, MatrixAndRudaxHandedToTheParts) {
    IgesRun run;
    run.start();
    run.settings().MATRICE = 1;
    run.settings().RUDAX = 1;
    CartesianTransformationOperator3d *op = new_transformation_3d();
    // The matrix is written before the dimension because the header stores its pointer. The value
    // is popped by hand, as this call does not go through put.
    write_transformation_3d(op);
    int matrix = stack_pop();
    // The text matters: under RUDAX it is read as the angle, and 95 lies above the limit of 89
    // that leads to colour and level 4.
    CompositeText *text = note_of({{"95", 4.0, 3.5, 12, 0.0, 0.0}});
    TerminatorSymbol *leader = leader_of(0.0, 0.0, {5.0}, {0.0});
    auto witness = [] { return select_of(kind::annotation_curve_occurrence, curve_of({0, 0, 0}, {0, 5, 6}, 40)); };
    // All five slots are filled, so the strict check can be used and no message has to be allowed.
    DraughtingCallout *d = callout_of({note_content(text), witness(), witness(), select_of(kind::terminator_symbol, leader),
                                       select_of(kind::terminator_symbol, leader_of(9.0, 0.0, {4.0}, {0.0}))});
    d->header.transform = matrix;
    int pointer = put(kind::angular_dimension, d);
    iges_checker::Result r = written(run);
    const Entity *e = r.file.at(pointer);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->transform, 0) << "the dimension hands its matrix to its parts";
    EXPECT_EQ(e->level, 4);
    EXPECT_EQ(e->colour, 4) << "RUDAX: an angle above 89";
    const Entity *n = r.file.at(std::stoi(e->parameters[1]));
    // Index 7 is the first leader: after the type come the note, two witness lines, two centre
    // coordinates and the radius.
    const Entity *l = r.file.at(std::stoi(e->parameters[7]));
    ASSERT_TRUE(n && l);
    EXPECT_EQ(n->transform, matrix);
    EXPECT_EQ(l->transform, matrix);
    EXPECT_EQ(l->colour, 4);
    EXPECT_EQ(l->level, 4);
}

TEST(WriteDimensions, Replacements) {
    IgesRun run;
    run.start();
    auto lead = [] { return select_of(kind::terminator_symbol, leader_of(0.0, 0.0, {5.0}, {0.0})); };
    run.settings().DIAM_TO_NOTE = 1;
    DraughtingCallout *diameter =
        callout_of({note_content(note_of({{"D", 2.0, 3.0, 12, 0.0, 0.0}})), lead(), lead()});
    int label = put(kind::diameter_dimension, diameter);
    // Set after the diameter is written; both replacements stay on from here.
    run.settings().RAD_TO_NOTE = 1;
    DraughtingCallout *radius = callout_of({note_content(note_of({{"R", 2.0, 3.0, 12, 0.0, 0.0}})), lead()});
    int symbol = put(kind::radius_dimension, radius);
    iges_checker::Result r = written(run);
    const Entity *l = r.file.at(label), *s = r.file.at(symbol);
    ASSERT_TRUE(l && s);
    EXPECT_EQ(l->type, 210);
    EXPECT_EQ(l->parameters.size(), 5u) << "note, two leaders";
    // The radius's symbol has no geometry: written as a label of its note and one leader.
    EXPECT_EQ(s->type, 210);
    ASSERT_EQ(s->parameters.size(), 4u);
    EXPECT_EQ(r.file.at(std::stoi(s->parameters[1]))->type, 212);
    EXPECT_EQ(s->parameters[2], "1");
    EXPECT_EQ(r.file.at(std::stoi(s->parameters[3]))->type, 214);
    // None of the replaced types may appear, which also rules out a dimension written first and
    // then replaced by a second entity.
    EXPECT_TRUE(r.file.of_type(228).empty());
    EXPECT_TRUE(r.file.of_type(222).empty());
    EXPECT_TRUE(r.file.of_type(206).empty());
}

TEST(WriteDimensions, GroupsInPlaceOfDimensions) {
    IgesRun run;
    run.start();
    // Stays on for all three dimensions, so what sets the third apart is RUDAX alone.
    run.settings().DIM_TO_GSET = 1;
    auto lead = [](double x) { return select_of(kind::terminator_symbol, leader_of(x, 0.0, {x + 5.0}, {0.0})); };
    auto note = [](const char *t) { return note_content(note_of({{t, 2.0, 3.0, 12, 0.0, 0.0}})); };
    int linear = put(kind::linear_dimension, callout_of({note("L"), lead(0), lead(10)}));
    // The two witness slots are left empty to keep the leaders in slots 3 and 4, where an angular
    // dimension looks for them.
    int angular = put(kind::angular_dimension, callout_of({note("A"), nullptr, nullptr, lead(0), lead(10)}));
    run.settings().RUDAX = 1;
    int kept = put(kind::angular_dimension, callout_of({note("45"), nullptr, nullptr, lead(0), lead(10)}));
    // The dimensions in the groups lack parts; the reader makes no shape of a group of annotations.
    iges_checker::Result r = written_with_gaps(run, {"Null Reference", "Incorrect Type", "Not an implemented entity type"});
    EXPECT_TRUE(r.file.of_type(216).empty());
    // The linear dimension: a group of its two leaders; its note on its own, not in the group.
    const Entity *g = r.file.at(linear);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->type, 402);
    // Starts at index 2, past the type and the member count, and turns each pointer into the type
    // it leads to. The order is compared too.
    std::vector<int> types;
    for (const std::string &p : tail(g, 2))
        if (const Entity *e = r.file.at(std::stoi(p))) types.push_back(e->type);
    EXPECT_EQ(types, (std::vector<int>{214, 214}));
    // The angular dimension: its note and leaders in the group.
    const Entity *a = r.file.at(angular);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->type, 402);
    types.clear();
    for (const std::string &p : tail(a, 2))
        if (const Entity *e = r.file.at(std::stoi(p))) types.push_back(e->type);
    EXPECT_EQ(types, (std::vector<int>{212, 214, 214}));
    // With RUDAX the group holds the dimension itself, written as a dimension.
    const Entity *k = r.file.at(kept);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->type, 402);
    // The one 202 is the dimension written under RUDAX; the earlier angular one left just its
    // parts. The three notes are L on its own, A in its group and 45 inside the dimension.
    ASSERT_EQ(r.file.of_type(202).size(), 1u);
    EXPECT_EQ(r.file.of_type(212).size(), 3u);
}

TEST(WriteGeneralSymbols, NoteGeometryAndLeaders) {
    IgesRun run;
    run.start();
    GeneralSymbol *g = new_general_symbol();
    g->header.view = 0;
    g->note = note_of({{"S", 2.0, 3.0, 12, 0.0, 0.0}});
    Line *line = new_line();
    line->start_point = new_cartesian_point();
    line->end_point = new_cartesian_point();
    line->end_point->coordinates[0] = 4.0;
    // Count and array are set together, since the writer goes through as many entries as the count
    // says.
    g->geometry_count = 1;
    g->geometry = geometry_array<EntityRef *>(1);
    g->geometry[0] = ref_of(kind::line, line);
    g->leader_count = 2;
    g->leaders = geometry_array<SelectEntity *>(2);
    g->leaders[0] = select_of(kind::terminator_symbol, leader_of(0.0, 0.0, {5.0}, {0.0}));
    g->leaders[1] = select_of(kind::terminator_symbol, leader_of(0.0, 0.0, {0.0}, {5.0}));
    int pointer = put(kind::general_symbol, g);
    iges_checker::Result r = written(run);
    const Entity *e = r.file.at(pointer);
    ASSERT_NE(e, nullptr);
    // Seven parameters: the type, the note, a count of 1 with its line, and a count of 2 with the
    // two leaders.
    ASSERT_EQ(e->parameters.size(), 7u);
    EXPECT_EQ(r.file.at(std::stoi(e->parameters[1]))->type, 212);
    EXPECT_EQ(e->parameters[2], "1");
    EXPECT_EQ(r.file.at(std::stoi(e->parameters[3]))->type, 110);
    EXPECT_EQ(e->parameters[4], "2");
    EXPECT_EQ(r.file.at(std::stoi(e->parameters[5]))->type, 214);
    EXPECT_EQ(r.file.at(std::stoi(e->parameters[6]))->type, 214);
}

// A General Symbol must hold geometry: without (or with geometry that wrote nothing), a
// symbol with leaders is a General Label and one without is its note alone, and Open CASCADE
// loads each without a complaint.
TEST(WriteGeneralSymbols, WithoutGeometryALabelOrANote) {
    IgesRun run;
    run.start();
    // A value for unwritten_geometry reserves that many slots but never fills them, so the symbol
    // claims to have geometry while none reaches the file. The choice between symbol and label
    // must rest on what was written, not on geometry_count.
    auto symbol = [](int leaders, bool with_note, int unwritten_geometry = 0) {
        GeneralSymbol *g = new_general_symbol();
        g->geometry_count = unwritten_geometry;
        g->geometry = unwritten_geometry ? geometry_array<EntityRef *>(unwritten_geometry) : nullptr;
        g->header.view = 0;
        // A form other than 0 is set so the test can see that it is not carried over: the label
        // below must have form 0.
        g->header.form = 2;
        g->header.entity_number = 40 + leaders;
        if (with_note) g->note = note_of({{"LB", 2.0, 3.0, 12, 0.0, 0.0}});
        g->leader_count = leaders;
        g->leaders = leaders ? geometry_array<SelectEntity *>(leaders) : nullptr;
        for (int i = 0; i < leaders; ++i)
            g->leaders[i] = select_of(kind::terminator_symbol, leader_of(0.0, 0.0, {5.0}, {1.0 + i}));
        return g;
    };
    const int labelled = put(kind::general_symbol, symbol(2, true));
    const int noted = put(kind::general_symbol, symbol(0, true));
    // With neither note, leaders nor geometry nothing is left to write, and the result is a
    // pointer of 0.
    const int nothing = put(kind::general_symbol, symbol(0, false));
    const int unwritten = put(kind::general_symbol, symbol(2, true, 2));
    iges_checker::Result r = written(run);
    EXPECT_TRUE(r.file.of_type(228).empty());
    ASSERT_NE(r.file.at(unwritten), nullptr);
    EXPECT_EQ(r.file.at(unwritten)->type, 210);
    const Entity *label = r.file.at(labelled);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->type, 210);
    EXPECT_EQ(label->form, 0);
    ASSERT_EQ(label->parameters.size(), 5u);
    EXPECT_EQ(r.file.at(std::stoi(label->parameters[1]))->type, 212);
    EXPECT_EQ(label->parameters[2], "2");
    EXPECT_EQ(r.file.at(std::stoi(label->parameters[3]))->type, 214);
    EXPECT_EQ(r.file.at(std::stoi(label->parameters[4]))->type, 214);
    const Entity *note = r.file.at(noted);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->type, 212);
    EXPECT_EQ(nothing, 0);
    // The notes come from labelled, noted and unwritten. A fourth would mean that one was written
    // again while a symbol was being replaced.
    EXPECT_EQ(r.file.of_type(212).size(), 3u);
    // The writer's own tally has to follow the replacement: two labels are counted under 210, the
    // type that reached the file.
    EXPECT_EQ(run.writer().type_counts[210], 2);
}

// HACHURES: a suppressed hatching is named in the element records and takes neither a
// pointer nor a place in the count of the list that holds it.
TEST(WriteSectionedAreas, SuppressedHatchingTakesNoPlaceInItsParent) {
    IgesRun run;
    run.start();
    run.settings().HACHURES = 1;
    // The records outlast a single run, and the exact count below is right only if earlier ones
    // are cleared first.
    element_report_reset();
    GeneralSymbol *g = new_general_symbol();
    g->geometry_count = 2;
    g->geometry = geometry_array<EntityRef *>(2);
    // The suppressed hatching is placed first on purpose: the curve after it must move up to the
    // first place, with the count at 1 and no 0 before it.
    g->geometry[0] = ref_of(kind::annotation_curve_occurrence, curve_of({0, 10}, {0, 0}, 35));
    g->geometry[1] = ref_of(kind::annotation_curve_occurrence, curve_of({0, 10}, {0, 5}, 11));
    int pointer = put(kind::general_symbol, g);
    iges_checker::Result r = written_with_gaps(run, {"Null Reference", "cannot refer to an Entity"});
    const Entity *e = r.file.at(pointer);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->parameters.size(), 5u);
    // Index 3 is left out because its pointer depends on the file's layout; it is followed on the
    // next line instead. The 0 at index 1 is the missing note, the one at index 4 the number of
    // leaders.
    EXPECT_EQ((Params{e->parameters[0], e->parameters[1], e->parameters[2], e->parameters[4]}),
              (Params{"228", "0", "1", "0"}));
    EXPECT_EQ(r.file.at(std::stoi(e->parameters[3]))->form, 11);
    ASSERT_EQ(element_record_count(), 1);
    EXPECT_EQ(element_record_at(0)->reason, REASON_FILTERED);
}

// A polyline of one point is the point; a leader of fewer than two points is not written,
// its label takes no pointer to it, and the element records name it.
TEST(WriteLeaders, OnePointCurvesAndLeaders) {
    IgesRun run;
    run.start();
    element_report_reset();
    // Form 11 would normally give a 106 entity, but a single point makes no curve, so the result
    // is a 116 with the same coordinates.
    int point = put(kind::annotation_curve_occurrence, curve_of({3}, {4}, 11));
    TerminatorSymbol *stub = leader_of(1.0, 2.0, {}, {});
    // The number is what the element record will carry, so the first record can be matched to this
    // leader.
    stub->header.entity_number = 77;
    EXPECT_EQ(put(kind::terminator_symbol, stub), 0);
    auto lead = [](double x) { return select_of(kind::terminator_symbol, leader_of(x, 0.0, {x + 5.0}, {0.0})); };
    // The short leader stands between the note and a good leader, so a writer that still counted
    // it would give a count of 2 or a pointer of 0.
    DraughtingCallout *label =
        callout_of({note_content(note_of({{"A", 4.0, 3.5, 12, 0.0, 0.0}})),
                    select_of(kind::terminator_symbol, leader_of(0.0, 0.0, {}, {})), lead(5)});
    int label_p = put(kind::leader_directed_callout, label);
    iges_checker::Result r = written(run);
    const Entity *p = r.file.at(point);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, 116);
    EXPECT_EQ(p->parameters, (Params{"116", "3.0", "4.0", "0.0", "0"}));
    EXPECT_TRUE(r.file.of_type(106).empty());
    const Entity *l = r.file.at(label_p);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->parameters.size(), 4u) << "the note, one leader";
    EXPECT_EQ(l->parameters[2], "1");
    EXPECT_EQ(r.file.at(std::stoi(l->parameters[3]))->type, 214);
    EXPECT_EQ(r.file.of_type(214).size(), 1u);
    // One record for the leader written alone and one for the leader inside the label; a label
    // that is itself written gets none.
    ASSERT_EQ(element_record_count(), 2);
    EXPECT_EQ(element_record_at(0)->number, 77);
    EXPECT_EQ(element_record_at(0)->reason, REASON_BAD_DATA);
}

TEST(WriteDrawingReplicas, MatrixOrMoveInPlace) {
    IgesRun run;
    run.start();
    // Returns a new transformation at each call, a shift of 100 along x, so the two replicas do
    // not share a record.
    auto transformation = [] {
        CartesianTransformationOperator3d *t = new_transformation_3d();
        t->local_origin = new_cartesian_point();
        t->local_origin->coordinates[0] = 100.0;
        return t;
    };
    // By default the shift is written as a matrix entity of its own and the note points to it, so
    // the note's coordinates need no change.
    DrawingReplica *with_matrix = new_drawing_replica();
    with_matrix->transformation = transformation();
    with_matrix->kind = kind::composite_text;
    with_matrix->member = note_of({{"R", 2.0, 3.0, 12, 1.0, 0.0}});
    int noted = put(kind::drawing_replica, with_matrix);

    // Without a transformation the replica is simply its member, with a transform of 0.
    DrawingReplica *none = new_drawing_replica();
    none->kind = kind::terminator_symbol;
    none->member = leader_of(0.0, 0.0, {1.0}, {0.0});
    int bare = put(kind::drawing_replica, none);

    // From here the shift is applied to the parts themselves, so the dimension must end up with no
    // reference to a matrix.
    run.settings().MAT_LIN = 1;
    DrawingReplica *moved = new_drawing_replica();
    moved->transformation = transformation();
    moved->kind = kind::linear_dimension;
    moved->member = callout_of({note_content(note_of({{"L", 2.0, 3.0, 12, 0.0, 0.0}})),
                                select_of(kind::terminator_symbol, leader_of(0.0, 0.0, {4.0}, {0.0})),
                                select_of(kind::terminator_symbol, leader_of(9.0, 0.0, {5.0}, {0.0}))});
    int linear = put(kind::drawing_replica, moved);

    iges_checker::Result r = written(run);
    const Entity *n = r.file.at(noted), *b = r.file.at(bare), *l = r.file.at(linear);
    ASSERT_TRUE(n && b && l);
    EXPECT_EQ(n->type, 212);
    const Entity *m = r.file.at(n->transform);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, 124);
    EXPECT_EQ(b->type, 214);
    EXPECT_EQ(b->transform, 0);
    EXPECT_EQ(l->type, 216);
    EXPECT_EQ(l->transform, 0);
    // The one matrix belongs to the first replica, so neither of the others may have added one.
    EXPECT_EQ(r.file.of_type(124).size(), 1u) << "MAT_LIN writes no matrix";
}

TEST(WriteAnnotations, ThroughTheEntityDispatcher) {
    IgesRun run;
    run.start();
    EntityRef *r = ref_of(kind::composite_text, note_of({{"T", 2.0, 3.0, 12, 0.0, 0.0}}));
    r->header.view = 0;
    // The general entry point leaves one value on the stack just as the annotation writer does, so
    // it is popped here in place of put.
    write_entity(r, nullptr);
    int pointer = stack_pop();
    iges_checker::Result result = written(run);
    const Entity *e = result.file.at(pointer);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, 212);
}

}  // namespace
