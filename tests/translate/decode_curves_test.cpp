// The curve decoders on builder-made models: circles and ellipses, whole or trimmed, and
// polynomial chains turned into piecewise Bezier curves, checked against the model's numbers;
// blanked, short and malformed elements; the pool after the drawing's release.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "catia/decode_elements.h"
#include "catia/translate.h"
#include "catia_builder/drafting_curves.h"
#include "geometry/drawing.h"
#include "geometry/records.h"
#include "support/files.h"
#include "support/pool.h"
#include "translate_fixture.h"

using namespace catia_builder;

namespace {

// TURN is written to fourteen decimals and so lies about 6e-15 below 2 * PI. The whole-turn cases
// need the decoder to take that as a full turn, while 6.2831, about 8.5e-5 short, must stay an
// arc.
const double PI = 3.14159265358979323846;
const double TURN = 6.28318530717958;

// Each test adds elements to `m` through the builders, then calls run.open(m), then decodes by
// handle. Members are initialised in the order they are declared, so `m` has to stay above `d` and
// `c`, which are built from it.
class Curves : public ::testing::Test {
protected:
    Curves() : m(drafting_model()), d(m), c(m) { sheet = d.drawing(ViewFrame{}, 1); }
    // Call it only after run.open(m), since the handle is turned into an element number through
    // the run. The kind is preset to 0, so a -1 seen by a test was written by the decoder and is
    // not left over from here.
    EntityRef decode(Handle h) {
        EntityRef ref;
        ref.kind = 0;
        ref.member = nullptr;
        decode_element(run.number(h), &ref);
        return ref;
    }
    TranslateRun run;
    Model m;
    DraftingBuilder d;
    CurvesBuilder c;
    Handle sheet = 0;
};

// An ASSERT in a void helper leaves only the helper: the calling test goes on after a null point.
// z is compared exactly because these curves are flat.
void expect_point(const CartesianPoint *p, double x, double y, const char *what) {
    ASSERT_NE(p, nullptr) << what;
    EXPECT_EQ(p->dimension, 3) << what;
    EXPECT_NEAR(p->coordinates[0], x, 1e-9) << what;
    EXPECT_NEAR(p->coordinates[1], y, 1e-9) << what;
    EXPECT_EQ(p->coordinates[2], 0.0) << what;
}

// The placement of a conic: its location and reference direction, about +z.
void expect_position(const EntityRef *position, double x, double y, double rx, double ry, const char *what) {
    ASSERT_NE(position, nullptr) << what;
    // The member is an untyped pointer, so the kind must be settled before the cast on the next
    // line.
    ASSERT_EQ(position->kind, 13) << what;
    const auto *p = static_cast<const Axis2Placement3d *>(position->member);
    expect_point(p->location, x, y, what);
    // The reference direction is the cosine and sine of the conic's turn: (1, 0) for a circle, (0,
    // 1) for an ellipse turned by PI / 2.
    EXPECT_NEAR(p->ref_direction->ratios[0], rx, 1e-12) << what;
    EXPECT_NEAR(p->ref_direction->ratios[1], ry, 1e-12) << what;
    EXPECT_EQ(p->axis->ratios[2], 1.0) << what;
}

// The conic of a decoded curve reference and, when it is trimmed, the trimmed curve.
const void *conic_of(const EntityRef &ref, const TrimmedCurve **trimmed) {
    // A curve reference holds a second reference, which is either the conic itself or a trimmed
    // curve (130) whose basis_curve refers to the conic. The caller must already have checked that
    // ref.kind is 120, and casts the result by the conic kind it expects, 111 or 112.
    const auto *curve = static_cast<const EntityRef *>(ref.member);
    *trimmed = nullptr;
    if (curve->kind != 130) return curve->member;
    *trimmed = static_cast<const TrimmedCurve *>(curve->member);
    return (*trimmed)->basis_curve->member;
}

// Each end of the arc is given twice: item 0 is the point, item 1 the angle. The angles are
// expected exactly as the model holds them, in radians and without being brought into one turn: PI
// / 2 + TURN stays as it is.
void expect_trims(const TrimmedCurve *t, double a1, double a2, const double start[2], const double end[2],
                  const char *what) {
    EXPECT_EQ(t->master_representation, 0) << what;
    EXPECT_EQ(t->sense_agreement, 1) << what;
    ASSERT_EQ(t->trim_1[0].kind, 30) << what;
    ASSERT_EQ(t->trim_2[0].kind, 30) << what;
    expect_point(t->trim_1[0].point, start[0], start[1], what);
    expect_point(t->trim_2[0].point, end[0], end[1], what);
    EXPECT_EQ(t->trim_1[1].kind, 10000) << what;
    EXPECT_EQ(t->trim_2[1].kind, 10000) << what;
    EXPECT_DOUBLE_EQ(t->trim_1[1].parameter, a1) << what;
    EXPECT_DOUBLE_EQ(t->trim_2[1].parameter, a2) << what;
}

struct CircleCase {
    const char *what;
    CircleParameters p;
    int kind;  // of the curve reference's member
    // Read only when the curve is trimmed, so the whole-turn case leaves them empty.
    double start[2], end[2];
};

TEST_F(Curves, CirclesWholeOrTrimmed) {
    // The parameters are centre, radius, start and end angle. With centre (10, 20) and radius 5,
    // angle 0 gives the start (15, 20). The last case sweeps a full turn but starts at PI / 2: it
    // is still expected trimmed, with both ends at (0, 1), so the sweep alone does not make a
    // circle whole.
    const CircleCase cases[] = {
        {"whole turn", {10, 20, 5, 0, TURN}, 111, {}, {}},
        {"end just short of a turn", {10, 20, 5, 0, 6.2831}, 130, {15, 20}, {10 + 5 * std::cos(6.2831), 20 + 5 * std::sin(6.2831)}},
        {"half circle", {0, 0, 2, 0, PI}, 130, {2, 0}, {-2, 0}},
        {"a turn from a non-zero start", {0, 0, 1, PI / 2, PI / 2 + TURN}, 130, {0, 1}, {0, 1}},
    };
    std::vector<Handle> handles;
    // All elements go into the model before it is opened; handles[i] belongs to cases[i], which
    // the loop below relies on.
    for (const CircleCase &k : cases) handles.push_back(c.circle(1, k.p, Attributes{4, false, 3, 2, 2, "C1"}));
    ASSERT_TRUE(run.open(m));
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const CircleCase &k = cases[i];
        EntityRef ref = decode(handles[i]);
        ASSERT_EQ(ref.kind, 120) << k.what;
        const auto *curve = static_cast<const EntityRef *>(ref.member);
        // This kind also decides whether conic_of has a trimmed curve to unwrap, so a wrong one
        // must stop the test before the casts.
        ASSERT_EQ(curve->kind, k.kind) << k.what;
        const TrimmedCurve *trimmed = nullptr;
        const auto *circle = static_cast<const Circle *>(conic_of(ref, &trimmed));
        EXPECT_DOUBLE_EQ(circle->radius, k.p.r) << k.what;
        expect_position(circle->position, k.p.x, k.p.y, 1, 0, k.what);
        // The header goes to every curve record made.
        EXPECT_STREQ(curve->header.name, "C1") << k.what;
        EXPECT_EQ(curve->header.level, 4) << k.what;
        EXPECT_EQ(circle->header.level, 4) << k.what;
        EXPECT_STREQ(circle->header.name, "C1") << k.what;
        if (trimmed) {
            EXPECT_EQ(trimmed->basis_curve->kind, 111) << k.what;
            EXPECT_EQ(trimmed->header.level, 4) << k.what;
            EXPECT_EQ(trimmed->basis_curve->header.level, 4) << k.what;
            expect_trims(trimmed, k.p.a1, k.p.a2, k.start, k.end, k.what);
        }
    }
}

struct EllipseCase {
    const char *what;
    EllipseParameters p;
    int kind;
    // Worked out by hand as a * sqrt(1 - e * e): 5 with eccentricity 0.6 gives 4, and 10 with 0.8
    // gives 6.
    double b;  // the minor semi-axis
    double start[2], end[2];
};

TEST_F(Curves, EllipsesWholeOrTrimmed) {
    // The parameters are eccentricity, centre, major semi-axis, turn, start and end angle. In the
    // second case the major axis points along +y, so angle 0 is (1, 2 + 5) = (1, 7), and angle PI
    // / 2 lies 4 along -x, at (-3, 2). Without eccentricity the result is still an ellipse record,
    // 112, with equal axes.
    const EllipseCase cases[] = {
        {"no eccentricity: a whole circle", {0, 1, 2, 3, 0, 0, TURN}, 112, 3, {}, {}},
        {"quarter of a turned ellipse", {0.6, 1, 2, 5, PI / 2, 0, PI / 2}, 130, 4, {1, 7}, {-3, 2}},
        {"half of a level ellipse", {0.8, 0, 0, 10, 0, 0, PI}, 130, 6, {10, 0}, {-10, 0}},
        // An eccentricity past 1 is no ellipse: the flat one, not a NaN axis.
        {"eccentricity past 1", {1.5, 0, 0, 4, 0, 0, PI / 2}, 130, 0, {4, 0}, {0, 0}},
    };
    std::vector<Handle> handles;
    for (const EllipseCase &k : cases) handles.push_back(c.ellipse(1, k.p));
    ASSERT_TRUE(run.open(m));
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const EllipseCase &k = cases[i];
        EntityRef ref = decode(handles[i]);
        ASSERT_EQ(ref.kind, 120) << k.what;
        ASSERT_EQ(static_cast<const EntityRef *>(ref.member)->kind, k.kind) << k.what;
        const TrimmedCurve *trimmed = nullptr;
        const auto *ellipse = static_cast<const Ellipse *>(conic_of(ref, &trimmed));
        EXPECT_DOUBLE_EQ(ellipse->semi_axis_1, k.p.a) << k.what;
        // A NaN fails this comparison too, which is what the case past 1 depends on: 1 - 1.5 * 1.5
        // is negative and has no real square root.
        EXPECT_NEAR(ellipse->semi_axis_2, k.b, 1e-12) << k.what;
        expect_position(ellipse->position, k.p.x, k.p.y, std::cos(k.p.t), std::sin(k.p.t), k.what);
        if (trimmed) {
            EXPECT_EQ(trimmed->basis_curve->kind, 112) << k.what;
            expect_trims(trimmed, k.p.a1, k.p.a2, k.start, k.end, k.what);
        }
    }
}

// The value at u of the Bezier segment whose d + 1 control points start at `first`.
void de_casteljau(CartesianPoint *const *first, int d, double u, double out[3]) {
    std::vector<double> v[3];
    for (int axis = 0; axis < 3; ++axis) {
        for (int k = 0; k <= d; ++k) v[axis].push_back(first[k]->coordinates[axis]);
        // Each round blends neighbours in place; k rises, so v[k + 1] still holds the previous
        // round's value when it is read. Points 1 and 3 at u = 0.3 give 0.7 * 1 + 0.3 * 3 = 1.6.
        // For degree 0 no round runs and the single point is the result.
        for (int r = 1; r <= d; ++r)
            for (int k = 0; k + r <= d; ++k) v[axis][k] = (1 - u) * v[axis][k] + u * v[axis][k + 1];
        out[axis] = v[axis][0];
    }
}

// Horner's scheme, with the constant coefficient first: {1, 2} at 0.3 goes from 2 to 2 * 0.3 + 1 =
// 1.6. The test in the loop comes before the decrement, so the unsigned index ends at 0 without
// wrapping into the body, and an empty list gives 0.
double polynomial(const std::vector<double> &c, double u) {
    double sum = 0;
    for (std::size_t k = c.size(); k-- > 0;) sum = sum * u + c[k];
    return sum;
}

// A cubic whose coefficients depend on `seed`, starting at (x0, y0).
CurveSegment cubic(double seed, double x0 = 0, double y0 = 0) {
    // The constant terms are the start point, as the value at u = 0. With seed 1 the last y
    // coefficient is 0, but x keeps its cubic term, so the segment is a true cubic for every seed.
    return CurveSegment{{x0, 1.5, -0.5 * seed, 0.25}, {y0, 0.5, 2.0, -1.0 + seed}};
}

// A chain of cubics, each starting where the one before ends (the joints are shared).
std::vector<CurveSegment> joined_cubics(int count) {
    std::vector<CurveSegment> chain;
    double x = 0, y = 0;
    for (int i = 0; i < count; ++i) {
        chain.push_back(cubic(i + 1, x, y));
        // The value at 1 is the sum of the coefficients and becomes the next constant term: the
        // first cubic ends at (1.25, 2.5), where the second starts.
        x = polynomial(chain.back().x, 1);
        y = polynomial(chain.back().y, 1);
    }
    return chain;
}

struct ChainCase {
    const char *what;
    CurveChain chain;
    // Pieces share their joints, so the point count is degree times drawn segments, plus one:
    // three cubics give 3 * 3 + 1 = 10.
    int degree, points;
    int drawn_from;  // 0-based index of the first drawn segment
};

TEST_F(Curves, ChainsBecomePiecewiseBezierCurves) {
    // `first` and `last` count segments from 1 and include both ends. `p1` is the local parameter
    // where drawing starts in the first drawn segment, `p2` the one where it stops in the last.
    auto chain = [](std::vector<CurveSegment> s, int first, int last, double p1, double p2) {
        CurveChain ch;
        ch.segments = std::move(s);
        ch.first = first;
        ch.last = last;
        ch.p1 = p1;
        ch.p2 = p2;
        return ch;
    };
    // From (1, 3) to (3, 2), then on to (4, 3).
    const CurveSegment straight{{1, 2}, {3, -1}}, on{{3, 1}, {2, 1}};
    // The degree is the highest among the drawn segments only. A straight segment followed by a
    // cubic is raised to degree 3, giving 2 * 3 + 1 = 7 points, while a cubic outside the run
    // leaves two straight ones at degree 1 with 3 points. When `last` lies past the chain, `first`
    // is set aside as well: 2 to 9 of three segments draws from segment 1.
    const ChainCase cases[] = {
        {"one straight segment", chain({straight}, 1, 1, 0, 1), 1, 2, 0},
        {"three cubics drawn whole", chain(joined_cubics(3), 1, 3, 0, 1), 3, 10, 0},
        {"a run past the chain draws it whole", chain(joined_cubics(3), 2, 9, 0, 1), 3, 10, 0},
        {"the middle segment, part of it", chain({straight, cubic(2), straight}, 2, 2, 0.25, 0.75), 3, 4, 1},
        {"an undrawn segment does not raise the degree", chain({cubic(1), straight, on}, 2, 3, 0, 1), 1, 3, 1},
        {"shorter segments padded", chain({straight, cubic(2, 3, 2)}, 1, 2, 0.5, 0.5), 3, 7, 0},
        {"a constant segment", chain({CurveSegment{{4}, {5}}}, 1, 1, 0, 1), 0, 1, 0},
    };
    std::vector<Handle> handles;
    for (const ChainCase &k : cases) handles.push_back(c.curve(1, k.chain, Attributes{2, false, 1, 1, 1, "SPL"}));
    ASSERT_TRUE(run.open(m));
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const ChainCase &k = cases[i];
        EntityRef ref = decode(handles[i]);
        ASSERT_EQ(ref.kind, 122) << k.what;
        const auto *curve = static_cast<const BSplineCurve *>(ref.member);
        EXPECT_STREQ(curve->header.name, "SPL") << k.what;
        EXPECT_EQ(curve->header.level, 2) << k.what;
        EXPECT_EQ(curve->common.closed_curve, 0) << k.what;
        EXPECT_EQ(curve->common.self_intersect, 0) << k.what;
        ASSERT_EQ(curve->common.degree, k.degree) << k.what;
        ASSERT_EQ(curve->common.control_point_count, k.points) << k.what;
        const int d = k.degree;
        // Recovers the number of pieces from the point count: (10 - 1) / 3 = 3. Degree 0 has one
        // point and would divide by zero, so it is taken as one piece.
        const int m_drawn = d == 0 ? 1 : (k.points - 1) / d;
        // Each Bezier piece runs over its segment's polynomial from its local start to end.
        for (int s = 0; s < m_drawn; ++s) {
            const CurveSegment &seg = k.chain.segments[static_cast<std::size_t>(k.drawn_from + s)];
            // Only the outer ends of the run are trimmed; inner joints stay at 0 and 1. When a
            // single segment is drawn, both limits apply to it.
            const double from = s == 0 ? k.chain.p1 : 0.0;
            const double to = s == m_drawn - 1 ? k.chain.p2 : 1.0;
            for (double u : {0.0, 0.3, 1.0}) {
                double at[3];
                // Piece s starts at point s * d because its first point is the last of the piece
                // before: with cubics, piece 1 uses points 3 to 6.
                de_casteljau(curve->common.control_points + s * d, d, u, at);
                // Maps the piece's own 0 to 1 back to the segment's parameter: in a run from 0.25
                // to 0.75, u = 0.3 is w = 0.25 + 0.3 * 0.5 = 0.4.
                const double w = from + u * (to - from);
                EXPECT_NEAR(at[0], polynomial(seg.x, w), 1e-9) << k.what << " segment " << s << " u " << u;
                EXPECT_NEAR(at[1], polynomial(seg.y, w), 1e-9) << k.what << " segment " << s << " u " << u;
                EXPECT_EQ(at[2], 0.0) << k.what;
            }
        }
    }
    // The straight segment's control points are its values at 0 and 1.
    EntityRef straight_ref = decode(handles[0]);
    const auto *line = static_cast<const BSplineCurve *>(straight_ref.member);
    expect_point(line->common.control_points[0], 1, 3, "straight start");
    expect_point(line->common.control_points[1], 3, 2, "straight end");
}

// The counterpart of the run that ends past the chain: a `last` that is too high is tolerated, but
// a `first` below 1 or above `last` drops the element.
TEST_F(Curves, ChainsThatDrawNothingAreDropped) {
    auto with = [](int first, int last) {
        CurveChain ch;
        ch.segments = {cubic(1), cubic(2), cubic(3)};
        ch.first = first;
        ch.last = last;
        return ch;
    };
    CurveChain no_segments;
    no_segments.last = 5;
    CurveChain no_coefficients;
    no_coefficients.segments = {CurveSegment{}, CurveSegment{}};
    no_coefficients.last = 2;
    CurveChain too_long;
    // 33 coefficients per axis would make a curve of degree 32.
    too_long.segments = {CurveSegment{std::vector<double>(33, 1.0), std::vector<double>(33, 1.0)}};
    CurveChain negative_count;
    negative_count.segments = {cubic(1)};
    // The stated count is separate from the coefficient lists, so the four coefficients are still
    // there and only the count is wrong.
    negative_count.segments[0].count = -2;
    const struct {
        const char *what;
        CurveChain chain;
    } cases[] = {
        {"last before first", with(3, 2)},
        {"first before the chain", with(0, 2)},  // would index before the first segment
        {"negative first", with(-4, 1)},
        {"no segment", no_segments},
        {"no coefficient at all", no_coefficients},
        {"more coefficients than any curve holds", too_long},
        {"negative coefficient count", negative_count},
    };
    std::vector<Handle> handles;
    for (const auto &k : cases) handles.push_back(c.curve(1, k.chain));
    ASSERT_TRUE(run.open(m));
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EntityRef ref = decode(handles[i]);
        EXPECT_EQ(ref.kind, -1) << cases[i].what;
        EXPECT_EQ(ref.member, nullptr) << cases[i].what;
    }
}

// An element whose geometry block is cut to `bytes` (whole words are written: the cut must
// cross a word to take data away).
Element cut(Element e, std::size_t bytes) {
    // The element is taken by value, so the caller's copy keeps its full block. It needs at least
    // one block, and the geometry has to be the last one.
    e.blocks.back().data.resize(bytes);
    return e;
}

TEST_F(Curves, ShortOrMissingGeometryIsDropped) {
    // These elements are built outside the model, so they must be written with the same form of
    // reals as the model's own options.
    const Reals r = m.options().reals;
    CurveChain three;
    three.segments = {cubic(1), cubic(2), cubic(3)};
    three.last = 3;
    // Size of the uncut block. The drawn run sits at its end, after the segments, so taking 24
    // bytes off damages the run alone.
    const std::size_t chain_bytes = curve_element(1, three, r).blocks.back().data.size();
    CurveChain counted_high = three;  // many more segments said than written
    counted_high.count = 30000;
    CurveChain long_segment = three;  // one segment said to have more coefficients than written
    long_segment.segments[2].count = 30000;
    const struct {
        const char *what;
        // Reals take 8 bytes: a circle needs five, and 32 bytes leave four; an ellipse needs
        // seven, and 48 bytes leave six. In the last two cases nothing is cut: the counts promise
        // more than the block holds, and the decoder has to measure them against its size.
        Element e;
    } cases[] = {
        {"circle of four reals", cut(circle_element(1, {0, 0, 1, 0, 1}, r), 32)},
        {"ellipse of six reals", cut(ellipse_element(1, {0, 0, 0, 1, 0, 0, 1}, r), 48)},
        {"chain without its drawn run", cut(curve_element(1, three, r), chain_bytes - 24)},
        {"chain cut inside a segment", cut(curve_element(1, three, r), 64)},
        {"chain of its count alone", cut(curve_element(1, three, r), 8)},
        {"segment count beyond the data", curve_element(1, counted_high, r)},
        {"coefficient count beyond the data", curve_element(1, long_segment, r)},
    };
    std::vector<Handle> handles;
    for (const auto &k : cases) handles.push_back(m.add(k.e));
    // One bare element for each of the three curve types; they follow the table's entries in
    // `handles`, which is how the loop below tells them apart.
    for (int type : {82, 86, 89}) {
        Element bare;  // no geometry block
        bare.type = type;
        bare.view = 1;
        handles.push_back(m.add(bare));
    }
    ASSERT_TRUE(run.open(m));
    // Taken after the model is opened, so that only what decoding does is measured.
    const std::size_t before = units_in_use();
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const char *what = i < std::size(cases) ? cases[i].what : "no geometry";
        EntityRef ref = decode(handles[i]);
        EXPECT_EQ(ref.kind, -1) << what;
        EXPECT_EQ(ref.member, nullptr) << what;
        // Checked after each element, so a record left behind by a half-decoded curve is pinned to
        // the case that lost it.
        EXPECT_EQ(units_in_use(), before) << what;
    }
}

TEST_F(Curves, BlankedCurvesUnderVisibility) {
    const Attributes blanked{0, true, 0, 1, 1, ""};
    CurveChain straight;
    straight.segments = {CurveSegment{{0, 1}, {0, 1}}};
    const Handle handles[] = {c.circle(1, {0, 0, 1, 0, TURN}, blanked), c.ellipse(1, {0, 0, 0, 2, 0, 0, 1}, blanked),
                              c.curve(1, straight, blanked)};
    ASSERT_TRUE(run.open(m));
    for (Handle h : handles) {
        // The setting is changed between two decodes of the same element without opening the model
        // again, so it has to be read at each decode. With -1 a blanked curve is dropped; with 0
        // it is kept and carries its blanked state in the header.
        run.settings().VISIBILITY = -1;
        EntityRef dropped = decode(h);
        EXPECT_EQ(dropped.kind, -1) << "handle " << h;
        EXPECT_EQ(dropped.member, nullptr) << "handle " << h;
        run.settings().VISIBILITY = 0;
        EntityRef kept = decode(h);
        ASSERT_NE(kept.kind, -1) << "handle " << h;
        // Where the header sits depends on the kind: a conic's is on the inner curve reference, a
        // chain's is on the B-spline record itself.
        const EntityHeader &header = kept.kind == 120 ? static_cast<EntityRef *>(kept.member)->header
                                                      : static_cast<BSplineCurve *>(kept.member)->header;
        EXPECT_EQ(header.blank_status, 1) << "handle " << h;
    }
}

TEST_F(Curves, LongChainDecodes) {
    // Many segments: every joint shared, one piece per segment.
    CurveChain chain;
    const int count = 20000;
    // Segment i runs from (i, 0) to (i + 1, 1). Its last coefficients are 0 but still count, so
    // the degree is 3 and the chain has 3 * 20000 + 1 = 60001 points, the last at index 60000.
    for (int i = 0; i < count; ++i) chain.segments.push_back(CurveSegment{{double(i), 1, 0, 0}, {0, 0, 1, 0}});
    chain.last = count;
    Handle h = c.curve(1, chain);
    ASSERT_TRUE(run.open(m));
    EntityRef ref = decode(h);
    ASSERT_EQ(ref.kind, 122);
    const auto *curve = static_cast<const BSplineCurve *>(ref.member);
    ASSERT_EQ(curve->common.control_point_count, 3 * count + 1);
    expect_point(curve->common.control_points[3 * count], count, 1, "end of the chain");
}

TEST_F(Curves, PoolComesBackWholeAfterTheDrawing) {
    CurveChain chain;
    chain.segments = joined_cubics(2);
    chain.first = 1;
    chain.last = 2;
    // Starts the first piece inside its segment, so the release also covers a chain that is only
    // partly drawn.
    chain.p1 = 0.2;
    c.circle(1, {0, 0, 1, 0, TURN});
    c.circle(1, {0, 0, 1, 0, 1});
    c.ellipse(1, {0.5, 0, 0, 2, 0, 0, TURN});
    c.ellipse(1, {0.5, 0, 0, 2, 0, 1, 2});
    c.curve(1, chain);
    ASSERT_TRUE(run.open(m));
    // Taken before new_drawing, so the drawing's own records must come back as well as those of
    // its curves.
    const std::size_t before = units_in_use();
    Drawing *drawing = new_drawing();
    ASSERT_EQ(decode_drawing(run.item_of(sheet), drawing), 0);
    ASSERT_EQ(drawing->views[0]->entity_count, 5);
    // A dropped curve would hold no records and make the pool check below pass without testing its
    // release.
    for (int i = 0; i < 5; ++i) EXPECT_NE(drawing->views[0]->entities[i]->kind, -1) << "entity " << i;
    release_drawing(drawing);
    EXPECT_EQ(units_in_use(), before);
}

TEST_F(Curves, ExhaustedPoolLeavesNothingBehind) {
    CurveChain chain;
    chain.segments = {cubic(1), cubic(2), cubic(3)};
    chain.first = 2;
    chain.last = 3;
    chain.p1 = 0.5;
    const Handle handles[] = {c.circle(1, {0, 0, 1, 0, 1}), c.ellipse(1, {0.5, 0, 0, 2, 0, 0, 1}), c.curve(1, chain)};
    ASSERT_TRUE(run.open(m));
    const std::size_t before = units_in_use();
    for (Handle h : handles) {
        // Fail each allocation in turn until the decoder gets through.
        int failures = 0;
        // Each round lets one more allocation through than the last, so every point where the
        // decoder can run out is tried in order. The limit keeps the loop finite if decoding never
        // succeeds.
        for (int n = 0; n < 200; ++n) {
            geometry_fail_allocation_after(n);
            EntityRef ref = decode(h);
            // Switched off before anything is checked or released, so the forced failure touches
            // the decode alone.
            geometry_fail_allocation_after(-1);
            if (ref.kind != -1) {
                // A successful decode belongs to the caller; without this release the final pool
                // check for the handle would fail.
                release_decoded(ref);
                break;
            }
            EXPECT_EQ(ref.member, nullptr);
            EXPECT_EQ(units_in_use(), before) << "handle " << h << ", failing allocation " << n;
            ++failures;
        }
        // Shows that the forced failures took effect: a decoder that got through at once would
        // leave the pool checks in the loop unused.
        EXPECT_GT(failures, 4) << "handle " << h;
        EXPECT_EQ(units_in_use(), before) << "handle " << h;
    }
}

}  // namespace

namespace {

// A chain whose coefficients overflow when the curve is written: the entity that would hold
// infinities is not written, its element is named in the error log, the rest of the drawing
// is written and no file value is infinite or NaN.
TEST_F(Curves, OverflowingCurveIsNotWritten) {
    CurveChain huge;
    // Every coefficient is finite by itself, but x at the end of the segment is their sum, 3e308,
    // beyond the largest double of about 1.8e308.
    huge.segments = {CurveSegment{{0, 1e308, 1e308, 1e308}, {0, 1e308, -1e308, 1e308}}};
    const Handle bad = c.curve(1, huge);
    const double p[2] = {0, 0}, q[2] = {10, 0};
    // An ordinary line in the same view, to show that one bad curve does not stop the others.
    d.line(1, p, q);
    ASSERT_TRUE(run.open(m));
    // The log has to be open before translating to receive the message, and closed before it is
    // read back so that the text has reached the file.
    ASSERT_NE(open_error_log("errors.log"), nullptr);
    const iges_checker::Result out = run.translate();
    close_error_log();
    const std::string igs = test_env::read_file("out.igs");
    // The whole text of the file is searched, so a name or header field containing one of these
    // words would fail the test too.
    for (const char *word : {"inf", "nan", "INF", "NAN"}) EXPECT_EQ(igs.find(word), std::string::npos) << word;
    // In IGES, 126 is the B-spline curve and 110 the line.
    EXPECT_TRUE(out.file.of_type(126).empty());
    EXPECT_EQ(out.file.of_type(110).size(), 1u);
    const std::string log = test_env::read_file("errors.log");
    // The log names the element by the number that `decode` also uses, not by its handle. The
    // wording is matched to the letter, so changing the message means changing this line.
    EXPECT_NE(log.find("> entite #" + std::to_string(run.number(bad)) + " : reel non fini"), std::string::npos) << log;
}

}  // namespace
