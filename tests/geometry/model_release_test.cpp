// Family releases, the use count protocol, composite curve ownership and the constructors'
// initial values of the geometry model.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "compact_fixture.h"
#include "geometry/compact.h"
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "model_fixture.h"

namespace {

CartesianPoint *point(double x, double y) {
    CartesianPoint *p = new_cartesian_point();
    p->coordinates[0] = x;
    p->coordinates[1] = y;
    return p;
}

// Some tests pass a kind that the family refuses on purpose, so nothing here checks that the kind
// fits the member.
EntityRef *ref_of(int kind, void *member) {
    EntityRef *r = new_entity_ref();
    r->kind = kind;
    r->member = member;
    return r;
}

// The same pairing for the families that take a SelectEntity. The carrier types are distinct, so a
// family has to be given the one its release function expects.
SelectEntity *select_of(int kind, void *member) {
    SelectEntity *s = new_select_entity();
    s->kind = kind;
    s->member = member;
    return s;
}

// A circle whose position owns a location and a ref direction: a wrong release leaks them.
Circle *make_circle() {
    Axis2Placement2d *a = new_axis2_placement_2d();
    a->location = point(1, 2);
    a->ref_direction = new_direction();
    Circle *c = new_circle();
    // The placement hangs from a carrier of its own and not straight from the circle. One circle
    // is therefore five records: circle, carrier, placement, point and direction, and all of them
    // have to come back.
    c->position = ref_of(kind::axis2_placement_2d, a);
    c->radius = 5;
    return c;
}

// Also five records: the line, two points, the vector and its orientation. None is shared, so one
// release of the line has to return them all.
Line *make_line() {
    Line *l = new_line();
    l->start_point = point(0, 0);
    l->end_point = point(1, 0);
    l->direction = new_vector();
    l->direction->orientation = new_direction();
    return l;
}

TextLiteral *make_text_literal() {
    TextLiteral *t = new_text_literal();
    // The literal is a copy made by geometry_strdup and not the constant itself, because the
    // release of the text literal gives the string back along with the record.
    t->literal = geometry_strdup("abc");
    t->placement = ref_of(kind::axis2_placement_2d, new_axis2_placement_2d());
    NamedHolder *font = new_font_record();
    font->name = new_decimal_name(41);
    t->font = select_of(kind::text_font, font);
    return t;
}

// This swept curve belongs to the surface of revolution. When release_in puts the surface in a
// sweep carrier, that carrier has a second swept curve, a circle, and both have to go.
SurfaceOfRevolution *make_revolution() {
    SurfaceOfRevolution *s = new_surface_of_revolution();
    s->swept_curve = ref_of(kind::line, make_line());
    s->axis_position = new_axis1_placement();
    s->axis_position->location = point(0, 0);
    return s;
}

Vertex *make_vertex() {
    Vertex *v = new_vertex();
    v->vertex_geometry = select_of(kind::cartesian_point, point(3, 4));
    return v;
}

// The edge owns two vertices, and the carrier that release_in builds around it owns two more. One
// release_edge call thus has to free four vertices, each with its select entity and point.
OrientedEdge *make_oriented_edge() {
    OrientedEdge *e = new_oriented_edge();
    e->edge_start = make_vertex();
    e->edge_end = make_vertex();
    return e;
}

// One family release on a fresh carrier holding `member` with `kind`.
enum Carrier { CURVE, GEOMETRIC_SET, TEXT, SWEEP, EDGE, AXIS2, SURFACE, PLACEMENT, STYLE, ITEM, POINT };

// The carrier is new and has a use count of 0, so the release frees it and returns null whether or
// not it accepts the kind. Only the fate of the member differs: an accepted kind takes it along, a
// refused one leaves it to the caller.
void release_in(Carrier carrier, int kind, void *member) {
    switch (carrier) {
    case CURVE: EXPECT_EQ(release_curve_entity(ref_of(kind, member)), nullptr); break;
    case GEOMETRIC_SET: EXPECT_EQ(release_geometric_set_select(ref_of(kind, member)), nullptr); break;
    case TEXT: EXPECT_EQ(release_text_or_character(select_of(kind, member)), nullptr); break;
    case SURFACE: EXPECT_EQ(release_surface_entity(ref_of(kind, member)), nullptr); break;
    case AXIS2: EXPECT_EQ(release_axis2_placement(ref_of(kind, member)), nullptr); break;
    case STYLE: EXPECT_EQ(release_presentation_style_select(select_of(kind, member)), nullptr); break;
    case ITEM: EXPECT_EQ(release_representation_item(ref_of(kind, member)), nullptr); break;
    case POINT: EXPECT_EQ(release_point(select_of(kind, member)), nullptr); break;
    case SWEEP: {
        // The trailing swept curve goes whatever the kind.
        SweptSurface *s = new_swept_surface();
        s->kind = kind;
        s->member = member;
        s->swept_curve = ref_of(kind::circle, make_circle());
        EXPECT_EQ(release_sweep_surface(s), nullptr);
        break;
    }
    case EDGE: {
        EdgeSelect *e = new_edge_select();
        e->kind = kind;
        e->member = member;
        // The end vertices belong to the carrier, not to the member. They have to go even when the
        // kind is refused, as in the row with kind 320, which expects a message and still a whole
        // pool.
        e->edge_start = make_vertex();
        e->edge_end = make_vertex();
        EXPECT_EQ(release_edge(e), nullptr);
        break;
    }
    case PLACEMENT: {
        Placement *p = new_placement();
        p->kind = kind;
        p->member = member;
        // The location is the carrier's own field beside the member. The row with kind 30 checks
        // that it is freed although the member is refused and stays.
        p->location = point(7, 8);
        EXPECT_EQ(release_placement(p), nullptr);
        break;
    }
    }
}

// One row of the table. The member is made afresh when the row runs, so the rows do not depend on
// each other, and the release function says who frees it: the family, or the test after a refusal.
struct FamilyCase {
    const char *what;
    Carrier carrier;
    int kind;
    std::function<void *()> make;          // the member, or null
    std::function<void(void *)> release;   // releases a member the family left alone
    const char *message;                   // "" when none is expected
};

void *none() { return nullptr; }
// Used where the family has already freed the member or where there was none. A real release in
// such a row would free the same record twice.
void keep(void *) {}

}  // namespace

TEST_F(ModelTest, FamilyReleasesAcceptTheirKindsAndNameTheOthers) {
    auto circle_release = [](void *m) { release_circle(static_cast<Circle *>(m)); };
    // The member under kind 120 is itself a carrier, an EntityRef around a line, so it has to be
    // released as a curve entity and not as a line.
    auto line_ref_release = [](void *m) { release_curve_entity(static_cast<EntityRef *>(m)); };
    auto line_release = [](void *m) { release_line(static_cast<Line *>(m)); };
    // Messages are compared byte for byte, so their uneven spacing matters: the one for axis2
    // placements has two blanks before "dans" and one after the closing bracket. A change in the
    // wording of the release code has to be repeated here.
    const FamilyCase cases[] = {
        {"circle in a curve entity", CURVE, kind::circle, [] { return (void *)make_circle(); }, keep, ""},
        {"kind 120 is not a curve entity member", CURVE, kind::curve,
         [] { return (void *)ref_of(kind::line, make_line()); }, line_ref_release,
         "ERREUR liberation non prevue pour  120 dans [curve entity]\n"},
        {"empty curve entity", CURVE, 0, none, keep, ""},
        {"kind 120 in a geometric set select", GEOMETRIC_SET, kind::curve,
         [] { return (void *)ref_of(kind::line, make_line()); }, keep, ""},
        {"untranslated geometric set select", GEOMETRIC_SET, -1, none, keep, ""},
        {"empty geometric set select", GEOMETRIC_SET, -2, none, keep, ""},
        {"direction is no geometric set member", GEOMETRIC_SET, kind::direction,
         [] { return (void *)new_direction(); }, [](void *m) { release_direction(static_cast<Direction *>(m)); },
         "ERREUR liberation non prevue pour  1 dans [geometric set select entity]\n"},
        {"text literal in a text or character", TEXT, kind::text_literal, [] { return (void *)make_text_literal(); },
         keep, ""},
        {"text or character has no empty kind", TEXT, 0, none, keep,
         "ERREUR liberation non prevue pour  0 dans [text ou character]\n"},
        {"surface of revolution in a sweep surface", SWEEP, kind::surface_of_revolution,
         [] { return (void *)make_revolution(); }, keep, ""},
        {"a ruled surface is no sweep", SWEEP, kind::ruled_surface, [] { return (void *)new_ruled_surface(); },
         [](void *m) { release_ruled_surface(static_cast<RuledSurface *>(m)); },
         "ERREUR liberation non prevue pour  213 dans [sweep surface]\n"},
        {"oriented edge in an edge", EDGE, kind::oriented_edge, [] { return (void *)make_oriented_edge(); }, keep, ""},
        {"a loop kind in an edge", EDGE, kind::vertex_loop, none, keep,
         "ERREUR liberation non prevue pour  320 dans [edge]\n"},
        {"axis1 is no axis2 placement", AXIS2, kind::axis1_placement, [] { return (void *)new_axis1_placement(); },
         [](void *m) { release_axis1_placement(static_cast<Axis1Placement *>(m)); },
         "ERREUR liberation non prevue pour  11  dans [axis2_placement] \n"},
        {"empty surface entity", SURFACE, -2, none, keep, ""},
        {"a line is no surface", SURFACE, kind::line, [] { return (void *)make_line(); }, line_release,
         "ERREUR liberation non prevue pour  100 dans [surface entity]\n"},
        {"a point in a placement still frees the location", PLACEMENT, kind::cartesian_point,
         [] { return (void *)point(1, 1); },
         [](void *m) { release_cartesian_point(static_cast<CartesianPoint *>(m)); },
         "ERREUR liberation non prevue pour  30 dans [placement]\n"},
        {"presentation style select has no empty kind", STYLE, 0, none, keep,
         "ERREUR liberation non prevue pour  0 dans [presentation style select]\n"},
        {"text literal as a representation item", ITEM, kind::text_literal, [] { return (void *)make_text_literal(); },
         keep, ""},
        {"a circle is no point", POINT, kind::circle, [] { return (void *)make_circle(); }, circle_release,
         "ERREUR liberation non prevue pour  111 dans [ point ]\n"},
    };
    for (const FamilyCase &c : cases) {
        SCOPED_TRACE(c.what);
        void *member = c.make();
        // The carrier is gone after this call. The test's own pointer to the member is the only
        // way left to reach a refused one.
        release_in(c.carrier, c.kind, member);
        EXPECT_EQ(take_log(), c.message);
        // An unexpected kind leaves its member intact: it can still be released in full.
        c.release(member);
        // Checked for each row, so a leak is reported with the name of the row that caused it and
        // does not pass unnoticed into the next.
        EXPECT_TRUE(pool_is_whole());
    }
}

TEST_F(ModelTest, ReleasingNullWritesNothing) {
    EXPECT_EQ(release_curve_entity(nullptr), nullptr);
    // Null is accepted even by a family without an empty kind: a missing carrier is silent, while
    // a carrier of kind 0 in this family gives a message.
    EXPECT_EQ(release_text_or_character(nullptr), nullptr);
    EXPECT_EQ(release_drawing(nullptr), nullptr);
    EXPECT_EQ(release_line(nullptr), nullptr);
    EXPECT_EQ(take_log(), "");
}

TEST_F(ModelTest, SharedRecordSurvivesOneReleasePerExtraOwner) {
    Polyline *p = new_polyline();
    p->points = geometry_array<CartesianPoint *>(2);
    p->point_count = 2;
    p->points[0] = point(0, 0);
    p->points[1] = point(1, 1);
    // Two extra owners make three releases: 2 to 1, 1 to 0, then freed. A count of 0 means one
    // owner is left, not none.
    p->header.use_count = 2;
    EXPECT_EQ(release_polyline(p), p);
    EXPECT_EQ(p->header.use_count, 1);
    EXPECT_EQ(release_polyline(p), p);
    EXPECT_EQ(p->header.use_count, 0);
    // The pool check fails on purpose here. With the count at 0 the polyline, its array and both
    // points are still allocated.
    EXPECT_FALSE(pool_is_whole());
    EXPECT_EQ(release_polyline(p), nullptr);
    EXPECT_TRUE(pool_is_whole());

    // A shared carrier keeps its member too.
    EntityRef *r = ref_of(kind::circle, make_circle());
    // The count is raised on the carrier, not on the circle. The first release must stop there
    // without reaching the member, or the second would release the circle again.
    r->header.use_count = 1;
    EXPECT_EQ(release_curve_entity(r), r);
    EXPECT_EQ(release_curve_entity(r), nullptr);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(ModelTest, RepresentationItemKeepsOnlyPositiveCounts) {
    // The other families keep a record whose count is negative; the representation item does not.
    EntityRef *item = ref_of(kind::line, make_line());
    // Any nonzero test would keep this record, while a test for a count above 0 frees it. A count
    // of -1 is what tells the two rules apart.
    item->header.use_count = -1;
    EXPECT_EQ(release_representation_item(item), nullptr);
    EXPECT_TRUE(pool_is_whole());

    EntityRef *curve = ref_of(kind::line, make_line());
    curve->header.use_count = -1;
    EXPECT_EQ(release_curve_entity(curve), curve);
    // The release still subtracts one, so the count moves further from 0 and this record would
    // never be freed by more releases. The test therefore ends without a pool check, and TearDown
    // clears the pool.
    EXPECT_EQ(curve->header.use_count, -2);
}

// For solids a null result means that the caller's reference is dropped, not that the record is
// gone. Code that needs to know whether the solid survived cannot learn it from the return value,
// unlike with a polyline, which returns itself while it is kept.
TEST_F(ModelTest, SolidsDropTheReferenceEvenWhenShared) {
    ManifoldSolidBrep *brep = new_manifold_solid_brep();
    brep->outer = new_connected_face_set();
    brep->header.use_count = 1;
    EXPECT_EQ(release_manifold_solid_brep(brep), nullptr);
    // Reading the record after a null result is valid only because the extra owner kept it
    // allocated. After the second release below it would not be.
    EXPECT_EQ(brep->header.use_count, 0);  // still held by its other owner
    EXPECT_FALSE(pool_is_whole());
    EXPECT_EQ(release_manifold_solid_brep(brep), nullptr);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(ModelTest, SharedTextStyleChoiceIsDecrementedOnceAndKept) {
    TextStyleChoice *choice = new_text_style_choice();
    choice->name = geometry_strdup("style");
    choice->header.use_count = 1;
    // The carrier has a count of 0 and is freed, hence the null, while the choice inside has one
    // extra owner and stays. A second decrement on the way would leave -1 and not 0.
    EXPECT_EQ(release_presentation_style_select(select_of(kind::text_style_choice, choice)), nullptr);
    EXPECT_EQ(choice->header.use_count, 0);
    EXPECT_STREQ(choice->name, "style");
    EXPECT_EQ(release_text_style_choice(choice), nullptr);
    EXPECT_TRUE(pool_is_whole());
}

namespace {
// A composite curve of two segments whose parent curves are the given references.
CompositeCurve *composite_of(int mode, EntityRef *a, EntityRef *b) {
    // The composite, the array and the two segments are new on each call; the parent references
    // come from the caller. The mode decides whether the release may touch them, so it has to
    // match who owns them.
    CompositeCurve *c = new_composite_curve();
    c->ownership_mode = mode;
    c->segment_count = 2;
    c->segments = geometry_array<CompositeCurveSegment *>(2);
    c->segments[0] = new_composite_curve_segment();
    c->segments[0]->parent_curve = a;
    c->segments[1] = new_composite_curve_segment();
    c->segments[1]->parent_curve = b;
    return c;
}
}  // namespace

// In each mode the composite, its array and its segments go. What hangs from the parent curves
// differs, and each part releases by hand just what the composite should have left, so both a leak
// and a record freed too early upset the result.
TEST_F(ModelTest, CompositeCurveFollowsItsOwnershipMode) {
    // 0: everything goes.
    release_composite_curve(composite_of(SEGMENTS_OWNED, ref_of(kind::line, make_line()),
                                         ref_of(kind::circle, make_circle())));
    EXPECT_TRUE(pool_is_whole());

    // 1: the parent curves are borrowed and stay whole.
    EntityRef *a = ref_of(kind::line, make_line());
    EntityRef *b = ref_of(kind::circle, make_circle());
    release_composite_curve(composite_of(SEGMENTS_BORROW_PARENTS, a, b));
    // The carrier is still readable after the composite has gone. Both references are then
    // released in full, members included, which would free records twice if the composite had
    // taken them.
    EXPECT_EQ(a->kind, kind::line);
    release_curve_entity(a);
    release_curve_entity(b);
    EXPECT_TRUE(pool_is_whole());

    // 2: the references are the composite's own, their members are shared.
    Line *line = make_line();
    Circle *circle = make_circle();
    release_composite_curve(composite_of(SEGMENTS_SHARE_PARENTS, ref_of(kind::line, line),
                                         ref_of(kind::circle, circle)));
    // The members are released directly, since their references went with the composite. This is
    // the middle case between owning everything and borrowing everything.
    release_line(line);
    release_circle(circle);
    EXPECT_TRUE(pool_is_whole());
    EXPECT_EQ(take_log(), "");
}

TEST_F(ModelTest, TrimmedCurveReleasesItsPointLimitsOnly) {
    TrimmedCurve *t = new_trimmed_curve();
    t->basis_curve = ref_of(kind::circle, make_circle());
    // Each limit has two slots with a kind of their own. The point sits in slot 0 of the first
    // limit and in slot 1 of the second, so the release has to go by the kind and not by the
    // position. The parameter slot holds a number and has nothing to free, and trim_2[0] stays at
    // kind 0.
    t->trim_1[0].kind = kind::cartesian_point;
    t->trim_1[0].point = point(1, 0);
    t->trim_1[1].kind = kind::TRIM_PARAMETER;
    t->trim_1[1].parameter = 0.5;
    t->trim_2[1].kind = kind::cartesian_point;
    t->trim_2[1].point = point(0, 1);
    EXPECT_EQ(release_curve_entity(ref_of(kind::trimmed_curve, t)), nullptr);
    EXPECT_TRUE(pool_is_whole());
}

TEST_F(ModelTest, HeaderAndConstructorInitialValues) {
    CartesianPoint *p = new_cartesian_point();
    const EntityHeader &h = p->header;
    EXPECT_EQ(h.line_font, 1);
    EXPECT_EQ(h.entity_number, -1);
    EXPECT_EQ(h.name[0], '\0');
    // The use count has to start at 0 because that means a single owner. Any other start would
    // make the first release keep a record that nobody else holds.
    for (int v : {h.transform, h.view, h.form, h.colour, h.level, h.line_weight, h.blank_status, h.subordinate,
                  h.entity_use, h.hierarchy, h.use_count})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(p->dimension, 3);

    // Blocks come back from the free list with old bytes: a record built there starts clean.
    void *raw = pool_alloc(sizeof(Line));
    // The filler makes each stale byte nonzero. A constructor that forgot to clear a field would
    // then show it as a wild pointer or a large number instead of a lucky zero.
    std::memset(raw, 0x5a, sizeof(Line));
    pool_free(raw);
    Line *l = new_line();
    // the pool hands the same block back (in debug mode each block is new)
    if (!pool_debug_mode()) {
        // An assertion that stops the test, because the checks below prove something only if the
        // line really sits in the dirtied block.
        ASSERT_EQ(static_cast<void *>(l), raw);
    }
    EXPECT_EQ(l->start_point, nullptr);
    EXPECT_EQ(l->direction, nullptr);
    EXPECT_EQ(l->header.use_count, 0);

    EntityRef *r = new_entity_ref();
    // Kind 0 is the empty value of the geometric families, so a carrier that was made but never
    // filled can be released without a message.
    EXPECT_EQ(r->kind, 0);
    EXPECT_EQ(r->header.line_font, 1);
    EXPECT_EQ(r->header.entity_number, -1);

    TrimmedCurve *t = new_trimmed_curve();
    EXPECT_EQ(t->sense_agreement, 1);
    EXPECT_EQ(t->master_representation, 2);
    // With kind 0 in the trim slots, a trimmed curve released before its limits are set has no
    // points to look for.
    EXPECT_EQ(t->trim_1[0].kind, 0);
    EXPECT_EQ(t->trim_2[1].kind, 0);

    BSplineCurveWithKnots *k = new_b_spline_curve_with_knots();
    EXPECT_EQ(k->common.curve_form, 5);
    EXPECT_EQ(k->common.closed_curve, -1);
    EXPECT_EQ(k->common.self_intersect, -1);
    EXPECT_EQ(k->knot_spec, 1);
    // Records made inside an expectation have no pointer left to release them by. This test makes
    // no pool check for that reason, and TearDown returns them with the whole pool.
    EXPECT_EQ(new_rational_b_spline_curve_with_knots()->knot_spec, 1);

    BSplineSurfaceWithKnots *s = new_b_spline_surface_with_knots();
    EXPECT_EQ(s->common.surface_form, 10);
    EXPECT_EQ(s->common.u_closed, -1);
    EXPECT_EQ(s->common.v_closed, -1);
    EXPECT_EQ(s->common.self_intersect, -1);
    EXPECT_EQ(s->knot_spec, 1);

    EXPECT_EQ(new_composite_curve()->self_intersect, -1);
    EXPECT_EQ(new_composite_curve_list()->self_intersect, -1);
    EXPECT_EQ(new_boundary_curve()->self_intersect, -1);
    CompositeCurveSegment *seg = new_composite_curve_segment();
    EXPECT_EQ(seg->transition, 1);
    EXPECT_EQ(seg->same_sense, 1);
    // A factor of 1 leaves sizes unchanged. Cleared memory would give 0, so these constructors
    // have to set it on their own.
    EXPECT_EQ(new_transformation_2d()->scale, 1.0);
    EXPECT_EQ(new_transformation_3d()->scale, 1.0);
    EXPECT_EQ(new_transformation_select()->scale, 1.0);
    EXPECT_EQ(new_parametric_spline_curve()->dimension, 3);
    EXPECT_EQ(new_parametric_spline_surface()->patch_type, 3);
    EXPECT_EQ(new_view()->scale, 1.0);
    EXPECT_EQ(new_curve_style()->curve_width, 1.0);
    // The arc tangent of 1 is a quarter of pi, about 0.7854, or 45 degrees in radians. The
    // comparison allows for rounding in the last digits.
    EXPECT_DOUBLE_EQ(new_hatching()->hatch_line_angle, std::atan(1.0));
    SymbolTarget *target = new_symbol_target();
    EXPECT_EQ(target->x_scale, 1.0);
    EXPECT_EQ(target->y_scale, 1.0);
}

// Two ways of passing attributes on: the copy replaces the name whatever the target holds, while
// the inheritance first looks at whether the target has one. The source has values that differ
// from the initial ones, so a transfer is visible.
TEST_F(ModelTest, HeaderCopiesKeepTheUseCountAndInheritOnlyIntoUnnamed) {
    EntityHeader source, target;
    init_entity_header(&source);
    init_entity_header(&target);
    source.colour = 4;
    source.level = 7;
    source.line_weight = 350;
    source.use_count = 3;
    std::strcpy(source.name, "PT12");
    target.use_count = 1;
    copy_entity_header(&target, &source);
    EXPECT_STREQ(target.name, "PT12");
    // The target keeps its own 1 and does not take the 3 of the source. The count says how many
    // hold this very record; a copied one would make it outlive its owners or vanish too early.
    EXPECT_EQ(target.use_count, 1);

    EntityHeader named;
    init_entity_header(&named);
    std::strcpy(named.name, "MINE");
    inherit_attributes(&named, &source);
    // The colour stays at its initial 0 and does not become 4: a name on the target blocks the
    // attributes as well, not just the name.
    EXPECT_EQ(named.colour, 0);
    EXPECT_STREQ(named.name, "MINE");

    EntityHeader unnamed;
    init_entity_header(&unnamed);
    // An initialised header has an empty name, which is what counts as unnamed. The name comes
    // over together with the attributes.
    inherit_attributes(&unnamed, &source);
    EXPECT_EQ(unnamed.colour, 4);
    EXPECT_EQ(unnamed.level, 7);
    EXPECT_EQ(unnamed.line_weight, 350);
    EXPECT_STREQ(unnamed.name, "PT12");
}

namespace {
// An empty member of the layout that `kind` names, built with that layout's constructor.
void *empty_member(int k) {
    // Codes that share a layout share a case, such as 33 and 34. A kind added to a family's list
    // needs a case here too; without one the member is null and the release of that layout is not
    // exercised.
    switch (k) {
    case 1: return new_direction();
    case 2: return new_vector();
    case 10: return new_placement();
    case 11: return new_axis1_placement();
    case 12: return new_axis2_placement_2d();
    case 13: return new_axis2_placement_3d();
    case 21: return new_transformation_2d();
    case 22: return new_transformation_3d();
    case 30: return new_cartesian_point();
    case 31: return new_point_on_curve();
    case 32: return new_point_on_surface();
    case 33: case 34: return new_degenerate_pcurve();
    case 35: return new_point_replica();
    case 100: return new_line();
    case 101: return new_polyline();
    case 111: return new_circle();
    case 112: return new_ellipse();
    case 113: return new_hyperbola();
    case 114: return new_parabola();
    // The member is a carrier in its turn. It is new, so its own kind is 0, and the inner release
    // ends there without a message.
    case 120: case 237: return new_entity_ref();
    case 121: case 122: case 123: return new_b_spline_curve();
    case 124: return new_b_spline_curve_with_knots();
    case 125: return new_rational_b_spline_curve();
    case 126: return new_rational_b_spline_curve_with_knots();
    case 127: return new_b_spline_curve_select();
    case 130: return new_trimmed_curve();
    case 140: return new_pcurve();
    case 150: return new_curve_replica();
    case 151: return new_parametric_spline_curve();
    case 160: return new_composite_curve();
    case 161: case 162: return new_composite_curve_list();
    case 163: return new_boundary_curve();
    case 170: case 171: return new_composite_curve_segment();
    case 180: return new_offset_curve_2d();
    case 181: return new_offset_curve_3d();
    case 190: return new_surface_curve();
    case 191: case 192: return new_intersection_curve();
    case 201: return new_plane();
    case 202: return new_cylindrical_surface();
    case 203: return new_conical_surface();
    case 204: return new_spherical_surface();
    case 205: return new_toroidal_surface();
    case 210: return new_swept_surface();
    case 211: return new_surface_of_linear_extrusion();
    case 212: return new_surface_of_revolution();
    case 213: return new_ruled_surface();
    case 220: return new_rectangular_composite_surface();
    case 221: return new_rectangular_trimmed_surface();
    case 222: return new_curve_bounded_surface();
    case 223: return new_surface_patch();
    case 230: return new_b_spline_surface_select();
    case 231: return new_b_spline_surface_with_knots();
    case 232: case 233: case 234: return new_b_spline_surface();
    case 235: return new_rational_b_spline_surface();
    case 236: return new_rational_b_spline_surface_with_knots();
    case 240: return new_offset_surface();
    case 245: return new_parametric_spline_surface();
    case 250: return new_surface_replica();
    case 251: return new_surface_pair();
    case 260: return new_geometric_set();
    case 261: return new_geometric_set_replica();
    case 262: return new_group();
    case 310: return new_edge_curve();
    case 311: return new_oriented_edge();
    case 320: return new_vertex_loop();
    case 321: return new_edge_loop();
    case 322: return new_poly_loop();
    case 332: case 334: return new_face_surface();
    case 333: case 335: return new_subface();
    case 344: return new_connected_face_set();
    case 390: return new_brep_with_voids();
    case 391: return new_manifold_solid_brep();
    case 392: return new_solid();
    case 726: return new_representation();
    case 800: return new_string_pair();
    case 801: case 802: case 803: case 804: return new_pre_defined_item();
    case 807: case 808: return new_named_holder();
    case 811: case 812: case 813: case 844: case 845: return new_styled_item();
    case 816: return new_terminator_symbol();
    case 817: return new_dimension_curve_terminator();
    case 818: return new_terminator_holder();
    case 821: return new_defined_symbol();
    case 825: return new_symbol_colour();
    case 827: return new_text_style_for_defined_font();
    case 829: return new_curve_style_font();
    case 832: return new_fill_area_style();
    case 833: return new_symbol_style();
    case 834: return new_curve_style();
    case 835: return new_hatching();
    case 838: return new_fill_area_style_tiles();
    case 839: return new_fill_area_style_colour();
    case 841: return new_text_style_choice();
    case 846: return new_annotation_fill_area_occurrence();
    case 847: return new_annotation_fill_area();
    case 848: case 849: return new_curve_holder();
    case 852: case 853: case 854: case 855: case 856: case 857: return new_draughting_callout();
    case 864: return new_text_literal();
    case 866: return new_composite_text();
    case 867: return new_text_style_with_mirror();
    case 868: return new_text_style();
    case 869: {  // a replica has no empty kind
        DrawingReplica *r = new_drawing_replica();
        // Kind 866 is one that the drawing replica family accepts, and it comes with a real
        // member, so releasing this replica inside another carrier goes through two levels.
        r->kind = kind::composite_text;
        r->member = new_composite_text();
        return r;
    }
    case 870: return new_general_symbol();
    case 888: case 891: case 892: case 893: return new_callout_reference();
    case 890: return new_element_reference();
    case 900: case 901: {  // made from the records they hold
        EntityRef *made = k == 900 ? compact_fixture::line_entity(0, 0, 1, 1, 0.6, 0.8)
                                   : compact_fixture::conic_entity(kind::circle, true);
        // The entity starts as an ordinary line or conic and is compacted in place, so the member
        // has to be read after this call and not before.
        compact_view_entity(made, 81);
        void *member = made->member;
        // Only the carrier block is given back, by a plain pool_free. The entity's release
        // function would take along the member that is about to be returned.
        pool_free(made);
        return member;
    }
    }
    return nullptr;
}

template <class Carrier>
Carrier *carrier_of(int k, bool with_member) {
    // Memory is taken directly instead of through a constructor, so that one template serves each
    // carrier type with a header, a kind and a member. Further fields, such as the end vertices of
    // an edge, are left as geometry_alloc delivers them.
    Carrier *c = static_cast<Carrier *>(geometry_alloc(sizeof(Carrier)));
    init_entity_header(&c->header);
    c->kind = k;
    // Refused kinds are tried without a member, because the family would leave it behind and the
    // pool check would then report a leak that is the test's own.
    c->member = with_member ? empty_member(k) : nullptr;
    return c;
}
}  // namespace

// Every kind of the model is built with its constructor and released through each family
// that accepts it, without a message and without a block left behind; every other code gets
// the family's message, except the family's empty values.
TEST_F(ModelTest, EveryKindGoesThroughItsFamilies) {
    struct FamilyKinds {
        const char *family;
        // Takes the kind and whether the carrier gets a member. The carrier type is hidden inside
        // each function, which lets families with different carriers stand in one table.
        std::function<void(int, bool)> release;
        std::vector<int> kinds;
        const char *message;  // the text for any other kind; null: the family is silent
    };
    // Appends both ends of the range to a copy and returns it, so calls can be nested: range({},
    // 30, 35) gives the six codes from 30 to 35.
    auto range = [](std::vector<int> v, int from, int to) {
        for (int k = from; k <= to; ++k) v.push_back(k);
        return v;
    };
    // With the next line this makes 28 codes. 120 is missing on purpose, since a curve entity
    // refuses it, although a geometric set and a representation item accept it.
    std::vector<int> curves = range(range({100, 101, 130, 140, 150, 151, 170, 171, 180, 181}, 111, 114), 121, 127);
    curves = range(range(curves, 160, 163), 190, 192);
    std::vector<int> surfaces = range(range(range(range({240, 245, 250, 251}, 201, 205), 210, 213), 220, 223), 230, 236);
    std::vector<int> gs = range(range(range(curves, 30, 35), 260, 262), 852, 857);
    // A geometric set takes the surfaces except 251, which is left to the surface entity. The
    // representation item below leaves out 245 as well.
    for (int k : surfaces)
        if (k != 251) gs.push_back(k);
    for (int k : {120, 237, 800, 813, 816, 846, 864, 866, 869, 870, 888, 890, 891, 892, 893, 900, 901}) gs.push_back(k);
    std::vector<int> ri = range({1, 2, 10, 11, 12, 13, 120, 344, 392, 726, 811, 821, 847, 864, 866}, 30, 35);
    for (int k : curves) ri.push_back(k);
    for (int k : surfaces)
        if (k != 245 && k != 251) ri.push_back(k);

    // The order and two of the names carry meaning. empty_in takes the rows before index 15, the
    // presentation style, as those where kind 0 is silent, and it finds "geometric set" and
    // "surface entity" by name. A row added higher up moves that index. Each message is also a
    // printf format with a single %d.
    const FamilyKinds families[] = {
        {"point", [](int k, bool m) { release_point(carrier_of<SelectEntity>(k, m)); }, range({}, 30, 35),
         "ERREUR liberation non prevue pour  %d dans [ point ]\n"},
        {"axis2 placement", [](int k, bool m) { release_axis2_placement(carrier_of<EntityRef>(k, m)); }, {12, 13},
         "ERREUR liberation non prevue pour  %d  dans [axis2_placement] \n"},
        {"placement", [](int k, bool m) { release_placement(carrier_of<Placement>(k, m)); }, {11, 12, 13},
         "ERREUR liberation non prevue pour  %d dans [placement]\n"},
        {"pcurve or surface", [](int k, bool m) { release_pcurve_or_surface(carrier_of<EntityRef>(k, m)); }, {140, 237},
         "ERREUR liberation non prevue pour  %d dans [pcurve or surface ]\n"},
        {"curve entity", [](int k, bool m) { release_curve_entity(carrier_of<EntityRef>(k, m)); }, curves,
         "ERREUR liberation non prevue pour  %d dans [curve entity]\n"},
        {"sweep surface", [](int k, bool m) { release_sweep_surface(carrier_of<SweptSurface>(k, m)); }, {211, 212},
         "ERREUR liberation non prevue pour  %d dans [sweep surface]\n"},
        {"surface entity", [](int k, bool m) { release_surface_entity(carrier_of<EntityRef>(k, m)); }, surfaces,
         "ERREUR liberation non prevue pour  %d dans [surface entity]\n"},
        {"bounded surface", [](int k, bool m) { release_bounded_surface_entity(carrier_of<EntityRef>(k, m)); },
         range(range({}, 220, 223), 230, 236), "ERREUR liberation non prevue pour  %d dans [bounded surface entity] \n"},
        {"geometric set", [](int k, bool m) { release_geometric_set_select(carrier_of<EntityRef>(k, m)); }, gs,
         "ERREUR liberation non prevue pour  %d dans [geometric set select entity]\n"},
        {"representation item", [](int k, bool m) { release_representation_item(carrier_of<EntityRef>(k, m)); }, ri,
         "ERREUR liberation non prevue pour  %d dans [representation item entity]\n"},
        {"edge", [](int k, bool m) { release_edge(carrier_of<EdgeSelect>(k, m)); }, {310, 311},
         "ERREUR liberation non prevue pour  %d dans [edge]\n"},
        {"loop", [](int k, bool m) { release_loop(carrier_of<SelectEntity>(k, m)); }, {320, 321, 322},
         "ERREUR liberation non prevue pour  %d dans [loop]\n"},
        {"face", [](int k, bool m) { release_face(carrier_of<FaceSelect>(k, m)); }, {332, 333, 334, 335},
         "ERREUR liberation non prevue pour  %d dans [face]\n"},
        {"transformation select", [](int k, bool m) { release_transformation_select(carrier_of<TransformationSelect>(k, m)); },
         {21, 22}, nullptr},
        {"solid", [](int k, bool m) { release_solid(carrier_of<Solid>(k, m)); }, {390, 391}, nullptr},
        {"presentation style", [](int k, bool m) { release_presentation_style_select(carrier_of<SelectEntity>(k, m)); },
         {832, 833, 834, 841, 867, 868}, "ERREUR liberation non prevue pour  %d dans [presentation style select]\n"},
        {"curve style font", [](int k, bool m) { release_curve_style_font_select(carrier_of<SelectEntity>(k, m)); }, {807, 829},
         "ERREUR liberation non prevue pour  %d dans [curve style font select]\n"},
        {"symbol style", [](int k, bool m) { release_symbol_style_select(carrier_of<SelectEntity>(k, m)); }, {825},
         "ERREUR liberation non prevue pour  %d dans [symbol style select]\n"},
        {"character style", [](int k, bool m) { release_character_style_select(carrier_of<SelectEntity>(k, m)); }, {827},
         "ERREUR liberation non prevue pour  %d dans [character style select]\n"},
        {"fill style", [](int k, bool m) { release_fill_style_select(carrier_of<SelectEntity>(k, m)); }, {835, 838, 839},
         "ERREUR liberation non prevue pour  %d dans [fill style select]\n"},
        {"defined symbol", [](int k, bool m) { release_defined_symbol_select(carrier_of<SelectEntity>(k, m)); },
         {801, 802, 803, 804, 808}, "ERREUR liberation non prevue pour  %d dans [defined symbol select]\n"},
        {"draughting callout element", [](int k, bool m) { release_draughting_callout_element(carrier_of<SelectEntity>(k, m)); },
         {811, 812, 813, 816, 817, 818, 844, 845, 848, 849}, "ERREUR liberation non prevue pour  %d dans [draughting callout element]\n"},
        {"text or character", [](int k, bool m) { release_text_or_character(carrier_of<SelectEntity>(k, m)); }, {844, 864, 866},
         "ERREUR liberation non prevue pour  %d dans [text ou character]\n"},
        {"drawing replica", [](int k, bool m) { release_drawing_replica(carrier_of<DrawingReplica>(k, m)); },
         range({813, 816, 846, 866, 870}, 852, 857), "ERREUR liberation non prevue pour  %d dans [drawing replica]\n"},
    };
    for (const FamilyKinds &f : families) {
        for (int k : f.kinds) {
            // First pass, with a real member: a family that accepted the kind but forgot to free
            // the member, or freed it as another layout, would show in the log or in the pool.
            f.release(k, true);
            EXPECT_EQ(take_log(), "") << f.family << " kind " << k;
            EXPECT_TRUE(pool_is_whole()) << f.family << " kind " << k;
            // Ties the lists to the name table: a kind that a family can release has to have a
            // name too.
            EXPECT_NE(kind_name(k), nullptr) << k;
        }
    }

    // The empty values: kind 0 for the geometric families, -1 and -2 for a geometric set
    // select, -2 for a surface entity; the presentation families (from the presentation style
    // select on) have none.
    auto empty_in = [&](const FamilyKinds &f, int k) {
        // These codes are silent in one family and reported in others: -1 passes in a geometric
        // set but gives a message in a surface entity, where only -2 and 0 pass.
        if (std::strcmp(f.family, "geometric set") == 0 && (k == -1 || k == -2)) return true;
        if (std::strcmp(f.family, "surface entity") == 0 && k == -2) return true;
        // The position comes from the address, so the family has to arrive by reference to its
        // element in the table. A copy would have an unrelated address.
        return k == 0 && &f < &families[15];
    };
    for (const FamilyKinds &f : families) {
        // A silent family has no text to compare, and its null message could not serve as a format
        // below.
        if (f.message == nullptr) continue;
        std::vector<std::string> expected;
        // The range starts below the lowest empty value, -2, and runs past the highest kind in the
        // lists, 901, so gaps between the codes are covered as well as both ends.
        for (int k = -3; k <= 1000; ++k) {
            // Accepted kinds had their turn above. Here they would come with a null member and
            // write nothing, so they have no place in the expected lines.
            if (std::find(f.kinds.begin(), f.kinds.end(), k) != f.kinds.end()) continue;
            f.release(k, false);
            char line[128];
            std::snprintf(line, sizeof line, f.message, k);
            // The empty values are released like the rest but not expected in the log, so a
            // message for one of them turns up among the unexpected lines.
            if (!empty_in(f, k)) expected.push_back(line);
        }
        // Compared as sets of lines so that a failure names a kind that differs.
        std::vector<std::string> written;
        std::string log = take_log();
        // Splits the log and keeps the line feed on each piece, because the expected lines end
        // with one. For "ab\ncd\n" the first piece runs from 0 to 2, the next starts at 3, and the
        // loop ends at 6, the size.
        for (std::size_t at = 0, next; at < log.size(); at = next + 1) {
            next = log.find('\n', at);
            // A last line without a line feed is taken up to the end of the log. Setting next to
            // the last index also makes the following start equal to the size, which ends the
            // loop.
            if (next == std::string::npos) next = log.size() - 1;
            written.push_back(log.substr(at, next + 1 - at));
        }
        // set_difference needs both ranges sorted. Repeated lines count one by one, so a message
        // written twice but expected once still leaves one unexpected line.
        std::sort(expected.begin(), expected.end());
        std::sort(written.begin(), written.end());
        std::vector<std::string> missing, unexpected;
        std::set_difference(expected.begin(), expected.end(), written.begin(), written.end(),
                            std::back_inserter(missing));
        std::set_difference(written.begin(), written.end(), expected.begin(), expected.end(),
                            std::back_inserter(unexpected));
        // The line shown is the first in text order, where 10 comes before 2, so it need not be
        // the lowest kind that failed.
        EXPECT_TRUE(missing.empty()) << f.family << ": no message for " << missing.size() << " kinds, first "
                                     << (missing.empty() ? "" : missing[0]);
        EXPECT_TRUE(unexpected.empty()) << f.family << ": " << unexpected.size() << " unexpected lines, first "
                                        << (unexpected.empty() ? "" : unexpected[0]);
    }
    // The second pass made a carrier for each code it tried. This shows that they all came back,
    // including those whose kind was refused.
    EXPECT_TRUE(pool_is_whole());
}
