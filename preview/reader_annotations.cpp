// The annotations of the picture: general notes, leaders with their arrowheads, witness
// lines, the linear, angular, radius, diameter and ordinate dimensions, general labels and
// symbols, and sectioned areas with their hatch lines.
#include <IGESDimen_AngularDimension.hxx>
#include <IGESDimen_DiameterDimension.hxx>
#include <IGESDimen_GeneralLabel.hxx>
#include <IGESDimen_GeneralNote.hxx>
#include <IGESDimen_GeneralSymbol.hxx>
#include <IGESDimen_LeaderArrow.hxx>
#include <IGESDimen_LinearDimension.hxx>
#include <IGESDimen_OrdinateDimension.hxx>
#include <IGESDimen_RadiusDimension.hxx>
#include <IGESDimen_SectionedArea.hxx>
#include <IGESDimen_WitnessLine.hxx>
#include <TCollection_HAsciiString.hxx>
#include <gp_Pnt.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <cmath>

#include "preview/reader.h"

namespace preview {

namespace {

// The signs the converter writes as letters of the IGES symbol fonts: the diameter sign ("n"
// in fonts 1001 and 1003), the multiplication sign ("x" in 1001) and the degree sign ("$" in
// 1002). Null for any other character, which is drawn as it is.
const char *symbol_sign(int font, unsigned char c) {
    if ((font == 1001 || font == 1003) && c == 'n') return "\u00d8";
    if (font == 1001 && c == 'x') return "\u00d7";
    if (font == 1002 && c == '$') return "\u00b0";
    return nullptr;
}

// The note's 8-bit text in font `font` as UTF-8 (bytes above 127 taken as Latin-1, the signs
// of the symbol fonts as themselves), control bytes dropped.
std::string utf8_of(const Handle(TCollection_HAsciiString) &text, int font) {
    std::string out;
    if (text.IsNull()) return out;
    const char *s = text->ToCString();
    for (int i = 0; i < text->Length(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7f) continue;
        if (const char *sign = symbol_sign(font, c)) {
            out += sign;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// Hatch lines per area at most: a spacing far below the area's size draws the boundary only.
constexpr double MAX_HATCH_LINES = 20000;

}  // namespace

void Reader::draw_note(const Handle(IGESDimen_GeneralNote) &note, const Place &outer) {
    if (!readable(note)) return;
    Place p = enter(note, outer);
    for (int i = 1; i <= note->NbStrings(); ++i) {
        std::string text = utf8_of(note->Text(i), note->IsFontEntity(i) ? 0 : note->FontCode(i));
        if (text.empty()) continue;
        gp_Pnt s = note->StartPoint(i);
        double w = note->BoxWidth(i), h = note->BoxHeight(i);
        double rot = note->RotationAngle(i), slant = note->SlantAngle(i);
        if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(rot) || !std::isfinite(slant)) continue;
        rot -= p.note_turn;
        if (h <= 0) continue;
        size_t chars = 0;
        for (unsigned char c : text) chars += (c & 0xc0) != 0x80;
        if (w <= 0) w = 0.6 * h * static_cast<double>(chars);
        double ux = std::cos(rot), uy = std::sin(rot);  // along the base line
        double vx = -uy, vy = ux;                        // up the characters
        // The slant leans the box: pi/2 is upright.
        double lean = std::fabs(std::sin(slant)) > 1e-6 ? std::cos(slant) / std::sin(slant) : 0.0;
        double ox = s.X(), oy = s.Y(), z = s.Z();
        double ax = w * ux, ay = w * uy;
        double bx = h * (vx + lean * ux), by = h * (vy + lean * uy);
        int mirror = note->MirrorFlag(i);
        if (mirror == 1) {  // about the axis perpendicular to the base line
            ox += ax;
            oy += ay;
            ax = -ax;
            ay = -ay;
        } else if (mirror == 2) {  // about the base line
            bx = -bx;
            by = -by;
        }
        if (note->RotateFlag(i) == 1 && chars > 1) {
            // Vertical text: the characters one below the other, the first at the top.
            double cell = 1.0 / static_cast<double>(chars);
            size_t k = 0;
            for (size_t j = 0; j < text.size();) {
                size_t len = 1;
                while (j + len < text.size() && (static_cast<unsigned char>(text[j + len]) & 0xc0) == 0x80) ++len;
                double f = 1.0 - cell * static_cast<double>(k + 1);
                Pt o = p.xf.apply(ox + f * bx, oy + f * by, z);
                add_text(text.substr(j, len), o, p.xf.direction(ax, ay), p.xf.direction(cell * bx, cell * by), p);
                j += len;
                ++k;
            }
            continue;
        }
        add_text(text, p.xf.apply(ox, oy, z), p.xf.direction(ax, ay), p.xf.direction(bx, by), p);
    }
}

void Reader::draw_leader(const Handle(IGESDimen_LeaderArrow) &leader, const Place &outer, const double *centre) {
    if (!readable(leader)) return;
    Place p = enter(leader, outer);
    const double z = leader->ZDepth();
    gp_Pnt2d head = leader->ArrowHead();
    std::vector<std::array<double, 2>> line{{head.X(), head.Y()}};
    for (int i = 1; i <= leader->NbSegments(); ++i) {
        gp_Pnt2d t = leader->SegmentTail(i);
        if (i == 1 && centre) {
            // An angular dimension's leader is an arc about the vertex from the head to its
            // first tail, the shorter way round.
            double r = std::hypot(head.X() - centre[0], head.Y() - centre[1]);
            double a0 = std::atan2(head.Y() - centre[1], head.X() - centre[0]);
            double a1 = std::atan2(t.Y() - centre[1], t.X() - centre[0]);
            double d = std::remainder(a1 - a0, 6.283185307179586);
            int n = arc_segments(r, d, p);
            for (int k = 1; k < n; ++k) {
                double a = a0 + d * k / n;
                line.push_back({centre[0] + r * std::cos(a), centre[1] + r * std::sin(a)});
            }
        }
        line.push_back({t.X(), t.Y()});
    }
    std::vector<Pt> sheet_line;
    for (const auto &q : line) sheet_line.push_back(p.xf.apply(q[0], q[1], z));
    add_path(sheet_line, p, 214);

    // The arrowhead, pointing from the leader's next point to its head.
    int form = leader->FormNumber();
    if (form == 4 || line.size() < 2) return;
    double dx = line[0][0] - line[1][0], dy = line[0][1] - line[1][1];
    double len = std::hypot(dx, dy);
    if (len < 1e-12) return;
    dx /= len;
    dy /= len;
    double along = leader->ArrowHeadWidth(), across = leader->ArrowHeadHeight();
    if (!(along > 0) || !std::isfinite(along)) along = across;
    if (!(across > 0) || !std::isfinite(across)) across = along / 3;
    if (!(along > 0) || !std::isfinite(along)) {
        along = 2.5 / scene.unit_mm / std::max(p.xf.sheet_scale(), 1e-9);
        across = along / 3;
    }
    const double hx = head.X(), hy = head.Y(), nx = -dy * across / 2, ny = dx * across / 2;
    auto at = [&](double x, double y) { return p.xf.apply(x, y, z); };
    const double bx = hx - dx * along, by = hy - dy * along;
    switch (form) {
        case 1:  // wedge
            add_path({at(bx + nx, by + ny), at(hx, hy), at(bx - nx, by - ny)}, p, 214);
            break;
        case 2: case 11:  // triangle, open triangle
            add_path({at(hx, hy), at(bx + nx, by + ny), at(bx - nx, by - ny)}, p, 214, true);
            break;
        case 5: case 6: case 12: {  // circles, dimension origin
            double r = form == 12 ? across / 2 : across / 2;
            std::vector<Pt> c;
            for (int k = 0; k < 24; ++k) {
                double a = 6.283185307179586 * k / 24;
                c.push_back(at(hx + r * std::cos(a), hy + r * std::sin(a)));
            }
            add_path(c, p, 214, true, form == 6);
            break;
        }
        case 7: case 8: {  // rectangles
            double ax = dx * along / 2, ay = dy * along / 2;
            add_path({at(hx + ax + nx, hy + ay + ny), at(hx - ax + nx, hy - ay + ny), at(hx - ax - nx, hy - ay - ny),
                      at(hx + ax - nx, hy + ay - ny)},
                     p, 214, true, form == 8);
            break;
        }
        case 9: case 10: {  // slash, integral sign
            double sx = (dx - dy) * along / 2, sy = (dy + dx) * along / 2;
            add_path({at(hx - sx, hy - sy), at(hx + sx, hy + sy)}, p, 214);
            break;
        }
        default:  // filled triangle (form 3 and anything unknown)
            add_path({at(hx, hy), at(bx + nx, by + ny), at(bx - nx, by - ny)}, p, 214, true, true);
            break;
    }
}

void Reader::draw_witness(const Handle(IGESDimen_WitnessLine) &w, const Place &outer) {
    if (!readable(w)) return;
    Place p = enter(w, outer);
    // The first segment is the gap next to the object; then visible and hidden alternate.
    for (int i = 2; i + 1 <= w->NbPoints(); i += 2) {
        gp_Pnt a = w->Point(i), b = w->Point(i + 1);
        add_path({p.xf.apply(a.X(), a.Y(), a.Z()), p.xf.apply(b.X(), b.Y(), b.Z())}, p, 106);
    }
}

bool Reader::draw_annotation(const Handle(IGESData_IGESEntity) &e, const Place &outer) {
    if (Handle(IGESDimen_GeneralNote) n = Handle(IGESDimen_GeneralNote)::DownCast(e); !n.IsNull()) {
        draw_note(n, outer);
        return true;
    }
    if (Handle(IGESDimen_LeaderArrow) l = Handle(IGESDimen_LeaderArrow)::DownCast(e); !l.IsNull()) {
        draw_leader(l, outer);
        return true;
    }
    if (Handle(IGESDimen_LinearDimension) d = Handle(IGESDimen_LinearDimension)::DownCast(e); !d.IsNull()) {
        Place p = enter(e, outer);
        draw_note(d->Note(), p);
        draw_leader(d->FirstLeader(), p);
        draw_leader(d->SecondLeader(), p);
        if (d->HasFirstWitness()) draw_witness(d->FirstWitness(), p);
        if (d->HasSecondWitness()) draw_witness(d->SecondWitness(), p);
        return true;
    }
    if (Handle(IGESDimen_AngularDimension) d = Handle(IGESDimen_AngularDimension)::DownCast(e); !d.IsNull()) {
        Place p = enter(e, outer);
        gp_Pnt2d v = d->Vertex();
        const double c[2] = {v.X(), v.Y()};
        draw_note(d->Note(), p);
        draw_leader(d->FirstLeader(), p, c);
        draw_leader(d->SecondLeader(), p, c);
        if (d->HasFirstWitnessLine()) draw_witness(d->FirstWitnessLine(), p);
        if (d->HasSecondWitnessLine()) draw_witness(d->SecondWitnessLine(), p);
        return true;
    }
    if (Handle(IGESDimen_RadiusDimension) d = Handle(IGESDimen_RadiusDimension)::DownCast(e); !d.IsNull()) {
        Place p = enter(e, outer);
        draw_note(d->Note(), p);
        draw_leader(d->Leader(), p);
        if (d->HasLeader2()) draw_leader(d->Leader2(), p);
        return true;
    }
    if (Handle(IGESDimen_DiameterDimension) d = Handle(IGESDimen_DiameterDimension)::DownCast(e); !d.IsNull()) {
        Place p = enter(e, outer);
        draw_note(d->Note(), p);
        draw_leader(d->FirstLeader(), p);
        if (d->HasSecondLeader()) draw_leader(d->SecondLeader(), p);
        return true;
    }
    if (Handle(IGESDimen_OrdinateDimension) d = Handle(IGESDimen_OrdinateDimension)::DownCast(e); !d.IsNull()) {
        Place p = enter(e, outer);
        draw_note(d->Note(), p);
        if (!d->WitnessLine().IsNull()) draw_witness(d->WitnessLine(), p);
        if (!d->Leader().IsNull()) draw_leader(d->Leader(), p);
        return true;
    }
    if (Handle(IGESDimen_GeneralLabel) d = Handle(IGESDimen_GeneralLabel)::DownCast(e); !d.IsNull()) {
        Place p = enter(e, outer);
        draw_note(d->Note(), p);
        for (int i = 1; i <= d->NbLeaders(); ++i) draw_leader(d->Leader(i), p);
        return true;
    }
    if (Handle(IGESDimen_GeneralSymbol) d = Handle(IGESDimen_GeneralSymbol)::DownCast(e); !d.IsNull()) {
        Place p = enter(e, outer);
        if (d->HasNote()) draw_note(d->Note(), p);
        for (int i = 1; i <= d->NbGeomEntities(); ++i) draw(d->GeomEntity(i), p);
        for (int i = 1; i <= d->NbLeaders(); ++i) draw_leader(d->LeaderArrow(i), p);
        return true;
    }
    if (Handle(IGESDimen_SectionedArea) a = Handle(IGESDimen_SectionedArea)::DownCast(e); !a.IsNull()) {
        Place p = enter(e, outer);
        // The boundaries, in the area's definition space, drawn and kept for the hatching.
        std::vector<std::vector<std::array<double, 3>>> rings;
        auto boundary = [&](const Handle(IGESData_IGESEntity) &curve) {
            std::vector<std::array<double, 3>> pts;
            curve_scale = p.xf.sheet_scale();
            if (!readable(curve)) return;
            if (!curve_points(curve, &pts, p.depth + 1) || pts.size() < 2) {
                if (!curve.IsNull()) not_drawn(curve, "a sectioned area's boundary that cannot be drawn");
                return;
            }
            Place cp = enter(curve, p);
            cp.xf = p.xf;
            std::vector<Pt> sheet_pts;
            for (const auto &q : pts) sheet_pts.push_back(p.xf.apply(q[0], q[1], q[2]));
            add_path(sheet_pts, cp, curve->TypeNumber());
            rings.push_back(std::move(pts));
        };
        boundary(a->ExteriorCurve());
        for (int i = 1; i <= a->NbIslands(); ++i) boundary(a->IslandCurve(i));

        const double spacing = a->Distance(), angle = a->Angle();
        if (rings.empty() || !(spacing > 0) || !std::isfinite(spacing) || !std::isfinite(angle)) return true;
        gp_Pnt pass = a->PassingPoint();
        const double ux = std::cos(angle), uy = std::sin(angle), nx = -uy, ny = ux;
        // Each hatch line k is { q : (q - pass) . n = k spacing }; every boundary edge adds
        // its crossings to the lines it spans (even-odd over the exterior and the islands).
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (const auto &r : rings)
            for (const auto &q : r) {
                double t = ((q[0] - pass.X()) * nx + (q[1] - pass.Y()) * ny) / spacing;
                lo = std::min(lo, t);
                hi = std::max(hi, t);
            }
        if (hi - lo > MAX_HATCH_LINES) {
            not_drawn(e, "hatch spacing too fine for the area's size: boundary drawn without hatching");
            return true;
        }
        std::vector<std::pair<long, double>> crossings;  // (line k, position along u)
        bool full = false;
        for (auto r : rings) {
            if (full) break;
            if (r.front() != r.back()) r.push_back(r.front());
            for (size_t i = 0; i + 1 < r.size(); ++i) {
                const auto &a0 = r[i], &a1 = r[i + 1];
                double t0 = ((a0[0] - pass.X()) * nx + (a0[1] - pass.Y()) * ny) / spacing;
                double t1 = ((a1[0] - pass.X()) * nx + (a1[1] - pass.Y()) * ny) / spacing;
                if (t0 == t1) continue;
                double tmin = std::min(t0, t1), tmax = std::max(t0, t1);
                // Lines with tmin < k <= tmax: a vertex on a line counts once.
                for (long k = static_cast<long>(std::floor(tmin)) + 1; k <= static_cast<long>(std::floor(tmax)); ++k) {
                    if (static_cast<long>(crossings.size()) >= points_left()) {
                        full = true;  // add_path reports it below
                        break;
                    }
                    double f = (k - t0) / (t1 - t0);
                    double x = a0[0] + (a1[0] - a0[0]) * f, y = a0[1] + (a1[1] - a0[1]) * f;
                    crossings.push_back({k, (x - pass.X()) * ux + (y - pass.Y()) * uy});
                }
            }
        }
        std::sort(crossings.begin(), crossings.end());
        const double z = pass.Z();
        for (size_t i = 0; i + 1 < crossings.size();) {
            if (crossings[i].first != crossings[i + 1].first) {
                ++i;  // an odd crossing left by a boundary that does not close
                continue;
            }
            long k = crossings[i].first;
            double s0 = crossings[i].second, s1 = crossings[i + 1].second;
            double bx = pass.X() + k * spacing * nx, by = pass.Y() + k * spacing * ny;
            add_path({p.xf.apply(bx + s0 * ux, by + s0 * uy, z), p.xf.apply(bx + s1 * ux, by + s1 * uy, z)}, p, 230);
            i += 2;
        }
        return true;
    }
    return false;
}

}  // namespace preview
