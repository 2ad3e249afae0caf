// B-spline basis functions and knot sequences of the geometry toolkit.
#include "geometry/curve_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The recursion as written, for comparison with the table the toolkit builds.
double reference_basis(int i, int k, double t, const std::vector<double> &u, int count) {
    if (k == 1) {
        double upper = u[i + 1] + (i == count - 1 ? 1e-10 : 0.0);
        return u[i] <= t && t <= upper ? 1.0 : 0.0;
    }
    double r = 0.0;
    double d1 = u[i + k - 1] - u[i];
    if (std::fabs(d1) > 1e-10) r += (t - u[i]) / d1 * reference_basis(i, k - 1, t, u, count);
    double d2 = u[i + k] - u[i + 1];
    if (std::fabs(d2) > 1e-10) r += (u[i + k] - t) / d2 * reference_basis(i + 1, k - 1, t, u, count);
    return r;
}

struct KnotCase {
    const char *what;
    int degree;
    std::vector<double> knots;
};

TEST(ToolkitBasis, TableMatchesTheRecursionEverywhere) {
    const KnotCase cases[] = {
        {"clamped quadratic", 2, {0, 0, 0, 1, 2, 2, 2}},
        {"cubic with a double interior knot", 3, {0, 0, 0, 0, 1, 1, 2.5, 3, 3, 3, 3}},
        {"unclamped uniform cubic", 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"linear", 1, {0, 0, 1, 2, 3, 3}},
        {"full-multiplicity break", 2, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
    };
    for (const KnotCase &c : cases) {
        int knot_count = static_cast<int>(c.knots.size());
        int count = knot_count - c.degree - 1;
        double first = c.knots.front(), last = c.knots.back();
        for (int s = -2; s <= 42; ++s) {
            double t = first + (last - first) * s / 40.0;  // a few samples off both ends too
            double values[64];
            int base = -1;
            int n = bspline_basis_values(c.knots.data(), knot_count, count, c.degree + 1, t, values, 64, &base);
            ASSERT_LE(n, 64);
            for (int i = 0; i < count; ++i) {
                double expected = reference_basis(i, c.degree + 1, t, c.knots, count);
                double table = i >= base && i < base + n ? values[i - base] : 0.0;
                EXPECT_NEAR(table, expected, 1e-12) << c.what << " i=" << i << " t=" << t;
                EXPECT_NEAR(bspline_basis(i, c.degree + 1, t, c.knots.data(), c.degree, count), expected, 1e-12)
                    << c.what << " i=" << i << " t=" << t;
            }
        }
    }
}

TEST(ToolkitBasis, ReportsTheRoomItNeedsAndStaysInTheKnots) {
    std::vector<double> knots = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    double values[2] = {-7, -7};
    int base = 0;
    int needed = bspline_basis_values(knots.data(), 10, 6, 4, 1.5, values, 2, &base);
    EXPECT_GT(needed, 2);
    EXPECT_EQ(values[0], -7);  // nothing written when the room is short
    // Orders or indices that would read past the last knot give 0 rather than a stray read.
    EXPECT_EQ(bspline_basis(6, 4, 2.9, knots.data(), 3, 6), 0.0);
    EXPECT_EQ(bspline_basis(0, 0, 0.5, knots.data(), 3, 6), 0.0);
}

TEST(ToolkitBasis, KnotSequences) {
    double k[32];
    // Quadratic piecewise Bezier of 7 points: two interior knots, each doubled.
    ASSERT_EQ(piecewise_bezier_knots(2, 7, k, 32), 10);
    const double expected[] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 3};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(k[i], expected[i]) << i;
    EXPECT_EQ(piecewise_bezier_knots(0, 7, k, 32), 0);  // no degree, no sequence
    EXPECT_EQ(piecewise_bezier_knots(3, 3, k, 32), 0);  // fewer points than the order
    EXPECT_EQ(piecewise_bezier_knots(2, 7, k, 4), 4);   // cut to the room given

    const double distinct[] = {0, 0.5, 1};
    const int mult[] = {3, -4, 3};
    ASSERT_EQ(expand_knots(distinct, mult, 3, k, 32), 6);
    EXPECT_EQ(k[2], 0.0);
    EXPECT_EQ(k[3], 1.0);
    EXPECT_EQ(expand_knots(distinct, mult, 3, k, 5), 5);
}

}  // namespace
