// Angle, rounding and counting routines of the geometry toolkit.
#include "geometry/angles.h"

#include <cmath>

double angle_of(double x, double y) {
    if (std::fabs(x) >= 1e-8) return std::atan2(y, x);
    return y >= 1e-8 ? TOOLKIT_PI / 2.0 : 3.0 * TOOLKIT_PI / 2.0;
}

double direction_angle(double a, double b) {
    if (std::fabs(a) < 1e-8) return b >= 1e-8 ? TOOLKIT_PI / 2.0 : 3.0 * TOOLKIT_PI / 2.0;
    double f = std::atan(std::fabs(b / a));
    double angle = f;  // first quadrant
    if (a < 0.0 && b > -1e-8)
        angle = TOOLKIT_PI - f;
    else if (a < 0.0 && b < 1e-8)
        angle = f + TOOLKIT_PI;
    else if (a > -1e-8 && b < -1e-8 && std::fabs(b) >= 1e-8)
        angle = TOOLKIT_TWO_PI - f;
    else if (std::fabs(b) < 1e-8 && a < 0.0)
        angle = TOOLKIT_PI - f;
    // The positive x direction is reported as a full turn so that arcs ending there close.
    if (angle < 1e-8) angle += TOOLKIT_TWO_PI;
    return angle;
}

double real_remainder(double a, double b) {
    // std::trunc rather than an integer cast: a large quotient must not overflow.
    return a - b * std::trunc(a / b);
}

double normalise_angle(double x) {
    double m = real_remainder(std::fabs(x), TOOLKIT_TWO_PI);
    if (x >= 0.0) return std::fabs(m - TOOLKIT_TWO_PI) <= 1e-8 ? 0.0 : m;
    return TOOLKIT_TWO_PI - m;
}

double round_to_step(double a, double step) {
    if (std::fabs(step) < 1e-8) return 0.0;
    double magnitude = std::fabs(a);
    double lower = step * std::trunc(magnitude / step);
    double upper = lower + step;
    // A value that lies half way in decimals (0.15 to 0.1) is rarely half way in binary: the
    // two distances are compared within a tolerance relative to the step, so that such a tie
    // goes up as an exact one does.
    const double to_lower = std::fabs(magnitude - lower), to_upper = std::fabs(upper - magnitude);
    const double tie = std::fabs(step) * 1e-9;
    double rounded = to_lower < to_upper - tie ? lower : upper;
    double result = a <= 0.0 ? -rounded : rounded;
    // Never a negative zero: it would be written "-0".
    return result == 0.0 ? 0.0 : result;
}

double factorial(int k) {
    double result = 1.0;
    // Once the product overflows it stays infinite: stop there rather than loop on.
    for (int i = 2; i <= k && std::isfinite(result); ++i) result *= i;
    return result;
}

double binomial(int n, int k) {
    if (k == 0) return 1.0;
    if (k == 1) return n;
    double product = 1.0;
    for (int i = k + 1; i <= n && std::isfinite(product); ++i) product *= i;
    return product / factorial(n - k);
}
