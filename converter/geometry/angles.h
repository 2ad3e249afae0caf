// Angle, rounding and counting routines of the geometry toolkit. Each tolerance is a fixed
// constant of the routine that uses it; pi is the written constant, not the library's.
#pragma once

const double TOOLKIT_PI = 3.14159265358979;
const double TOOLKIT_TWO_PI = 6.28318530717958;

// The angle of (x, y): atan2(y, x) in (-pi, pi] when |x| >= 1e-8; otherwise pi/2 when
// y >= 1e-8, else 3pi/2.
double angle_of(double x, double y);
// The angle of the direction (a, b) in (0, 2pi]: the direction (1, 0) gives 2pi, not 0.
double direction_angle(double a, double b);
// a - b * trunc(a / b), the quotient truncated toward zero.
double real_remainder(double a, double b);
// x brought into [0, 2pi): a non-negative x within 1e-8 of a full turn gives 0; a negative
// x gives 2pi minus the remainder of |x| (so a negative full turn gives 2pi).
double normalise_angle(double x);
// a rounded to the nearer multiple of step (the upper one on a tie, judged within 1e-9 x step
// so that decimal halves such as 0.15 to 0.1 are ties), sign kept but never a negative zero;
// 0 when |step| < 1e-8.
double round_to_step(double a, double step);
// k! as a real; 1 for k <= 0.
double factorial(int k);
// The binomial coefficient C(n, k) as a real: 1 for k = 0, n for k = 1, else
// n (n-1) ... (k+1) / (n-k)!.
double binomial(int n, int k);
