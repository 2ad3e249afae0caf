// Reversing curves in place, chaining and cleaning composite segments, pointer lists.
#include "geometry/curve_ends.h"
#include "geometry/curve_eval.h"
#include "geometry/reverse.h"
#include "geometry/toolkit_lists.h"
#include "toolkit_fixtures.h"

#include <string>
#include <vector>

namespace {

using namespace toolkit_test;

// Exercises in-place edits of pool-allocated curve records: a test builds curves with the fixture
// helpers, runs one operation, then reads the same records again through pointers it kept from
// before. start_of and end_of give the yardstick for direction, so they are called before and
// after a reversal and the two answers compared. The composite tests look at the segment array as
// well as at the parent curves, because order and direction change separately. The last two tests
// cover the array handling underneath, closing gaps and opening them, including what is given back
// to the pool.
class ToolkitReverse : public PoolTest {};

// Returns the point by value, so a start taken before reverse_curve still holds the old
// coordinates once the record itself has changed.
CartesianPoint start_of(const EntityRef *c) {
    CartesianPoint p;
    curve_start_point(c, &p);
    return p;
}

CartesianPoint end_of(const EntityRef *c) {
    CartesianPoint p;
    curve_end_point(c, &p);
    return p;
}

TEST_F(ToolkitReverse, RationalWithKnotsReversesKnotsWeightsAndPoints) {
    EntityRef *r = rational_with_knots(1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 2, 4}, {2, 1, 3}, {1, 2, 3, 4});
    CartesianPoint before = {};
    // 1.5 lies inside the first span, 1 to 2, where unequal weights pull on the result, so a
    // reversal that forgot the weights would show up here.
    evaluate_curve(r, 1.5, &before);
    reverse_curve(r);
    auto *c = static_cast<RationalBSplineCurveWithKnots *>(r->member);
    // A new knot is the old last knot minus the old knot, read backwards: 4 - 4 = 0, 4 - 2 = 2, 4
    // - 1 = 3. The range therefore becomes 0 to 3 and does not keep its old start of 1.
    EXPECT_EQ(c->knots[0], 0);
    EXPECT_EQ(c->knots[1], 2);
    EXPECT_EQ(c->knots[2], 3);
    // Multiplicities travel with their knots, so 2, 1, 3 turns into 3, 1, 2. Their sum stays 6,
    // which is four points plus degree 1 plus 1.
    EXPECT_EQ(c->knot_multiplicities[0], 3);
    EXPECT_EQ(c->knot_multiplicities[2], 2);
    EXPECT_EQ(c->weights[0], 4);
    EXPECT_EQ(c->weights[3], 1);
    EXPECT_XYZ(*c->common.control_points[0], 0, 1, 0, 0);
    // The same point is met at the mirrored parameter.
    CartesianPoint after = {};
    evaluate_curve(r, 4 - 1.5, &after);
    EXPECT_XYZ(after, before.coordinates[0], before.coordinates[1], 0, 1e-12);
}

TEST_F(ToolkitReverse, EveryReversibleKindSwapsItsEnds) {
    std::vector<EntityRef *> curves = {
        line({1, 2, 3}, {4, 5, 6}),
        polyline({{0, 0}, {1, 5}, {2, 7}}),
        plain_bspline(kind::quasi_uniform_curve, 2, {{0, 0}, {1, 1}, {2, 0}, {3, 3}}),
        plain_bspline(kind::piecewise_bezier_curve, 2, {{0, 0}, {1, 1}, {2, 0}}),
        bspline_with_knots(1, {{0, 0}, {3, 3}}, {0, 1}, {2, 2}),
        ref(kind::composite_curve_segment, segment(line({0, 0}, {8, 8}))),
    };
    RationalBSplineCurve *r125 = new_rational_b_spline_curve();
    set_points(r125->common, 1, {{5, 0}, {6, 0}});
    r125->weights = array_of({1.0, 3.0});
    curves.push_back(ref(kind::rational_b_spline_curve, r125));
    for (EntityRef *c : curves) {
        // Both ends must be copied before the reversal, since the curve is changed in place and
        // the old values could not be read afterwards.
        CartesianPoint s = start_of(c), e = end_of(c);
        reverse_curve(c);
        SCOPED_TRACE(c->kind);
        // The tolerance is 0: the ends have to change places exactly, not come out merely close.
        EXPECT_XYZ(start_of(c), e.coordinates[0], e.coordinates[1], e.coordinates[2], 0);
        EXPECT_XYZ(end_of(c), s.coordinates[0], s.coordinates[1], s.coordinates[2], 0);
    }
    // The line now runs from x = 4 back to x = 1. Testing the sign alone leaves the length of the
    // direction open.
    auto *l = static_cast<Line *>(curves[0]->member);
    EXPECT_LT(l->direction->orientation->ratios[0], 0);  // the direction turns round too
    EXPECT_EQ(r125->weights[0], 3);
}

TEST_F(ToolkitReverse, CompositeOfThreeBecomesThreeTwoOne) {
    EntityRef *a = line({0, 0}, {1, 0}), *b = line({1, 0}, {2, 0}), *c = line({2, 0}, {3, 0});
    CompositeCurve *composite_curve = composite({a, b, c});
    EntityRef *curve = ref(kind::composite_curve, composite_curve);
    reverse_curve(curve);
    ASSERT_EQ(composite_curve->segment_count, 3);
    // Two things happen at once: the parents change their order and each is itself reversed.
    // Turning the order alone would leave b running from 1 to 2, and the start of 2 checked below
    // would fail.
    EXPECT_EQ(composite_curve->segments[0]->parent_curve, c);
    EXPECT_EQ(composite_curve->segments[1]->parent_curve, b);  // the middle one is reversed too
    EXPECT_EQ(composite_curve->segments[2]->parent_curve, a);
    EXPECT_XYZ(start_of(b), 2, 0, 0, 0);
    EXPECT_XYZ(start_of(curve), 3, 0, 0, 0);
    EXPECT_XYZ(end_of(curve), 0, 0, 0, 0);

    // With one segment there is no order to change, yet its parent still has to be turned.
    CompositeCurve *single = composite({line({0, 0}, {1, 1})});
    reverse_curve(ref(kind::composite_curve, single));
    EXPECT_XYZ(start_of(single->segments[0]->parent_curve), 1, 1, 0, 0);
    reverse_curve(ref(kind::composite_curve, new_composite_curve()));  // no segment at all
}

struct ChainCase {
    const char *what;
    std::vector<std::pair<Xyz, Xyz>> lines;
};

TEST_F(ToolkitReverse, ChainCompositeSegments) {
    const ChainCase cases[] = {
        {"already chained", {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}}},
        {"second reversed", {{{0, 0}, {1, 0}}, {{2, 0}, {1, 0}}}},
        {"first reversed", {{{1, 0}, {0, 0}}, {{1, 0}, {2, 1}}}},
        {"open chain, middle reversed", {{{0, 0}, {1, 0}}, {{2, 1}, {1, 0}}, {{2, 1}, {3, 3}}}},
        {"closed triangle, last reversed", {{{0, 0}, {4, 0}}, {{4, 0}, {0, 3}}, {{0, 0}, {0, 3}}}},
        {"ends within 0.001", {{{0, 0}, {1, 0}}, {{2, 0}, {1.0005, 0.0005}}}},
    };
    for (const ChainCase &c : cases) {
        CompositeCurve *curve = new_composite_curve();
        curve->segment_count = static_cast<int>(c.lines.size());
        curve->segments = geometry_array<CompositeCurveSegment *>(curve->segment_count);
        for (int i = 0; i < curve->segment_count; ++i) curve->segments[i] = segment(line(c.lines[i].first, c.lines[i].second));
        // The parent is remembered by pointer and its start by value, so a turn made inside the
        // record can be noticed later.
        EntityRef *original_first = curve->segments[0]->parent_curve;
        CartesianPoint first_start = start_of(original_first);
        chain_composite_segments(curve);
        SCOPED_TRACE(c.what);
        for (int i = 1; i < curve->segment_count; ++i) {
            CartesianPoint previous_end = end_of(curve->segments[i - 1]->parent_curve);
            CartesianPoint start = start_of(curve->segments[i]->parent_curve);
            // Joins are compared within 1e-3 because chaining accepts ends that nearly meet: in
            // the last case x and y are each off by 0.0005.
            EXPECT_NEAR(start.coordinates[0], previous_end.coordinates[0], 1e-3) << "segment " << i;
            EXPECT_NEAR(start.coordinates[1], previous_end.coordinates[1], 1e-3) << "segment " << i;
        }
        // Lines that already join must come back unturned. The case is picked by its text, so
        // renaming the table entry would silently skip this check.
        if (std::string(c.what) == "already chained") {
            EXPECT_XYZ(start_of(original_first), first_start.coordinates[0], first_start.coordinates[1], 0, 0);
            EXPECT_XYZ(start_of(curve->segments[1]->parent_curve), 1, 0, 0, 0);
        }
    }
}

TEST_F(ToolkitReverse, DropEmptySegmentsMovesParentsDown) {
    EntityRef *a = line({0, 0}, {1, 0}), *b = line({1, 0}, {2, 0});
    CompositeCurve *c = composite({nullptr, a, nullptr, nullptr, b});
    // The record pointers are saved to tell moved parents from moved records: a goes from record 1
    // to record 0 and b from record 4 to record 1, while the records keep their places.
    CompositeCurveSegment *records[5];
    for (int i = 0; i < 5; ++i) records[i] = c->segments[i];
    drop_empty_segments(c);
    ASSERT_EQ(c->segment_count, 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(c->segments[i], records[i]);  // the records stay put
    EXPECT_EQ(c->segments[0]->parent_curve, a);
    EXPECT_EQ(c->segments[1]->parent_curve, b);
    // The emptied records past the count are gone: releasing the curve gives every block back.
    for (int i = 2; i < 5; ++i) EXPECT_EQ(c->segments[i], nullptr);
    // The totals agree only when nothing is left allocated, so anything else this test takes from
    // the pool must hang from c or be released first.
    release_composite_curve(c);
    PoolStats stats = pool_stats();
    EXPECT_EQ(stats.free_units, stats.system_units);
}

TEST_F(ToolkitReverse, InsertPointer) {
    int count = 0;
    CartesianPoint **list = nullptr;
    CartesianPoint *p[4] = {point(0, 0), point(1, 0), point(2, 0), point(3, 0)};
    // Count and list are passed by address, as both change with an insertion. The list grows as
    // p1, then p1 p3, then p1 p2 p3, and last p0 p1 p2 p3.
    ASSERT_EQ(insert_pointer(&count, &list, p[1], 0), 1);  // into an empty list
    ASSERT_EQ(insert_pointer(&count, &list, p[3], 1), 1);  // at the end
    ASSERT_EQ(insert_pointer(&count, &list, p[2], 1), 1);  // in the middle
    ASSERT_EQ(insert_pointer(&count, &list, p[0], -5), 1); // before the start: at 0
    ASSERT_EQ(count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i], p[i]) << i;
}

}  // namespace
