// The curves of the picture: points, lines, circular and conic arcs, copious data and
// linear paths, composite curves, parametric splines, rational B-splines (evaluated by
// Open CASCADE), offset curves and curves on a surface, turned into polylines.
#include <Geom_BSplineCurve.hxx>
#include <IGESData_IGESEntity.hxx>
#include <IGESDimen_CenterLine.hxx>
#include <IGESDimen_Section.hxx>
#include <IGESDimen_WitnessLine.hxx>
#include <IGESGeom_BSplineCurve.hxx>
#include <IGESGeom_CircularArc.hxx>
#include <IGESGeom_CompositeCurve.hxx>
#include <IGESGeom_ConicArc.hxx>
#include <IGESGeom_CopiousData.hxx>
#include <IGESGeom_CurveOnSurface.hxx>
#include <IGESGeom_Line.hxx>
#include <IGESGeom_OffsetCurve.hxx>
#include <IGESGeom_Point.hxx>
#include <IGESGeom_SplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Vec.hxx>

#include <cmath>

#include "preview/reader.h"

namespace preview {

namespace {

using P3 = std::array<double, 3>;
const double TWO_PI = 6.283185307179586;

// Points of an arc of the ellipse (centre, axis a along `u`, axis b along `v`) from angle
// t0 counterclockwise to t1.
void ellipse_points(double cx, double cy, double z, double a, double b, double ux, double uy, double t0,
                    double t1, int n, std::vector<P3> *out) {
    for (int i = 0; i <= n; ++i) {
        double t = t0 + (t1 - t0) * i / n;
        double x = a * std::cos(t), y = b * std::sin(t);
        out->push_back({cx + x * ux - y * uy, cy + x * uy + y * ux, z});
    }
}

// The counterclockwise sweep from angle t0 to t1, in (0, 2 pi]; a closed arc sweeps 2 pi.
double sweep(double t0, double t1) {
    double s = std::fmod(t1 - t0, TWO_PI);
    if (s <= 1e-12) s += TWO_PI;
    return s;
}

// The polyline of a B-spline curve evaluated by Open CASCADE.
bool bspline_points(const Handle(IGESGeom_BSplineCurve) &c, std::vector<P3> *out) {
    int upper = c->UpperIndex(), degree = c->Degree();
    int poles = c->NbPoles(), knots = c->NbKnots();
    if (degree < 1 || poles < 2 || poles != upper + 1 || knots != poles + degree + 1 || degree > 25) return false;
    TColgp_Array1OfPnt P(1, poles);
    TColStd_Array1OfReal W(1, poles);
    for (int i = 0; i < poles; ++i) {
        P.SetValue(i + 1, c->Pole(i));
        double w = c->Weight(i);
        W.SetValue(i + 1, w > 0 && std::isfinite(w) ? w : 1.0);
    }
    // The flat knot vector as distinct knots and multiplicities.
    std::vector<double> k;
    std::vector<int> m;
    for (int i = -degree; i <= upper + 1; ++i) {
        double v = c->Knot(i);
        if (!k.empty() && std::fabs(v - k.back()) <= 1e-12 * std::max(1.0, std::fabs(v))) {
            ++m.back();
        } else {
            if (!k.empty() && v < k.back()) return false;
            k.push_back(v);
            m.push_back(1);
        }
    }
    if (k.size() < 2) return false;
    TColStd_Array1OfReal K(1, static_cast<int>(k.size()));
    TColStd_Array1OfInteger M(1, static_cast<int>(k.size()));
    for (size_t i = 0; i < k.size(); ++i) {
        K.SetValue(static_cast<int>(i) + 1, k[i]);
        M.SetValue(static_cast<int>(i) + 1, std::min(m[i], degree + 1));
    }
    Handle(Geom_BSplineCurve) g = new Geom_BSplineCurve(P, W, K, M, degree);
    double u0 = std::max(c->UMin(), g->FirstParameter()), u1 = std::min(c->UMax(), g->LastParameter());
    if (!(u1 > u0)) {
        u0 = g->FirstParameter();
        u1 = g->LastParameter();
    }
    int n = std::min(4096, std::max(32, poles * 12));
    for (int i = 0; i <= n; ++i) {
        gp_Pnt p = g->Value(u0 + (u1 - u0) * i / n);
        out->push_back({p.X(), p.Y(), p.Z()});
    }
    return true;
}

}  // namespace

bool Reader::curve_points(const Handle(IGESData_IGESEntity) &e, std::vector<P3> *out, int depth) {
    if (e.IsNull() || depth > MAX_DEPTH || !readable(e)) return false;
    std::vector<P3> local;
    Place scale_place;  // for the number of arc segments: the curve's scale on the sheet
    scale_place.xf = Xf::scaling(curve_scale * xf_of_location(e).sheet_scale());
    bool known = true;
    if (Handle(IGESGeom_Line) l = Handle(IGESGeom_Line)::DownCast(e); !l.IsNull()) {
        gp_Pnt a = l->StartPoint(), b = l->EndPoint();
        local = {{a.X(), a.Y(), a.Z()}, {b.X(), b.Y(), b.Z()}};
    } else if (Handle(IGESGeom_CircularArc) c = Handle(IGESGeom_CircularArc)::DownCast(e); !c.IsNull()) {
        gp_Pnt2d o = c->Center(), s = c->StartPoint(), t = c->EndPoint();
        double r = o.Distance(s);
        double a0 = std::atan2(s.Y() - o.Y(), s.X() - o.X()), a1 = std::atan2(t.Y() - o.Y(), t.X() - o.X());
        double sw = sweep(a0, a1);
        ellipse_points(o.X(), o.Y(), c->ZPlane(), r, r, 1, 0, a0, a0 + sw, arc_segments(r, sw, scale_place), &local);
    } else if (Handle(IGESGeom_ConicArc) c = Handle(IGESGeom_ConicArc)::DownCast(e); !c.IsNull()) {
        gp_Pnt centre;
        gp_Dir axis;
        double rmin = 0, rmax = 0;
        c->Definition(centre, axis, rmin, rmax);
        gp_Pnt2d s = c->StartPoint(), t = c->EndPoint();
        double cx = centre.X(), cy = centre.Y(), ux = axis.X(), uy = axis.Y();
        // Start and end in the conic's own frame.
        auto own = [&](const gp_Pnt2d &p, double *x, double *y) {
            double dx = p.X() - cx, dy = p.Y() - cy;
            *x = dx * ux + dy * uy;
            *y = -dx * uy + dy * ux;
        };
        double sx, sy, tx, ty;
        own(s, &sx, &sy);
        own(t, &tx, &ty);
        int form = c->ComputedFormNumber();
        if (form == 1 && rmax > 0 && rmin > 0) {
            double a0 = std::atan2(sy / rmin, sx / rmax), a1 = std::atan2(ty / rmin, tx / rmax);
            double sw = sweep(a0, a1);
            ellipse_points(cx, cy, c->ZPlane(), rmax, rmin, ux, uy, a0, a0 + sw, arc_segments(rmax, sw, scale_place),
                           &local);
        } else if (form == 2 && rmax > 0 && rmin > 0) {
            // x = a cosh u, y = b sinh u on the branch of the start point.
            double sign = sx < 0 ? -1.0 : 1.0, u0 = std::asinh(sy / rmin), u1 = std::asinh(ty / rmin);
            for (int i = 0; i <= 64; ++i) {
                double u = u0 + (u1 - u0) * i / 64, x = sign * rmax * std::cosh(u), y = rmin * std::sinh(u);
                local.push_back({cx + x * ux - y * uy, cy + x * uy + y * ux, c->ZPlane()});
            }
        } else if (form == 3) {
            // y^2 = 4 f x in the own frame (f = rmin), from the start ordinate to the end one.
            double f = rmin != 0 ? rmin : rmax;
            if (std::fabs(f) < 1e-12) return false;
            for (int i = 0; i <= 64; ++i) {
                double y = sy + (ty - sy) * i / 64, x = y * y / (4 * f);
                local.push_back({cx + x * ux - y * uy, cy + x * uy + y * ux, c->ZPlane()});
            }
        } else {
            return false;
        }
    } else if (Handle(IGESGeom_CopiousData) c = Handle(IGESGeom_CopiousData)::DownCast(e); !c.IsNull()) {
        for (int i = 1; i <= c->NbPoints(); ++i) {
            gp_Pnt p = c->Point(i);
            local.push_back({p.X(), p.Y(), p.Z()});
        }
        if (c->IsClosedPath2D() && !local.empty()) local.push_back(local.front());
    } else if (Handle(IGESGeom_CompositeCurve) c = Handle(IGESGeom_CompositeCurve)::DownCast(e); !c.IsNull()) {
        for (int i = 1; i <= c->NbCurves(); ++i) {
            std::vector<P3> part;
            if (!curve_points(c->Curve(i), &part, depth + 1)) {
                if (!c->Curve(i).IsNull()) not_drawn(c->Curve(i), "not a curve a composite curve can hold");
                continue;
            }
            local.insert(local.end(), part.begin(), part.end());
        }
    } else if (Handle(IGESGeom_SplineCurve) c = Handle(IGESGeom_SplineCurve)::DownCast(e); !c.IsNull()) {
        int n = c->NbSegments();
        if (n < 1 || n > 1000000) return false;
        for (int i = 1; i <= n; ++i) {
            double ax, bx, cx, dx, ay, by, cy, dy, az = 0, bz = 0, cz = 0, dz = 0;
            c->XCoordPolynomial(i, ax, bx, cx, dx);
            c->YCoordPolynomial(i, ay, by, cy, dy);
            if (c->NbDimensions() == 3) c->ZCoordPolynomial(i, az, bz, cz, dz);
            double len = c->BreakPoint(i + 1) - c->BreakPoint(i);
            int steps = 16;
            for (int k = (i == 1 ? 0 : 1); k <= steps; ++k) {
                double s = len * k / steps;
                local.push_back({ax + s * (bx + s * (cx + s * dx)), ay + s * (by + s * (cy + s * dy)),
                                 az + s * (bz + s * (cz + s * dz))});
            }
        }
    } else if (Handle(IGESGeom_BSplineCurve) c = Handle(IGESGeom_BSplineCurve)::DownCast(e); !c.IsNull()) {
        if (!bspline_points(c, &local)) return false;
    } else if (Handle(IGESGeom_OffsetCurve) c = Handle(IGESGeom_OffsetCurve)::DownCast(e); !c.IsNull()) {
        // Offset point = base point + d (T x N), with the first distance.
        std::vector<P3> base;
        if (!curve_points(c->BaseCurve(), &base, depth + 1) || base.size() < 2) return false;
        gp_Vec nv = c->NormalVector();
        double d = c->FirstOffsetDistance();
        for (size_t i = 0; i < base.size(); ++i) {
            const P3 &a = base[i > 0 ? i - 1 : 0], &b = base[i + 1 < base.size() ? i + 1 : i];
            double tx = b[0] - a[0], ty = b[1] - a[1], tz = b[2] - a[2];
            double len = std::sqrt(tx * tx + ty * ty + tz * tz);
            if (len < 1e-15) continue;
            tx /= len, ty /= len, tz /= len;
            double ox = ty * nv.Z() - tz * nv.Y(), oy = tz * nv.X() - tx * nv.Z(), oz = tx * nv.Y() - ty * nv.X();
            local.push_back({base[i][0] + d * ox, base[i][1] + d * oy, base[i][2] + d * oz});
        }
    } else if (Handle(IGESGeom_CurveOnSurface) c = Handle(IGESGeom_CurveOnSurface)::DownCast(e); !c.IsNull()) {
        // Only its model-space curve can be drawn without the surface.
        if (c->Curve3D().IsNull() || !curve_points(c->Curve3D(), &local, depth + 1)) return false;
    } else {
        known = false;
    }
    if (!known) return false;
    Xf own = xf_of_location(e);
    for (const P3 &p : local) {
        Pt q = own.apply(p[0], p[1], p[2]);
        double z = own.m[2][0] * p[0] + own.m[2][1] * p[1] + own.m[2][2] * p[2] + own.m[2][3];
        out->push_back({q.x, q.y, z});
    }
    return true;
}

bool Reader::draw_curve(const Handle(IGESData_IGESEntity) &e, const Place &outer) {
    const int type = e->TypeNumber();
    Place place = outer;
    place.style = enter(e, outer).style;
    // Lines of the dimension families: pairs of points, or a witness line whose first
    // segment is the gap.
    if (Handle(IGESDimen_WitnessLine) w = Handle(IGESDimen_WitnessLine)::DownCast(e); !w.IsNull()) {
        draw_witness(w, outer);
        return true;
    }
    auto pairs = [&](int n, auto point) {
        Place p = enter(e, outer);
        for (int i = 1; i + 1 <= n; i += 2) {
            gp_Pnt a = point(i), b = point(i + 1);
            add_path({p.xf.apply(a.X(), a.Y(), a.Z()), p.xf.apply(b.X(), b.Y(), b.Z())}, p, type);
        }
    };
    if (Handle(IGESDimen_CenterLine) c = Handle(IGESDimen_CenterLine)::DownCast(e); !c.IsNull()) {
        pairs(c->NbPoints(), [&](int i) { return c->Point(i); });
        return true;
    }
    if (Handle(IGESDimen_Section) c = Handle(IGESDimen_Section)::DownCast(e); !c.IsNull()) {
        pairs(c->NbPoints(), [&](int i) { return c->Point(i); });
        return true;
    }
    if (Handle(IGESGeom_Point) pt = Handle(IGESGeom_Point)::DownCast(e); !pt.IsNull()) {
        Place p = enter(e, outer);
        gp_Pnt v = pt->Value();
        Pt c = p.xf.apply(v.X(), v.Y(), v.Z());
        // A small cross of 1 mm on the sheet, whatever the view's scale.
        double h = 0.5 / scene.unit_mm;
        add_path({{c.x - h, c.y}, {c.x + h, c.y}}, p, type);
        add_path({{c.x, c.y - h}, {c.x, c.y + h}}, p, type);
        return true;
    }
    if (Handle(IGESGeom_CopiousData) c = Handle(IGESGeom_CopiousData)::DownCast(e); !c.IsNull() && !c->IsPolyline() &&
                                                                                  !c->IsClosedPath2D()) {
        // A point set: each point a dot.
        Place p = enter(e, outer);
        double h = 0.3 / scene.unit_mm;
        for (int i = 1; i <= c->NbPoints(); ++i) {
            gp_Pnt v = c->Point(i);
            Pt q = p.xf.apply(v.X(), v.Y(), v.Z());
            add_path({{q.x - h, q.y}, {q.x + h, q.y}}, p, type);
        }
        return true;
    }
    switch (type) {
        case 100: case 102: case 104: case 106: case 110: case 112: case 126: case 130: case 142: break;
        default: return false;
    }
    std::vector<std::array<double, 3>> pts;
    curve_scale = outer.xf.sheet_scale();
    if (!curve_points(e, &pts, outer.depth)) {
        if (type == 142) not_drawn(e, "a curve on a surface without its model-space curve");
        else not_drawn(e, "its data cannot be drawn");
        return true;  // reported here: not a second time by the caller
    }
    std::vector<Pt> sheet_points;
    sheet_points.reserve(pts.size());
    for (const auto &p : pts) sheet_points.push_back(outer.xf.apply(p[0], p[1], p[2]));
    add_path(std::move(sheet_points), place, type);
    return true;
}

}  // namespace preview
