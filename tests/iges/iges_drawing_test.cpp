// Writing drawings, views and the simplest geometry, seen through the structure checker and
// Open CASCADE's reader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../geometry/compact_fixture.h"
#include "geometry/compact.h"
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "geometry/records.h"
#include "geometry/transform.h"
#include "iges/iges_drawing.h"
#include "iges_fixture.h"
#include "support/element_report.h"
#include "support/index_stack.h"
#include "support/pool.h"

namespace {
using Params = std::vector<std::string>;

CartesianPoint *pt(double x, double y, double z = 0.0) {
    CartesianPoint *p = new_cartesian_point();
    p->coordinates[0] = x, p->coordinates[1] = y, p->coordinates[2] = z;
    return p;
}
Direction *dir(double x, double y, double z) {
    Direction *d = new_direction();
    d->ratios[0] = x, d->ratios[1] = y, d->ratios[2] = z;
    return d;
}
// The member is stored untyped, so `k` must name the real type of the record: a mismatch compiles,
// and code that picks a cast by kind would then read the wrong structure.
EntityRef *ref(int k, void *member) {
    EntityRef *r = new_entity_ref();
    r->kind = k;
    r->member = member;
    return r;
}
Line *line(CartesianPoint *a, CartesianPoint *b) {
    Line *l = new_line();
    l->start_point = a, l->end_point = b;
    return l;
}
// The placement is wrapped in a reference of its own kind instead of being stored directly, so a
// test that wants the centre back has to cast `position->member`. Without `reference` the
// placement has no x direction, and parameter limits would have no stated zero; the test that uses
// such limits passes one.
Circle *circle(double x, double y, double z, double radius, Direction *axis, Direction *reference = nullptr) {
    Axis2Placement3d *p = new_axis2_placement_3d();
    p->location = pt(x, y, z);
    p->axis = axis;
    p->ref_direction = reference;
    Circle *c = new_circle();
    c->position = ref(kind::axis2_placement_3d, p);
    c->radius = radius;
    return c;
}
// `axis` is the plane's normal and (x, y) a point on it, so a plane with axis (1, 0, 0) through
// (-10, 0) is the vertical edge x = -10.
Plane *clipping_plane(double x, double y, Direction *axis) {
    Plane *p = new_plane();
    p->clipping = -3;
    p->position = new_axis2_placement_3d();
    p->position->location = pt(x, y);
    p->position->axis = axis;
    return p;
}
// A view holding `points` points at (i, 0), four clipping planes and its transformation.
View *view(int points, double rotation = 0.0) {
    View *v = new_view();
    v->rotation = rotation;
    v->scale = 2.0;
    // The four planes bound the box from x = -10 to 10 and y = 0 to 10. They fill the slots in the
    // order left, top, right, bottom, which is also the order of the plane pointers in the written
    // view.
    v->clipping_planes[CLIP_LEFT] = clipping_plane(-10, 0, dir(1, 0, 0));
    v->clipping_planes[CLIP_TOP] = clipping_plane(-10, 10, dir(0, 1, 0));
    v->clipping_planes[CLIP_RIGHT] = clipping_plane(10, 10, dir(1, 0, 0));
    v->clipping_planes[CLIP_BOTTOM] = clipping_plane(10, 0, dir(0, 1, 0));
    CartesianTransformationOperator3d *t = new_transformation_3d();
    t->axis1 = dir(1, 0, 0), t->axis2 = dir(0, 1, 0), t->axis3 = dir(0, 0, 1);
    t->local_origin = pt(0, 0);
    v->transformation = t;
    // The count and the array length must agree. A test that replaces the entities has to set
    // both.
    v->entity_count = points;
    v->entities = geometry_array<EntityRef *>(points);
    for (int i = 0; i < points; ++i) v->entities[i] = ref(kind::cartesian_point, pt(i, 0));
    return v;
}
// Each view holds one point and the origins step by 100 in x, so view 0 sits at (100, 50) and view
// 1 at (200, 50). Loose points lie at (7, 7), a place no view's point takes, so a test can
// recognise them by their coordinates.
Drawing *drawing(int views, int loose = 0) {
    Drawing *d = new_drawing();
    d->view_count = views;
    d->views = geometry_array<View *>(views);
    d->view_origins = geometry_array<CartesianPoint *>(views);
    for (int i = 0; i < views; ++i) {
        d->views[i] = view(1);
        d->view_origins[i] = pt(100.0 * (i + 1), 50.0);
    }
    d->loose_count = loose;
    d->loose_entities = geometry_array<EntityRef *>(loose);
    for (int i = 0; i < loose; ++i) d->loose_entities[i] = ref(kind::cartesian_point, pt(7, 7));
    return d;
}

// Parameters are compared as text, so directory pointers are turned into strings before they go
// into an expected list.
std::string ptr(int p) { return std::to_string(p); }

TEST(WriteDrawing, TwoViews) {
    IgesRun run;
    run.start();
    stack_reset();
    write_drawing(drawing(2));
    run.finish();
    iges_checker::Result r = expect_valid_iges(run.output_name());
    std::vector<const iges_checker::Entity *> drawings = r.file.of_type(404), views = r.file.of_type(410);
    ASSERT_EQ(drawings.size(), 1u);
    ASSERT_EQ(views.size(), 2u);
    // Index 0 holds the entity type itself. Then come the view count, a pointer and an origin for
    // each view, and the count of loose entities: with two views 1 + 1 + 2 * 3 + 1 = 9 strings.
    EXPECT_EQ(drawings[0]->parameters, (Params{"404", "2", ptr(views[0]->pointer), "100.0", "50.0",
                                               ptr(views[1]->pointer), "200.0", "50.0", "0"}));
    EXPECT_EQ(drawings[0]->subordinate, 0);
    for (const iges_checker::Entity *v : views) {
        EXPECT_EQ(v->subordinate, 1);
        ASSERT_EQ(v->parameters.size(), 9u);  // not rotated: the eight form-0 parameters
        EXPECT_EQ(v->parameters[2], "2.0");
        // `transform` is a directory pointer, resolved through the file. The null check comes
        // first because the next line dereferences the result.
        ASSERT_NE(r.file.at(v->transform), nullptr);
        EXPECT_EQ(r.file.at(v->transform)->type, 124);
        for (int k = 3; k < 7; ++k) EXPECT_EQ(r.file.at(std::stoi(v->parameters[k]))->type, 108);
        // Parameters 3 to 6 are the left, top, right and bottom planes. The last two are the back
        // and front planes, which the fixture does not set, so they are null pointers.
        EXPECT_EQ(v->parameters[7], "0");
        EXPECT_EQ(v->parameters[8], "0");
    }
    // The views' points: independent, in their view.
    std::vector<const iges_checker::Entity *> points = r.file.of_type(116);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0]->subordinate, 0);
    EXPECT_EQ(points[0]->view, views[0]->pointer);
    EXPECT_EQ(points[1]->view, views[1]->pointer);
    // Planes and matrices belong to their view.
    for (int type : {108, 124})
        for (const iges_checker::Entity *e : r.file.of_type(type)) EXPECT_EQ(e->subordinate, 1) << type;
    EXPECT_EQ(run.writer().type_counts[410], 2);
    // Two views with four planes each make 8. The depth must be back at 0, since each nested write
    // has to undo its own step.
    EXPECT_EQ(run.writer().type_counts[108], 8);
    EXPECT_EQ(run.writer().depth, 0);
}

// TEXT_SCALE, or views suppressed, with a view of scale 0: as for the view's frame, the
// scale counts as 1, so texts and leaders keep their sizes and no "inf" is written.
TEST(WriteDrawing, ViewOfScaleZeroKeepsTextAndLeaderSizes) {
    // Both passes switch TEXT_SCALE on; the second also suppresses the views, so the sizes are
    // checked with and without a view entity in the file.
    for (int vue : {0, 1}) {
        SCOPED_TRACE(vue ? "views suppressed" : "TEXT_SCALE");
        IgesRun run;
        run.settings().TEXT_SCALE = 1;
        run.settings().VUE = vue;
        run.start();
        stack_reset();
        Drawing *d = drawing(1);
        View *v = d->views[0];
        v->scale = 0.0;
        // The note and the leader are built with sizes that differ from each other (4.0 and 3.5,
        // 1.5 and 0.75), so a swapped pair would show as well as a wrongly scaled one.
        CompositeText *note = new_composite_text();
        note->count = 1;
        note->collected_text = geometry_array<SelectEntity *>(1);
        note->collected_text[0] = new_select_entity();
        ASSERT_EQ(build_styled_text(note->collected_text[0], "A", 4.0, 3.5, 12, 0, 0, 0, 0, 1.0, 2.0, 0.0, 3), 1);
        TerminatorSymbol *leader = new_terminator_symbol();
        const double xs[1] = {5.0}, ys[1] = {0.0};
        ASSERT_EQ(build_leader(leader, 1.5, 0.75, 0.0, 0.0, 0.0, 0.0, 1, 2, xs, ys, 0.0), 1);
        v->entity_count = 2;
        v->entities = geometry_array<EntityRef *>(2);
        v->entities[0] = ref(kind::composite_text, note);
        v->entities[1] = ref(kind::terminator_symbol, leader);
        write_drawing(d);
        run.finish();
        iges_checker::Result r = expect_valid_iges(run.output_name());
        for (const iges_checker::Entity &e : r.file.entities)
            for (const std::string &p : e.parameters)
                EXPECT_EQ(p.find_first_of("ni"), std::string::npos) << e.type << ": " << p;
        ASSERT_EQ(r.file.of_type(212).size(), 1u);
        ASSERT_EQ(r.file.of_type(214).size(), 1u);
        const Params &n = r.file.of_type(212)[0]->parameters;
        ASSERT_GT(n.size(), 4u);
        // After the type, the string count and the character count, parameters 3 and 4 are the
        // width and height of the text box, unchanged from the values given to
        // `build_styled_text`.
        EXPECT_EQ((Params{n[3], n[4]}), (Params{"4.0", "3.5"}));
        const Params &l = r.file.of_type(214)[0]->parameters;
        ASSERT_GT(l.size(), 3u);
        // The leader's two arrowhead sizes come out in the reverse of the argument order:
        // `build_leader` was given 1.5, then 0.75, and the file holds 0.75, then 1.5.
        EXPECT_EQ((Params{l[2], l[3]}), (Params{"0.75", "1.5"}));
    }
}

TEST(WriteDrawing, ClippingOffKeepsThePlanes) {
    IgesRun run;
    run.settings().CLIPPING = 0;
    run.start();
    write_drawing(drawing(1));
    run.finish();
    iges_checker::Result r = expect_valid_iges(run.output_name());
    ASSERT_EQ(r.file.of_type(410).size(), 1u);
    const Params &p = r.file.of_type(410)[0]->parameters;
    // The six strings after the type, view number and scale are the plane pointers. With CLIPPING
    // 0 all are null, yet the four planes are still in the file as entities that the view does not
    // refer to.
    EXPECT_EQ(Params(p.begin() + 3, p.end()), Params(6, "0"));
    EXPECT_EQ(r.file.of_type(108).size(), 4u);
}

TEST(WriteDrawing, ViewNumbersCountAcrossDrawings) {
    IgesRun run;
    run.start();
    write_drawing(drawing(2));
    write_drawing(drawing(1));
    // Read after both drawings, this is the number of the third view. The expected numbers are
    // counted back from it, as last - 2, last - 1 and last, so the test does not depend on where
    // the numbering starts.
    int last = iges_view_number();
    run.finish();
    iges_checker::Result r = expect_valid_iges(run.output_name());
    std::vector<const iges_checker::Entity *> views = r.file.of_type(410);
    ASSERT_EQ(views.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(views[static_cast<std::size_t>(i)]->parameters[1], std::to_string(last - 2 + i));
}

TEST(WriteDrawing, TwoHalvesInTwoParts) {
    IgesRun run("plan-1.igs");
    run.settings().DIV_2D = 1;
    run.start();
    // Five views do not divide evenly: the first part takes 5 / 2 = 2 and the second the remaining
    // 3. By the time the call returns the writer has moved on to the second file, which is why
    // `output_name` already gives the new name.
    write_drawing(drawing(5, 1));
    EXPECT_STREQ(run.output_name(), "plann2.igs");
    run.finish();
    struct Part {
        const char *name;
        int views;
    } parts[] = {{"plan-1.igs", 2}, {"plann2.igs", 3}};
    for (const Part &part : parts) {
        iges_checker::Result r = expect_valid_iges(part.name);
        ASSERT_EQ(r.file.of_type(404).size(), 1u) << part.name;
        const iges_checker::Entity *d = r.file.of_type(404)[0];
        EXPECT_EQ(r.file.of_type(410).size(), static_cast<std::size_t>(part.views)) << part.name;
        // Type and view count, three strings per view, then the loose count and one loose pointer:
        // 2 + 6 + 2 = 10 strings for the part with two views and 2 + 9 + 2 = 13 for the part with
        // three. The loose count therefore stands at index 2 + 3 * views.
        ASSERT_EQ(d->parameters.size(), static_cast<std::size_t>(2 + 3 * part.views + 2)) << part.name;
        EXPECT_EQ(d->parameters[1], std::to_string(part.views));
        EXPECT_EQ(d->parameters[static_cast<std::size_t>(2 + 3 * part.views)], "1") << "one loose entity";
        // The loose point is in each part, and the drawing points to it.
        int loose = std::stoi(d->parameters.back());
        ASSERT_NE(r.file.at(loose), nullptr);
        EXPECT_EQ(r.file.at(loose)->parameters[1], "7.0");
    }
}

// Three views give three files, each a complete drawing with a single view. The view number starts
// again at 1 in each part, unlike the numbering across drawings within one file.
TEST(WriteDrawing, OnePartPerView) {
    IgesRun run("plan-1.igs");
    run.settings().PAR_410 = 1;
    run.start();
    write_drawing(drawing(3, 1));
    run.finish();
    for (const char *name : {"plan-1.igs", "plann2.igs", "plann3.igs"}) {
        iges_checker::Result r = expect_valid_iges(name);
        ASSERT_EQ(r.file.of_type(410).size(), 1u) << name;
        EXPECT_EQ(r.file.of_type(410)[0]->parameters[1], "1") << name;
        ASSERT_EQ(r.file.of_type(404).size(), 1u) << name;
        const Params &p = r.file.of_type(404)[0]->parameters;
        ASSERT_EQ(p.size(), 6u);
        EXPECT_EQ(p[1], "1");
        EXPECT_EQ(p[5], "0");  // loose entities are not written in this mode
        // The one point is the view's own. A second would mean that the loose point had been
        // written as well.
        EXPECT_EQ(r.file.of_type(116).size(), 1u) << name;
    }
    EXPECT_EQ(run.writer().depth, 0);
}

// VUE_PRO points entities at the last view written; a new part has written none yet, so
// the planes of its first view must not name a view of the previous file.
TEST(WriteDrawing, ViewOfVueProStartsAgainInEachPart) {
    IgesRun run("plan-1.igs");
    run.settings().PAR_410 = 1;
    run.settings().VUE_PRO = 1;
    run.start();
    write_drawing(drawing(2));
    run.finish();
    for (const char *name : {"plan-1.igs", "plann2.igs"}) {
        iges_checker::Result r = expect_valid_iges(name);
        ASSERT_EQ(r.file.of_type(410).size(), 1u) << name;
        int view = r.file.of_type(410)[0]->pointer;
        // The planes are written before the view that uses them, so at that moment the part has no
        // last view and the field stays 0. The points follow the view and carry its pointer. The
        // second file is the one that would show a pointer left over from the first.
        for (const iges_checker::Entity *plane : r.file.of_type(108)) EXPECT_EQ(plane->view, 0) << name;
        for (const iges_checker::Entity *point : r.file.of_type(116)) EXPECT_EQ(point->view, view) << name;
    }
}

TEST(WriteDrawing, RotatedViewHasItsProperty) {
    IgesRun run;
    run.start();
    Drawing *d = drawing(1);
    d->views[0]->rotation = 0.5;
    write_drawing(d);
    run.finish();
    iges_checker::Result r = expect_valid_iges(run.output_name());
    ASSERT_EQ(r.file.of_type(406).size(), 1u);
    const iges_checker::Entity *property = r.file.of_type(406)[0];
    // The angle is written as radians times a million with six decimals: 0.5 becomes
    // 500000.000000.
    EXPECT_EQ(property->parameters, (Params{"406", "1", "500000.000000"}));
    EXPECT_EQ(property->form, 6004);
    const Params &v = r.file.of_type(410)[0]->parameters;
    // A rotated view has the nine strings of an unrotated one and a tail of five, in which the
    // pointer to the property appears twice.
    ASSERT_EQ(v.size(), 14u);
    EXPECT_EQ(Params(v.begin() + 9, v.end()), (Params{"1", "0", "2", ptr(property->pointer), ptr(property->pointer)}));
}

TEST(WriteDrawing, ViewsSuppressed) {
    // Whether a drawing has already been written without views is remembered outside the run, so
    // an earlier test could use up this one's turn. Resetting before and after keeps the test
    // independent of its neighbours in both directions.
    iges_reset_drawing_state();
    IgesRun run;
    run.settings().VUE = 1;
    run.start();
    Drawing *d = drawing(1);
    d->views[0]->rotation = std::acos(-1.0) / 2;
    d->views[0]->entities[0] = ref(kind::cartesian_point, pt(1, 0));
    d->view_origins[0]->coordinates[1] = 50.0;  // origin (100, 50), scale 2
    write_drawing(d);
    write_drawing(drawing(1));  // only the first drawing of the module's life
    run.finish();
    iges_reset_drawing_state();
    iges_checker::Result r = expect_valid_iges(run.output_name());
    EXPECT_TRUE(r.file.of_type(404).empty());
    EXPECT_TRUE(r.file.of_type(410).empty());
    ASSERT_EQ(r.file.of_type(116).size(), 1u);
    // With no view entity to carry them, rotation, scale and origin are applied to the
    // coordinates: (1, 0) turned by a quarter is (0, 1), doubled is (0, 2), and moved by (100, 50)
    // is (100, 52).
    EXPECT_EQ(r.file.of_type(116)[0]->parameters, (Params{"116", "100.0", "52.0", "0.0", "0"}));
    EXPECT_EQ(r.file.of_type(116)[0]->view, 0);
}

TEST(WriteGeometry, Circles) {
    TrimmingValue a = {}, b = {};
    IgesRun run;
    run.start();
    // The lambda refills the same two trimming values for each arc, so an arc must be written
    // before the limits are set again.
    auto limits = [&](CartesianPoint *from, CartesianPoint *to) {
        a.kind = b.kind = kind::cartesian_point;
        a.point = from;
        b.point = to;
    };
    // Full circle.
    run.writer().depth = 0;
    // Null limits mean the whole circle. It is written as an arc whose start and end coincide at
    // the centre plus the radius along x, here (1 + 5, 2) = (6, 2).
    write_circle(circle(1, 2, 0, 5, dir(0, 0, 1)), nullptr, nullptr);
    // Reversed axis, from A (6, 2) to B (1, 7): written from B to A.
    limits(pt(6, 2), pt(1, 7));
    // IGES arcs run counter-clockwise. With the axis pointing down, the path from A to B is
    // clockwise seen from above, so exchanging the ends keeps the same three quarters of the
    // circle.
    write_circle(circle(1, 2, 0, 5, dir(0, 0, -1)), &a, &b);
    // Parameter limits: 0 and pi/2 on the standard circle.
    TrimmingValue p0 = {}, p1 = {};
    p0.kind = p1.kind = kind::TRIM_PARAMETER;
    p1.parameter = std::acos(-1.0) / 2;
    // The reference direction fixes where parameter 0 lies: along x it is (6, 2), and pi/2 is (1,
    // 7). These computed ends are expected in the short form "6.0", whereas ends given as points
    // come out with ten decimals.
    write_circle(circle(1, 2, 0, 5, dir(0, 0, 1), dir(1, 0, 0)), &p0, &p1);
    // Tilted: the axis along x, the circle in the plane x = 3.
    limits(pt(3, 5, 0), pt(3, 0, 5));
    write_circle(circle(3, 0, 0, 5, dir(1, 0, 0)), &a, &b);
    std::string bytes = run.finish();
    while (stack_count() > 0) stack_pop();
    iges_checker::Result r = expect_valid_iges(run.output_name());
    std::vector<const iges_checker::Entity *> arcs = r.file.of_type(100);
    ASSERT_EQ(arcs.size(), 4u);
    EXPECT_EQ(arcs[0]->parameters, (Params{"100", "0.0", "1.0", "2.0", "6.0", "2.0", "6.0", "2.0"}));
    EXPECT_EQ(arcs[0]->transform, 0);
    EXPECT_EQ(arcs[1]->parameters, (Params{"100", "0.0", "1.0", "2.0", "1.0000000000", "7.0000000000",
                                           "6.0000000000", "2.0000000000"}));
    EXPECT_EQ(arcs[1]->transform, 0);
    EXPECT_EQ(arcs[2]->parameters, (Params{"100", "0.0", "1.0", "2.0", "6.0", "2.0", "1.0", "7.0"}));
    // The tilted arc: in its own frame (x along y, y along z, z along x) with the matrix
    // that carries it back, written just before it.
    ASSERT_NE(arcs[3]->transform, 0);
    const iges_checker::Entity *m = r.file.at(arcs[3]->transform);
    ASSERT_NE(m, nullptr);
    // An entity takes two directory lines, so a difference of 2 between pointers means that the
    // matrix is the arc's immediate predecessor.
    EXPECT_EQ(m->pointer + 2, arcs[3]->pointer);
    // The matrix is stored by rows, each ending with its translation. The arc's start, (5, 0, 3)
    // in its own frame, gives x = 3, y = 5, z = 0, which is the first limit (3, 5, 0).
    EXPECT_EQ(m->parameters, (Params{"124", "0.0", "0.0", "1.0", "0.0", "1.0", "0.0", "0.0", "0.0", "0.0", "1.0",
                                     "0.0", "0.0"}));
    EXPECT_EQ(arcs[3]->parameters, (Params{"100", "3.0", "0.0", "0.0", "5.0000000000", "0.0000000000",
                                           "0.0000000000", "5.0000000000"}));
}

TEST(WriteGeometry, LinesPointsAndReplicas) {
    IgesRun run;
    run.start();
    write_line(line(pt(0, 0), pt(1, 0)));
    run.writer().orientation = -1;  // a reversed composite segment
    write_line(line(pt(0, 0), pt(1, 0)));
    // The orientation is state of the writer, not of the line, and has to be put back, or what
    // follows would be written reversed as well.
    run.writer().orientation = 1;
    PointReplica *replica = new_point_replica();
    replica->parent_pt = new_select_entity();
    replica->parent_pt->kind = kind::cartesian_point;
    replica->parent_pt->member = pt(1, 1);
    replica->transformation = new_transformation_select();
    // Only the first axis is given, and the writer completes the others: x goes to (0, 1), so y
    // goes to (-1, 0). With the origin (5, 6) this gives the first two rows 0 -1 0 5 and 1 0 0 6.
    replica->transformation->axis1 = dir(0, 1, 0);
    replica->transformation->local_origin = pt(5, 6);
    replica->header.view = 0;
    write_point_replica(replica);
    run.finish();
    iges_checker::Result r = expect_valid_iges(run.output_name());
    std::vector<const iges_checker::Entity *> lines = r.file.of_type(110);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->parameters, (Params{"110", "0.0", "0.0", "0.0", "1.0", "0.0", "0.0"}));
    EXPECT_EQ(lines[1]->parameters, (Params{"110", "1.0", "0.0", "0.0", "0.0", "0.0", "0.0"}));
    ASSERT_EQ(r.file.of_type(116).size(), 1u);
    const iges_checker::Entity *point = r.file.of_type(116)[0];
    // The replica is written as its parent point plus a matrix, and the displacement is carried by
    // that matrix.
    ASSERT_NE(r.file.at(point->transform), nullptr);
    EXPECT_EQ(r.file.at(point->transform)->parameters,
              (Params{"124", "0.0", "-1.0", "0.0", "5.0", "1.0", "0.0", "0.0", "6.0", "0.", "0.", "1.", "0.0"}));
    EXPECT_EQ(r.file.at(point->transform)->subordinate, 1);
}

TEST(WriteEntity, DispatchAndPropagation) {
    IgesRun run;
    run.settings().RUDAX = 1;
    run.start();
    // `write_entity` leaves one result on the stack per call, so the frame gathers the six results
    // that are popped below.
    stack_open_frame();
    EntityRef *p = ref(kind::cartesian_point, pt(1, 2));
    p->header.view = 0;
    p->header.level = 7;
    p->header.colour = 4;
    p->header.transform = 0;
    write_entity(p, nullptr);
    EntityRef *keeps = ref(kind::line, line(pt(0, 0), pt(1, 1)));
    static_cast<Line *>(keeps->member)->header.transform = -1;  // the writer's default, kept
    keeps->header.transform = 99;
    write_entity(keeps, nullptr);
    // From here on the references produce no entity: a parabola without data, an unknown kind, an
    // empty ellipse and a null member. Each must still push a 0, or a caller that pops one value
    // per reference would lose step.
    write_entity(ref(kind::parabola, new_parabola()), nullptr);
    write_entity(ref(999, pt(0, 0)), nullptr);
    write_entity(ref(kind::ellipse, new_ellipse()), nullptr);  // written by a later family
    write_entity(ref(kind::cartesian_point, nullptr), nullptr);
    std::vector<int> pushed;
    for (int i = 0; i < 6; ++i) pushed.push_back(stack_pop());
    EXPECT_EQ(pushed, (std::vector<int>{1, 3, 0, 0, 0, 0}));
    EXPECT_EQ(stack_count(), 0);
    EXPECT_EQ(static_cast<CartesianPoint *>(p->member)->header.level, 7);
    EXPECT_EQ(static_cast<Line *>(keeps->member)->header.transform, -1);
    run.finish();
    expect_valid_iges(run.output_name());
}

// What each kind's reference hands down to its member: view, subordinate switch and
// transformation, RUDAX colour and level, PERVANE attributes of an unnamed member, and the
// annotation options.
TEST(WriteEntity, PropagationByKind) {
    // The first three numbers after the kind are settings, the rest the header values expected in
    // the member. The reference carries view 5, subordinate 2, transform 9, colour 3 and name REF
    // in every case, so those values in a row mean that the field was handed down, and 0 or an
    // empty name that it was not. Colour 7 differs from the reference's 3, so it comes from a
    // later step.
    struct Case {
        const char *what;
        int kind;
        int rudax, pervane, mat_lin;
        int view, subordinate, transform, colour;
        const char *name;
    } cases[] = {
        {"polyline: V S T A", kind::polyline, 0, 1, 0, 5, 2, 9, 3, "REF"},
        {"curve replica: V", kind::curve_replica, 1, 1, 0, 5, 0, 0, 0, ""},
        {"segment: S T A", kind::composite_curve_segment, 0, 1, 0, 0, 2, 9, 3, "REF"},
        {"trimmed surface: V S, then the surface dispatcher's T", kind::curve_bounded_surface, 1, 1, 0, 5, 2, 9, 0, ""},
        {"surface curve: S T A1", kind::surface_curve, 1, 1, 0, 0, 2, 9, 3, ""},
        {"fill area: V S T A1, no PERVANE", kind::annotation_fill_area_occurrence, 0, 1, 0, 5, 2, 9, 0, ""},
        {"fill area: RUDAX colour, then the area's own at top level", kind::annotation_fill_area_occurrence, 1, 0, 0, 5, 2, 9, 7, ""},
        {"linear dimension, MAT_LIN 0: T A1 then S V, then the dimension's RUDAX colour", kind::linear_dimension, 1, 1, 0, 5, 2, 9, 7, ""},
        {"linear dimension, MAT_LIN 1: the view, no transformation", kind::linear_dimension, 0, 0, 1, 5, 0, 0, 0,
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        IgesRun run;
        run.settings().RUDAX = c.rudax;
        run.settings().PERVANE = c.pervane;
        run.settings().MAT_LIN = c.mat_lin;
        // A zeroed record of any kind: its writer finds nothing to write and only its header is looked at.
        ModelEntity *member = static_cast<ModelEntity *>(geometry_alloc(256));
        init_entity_header(&member->header);
        EntityRef *r = ref(c.kind, member);
        r->header.view = 5, r->header.subordinate = 2, r->header.transform = 9;
        r->header.colour = 3, r->header.level = 4;
        std::snprintf(r->header.name, sizeof r->header.name, "REF");
        write_entity(r, nullptr);
        // A result is pushed even when nothing is written, so it has to be popped here to keep the
        // stack level for the next case.
        int pushed = stack_pop();
        // The annotation writers write even an empty record.
        if (c.kind < kind::annotation_curve_occurrence) {
            EXPECT_EQ(pushed, 0);
        }
        const EntityHeader &h = member->header;
        EXPECT_EQ(h.view, c.view);
        EXPECT_EQ(h.subordinate, c.subordinate);
        EXPECT_EQ(h.transform, c.transform);
        EXPECT_EQ(h.colour, c.colour);
        EXPECT_STREQ(h.name, c.name);
    }
    // Kind 120 hands everything to the nested reference's own header.
    IgesRun run;
    EntityRef *nested = ref(kind::line, line(pt(0, 0), pt(1, 0)));
    // The member of this reference is itself a reference, so the values must land in the inner
    // reference's header, not in that of the line it holds.
    EntityRef *r = ref(kind::curve, nested);
    r->header.view = 5, r->header.subordinate = 2, r->header.transform = 9;
    write_entity(r, nullptr);
    stack_pop();
    EXPECT_EQ(nested->header.view, 5);
    EXPECT_EQ(nested->header.subordinate, 2);
    EXPECT_EQ(nested->header.transform, 9);
}

TEST(TransformEntity, MovesRecordsInPlace) {
    IgesRun run;
    CartesianTransformationOperator3d t = {};
    Direction x = {}, y = {}, z = {};
    // x goes to (0, 1) and y to (-1, 0). With scale 2 and origin (10, 0), a point (x, y) moves to
    // (10 - 2y, 2x): (1, 0) becomes (10, 2) and (1, 1) becomes (8, 2).
    x.ratios[1] = 1, y.ratios[0] = -1, z.ratios[2] = 1;  // a quarter turn
    CartesianPoint o = {};
    o.coordinates[0] = 10;
    t.axis1 = &x, t.axis2 = &y, t.axis3 = &z, t.local_origin = &o, t.scale = 2;

    Line *l = line(pt(1, 0), pt(1, 1));
    l->direction = new_vector();
    l->direction->orientation = dir(0, 1, 0);
    l->direction->magnitude = 1;
    EntityRef *lr = ref(kind::line, l);
    transform_entity(&t, move_settings(current_settings()), lr);
    EXPECT_DOUBLE_EQ(l->start_point->coordinates[0], 10);
    EXPECT_DOUBLE_EQ(l->start_point->coordinates[1], 2);
    EXPECT_DOUBLE_EQ(l->end_point->coordinates[0], 8);
    // A direction is only turned, neither scaled nor moved: (0, 1, 0) becomes (-1, 0, 0). The
    // scale goes into the vector's magnitude, which grows from 1 to 2.
    EXPECT_DOUBLE_EQ(l->direction->orientation->ratios[0], -1);
    EXPECT_DOUBLE_EQ(l->direction->magnitude, 2);

    Circle *c = circle(1, 0, 0, 3, dir(0, 0, 1));
    transform_entity_basic(&t, move_settings(current_settings()), ref(kind::circle, c));
    // The centre (1, 0) moves as a point to (10, 2), and the radius is multiplied by the scale,
    // from 3 to 6.
    EXPECT_DOUBLE_EQ(static_cast<Axis2Placement3d *>(c->position->member)->location->coordinates[1], 2);
    EXPECT_DOUBLE_EQ(c->radius, 6);

    // A scale of 0 counts as 1.
    t.scale = 0;
    CartesianPoint *p = pt(1, 0);
    transform_entity(&t, move_settings(current_settings()), ref(kind::cartesian_point, p));
    // With scale 1 the quarter turn takes (1, 0) to (0, 1) and the origin adds 10 to x. A scale of
    // 0 taken literally would have collapsed the point onto the origin (10, 0).
    EXPECT_DOUBLE_EQ(p->coordinates[0], 10);
    EXPECT_DOUBLE_EQ(p->coordinates[1], 1);
}

}  // namespace

namespace {
// A coordinate far beyond any drawing (as a damaged model may hold) is written whole.
TEST(WriteGeometry, HugeCoordinateIsNotCut) {
    IgesRun run;
    run.start();
    write_point(pt(1e300, -2.5, 0));
    run.finish();
    iges_checker::Result r = iges_checker::check_file(run.output_name());
    ASSERT_TRUE(r.ok()) << r.report();
    ASSERT_EQ(r.file.of_type(116).size(), 1u);
    const std::string &x = r.file.of_type(116)[0]->parameters[1];
    EXPECT_EQ(x.size(), 303u);  // 301 digits, the point and one decimal
    EXPECT_DOUBLE_EQ(std::stod(x), 1e300);
    // A parameter line has 64 data columns, so the 303 characters of x run over several lines.
    // That y still reads -2.5 shows that the fields after the long one keep their place.
    EXPECT_EQ(r.file.of_type(116)[0]->parameters[2], "-2.5");
}
}  // namespace

// Lines and circles held compactly are written from the records they give back; one whose
// records the pool cannot give is named with its element and the reason, and the rest of
// the view is written.
TEST(WriteDrawing, CompactEntitiesAreWrittenAndOneWithoutMemoryIsNamed) {
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "the line's records refused" : "all written");
        IgesRun run;
        run.start();
        stack_reset();
        // The report outlives a run, so it is emptied in each pass to make the counts below belong
        // to this drawing alone.
        element_report_reset();
        Drawing *d = drawing(1);
        View *v = d->views[0];
        // The fixture's one-entry array goes back to the pool before a longer one takes its place.
        pool_free(v->entities);
        v->entity_count = 3;
        v->entities = geometry_array<EntityRef *>(3);
        // The line stands first on purpose of the second pass: it is the first entity to ask for
        // its records, so the refused allocation falls on it and not on the circle.
        v->entities[0] = compact_fixture::line_entity(0, 0, 3, 4, 0.8, -0.6);
        v->entities[1] = compact_fixture::conic_entity(kind::circle, true);
        v->entities[2] = ref(kind::cartesian_point, pt(1, 1));
        ASSERT_EQ(compact_view_entity(v->entities[0], 81), 1);
        ASSERT_EQ(compact_view_entity(v->entities[1], 82), 1);
        // The refusal is armed after everything has been built, as the fixtures allocate too. 0
        // lets no further allocation succeed before the failure, and -1 below switches it off
        // again. The circle is still written in this pass, so one refusal does not stop later
        // requests.
        if (refused) geometry_fail_allocation_after(0);
        write_drawing(d);
        geometry_fail_allocation_after(-1);
        run.finish();
        iges_checker::Result r = expect_valid_iges(run.output_name());
        EXPECT_EQ(r.file.of_type(110).size(), refused ? 0u : 1u);
        EXPECT_EQ(r.file.of_type(100).size(), 1u);
        EXPECT_EQ(r.file.of_type(116).size(), 1u);
        ASSERT_EQ(element_record_count(), refused ? 1 : 0);
        if (refused) {
            EXPECT_EQ(element_record_at(0)->number, 41);
            // The 81 given to `compact_view_entity` comes back here, which shows that the
            // element's type survives compaction and can be named even when its records cannot be
            // rebuilt.
            EXPECT_EQ(element_record_at(0)->catia_type, 81);
            EXPECT_EQ(element_record_at(0)->reason, REASON_NO_MEMORY);
        }
        release_drawing(d);
        compact_records_release_spares();
    }
}
