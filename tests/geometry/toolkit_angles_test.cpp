// Angles, rounding and counting routines of the geometry toolkit.
#include "geometry/angles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the toolkit's angle, rounding and counting routines against tables of known values,
// concentrating on axes, ties, zeros and huge arguments. The tests share no state and can run in
// any order. Most comparisons allow a small error; exact ones are kept for results that must be
// precisely zero or a whole number.
const double PI = TOOLKIT_PI;

// The meaning of a and b depends on the test: the x and y of a direction, or a value and its
// rounding step.
struct AngleCase {
    const char *what;
    double a, b, expected;
};

// Results lie above 0 and go up to a full turn, so positive x gives 2 pi, not 0.
TEST(ToolkitAngles, DirectionAngleCoversEveryQuadrantAndAxis) {
    const AngleCase cases[] = {
        {"positive x is a full turn", 1, 0, 2 * PI},
        {"positive y", 0, 1, PI / 2},
        {"null direction", 0, 0, 3 * PI / 2},
        {"negative x", -1, 0, PI},
        {"negative y", 0, -1, 3 * PI / 2},
        {"first quadrant", 1, 1, PI / 4},
        {"second quadrant", -1, 1, 3 * PI / 4},
        {"third quadrant", -1, -1, 5 * PI / 4},
        {"fourth quadrant", 1, -1, 7 * PI / 4},
        {"x below tolerance counts as zero", 1e-9, 1, PI / 2},
    };
    for (const AngleCase &c : cases) EXPECT_NEAR(direction_angle(c.a, c.b), c.expected, 1e-12) << c.what;
}

// On the y axis the result departs from atan2: straight down gives 3 pi / 2 instead of -pi / 2,
// and the origin gives 3 pi / 2 instead of 0.
TEST(ToolkitAngles, AngleOfUsesAtan2OffTheYAxis) {
    const AngleCase cases[] = {
        {"positive x", 1, 0, 0},
        {"negative x", -1, 0, PI},
        {"third quadrant is negative", -1, -1, -3 * PI / 4},
        {"up the y axis", 0, 2, PI / 2},
        {"down the y axis", 0, -2, 3 * PI / 2},
        {"origin", 0, 0, 3 * PI / 2},
    };
    for (const AngleCase &c : cases) EXPECT_NEAR(angle_of(c.a, c.b), c.expected, 1e-12) << c.what;
}

TEST(ToolkitAngles, NormaliseAngleAndRemainder) {
    EXPECT_EQ(normalise_angle(TOOLKIT_TWO_PI), 0.0);
    EXPECT_NEAR(normalise_angle(-PI / 2), 3 * PI / 2, 1e-12);
    EXPECT_NEAR(normalise_angle(5 * PI), PI, 1e-12);
    EXPECT_NEAR(normalise_angle(TOOLKIT_TWO_PI - 1e-9), 0.0, 1e-12);  // within tolerance of a turn
    EXPECT_NEAR(normalise_angle(1.0), 1.0, 1e-15);
    EXPECT_NEAR(real_remainder(7.5, 2), 1.5, 1e-15);
    EXPECT_NEAR(real_remainder(-7.5, 2), -1.5, 1e-15);  // truncation toward zero
    // Doubles near 1e30 lie about 1.4e14 apart, so rounding a product of that size can be off by
    // about 7e13, which the wide bound allows.
    EXPECT_NEAR(real_remainder(1e30, 3), std::fmod(1e30, 3.0), 1e14);  // no integer overflow
}

TEST(ToolkitAngles, RoundToStep) {
    const AngleCase cases[] = {
        {"tie goes up", 2.5, 1, 3},
        {"negative rounds toward the nearer", -2.4, 1, -2},
        {"negative tie goes away from zero", -2.5, 1, -3},
        {"below half goes down", 2.4, 1, 2},
        {"fractional step", 0.26, 0.25, 0.25},
        {"step zero", 7.3, 0, 0},
        {"step below tolerance", 7.3, 1e-9, 0},
    };
    for (const AngleCase &c : cases) EXPECT_NEAR(round_to_step(c.a, c.b), c.expected, 1e-12) << c.what;
}

// In doubles 0.15 / 0.1 comes out just under 1.5, so plain rounding would give 0.1 instead of 0.2.
// The 0.1499 case limits the allowance: a quotient of 1.499 must still go down.
TEST(ToolkitAngles, RoundToStepDecimalTiesAndZero) {
    // Decimal halves that are not halves in binary still round up, away from zero.
    const AngleCase ties[] = {
        {"0.15", 0.15, 0.1, 0.2},   {"0.25", 0.25, 0.1, 0.3},   {"0.35", 0.35, 0.1, 0.4},
        {"0.45", 0.45, 0.1, 0.5},   {"1.05", 1.05, 0.1, 1.1},   {"2.25", 2.25, 0.1, 2.3},
        {"-0.15", -0.15, 0.1, -0.2}, {"0.125 to 0.01", 0.125, 0.01, 0.13},
        {"just below a tie", 0.1499, 0.1, 0.1}, {"just above a tie", 0.1501, 0.1, 0.2},
    };
    for (const AngleCase &c : ties) EXPECT_NEAR(round_to_step(c.a, c.b), c.expected, 1e-12) << c.what;
    // A zero result is a plain zero, whatever the sign of the value.
    const AngleCase zeros[] = {{"zero", 0.0, 0.1, 0}, {"negative zero", -0.0, 1, 0}, {"small negative", -0.04, 0.1, 0},
                               {"step zero, negative", -3, 0, 0}};
    for (const AngleCase &c : zeros) {
        const double r = round_to_step(c.a, c.b);
        EXPECT_EQ(r, 0.0) << c.what;
        // Needed beside the comparison above, because -0.0 == 0.0 is true.
        EXPECT_FALSE(std::signbit(r)) << c.what;
    }
}

TEST(ToolkitAngles, FactorialAndBinomial) {
    EXPECT_EQ(factorial(0), 1.0);
    EXPECT_EQ(factorial(5), 120.0);
    // A double overflows at 171!, so the loop can end there instead of running two billion times.
    EXPECT_TRUE(std::isinf(factorial(2000000000)));  // overflows quickly, and stops there
    const int rows[][3] = {{5, 0, 1}, {5, 1, 5}, {5, 2, 10}, {6, 3, 20}, {4, 4, 1}, {10, 7, 120}};
    for (const auto &r : rows) EXPECT_EQ(binomial(r[0], r[1]), r[2]) << r[0] << " choose " << r[1];
}

}  // namespace
