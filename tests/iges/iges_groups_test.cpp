// Writing groups, figures and placed groups, seen through the structure checker and Open
// CASCADE's reader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixtures/test_env.h"
#include "geometry/drawing.h"
#include "geometry/records.h"
#include "geometry/transform.h"
#include "iges/iges_drawing.h"
#include "iges/iges_groups.h"
#include "iges_fixture.h"
#include "support/element_report.h"
#include "support/files.h"
#include "support/index_stack.h"

namespace {
using Params = std::vector<std::string>;
using iges_checker::Entity;

CartesianPoint *pt(double x, double y, double z = 0.0) {
    CartesianPoint *p = new_cartesian_point();
    p->coordinates[0] = x, p->coordinates[1] = y, p->coordinates[2] = z;
    return p;
}
Direction *dir(double x, double y, double z = 0.0) {
    Direction *d = new_direction();
    d->ratios[0] = x, d->ratios[1] = y, d->ratios[2] = z;
    return d;
}
EntityRef *ref(int k, void *member) {
    EntityRef *r = new_entity_ref();
    r->kind = k;
    r->member = member;
    return r;
}
EntityRef *line_ref(double x1, double y1, double x2, double y2, int weight = 0) {
    Line *l = new_line();
    l->start_point = pt(x1, y1), l->end_point = pt(x2, y2);
    l->header.line_weight = weight;
    return ref(kind::line, l);
}
// A group of kind 262 of `lines` lines from (i, 0) to (i, 1).
Group *group_of_lines(int lines, int definition_flag, const char *name = "FIG") {
    Group *g = new_group();
    g->kind = kind::group;
    g->definition_flag = definition_flag;
    std::snprintf(g->header.name, sizeof g->header.name, "%s", name);
    g->element_count = lines;
    g->elements = geometry_array<EntityRef *>(lines > 0 ? lines : 1);
    for (int i = 0; i < lines; ++i) g->elements[i] = line_ref(i, 0, i, 1);
    return g;
}
// A placement as the ditto decoder builds it: a 2D operator turned by `angle`.
TransformationSelect *placement_2d(double x, double y, double angle, double scale) {
    CartesianTransformationOperator2d *op = new_transformation_2d();
    op->axis1 = dir(std::cos(angle), std::sin(angle));
    op->axis2 = dir(-std::sin(angle), std::cos(angle));
    op->local_origin = pt(x, y);
    op->scale = scale;
    TransformationSelect *s = new_transformation_select();
    s->kind = kind::cartesian_transformation_operator_2d;
    s->member = op;
    return s;
}
TransformationSelect *placement_3d(double x, double y, Direction *axis1, Direction *axis2, double scale) {
    CartesianTransformationOperator3d *op = new_transformation_3d();
    op->axis1 = axis1, op->axis2 = axis2, op->axis3 = dir(0, 0, 1);
    op->local_origin = pt(x, y);
    op->scale = scale;
    TransformationSelect *s = new_transformation_select();
    s->kind = kind::cartesian_transformation_operator_3d;
    s->member = op;
    return s;
}
GeometricSetReplica *replica_of(Group *parent, TransformationSelect *t, int instance_flag = 1) {
    GeometricSetReplica *r = new_geometric_set_replica();
    r->parent = parent;
    r->transformation = t;
    r->instance_flag = instance_flag;
    return r;
}

// Writes one top-level reference and returns the pointer it left, checking it left one.
int write_top(EntityRef *r) {
    stack_reset();
    write_entity(r, nullptr);
    EXPECT_EQ(stack_count(), 1);
    int pointer = stack_pop();
    EXPECT_EQ(iges_writer()->depth, 0);
    return pointer;
}

std::string ptr(int p) { return std::to_string(p); }
Params pointers_of(const std::vector<const Entity *> &entities) {
    Params p;
    for (const Entity *e : entities) p.push_back(ptr(e->pointer));
    return p;
}

// A drawing of one view at (100, 50) holding `entities`.
Drawing *drawing_of(std::vector<EntityRef *> entities) {
    View *v = new_view();
    CartesianTransformationOperator3d *t = new_transformation_3d();
    t->axis1 = dir(1, 0, 0), t->axis2 = dir(0, 1, 0), t->axis3 = dir(0, 0, 1);
    t->local_origin = pt(0, 0);
    v->transformation = t;
    v->entity_count = static_cast<int>(entities.size());
    v->entities = geometry_array<EntityRef *>(entities.size());
    for (std::size_t i = 0; i < entities.size(); ++i) v->entities[i] = entities[i];
    Drawing *d = new_drawing();
    d->view_count = 1;
    d->views = geometry_array<View *>(1);
    d->view_origins = geometry_array<CartesianPoint *>(1);
    d->views[0] = v;
    d->view_origins[0] = pt(100, 50);
    d->loose_entities = geometry_array<EntityRef *>(0);
    return d;
}

// A figure of three lines placed by a ditto: a Subfigure Definition and an instance of it,
// with a matrix only when the placement turns.
TEST(WriteReplica, SubfigureInstance) {
    struct Case {
        const char *what;
        TransformationSelect *(*placement)();
        bool matrix;
        Params place;
    } cases[] = {
        {"2D translation", [] { return placement_2d(5, 2, 0, 1); }, false, {"5.0", "2.0", "0.0", "1.0"}},
        {"3D translation", [] { return placement_3d(5, 2, dir(1, 0, 0), dir(0, 1, 0), 1); }, false,
         {"5.0", "2.0", "0.0", "1.0"}},
        {"2D quarter turn", [] { return placement_2d(5, 2, std::acos(0.0), 2); }, true, {"0.0", "0.0", "0.0", "2.0"}},
        {"3D quarter turn", [] { return placement_3d(5, 2, dir(0, 1, 0), dir(-1, 0, 0), 1); }, true,
         {"0.0", "0.0", "0.0", "1.0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        IgesRun run;
        run.start();
        int instance = write_top(ref(kind::geometric_set_replica, replica_of(group_of_lines(3, 1), c.placement())));
        run.finish();
        iges_checker::Result r = expect_valid_iges(run.output_name());
        std::vector<const Entity *> lines = r.file.of_type(110), defs = r.file.of_type(308), uses = r.file.of_type(408);
        ASSERT_EQ(lines.size(), 3u);
        ASSERT_EQ(defs.size(), 1u);
        ASSERT_EQ(uses.size(), 1u);
        for (const Entity *l : lines) EXPECT_EQ(l->subordinate, 1);
        Params def = {"308", "0", "3HFIG", "3"};
        for (const std::string &p : pointers_of(lines)) def.push_back(p);
        EXPECT_EQ(defs[0]->parameters, def);
        EXPECT_EQ(uses[0]->pointer, instance);
        EXPECT_EQ(uses[0]->subordinate, 0);
        Params use = {"408", ptr(defs[0]->pointer)};
        use.insert(use.end(), c.place.begin(), c.place.end());
        EXPECT_EQ(uses[0]->parameters, use);
        std::vector<const Entity *> matrices = r.file.of_type(124);
        if (c.matrix) {
            ASSERT_EQ(matrices.size(), 1u);
            EXPECT_LT(matrices[0]->pointer, defs[0]->pointer);
            EXPECT_EQ(uses[0]->transform, matrices[0]->pointer);
        } else {
            EXPECT_TRUE(matrices.empty());
            EXPECT_EQ(uses[0]->transform, 0);
        }
    }
}

// FIGURE_TO_GROUP, and a replica that is no instance: a planar associativity listing the
// matrix and the parent's elements; a figure group becomes a plain group.
TEST(WriteReplica, PlanarAssociativity) {
    struct Case {
        const char *what;
        int figure_to_group, instance_flag;
        int group_form;  // type of the group written alone: 402 form 7, or a 308
    } cases[] = {
        {"FIGURE_TO_GROUP", 1, 1, 402},
        {"not an instance", 0, 0, 308},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        IgesRun run;
        run.settings().FIGURE_TO_GROUP = c.figure_to_group;
        run.start();
        int group = write_top(ref(kind::group, group_of_lines(2, 1)));
        int placed = write_top(
            ref(kind::geometric_set_replica, replica_of(group_of_lines(3, 1), placement_2d(5, 2, 0, 1), c.instance_flag)));
        run.finish();
        iges_checker::Result r = expect_valid_iges(run.output_name());
        ASSERT_NE(r.file.at(group), nullptr);
        EXPECT_EQ(r.file.at(group)->type, c.group_form);
        if (c.group_form == 402) {
            EXPECT_EQ(r.file.at(group)->form, 7);
        }
        const Entity *assoc = r.file.at(placed);
        ASSERT_NE(assoc, nullptr);
        EXPECT_EQ(assoc->type, 402);
        EXPECT_EQ(assoc->form, 16);
        ASSERT_EQ(r.file.of_type(124).size(), 1u);
        std::vector<const Entity *> lines = r.file.of_type(110);
        ASSERT_EQ(lines.size(), 5u);
        Params want = {"402", "1", "3", ptr(r.file.of_type(124)[0]->pointer)};
        for (std::size_t i = 2; i < 5; ++i) {
            want.push_back(ptr(lines[i]->pointer));
            EXPECT_EQ(lines[i]->subordinate, 2);
        }
        EXPECT_EQ(assoc->parameters, want);
        EXPECT_TRUE(r.file.of_type(408).empty());
    }
}

// Plain and figure groups, and what their elements get: the subordinate switch, line weight 1
// for weight 0 (times WEIGHT), the group's colour and level under FILS_DE_402.
TEST(WriteGroup, PlainGroupOrFigure) {
    struct Case {
        const char *what;
        int definition_flag, group_to_figure;
        int type, form, subordinate;
    } cases[] = {
        {"plain group", 0, 0, 402, 7, 2},
        {"GROUP_TO_FIGURE", 0, 1, 308, 0, 2},
        {"figure", 1, 0, 308, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        IgesRun run;
        run.settings().GROUP_TO_FIGURE = c.group_to_figure;
        run.settings().WEIGHT = 3.0;
        run.settings().FILS_DE_402 = 1;
        run.start();
        Group *g = group_of_lines(2, c.definition_flag);
        static_cast<Line *>(g->elements[1]->member)->header.line_weight = 5;
        g->header.colour = 3, g->header.level = 12;
        int group = write_top(ref(kind::group, g));
        run.finish();
        iges_checker::Result r = expect_valid_iges(run.output_name());
        const Entity *e = r.file.at(group);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->type, c.type);
        EXPECT_EQ(e->form, c.form);
        std::vector<const Entity *> lines = r.file.of_type(110);
        ASSERT_EQ(lines.size(), 2u);
        Params tail = {"2", ptr(lines[0]->pointer), ptr(lines[1]->pointer)};
        Params want = c.type == 308 ? Params{"308", "0", "3HFIG"} : Params{"402"};
        want.insert(want.end(), tail.begin(), tail.end());
        EXPECT_EQ(e->parameters, want);
        EXPECT_EQ(lines[0]->line_weight, 3);
        EXPECT_EQ(lines[1]->line_weight, 15);
        for (const Entity *l : lines) {
            EXPECT_EQ(l->subordinate, c.subordinate);
            EXPECT_EQ(l->colour, 3);
            EXPECT_EQ(l->level, 12);
        }
    }
}

// A set through its group, and groups holding nothing: the entity stands with count 0.
TEST(WriteGroup, GeometricSetAndEmptyGroups) {
    IgesRun run;
    run.start();
    GeometricSet *set = new_geometric_set();
    set->element_count = 2;
    set->elements = geometry_array<EntityRef *>(2);
    set->elements[0] = ref(kind::cartesian_point, pt(1, 2));
    set->elements[1] = ref(kind::cartesian_point, pt(3, 4));
    Group *holder = new_group();
    holder->kind = kind::geometric_set;
    holder->member = set;
    int set_pointer = write_top(ref(kind::group, holder));
    int unnamed = write_top(ref(kind::group, group_of_lines(1, 1, "")));
    int empty_figure = write_top(ref(kind::group, group_of_lines(0, 1, "EMPTY")));
    int empty_set = write_top(ref(kind::geometric_set, new_geometric_set()));
    run.finish();
    // Open CASCADE refuses groups of no entity; the structure is checked alone.
    iges_checker::Result r = iges_checker::check_file(run.output_name());
    EXPECT_TRUE(r.ok()) << r.report();
    ASSERT_NE(r.file.at(unnamed), nullptr);
    EXPECT_EQ(r.file.at(unnamed)->parameters, (Params{"308", "0", "", "1", ptr(r.file.of_type(110)[0]->pointer)}));
    std::vector<const Entity *> points = r.file.of_type(116);
    ASSERT_EQ(points.size(), 2u);
    for (const Entity *p : points) EXPECT_EQ(p->subordinate, 2);
    ASSERT_NE(r.file.at(set_pointer), nullptr);
    EXPECT_EQ(r.file.at(set_pointer)->form, 7);
    EXPECT_EQ(r.file.at(set_pointer)->parameters, (Params{"402", "2", ptr(points[0]->pointer), ptr(points[1]->pointer)}));
    ASSERT_NE(r.file.at(empty_figure), nullptr);
    EXPECT_EQ(r.file.at(empty_figure)->parameters, (Params{"308", "0", "5HEMPTY", "0"}));
    ASSERT_NE(r.file.at(empty_set), nullptr);
    EXPECT_EQ(r.file.at(empty_set)->parameters, (Params{"402", "0"}));
}

// Exploded groups and solid groups' surfaces stand alone in a view; the view and the drawing
// still take their pointers in step.
TEST(WriteGroup, ElementsStandingAloneKeepTheViewInStep) {
    struct Case {
        const char *what;
        int explode, figure_to_group, writer_option;
        std::size_t lines;
    } cases[] = {
        {"EXPLOSE_GROUP", 1, 0, 0, 3},
        {"solid group, surfaces only", 0, 1, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        IgesRun run;
        run.settings().EXPLOSE_GROUP = c.explode;
        run.settings().FIGURE_TO_GROUP = c.figure_to_group;
        run.start();
        Group *g = group_of_lines(2, 1);
        g->writer_option = c.writer_option;
        Group *solid = group_of_lines(0, 0);
        solid->writer_option = c.writer_option;
        stack_reset();
        write_drawing(drawing_of({ref(kind::group, g), line_ref(7, 7, 8, 8), ref(kind::group, solid)}));
        EXPECT_EQ(stack_count(), 1);  // the drawing's pointer alone
        EXPECT_EQ(run.writer().depth, 0);
        run.finish();
        iges_checker::Result r = expect_valid_iges(run.output_name());
        EXPECT_TRUE(r.file.of_type(308).empty());
        EXPECT_TRUE(r.file.of_type(402).empty());
        std::vector<const Entity *> lines = r.file.of_type(110);
        ASSERT_EQ(lines.size(), c.lines);
        for (const Entity *l : lines) EXPECT_EQ(l->subordinate, 0);
        ASSERT_EQ(r.file.of_type(404).size(), 1u);
        ASSERT_EQ(r.file.of_type(410).size(), 1u);
        EXPECT_EQ(r.file.of_type(404)[0]->parameters[2], ptr(r.file.of_type(410)[0]->pointer));
    }
}

// Each solid group takes the next layer from FIRST_LAYER_SOLID under ACTIVATE.
TEST(WriteGroup, SolidGroupsTakeTheNextLayer) {
    IgesRun run;
    run.settings().ACTIVATE = 1;
    run.settings().FIRST_LAYER_SOLID = 10;
    run.start();
    std::vector<int> levels;
    for (int i = 0; i < 2; ++i) {
        Group *g = group_of_lines(1, 0);
        g->writer_option = 1;
        levels.push_back(write_top(ref(kind::group, g)));
    }
    run.finish();
    EXPECT_EQ(run.settings().FIRST_LAYER_SOLID, 12);
    iges_checker::Result r = expect_valid_iges(run.output_name());
    ASSERT_NE(r.file.at(levels[0]), nullptr);
    ASSERT_NE(r.file.at(levels[1]), nullptr);
    EXPECT_EQ(r.file.at(levels[0])->level, 10);
    EXPECT_EQ(r.file.at(levels[1])->level, 11);
}

// MAT_GSET with a 3D placement: the parent's elements moved in place and written as a group
// (a figure, from the instance flag), no instance.
TEST(WriteReplica, MovedCopyUnderMatGset) {
    IgesRun run;
    run.settings().MAT_GSET = 1;
    run.start();
    Group *parent = group_of_lines(1, 1);
    int written = write_top(
        ref(kind::geometric_set_replica, replica_of(parent, placement_3d(5, 2, dir(0, 1, 0), dir(-1, 0, 0), 1))));
    run.finish();
    iges_checker::Result r = expect_valid_iges(run.output_name());
    ASSERT_NE(r.file.at(written), nullptr);
    EXPECT_EQ(r.file.at(written)->type, 308);
    EXPECT_TRUE(r.file.of_type(408).empty());
    ASSERT_EQ(r.file.of_type(110).size(), 1u);
    // (0, 0)-(0, 1) turned a quarter and moved to (5, 2).
    EXPECT_EQ(r.file.of_type(110)[0]->parameters, (Params{"110", "5.0", "2.0", "0.0", "4.0", "2.0", "0.0"}));
}

// MAT_GSET: two replicas of one group, moved by 10 and by 20, put its line at 10 and at 20;
// the group's own records stand where they stood afterwards.
TEST(WriteReplica, ReplicasOfOneGroupEachCarryTheirOwnPlacement) {
    IgesRun run;
    run.settings().MAT_GSET = 1;
    run.start();
    Group *parent = group_of_lines(1, 0);
    int first = write_top(
        ref(kind::geometric_set_replica, replica_of(parent, placement_3d(10, 0, dir(1, 0, 0), dir(0, 1, 0), 1))));
    int second = write_top(
        ref(kind::geometric_set_replica, replica_of(parent, placement_3d(20, 0, dir(1, 0, 0), dir(0, 1, 0), 1))));
    run.finish();
    iges_checker::Result r = expect_valid_iges(run.output_name());
    ASSERT_TRUE(r.file.at(first) && r.file.at(second));
    std::vector<const Entity *> lines = r.file.of_type(110);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->parameters, (Params{"110", "10.0", "0.0", "0.0", "10.0", "1.0", "0.0"}));
    EXPECT_EQ(lines[1]->parameters, (Params{"110", "20.0", "0.0", "0.0", "20.0", "1.0", "0.0"}));
    const Line *own = static_cast<Line *>(parent->elements[0]->member);
    EXPECT_EQ(own->start_point->coordinates[0], 0.0);
}

// EXPLOSE_GROUP on dittos and symbols (2D placements): the contents are written as moved
// copies, turned, scaled and moved; no instance points at 0 and no matrix is left alone.
TEST(WriteReplica, ExplodedDittoIsPlaced) {
    IgesRun run;
    run.settings().EXPLOSE_GROUP = 1;
    run.start();
    Group *parent = group_of_lines(1, 1);
    // (0, 0)-(0, 1) turned a quarter, scaled 2 and moved to (5, 2): (5, 2)-(3, 2).
    int pushed = write_top(
        ref(kind::geometric_set_replica, replica_of(parent, placement_2d(5, 2, std::acos(0.0), 2))));
    int moved = write_top(ref(kind::geometric_set_replica, replica_of(parent, placement_2d(30, 40, 0, 1))));
    run.finish();
    iges_checker::Result r = expect_valid_iges(run.output_name());
    EXPECT_EQ(pushed, 0);
    EXPECT_EQ(moved, 0);
    EXPECT_TRUE(r.file.of_type(408).empty());
    EXPECT_TRUE(r.file.of_type(308).empty());
    EXPECT_TRUE(r.file.of_type(124).empty());
    std::vector<std::vector<double>> ends;
    for (const Entity *l : r.file.of_type(110)) {
        std::vector<double> v;
        for (std::size_t i = 1; i < l->parameters.size(); ++i) v.push_back(std::stod(l->parameters[i]));
        ends.push_back(v);
        EXPECT_EQ(l->subordinate, 0);
    }
    ASSERT_EQ(ends.size(), 2u);
    const double want[2][6] = {{5, 2, 0, 3, 2, 0}, {30, 40, 0, 30, 41, 0}};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(ends[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)], want[i][k], 1e-9) << i << " " << k;
}

// EXPLOSE_GROUP: a placement scaled past 1e8 could not be undone once applied; its replica is
// left out and named, and the next replica of the group is placed from the group's own records.
TEST(WriteReplica, ExplodedReplicaThatCannotBeUndoneIsLeftOut) {
    IgesRun run;
    run.settings().EXPLOSE_GROUP = 1;
    run.start();
    element_report_reset();
    Group *parent = group_of_lines(1, 1);
    GeometricSetReplica *flat = replica_of(parent, placement_2d(5, 2, 0, 1e9));
    flat->header.entity_number = 77;
    write_top(ref(kind::geometric_set_replica, flat));
    write_top(ref(kind::geometric_set_replica, replica_of(parent, placement_2d(30, 40, 0, 1))));
    run.finish();
    iges_checker::Result r = expect_valid_iges(run.output_name());
    ASSERT_EQ(r.file.of_type(110).size(), 1u);
    EXPECT_EQ(r.file.of_type(110)[0]->parameters, (Params{"110", "30.0", "40.0", "0.0", "30.0", "41.0", "0.0"}));
    ASSERT_EQ(element_record_count(), 1);
    EXPECT_EQ(element_record_at(0)->number, 77);
    EXPECT_EQ(element_record_at(0)->reason, REASON_BAD_DATA);
}

// FIGURE_TO_GROUP: a ditto scaled 1.5 and turned a quarter keeps its scale in the matrix of
// its associativity (the rotation part is the scaled axes).
TEST(WriteReplica, PlanarAssociativityMatrixKeepsTheScale) {
    IgesRun run;
    run.settings().FIGURE_TO_GROUP = 1;
    run.start();
    write_top(ref(kind::geometric_set_replica, replica_of(group_of_lines(1, 1), placement_2d(5, 2, std::acos(0.0), 1.5))));
    run.finish();
    iges_checker::Result r = expect_valid_iges(run.output_name());
    ASSERT_EQ(r.file.of_type(124).size(), 1u);
    const Params &m = r.file.of_type(124)[0]->parameters;
    ASSERT_EQ(m.size(), 13u);
    const double want[12] = {0, -1.5, 0, 5, 1.5, 0, 0, 2, 0, 0, 1, 0};
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(std::stod(m[static_cast<std::size_t>(k + 1)]), want[k], 1e-9) << k;
}

// PAR_SOLIDE: a replica in a view closes the output part; the view and the drawing keep their
// count of pointers, those into the finished part becoming 0. A replica inside a group does
// not split its group from its members.
TEST(WriteReplica, OutputPartPerSolid) {
    IgesRun run("plan-1.igs");
    run.settings().PAR_SOLIDE = 1;
    ASSERT_NE(open_error_log("log"), nullptr);
    run.start();
    Group *holder = group_of_lines(0, 0);
    holder->element_count = 1;
    holder->elements[0] = ref(kind::geometric_set_replica, replica_of(group_of_lines(1, 1), placement_2d(1, 1, 0, 1)));
    stack_reset();
    write_drawing(drawing_of({line_ref(0, 0, 1, 0),
                              ref(kind::geometric_set_replica, replica_of(group_of_lines(2, 1), placement_2d(5, 2, 0, 1))),
                              ref(kind::group, holder)}));
    EXPECT_EQ(stack_count(), 1);  // the drawing's pointer alone
    EXPECT_EQ(run.writer().depth, 0);
    run.finish();
    close_error_log();
    EXPECT_EQ(test_env::read_file("log").find("ERREUR"), std::string::npos) << test_env::read_file("log");
    EXPECT_FALSE(test_env::file_exists(run.path("plann3.igs")));

    iges_checker::Result first = expect_valid_iges("plan-1.igs");
    EXPECT_EQ(first.file.of_type(410).size(), 1u);
    EXPECT_EQ(first.file.of_type(408).size(), 1u);
    EXPECT_EQ(first.file.of_type(110).size(), 3u);
    EXPECT_TRUE(first.file.of_type(404).empty());

    iges_checker::Result second = expect_valid_iges("plann2.igs");
    std::vector<const Entity *> drawings = second.file.of_type(404);
    ASSERT_EQ(drawings.size(), 1u);
    EXPECT_EQ(drawings[0]->parameters, (Params{"404", "1", "0", "100.0", "50.0", "0"}));
    // The group and its placed figure stay together in the second part.
    ASSERT_EQ(second.file.of_type(402).size(), 1u);
    ASSERT_EQ(second.file.of_type(408).size(), 1u);
    EXPECT_EQ(second.file.of_type(402)[0]->parameters, (Params{"402", "1", ptr(second.file.of_type(408)[0]->pointer)}));
}

// The stack's frames survive a new output part with their values zeroed, empty frames
// included.
TEST(WriteReplica, NewPartKeepsTheFrames) {
    IgesRun run("plan-1.igs");
    run.start();
    stack_reset();
    stack_push(7);
    stack_open_frame();  // left empty
    stack_open_frame();
    stack_push(8);
    stack_push(9);
    ASSERT_EQ(next_output_part_keeping_frames(), 0);
    EXPECT_EQ(stack_count(), 5);
    EXPECT_EQ(stack_pop(), 0);
    EXPECT_EQ(stack_pop(), 0);
    stack_push(4);  // the empty frame is current again
    EXPECT_EQ(stack_pop(), 4);
    EXPECT_EQ(stack_pop(), 0);
    EXPECT_EQ(stack_count(), 0);
    run.finish();
}

// A placed group or curve moved in place: its own placement goes into the parent, which then
// takes the outer move; the replica is left at the identity.
TEST(TransformEntity, ReplicasCarryTheirPlacementIntoTheParent) {
    const double QUARTER = std::acos(0.0);
    struct Case {
        const char *what;
        double angle;
        std::vector<double> start, end;
    } cases[] = {
        {"moved", 0.0, {110, 50, 0}, {111, 50, 0}},
        {"turned", QUARTER, {110, 50, 0}, {110, 51, 0}},
    };
    for (const Case &c : cases) {
        for (int k : {kind::geometric_set_replica, kind::curve_replica}) {
            SCOPED_TRACE(std::string(c.what) + (k == kind::curve_replica ? " curve" : " group"));
            IgesRun run;
            EntityRef *line = line_ref(0, 0, 1, 0);
            TransformationSelect *placement = placement_2d(10, 0, c.angle, 1);
            EntityRef *placed;
            if (k == kind::curve_replica) {
                CurveReplica *r = new_curve_replica();
                r->parent_curve = line;
                r->transformation = placement;
                placed = ref(k, r);
            } else {
                Group *g = group_of_lines(0, 1);
                g->element_count = 1;
                g->elements[0] = line;
                placed = ref(k, replica_of(g, placement));
            }
            CartesianTransformationOperator3d *outer = new_transformation_3d();
            outer->axis1 = dir(1, 0, 0), outer->axis2 = dir(0, 1, 0), outer->axis3 = dir(0, 0, 1);
            outer->local_origin = pt(100, 50);
            transform_entity(outer, move_settings(current_settings()), placed);
            const Line *l = static_cast<Line *>(line->member);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(l->start_point->coordinates[i], c.start[i], 1e-12) << i;
                EXPECT_NEAR(l->end_point->coordinates[i], c.end[i], 1e-12) << i;
            }
            const auto *op = static_cast<CartesianTransformationOperator2d *>(placement->member);
            EXPECT_EQ(op->axis1->ratios[0], 1.0);
            EXPECT_EQ(op->axis1->ratios[1], 0.0);
            EXPECT_EQ(op->axis2->ratios[1], 1.0);
            EXPECT_EQ(op->local_origin->coordinates[0], 0.0);
            EXPECT_EQ(op->scale, 1.0);
        }
    }
}

}  // namespace
