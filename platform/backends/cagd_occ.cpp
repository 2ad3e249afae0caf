// The operations of the curve and surface library layer on Open CASCADE: records in,
// geometry objects built from them, the operation done, records out. Open CASCADE reports
// failures by throwing Standard_Failure; every entry point catches it (and bad_alloc) and
// returns null. A library of its own, loaded by libvantplatform.so when first needed.
#include "platform/cagd_backend.h"

#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_OffsetSurface.hxx>
#include <GeomConvert_ApproxCurve.hxx>
#include <GeomConvert_ApproxSurface.hxx>
#include <GeomConvert_BSplineCurveToBezierCurve.hxx>
#include <Standard_Failure.hxx>
#include <TColGeom_Array1OfBezierCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Held as long long so that sums and products of lengths are compared in 64 bits.
constexpr long long MAX_POINTS = CAGD_MAX_POINTS;
// Open CASCADE's own limit on the degree.
constexpr int MAX_LIBRARY_DEGREE = 25;

// The 3D distance allowed between a piece and its cubic approximation.
constexpr double RATIONAL_PIECE_TOLERANCE = 0.01;
// Bounds the recursion of append_polynomial: one arc gives at most 2^10 = 1024 pieces.
constexpr int MAX_HALVINGS = 10;

void fail(const char *what, const char *why) { cagd_fail(what, why); }

// An exception may carry no message; its type name is then recorded, so the error text still tells
// what was thrown.
void fail(const char *what, const Standard_Failure &e) {
    const char *message = e.GetMessageString();
    fail(what, message && *message ? message : e.DynamicType()->Name());
}

// Appends curves at the end of a list in constant time.
struct CurveList {
    // head holds the list until it is released to the caller; tail is a plain pointer to its last
    // record and owns nothing.
    CurvePtr head;
    CagdCurve *tail = nullptr;
    void append(CagdCurve *c) {
        if (tail) tail->next = c; else head.reset(c);
        tail = c;
    }
};

// Rejects NaN and infinities before they reach the library, whose comparisons would go wrong on
// them.
bool finite_values(const double *a, long long count) {
    for (long long i = 0; i < count; ++i)
        if (!std::isfinite(a[i])) return false;
    return true;
}

// The checks every operation makes on a knot vector: finite, non-decreasing.
bool valid_knots(const double *knots, long long count) {
    // The null test comes first because finite_values reads the array. Equal neighbours pass,
    // since repeated knots are normal; how often a knot may repeat is tested in split_at_breaks
    // for curves.
    if (knots == nullptr || !finite_values(knots, count)) return false;
    for (long long i = 1; i < count; ++i)
        if (knots[i] < knots[i - 1]) return false;
    return true;
}

// Returns null for a usable record, else the reason as text for fail. The order of the tests
// matters: order and length are checked before they serve as array sizes, and pointers before they
// are read.
const char *check_curve(const CagdCurve *c) {
    if (c == nullptr) return "pas de courbe";
    if (c->periodic) return "courbe periodique";
    if (c->order < 2 || c->order - 1 > MAX_LIBRARY_DEGREE || c->length < c->order || c->length > MAX_POINTS)
        return "ordre ou nombre de points incorrect";
    if (c->weights == nullptr || c->coords[0] == nullptr || c->coords[1] == nullptr || c->coords[2] == nullptr)
        return "tableaux absents";
    if (!valid_knots(c->knots, static_cast<long long>(c->length) + c->order)) return "noeuds incorrects";
    // The negated comparison also catches NaN, for which every comparison is false; isfinite then
    // catches infinity.
    for (int i = 0; i < c->length; ++i)
        if (!(c->weights[i] > 0.0) || !std::isfinite(c->weights[i])) return "poids incorrect";
    for (int k = 0; k < 3; ++k)
        if (!finite_values(c->coords[k], c->length)) return "coordonnee incorrecte";
    return nullptr;
}

// Distinct values of a run of flat knots with their multiplicities.
void distinct_knots(const double *flat, int count, std::vector<double> &values, std::vector<int> &mults) {
    // The library wants each knot once with a count, the record stores repeats. 0 0 0 0 1 2 2 2 2
    // becomes the values 0 1 2 with multiplicities 4 1 4. Knots are compared exactly, so values
    // that differ in the last bit stay separate.
    values.clear();
    mults.clear();
    for (int i = 0; i < count; ++i) {
        if (!values.empty() && flat[i] == values.back()) {
            ++mults.back();
        } else {
            values.push_back(flat[i]);
            mults.push_back(1);
        }
    }
}

// The arrays passed in are numbered from 1, hence the shift; each must have been made with the
// size of the vector.
void to_array(const std::vector<double> &v, TColStd_Array1OfReal &a) {
    for (std::size_t i = 0; i < v.size(); ++i) a.SetValue(static_cast<int>(i) + 1, v[i]);
}

void to_array(const std::vector<int> &v, TColStd_Array1OfInteger &a) {
    for (std::size_t i = 0; i < v.size(); ++i) a.SetValue(static_cast<int>(i) + 1, v[i]);
}

// One library curve over the poles first .. first + count - 1 of the record, whose flat
// knots are those from index `first` on (count + order of them).
Handle(Geom_BSplineCurve) make_curve(const CagdCurve *c, int first, int count) {
    // The caller must have run check_curve, and count must be at least the order.
    int degree = c->order - 1;
    std::vector<double> values;
    std::vector<int> mults;
    distinct_knots(c->knots + first, count + c->order, values, mults);
    TColgp_Array1OfPnt poles(1, count);
    TColStd_Array1OfReal weights(1, count);
    bool rational = false;
    for (int i = 0; i < count; ++i) {
        int j = first + i;
        poles.SetValue(i + 1, gp_Pnt(c->coords[0][j], c->coords[1][j], c->coords[2][j]));
        weights.SetValue(i + 1, c->weights[j]);
        // Equal weights cancel out of the rational formula, so such a curve is built as polynomial
        // even when the common weight is not 1. curve_to_cubic_beziers can then convert it exactly
        // if its degree allows.
        if (c->weights[j] != c->weights[first]) rational = true;
    }
    TColStd_Array1OfReal knots(1, static_cast<int>(values.size()));
    TColStd_Array1OfInteger multiplicities(1, static_cast<int>(mults.size()));
    to_array(values, knots);
    to_array(mults, multiplicities);
    if (rational) return new Geom_BSplineCurve(poles, weights, knots, multiplicities, degree);
    return new Geom_BSplineCurve(poles, knots, multiplicities, degree);
}

// The pieces of a curve between its breaks (interior knots repeated order times), each a
// curve the library accepts; empty (with the last error set) when the knots cannot be taken.
bool split_at_breaks(const CagdCurve *c, std::vector<Handle(Geom_BSplineCurve)> &pieces) {
    // Order 4 with 8 poles and knots 0 0 0 0 1 1 1 1 2 2 2 2: the run of 1 starts at a = 4 and is
    // a break, giving one piece over poles 0 to 3 (knots 0 to 7) and one over poles 4 to 7 (knots
    // 4 to 11).
    int order = c->order, total = c->length + c->order;
    int start = 0;  // first pole (and first flat knot) of the current piece
    for (int a = 0; a < total;) {
        int b = a;
        while (b < total && c->knots[b] == c->knots[a]) ++b;
        int run = b - a;
        // The first and last runs close the curve's ends; repeating them order times is ordinary
        // clamping and makes no break.
        bool end = a == 0 || b == total;
        // Besides runs longer than the order, this refuses a break that would leave fewer than
        // order poles on either side, as no curve of that degree can be built from them.
        if (run > order || (!end && run == order && (a - start < order || c->length - a < order))) {
            fail("noeuds", "multiplicite trop grande");
            return false;
        }
        if (!end && run == order) {
            // The order knots of the break serve twice: they end this piece and, with start = a,
            // begin the next.
            pieces.push_back(make_curve(c, start, a - start));
            start = a;
        }
        a = b;
    }
    // What follows the last break, or the whole curve when there is none.
    pieces.push_back(make_curve(c, start, c->length - start));
    return true;
}

// A cubic Bezier record of a polynomial Bezier curve of degree 3 or less.
CagdCurve *cubic_record(const Handle(Geom_BezierCurve) &bezier) {
    // Increase changes the curve in place and handles share their object, so a copy is raised and
    // the caller's arc stays as it was.
    Handle(Geom_BezierCurve) b = Handle(Geom_BezierCurve)::DownCast(bezier->Copy());
    // Raising the degree leaves the shape unchanged: a line becomes a cubic with four poles on it,
    // so every record has the same layout.
    if (b->Degree() < 3) b->Increase(3);
    CagdCurve *c = cagd_new_bspline_curve(4, 4, CAGD_POINT_E3);
    if (c == nullptr) return nullptr;
    c->geom_type = CAGD_BEZIER_CURVE;
    // The knots 0 0 0 0 1 1 1 1 make a cubic B-spline with four poles the same curve as the Bezier
    // arc.
    for (int i = 0; i < 8; ++i) c->knots[i] = i < 4 ? 0.0 : 1.0;
    for (int i = 0; i < 4; ++i) {
        gp_Pnt p = b->Pole(i + 1);
        c->coords[0][i] = p.X();
        c->coords[1][i] = p.Y();
        c->coords[2][i] = p.Z();
    }
    return c;
}

// The control polygon is never shorter than the curve, so its length is a cheap upper bound: once
// it is within the limit, the arc is too.
double polygon_length(const Handle(Geom_BezierCurve) &b) {
    double length = 0.0;
    for (int i = 2; i <= b->NbPoles(); ++i) length += b->Pole(i - 1).Distance(b->Pole(i));
    return length;
}

// Appends the cubic pieces of a polynomial Bezier curve of degree 3 or less, halving it while
// its control polygon is longer than the limit (when `halve` is set). False when memory is short.
bool append_polynomial(const Handle(Geom_BezierCurve) &b, bool halve, double size_limit, int depth, CurveList &out) {
    // A straight arc with evenly spaced poles and a polygon of 40, under a limit of 15, is halved
    // to 20 and again to 10, giving four pieces. At MAX_HALVINGS the piece is accepted whatever
    // its length, so a limit of 0 still ends.
    if (halve && depth < MAX_HALVINGS && polygon_length(b) > size_limit) {
        Handle(Geom_BezierCurve) left = Handle(Geom_BezierCurve)::DownCast(b->Copy());
        Handle(Geom_BezierCurve) right = Handle(Geom_BezierCurve)::DownCast(b->Copy());
        // Segment cuts in place, so each half needs its own copy. The halves run from 0 to 1
        // again, which lets the next level use the same bounds.
        left->Segment(0.0, 0.5);
        right->Segment(0.5, 1.0);
        // The left half goes first so that the list follows the curve's direction; a failure on
        // the left skips the right.
        return append_polynomial(left, halve, size_limit, depth + 1, out) &&
               append_polynomial(right, halve, size_limit, depth + 1, out);
    }
    CagdCurve *c = cubic_record(b);
    if (c == nullptr) return false;
    out.append(c);
    return true;
}

// Appends the cubic approximation of one Bezier piece that is rational or of a degree above 3.
bool append_approximated(const Handle(Geom_BezierCurve) &b, CurveList &out) {
    // Asks for C1 continuity with at most 100 spans of degree at most 3.
    GeomConvert_ApproxCurve approx(b, RATIONAL_PIECE_TOLERANCE, GeomAbs_C1, 100, 3);
    if (!approx.HasResult()) {
        fail("approximation cubique", "pas de resultat");
        return false;
    }
    Handle(Geom_BSplineCurve) cubic = approx.Curve();
    // The approximation is one B-spline, so it is cut into Bezier arcs before records can be made
    // of it.
    GeomConvert_BSplineCurveToBezierCurve split(cubic);
    TColGeom_Array1OfBezierCurve arcs(1, split.NbArcs());
    split.Arcs(arcs);
    for (int i = arcs.Lower(); i <= arcs.Upper(); ++i) {
        // cubic_record copies only poles and can only raise a degree, so a rational arc or one
        // above degree 3 must not reach it.
        if (arcs(i)->IsRational() || arcs(i)->Degree() > 3) {
            fail("approximation cubique", "morceau non cubique");
            return false;
        }
        // Halving is off here: size_limit does not apply to approximated pieces.
        if (!append_polynomial(arcs(i), false, 0.0, 0, out)) return false;
    }
    return true;
}

// Needs a surface that passed check_surface, since the sizes and arrays are used without further
// tests. The library may still throw on knots it does not accept, so callers keep this inside
// their try block.
Handle(Geom_BSplineSurface) make_surface(const CagdSurface *s) {
    std::vector<double> uv, vv;
    std::vector<int> um, vm;
    distinct_knots(s->u_knots, s->u_length + s->u_order, uv, um);
    distinct_knots(s->v_knots, s->v_length + s->v_order, vv, vm);
    TColgp_Array2OfPnt poles(1, s->u_length, 1, s->v_length);
    TColStd_Array2OfReal weights(1, s->u_length, 1, s->v_length);
    bool rational = false;
    for (int v = 0; v < s->v_length; ++v)
        for (int u = 0; u < s->u_length; ++u) {
            // The record stores u fastest: with u_length 4, the pole at u = 1, v = 2 is element 2
            // * 4 + 1 = 9. surface_from_library writes in the same order.
            long long e = static_cast<long long>(v) * s->u_length + u;
            poles.SetValue(u + 1, v + 1, gp_Pnt(s->coords[0][e], s->coords[1][e], s->coords[2][e]));
            weights.SetValue(u + 1, v + 1, s->weights[e]);
            // As for curves, equal weights give a polynomial surface of the same shape.
            if (s->weights[e] != s->weights[0]) rational = true;
        }
    TColStd_Array1OfReal uk(1, static_cast<int>(uv.size())), vk(1, static_cast<int>(vv.size()));
    TColStd_Array1OfInteger umu(1, static_cast<int>(um.size())), vmu(1, static_cast<int>(vm.size()));
    to_array(uv, uk);
    to_array(vv, vk);
    to_array(um, umu);
    to_array(vm, vmu);
    int ud = s->u_order - 1, vd = s->v_order - 1;
    if (rational) return new Geom_BSplineSurface(poles, weights, uk, vk, umu, vmu, ud, vd);
    return new Geom_BSplineSurface(poles, uk, vk, umu, vmu, ud, vd);
}

// Same contract as check_curve: null when usable, else the reason. The number of poles is
// multiplied in 64 bits, so two large lengths cannot overflow past the limit.
const char *check_surface(const CagdSurface *s) {
    if (s == nullptr) return "pas de surface";
    if (s->u_order < 2 || s->v_order < 2 || s->u_order - 1 > MAX_LIBRARY_DEGREE || s->v_order - 1 > MAX_LIBRARY_DEGREE ||
        s->u_length < s->u_order || s->v_length < s->v_order ||
        static_cast<long long>(s->u_length) * s->v_length > MAX_POINTS)
        return "ordre ou nombre de points incorrect";
    if (s->weights == nullptr || s->coords[0] == nullptr || s->coords[1] == nullptr || s->coords[2] == nullptr)
        return "tableaux absents";
    if (!valid_knots(s->u_knots, static_cast<long long>(s->u_length) + s->u_order) ||
        !valid_knots(s->v_knots, static_cast<long long>(s->v_length) + s->v_order))
        return "noeuds incorrects";
    long long n = static_cast<long long>(s->u_length) * s->v_length;
    for (long long i = 0; i < n; ++i)
        if (!(s->weights[i] > 0.0) || !std::isfinite(s->weights[i])) return "poids incorrect";
    for (int k = 0; k < 3; ++k)
        if (!finite_values(s->coords[k], n)) return "coordonnee incorrecte";
    return nullptr;
}

// Sizes and orders are taken from the library's surface, not from the input record, because
// trimming and approximation can change them. Returns null when the record cannot be allocated.
CagdSurface *surface_from_library(const Handle(Geom_BSplineSurface) &g, int point_type) {
    int nu = g->NbUPoles(), nv = g->NbVPoles(), uo = g->UDegree() + 1, vo = g->VDegree() + 1;
    CagdSurface *s = cagd_new_bspline_surface(nu, nv, uo, vo, point_type);
    if (s == nullptr) return nullptr;
    TColStd_Array1OfReal uf(1, nu + uo), vf(1, nv + vo);
    // The sequences repeat each knot by its multiplicity, giving the flat form of the records:
    // poles plus order values in each direction.
    g->UKnotSequence(uf);
    g->VKnotSequence(vf);
    for (int i = 0; i < nu + uo; ++i) s->u_knots[i] = uf.Value(i + 1);
    for (int i = 0; i < nv + vo; ++i) s->v_knots[i] = vf.Value(i + 1);
    for (int v = 0; v < nv; ++v)
        for (int u = 0; u < nu; ++u) {
            long long e = static_cast<long long>(v) * nu + u;
            gp_Pnt p = g->Pole(u + 1, v + 1);
            s->coords[0][e] = p.X();
            s->coords[1][e] = p.Y();
            s->coords[2][e] = p.Z();
            s->weights[e] = g->Weight(u + 1, v + 1);
        }
    return s;
}

// Returns a new record for the part of the curve between the two parameters, or null with the last
// error set. The input curve is not changed, and only this one record is handled, not those linked
// behind it.
CagdCurve *curve_region(const CagdCurve *curve, double t_min, double t_max) {
    cagd_clear_error();
    if (const char *why = check_curve(curve)) {
        fail("region de courbe", why);
        return nullptr;
    }
    // The domain runs from knot order - 1 to knot length. For order 4, 5 poles and knots 0 0 0 0 1
    // 2 2 2 2, those are knots 3 and 5, so 0 to 2.
    double lo = curve->knots[curve->order - 1], hi = curve->knots[curve->length];
    // Written as a negated comparison so that a NaN bound is refused too.
    if (!(t_min < t_max) || t_min < lo || t_max > hi) {
        fail("region de courbe", "bornes hors du domaine");
        return nullptr;
    }
    try {
        std::vector<Handle(Geom_BSplineCurve)> pieces;
        // The library takes no interior knot repeated order times, so a curve with breaks is cut
        // into pieces first and reassembled below. The last error is already set when this fails.
        if (!split_at_breaks(curve, pieces)) return nullptr;
        // The parts of the pieces inside the bounds, joined back at their breaks.
        std::vector<Handle(Geom_BSplineCurve)> parts;
        long long poles = 0;
        for (const Handle(Geom_BSplineCurve) &piece : pieces) {
            // Clips the wanted range to this piece; a piece that is outside it, or only touches it
            // at one end, contributes nothing.
            double a = std::fmax(t_min, piece->FirstParameter()), b = std::fmin(t_max, piece->LastParameter());
            if (!(a < b)) continue;
            Handle(Geom_BSplineCurve) part = Handle(Geom_BSplineCurve)::DownCast(piece->Copy());
            // Trims the copy in place. The result has full end multiplicities, which the joining
            // of knots below relies on.
            part->Segment(a, b);
            poles += part->NbPoles();
            parts.push_back(part);
        }
        if (parts.empty() || poles > MAX_POINTS) {
            fail("region de courbe", "domaine vide");
            return nullptr;
        }
        int order = curve->order;
        // The smart pointer frees the record if a library call below throws.
        CurvePtr c(cagd_new_bspline_curve(static_cast<int>(poles), order, curve->point_type));
        if (!c) return nullptr;
        // Both indices run on across the parts. With order 4 and parts of 4 and 5 poles, the first
        // writes 8 knots and the second 9 - 4 = 5, together 13, which is the 9 poles plus the
        // order.
        int pole = 0, knot = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const Handle(Geom_BSplineCurve) &part = parts[i];
            int n = part->NbPoles();
            TColStd_Array1OfReal flat(1, n + order);
            part->KnotSequence(flat);
            // Every part is clamped at both ends: a later part skips its first `order` knots,
            // which repeat the previous part's last ones.
            for (int k = i == 0 ? 0 : order; k < n + order; ++k) c->knots[knot++] = flat.Value(k + 1);
            for (int j = 1; j <= n; ++j, ++pole) {
                gp_Pnt p = part->Pole(j);
                c->coords[0][pole] = p.X();
                c->coords[1][pole] = p.Y();
                c->coords[2][pole] = p.Z();
                c->weights[pole] = part->Weight(j);
            }
        }
        return c.release();
    } catch (const Standard_Failure &e) {
        fail("region de courbe", e);
    } catch (const std::bad_alloc &) {
        fail("region de courbe", "memoire insuffisante");
    }
    return nullptr;
}

// Converts every curve linked through next into one list of cubic pieces, in the order of the
// curves and along each of them. A failure on one curve gives null for the whole call, with no
// partial list.
CagdCurve *curve_to_cubic_beziers(const CagdCurve *list, double size_limit) {
    // Clearing first is needed for the test further down, which reads an empty error as a failure
    // nobody has described yet.
    cagd_clear_error();
    CurveList out;
    try {
        for (const CagdCurve *curve = list; curve != nullptr; curve = curve->next) {
            if (const char *why = check_curve(curve)) {
                fail("morceaux de Bezier", why);
                return nullptr;
            }
            std::vector<Handle(Geom_BSplineCurve)> pieces;
            if (!split_at_breaks(curve, pieces)) return nullptr;
            // Curves of another point type keep their arcs whole, and size_limit has no effect on
            // them.
            bool halve = curve->point_type == CAGD_POINT_E3;
            for (const Handle(Geom_BSplineCurve) &piece : pieces) {
                GeomConvert_BSplineCurveToBezierCurve split(piece);
                TColGeom_Array1OfBezierCurve arcs(1, split.NbArcs());
                split.Arcs(arcs);
                for (int i = arcs.Lower(); i <= arcs.Upper(); ++i) {
                    const Handle(Geom_BezierCurve) &arc = arcs(i);
                    // Polynomial arcs up to degree 3 are converted exactly; the others go through
                    // the approximation.
                    bool ok = !arc->IsRational() && arc->Degree() <= 3
                                  ? append_polynomial(arc, halve, size_limit, 0, out)
                                  : append_approximated(arc, out);
                    if (!ok) {
                        // append_approximated records its own reason, which must not be
                        // overwritten; with none recorded, the failure is a record that could not
                        // be allocated.
                        if (*cagd_last_error() == '\0') fail("morceaux de Bezier", "memoire insuffisante");
                        return nullptr;
                    }
                }
            }
        }
    } catch (const Standard_Failure &e) {
        fail("morceaux de Bezier", e);
        return nullptr;
    } catch (const std::bad_alloc &) {
        fail("morceaux de Bezier", "memoire insuffisante");
        return nullptr;
    }
    // Reached with an empty list when the input is null; null is then returned, with an error to
    // explain it.
    if (!out.head) fail("morceaux de Bezier", "aucune courbe");
    return out.head.release();
}

// Cuts the surface to a parameter range in one direction and keeps the full domain in the other.
// Returns a new record, or null with the last error set.
CagdSurface *surface_region(const CagdSurface *surface, double t_min, double t_max, int direction) {
    cagd_clear_error();
    if (const char *why = check_surface(surface)) {
        fail("region de surface", why);
        return nullptr;
    }
    if (direction != CAGD_DIRECTION_U && direction != CAGD_DIRECTION_V) {
        fail("region de surface", "direction inconnue");
        return nullptr;
    }
    double u0 = surface->u_knots[surface->u_order - 1], u1 = surface->u_knots[surface->u_length];
    double v0 = surface->v_knots[surface->v_order - 1], v1 = surface->v_knots[surface->v_length];
    // References to the bounds of the chosen direction: writing lo and hi further down changes u0,
    // u1 or v0, v1 themselves.
    double &lo = direction == CAGD_DIRECTION_U ? u0 : v0, &hi = direction == CAGD_DIRECTION_U ? u1 : v1;
    // The domain must have some extent in both directions, as the cut is given all four bounds;
    // the negated forms refuse NaN as well.
    if (!(t_min < t_max) || t_min < lo || t_max > hi || !(u0 < u1) || !(v0 < v1)) {
        fail("region de surface", "bornes hors du domaine");
        return nullptr;
    }
    // For direction V, a domain of u 0 to 1 and v 0 to 2, and a range of 0.5 to 1.5, the cut
    // becomes Segment(0, 1, 0.5, 1.5).
    lo = t_min;
    hi = t_max;
    try {
        Handle(Geom_BSplineSurface) g = make_surface(surface);
        // Works in place on the surface just built, so the caller's record is untouched.
        g->Segment(u0, u1, v0, v1);
        return surface_from_library(g, surface->point_type);
    } catch (const Standard_Failure &e) {
        fail("region de surface", e);
    } catch (const std::bad_alloc &) {
        fail("region de surface", "memoire insuffisante");
    }
    return nullptr;
}

// An offset surface is in general no B-spline, so it is approximated by one within the tolerance.
// Returns a new record or null with the last error set.
CagdSurface *offset_surface(const CagdSurface *surface, double distance, double tolerance) {
    cagd_clear_error();
    if (const char *why = check_surface(surface)) {
        fail("surface decalee", why);
        return nullptr;
    }
    // Zero and negative distances are accepted, the sign choosing the side; the tolerance must be
    // above zero.
    if (!std::isfinite(distance) || !std::isfinite(tolerance) || !(tolerance > 0.0)) {
        fail("surface decalee", "distance ou tolerance incorrecte");
        return nullptr;
    }
    try {
        Handle(Geom_BSplineSurface) basis = make_surface(surface);
        // The library demands a C1 basis surface and throws otherwise, which comes back to the
        // caller as null with an error.
        Handle(Geom_OffsetSurface) offset = new Geom_OffsetSurface(basis, distance);
        // C1 in both directions, degree at most 8 in each, and at most 64 patches. The result may
        // thus have other orders and pole counts than the input.
        GeomConvert_ApproxSurface approx(offset, tolerance, GeomAbs_C1, GeomAbs_C1, 8, 8, 64, 1);
        if (!approx.HasResult()) {
            fail("surface decalee", "pas de resultat");
            return nullptr;
        }
        // The point type is fixed here, whereas surface_region passes on that of its input.
        return surface_from_library(approx.Surface(), CAGD_POINT_P3);
    } catch (const Standard_Failure &e) {
        fail("surface decalee", e);
    } catch (const std::bad_alloc &) {
        fail("surface decalee", "memoire insuffisante");
    }
    return nullptr;
}

// Initialised by position: the order must match the members of CagdOperations, or callers would
// reach the wrong operation.
const CagdOperations operations = {curve_region, curve_to_cubic_beziers, surface_region, offset_surface};

}  // namespace

// C linkage keeps the name unmangled so that dlsym finds it, and default visibility exports it
// even in a build that hides symbols. The table is static, so the pointer holds as long as the
// library is loaded.
extern "C" __attribute__((visibility("default"))) const CagdOperations *vant_cagd_operations() { return &operations; }
