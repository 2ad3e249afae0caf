// View entities held compactly: the records come back field for field, only the decoders'
// shapes are made compact, and nothing is lost or left behind when the pool runs out.
#include <cstdlib>
#include <functional>

#include "compact_fixture.h"
#include "geometry/compact.h"
#include "model_fixture.h"

namespace cf = compact_fixture;

namespace {

// Takes entities from the fixture's builders through the cycle of compact_view_entity,
// expand_view_entity and recompact_view_entity, and compares them with a twin that was never made
// compact. Expansion fills a CompactBlock that the caller keeps and hands back on recompaction, so
// the two calls belong in pairs. Records of an expanded entity may be kept as spares, which is why
// the tests that expand one release the spares before they ask whether the pool is whole. Room is
// measured as the units the pool has from the system less those that are free.
std::size_t used_units() {
    PoolStats s = pool_stats();
    return s.system_units - s.free_units;
}

// Holds a builder and not an entity, because the records come from the pool and have to be made
// inside a test, as often as the test needs equal copies.
struct Shape {
    const char *name;
    std::function<EntityRef *()> make;
    int compact_kind;
};

// Whole or trimmed, circle or ellipse, the conics share one compact kind. The last ellipse runs
// from -1.0 to 7.5, below 0 and beyond a full turn of about 6.28, so parameters brought into one
// turn would show as a difference.
const Shape shapes[] = {
    {"line", [] { return cf::line_entity(1.0, 2.0, 4.0, -6.0, 0.8, -0.6); }, kind::compact_line},
    {"whole circle", [] { return cf::conic_entity(kind::circle, false); }, kind::compact_conic},
    {"trimmed circle", [] { return cf::conic_entity(kind::circle, true); }, kind::compact_conic},
    {"whole ellipse", [] { return cf::conic_entity(kind::ellipse, false); }, kind::compact_conic},
    {"trimmed ellipse", [] { return cf::conic_entity(kind::ellipse, true, -1.0, 7.5); }, kind::compact_conic},
};

}  // namespace

TEST_F(ModelTest, CompactEntitiesComeBackFieldForField) {
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        EntityRef *reference = shape.make();
        const std::size_t before = used_units();
        EntityRef *held = shape.make();
        const std::size_t full = used_units() - before;
        ASSERT_EQ(compact_view_entity(held, 82), 1);
        EXPECT_EQ(held->kind, shape.compact_kind);
        // If the records took 40 units, the compact form would have to take 19 or fewer.
        EXPECT_LT(2 * (used_units() - before), full) << "the compact form holds less than half the records' room";
        int element = 0;
        EXPECT_EQ(compact_source(held, &element), 82);
        // The element number is the entity number the builders put in the label: 41 for a line, 42
        // for a conic.
        EXPECT_EQ(element, shape.compact_kind == kind::compact_line ? 41 : 42);
        // Three times: the first from fresh records, the next ones from the records kept
        // from the one before, after a writer changed their headers and numbers.
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(cycle);
            CompactBlock saved;
            ASSERT_EQ(expand_view_entity(held, &saved), 1);
            EXPECT_EQ(cf::compare_entities(held, reference), "");
            cf::scribble(held);
            // The compact form must come back from the saved block and not from the scribbled
            // records; otherwise the next cycle would differ from the reference.
            recompact_view_entity(held, saved);
            EXPECT_EQ(held->kind, shape.compact_kind);
        }
        release_geometric_set_select(held);
        release_geometric_set_select(reference);
        compact_records_release_spares();
        EXPECT_EQ(take_log(), "");
        EXPECT_TRUE(pool_is_whole());
    }
}

TEST_F(ModelTest, OnlyTheDecodersShapesAreMadeCompact) {
    auto line = [] { return cf::line_entity(0, 0, 1, 1, 0.6, 0.8); };
    auto trimmed = [] { return cf::conic_entity(kind::circle, true); };
    auto curve_of = [](EntityRef *r) { return static_cast<EntityRef *>(r->member); };
    auto trim_of = [&](EntityRef *r) { return static_cast<TrimmedCurve *>(curve_of(r)->member); };
    auto placement_of = [&](EntityRef *r) {
        Circle *c = static_cast<Circle *>(trim_of(r)->basis_curve->member);
        return static_cast<Axis2Placement3d *>(c->position->member);
    };
    // The change turns a shape the decoders build into one they do not. It is made to reference
    // and subject alike, so that the comparison afterwards shows whether the refusal left the
    // subject as it was.
    struct Case {
        const char *name;
        std::function<EntityRef *()> make;
        std::function<void(EntityRef *)> change;
    } cases[] = {
        {"a line another owner holds", line, [](EntityRef *r) { static_cast<Line *>(r->member)->header.use_count = 1; }},
        {"a named start point", line,
         [](EntityRef *r) { std::strcpy(static_cast<Line *>(r->member)->start_point->header.name, "P"); }},
        {"a line without its vector", line,
         [](EntityRef *r) {
             Line *l = static_cast<Line *>(r->member);
             l->direction = release_vector(l->direction);
         }},
        {"a coloured orientation", line,
         [](EntityRef *r) { static_cast<Line *>(r->member)->direction->orientation->header.colour = 4; }},
        {"a trim with a header of its own", trimmed, [&](EntityRef *r) { trim_of(r)->header.level = 99; }},
        {"a basis another owner holds", trimmed, [&](EntityRef *r) { trim_of(r)->basis_curve->header.use_count = 2; }},
        {"a trimming point missing", trimmed,
         [&](EntityRef *r) { trim_of(r)->trim_2[0].point = release_cartesian_point(trim_of(r)->trim_2[0].point); }},
        {"a point on a parameter trim", trimmed,
         [&](EntityRef *r) { trim_of(r)->trim_1[1].point = new_point_xyz(1, 2, 3); }},
        {"a placement with a transform", trimmed, [&](EntityRef *r) { placement_of(r)->header.transform = 3; }},
        {"a conic without its axis", trimmed,
         [&](EntityRef *r) { placement_of(r)->axis = release_direction(placement_of(r)->axis); }},
        {"a hyperbola", trimmed,
         [&](EntityRef *r) {
             EntityRef *basis = trim_of(r)->basis_curve;
             release_circle(static_cast<Circle *>(basis->member));
             Hyperbola *h = new_hyperbola();
             // The header is taken from the basis, so the kind is what sets this entity apart from
             // a trimmed circle.
             copy_entity_header(&h->header, &basis->header);
             h->position = cf::conic_position(0, 0, 1, 0);
             h->semi_axis = 2;
             h->semi_imag_axis = 1;
             basis->kind = kind::hyperbola;
             basis->member = h;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EntityRef *reference = c.make();
        EntityRef *subject = c.make();
        c.change(reference);
        c.change(subject);
        EXPECT_EQ(compact_view_entity(subject, 81), 0);
        EXPECT_EQ(cf::compare_entities(subject, reference), "");
        CompactBlock saved;
        // An entity that was not compact gives 0, which is not the -1 of an expansion that ran
        // out.
        EXPECT_EQ(expand_view_entity(subject, &saved), 0);
        // What the cases changed is put back, so that the releases find the shapes they know.
        for (EntityRef *r : {subject, reference}) {
            if (r->kind == kind::curve && curve_of(r)->kind == kind::trimmed_curve)
                trim_of(r)->basis_curve->header.use_count = 0;
            if (r->kind == kind::curve && curve_of(r)->kind == kind::trimmed_curve)
                trim_of(r)->trim_1[1].point = release_cartesian_point(trim_of(r)->trim_1[1].point);
            if (r->kind == kind::line) static_cast<Line *>(r->member)->header.use_count = 0;
            release_geometric_set_select(r);
        }
        EXPECT_TRUE(pool_is_whole());
    }
    EXPECT_EQ(take_log(), "");
}

TEST_F(ModelTest, CompactionCanBeTurnedOff) {
    setenv("PLANEX_COMPACT_RECORDS", "0", 1);
    // The variable takes effect when compact_records_choose is called, so each change of it in
    // this test is followed by that call.
    compact_records_choose();
    EntityRef *ref = cf::line_entity(0, 0, 1, 0, 0, 1);
    EXPECT_EQ(compact_view_entity(ref, 81), 0);
    EXPECT_EQ(ref->kind, kind::line);
    unsetenv("PLANEX_COMPACT_RECORDS");
    // The checks above are EXPECTs, which carry on after a failure, so the setting is restored in
    // either case. The entity refused before is accepted now.
    compact_records_choose();
    EXPECT_EQ(compact_view_entity(ref, 81), 1);
    release_geometric_set_select(ref);
    EXPECT_TRUE(pool_is_whole());
}

// Whatever the writer leaves in an expanded entity is released when it is made compact again.
TEST_F(ModelTest, RecompactionReleasesWhatTheWriterLeft) {
    EntityRef *ref = cf::conic_entity(kind::circle, true);
    ASSERT_EQ(compact_view_entity(ref, 82), 1);
    CompactBlock saved;
    ASSERT_EQ(expand_view_entity(ref, &saved), 1);
    // A writer that turned the curve into a polyline of its own.
    release_curve_entity(static_cast<EntityRef *>(ref->member));
    Polyline *p = new_polyline();
    p->point_count = 2;
    p->points = geometry_array<CartesianPoint *>(2);
    p->points[0] = new_point_xy(0, 0);
    p->points[1] = new_point_xy(1, 1);
    // The polyline hangs on the view entity directly, with no curve reference between, so
    // recompaction has to release by the present kind and not by the one it expanded.
    ref->kind = kind::polyline;
    ref->member = p;
    recompact_view_entity(ref, saved);
    EXPECT_EQ(ref->kind, kind::compact_conic);
    release_geometric_set_select(ref);
    compact_records_release_spares();
    EXPECT_EQ(take_log(), "");
    EXPECT_TRUE(pool_is_whole());
}

// Each allocation of an expansion refused in turn: the entity stays compact and whole, and
// nothing of the records made before the refusal is left behind.
TEST_F(ModelTest, ExpansionThatRunsOutKeepsTheCompactEntity) {
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        EntityRef *reference = shape.make();
        EntityRef *held = shape.make();
        ASSERT_EQ(compact_view_entity(held, 86), 1);
        int refusals = 0;
        for (int n = 0;; ++n) {
            CompactBlock saved;
            // The first n allocations succeed and the next is refused, so n = 0 refuses the very
            // first. The loop ends at the first n that covers the whole expansion.
            geometry_fail_allocation_after(n);
            int r = expand_view_entity(held, &saved);
            geometry_fail_allocation_after(-1);
            if (r == 1) {
                EXPECT_EQ(cf::compare_entities(held, reference), "");
                recompact_view_entity(held, saved);
                break;
            }
            ASSERT_EQ(r, -1);
            EXPECT_EQ(held->kind, shape.compact_kind);
            ++refusals;
        }
        // Four refusals mean that n = 0 to 3 each failed, so an expansion of any shape here makes
        // at least four allocations.
        EXPECT_GE(refusals, 4);
        release_geometric_set_select(held);
        release_geometric_set_select(reference);
        compact_records_release_spares();
        EXPECT_TRUE(pool_is_whole());
    }
    EXPECT_EQ(take_log(), "");
}
