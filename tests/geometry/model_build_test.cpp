// The building routines of styled texts, leaders and styled polylines, the decimal names,
// and what they leave behind when the pool gives out.
#include <gmock/gmock.h>

#include <cstring>

#include "geometry/presentation.h"
#include "model_fixture.h"

namespace {

// Plain aggregate, so expected coordinates can be brace-initialised in test tables and compared
// through one matcher.
struct Xyz {
    double x, y, z;
};

// The cast from the entity's member is unchecked, so a caller must first assert that the kind is
// axis2_placement_2d. Three coordinates are read even though the placement is a 2d one, because
// the builders store a z value as well.
Xyz location_of(EntityRef *placement) {
    auto *p = static_cast<Axis2Placement2d *>(placement->member);
    return {p->location->coordinates[0], p->location->coordinates[1], p->location->coordinates[2]};
}

// Has the same precondition as location_of: the kind must be verified before the call. It returns
// the stored ratios unchanged, without normalising them.
Xyz ref_direction_of(EntityRef *placement) {
    auto *p = static_cast<Axis2Placement2d *>(placement->member);
    return {p->ref_direction->ratios[0], p->ref_direction->ratios[1], p->ref_direction->ratios[2]};
}

// Compares with exact equality, not a tolerance. That holds here because the expected values are
// small whole numbers, which doubles represent exactly.
MATCHER_P3(IsXyz, x, y, z, "") { return arg.x == x && arg.y == y && arg.z == z; }

}  // namespace

TEST_F(ModelTest, DecimalNamesKeepFourCharacters) {
    // The limit counts characters, not digits, so a minus sign uses up one place: 12345 keeps
    // "1234", but -12345 keeps only "-123". Excess characters are cut from the end, without
    // rounding or an error.
    const struct {
        int number;
        const char *name;
    } cases[] = {{0, "0"}, {7, "7"}, {41, "41"}, {1003, "1003"}, {12345, "1234"}, {-12, "-12"}, {-12345, "-123"}};
    for (const auto &c : cases) {
        char *name = new_decimal_name(c.number);
        EXPECT_STREQ(name, c.name) << c.number;
        // The name belongs to the caller and comes from the pool. Without this call the
        // pool_is_whole check after the loop would fail.
        pool_free(name);
    }
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(ModelTest, StyledTextWithMirrorAndVertical) {
    // A nonzero mirror adds a second style, whose direction is x for 1 and y for 2. The vertical
    // flag leaves the style count alone and turns the literal's own placement from x to y. In rows
    // with one style mirror_direction is a filler, since the mirror checks are skipped there.
    const struct {
        int mirror, vertical;
        int styles;
        Xyz mirror_direction;
        Xyz placement_direction;
    } cases[] = {
        {0, 0, 1, {0, 0, 0}, {1, 0, 0}},
        {1, 0, 2, {1, 0, 0}, {1, 0, 0}},
        {2, 0, 2, {0, 1, 0}, {1, 0, 0}},
        {0, 1, 1, {0, 0, 0}, {0, 1, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mirror " << c.mirror << " vertical " << c.vertical);
        SelectEntity *slot = new_select_entity();
        // The checks below show where each argument ends up: 12.5 and 3.5 are the box width and
        // height, 123456 the font number, 1.5707963 the slant, 0.25 the rotation, 10, 20, 30 the
        // position and 7 the colour. The font number is cut to four characters like other decimal
        // names, giving "1234".
        ASSERT_EQ(build_styled_text(slot, "HELLO", 12.5, 3.5, 123456, 1.5707963, 0.25, c.mirror, c.vertical, 10, 20,
                                    30, 7),
                  1);
        // Kinds and counts are checked with ASSERT because the casts and array accesses that
        // follow depend on them; a wrong kind has to end the test before the member is read as
        // another type.
        ASSERT_EQ(slot->kind, kind::annotation_text_occurrence);
        auto *item = static_cast<StyledItem *>(slot->member);
        ASSERT_EQ(item->assignment_count, 1);
        PresentationStyleAssignment *a = item->assignments[0];
        ASSERT_EQ(a->style_count, c.styles);

        ASSERT_EQ(a->styles[0]->kind, kind::text_style);
        auto *style = static_cast<TextStyle *>(a->styles[0]->member);
        EXPECT_EQ(style->box_width, 12.5);
        EXPECT_EQ(style->box_height, 3.5);
        EXPECT_EQ(style->box_slant_angle, 1.5707963);
        EXPECT_EQ(style->box_rotation_angle, 0.25);
        ASSERT_EQ(style->character_appearance->kind, kind::text_style_for_defined_font);
        Colour *colour = static_cast<TextStyleForDefinedFont *>(style->character_appearance->member)->text_colour;
        ASSERT_EQ(colour->kind, kind::draughting_pre_defined_colour);
        EXPECT_STREQ(static_cast<NamedHolder *>(colour->member)->name, "7");

        if (c.styles == 2) {
            ASSERT_EQ(a->styles[1]->kind, kind::text_style_with_mirror);
            auto *m = static_cast<TextStyleWithMirror *>(a->styles[1]->member);
            EXPECT_EQ(m->name, nullptr);
            EXPECT_EQ(m->character_appearance, nullptr);
            ASSERT_EQ(m->mirror_placement->kind, kind::axis2_placement_2d);
            // The mirror style has a placement at the same point as the text; only the direction
            // differs between the mirror modes.
            EXPECT_THAT(location_of(m->mirror_placement), IsXyz(10, 20, 30));
            EXPECT_THAT(ref_direction_of(m->mirror_placement),
                        IsXyz(c.mirror_direction.x, c.mirror_direction.y, c.mirror_direction.z));
        }

        ASSERT_EQ(item->item->kind, kind::text_literal);
        auto *literal = static_cast<TextLiteral *>(item->item->member);
        EXPECT_STREQ(literal->literal, "HELLO");
        EXPECT_EQ(literal->alignment, nullptr);
        EXPECT_EQ(literal->path, 0);
        ASSERT_EQ(literal->placement->kind, kind::axis2_placement_2d);
        EXPECT_THAT(location_of(literal->placement), IsXyz(10, 20, 30));
        EXPECT_THAT(ref_direction_of(literal->placement),
                    IsXyz(c.placement_direction.x, c.placement_direction.y, c.placement_direction.z));
        ASSERT_EQ(literal->font->kind, kind::text_font);
        EXPECT_STREQ(static_cast<NamedHolder *>(literal->font->member)->name, "1234");

        // Releasing the slot has to give back the whole tree below it and the slot itself. The
        // pool is checked inside the loop so that a leak is reported under the row that caused it.
        EXPECT_EQ(release_text_or_character(slot), nullptr);
        EXPECT_EQ(take_log(), "");
        EXPECT_TRUE(pool_is_whole());
    }
}

namespace {
// These header values are the source of the leader's curve style, so they must be set before
// build_leader runs: font 2 becomes the name "2", colour 5 the name "5" and weight 350 the width
// 350.0.
TerminatorSymbol *new_styled_terminator() {
    TerminatorSymbol *t = new_terminator_symbol();
    t->header.line_font = 2;
    t->header.colour = 5;
    t->header.line_weight = 350;
    return t;
}

// Uses EXPECT because the fatal ASSERT macros only work in functions returning void.
StyledItem *leader_line(TerminatorSymbol *t) {
    EXPECT_EQ(t->annotated_curve->kind, kind::annotation_occurrence);
    return static_cast<StyledItem *>(t->annotated_curve->member);
}
}  // namespace

TEST_F(ModelTest, LeaderWithoutRadiusIsAPolylineThroughTheFurtherPoints) {
    TerminatorSymbol *t = new_styled_terminator();
    const double xs[] = {4, 6}, ys[] = {5, 7};
    // Radius 0.0 selects the polyline. The start point 1, 2, 3 comes first, followed by the two
    // points from xs and ys, so the count is 3. The start keeps its own z of 3, while the further
    // points take the last argument, 9.
    ASSERT_EQ(build_leader(t, 1.55291, 2.89778, 1, 2, 3, 0.0, 2, 12345, xs, ys, 9), 1);

    ASSERT_EQ(t->item->kind, kind::defined_symbol);
    auto *symbol = static_cast<DefinedSymbol *>(t->item->member);
    ASSERT_EQ(symbol->definition->kind, kind::pre_defined_symbol);
    EXPECT_STREQ(static_cast<PreDefinedItem *>(symbol->definition->member)->name, "1234");
    EXPECT_EQ(symbol->target->x_scale, 1.55291);
    EXPECT_EQ(symbol->target->y_scale, 2.89778);
    ASSERT_EQ(symbol->target->placement->kind, kind::axis2_placement_2d);
    EXPECT_THAT(location_of(symbol->target->placement), IsXyz(1, 2, 3));

    StyledItem *line = leader_line(t);
    ASSERT_EQ(line->assignment_count, 1);
    ASSERT_EQ(line->assignments[0]->style_count, 1);
    ASSERT_EQ(line->assignments[0]->styles[0]->kind, kind::curve_style);
    auto *style = static_cast<CurveStyle *>(line->assignments[0]->styles[0]->member);
    EXPECT_STREQ(style->curve_font->name, "2");
    // Unlike the text colour, which has a kind and a separate name holder, the curve colour keeps
    // kind 0 and carries its name directly.
    EXPECT_EQ(style->curve_colour->kind, 0);
    EXPECT_STREQ(style->curve_colour->name, "5");
    EXPECT_EQ(style->curve_width, 350.0);

    ASSERT_EQ(line->item->kind, kind::polyline);
    auto *p = static_cast<Polyline *>(line->item->member);
    ASSERT_EQ(p->point_count, 3);
    const Xyz expected[] = {{1, 2, 3}, {4, 5, 9}, {6, 7, 9}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p->points[i]->coordinates[0], expected[i].x) << i;
        EXPECT_EQ(p->points[i]->coordinates[1], expected[i].y) << i;
        EXPECT_EQ(p->points[i]->coordinates[2], expected[i].z) << i;
    }

    // Releasing the terminator also releases the symbol and the annotated curve hanging from it,
    // so neither may be released separately.
    EXPECT_EQ(release_terminator_symbol(t), nullptr);
    EXPECT_EQ(take_log(), "");
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(ModelTest, LeaderWithRadiusIsATrimmedCircleFromTheFirstPointToTheNext) {
    TerminatorSymbol *t = new_styled_terminator();
    const double xs[] = {4}, ys[] = {5};
    // Any test of the arc needs a nonzero radius, here 2.5. The start point becomes the first trim
    // and the single further point the second.
    ASSERT_EQ(build_leader(t, 1, 1, 1, 2, 3, 2.5, 1, 1, xs, ys, 9), 1);
    StyledItem *line = leader_line(t);
    ASSERT_EQ(line->item->kind, kind::trimmed_curve);
    auto *arc = static_cast<TrimmedCurve *>(line->item->member);
    ASSERT_EQ(arc->basis_curve->kind, kind::circle);
    auto *circle = static_cast<Circle *>(arc->basis_curve->member);
    EXPECT_EQ(circle->radius, 2.5);
    ASSERT_EQ(circle->position->kind, kind::axis2_placement_2d);
    EXPECT_THAT(location_of(circle->position), IsXyz(0, 0, 0));
    EXPECT_EQ(static_cast<Axis2Placement2d *>(circle->position->member)->location->dimension, 2);
    EXPECT_THAT(ref_direction_of(circle->position), IsXyz(1, 0, 0));
    ASSERT_EQ(arc->trim_1[0].kind, kind::cartesian_point);
    EXPECT_EQ(arc->trim_1[0].point->coordinates[0], 1);
    EXPECT_EQ(arc->trim_1[0].point->coordinates[1], 2);
    ASSERT_EQ(arc->trim_2[0].kind, kind::cartesian_point);
    EXPECT_EQ(arc->trim_2[0].point->coordinates[0], 4);
    EXPECT_EQ(arc->trim_2[0].point->coordinates[1], 5);
    // The end of the arc takes z from the start point, 3, and not the 9 passed for further points
    // as in the polyline case.
    EXPECT_EQ(arc->trim_2[0].point->coordinates[2], 3);
    // Each trim has more than one slot; only the first is filled, and kind 0 marks the next as
    // empty.
    EXPECT_EQ(arc->trim_1[1].kind, 0);

    EXPECT_EQ(release_terminator_symbol(t), nullptr);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(ModelTest, StyledPolylineWithAndWithoutPoints) {
    const float xs[] = {1.5f, 2.5f, 3.5f}, ys[] = {4.0f, 5.0f, 6.0f};
    StyledItem *item = new_styled_item();
    item->header.colour = 3;
    // The flag 1 asks for the points to be copied from the float arrays, with 8.0 as their common
    // z. The inputs are exactly representable in binary, so the widened doubles can be compared
    // with EXPECT_EQ.
    ASSERT_EQ(build_styled_polyline(item, 1, 3, xs, ys, 8.0), 1);
    ASSERT_EQ(item->assignment_count, 1);
    auto *style = static_cast<CurveStyle *>(item->assignments[0]->styles[0]->member);
    EXPECT_STREQ(style->curve_colour->name, "3");
    ASSERT_EQ(item->item->kind, kind::polyline);
    auto *p = static_cast<Polyline *>(item->item->member);
    ASSERT_EQ(p->point_count, 3);
    EXPECT_EQ(p->points[2]->coordinates[0], 3.5);
    EXPECT_EQ(p->points[2]->coordinates[1], 6.0);
    EXPECT_EQ(p->points[2]->coordinates[2], 8.0);
    // The dimension stays 2 although a third coordinate is stored.
    EXPECT_EQ(p->points[2]->dimension, 2);
    release_styled_item(item);

    // Without points the caller fills the slots.
    item = new_styled_item();
    // With flag 0 the arrays are not needed and may be null; the count still sizes the polyline,
    // whose slots start out null.
    ASSERT_EQ(build_styled_polyline(item, 0, 2, nullptr, nullptr, 0.0), 1);
    p = static_cast<Polyline *>(item->item->member);
    ASSERT_EQ(p->point_count, 2);
    EXPECT_EQ(p->points[0], nullptr);
    EXPECT_EQ(p->points[1], nullptr);
    // Release has to cope with a polyline whose point slots were never filled.
    release_styled_item(item);
    EXPECT_TRUE(pool_is_whole());
}

// Whichever allocation fails, a building routine reports 0 and leaves nothing behind.
TEST_F(ModelTest, BuildingRoutinesUnwindOnPoolExhaustion) {
    const double dxs[] = {4, 6}, dys[] = {5, 7};
    const float fxs[] = {1, 2}, fys[] = {3, 4};
    // Captureless lambdas convert to this function pointer, so all routines share one signature
    // and ignore the arrays they don't need. Each creates its carrier, builds, switches the
    // failure off, releases the carrier and returns the build result.
    struct Routine {
        const char *what;
        int (*run)(const double *, const double *, const float *, const float *);
    } routines[] = {
        {"styled text", [](const double *, const double *, const float *, const float *) {
             SelectEntity *slot = new_select_entity();
             // Mirror 2 makes the routine build the second style too, so its allocations are also
             // made to fail.
             int r = build_styled_text(slot, "AB", 1, 1, 1, 0, 0, 2, 1, 0, 0, 0, 1);
             if (!r) {
                 // After a failed build the slot must be empty again, so that the release below
                 // finds no half-built member.
                 EXPECT_EQ(slot->kind, 0);
             }
             // Disarm before releasing: when the build succeeds, the countdown has not run out and
             // could otherwise hit a later allocation.
             geometry_fail_allocation_after(-1);
             release_text_or_character(slot);
             return r;
         }},
        {"leader with radius", [](const double *xs, const double *ys, const float *, const float *) {
             TerminatorSymbol *t = new_terminator_symbol();
             // The radius of 2.0 takes the circle branch; the next entry passes 0.0 to cover the
             // polyline branch.
             int r = build_leader(t, 1, 1, 0, 0, 0, 2.0, 2, 1, xs, ys, 0);
             geometry_fail_allocation_after(-1);
             release_terminator_symbol(t);
             return r;
         }},
        {"leader as polyline", [](const double *xs, const double *ys, const float *, const float *) {
             TerminatorSymbol *t = new_terminator_symbol();
             int r = build_leader(t, 1, 1, 0, 0, 0, 0.0, 2, 1, xs, ys, 0);
             geometry_fail_allocation_after(-1);
             release_terminator_symbol(t);
             return r;
         }},
        {"styled polyline", [](const double *, const double *, const float *xs, const float *ys) {
             StyledItem *item = new_styled_item();
             int r = build_styled_polyline(item, 1, 2, xs, ys, 0);
             geometry_fail_allocation_after(-1);
             release_styled_item(item);
             return r;
         }},
    };
    for (const Routine &routine : routines) {
        SCOPED_TRACE(routine.what);
        // The carrier itself is allocation 0; fail each later one in turn until the routine
        // gets through.
        int failures = 0;
        // If a routine makes k allocations after its carrier, runs 1 to k each fail at a different
        // one and run k + 1 succeeds and ends the loop, leaving failures at k. The bound of 200
        // only keeps the loop finite.
        for (int n = 1; n < 200; ++n) {
            geometry_fail_allocation_after(n);
            int result = routine.run(dxs, dys, fxs, fys);
            // Checked after every run, successful or not, and after the carrier is released, so a
            // leak is tied to the allocation that failed.
            EXPECT_TRUE(pool_is_whole()) << "failing allocation " << n;
            if (result == 1) break;
            ++failures;
        }
        // Guards against a test that proves nothing: if the injected failures had no effect, the
        // first run would succeed and the count would stay 0.
        EXPECT_GT(failures, 5);
    }
    // Leaves allocation working normally and drains the log; its text is ignored because this test
    // does not check messages.
    geometry_fail_allocation_after(-1);
    take_log();
}
