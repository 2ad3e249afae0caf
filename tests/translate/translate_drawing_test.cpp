// Drawings and views decoded from builder-made models, and the translation phase writing
// them as IGES.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "catia/inventory.h"
#include "catia/translate.h"
#include "geometry/angles.h"
#include "geometry/compact.h"
#include "geometry/drawing.h"
#include "run/run_state.h"
#include "support/element_report.h"
#include "support/files.h"
#include "translate_fixture.h"

using namespace catia_builder;

namespace {

const double PI = 3.14159265358979;

// A null plane ends this helper before anything is dereferenced, but ASSERT_NE returns only from
// the helper, so the calling test goes on to its next check. The reference direction is the normal
// with its two components swapped: a normal of (1, 0) must come with (0, 1). Locations in x and y
// are compared within 1e-5, the rest exactly.
void expect_plane(const Plane *plane, double x, double y, double nx, double ny, const char *what) {
    ASSERT_NE(plane, nullptr) << what;
    EXPECT_EQ(plane->clipping, -3) << what;
    const Axis2Placement3d *p = plane->position;
    EXPECT_NEAR(p->location->coordinates[0], x, 1e-5) << what;
    EXPECT_NEAR(p->location->coordinates[1], y, 1e-5) << what;
    EXPECT_EQ(p->location->coordinates[2], 0) << what;
    EXPECT_EQ(p->axis->ratios[0], nx) << what;
    EXPECT_EQ(p->axis->ratios[1], ny) << what;
    EXPECT_EQ(p->ref_direction->ratios[0], ny) << what;
    EXPECT_EQ(p->ref_direction->ratios[1], nx) << what;
}

// Each comparison adds 0 or 1, so a view without entities gives 0.
int kind_count(const View *v, int kind) {
    int n = 0;
    for (int i = 0; i < v->entity_count; ++i) n += v->entities[i]->kind == kind;
    return n;
}

// A sheet without added views must still give one view, the drawing's own, holding the elements
// drawn straight on the sheet.
TEST(DecodeDrawing, DrawingWithoutFurtherViews) {
    TranslateRun run;
    Model m = drafting_model();
    DraftingBuilder d(m);
    ViewFrame sheet;
    sheet.origin[0] = 5;
    sheet.origin[1] = 6;
    sheet.scale = 2;
    sheet.x1 = 5;
    sheet.x2 = 25;
    sheet.y1 = 6;
    sheet.y2 = 46;
    // The sheet gets view number 4, and the line and the point below carry the same 4; that shared
    // number is what puts them in the drawing's own view.
    Handle drawing = d.drawing(sheet, 4, Attributes{2, false, 0, 1, 1, "SHEET"});
    const double p[2] = {0, 0}, q[2] = {3, 4};
    d.line(4, p, q);
    d.point(4, 1, 1);
    ASSERT_TRUE(run.open(m));

    // The record is allocated by the test, filled by decode_drawing, which returns 0 on success,
    // and handed back through release_drawing at the end.
    Drawing *dr = new_drawing();
    ASSERT_EQ(decode_drawing(run.item_of(drawing), dr), 0);
    ASSERT_EQ(dr->view_count, 1);
    // Both elements found their view, so none is left over outside the views.
    EXPECT_EQ(dr->loose_count, 0);
    EXPECT_STREQ(dr->header.name, "SHEET");
    EXPECT_EQ(dr->header.level, 2);
    EXPECT_DOUBLE_EQ(dr->view_origins[0]->coordinates[0], 5);
    EXPECT_DOUBLE_EQ(dr->view_origins[0]->coordinates[1], 6);
    const View *own = dr->views[0];
    EXPECT_EQ(own->view_number, 4);
    EXPECT_DOUBLE_EQ(own->scale, 2);
    // The drawing's own view has a rotation of exactly 0, whereas the next test expects 2 * PI for
    // an added view that is not turned.
    EXPECT_EQ(own->rotation, 0);
    ASSERT_EQ(own->entity_count, 2);
    // The line is held compactly until it is written; the writer gets the line back.
    EXPECT_EQ(kind_count(own, kind::compact_line), 1);
    EXPECT_EQ(kind_count(own, 30), 1);
    for (int i = 0; i < own->entity_count; ++i) {
        CompactBlock saved;
        // Anything but 1 means that the entity was not held compactly, which is how the point is
        // passed over. The line must turn into kind 100 in place.
        if (expand_view_entity(own->entities[i], &saved) != 1) continue;
        ASSERT_EQ(own->entities[i]->kind, 100);
        const Line *line = static_cast<const Line *>(own->entities[i]->member);
        EXPECT_DOUBLE_EQ(line->end_point->coordinates[0], 3);
        EXPECT_DOUBLE_EQ(line->end_point->coordinates[1], 4);
        // The line runs from (0, 0) to (3, 4), so its length is sqrt(9 + 16) = 5.
        EXPECT_DOUBLE_EQ(line->direction->magnitude, 5);
        // The entity is put back with the block saved from its own expansion, so the drawing is
        // released in the form the decoder left it in.
        recompact_view_entity(own->entities[i], saved);
    }
    // Frame corners in view coordinates: ((x - ox) / s, (y - oy) / s).
    expect_plane(own->clipping_planes[CLIP_LEFT], 0, 0, 1, 0, "left");
    // The four planes sit on successive corners of the frame, starting at (x1, y1). The top one
    // uses (x1, y2): (5 - 5) / 2 = 0 and (46 - 6) / 2 = 20. The right one uses (x2, y2), where (25
    // - 5) / 2 = 10.
    expect_plane(own->clipping_planes[CLIP_TOP], 0, 20, 0, 1, "top");
    expect_plane(own->clipping_planes[CLIP_RIGHT], 10, 20, 1, 0, "right");
    expect_plane(own->clipping_planes[CLIP_BOTTOM], 10, 0, 0, 1, "bottom");
    EXPECT_EQ(own->clipping_planes[CLIP_BACK], nullptr);
    // The scale remains in the shared decoding context after decode_drawing has returned, here
    // with the value of the one view decoded.
    EXPECT_EQ(decoding_context()->view_scale, 2);
    release_drawing(dr);
}

// A view turned a quarter, at half scale, its origin at (100, 50) and its frame around it.
ViewFrame turned_frame() {
    // The angle goes in through rotated_frame and the other fields are then overwritten. In view
    // coordinates the frame runs from (90 - 100) / 0.5 = -20 to (110 - 100) / 0.5 = 20, and the
    // same in y, which are the corners the tests below expect.
    ViewFrame turned = rotated_frame(PI / 2);
    turned.origin[0] = 100;
    turned.origin[1] = 50;
    turned.scale = 0.5;
    turned.x1 = 90;
    turned.x2 = 110;
    turned.y1 = 40;
    turned.y2 = 60;
    return turned;
}

// The added views 2 and 3 must precede the drawing's own view, although that one has number 1 and
// was created first. Elements are added out of view order, so the counts show that they are sorted
// by view number and not by position in the model.
TEST(DecodeDrawing, ViewsComeFirstAndKeepTheirElements) {
    TranslateRun run;
    Model m = drafting_model();
    DraftingBuilder d(m);
    Handle drawing = d.drawing(ViewFrame{}, 1);
    const ViewFrame turned = turned_frame();
    d.view(turned, 2, Attributes{7, false, 0, 1, 1, "TURNED"});
    ViewFrame plain;
    plain.origin[0] = 200;
    d.view(plain, 3);
    // The x coordinates 1 to 4 differ from point to point, so a point that landed in the wrong
    // view can be recognised by its value.
    d.point(2, 1, 0);
    d.point(2, 2, 0);
    d.other(83, 0, 2);  // not translated: left out of the view
    d.point(3, 3, 0);
    d.point(1, 4, 0);
    ASSERT_TRUE(run.open(m));

    Drawing *dr = new_drawing();
    ASSERT_EQ(decode_drawing(run.item_of(drawing), dr), 0);
    ASSERT_EQ(dr->view_count, 3);
    const View *v2 = dr->views[0], *v3 = dr->views[1], *own = dr->views[2];
    EXPECT_EQ(v2->view_number, 2);
    EXPECT_EQ(v3->view_number, 3);
    EXPECT_EQ(own->view_number, 1);
    EXPECT_STREQ(v2->header.name, "TURNED");
    EXPECT_EQ(v2->header.level, 7);
    EXPECT_EQ(v2->entity_count, 2);
    EXPECT_EQ(v3->entity_count, 1);
    EXPECT_EQ(own->entity_count, 1);
    // The x of 4 belongs to the point added with view number 1, which proves that the own view
    // holds its own element and not merely some point.
    EXPECT_DOUBLE_EQ(static_cast<CartesianPoint *>(own->entities[0]->member)->coordinates[0], 4);
    EXPECT_DOUBLE_EQ(dr->view_origins[0]->coordinates[0], 100);
    EXPECT_DOUBLE_EQ(dr->view_origins[0]->coordinates[1], 50);
    EXPECT_DOUBLE_EQ(dr->view_origins[1]->coordinates[0], 200);

    EXPECT_NEAR(v2->rotation, PI / 2, 1e-6);
    EXPECT_DOUBLE_EQ(v2->scale, 0.5);
    EXPECT_NEAR(v3->rotation, 2 * PI, 1e-9);  // the axis (1, 0) is a full turn
    // A quarter turn takes the first axis to (cos, sin) = (0, 1) and the second to (-sin, cos) =
    // (-1, 0). The operator carries the rotation alone: its scale stays 1 and its origin 0,
    // because the factor 0.5 is in the view's scale and the origin (100, 50) in view_origins.
    const CartesianTransformationOperator3d *t = v2->transformation;
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->axis1->ratios[0], 0, 1e-7);
    EXPECT_NEAR(t->axis1->ratios[1], 1, 1e-7);
    EXPECT_NEAR(t->axis2->ratios[0], -1, 1e-7);
    EXPECT_EQ(t->axis3->ratios[2], 1);
    EXPECT_EQ(t->scale, 1.0);
    EXPECT_EQ(t->local_origin->coordinates[0], 0);
    expect_plane(v2->clipping_planes[CLIP_LEFT], -20, -20, 1, 0, "left");
    expect_plane(v2->clipping_planes[CLIP_RIGHT], 20, 20, 1, 0, "right");
    release_drawing(dr);
}

// Frame corners are divided by the view scale, so a scale of 0 would give an infinite corner. The
// right plane must stay finite, at x = 100.
TEST(DecodeDrawing, NullScaleDoesNotDivide) {
    TranslateRun run;
    Model m = drafting_model();
    DraftingBuilder d(m);
    ViewFrame sheet;
    sheet.scale = 0;
    Handle drawing = d.drawing(sheet, 1);
    ASSERT_TRUE(run.open(m));
    Drawing *dr = new_drawing();
    ASSERT_EQ(decode_drawing(run.item_of(drawing), dr), 0);
    const Plane *right = dr->views[0]->clipping_planes[CLIP_RIGHT];
    EXPECT_TRUE(std::isfinite(right->position->location->coordinates[0]));
    EXPECT_EQ(right->position->location->coordinates[0], 100);
    release_drawing(dr);
}

// A view whose data holds the fourteen reals that are used keeps its placement; one that
// holds twelve (data comes in whole words) is placed without transformation, and the error
// log says so.
TEST(DecodeDrawing, ViewsOfFourteenReals) {
    TranslateRun run;
    Model m = drafting_model();
    DraftingBuilder d(m);
    Handle drawing = d.drawing(ViewFrame{}, 1);
    const ViewFrame turned = turned_frame();
    const Handle fourteen = d.view(turned, 2);
    const Handle twelve = d.view(turned, 3);
    // A real takes four bytes in this model, so the two views keep 56 and 48 bytes of data. The
    // cut is made before run.open, which takes the model as it then stands.
    m.element(fourteen).blocks.back().data.resize(14 * 4);
    m.element(twelve).blocks.back().data.resize(12 * 4);
    ASSERT_TRUE(run.open(m));
    // The log is opened before decoding, so that the message about the short view lands in it, and
    // closed before the file is read back.
    ASSERT_NE(open_error_log("errors.log"), nullptr);
    Drawing *dr = new_drawing();
    ASSERT_EQ(decode_drawing(run.item_of(drawing), dr), 0);
    close_error_log();
    ASSERT_EQ(dr->view_count, 3);
    // Views keep the order in which they were added: index 0 is the view of fourteen reals, index
    // 1 the one of twelve.
    const View *v = dr->views[0];
    EXPECT_DOUBLE_EQ(v->scale, 0.5);
    EXPECT_NEAR(v->rotation, PI / 2, 1e-6);
    EXPECT_NEAR(v->transformation->axis1->ratios[1], 1, 1e-6);
    EXPECT_DOUBLE_EQ(dr->view_origins[0]->coordinates[0], 100);
    EXPECT_DOUBLE_EQ(dr->view_origins[0]->coordinates[1], 50);
    expect_plane(v->clipping_planes[CLIP_RIGHT], 20, 20, 1, 0, "right of fourteen reals");
    // Both views were built from the same turned frame, so a scale of 1 and a first axis along x
    // show that the short one fell back to default values.
    const View *short_view = dr->views[1];
    EXPECT_DOUBLE_EQ(short_view->scale, 1);
    EXPECT_EQ(short_view->transformation->axis1->ratios[0], 1);
    const std::string log = test_env::read_file("errors.log");
    // The message names the number of the element in the model, not the view number 3.
    EXPECT_NE(log.find("> entite #" + std::to_string(run.number(twelve)) + " : vue sans ses 14 reels"),
              std::string::npos) << log;
    // The blank after the number matters: without it, a search for #1 would also match #12.
    EXPECT_EQ(log.find("#" + std::to_string(run.number(fourteen)) + " "), std::string::npos) << log;
    // The short view is translated, only misplaced: a warning naming it, no record of an
    // element lost.
    ASSERT_EQ(run_warning_count(), 1);
    // The count is asserted first, so that entry 0 exists when its text is read.
    EXPECT_NE(std::string(run_warning_at(0)->text).find("view #" + std::to_string(run.number(twelve)) + " placed without"),
              std::string::npos) << run_warning_at(0)->text;
    EXPECT_EQ(element_record_count(), 0);
    release_drawing(dr);
}

// Counts of entities by IGES type in a checked file.
int count(const iges_checker::Result &r, int type) { return static_cast<int>(r.file.of_type(type).size()); }

// Follows one model through the whole phase: a drawing with one added view gives one drawing
// entity (404) and two views (410), and the elements become lines (110) and a point (116).
TEST(TranslateItems, DrawingBecomesIges) {
    TranslateRun run;
    Model m = drafting_model();
    DraftingBuilder d(m);
    d.drawing(ViewFrame{}, 1);
    d.view(ViewFrame{}, 2);
    const double a[2] = {10, 5}, b[2] = {10, -5}, c[2] = {-3, 7};
    d.line(1, a, b);
    d.line(2, b, c);
    d.line(2, a, c, Attributes{0, true, 0, 1, 1, ""});  // blanked
    d.point(2, 1.5, 2.5);
    d.other(83, 0, 9);  // a top-level item that is not a drawing
    ASSERT_TRUE(run.open(m));
    // With VISIBILITY at -1 the blanked line is dropped, so the three lines of the model give two
    // entities of type 110.
    run.settings().VISIBILITY = -1;

    // The starting value -99 is not a success code, so a result that translate never wrote would
    // fail the next check.
    int result = -99;
    iges_checker::Result r = run.translate(&result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(count(r, 404), 1);
    EXPECT_EQ(count(r, 410), 2);
    ASSERT_EQ(count(r, 110), 2);
    EXPECT_EQ(count(r, 116), 1);
    // The end points as the model holds them, in view coordinates, each line from the end of
    // lower parameter.
    std::vector<std::vector<double>> lines;
    for (const iges_checker::Entity *e : r.file.of_type(110)) {
        // In IGES parameter data the first field is the entity type, followed here by x, y, z of
        // the start and x, y, z of the end: seven fields, of which the loop reads 1 to 6.
        ASSERT_EQ(e->parameters.size(), 7u);
        std::vector<double> v;
        for (int i = 1; i < 7; ++i) v.push_back(std::stod(e->parameters[static_cast<std::size_t>(i)]));
        lines.push_back(v);
    }
    // Sorting makes the check independent of the order of the lines in the file. Both start at x =
    // 10, so the y of -5 or 5 decides which comes first.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines[0], (std::vector<double>{10, -5, 0, -3, 7, 0}));
    EXPECT_EQ(lines[1], (std::vector<double>{10, 5, 0, 10, -5, 0}));

    const Inventory *inv = inventory();
    // The report names the item by its position in the inventory, hence the search by type. If
    // nothing matched, the -1 would go into the expected text and the search would fail.
    int other = -1;
    for (int j = 0; j < inv->count; ++j)
        if (inv->items[j].type == 83) other = j;
    EXPECT_NE(run.reading_report().find("\ntraitement data : entite " + std::to_string(other) +
                                        " de type 83 non traitee"),
              std::string::npos);
    // The count covers the item of type 83 alone; the blanked line, although dropped, does not add
    // to it.
    EXPECT_EQ(translation_untranslated(), 1);
}

// With DRAW at 1 the file must hold no entity at all, and the phase must leave the progress stage
// as it found it.
TEST(TranslateItems, DrawSetLeavesDrawingsUntranslated) {
    TranslateRun run;
    Model m = drafting_model();
    DraftingBuilder d(m);
    d.drawing(ViewFrame{}, 1);
    d.point(1, 1, 1);
    ASSERT_TRUE(run.open(m));
    run.settings().DRAW = 1;
    // Read before translate runs, since the check compares against whatever stage opening the
    // model has reached.
    const int stage = run_state().progress_stage;
    iges_checker::Result r = run.translate();
    EXPECT_EQ(r.file.entities.size(), 0u);
    EXPECT_EQ(run_state().progress_stage, stage);
}

// The same kind of item that is reported and counted when visible must leave neither a message nor
// a count when it is blanked and VISIBILITY is -1.
TEST(TranslateItems, BlankedTopLevelItemIsPassedOver) {
    TranslateRun run;
    Model m = drafting_model();
    DraftingBuilder d(m);
    d.drawing(ViewFrame{}, 1);
    d.other(83, 0, 9, Attributes{0, true, 0, 1, 1, ""});
    ASSERT_TRUE(run.open(m));
    run.settings().VISIBILITY = -1;
    run.translate();
    EXPECT_EQ(run.reading_report().find("non traitee"), std::string::npos);
    EXPECT_EQ(translation_untranslated(), 0);
}

TEST(TranslateItems, PartTooLargeIsClosedBeforeTheNextItem) {
    // Every part is over one byte: each translated item begins a new part, so the drawing
    // is in the second file and the first holds no entity.
    TranslateRun run;
    Model m = drafting_model();
    DraftingBuilder d(m);
    d.drawing(ViewFrame{}, 1);
    d.point(1, 1, 1);
    ASSERT_TRUE(run.open(m));
    run.settings().TAILLE_MAX = 1;
    // The result returned is that of the last part written; the first part is checked separately
    // from its file below.
    iges_checker::Result last = run.translate();
    EXPECT_EQ(last.file.of_type(404).size(), 1u);
    // A part closed before receiving any entity must still be a well-formed IGES file.
    iges_checker::Result first = iges_checker::check_file("out.igs");
    EXPECT_TRUE(first.ok()) << first.report();
    EXPECT_EQ(first.file.entities.size(), 0u);
}

}  // namespace
