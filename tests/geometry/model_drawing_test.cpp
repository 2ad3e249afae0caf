// A whole drawing — views, origins, clipping planes, transformations, groups, replicas sharing
// a parent, annotations — goes back to the pool in one release_drawing.
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "model_fixture.h"

namespace {

CartesianPoint *point(double x, double y, double z = 0) {
    CartesianPoint *p = new_cartesian_point();
    p->coordinates[0] = x;
    p->coordinates[1] = y;
    p->coordinates[2] = z;
    return p;
}

Direction *direction(double x, double y, double z) {
    Direction *d = new_direction();
    d->ratios[0] = x;
    d->ratios[1] = y;
    d->ratios[2] = z;
    return d;
}

// The member travels as a bare void pointer, so kind alone tells the release which record type it
// holds. The two have to match, as in kind::line with a Line.
EntityRef *gs_ref(int kind, void *member) {
    EntityRef *r = new_entity_ref();
    r->kind = kind;
    r->member = member;
    return r;
}

// Each call makes its own location and directions, so the planes of a view share no records and
// each can be released without regard to the others.
Plane *clipping_plane(double x, double y, const double axis[3], const double ref[3]) {
    Plane *p = new_plane();
    p->clipping = -3;
    p->position = new_axis2_placement_3d();
    p->position->location = point(x, y);
    p->position->axis = direction(axis[0], axis[1], axis[2]);
    p->position->ref_direction = direction(ref[0], ref[1], ref[2]);
    return p;
}

CartesianTransformationOperator3d *view_transformation() {
    CartesianTransformationOperator3d *t = new_transformation_3d();
    t->axis1 = direction(1, 0, 0);
    t->axis2 = direction(0, 1, 0);
    t->axis3 = direction(0, 0, 1);
    t->local_origin = point(0, 0);
    return t;
}

// The orientation is (1, 0, 0) whatever the end points are. These tests look at who owns the
// records, not at geometry, so the helper does not suit a test that reads the direction.
Line *line(double x1, double y1, double x2, double y2) {
    Line *l = new_line();
    l->start_point = point(x1, y1);
    l->end_point = point(x2, y2);
    l->direction = new_vector();
    l->direction->orientation = direction(1, 0, 0);
    return l;
}

TransformationSelect *moved_by(double x, double y) {
    CartesianTransformationOperator2d *op = new_transformation_2d();
    op->axis1 = direction(1, 0, 0);
    op->axis2 = direction(0, 1, 0);
    op->local_origin = point(x, y);
    TransformationSelect *t = new_transformation_select();
    t->kind = kind::cartesian_transformation_operator_2d;
    t->member = op;
    return t;
}

// A group of kind 262 with a line and a styled text.
Group *element_group() {
    Group *g = new_group();
    g->kind = kind::group;
    g->definition_flag = 1;
    // The count has to agree with the array length and with the slots filled below, since the
    // array itself carries no length.
    g->element_count = 2;
    g->elements = geometry_array<EntityRef *>(2);
    g->elements[0] = gs_ref(kind::line, line(0, 0, 1, 1));
    CompositeText *text = new_composite_text();
    text->count = 1;
    text->collected_text = geometry_array<SelectEntity *>(1);
    text->collected_text[0] = new_select_entity();
    build_styled_text(text->collected_text[0], "G", 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1);
    g->elements[1] = gs_ref(kind::composite_text, text);
    return g;
}

// Group 262 of kind 261 holding a replica of `parent`.
Group *replica_group(Group *parent, double x, double y) {
    GeometricSetReplica *r = new_geometric_set_replica();
    // The parent pointer is stored without touching the parent's use count. The caller has to set
    // that count to suit the number of replicas it makes.
    r->parent = parent;
    r->transformation = moved_by(x, y);
    r->instance_flag = 1;
    Group *g = new_group();
    g->kind = kind::geometric_set_replica;
    g->member = r;
    return g;
}

DraughtingCallout *linear_dimension() {
    DraughtingCallout *d = new_draughting_callout();
    d->contents_count = 3;
    d->contents = geometry_array<SelectEntity *>(3);
    d->contents[0] = new_select_entity();
    // This builder fills a select entity that already exists. The arrow and the witness line are
    // built bare instead and wrapped by hand, with a kind that matches their type.
    build_styled_text(d->contents[0], "12.5", 1, 1, 1, 1.57, 0, 1, 0, 0, 0, 0, 2);
    TerminatorSymbol *arrow = new_terminator_symbol();
    const double xs[] = {5, 6}, ys[] = {5, 6};
    build_leader(arrow, 1.55291, 2.89778, 0, 0, 0, 0.0, 2, 1, xs, ys, 0);
    d->contents[1] = new_select_entity();
    d->contents[1]->kind = kind::terminator_symbol;
    d->contents[1]->member = arrow;
    StyledItem *witness = new_styled_item();
    const float fx[] = {0, 1}, fy[] = {0, 1};
    build_styled_polyline(witness, 1, 2, fx, fy, 0);
    d->contents[2] = new_select_entity();
    d->contents[2]->kind = kind::annotation_curve_occurrence;
    d->contents[2]->member = witness;
    return d;
}

View *filled_view(int number, Group *shared_parent) {
    View *v = new_view();
    v->view_number = number;
    const double x_axis[3] = {1, 0, 0}, y_axis[3] = {0, 1, 0};
    v->clipping_planes[CLIP_LEFT] = clipping_plane(0, 0, x_axis, y_axis);
    v->clipping_planes[CLIP_TOP] = clipping_plane(0, 10, y_axis, x_axis);
    v->clipping_planes[CLIP_RIGHT] = clipping_plane(10, 10, x_axis, y_axis);
    v->clipping_planes[CLIP_BOTTOM] = clipping_plane(10, 0, y_axis, x_axis);
    v->transformation = view_transformation();

    // The replica gets a transformation and a dimension of its own. Sharing the view's
    // transformation or the dimension in slot 4 would need a use count above 0 on the shared
    // record.
    DrawingReplica *copy = new_drawing_replica();
    copy->transformation = view_transformation();
    copy->kind = kind::linear_dimension;
    copy->member = linear_dimension();

    v->entity_count = 6;
    v->entities = geometry_array<EntityRef *>(6);
    v->entities[0] = gs_ref(kind::line, line(0, 0, 5, 5));
    // An entry with no member: the release has to pass over it without a message, which the empty
    // log expected by the test confirms.
    v->entities[1] = gs_ref(KIND_UNTRANSLATED, nullptr);
    v->entities[2] = gs_ref(kind::group, element_group());
    v->entities[3] = gs_ref(kind::group, replica_group(shared_parent, number, 0));
    v->entities[4] = gs_ref(kind::linear_dimension, linear_dimension());
    v->entities[5] = gs_ref(kind::drawing_replica, copy);
    return v;
}

}  // namespace

TEST_F(ModelTest, WholeDrawingGoesBackToThePool) {
    Drawing *d = new_drawing();
    d->view_count = 3;
    d->views = geometry_array<View *>(3);
    d->view_origins = geometry_array<CartesianPoint *>(3);
    // Two views and the sheet share one group definition through their replicas.
    Group *parent = element_group();
    // The count holds the owners beyond the first. Three replicas point at the parent, so it
    // starts at 2, goes to 1 and 0 with the first two views, and the third release frees it.
    parent->header.use_count = 2;
    for (int i = 0; i < 3; ++i) {
        d->views[i] = filled_view(i + 1, parent);
        d->view_origins[i] = point(100.0 * i, 50);
    }
    // Storing the returned null empties the slot, so the view release meets a missing plane and
    // does not release the same one twice.
    d->views[2]->clipping_planes[CLIP_RIGHT] = release_plane(d->views[2]->clipping_planes[CLIP_RIGHT]);

    EXPECT_EQ(release_drawing(d), nullptr);
    EXPECT_EQ(take_log(), "");
    EXPECT_TRUE(pool_is_whole());
    // Outside debug mode the whole drawing has to fit in one system block; in debug mode the count
    // is expected to be 0.
    EXPECT_EQ(pool_stats().system_blocks, pool_debug_mode() ? 0 : 1);
}

TEST_F(ModelTest, ReplicaOfASharedParentLeavesTheParentAlive) {
    Group *parent = element_group();
    // One replica holds the parent and the test itself is the second owner, hence one extra.
    // Releasing the group takes the count to 0 and leaves the elements readable; the direct
    // release then frees them.
    parent->header.use_count = 1;
    Group *g = replica_group(parent, 1, 2);
    EXPECT_EQ(release_group(g), nullptr);
    EXPECT_EQ(parent->header.use_count, 0);
    EXPECT_EQ(parent->element_count, 2);
    EXPECT_EQ(parent->elements[0]->kind, kind::line);
    EXPECT_EQ(release_group(parent), nullptr);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(ModelTest, DrawingWithoutViewsAndViewWithoutEntities) {
    Drawing *d = new_drawing();
    EXPECT_EQ(release_drawing(d), nullptr);

    View *v = new_view();
    // The entity count is left as the constructor set it, so the array has to be freed for its own
    // sake and not as a by-product of walking its entries.
    v->entities = geometry_array<EntityRef *>(4);  // allocated, no slot used
    EXPECT_EQ(release_view(v), nullptr);
    EXPECT_EQ(take_log(), "");
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(ModelTest, SharedDrawingSurvivesItsExtraOwner) {
    Drawing *d = new_drawing();
    d->header.use_count = 1;
    // A kept record is returned as itself and a freed one as null, so the caller can store the
    // result back into its pointer.
    EXPECT_EQ(release_drawing(d), d);
    EXPECT_EQ(release_drawing(d), nullptr);
    EXPECT_TRUE(pool_is_whole());
}
