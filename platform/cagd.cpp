// The curve and surface library layer: its records are made and freed here; the operations
// that need Open CASCADE are done by libvantcagd.so, loaded beside this library by the first
// of them, so that a program which never asks for one never loads Open CASCADE.
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/backends.h"
#include "platform/cagd_backend.h"

namespace {

// Makes curve and surface records with their arrays preset, frees them singly or as whole lists,
// and forwards the geometric work through a table of function pointers. Each forwarding call first
// asks operations() for that table and returns null when there is none. Failures are written to
// one shared text, last_error, which both creation routines empty on entry, so a caller has to
// read it before starting another creation.
std::string last_error;

bool valid_point_type(int point_type) { return point_type == CAGD_POINT_E3 || point_type == CAGD_POINT_P3; }

// The count must already be checked by the caller. Exhausted memory gives null instead of an
// exception, which lets the creation routines test all their arrays together.
double *new_reals(long long count, double value) {
    double *a = new (std::nothrow) double[static_cast<std::size_t>(count)];
    if (a)
        for (long long i = 0; i < count; ++i) a[i] = value;
    return a;
}

struct Backend {
    const CagdOperations *operations = nullptr;
    std::string error;  // why it did not load
};

Backend load_backend(const std::string &file) {
    Backend b;
    b.operations = static_cast<const CagdOperations *>(platform::backend_table(file, kCagdOperationsSymbol, b.error));
    return b;
}

// The file a test asked the next operation to load instead; the flag spares the lock to
// every other operation.
std::atomic<bool> next_file_set{false};
std::mutex next_file_lock;
std::string next_file;

// The operations, loaded once per process; null after setting the last error when the
// library cannot be loaded.
const CagdOperations *operations(const char *what) {
    // Stays empty unless a file is waiting. If two threads both see the flag, the first to lock
    // takes the name and the second swaps out an empty string, so it goes on to the regular
    // library.
    std::string once;
    if (next_file_set.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> hold(next_file_lock);
        once.swap(next_file);
        next_file_set.store(false, std::memory_order_release);
    }
    if (!once.empty()) {
        // This result is not kept: the following call uses the process-wide library again.
        Backend b = load_backend(once);
        if (!b.operations) cagd_fail(what, b.error.c_str());
        return b.operations;
    }
    // Initialised once, even with several threads calling. A failed load is kept too, so later
    // calls report the same error without another attempt.
    static const Backend loaded = load_backend(kCagdLibrary);
    if (!loaded.operations) cagd_fail(what, loaded.error.c_str());
    return loaded.operations;
}

}  // namespace

void cagd_fail(const char *what, const char *why) { last_error = std::string("cagd : ") + what + " : " + why; }

void cagd_clear_error() { last_error.clear(); }

void cagd_backend_file_next(const std::string &file) {
    std::lock_guard<std::mutex> hold(next_file_lock);
    next_file = file;
    // An empty name lowers the flag, which cancels a file that was still waiting.
    next_file_set.store(!file.empty(), std::memory_order_release);
}

// The pointer refers to last_error's own buffer, so it may no longer be valid once the text is
// changed.
const char *cagd_last_error() { return last_error.c_str(); }

CagdCurve *cagd_new_bspline_curve(int length, int order, int point_type) {
    cagd_clear_error();
    // With order at least 1 and length at least order, both are positive before any array is
    // sized. Order 4 with length 3 is refused; length 4 passes and gets 8 knots.
    if (order < 1 || order > CAGD_MAX_ORDER || length < order || length > CAGD_MAX_POINTS || !valid_point_type(point_type)) {
        cagd_fail("nouvelle courbe", "taille incorrecte");
        return nullptr;
    }
    // The braces zero every field, so unset array pointers are null and an early return can free a
    // half-built record. The null next also stops the list deleter after this one.
    CurvePtr c(new (std::nothrow) CagdCurve{});
    if (!c) {
        cagd_fail("nouvelle courbe", "memoire insuffisante");
        return nullptr;
    }
    c->geom_type = CAGD_BSPLINE_CURVE;
    c->point_type = point_type;
    c->length = length;
    c->order = order;
    c->weights = new_reals(length, 1.0);
    for (double *&a : c->coords) a = new_reals(length, 0.0);
    c->knots = new_reals(static_cast<long long>(length) + order, 0.0);
    if (!c->weights || !c->coords[0] || !c->coords[1] || !c->coords[2] || !c->knots) {
        cagd_fail("nouvelle courbe", "memoire insuffisante");
        return nullptr;
    }
    // From here the caller owns the record and must free it.
    return c.release();
}

void cagd_free_curve(CagdCurve *curve) {
    if (curve == nullptr) return;
    delete[] curve->weights;
    for (double *a : curve->coords) delete[] a;
    delete[] curve->knots;
    delete curve;
}

void cagd_free_curve_list(CagdCurve *list) {
    while (list != nullptr) {
        // The link has to be read first, since freeing the record destroys it.
        CagdCurve *next = list->next;
        cagd_free_curve(list);
        list = next;
    }
}

CagdSurface *cagd_new_bspline_surface(int u_length, int v_length, int u_order, int v_order, int point_type) {
    cagd_clear_error();
    // The product is formed in long long because two accepted ints can overflow: 100000 by 100000
    // is 10000000000, which is refused, while 5000 by 4000 is exactly the limit and passes.
    if (u_order < 1 || v_order < 1 || u_order > CAGD_MAX_ORDER || v_order > CAGD_MAX_ORDER || u_length < u_order ||
        v_length < v_order || static_cast<long long>(u_length) * v_length > CAGD_MAX_POINTS || !valid_point_type(point_type)) {
        cagd_fail("nouvelle surface", "taille incorrecte");
        return nullptr;
    }
    SurfacePtr s(new (std::nothrow) CagdSurface{});
    if (!s) {
        cagd_fail("nouvelle surface", "memoire insuffisante");
        return nullptr;
    }
    s->geom_type = CAGD_BSPLINE_SURFACE;
    s->point_type = point_type;
    s->u_length = u_length;
    s->v_length = v_length;
    s->u_order = u_order;
    s->v_order = v_order;
    long long n = static_cast<long long>(u_length) * v_length;
    s->weights = new_reals(n, 1.0);
    // The loop variable is a reference to the pointer, so each new array is stored in the record
    // itself.
    for (double *&a : s->coords) a = new_reals(n, 0.0);
    s->u_knots = new_reals(static_cast<long long>(u_length) + u_order, 0.0);
    s->v_knots = new_reals(static_cast<long long>(v_length) + v_order, 0.0);
    // Checked only after every allocation was tried; whichever arrays exist are released by the
    // owner on return.
    if (!s->weights || !s->coords[0] || !s->coords[1] || !s->coords[2] || !s->u_knots || !s->v_knots) {
        cagd_fail("nouvelle surface", "memoire insuffisante");
        return nullptr;
    }
    return s.release();
}

void cagd_free_surface(CagdSurface *surface) {
    if (surface == nullptr) return;
    delete[] surface->weights;
    for (double *a : surface->coords) delete[] a;
    delete[] surface->u_knots;
    delete[] surface->v_knots;
    delete surface;
}

void cagd_free_surface_list(CagdSurface *list) {
    while (list != nullptr) {
        CagdSurface *next = list->next;
        cagd_free_surface(list);
        list = next;
    }
}

CagdCurve *cagd_curve_region(const CagdCurve *curve, double t_min, double t_max) {
    // The French label names the operation in the error text if the library cannot be loaded.
    const CagdOperations *op = operations("region de courbe");
    return op ? op->curve_region(curve, t_min, t_max) : nullptr;
}

CagdCurve *cagd_curve_to_cubic_beziers(const CagdCurve *list, double size_limit) {
    const CagdOperations *op = operations("morceaux de Bezier");
    return op ? op->curve_to_cubic_beziers(list, size_limit) : nullptr;
}

CagdSurface *cagd_surface_region(const CagdSurface *surface, double t_min, double t_max, int direction) {
    const CagdOperations *op = operations("region de surface");
    return op ? op->surface_region(surface, t_min, t_max, direction) : nullptr;
}

CagdSurface *cagd_offset_surface(const CagdSurface *surface, double distance, double tolerance) {
    const CagdOperations *op = operations("surface decalee");
    return op ? op->offset_surface(surface, distance, tolerance) : nullptr;
}
