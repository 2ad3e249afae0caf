// The curve and surface library layer against closed forms: curves and surfaces evaluated
// here by de Boor's algorithm before and after each operation.
#include "platform/cagd.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/cagd_backend.h"

namespace {

using Curve = CurvePtr;
using Surface = SurfacePtr;

using P3 = std::array<double, 3>;

// Points are plain cartesian coordinates, not multiplied by their weights. There must be
// points.size() + order knots, because make reads exactly that many, and weights must be empty or
// hold one value per point.
struct Def {
    int order;
    std::vector<double> knots;
    std::vector<P3> points;
    std::vector<double> weights;  // empty: all 1
    int point_type = CAGD_POINT_P3;
};

// Copies a definition into a curve allocated by the library and owned by the returned pointer. If
// the library refuses the sizes or the point type, the null pointer is passed back before anything
// is written through it.
Curve make(const Def &d) {
    int n = static_cast<int>(d.points.size());
    Curve c(cagd_new_bspline_curve(n, d.order, d.point_type));
    if (!c) return c;
    for (int i = 0; i < n + d.order; ++i) c->knots[i] = d.knots[i];
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) c->coords[k][i] = d.points[i][k];
        c->weights[i] = d.weights.empty() ? 1.0 : d.weights[i];
    }
    return c;
}

using H4 = std::array<double, 4>;  // x w, y w, z w, w

// de Boor on homogeneous points.
H4 de_boor(int order, const double *knots, const std::vector<H4> &points, double t) {
    // Requires at least as many points as the order, and t inside the domain from knots[p] to
    // knots[length].
    int p = order - 1, length = static_cast<int>(points.size());
    // Finds the knot span holding t. Stopping at length - 1 keeps the end of the domain in the
    // last real span: for clamped_cubic at t = 3 the span goes 3, 4, 5 and stops, which is [2, 3].
    // The >= steps over repeated knots, so at a break the point comes from the piece that starts
    // there.
    int span = p;
    while (span < length - 1 && t >= knots[span + 1]) ++span;
    // Only these p + 1 control points influence the span; d[j] starts as point span - p + j.
    std::vector<H4> d(points.begin() + (span - p), points.begin() + (span + 1));
    // Each round blends neighbours and leaves one fewer useful point. j runs downwards so that d[j
    // - 1] still holds the value of the previous round when d[j] is overwritten.
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            int i = span - p + j;
            // i is at most span and i + p - r + 1 is at least span + 1, so the divisor covers the
            // whole span holding t and is nonzero whenever that span is not empty.
            double a = (t - knots[i]) / (knots[i + p - r + 1] - knots[i]);
            for (int k = 0; k < 4; ++k) d[j][k] = (1 - a) * d[j - 1][k] + a * d[j][k];
        }
    // After p rounds the last slot holds the curve point, still in homogeneous form.
    return d[p];
}

P3 cartesian(const H4 &h) { return {h[0] / h[3], h[1] / h[3], h[2] / h[3]}; }

// The library's arrays hold cartesian coordinates and weights apart, so the weight is multiplied
// in here. Blending must happen on these products for a rational curve to come out right;
// cartesian divides it out again.
H4 homogeneous(const double *const *xyz, const double *w, long long e) {
    return {xyz[0][e] * w[e], xyz[1][e] * w[e], xyz[2][e] * w[e], w[e]};
}

// Evaluates this one curve and does not follow its next pointer, so a list of pieces has to be
// walked by the caller.
P3 eval(const CagdCurve *c, double t) {
    std::vector<H4> points;
    for (int i = 0; i < c->length; ++i) points.push_back(homogeneous(c->coords, c->weights, i));
    return cartesian(de_boor(c->order, c->knots, points, t));
}

// Surface point: de Boor in u along every row of constant v, then in v.
P3 eval(const CagdSurface *s, double u, double v) {
    // Each row is reduced to one homogeneous point, and the weight is carried into the v pass.
    // Dividing after every row would lose the weights and give wrong points on rational surfaces.
    std::vector<H4> column;
    for (int j = 0; j < s->v_length; ++j) {
        std::vector<H4> row;
        for (int i = 0; i < s->u_length; ++i)
            row.push_back(homogeneous(s->coords, s->weights, static_cast<long long>(j) * s->u_length + i));
        column.push_back(de_boor(s->u_order, s->u_knots, row, u));
    }
    return cartesian(de_boor(s->v_order, s->v_knots, column, v));
}

double distance(const P3 &a, const P3 &b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// A null list counts as 0, so a failed conversion shows up as a wrong count in the tests.
int list_length(const CagdCurve *c) {
    int n = 0;
    for (; c; c = c->next) ++n;
    return n;
}

// The domain is [0, 3] with simple knots at 1 and 2, which makes three spans of length 1.
const Def clamped_cubic = {4, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3},
                           {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 1, 0}, {6, 0, -1}, {7, 2, 0}}, {}};
// Same points, but with evenly spaced knots the domain is only [knots[3], knots[6]] = [3, 6], and
// the curve does not start or end at its outer control points.
const Def unclamped_cubic = {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                             {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 1, 0}, {6, 0, -1}, {7, 2, 0}}, {}};
// The cosine of 45 degrees, which is the middle weight that makes a quadratic with a right-angled
// control corner an exact quarter circle.
const double s2 = std::sqrt(0.5);
// A full unit circle: nine points, quadratic, rational.
const Def circle = {3, {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4},
                    {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {1, 0, 0}},
                    {1, s2, 1, s2, 1, s2, 1, s2, 1}};

TEST(CagdCurve, CubicBezierPiecesOfAClampedPolynomialCurveReproduceIt) {
    Curve c = make(clamped_cubic);
    Curve pieces(cagd_curve_to_cubic_beziers(c.get(), 100.0));
    ASSERT_TRUE(pieces) << cagd_last_error();
    ASSERT_EQ(list_length(pieces.get()), 3);  // one piece per knot span
    int i = 0;
    // Every piece has its own parameter from 0 to 1. The source knots are one apart, so s on piece
    // i corresponds to i + s on the source: s = 0.3 on the second piece is compared with t = 1.3.
    for (const CagdCurve *b = pieces.get(); b; b = b->next, ++i) {
        EXPECT_EQ(b->geom_type, CAGD_BEZIER_CURVE);
        EXPECT_EQ(b->order, 4);
        EXPECT_EQ(b->length, 4);
        for (double s : {0.0, 0.3, 0.5, 0.9, 1.0}) EXPECT_LT(distance(eval(b, s), eval(c.get(), i + s)), 1e-9);
    }
}

TEST(CagdCurve, LowDegreePolynomialPiecesAreRaisedToCubic) {
    // A polyline of three points as a degree-1 curve: two straight pieces.
    Curve c = make({2, {0, 0, 1, 2, 2}, {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}}, {}});
    Curve pieces(cagd_curve_to_cubic_beziers(c.get(), 100.0));
    ASSERT_EQ(list_length(pieces.get()), 2);
    // The assertion on the count comes first because it guarantees that next is there to be read.
    const CagdCurve *second = pieces->next;
    EXPECT_LT(distance(eval(second, 0.0), {3, 0, 0}), 1e-12);
    // Testing the middle as well as the ends shows that raising the degree keeps the even speed
    // along the line, not just its shape.
    EXPECT_LT(distance(eval(second, 0.5), {3, 2, 0}), 1e-12);
    EXPECT_LT(distance(eval(second, 1.0), {3, 4, 0}), 1e-12);
}

TEST(CagdCurve, PolynomialPiecesLongerThanTheLimitAreHalvedOnlyWithoutWeights) {
    Def line = {2, {0, 0, 1, 1}, {{0, 0, 0}, {350, 0, 0}}, {}};
    line.point_type = CAGD_POINT_E3;
    Curve plain = make(line);
    Curve pieces(cagd_curve_to_cubic_beziers(plain.get(), 100.0));
    // Halving goes on until a piece is no longer than 100, so all four pieces measure 87.5 and the
    // second one ends at 2 * 87.5 = 175.
    ASSERT_EQ(list_length(pieces.get()), 4);  // 350 -> 175 -> 87.5
    EXPECT_LT(distance(eval(pieces->next, 1.0), {175, 0, 0}), 1e-9);
    // The weights are all 1 in both curves, so the point type alone decides whether long pieces
    // are halved.
    line.point_type = CAGD_POINT_P3;
    Curve rational = make(line);
    Curve one(cagd_curve_to_cubic_beziers(rational.get(), 100.0));
    EXPECT_EQ(list_length(one.get()), 1);
}

TEST(CagdCurve, RationalCircleBecomesCubicPiecesNearTheCircle) {
    Curve c = make(circle);
    Curve pieces(cagd_curve_to_cubic_beziers(c.get(), 100.0));
    ASSERT_TRUE(pieces) << cagd_last_error();
    EXPECT_GE(list_length(pieces.get()), 4);
    // Starting from the circle's own first point lets the same check cover the start of the first
    // piece, and the comparison after the loop shows that the last piece closes the circle.
    P3 previous_end = {1, 0, 0};
    for (const CagdCurve *b = pieces.get(); b; b = b->next) {
        EXPECT_LT(distance(eval(b, 0.0), previous_end), 1e-9);  // pieces chain
        // The step 0.125 is exact in binary, so the loop really reaches s = 1.0. The wide
        // tolerance below is needed because polynomial cubics can only approximate a circle.
        for (double s = 0; s <= 1.0; s += 0.125) {
            P3 p = eval(b, s);
            EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 0.01);
        }
        previous_end = eval(b, 1.0);
    }
    EXPECT_LT(distance(previous_end, {1, 0, 0}), 1e-9);
}

TEST(CagdCurve, UnclampedCurveCutToItsDomainKeepsItsPointsWithClampedEnds) {
    Curve c = make(unclamped_cubic);
    // For order 4 and six points the domain runs from knots[order - 1] to knots[length], here 3 to
    // 6.
    Curve r(cagd_curve_region(c.get(), c->knots[3], c->knots[6]));
    ASSERT_TRUE(r) << cagd_last_error();
    // Clamped means that each end knot is repeated order times. The last four knots start at index
    // length, since there are length + order of them.
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(r->knots[i], 3.0);
        EXPECT_DOUBLE_EQ(r->knots[r->length + i], 6.0);
    }
    for (double t = 3.0; t <= 6.0; t += 0.25) EXPECT_LT(distance(eval(r.get(), t), eval(c.get(), t)), 1e-9) << t;
    // Its first and last control points are now the curve's ends.
    P3 first = {r->coords[0][0], r->coords[1][0], r->coords[2][0]};
    EXPECT_LT(distance(first, eval(c.get(), 3.0)), 1e-9);
}

TEST(CagdCurve, RegionOfARationalArcStaysOnTheCircle) {
    Curve c = make(circle);
    // Both bounds fall inside a quarter, and the region crosses the double knots at 1 and 2.
    Curve r(cagd_curve_region(c.get(), 0.5, 2.5));
    ASSERT_TRUE(r) << cagd_last_error();
    EXPECT_EQ(r->order, 3);
    for (double t = 0.5; t <= 2.5; t += 0.1) {
        P3 p = eval(r.get(), t);
        // Such a tight tolerance is possible because cutting a rational curve by knot insertion is
        // exact, unlike the conversion to cubic pieces.
        EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-12);
        EXPECT_LT(distance(p, eval(c.get(), t)), 1e-12);
    }
}

TEST(CagdCurve, BreakOfFullMultiplicityIsKeptAcrossARegionAndSplitsIntoPieces) {
    // Two quadratic arcs that do not meet: the second starts where the first does not end.
    Def broken = {3, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {5, 0, 0}, {6, 1, 0}, {7, 0, 0}}, {}};
    // The knot 1 appears three times, as many as the order, so the curve jumps there from (2, 0,
    // 0) to (5, 0, 0).
    Curve c = make(broken);
    Curve r(cagd_curve_region(c.get(), 0.5, 1.5));
    ASSERT_TRUE(r) << cagd_last_error();
    // The samples lie on either side of the jump, one on each arc, so a region that joined the
    // arcs would be caught.
    EXPECT_LT(distance(eval(r.get(), 0.75), eval(c.get(), 0.75)), 1e-12);
    EXPECT_LT(distance(eval(r.get(), 1.25), eval(c.get(), 1.25)), 1e-12);
    Curve pieces(cagd_curve_to_cubic_beziers(c.get(), 100.0));
    ASSERT_EQ(list_length(pieces.get()), 2);
    // The second piece has to begin at its own arc's first point, not at the end of the first arc.
    EXPECT_LT(distance(eval(pieces->next, 0.0), {5, 0, 0}), 1e-12);
}

TEST(CagdCurve, RefusesWhatIsNotACurveItCanTake) {
    // damage spoils a fresh copy of unclamped_cubic, whose domain is [3, 6]; t_min and t_max are
    // the bounds then asked for.
    struct Case {
        const char *what;
        void (*damage)(CagdCurve *);
        double t_min, t_max;
    };
    const Case cases[] = {
        {"decreasing knots", [](CagdCurve *c) { c->knots[5] = 0.5; }, 3, 6},
        {"zero weight", [](CagdCurve *c) { c->weights[2] = 0.0; }, 3, 6},
        {"not a number", [](CagdCurve *c) { c->coords[1][1] = std::nan(""); }, 3, 6},
        {"periodic", [](CagdCurve *c) { c->periodic = 1; }, 3, 6},
        {"interior knot repeated past the order", [](CagdCurve *c) {
             // Five equal knots are one more than the order 4. The sequence 0, 1, 2, 4, 4, 4, 4,
             // 4, 8, 9 still never decreases, so this differs from the first case.
             for (int i = 3; i <= 7; ++i) c->knots[i] = 4.0;
         }, 3, 6},
        {"bounds outside the domain", [](CagdCurve *) {}, 2, 6},
        {"empty bounds", [](CagdCurve *) {}, 4, 4},
    };
    for (const Case &k : cases) {
        // Built anew for every case so that one kind of damage does not carry over into the next.
        Curve c = make(unclamped_cubic);
        k.damage(c.get());
        EXPECT_EQ(cagd_curve_region(c.get(), k.t_min, k.t_max), nullptr) << k.what;
        EXPECT_STRNE(cagd_last_error(), "") << k.what;
        // The cases starting at 3 are those with a damaged curve, which the conversion must refuse
        // too. The other two only have bad bounds, and the conversion takes no bounds.
        if (k.t_min == 3) {
            EXPECT_EQ(cagd_curve_to_cubic_beziers(c.get(), 100.0), nullptr) << k.what;
        }
    }
    // Two points are too few for order 3, which needs at least three.
    EXPECT_EQ(cagd_new_bspline_curve(2, 3, CAGD_POINT_P3), nullptr);
    EXPECT_EQ(cagd_new_bspline_curve(4, 4, 1234), nullptr);
    EXPECT_EQ(cagd_curve_to_cubic_beziers(nullptr, 100.0), nullptr);
}

// A u-quadratic, v-linear patch.
Surface make_surface(int u_length, int v_length, int u_order, int v_order, const std::vector<double> &u_knots,
                     const std::vector<double> &v_knots, P3 (*point)(int u, int v)) {
    // Weights are not written here, so the tests count on a new surface having weights of 1. Each
    // knot vector must hold its direction's length plus order values.
    Surface s(cagd_new_bspline_surface(u_length, v_length, u_order, v_order, CAGD_POINT_P3));
    for (std::size_t i = 0; i < u_knots.size(); ++i) s->u_knots[i] = u_knots[i];
    for (std::size_t i = 0; i < v_knots.size(); ++i) s->v_knots[i] = v_knots[i];
    for (int v = 0; v < v_length; ++v)
        for (int u = 0; u < u_length; ++u) {
            P3 p = point(u, v);
            // u runs fastest in the arrays, the same layout that eval reads.
            for (int k = 0; k < 3; ++k) s->coords[k][v * u_length + u] = p[k];
        }
    return s;
}

TEST(CagdSurface, RegionClampsTheDirectionAndKeepsThePoints) {
    // Unclamped quadratic in u (5 points), clamped linear in v.
    Surface s = make_surface(5, 2, 3, 2, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 1, 1},
                             [](int u, int v) { return P3{double(u), double(v), double((u * 7) % 3)}; });
    ASSERT_TRUE(s);
    // For order 3 and five points the u domain is [u_knots[2], u_knots[5]] = [2, 5], so this asks
    // for the whole of it.
    Surface r(cagd_surface_region(s.get(), 2.0, 5.0, CAGD_DIRECTION_U));
    ASSERT_TRUE(r) << cagd_last_error();
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(r->u_knots[i], 2.0);
        EXPECT_DOUBLE_EQ(r->u_knots[r->u_length + i], 5.0);
    }
    for (double u = 2.0; u <= 5.0; u += 0.5)
        for (double v : {0.0, 0.4, 1.0}) EXPECT_LT(distance(eval(r.get(), u, v), eval(s.get(), u, v)), 1e-9);
    // Here 1.0 is a knot but lies before the domain's start at 2, and in the next call 99 is not a
    // direction; both give null.
    EXPECT_EQ(cagd_surface_region(s.get(), 1.0, 5.0, CAGD_DIRECTION_U), nullptr);
    EXPECT_EQ(cagd_surface_region(s.get(), 2.0, 5.0, 99), nullptr);
}

TEST(CagdSurface, OffsetOfAPlaneAndOfACylinder) {
    // The square [0, 4] x [0, 4] of z = 0; du x dv is +z.
    Surface plane = make_surface(2, 2, 2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                                 [](int u, int v) { return P3{4.0 * u, 4.0 * v, 0}; });
    Surface moved(cagd_offset_surface(plane.get(), 2.0, 1e-4));
    ASSERT_TRUE(moved) << cagd_last_error();
    for (double u : {0.0, 0.3, 1.0})
        for (double v : {0.0, 0.7, 1.0}) {
            P3 p = eval(moved.get(), u, v);
            EXPECT_NEAR(p[2], 2.0, 1e-6);
        }
    // A quarter cylinder of radius 1 around z: u the rational arc, v along z; du x dv points
    // outwards, so the offset has radius 1.5.
    Surface cylinder = make_surface(3, 2, 3, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1}, [](int u, int v) {
        const P3 arc[3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        return P3{arc[u][0], arc[u][1], 2.0 * v};
    });
    // Column 1 is the corner of the arc, and it needs the weight in both rows for the section to
    // be circular at every height.
    for (int v = 0; v < 2; ++v) cylinder->weights[v * 3 + 1] = s2;
    Surface bigger(cagd_offset_surface(cylinder.get(), 0.5, 1e-4));
    ASSERT_TRUE(bigger) << cagd_last_error();
    for (double u = 0; u <= 1.0; u += 0.1) {
        P3 p = eval(bigger.get(), u, 0.5);
        EXPECT_NEAR(std::hypot(p[0], p[1]), 1.5, 1e-3);
    }
    // A last argument of zero is refused, although the same plane was offset above with 1e-4.
    EXPECT_EQ(cagd_offset_surface(plane.get(), 1.0, 0.0), nullptr);
}

}  // namespace

namespace {

// The operations that need Open CASCADE are done by a library loaded on first use. When it
// cannot be loaded each of them returns null and says which file and why; the library the
// process already holds keeps working.
TEST(CagdLibrary, AnOperationWithoutItsLibraryReturnsNullAndNamesTheFile) {
    Curve curve = make(clamped_cubic);
    Surface plane = make_surface(2, 2, 2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                                 [](int u, int v) { return P3{double(u), double(v), 0.0}; });
    ASSERT_TRUE(curve && plane);
    // works runs one operation and tells whether it gave a result. The lambdas below wrap that
    // result in its owning pointer, so it is released before they return.
    struct Operation {
        const char *name;
        bool (*works)(const CagdCurve *c, const CagdSurface *s);
    };
    // The names are compared word for word with the library's error messages, so they must change
    // together with them.
    const Operation operations[] = {
        {"region de courbe", [](const CagdCurve *c, const CagdSurface *) { return Curve(cagd_curve_region(c, 0.5, 2.5)) != nullptr; }},
        {"morceaux de Bezier",
         [](const CagdCurve *c, const CagdSurface *) { return Curve(cagd_curve_to_cubic_beziers(c, 100.0)) != nullptr; }},
        {"region de surface", [](const CagdCurve *, const CagdSurface *s) {
             return Surface(cagd_surface_region(s, 0.25, 0.75, CAGD_DIRECTION_V)) != nullptr;
         }},
        {"surface decalee",
         [](const CagdCurve *, const CagdSurface *s) { return Surface(cagd_offset_surface(s, 1.0, 1e-4)) != nullptr; }},
    };
    const std::string here = PLANEX_BINARY_DIR;
    // One way for loading to fail, with the message expected from it.
    struct Load {
        std::string file;
        std::string reason;  // what the last error says after "cagd : <operation> : "
        bool dlerror_follows;
    };
    const Load loads[] = {
        // A path is taken as it is; dlerror() follows the file's name.
        {"/nonexistent/libvantcagd.so", "cannot load /nonexistent/libvantcagd.so: /nonexistent/libvantcagd.so: ", true},
        // A name is looked for beside the platform library, not in the current directory.
        {"libvantmissing.so", "cannot load " + here + "/libvantmissing.so: ", true},
        // A library that loads but has no table of operations.
        {"libvantplatform.so", here + "/libvantplatform.so has no vant_cagd_operations", false},
    };
    for (const Operation &op : operations) {
        for (const Load &load : loads) {
            SCOPED_TRACE(std::string(op.name) + " with " + load.file);
            // The file name applies to the next operation only, which is why it is set again in
            // every round.
            cagd_backend_file_next(load.file);
            EXPECT_FALSE(op.works(curve.get(), plane.get()));
            // Copied before the operation is run again, since that call replaces the last error.
            const std::string error = cagd_last_error();
            const std::string prefix = std::string("cagd : ") + op.name + " : " + load.reason;
            // The loader's own text differs between systems, so only the part before it is
            // compared, and then something must follow it. Without such text the whole message has
            // to match.
            if (load.dlerror_follows) {
                EXPECT_EQ(error.substr(0, prefix.size()), prefix);
                EXPECT_GT(error.size(), prefix.size()) << "no reason from the loader";
            } else {
                EXPECT_EQ(error, prefix);
            }
            // The same call with nothing reset in between must now succeed: a failed load neither
            // sticks nor disturbs the working library, and success empties the last error.
            EXPECT_TRUE(op.works(curve.get(), plane.get())) << cagd_last_error();
            EXPECT_STREQ(cagd_last_error(), "");
        }
    }
}

}  // namespace
