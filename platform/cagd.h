// The curve and surface library layer: the library's curve and surface records and the few
// operations the converter asks of it (create a B-spline curve or surface, take the part over
// a parametric domain, split a curve into cubic Bezier pieces, approximate an offset surface,
// free). Every operation returns null when it cannot do its work and keeps a short text saying
// why (cagd_last_error), which the caller writes to its error log; nothing is thrown.
//
// The records are plain: the arrays belong to the record and are released with it by the
// free routines. Coordinates are Cartesian (not multiplied by the weight), also for the
// rational point type.
#pragma once

// Why the last operation returned null; empty after an operation that succeeded.
const char *cagd_last_error();

// Geometry types.
enum {
    CAGD_BEZIER_CURVE = 1201,
    CAGD_BSPLINE_CURVE = 1202,
    CAGD_BEZIER_SURFACE = 1204,
    CAGD_BSPLINE_SURFACE = 1205,
};

// Point types: three coordinates, without and with weights.
enum {
    CAGD_POINT_E3 = 1103,
    CAGD_POINT_P3 = 1107,
};

// Parametric directions of a surface.
enum {
    CAGD_DIRECTION_U = 1301,
    CAGD_DIRECTION_V = 1302,
};

struct CagdCurve {
    CagdCurve *next;  // the next curve of a list, or null
    int geom_type;    // CAGD_BEZIER_CURVE or CAGD_BSPLINE_CURVE
    int point_type;   // CAGD_POINT_E3 or CAGD_POINT_P3
    int length;       // control points
    int order;        // degree + 1
    int periodic;     // 0; the layer refuses periodic curves
    double *weights;  // length entries (1.0 for the E3 point type)
    double *coords[3];  // x, y, z: length entries each
    double *knots;      // length + order values, non-decreasing
};

struct CagdSurface {
    CagdSurface *next;
    int geom_type;   // CAGD_BEZIER_SURFACE or CAGD_BSPLINE_SURFACE
    int point_type;  // CAGD_POINT_E3 or CAGD_POINT_P3
    int u_length;
    int v_length;
    int u_order;
    int v_order;
    // u_length * v_length entries each, u varying fastest: entry v * u_length + u.
    double *weights;
    double *coords[3];
    double *u_knots;  // u_length + u_order values
    double *v_knots;  // v_length + v_order values
};

// A B-spline curve with zeroed arrays to fill (weights 1.0), or null when the sizes are not
// those of a B-spline (order < 1, length < order, or too large) or memory is short.
CagdCurve *cagd_new_bspline_curve(int length, int order, int point_type);

// The part of the curve over [t_min, t_max] as a new B-spline curve whose end knots are
// clamped (repeated order times), or null. The bounds must lie in the curve's domain
// [knots[order - 1], knots[length]] and t_min must be below t_max. An interior knot repeated
// order times (a break) is kept as it is.
CagdCurve *cagd_curve_region(const CagdCurve *curve, double t_min, double t_max);

// A list of cubic Bezier curves that together stand for the curves of the list: every curve is
// cut at its distinct interior knots into Bezier pieces; a rational piece is approximated by
// cubic pieces within 0.01; a polynomial piece of degree 3 or less is raised to degree 3
// exactly (and, for the E3 point type, halved at the middle of its domain until its control
// polygon is at most `size_limit` long). Null when nothing could be made. The pieces have the
// E3 point type and the knots 0, 0, 0, 0, 1, 1, 1, 1.
CagdCurve *cagd_curve_to_cubic_beziers(const CagdCurve *list, double size_limit);

// Frees one curve (its next curve is left alone); null is ignored.
void cagd_free_curve(CagdCurve *curve);
// Frees a curve and every curve after it.
void cagd_free_curve_list(CagdCurve *list);

// A B-spline surface with zeroed arrays to fill (weights 1.0), or null.
CagdSurface *cagd_new_bspline_surface(int u_length, int v_length, int u_order, int v_order, int point_type);

// The part of the surface over [t_min, t_max] in the given direction, clamped in that
// direction, or null. The other direction is cut to its own domain, which clamps it too.
CagdSurface *cagd_surface_region(const CagdSurface *surface, double t_min, double t_max, int direction);

// A B-spline approximation of the surface moved by `distance` along its normal
// (the u derivative crossed with the v derivative, made unit), within `tolerance` where the
// approximation can reach it, or null.
CagdSurface *cagd_offset_surface(const CagdSurface *surface, double distance, double tolerance);

void cagd_free_surface(CagdSurface *surface);
void cagd_free_surface_list(CagdSurface *list);
