// Reading an IGES file for its picture: the drawings and their views, the entities that
// stand on their own, groups, subfigures and the styles of the directory entries.
#include "preview/reader.h"

#include <IGESBasic_Group.hxx>
#include <IGESDimen_AngularDimension.hxx>
#include <IGESDimen_DiameterDimension.hxx>
#include <IGESDimen_GeneralNote.hxx>
#include <IGESDimen_LeaderArrow.hxx>
#include <IGESDimen_WitnessLine.hxx>
#include <IGESDimen_GeneralLabel.hxx>
#include <IGESDimen_GeneralSymbol.hxx>
#include <IGESDimen_LinearDimension.hxx>
#include <IGESDimen_OrdinateDimension.hxx>
#include <IGESDimen_RadiusDimension.hxx>
#include <IGESDimen_SectionedArea.hxx>
#include <IGESGeom_CompositeCurve.hxx>
#include <IGESGeom_CurveOnSurface.hxx>
#include <IGESGeom_OffsetCurve.hxx>
#include <IGESBasic_SingularSubfigure.hxx>
#include <IGESBasic_SubfigureDef.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESData_ColorEntity.hxx>
#include <IGESData_GlobalSection.hxx>
#include <IGESData_LineFontEntity.hxx>
#include <IGESData_ViewKindEntity.hxx>
#include <IGESDraw_Drawing.hxx>
#include <IGESDraw_LabelDisplay.hxx>
#include <IGESDraw_Planar.hxx>
#include <IGESDraw_View.hxx>
#include <IGESDraw_ViewsVisible.hxx>
#include <IGESDraw_ViewsVisibleWithAttr.hxx>
#include <IGESGeom_Plane.hxx>
#include <IGESGeom_TransformationMatrix.hxx>
#include <IGESGraph_Color.hxx>
#include <IGESGraph_LineFontDefPattern.hxx>
#include <Interface_EntityIterator.hxx>
#include <IGESFile_Read.hxx>
#include <IGESSelect_WorkLibrary.hxx>
#include <Interface_GeneralLib.hxx>
#include <Interface_GeneralModule.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Standard_Failure.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <unordered_set>

namespace preview {

// ---- maps ----

Xf Xf::operator*(const Xf &in) const {
    // The product applies the right-hand map first: (a * b) moves a point by b and then by a.
    // Swapping the operands therefore changes where things land.
    Xf r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            // The fourth row, 0 0 0 1, is not stored. Its single 1 only matters in the last
            // column, where it adds this map's own shift to the shift carried through from the
            // other one.
            double v = j == 3 ? m[i][3] : 0.0;
            for (int k = 0; k < 3; ++k) v += m[i][k] * in.m[k][j];
            r.m[i][j] = v;
        }
    return r;
}

// Only the shift column is written, so this and scaling() both rely on a default Xf being the
// identity.
Xf Xf::translation(double x, double y, double z) {
    Xf r;
    r.m[0][3] = x;
    r.m[1][3] = y;
    r.m[2][3] = z;
    return r;
}

Xf Xf::scaling(double s) {
    Xf r;
    for (int i = 0; i < 3; ++i) r.m[i][i] = s;
    return r;
}

// Measures how long the model's x and y unit vectors become on the sheet, with the z row left out.
// The larger one is returned so that a view that squeezes one axis still gets arcs fine enough for
// the other.
double Xf::sheet_scale() const {
    double a = std::hypot(m[0][0], m[1][0]), b = std::hypot(m[0][1], m[1][1]);
    return std::max(a, b);
}

Xf xf_of_gtrsf(const gp_GTrsf &t) {
    Xf r;
    // gp_GTrsf counts rows and columns from 1 and keeps the shift in column 4, hence the + 1 on
    // both indices.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = t.Value(i + 1, j + 1);
    return r;
}

Xf xf_of_location(const Handle(IGESData_IGESEntity) &entity) {
    if (entity.IsNull() || !entity->HasTransf()) return Xf{};
    return xf_of_gtrsf(entity->CompoundLocation());
}

void Sheet::include(double x, double y, int clip) {
    // A single NaN or infinity here would spoil the extents, and with them the layout of the whole
    // picture, so such points are ignored.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // A point outside its view's clip counts at the clip's border instead of being dropped: with a
    // clip from 0 to 100, an x of 130 widens the sheet to 100 only. A side without a bound is
    // infinite and leaves the value alone. Clip index -1 means no clip.
    if (clip >= 0 && clip < static_cast<int>(clips.size())) {
        const Clip &c = clips[static_cast<size_t>(clip)];
        x = std::min(std::max(x, c.x0), c.x1);
        y = std::min(std::max(y, c.y0), c.y1);
    }
    if (!has_extent) {
        x0 = x1 = x;
        y0 = y1 = y;
        has_extent = true;
        return;
    }
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
}

// Returns dash and gap lengths in turn, in sheet units. A number outside both ranges below gives
// an empty list, which draws as a solid line.
std::vector<double> dash_lengths(const Scene &scene, int dash, double unit_mm) {
    // Patterns of the four standard fonts, in millimetres on the sheet.
    static const std::vector<double> standard[] = {
        {3.0, 1.5},                      // dashed
        {6.0, 1.5, 1.0, 1.5, 1.0, 1.5},  // phantom
        {8.0, 1.5, 1.5, 1.5},            // centreline
        {0.4, 1.0},                      // dotted
    };
    std::vector<double> out;
    if (dash >= DASH_DASHED && dash <= DASH_DOTTED) {
        // The table is in millimetres, so it is divided by the unit: in a file drawn in inches
        // (25.4), a 3 mm dash becomes about 0.118 sheet units. The file's own patterns below are
        // returned as they were stored.
        for (double v : standard[dash - DASH_DASHED]) out.push_back(v / unit_mm);
    } else if (dash >= 6 && static_cast<size_t>(dash - 6) < scene.patterns.size()) {
        out = scene.patterns[static_cast<size_t>(dash - 6)];
    }
    return out;
}

// ---- reader ----

Reader::Reader(const Handle(IGESData_IGESModel) &model, const Interface_GeneralLib &lib, long max_points,
               bool skip_copies, Scene &s)
    : scene(s), model_(model), lib_(lib), points_left_(max_points), skip_copies_(skip_copies) {
    const IGESData_GlobalSection &g = model->GlobalSection();
    max_weight_ = g.MaxLineWeight();
    weight_grad_ = g.LineWeightGrad();
    double unit = g.UnitValue();
    // Other code divides by this unit, so zero, negative, NaN or infinite values become 1, and the
    // file is then taken as millimetres.
    scene.unit_mm = unit > 1e-9 && std::isfinite(unit) ? unit : 1.0;
    // A quarter of a millimetre on the sheet, so the unit has to be settled first.
    default_width = 0.25 / scene.unit_mm;
    // Nested subfigures multiply; a picture never visits more than this many entities.
    budget_ = 64L * model->NbEntities() + 1000000L;
}

// Makes the place for whatever lies inside e: its own matrix acts before the outer map, its style
// overrides the inherited one, and the depth grows by one so that draw() can stop endless nesting.
// Clip and note turn pass through unchanged.
Place Reader::enter(const Handle(IGESData_IGESEntity) &e, const Place &place) {
    Place p = place;
    p.xf = place.xf * xf_of_location(e);
    p.style = style_of(e, place.style);
    p.depth = place.depth + 1;
    return p;
}

// Starts from the holder's style and replaces only what the directory entry states, so an entity
// without a colour, font or weight of its own looks like the group or subfigure around it.
Style Reader::style_of(const Handle(IGESData_IGESEntity) &e, const Style &inherited) {
    Style s = inherited;
    // The eight colour numbers; white is drawn black on the white sheet.
    static const uint32_t numbers[] = {0x000000, 0x000000, 0xff0000, 0x00a000, 0x0000ff,
                                       0xc8a000, 0xff00ff, 0x00b0b0, 0x000000};
    IGESData_DefType colour = e->DefColor();
    if (colour == IGESData_DefValue) {
        int n = e->RankColor();
        // Slot 0 of the table only fills the place before number 1. A number outside 1 to 8 keeps
        // the inherited colour.
        if (n >= 1 && n <= 8) s.rgb = numbers[n];
    } else if (colour == IGESData_DefReference) {
        Handle(IGESGraph_Color) c = Handle(IGESGraph_Color)::DownCast(e->Color());
        if (!c.IsNull()) {
            double r = 0, g = 0, b = 0;
            c->RGBIntensity(r, g, b);
            auto byte = [](double percent) {
                // NaN would pass through the clamping below and has no defined rounding to an
                // integer, so it counts as zero. Ordinary values are percentages: 50 becomes 127.5
                // and rounds to 128.
                if (!std::isfinite(percent)) return 0u;
                return static_cast<uint32_t>(std::lround(std::min(std::max(percent, 0.0), 100.0) * 255.0 / 100.0));
            };
            s.rgb = byte(r) << 16 | byte(g) << 8 | byte(b);
            // Pure white would vanish on the white sheet, so it turns black just as colour number
            // 8 does.
            if (s.rgb == 0xffffff) s.rgb = 0;
        }
    }
    IGESData_DefType font = e->DefLineFont();
    if (font == IGESData_DefValue) {
        int n = e->RankLineFont();
        if (n >= 1 && n <= 5) s.dash = n;
    } else if (font == IGESData_DefReference) {
        // The fallback for a referenced font that is no line pattern or whose pattern cannot be
        // used: the line still shows as something other than solid.
        s.dash = DASH_DASHED;
        Handle(IGESGraph_LineFontDefPattern) p = Handle(IGESGraph_LineFontDefPattern)::DownCast(e->LineFont());
        // Each pattern definition is worked out once and found again by its address, which stays
        // valid because the model holds the entity while the reader runs. Without this, every
        // entity that uses the font would add another copy to the scene.
        auto known = p.IsNull() ? patterns_.end() : patterns_.find(p.get());
        if (known != patterns_.end()) {
            s.dash = known->second;
        } else if (!p.IsNull() && p->NbSegments() > 0 && p->NbSegments() <= 64) {
            // Dash and gap lengths from the visible and blank segments, dash first.
            std::vector<double> lengths;
            bool usable = true, visible = true;
            // Neighbouring segments of the same visibility are joined, and a pattern that starts
            // blank gets a dash of length 0 in front. Visible 3, visible 2, blank 1, visible 4
            // gives 5, 1, 4; blank 2, visible 5 gives 0, 2, 5.
            for (int i = 1; i <= p->NbSegments(); ++i) {
                double l = p->Length(i);
                if (!(l >= 0) || !std::isfinite(l)) usable = false;
                bool v = p->IsVisible(i);
                if (i == 1 && !v) lengths.push_back(0.0);
                if (i > 1 && v == visible) lengths.back() += l;
                else lengths.push_back(l);
                visible = v;
            }
            // With an odd count, dashes and gaps would change roles at each repeat. A closing gap
            // of 0 keeps them in step, so 5, 1, 4 becomes 5, 1, 4, 0.
            if (lengths.size() % 2 == 1) lengths.push_back(0.0);
            double total = 0;
            for (double l : lengths) total += l;
            // Cairo puts its context into an error state for a negative dash length or for lengths
            // that are all zero, which would lose the whole picture, so such a pattern stays plain
            // dashed.
            if (usable && total > 0) {
                scene.patterns.push_back(lengths);
                // The first pattern stored gets number 6, right after the standard fonts;
                // dash_lengths() subtracts the same 6 to find it.
                s.dash = 5 + static_cast<int>(scene.patterns.size());
            }
            // An unusable pattern is remembered too, as dashed, so it is not examined again.
            patterns_[p.get()] = s.dash;
        }
    }
    // The weight is a step on the file's scale: number 4 of 8 steps with a greatest width of 0.8
    // gives 0.4 sheet units. Without a usable weight or scale the inherited width stays, and the
    // default serves only when there is none.
    int weight = e->LineWeightNumber();
    if (weight > 0 && weight_grad_ > 0 && max_weight_ > 0)
        s.width = weight * max_weight_ / weight_grad_;
    else if (s.width <= 0)
        s.width = default_width;
    return s;
}

// Adds a path, already in sheet coordinates, to the current sheet, which must have been chosen
// before. An unfilled path needs two points to show anything.
void Reader::add_path(std::vector<Pt> points, const Place &place, int type, bool closed, bool filled) {
    if (points.size() < 2 && !filled) return;
    // Asked before the extents grow, so that a refused path does not enlarge the sheet around
    // something that is not drawn.
    if (!take_points(static_cast<long>(points.size()))) return;
    for (const Pt &p : points) sheet->include(p.x, p.y, place.clip);
    Path path;
    path.points = std::move(points);
    path.style = place.style;
    path.closed = closed;
    path.filled = filled;
    path.type = type;
    path.clip = place.clip;
    sheet->paths.push_back(std::move(path));
}

void Reader::add_text(const std::string &text, Pt o, Pt across, Pt up, const Place &place) {
    if (text.empty()) return;
    // A text is charged as four points, one for each corner of its box, whatever its length.
    if (!take_points(4)) return;
    // All four corners count because the box may be turned: with origin (10, 10), across (0, 5)
    // and up (-2, 0) it covers x from 8 to 10 and y from 10 to 15.
    const Pt corners[] = {o, {o.x + across.x, o.y + across.y}, {o.x + up.x, o.y + up.y},
                          {o.x + across.x + up.x, o.y + across.y + up.y}};
    for (const Pt &c : corners) sheet->include(c.x, c.y, place.clip);
    Text t;
    t.text = text;
    t.origin = o;
    t.across = across;
    t.up = up;
    t.style = place.style;
    t.clip = place.clip;
    sheet->texts.push_back(std::move(t));
}

// Only answers the question and reports nothing, so it can be asked repeatedly; readable() is the
// variant that also adds to the undrawn report.
bool Reader::safe_to_read(const Handle(IGESData_IGESEntity) &e) const {
    if (e.IsNull()) return false;
    const int n = model_->Number(e);
    // An entity the model does not number has no check result to look up.
    if (n <= 0) return true;
    // Entities of these types hold numbers and pointers only: what the reader found wrong
    // (a null note or leader) leaves nothing an accessor could trip over. The others hold
    // lists the reader may have left out.
    switch (e->TypeNumber()) {
        case 100: case 104: case 110: case 116: case 130: case 202: case 206: case 216: case 218: case 222:
        case 408:
            return true;
        default: return !model_->IsErrorEntity(n) && !model_->IsRedefinedContent(n);
    }
}

// Each failed call adds one to the report's count, so callers ask once per use. A null entity is
// refused without a report.
bool Reader::readable(const Handle(IGESData_IGESEntity) &e) {
    if (e.IsNull()) return false;
    if (safe_to_read(e)) return true;
    not_drawn(e, "the reader could not read its data");
    return false;
}

// Grants all n points or none, so a path is never cut short; a refusal leaves the remaining count
// as it was.
bool Reader::take_points(long n) {
    if (points_left_ >= n) {
        points_left_ -= n;
        return true;
    }
    // The limit is reported once, under the type and form of the top-level entity being drawn,
    // which may be the holder of the one that did not fit.
    if (!points_reported_) {
        auto &slot = scene.undrawn[{current_type_, current_form_}];
        ++slot.first;
        if (slot.second.empty()) slot.second = "the picture reached its size limit: the rest of the file is not drawn";
        points_reported_ = true;
    }
    return false;
}

// Collects one entry per type and form. Later entities of the same kind only raise the count, and
// the first reason given stays.
void Reader::not_drawn(const Handle(IGESData_IGESEntity) &e, const char *reason) {
    auto &slot = scene.undrawn[{e->TypeNumber(), e->FormNumber()}];
    ++slot.first;
    if (slot.second.empty()) slot.second = reason;
}

// Chooses how many chords stand in for an arc. The gap between arc and chord is about r * step² /
// 8, which is solved below for the step angle.
int Reader::arc_segments(double radius, double sweep, const Place &place) const {
    // Chord error at most 0.02 mm on the sheet.
    double r = std::fabs(radius) * place.xf.sheet_scale();
    double tolerance = 0.02 / scene.unit_mm;
    // With millimetres and a sheet radius of 100, the step is sqrt(0.16 / 100) = 0.04 radian, so a
    // full circle gets 158 segments. An arc no larger than the tolerance takes steps of a whole
    // radian.
    double step = r > tolerance ? std::sqrt(8.0 * tolerance / r) : 1.0;
    // The lower limit on the step avoids a division by zero when the radius is infinite.
    double n = std::ceil(std::fabs(sweep) / std::max(step, 1e-3));
    // Converting NaN or infinity to int is undefined, so this has to come before the cast.
    if (!std::isfinite(n)) n = 4;
    // The upper limit wins over the chord error, so a huge radius gives a coarser arc and not an
    // unbounded number of points.
    return static_cast<int>(std::min(std::max(n, 4.0), 2048.0));
}

// Groups (402 forms 1, 7, 14, 15), planar associativities (402 form 16), subfigure
// instances (408) and their definitions (308).
bool Reader::draw_group(const Handle(IGESData_IGESEntity) &e, const Place &outer) {
    // True means that the entity belongs to one of these kinds and has been dealt with, including
    // any report, so draw() tries nothing else on it.
    if (Handle(IGESBasic_Group) g = Handle(IGESBasic_Group)::DownCast(e); !g.IsNull()) {
        Place p = enter(e, outer);
        // Members go back through draw(), which checks, counts and catches failures for each one,
        // so a bad member does not stop those after it.
        for (int i = 1; i <= g->NbEntities(); ++i)
            if (!g->Entity(i).IsNull()) draw(g->Entity(i), p);
        return true;
    }
    if (Handle(IGESDraw_Planar) pl = Handle(IGESDraw_Planar)::DownCast(e); !pl.IsNull()) {
        // The members lie in the plane that the matrix moves into place.
        Place p = enter(e, outer);
        // Multiplied on the right, so the plane's matrix acts on the members before the entity's
        // own matrix and the outer map.
        if (!pl->TransformMatrix().IsNull()) p.xf = p.xf * xf_of_gtrsf(pl->TransformMatrix()->Value());
        for (int i = 1; i <= pl->NbEntities(); ++i)
            if (!pl->Entity(i).IsNull()) draw(pl->Entity(i), p);
        return true;
    }
    if (Handle(IGESBasic_SingularSubfigure) s = Handle(IGESBasic_SingularSubfigure)::DownCast(e); !s.IsNull()) {
        Handle(IGESBasic_SubfigureDef) def = s->Subfigure();
        if (def.IsNull()) {
            not_drawn(e, "no subfigure definition");
            return true;
        }
        if (!readable(def)) return true;
        // Instance point = matrix (translation + scale * definition point).
        Place p = enter(e, outer);
        gp_XYZ t = s->Translation();
        double scale = s->HasScaleFactor() ? s->ScaleFactor() : 1.0;
        // A scale of zero or one that is not finite would collapse or lose the whole instance, so
        // it counts as 1. A negative scale is kept.
        if (!(std::fabs(scale) > 1e-12) || !std::isfinite(scale)) scale = 1.0;
        // Scale first, then shift: with scale 2 and translation (10, 0, 0), a definition point at
        // x = 3 lands at 16 before the instance's own matrix applies.
        p.xf = p.xf * Xf::translation(t.X(), t.Y(), t.Z()) * Xf::scaling(scale);
        // The definition is entered as well, so its matrix and style count too. Each subfigure
        // level therefore adds two to the depth that draw() checks.
        Place d = enter(def, p);
        for (int i = 1; i <= def->NbEntities(); ++i)
            if (!def->AssociatedEntity(i).IsNull()) draw(def->AssociatedEntity(i), d);
        return true;
    }
    return false;
}

// The single way in for top-level entities and nested members alike. It returns true when one of
// the drawing methods accepted the entity; otherwise the reason is in the undrawn report, except
// for a null entity or once the visit limit has been reported.
bool Reader::draw(const Handle(IGESData_IGESEntity) &e, const Place &place) {
    if (!readable(e)) return false;
    if (budget_ <= 0) {
        if (!budget_reported_) not_drawn(e, "the picture reached its size limit (nested subfigures)");
        budget_reported_ = true;
        return false;
    }
    // Every visit costs one, including repeated visits to the same definition. A model of 1000
    // entities allows 1,064,000 visits, which subfigures holding many instances of each other can
    // otherwise exceed by far.
    --budget_;
    if (place.depth > MAX_DEPTH) {
        not_drawn(e, "nested too deeply (a subfigure or group that contains itself?)");
        return false;
    }
    try {
        // The first method that recognises the entity ends the search. A group is counted as drawn
        // in addition to its members.
        if (draw_group(e, place) || draw_curve(e, place) || draw_annotation(e, place)) {
            ++scene.drawn;
            return true;
        }
    } catch (const Standard_Failure &) {
        // Caught for each entity, so one that fails inside a group does not end the group. Paths
        // it added before failing stay on the sheet.
        not_drawn(e, "Open CASCADE could not evaluate it");
        return false;
    }
    switch (e->TypeNumber()) {
        case 118: case 120: case 122: case 128: case 140: case 143: case 144: case 190: case 192:
        case 194: case 196: case 198:
            not_drawn(e, "surfaces are not drawn");
            break;
        case 108: not_drawn(e, "a plane outside a view"); break;
        default: not_drawn(e, "this entity type is not drawn"); break;
    }
    return false;
}

// Draws a drawing's own annotations, which are already in sheet coordinates: the place has no view
// map and no clip. The index must lie within the scene's sheets.
void Reader::draw_drawing(const Handle(IGESData_IGESEntity) &entity, int index) {
    sheet = &scene.sheets[static_cast<size_t>(index)];
    Handle(IGESDraw_Drawing) d = Handle(IGESDraw_Drawing)::DownCast(entity);
    if (d.IsNull()) return;
    Place sheet_place;
    sheet_place.style.width = default_width;
    for (int i = 1; i <= d->NbAnnotations(); ++i)
        if (!d->Annotation(i).IsNull()) draw(d->Annotation(i), sheet_place);
}

namespace {

// The entities an entity this picture draws holds among its parameters. The reader's graph
// says the same for most files, but not for an entity it read with a fail (a dimension
// with a null leader), whose references it drops.
void held_by(const Handle(IGESData_IGESEntity) &e, std::unordered_set<const Standard_Transient *> *held) {
    // Only direct children are added. The caller runs this over the whole model, so deeper levels
    // are covered when their own holder's turn comes.
    auto add = [&](const Handle(Standard_Transient) &child) {
        if (!child.IsNull()) held->insert(child.get());
    };
    if (auto g = Handle(IGESBasic_Group)::DownCast(e); !g.IsNull()) {
        for (int i = 1; i <= g->NbEntities(); ++i) add(g->Entity(i));
    } else if (auto pl = Handle(IGESDraw_Planar)::DownCast(e); !pl.IsNull()) {
        for (int i = 1; i <= pl->NbEntities(); ++i) add(pl->Entity(i));
    } else if (auto s = Handle(IGESBasic_SingularSubfigure)::DownCast(e); !s.IsNull()) {
        add(s->Subfigure());
    } else if (auto d = Handle(IGESBasic_SubfigureDef)::DownCast(e); !d.IsNull()) {
        for (int i = 1; i <= d->NbEntities(); ++i) add(d->AssociatedEntity(i));
    } else if (auto c = Handle(IGESGeom_CompositeCurve)::DownCast(e); !c.IsNull()) {
        for (int i = 1; i <= c->NbCurves(); ++i) add(c->Curve(i));
    } else if (auto o = Handle(IGESGeom_OffsetCurve)::DownCast(e); !o.IsNull()) {
        add(o->BaseCurve());
    } else if (auto cs = Handle(IGESGeom_CurveOnSurface)::DownCast(e); !cs.IsNull()) {
        // The surface is included with the curves, so it is not visited again as an entity
        // standing on its own.
        add(cs->Curve3D());
        add(cs->CurveUV());
        add(cs->Surface());
    } else if (auto l = Handle(IGESDimen_LinearDimension)::DownCast(e); !l.IsNull()) {
        add(l->Note()), add(l->FirstLeader()), add(l->SecondLeader()), add(l->FirstWitness()), add(l->SecondWitness());
    } else if (auto a = Handle(IGESDimen_AngularDimension)::DownCast(e); !a.IsNull()) {
        add(a->Note()), add(a->FirstLeader()), add(a->SecondLeader());
        add(a->FirstWitnessLine()), add(a->SecondWitnessLine());
    } else if (auto r = Handle(IGESDimen_RadiusDimension)::DownCast(e); !r.IsNull()) {
        add(r->Note()), add(r->Leader()), add(r->Leader2());
    } else if (auto dd = Handle(IGESDimen_DiameterDimension)::DownCast(e); !dd.IsNull()) {
        add(dd->Note()), add(dd->FirstLeader()), add(dd->SecondLeader());
    } else if (auto od = Handle(IGESDimen_OrdinateDimension)::DownCast(e); !od.IsNull()) {
        add(od->Note()), add(od->WitnessLine()), add(od->Leader());
    } else if (auto gl = Handle(IGESDimen_GeneralLabel)::DownCast(e); !gl.IsNull()) {
        add(gl->Note());
        for (int i = 1; i <= gl->NbLeaders(); ++i) add(gl->Leader(i));
    } else if (auto gs = Handle(IGESDimen_GeneralSymbol)::DownCast(e); !gs.IsNull()) {
        add(gs->Note());
        for (int i = 1; i <= gs->NbGeomEntities(); ++i) add(gs->GeomEntity(i));
        for (int i = 1; i <= gs->NbLeaders(); ++i) add(gs->LeaderArrow(i));
    } else if (auto sa = Handle(IGESDimen_SectionedArea)::DownCast(e); !sa.IsNull()) {
        add(sa->ExteriorCurve());
        for (int i = 1; i <= sa->NbIslands(); ++i) add(sa->IslandCurve(i));
    } else if (auto dr = Handle(IGESDraw_Drawing)::DownCast(e); !dr.IsNull()) {
        for (int i = 1; i <= dr->NbAnnotations(); ++i) add(dr->Annotation(i));
    }
}


// A view that the converter turned: it carries the turn as a property of form 6004 (the
// angle in millionths of a radian), and the rotation angles of the notes in it are already
// their angles on the sheet.
bool notes_on_sheet(const Handle(IGESData_IGESEntity) &view) {
    Interface_EntityIterator props = view->Properties();
    for (props.Start(); props.More(); props.Next()) {
        Handle(IGESData_IGESEntity) p = Handle(IGESData_IGESEntity)::DownCast(props.Value());
        if (!p.IsNull() && p->TypeNumber() == 406 && p->FormNumber() == 6004) return true;
    }
    return false;
}

}  // namespace

// Works in passes whose order matters: find the drawings, work out where each view lies, draw the
// drawings' annotations, collect what other entities hold, and then draw the remaining entities
// once per place of their view. The last pass needs both the complete view map and the complete
// held set.
void Reader::draw_top_level() {
    // Where each view lies: (sheet, placement, clip); a view may be on several drawings.
    struct ViewPlace {
        // Index into the scene's sheets; the clip below is an index into that same sheet's clips,
        // so the two belong together.
        int sheet;
        Xf xf;
        int clip;
        double note_turn;
    };
    std::map<const Standard_Transient *, std::vector<ViewPlace>> views;
    std::vector<Handle(IGESData_IGESEntity)> drawings;
    for (int i = 1; i <= model_->NbEntities(); ++i) {
        Handle(IGESData_IGESEntity) e = model_->Entity(i);
        if (!e.IsNull() && e->TypeNumber() == 404 && !Handle(IGESDraw_Drawing)::DownCast(e).IsNull() && readable(e))
            drawings.push_back(e);
    }
    // Sized once, before references and pointers to sheets are taken, because a later resize could
    // leave them dangling. Without a drawing there is still one sheet for the loose entities.
    scene.sheets.resize(std::max<size_t>(1, drawings.size()));
    for (size_t k = 0; k < drawings.size(); ++k) {
        Handle(IGESDraw_Drawing) d = Handle(IGESDraw_Drawing)::DownCast(drawings[k]);
        Sheet &sh = scene.sheets[k];
        for (int v = 1; v <= d->NbViews(); ++v) {
            Handle(IGESDraw_View) view = Handle(IGESDraw_View)::DownCast(d->ViewItem(v));
            if (view.IsNull() || !readable(view)) continue;
            gp_Pnt2d o = d->ViewOrigin(v);
            double s = view->ScaleFactor();
            // A zero, negative or non-finite scale counts as 1, so the view still shows.
            if (!(s > 1e-12) || !std::isfinite(s)) s = 1.0;
            // Sheet point = view origin + scale * (the view's matrix applied to the model point).
            const Xf turn = xf_of_location(view);
            // Turn, then scale, then shift: with origin (100, 50), scale 0.5 and no turn, the
            // model point (20, 40) lands at (110, 70).
            ViewPlace vp{static_cast<int>(k), Xf::translation(o.X(), o.Y(), 0) * Xf::scaling(s) * turn, -1, 0.0};
            // The angle on the sheet of the model's x axis after the turn; for other views it
            // stays 0.
            if (notes_on_sheet(view)) vp.note_turn = std::atan2(turn.m[1][0], turn.m[0][0]);
            // Infinite sides mean no bound, and they stay so for each plane the view lacks.
            double lo[2] = {-HUGE_VAL, -HUGE_VAL}, hi[2] = {HUGE_VAL, HUGE_VAL};
            auto bound = [&](bool has, const Handle(IGESGeom_Plane) &plane, int axis, bool low) {
                if (!has || plane.IsNull()) return;
                // The plane is a x + b y + c z = dd. Divided by the factor of the wanted axis, it
                // gives the position of the side, which is then scaled and shifted like the view:
                // x = 20 with origin 100 and scale 0.5 puts the side at 110.
                double a = 0, b = 0, c = 0, dd = 0;
                plane->Equation(a, b, c, dd);
                double n = axis == 0 ? a : b;
                // A plane that does not cross this axis gives no position along it, and dividing
                // by almost zero would put the side far away.
                if (std::fabs(n) < 1e-9) return;
                (low ? lo : hi)[axis] = o.Coord(axis + 1) + s * dd / n;
            };
            bound(view->HasLeftPlane(), view->LeftPlane(), 0, true);
            bound(view->HasRightPlane(), view->RightPlane(), 0, false);
            bound(view->HasBottomPlane(), view->BottomPlane(), 1, true);
            bound(view->HasTopPlane(), view->TopPlane(), 1, false);
            // Sheet::include() clamps to these sides and needs the low one first, whichever way
            // round the file names its planes.
            for (int a = 0; a < 2; ++a)
                if (lo[a] > hi[a]) std::swap(lo[a], hi[a]);
            // One finite side is enough for a clip. A view without any keeps -1 and is not
            // clipped.
            if (std::isfinite(lo[0]) || std::isfinite(lo[1]) || std::isfinite(hi[0]) || std::isfinite(hi[1])) {
                sh.clips.push_back({lo[0], lo[1], hi[0], hi[1]});
                vp.clip = static_cast<int>(sh.clips.size()) - 1;
            }
            // A view shown on two drawings gets two entries here, and its entities are drawn on
            // both.
            views[view.get()].push_back(vp);
        }
    }
    for (size_t k = 0; k < drawings.size(); ++k) draw_drawing(drawings[k], static_cast<int>(k));
    // An entity that another one holds is drawn through its holder (a drawing draws its
    // annotations); the views-visible lists and label displays hold nothing. What an entity
    // refers to comes from the protocol's modules, and for the families drawn here also from
    // their accessors; an entity that could not be read whole is not asked.
    std::unordered_set<const Standard_Transient *> held;
    for (int i = 1; i <= model_->NbEntities(); ++i) {
        Handle(IGESData_IGESEntity) e = model_->Entity(i);
        // The silent check is used here because the last pass reports unreadable entities;
        // readable() would count them twice.
        if (!safe_to_read(e)) continue;
        if (!Handle(IGESDraw_ViewsVisible)::DownCast(e).IsNull() ||
            !Handle(IGESDraw_ViewsVisibleWithAttr)::DownCast(e).IsNull() ||
            !Handle(IGESDraw_LabelDisplay)::DownCast(e).IsNull())
            continue;
        held_by(e, &held);
        Handle(Interface_GeneralModule) module;
        Standard_Integer number = 0;
        // Select finds the protocol module that knows this type and its case number there. If none
        // does, only what held_by() found counts.
        if (lib_.Select(e, module, number)) {
            Interface_EntityIterator refers;
            module->FillShared(model_, number, e, refers);
            // An entity that refers to itself must not count as its own holder, or it would never
            // be drawn.
            for (refers.Start(); refers.More(); refers.Next())
                if (refers.Value() != e) held.insert(refers.Value().get());
        }
    }

    for (int i = 1; i <= model_->NbEntities(); ++i) {
        Handle(IGESData_IGESEntity) e = model_->Entity(i);
        if (e.IsNull()) continue;
        switch (e->TypeNumber()) {
            // Not pictures themselves: definitions, attributes, views, drawings.
            case 0: case 124: case 302: case 304: case 308: case 310: case 312: case 314: case 316:
            case 320: case 322: case 404: case 406: case 410: case 420: case 422:
                continue;
            default: break;
        }
        // Type 402 covers both groups and lists of views; only the lists are left out here.
        if (e->TypeNumber() == 402 && !Handle(IGESData_ViewKindEntity)::DownCast(e).IsNull()) continue;
        if (e->TypeNumber() == 402 && !Handle(IGESDraw_LabelDisplay)::DownCast(e).IsNull()) continue;
        // Status 1 marks an entity as blanked. This looks at top-level entities only, not at
        // members reached through a holder.
        if (e->BlankStatus() == 1) continue;
        if (held.count(e.get()) != 0) continue;
        // The geometry profile's copies: independent curves and stroke groups (402 form 7)
        // whose use is annotation.
        if (skip_copies_ && e->UseFlag() == 1 && e->SubordinateStatus() == 0 &&
            ((e->TypeNumber() >= 100 && e->TypeNumber() < 200) || (e->TypeNumber() == 402 && e->FormNumber() == 7)))
            continue;

        // Kept for take_points(), which names this entity if the size limit is reached while it is
        // being drawn.
        current_type_ = e->TypeNumber();
        current_form_ = e->FormNumber();
        Place base;
        base.style.width = default_width;
        Handle(IGESData_ViewKindEntity) v = e->View();
        std::vector<ViewPlace> places;
        // An entity whose view cannot be read ends up without places and is drawn on the first
        // sheet.
        if (!v.IsNull() && readable(v)) {
            if (v->IsSingle()) {
                auto f = views.find(v.get());
                if (f != views.end()) places = f->second;
            } else {
                // An entity shown in several views gets one place for each pairing of view and
                // drawing: two views, one of them on two drawings, make three places.
                for (int n = 1; n <= v->NbViews(); ++n) {
                    auto f = views.find(v->ViewItem(n).get());
                    if (f != views.end()) places.insert(places.end(), f->second.begin(), f->second.end());
                }
            }
        }
        if (places.empty()) {
            // The sheet's own entities, and those of a view no drawing shows.
            sheet = &scene.sheets[0];
            draw(e, base);
            continue;
        }
        // Each place is a drawing of its own, so it costs visits and points again and raises the
        // count of drawn entities again.
        for (const ViewPlace &vp : places) {
            sheet = &scene.sheets[static_cast<size_t>(vp.sheet)];
            Place p = base;
            p.xf = vp.xf;
            p.clip = vp.clip;
            p.note_turn = vp.note_turn;
            draw(e, p);
        }
    }
}

void Reader::read() { draw_top_level(); }

// Returns false with a message in error when the file cannot be loaded. The scene may then be
// partly filled and should not be drawn.
bool read_scene(const std::string &path, long max_points, bool skip_copies, Scene *scene, std::string *error) {
    try {
        // Loaded without a work session: its check pass trips over views it could not read.
        IGESControl_Controller::Init();
        // The reader's own messages are not ours to print.
        Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
        Handle(IGESData_Protocol) protocol = IGESSelect_WorkLibrary::DefineProtocol();
        Handle(IGESData_IGESModel) model = new IGESData_IGESModel;
        // IGESFile_Read takes a writable, zero-terminated name, so the path is copied.
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        // A file that loads but holds no entity is refused as well, since there would be nothing
        // to show.
        if (IGESFile_Read(name.data(), model, protocol) != 0 || model->NbEntities() == 0) {
            *error = "cannot read the IGES file " + path;
            return false;
        }
        Interface_GeneralLib lib(protocol);
        Reader r(model, lib, max_points, skip_copies, *scene);
        r.read();
    } catch (const Standard_Failure &f) {
        *error = "cannot read the IGES file " + path + ": " + f.GetMessageString();
        return false;
    } catch (const std::bad_alloc &) {
        // A count in the file far beyond what it holds makes the reader ask for that much.
        *error = "cannot read the IGES file " + path + ": not enough memory for what it declares";
        return false;
    }
    return true;
}

}  // namespace preview
