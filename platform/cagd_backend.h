// Between the curve and surface layer of libvantplatform.so and the library that does its
// Open CASCADE work (libvantcagd.so, loaded by the first operation that needs it). The
// library makes its records with the layer's own cagd_new_* and reports through the layer's
// one last error.
#pragma once
#include <memory>
#include <string>

#include "platform/cagd.h"

// Sizes beyond these are not B-splines any drawing holds; refusing them keeps every count
// and product of counts well inside an int.
constexpr int CAGD_MAX_ORDER = 1000;
constexpr long long CAGD_MAX_POINTS = 20000000;

// Lists of records owned while they are made.
struct CagdCurveDeleter {
    void operator()(CagdCurve *c) const { cagd_free_curve_list(c); }
};
using CurvePtr = std::unique_ptr<CagdCurve, CagdCurveDeleter>;

struct CagdSurfaceDeleter {
    void operator()(CagdSurface *s) const { cagd_free_surface_list(s); }
};
using SurfacePtr = std::unique_ptr<CagdSurface, CagdSurfaceDeleter>;

struct CagdOperations {
    CagdCurve *(*curve_region)(const CagdCurve *curve, double t_min, double t_max);
    CagdCurve *(*curve_to_cubic_beziers)(const CagdCurve *list, double size_limit);
    CagdSurface *(*surface_region)(const CagdSurface *surface, double t_min, double t_max, int direction);
    CagdSurface *(*offset_surface)(const CagdSurface *surface, double distance, double tolerance);
};

// The library's file name and its export, which returns a const CagdOperations *.
constexpr const char *kCagdLibrary = "libvantcagd.so";
constexpr const char *kCagdOperationsSymbol = "vant_cagd_operations";

// Sets the last error to "cagd : <what> : <why>"; cagd_clear_error() empties it.
void cagd_fail(const char *what, const char *why);
void cagd_clear_error();

// Tests: the next operation that needs the library loads `file` instead (a path, or a name
// in the platform folder), just for that call; the library of the process is not changed.
void cagd_backend_file_next(const std::string &file);
