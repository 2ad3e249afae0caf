// The surface dispatcher and the writers of surfaces (114, 118, 120, 122, 128, 140), curves on
// surfaces (142) and trimmed surfaces (144).
#include <cmath>

#include "geometry/cagd_surfaces.h"
#include "geometry/convert_surfaces.h"
#include "geometry/curve_ends.h"
#include "geometry/vector.h"
#include "iges/iges_curves.h"
#include "iges/iges_drawing.h"
#include "iges/iges_params.h"
#include "iges/iges_surfaces.h"
#include "iges/iges_writer.h"
#include "settings/settings.h"
#include "support/format.h"
#include "support/index_stack.h"
#include "support/pool.h"

namespace {
// Dereferences iges_writer() without a test, so a writer must exist; write_surface checks for one
// before its first use of this.
IgesWriter &writer() { return *iges_writer(); }

// Surfaces nest (replicas, trimmed and offset surfaces); a model nesting deeper than this is
// damaged and the rest is not written.
const int NESTING_MAX = 64;

// Two pi kept as ready-made text, because it goes out through add_parameter and not through the
// conversion of add_real.
const char *const FULL_TURN = "6.28318530717958";

// A missing point reads as the origin. That is why writable does not test single control points: a
// null one is written as 0, 0, 0. The index must be 0 to 2.
double coordinate(const CartesianPoint *p, int i) { return p ? p->coordinates[i] : 0.0; }

// Reads a member of whatever kind as a ModelEntity, which relies on the record starting with its
// header. Neither the reference nor its member may be null here.
EntityHeader *member_header(EntityRef *ref) { return &static_cast<ModelEntity *>(ref->member)->header; }

// The pointers of `count` entries of the current frame, taken back in writing order.
void discard(int count) {
    // A frame is finished once its values are taken back, so count has to be the number of values
    // pushed since the frame was opened. Too few would leave the parent reading leftovers.
    for (int i = 0; i < count; ++i) stack_pop();
}

// ---- lines built for a surface of revolution ----

// A Line entity from `from` to `from` + `along`, with the view of `owner`.
void write_line_along(const EntityHeader *owner, const double from[3], const double along[3]) {
    // The two points and the line live on the call stack and get fresh headers, so nothing needs
    // releasing. They have to last only until write_line returns.
    CartesianPoint a = {}, b = {};
    init_entity_header(&a.header);
    init_entity_header(&b.header);
    for (int k = 0; k < 3; ++k) {
        a.coordinates[k] = from[k];
        b.coordinates[k] = from[k] + along[k];
    }
    Line line = {};
    init_entity_header(&line.header);
    line.header.view = owner->view;
    line.start_point = &a;
    line.end_point = &b;
    // The orientation is writer state shared with whatever is being written around this surface,
    // so the value in force is put back afterwards.
    const int orientation = writer().orientation;
    writer().orientation = 1;  // a surface's lines are never read backwards
    write_line(&line);
    writer().orientation = orientation;
}

// The unit vector of a direction (z when it is missing or null).
void unit(const Direction *d, double out[3]) {
    // The z axis is stored first, so both early returns leave a usable unit vector. Ratios (0, 3,
    // 4) have length 5 and give (0, 0.6, 0.8); a length of 1e-12 or less gives (0, 0, 1).
    out[0] = out[1] = 0.0;
    out[2] = 1.0;
    if (!d) return;
    const double n = std::sqrt(d->ratios[0] * d->ratios[0] + d->ratios[1] * d->ratios[1] + d->ratios[2] * d->ratios[2]);
    // Written as a negated comparison so that a NaN length also falls back to z.
    if (!(n > 1e-12)) return;
    for (int k = 0; k < 3; ++k) out[k] = d->ratios[k] / n;
}

// The parameters of a 120 after its two pointers: the bounds' u values, else the full turn.
void add_angles(const SurfaceBounds *bounds) {
    // Of the bounds, the u pair alone is used as angles; the v pair is not written for a 120.
    if (bounds) {
        add_real(bounds->u_start);
        add_real(bounds->u_end);
    } else {
        add_parameter("0.0");
        add_parameter(FULL_TURN);
    }
}

// The 120 of the two pointers of the current frame (axis first).
void end_revolution(const EntityHeader *header, const SurfaceBounds *bounds) {
    // The caller has already raised the depth, opened a frame and pushed two values. This function
    // takes both back and lowers the depth again, so the caller must do neither.
    writer().type_counts[120]++;
    begin_entity_header(120, header);
    start_parameters();
    // The frame gives values back in writing order: this pop is the axis line, the next one the
    // curve that is turned about it. Writing them the other way round in a caller would swap their
    // roles.
    add_integer(stack_pop());
    add_integer(stack_pop());
    add_angles(bounds);
    end_entity();
    writer().depth--;
}

// ---- rational B-spline surfaces ----

// What the 128 writer reads of a B-spline surface record of any kind.
struct Net {
    int kind;  // 231 to 236, or 230 for the own net of a kind-230 record
    EntityHeader *header;
    // Index 0 is u and index 1 is v, in this and the other two-element arrays.
    int degree[2];
    int count[2];
    CartesianPoint ***points;  // [u][v]
    int surface_form;
    int closed[2];
    int knot_count[2];
    const int *multiplicities[2];
    const double *knots[2];
    double **weights;  // [u][v], 235 and 236
};

// Fills what the B-spline kinds share and borrows the control point array without copying it.
// Knots, multiplicities and weights stay null and the knot counts 0 until the caller sets them, so
// a kind that needs them is refused by writable if they are forgotten.
Net net_of(int k, EntityHeader *header, const BSplineSurfaceCommon &c) {
    Net n = {};
    n.kind = k;
    n.header = header;
    n.degree[0] = c.u_degree;
    n.degree[1] = c.v_degree;
    n.count[0] = c.u_count;
    n.count[1] = c.v_count;
    n.points = c.control_points;
    n.surface_form = c.surface_form;
    n.closed[0] = c.u_closed;
    n.closed[1] = c.v_closed;
    return n;
}

// This test and with_knots overlap on purpose: a rational surface with knots answers true to both
// and has to carry weights as well as explicit knots.
bool rational(int k) { return k == kind::rational_b_spline_surface || k == kind::rational_b_spline_surface_with_knots; }
bool with_knots(int k) {
    return k == kind::b_spline_surface_with_knots || k == kind::rational_b_spline_surface_with_knots;
}

// STEP surface forms 0 to 6 and 8 as the IGES forms (7, 9 and the rest: 0).
int iges_surface_form(int form) {
    static const int FORMS[] = {1, 2, 3, 4, 5, 6, 8, 0, 9};
    // The test keeps the index inside the table. The form 10 that write_bspline_surface gives to
    // an own net lies outside it and becomes 0.
    return form >= 0 && form <= 8 ? FORMS[form] : 0;
}

// A count of zero or less writes nothing, so a zero multiplicity drops its knot.
void add_repeated(double value, int times) {
    for (int i = 0; i < times; ++i) add_real(value);
}

// The knot sequence of one direction; its first and last knots come back for the range.
void add_knots(const Net &s, int direction, double *first, double *last) {
    // The branches that build knots themselves aim at points + degree + 1 values in this
    // direction, the length a reader expects from the counts written earlier. The knots are
    // written here as a side effect, so the order of the calls is the order in the file.
    const int n = s.count[direction], d = s.degree[direction];
    switch (s.kind) {
        case kind::b_spline_surface_with_knots:
        case kind::rational_b_spline_surface_with_knots: {
            const int count = s.knot_count[direction];
            // Distinct knots are expanded by their multiplicities: knots 0, 1 with multiplicities
            // 4, 4 become 0,0,0,0,1,1,1,1. writable has made sure that count is positive, which
            // the reads of the first and last knot below depend on.
            for (int i = 0; i < count; ++i) add_repeated(s.knots[direction][i], s.multiplicities[direction][i]);
            *first = s.knots[direction][0];
            *last = s.knots[direction][count - 1];
            break;
        }
        // A single span from 0 to 1. Degree 3 gives 8 knots, the right number for 4 points.
        case kind::bezier_surface:
            add_repeated(0.0, d + 1);
            add_repeated(1.0, d + 1);
            *first = 0.0;
            *last = 1.0;
            break;
        case kind::piecewise_bezier_surface: {
            // Each segment after the first adds d points. With n = 7 and d = 3 there is (7 - 3 -
            // 1) / 3 = 1 interior knot, and the sequence is 0 four times, 1 three times, 2 four
            // times: 11 values, which is 7 + 3 + 1. writable guarantees d >= 1, so the division is
            // defined.
            const int c = (n - d - 1) / d;  // interior knots
            add_repeated(0.0, d + 1);
            for (int i = 1; i <= c; ++i) add_repeated(i, d);
            add_repeated(c + 1, d + 1);
            *first = 0.0;
            *last = c + 1;
            break;
        }
        default:  // 232, 235 and the own net of 230: uniform inside
            // The end knots are repeated d + 1 times and the interior ones stand once at 1, 2, 3
            // and so on. With n = 5 and d = 3 that is 0,0,0,0,1,2,2,2,2: 9 values, and the range
            // is 0 to 2.
            add_repeated(0.0, d + 1);
            for (int i = 1; i <= n - d - 1; ++i) add_real(i);
            add_repeated(n - d, d + 1);
            *first = 0.0;
            *last = n - d;
            break;
    }
}

// A surface needs its degrees, degree + 1 points each way, a whole net, and the knots or
// weights its kind carries.
bool writable(const Net &s) {
    // Runs before write_entity_128 changes the depth or starts an entity, so a refused net leaves
    // no half-written record. Degree 3, for example, needs at least 4 points in its direction.
    for (int k = 0; k < 2; ++k) {
        if (s.degree[k] < 1 || s.count[k] < s.degree[k] + 1) return false;
        if (with_knots(s.kind) && (s.knot_count[k] <= 0 || !s.knots[k] || !s.multiplicities[k])) return false;
    }
    if (!s.points || (rational(s.kind) && !s.weights)) return false;
    // Rows are checked, not the single points in them, since coordinate accepts a null point. The
    // counts were checked above, so u stays within the declared net.
    for (int u = 0; u < s.count[0]; ++u)
        if (!s.points[u] || (rational(s.kind) && !s.weights[u])) return false;
    return true;
}

// Writes the net as a 128, with the knots add_knots derives for its kind. A net that is refused
// pushes 0 in place of a pointer, so a parent that counts its values still finds one for this
// surface.
void write_entity_128(const Net &s, const SurfaceBounds *bounds) {
    if (!writable(s)) {
        stack_push(0);
        return;
    }
    writer().depth++;
    writer().type_counts[128]++;
    // begin_entity_header is given no form, so the form is set on the current entity after that
    // call and before the parameters start.
    begin_entity_header(128, s.header);
    writer().current.form = iges_surface_form(s.surface_form);
    start_parameters();
    char text[192];
    // PROP1 and PROP2 are flags: a direction not known to be closed (-1) is written open.
    st_sprintf(text, rational(s.kind) ? "%d,%d,%d,%d,%d,%d,0,0,0" : "%d,%d,%d,%d,%d,%d,1,0,0", s.count[0] - 1,
               s.count[1] - 1, s.degree[0], s.degree[1], s.closed[0] == 1 ? 1 : 0, s.closed[1] == 1 ? 1 : 0);
    // The first two numbers are the highest point indices, not the counts. An open, non-rational
    // net of 4 by 4 points and degree 3 gives 3,3,3,3,0,0,1,0,0; the seventh value is 1 for
    // polynomial and 0 for rational.
    add_parameter(text);
    // Held as u start, u end, v start, v end, the order in which the four values close the record.
    double range[4] = {0.0, 0.0, 0.0, 0.0};
    // The u knots must be written before the v knots; the calls also bring back the natural
    // parameter range.
    add_knots(s, 0, &range[0], &range[1]);
    add_knots(s, 1, &range[2], &range[3]);
    // The arrays are indexed [u][v], but the record wants u to run fastest, hence v in the outer
    // loop. A 2 by 2 net goes out as (0,0), (1,0), (0,1), (1,1).
    for (int v = 0; v < s.count[1]; ++v)
        for (int u = 0; u < s.count[0]; ++u) {
            if (rational(s.kind)) {
                add_real(s.weights[u][v]);
            } else {
                add_parameter("1.0");
            }
        }
    // The same order as the weights above, so that weight and point of the same rank belong
    // together.
    for (int v = 0; v < s.count[1]; ++v)
        for (int u = 0; u < s.count[0]; ++u)
            for (int k = 0; k < 3; ++k) add_real(coordinate(s.points[u][v], k));
    // Bounds replace the parameter range alone. Knots, weights and points still describe the whole
    // surface, so the bounds have to be expressed in this knot sequence.
    if (bounds) {
        range[0] = bounds->u_start;
        range[1] = bounds->u_end;
        range[2] = bounds->v_start;
        range[3] = bounds->v_end;
    }
    for (double r : range) add_real(r);
    end_entity();
    writer().depth--;
}

// ---- curves on surfaces ----

// What a curve on a surface is made of.
struct OnSurface {
    // Null when the curve is given by a pcurve alone.
    EntityRef *curve_3d;
    EntityRef *parameter_curve;  // the reference curve of a pcurve
    int preference;              // 2 on a plain surface, else 3
};

// Takes the first item of the pcurve's representation. A reference of another kind, a missing
// member or an empty representation gives null, which callers read as having no parameter curve.
EntityRef *pcurve_curve(EntityRef *pcurve) {
    if (!pcurve || pcurve->kind != kind::pcurve || !pcurve->member) return nullptr;
    const Representation *r = static_cast<Pcurve *>(pcurve->member)->reference_to_curve;
    return r && r->item_count > 0 && r->items ? r->items[0] : nullptr;
}

// The 3D curve is stored before the early return, so a curve without associated geometry still
// keeps it.
void take_geometry(OnSurface *on, EntityRef *curve_3d, int count, EntityRef **geometry) {
    on->curve_3d = curve_3d;
    if (count <= 0 || !geometry) return;
    // Only the first associated entry decides: when it is a surface and not a pcurve, the 3D curve
    // is preferred.
    if (geometry[0] && geometry[0]->kind == kind::surface) on->preference = 2;
    // The first pcurve that yields a curve wins. A seam with two pcurves therefore contributes the
    // first one.
    for (int i = 0; i < count && !on->parameter_curve; ++i) on->parameter_curve = pcurve_curve(geometry[i]);
}

// A surface curve, an intersection curve, a pcurve, or any other curve as its own 3D curve.
OnSurface parts_of(EntityRef *c) {
    // Starts from no curves and preference 3, so a null or empty reference gives a result with
    // both curves null that callers can use without a test.
    OnSurface on = {nullptr, nullptr, 3};
    if (!c || !c->member) return on;
    switch (c->kind) {
        case kind::surface_curve: {
            SurfaceCurve *s = static_cast<SurfaceCurve *>(c->member);
            // A surface curve may wrap an intersection or seam curve that holds the actual data.
            // Then the inner record is read; otherwise, or when the inner record is missing, the
            // surface curve's own fields are.
            if ((s->subtype_kind == kind::intersection_curve || s->subtype_kind == kind::seam_curve) && s->member) {
                IntersectionCurve *i = static_cast<IntersectionCurve *>(s->member);
                take_geometry(&on, i->curve_3d, i->associated_geometry_count, i->associated_geometry);
            } else {
                take_geometry(&on, s->curve_3d, s->associated_geometry_count, s->associated_geometry);
            }
            break;
        }
        case kind::intersection_curve:
        // A seam curve is read through the IntersectionCurve type, so the two records must keep
        // the same layout.
        case kind::seam_curve: {
            IntersectionCurve *i = static_cast<IntersectionCurve *>(c->member);
            take_geometry(&on, i->curve_3d, i->associated_geometry_count, i->associated_geometry);
            break;
        }
        case kind::pcurve:
            on.parameter_curve = pcurve_curve(c);
            break;
        default:
            on.curve_3d = c;
            break;
    }
    return on;
}

// The curves that make one curve on the surface: one record, or a boundary's segments.
struct CurveSet {
    // When set, it takes precedence over the segments and count is 1.
    EntityRef *single;
    CompositeCurveSegment **segments;
    int count;
    const EntityHeader *header;  // the view it hands down, and the 102 of several curves

    // Null for a missing segment or segment array; parts_of turns that into a pair of null curves.
    // The index is not checked against count.
    EntityRef *at(int i) const {
        if (single) return single;
        return segments && segments[i] ? segments[i]->parent_curve : nullptr;
    }
};

// Callback for write_pieces, which passes back the CurveSet it was handed. The view of the set is
// stored in the curve's own header before writing, so the curve follows the surface or boundary it
// belongs to.
void put_curve_3d(void *set, int i) {
    const CurveSet *s = static_cast<const CurveSet *>(set);
    EntityRef *c = parts_of(s->at(i)).curve_3d;
    if (c) c->header.view = s->header->view;
    write_curve(c, nullptr, nullptr);
}

// Counterpart of put_curve_3d for the parameter side. It goes through write_item, which pushes 0
// when the curve has no pcurve, so the piece still has its value.
void put_parameter_curve(void *set, int i) {
    const CurveSet *s = static_cast<const CurveSet *>(set);
    write_item(parts_of(s->at(i)).parameter_curve);
}

// The 142 of a set of curves, each direction gathered under a Composite Curve when there are
// several; with no current surface or at the top level, the 3D curves alone.
void write_on_surface(const CurveSet &set) {
    // Value 1 writes the parameter curves alone, 3 the 3D curves alone, and other values write
    // both.
    const int c = current_settings().COURBE_LIM_3D;
    if (writer().depth == 0 || writer().surface_pointer == 0) {
        write_pieces(set.count, set.header, put_curve_3d, const_cast<CurveSet *>(&set));
        return;
    }
    // Raised before the pieces, so that they are written as parts of the 142, and lowered once the
    // 142 itself has ended.
    writer().depth++;
    stack_open_frame();
    // Parameter curves are written first and so are the first to be taken back below. The
    // conditions on c must stay the same in both places, or a pop would take a value that was
    // never pushed.
    if (c != 3) write_pieces(set.count, set.header, put_parameter_curve, const_cast<CurveSet *>(&set));
    if (c != 1) write_pieces(set.count, set.header, put_curve_3d, const_cast<CurveSet *>(&set));
    const int parameter = c != 3 ? stack_pop() : 0;
    const int model = c != 1 ? stack_pop() : 0;
    // The first curve speaks for the whole set, then the settings override it in rising priority.
    // When a single representation is written, the preference has to name it: with c == 1 the
    // result is 1 even if TOPCAD_CAMAND had just set 2.
    int preference = parts_of(set.at(0)).preference;
    if (current_settings().TOPCAD_CAMAND) preference = 2;
    if (c == 3) preference = 2;
    if (c == 1) preference = 1;
    writer().type_counts[142]++;
    begin_entity_header(142, set.header);
    start_parameters();
    add_parameter("0");
    // The pointer that write_trimmed_surface stored for the basis being bounded; the test at the
    // top has ruled out 0.
    add_integer(writer().surface_pointer);
    add_integer(parameter);
    add_integer(model);
    add_integer(preference);
    end_entity();
    writer().depth--;
}

// One boundary of a trimmed surface (kind 162) as a curve on the surface.
void write_boundary(CompositeCurveList *boundary, const EntityHeader *surface) {
    // One value per boundary is expected by write_trimmed_surface, so a missing boundary still
    // pushes 0.
    if (!boundary) {
        stack_push(0);
        return;
    }
    boundary->header.view = surface->view;
    CurveSet set = {};
    set.header = &boundary->header;
    // A record tagged as a boundary curve keeps its segments one level down; other records carry
    // them directly.
    if (boundary->tag == kind::boundary_curve && boundary->boundary) {
        set.segments = boundary->boundary->segments;
        set.count = boundary->boundary->segment_count;
    } else {
        set.segments = boundary->segments;
        set.count = boundary->segment_count;
    }
    // Keeps the callbacks from being asked for segments that do not exist. at(0) is still called
    // for the preference and answers null.
    if (!set.segments) set.count = 0;
    write_on_surface(set);
}

// Accepts null, so a missing boundary counts as not outer.
bool is_outer(const CompositeCurveList *b) { return b && b->tag == kind::boundary_curve; }

// ---- parametric spline surfaces ----

bool patch_fits_114(const SplinePatch *p) {
    // Checks the blocks against the 4 by 4 room of a 114. A smaller block passes, because
    // add_coefficients fills it up with zeros.
    if (!p) return false;
    for (const SplineCoefficients &c : p->coefficients)
        if (c.row_count > 4 || c.column_count > 4) return false;
    return true;
}

// Writes 16 values whatever the size of the block, since the record has no place for a size. A 2
// by 2 block gives 4 coefficients and 12 zeros; a missing row is written as zeros too.
void add_coefficients(const SplineCoefficients &c) {
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 4; ++l) {
            if (c.rows && k < c.row_count && l < c.column_count && c.rows[k]) add_real(c.rows[k][l]);
            else add_parameter("0.0");
        }
}

// Reads the patches without any test: write_spline_surface must first have found the grid whole
// and its blocks no larger than 4 by 4. Bounds have no place in this record.
void write_entity_114(ParametricSplineSurface *s) {
    const int m = s->row_count, n = s->column_count;
    writer().type_counts[114]++;
    begin_entity_header(114, &s->header);
    start_parameters();
    add_integer(s->spline_type);
    add_integer(s->patch_type);
    add_integer(m);
    add_integer(n);
    // The breakpoints are the starts of the patches plus the end of the last one, so m = 3 rows
    // give 4 values in u. They are read along the first column, and those in v along the first
    // row.
    for (int r = 0; r < m; ++r) add_real(s->patches[r][0]->u_start);
    add_real(s->patches[m - 1][0]->u_end);
    for (int c = 0; c < n; ++c) add_real(s->patches[0][c]->v_start);
    add_real(s->patches[0][n - 1]->v_end);
    for (int r = 0; r < m; ++r) {
        for (int c = 0; c < n; ++c)
            for (const SplineCoefficients &k : s->patches[r][c]->coefficients) add_coefficients(k);
        // Each row of patches is followed by zeros for one further column: 3 coordinates of 16
        // coefficients make 48.
        for (int k = 0; k < 48; ++k) add_parameter("0.0");
    }
    end_entity();
}

// ---- conversions on the way ----

// A cone, a sphere or a torus as the Surface of Revolution its conversion builds.
void write_elementary_surface(int k, void *member, const SurfaceBounds *bounds) {
    // The revolution is a temporary. It is released after writing whether or not the conversion
    // worked, and a failed conversion or allocation pushes 0 as the surface's value.
    SurfaceOfRevolution *revolution = new_surface_of_revolution();
    int built = 0;
    if (revolution) {
        // The last branch takes whatever is neither cone nor sphere as a torus, so a new kind
        // routed here needs a branch of its own.
        if (k == kind::conical_surface) built = cone_to_revolution(static_cast<ConicalSurface *>(member), revolution);
        else if (k == kind::spherical_surface)
            built = sphere_to_revolution(static_cast<SphericalSurface *>(member), revolution);
        else built = torus_to_revolution(static_cast<ToroidalSurface *>(member), revolution);
    }
    if (built) write_surface_of_revolution(revolution, bounds);
    else stack_push(0);
    if (revolution) release_borrowed_revolution(revolution);
}

// The explicit-knot form (231) of a surface of kind 232, 233 or 234, or null.
BSplineSurfaceWithKnots *with_explicit_knots(int k, const BSplineSurface *surface) {
    // The caller owns the result and has to set its use count to 0 before releasing it, as is done
    // below on failure. Other kinds than the three tested leave done at 0 and give null.
    BSplineSurfaceWithKnots *out = new_b_spline_surface_with_knots();
    if (!out) return nullptr;
    int done = 0;
    if (k == kind::quasi_uniform_surface) done = quasi_uniform_surface_to_knots(surface, out);
    else if (k == kind::piecewise_bezier_surface) done = piecewise_bezier_surface_to_knots(surface, out);
    else if (k == kind::bezier_surface) done = bezier_surface_to_knots(surface, out);
    if (done) return out;
    out->header.use_count = 0;
    release_b_spline_surface_with_knots(out);
    return nullptr;
}

// SURF_TO_FIL: the surface's natural boundary as curves instead of the surface. False when
// the surface cannot be converted (it is then written as it is).
bool written_as_boundary(int k, BSplineSurface *surface) {
    // natural_boundary takes explicit knots, so the surface is converted first. When either step
    // gives nothing, no value has been pushed and the caller may still write the surface.
    BSplineSurfaceWithKnots *knotted = with_explicit_knots(k, surface);
    if (!knotted) return false;
    CompositeCurveList *boundary = natural_boundary(knotted);
    if (boundary) write_boundary(boundary, &surface->header);
    release_composite_curve_list(boundary);
    knotted->header.use_count = 0;
    release_b_spline_surface_with_knots(knotted);
    return boundary != nullptr;
}

// QUASIS_TO_BEZIER: the Bezier patches of a piecewise Bezier surface, each a 128. One patch
// stands for the surface; of several, the parent takes 0 and the patches stay in the file as
// they are. False when the surface cannot be split.
bool written_as_patches(BSplineSurface *surface) {
    BSplineSurface **patches = nullptr;
    // Filled by the splitter but not needed here; the patches are handled as one flat list of
    // count.
    int pu = 0, pv = 0;
    const int count = split_piecewise_bezier_surface(surface, &patches, &pu, &pv);
    if (count <= 0 || !patches) return false;
    // Several patches get a frame of their own so that their pointers stay out of the parent's. A
    // single patch pushes straight into the parent's frame and so stands for the surface.
    if (count > 1) stack_open_frame();
    for (int i = 0; i < count; ++i) {
        // No bounds are passed: each patch is written over its full range from 0 to 1.
        if (patches[i]) write_entity_128(net_of(kind::bezier_surface, &patches[i]->header, patches[i]->common), nullptr);
        else stack_push(0);
        if (patches[i]) patches[i]->header.use_count = 0;
        patches[i] = release_b_spline_surface(patches[i]);
    }
    pool_free(patches);
    if (count > 1) {
        // The parent expects one value for the surface, so the frame with count pointers is
        // emptied and a single 0 replaces it.
        discard(count);
        stack_push(0);
    }
    return true;
}

// The outer boundary's ends of a cylinder basis: its Surface of Revolution between them. False
// when the boundary or the conversion is missing.
bool written_as_bounded_cylinder(EntityRef *basis, const CompositeCurveList *outer) {
    if (!outer || !outer->boundary || outer->boundary->segment_count <= 0) return false;
    CylindricalSurface *cylinder = static_cast<CylindricalSurface *>(basis->member);
    // This path does not go through write_surface, which would otherwise hand the reference's
    // matrix down to the member.
    cylinder->header.transform = basis->header.transform;
    CartesianPoint first = {}, last = {};
    init_entity_header(&first.header);
    init_entity_header(&last.header);
    first.dimension = last.dimension = 3;
    // The two end points of the boundary become the limits of the cylinder in the conversion
    // below.
    boundary_extent(outer->boundary, &first, &last);
    SurfaceOfRevolution *revolution = new_surface_of_revolution();
    if (!revolution) return false;
    if (!cylinder_to_revolution(cylinder, &first, &last, revolution)) {
        release_borrowed_revolution(revolution);
        return false;
    }
    // Without bounds the 120 covers the full turn; the end points limit the surface along its
    // axis.
    write_surface_of_revolution(revolution, nullptr);
    release_borrowed_revolution(revolution);
    return true;
}

// The natural boundary of a B-spline basis (231 to 234), or null.
CompositeCurveList *basis_natural_boundary(const EntityRef *basis) {
    if (!basis || !basis->member) return nullptr;
    // Explicit knots can be used as they are. The other kinds go through a temporary copy, and a
    // kind that with_explicit_knots does not convert ends as null. The caller releases the
    // returned list.
    if (basis->kind == kind::b_spline_surface_with_knots)
        return natural_boundary(static_cast<BSplineSurfaceWithKnots *>(basis->member));
    BSplineSurfaceWithKnots *knotted = with_explicit_knots(basis->kind, static_cast<BSplineSurface *>(basis->member));
    if (!knotted) return nullptr;
    CompositeCurveList *boundary = natural_boundary(knotted);
    knotted->header.use_count = 0;
    release_b_spline_surface_with_knots(knotted);
    return boundary;
}
}  // namespace

// ---- the dispatchers ----

int current_surface() { return writer().surface_pointer; }

// Sends a surface of any kind to its writer. The null tests come before the nesting test because
// writer() needs an existing writer. What cannot be written pushes 0, so that a parent popping one
// value for its surface stays in step.
void write_surface(EntityRef *surface, const SurfaceBounds *bounds) {
    if (!surface || !surface->member || !iges_writer() || writer().surface_nesting >= NESTING_MAX) {
        stack_push(0);
        return;
    }
    // Read before any clamping, which may change the kind stored in the reference.
    const int k = surface->kind;
    EntityHeader *member = member_header(surface);
    if (k != kind::surface) {
        // The writers look at the member's header, so the matrix set on the reference is handed
        // down. A nested reference is left out: its member is another reference, which does the
        // same when its turn comes.
        member->transform = surface->header.transform;
        // The blank status is handed down for these kinds alone; write_trimmed_surface therefore
        // sets it on the member itself.
        if (k == kind::b_spline_surface_with_knots || k == kind::quasi_uniform_surface || k == kind::bezier_surface ||
            k == kind::rational_b_spline_surface || k == kind::rational_b_spline_surface_with_knots)
            member->blank_status = surface->header.blank_status;
    }
    // Kinds 221 and 231 over a B-spline with knots are clamped to their domain first and then
    // written as what they became (a kind-236 surface, not clamped twice); a 236 is clamped and
    // written whether the clamping took or not. Bounds of a clamped 221 are not used.
    if ((k == kind::rectangular_trimmed_surface || k == kind::b_spline_surface_with_knots) &&
        surface_needs_clamp(surface) && clamp_surface_with_irit(surface) == 0 &&
        surface->kind == kind::rational_b_spline_surface_with_knots) {
        ++writer().surface_nesting;
        write_bspline_surface(surface->kind, surface->member, bounds);
        --writer().surface_nesting;
        return;
    }
    if (k == kind::rational_b_spline_surface_with_knots && surface_needs_clamp(surface))
        clamp_surface_with_irit(surface);  // replaced or not, written as it now stands
    // Trimmed, offset, replicated and nested surfaces come back into this function, so the count
    // stays raised during the whole switch and is lowered at its single exit.
    ++writer().surface_nesting;
    // Taken after the clamping, which may have replaced the member.
    void *m = surface->member;
    switch (k) {
        case kind::conical_surface:
        case kind::spherical_surface:
        case kind::toroidal_surface:
            write_elementary_surface(k, m, bounds);
            break;
        case kind::plane: write_plane(static_cast<Plane *>(m)); break;
        case kind::cylindrical_surface: write_cylinder(static_cast<CylindricalSurface *>(m), bounds); break;
        case kind::surface_of_linear_extrusion:
            write_tabulated_cylinder(static_cast<SurfaceOfLinearExtrusion *>(m));
            break;
        case kind::surface_of_revolution:
            write_surface_of_revolution(static_cast<SurfaceOfRevolution *>(m), bounds);
            break;
        case kind::ruled_surface: write_ruled_surface(static_cast<RuledSurface *>(m)); break;
        case kind::rectangular_trimmed_surface: {
            RectangularTrimmedSurface *t = static_cast<RectangularTrimmedSurface *>(m);
            // The trim's own limits replace the bounds handed in. No entity is written for the
            // trim itself: the basis takes its place and pushes the value.
            SurfaceBounds own = {t->u1, t->u2, t->v1, t->v2};
            write_surface(t->basis_surface, &own);
            break;
        }
        case kind::curve_bounded_surface: write_trimmed_surface(static_cast<CurveBoundedSurface *>(m)); break;
        case kind::b_spline_surface:
        case kind::b_spline_surface_with_knots:
        case kind::quasi_uniform_surface:
        case kind::piecewise_bezier_surface:
        case kind::bezier_surface:
        case kind::rational_b_spline_surface:
        case kind::rational_b_spline_surface_with_knots:
            write_bspline_surface(k, m, bounds);
            break;
        // The member is another reference and not a surface record, hence the second round with
        // the same bounds.
        case kind::surface: write_surface(static_cast<EntityRef *>(m), bounds); break;
        case kind::offset_surface: write_offset_surface(static_cast<OffsetSurface *>(m)); break;
        case kind::parametric_spline_surface:
            write_spline_surface(static_cast<ParametricSplineSurface *>(m), bounds);
            break;
        case kind::surface_replica: write_surface_replica(static_cast<SurfaceReplica *>(m), bounds); break;
        default: stack_push(0); break;
    }
    --writer().surface_nesting;
}

// The kinds are compared as an ordered range, so a kind outside cartesian_point to group is
// treated like a missing item and pushes 0.
void write_item(EntityRef *item) {
    if (!item || item->kind < kind::cartesian_point || item->kind > kind::group) {
        stack_push(0);
        return;
    }
    write_entity(item, nullptr);
}

// The transformation argument is ignored here and in the next two functions; the matrix comes from
// the headers.
void write_surface_entity(EntityRef *ref, const CartesianTransformationOperator3d *) { write_surface(ref, nullptr); }

// Here the member is itself a reference, so one level is skipped. A null member ends in
// write_surface, which pushes 0.
void write_nested_surface(EntityRef *ref, const CartesianTransformationOperator3d *) {
    write_surface(static_cast<EntityRef *>(ref->member), nullptr);
}

void write_surface_curve_entity(EntityRef *ref, const CartesianTransformationOperator3d *) {
    write_curve_on_surface(ref);
}

// The trimming values are not used: the curve is written over its whole length.
void write_curve_on_surface_limited(EntityRef *curve, TrimmingValue *, TrimmingValue *) {
    write_curve_on_surface(curve);
}

// ---- the writers ----

void write_ruled_surface(RuledSurface *surface) {
    // Raised before the two curves, so that they are written as parts, and lowered after
    // end_entity, because the surface itself belongs to the raised level. The other writers with
    // children follow the same pattern.
    writer().depth++;
    stack_open_frame();
    write_curve(surface->curve_1, nullptr, nullptr);
    write_curve(surface->curve_2, nullptr, nullptr);
    writer().type_counts[118]++;
    begin_entity_header(118, &surface->header);
    // The record carries no developable or direction flag: both are 0.
    writer().current.form = 1;
    start_parameters();
    // Comes back in writing order: curve_1 first, then curve_2.
    add_integer(stack_pop());
    add_integer(stack_pop());
    add_parameter("0");
    add_parameter("0");
    end_entity();
    writer().depth--;
}

void write_surface_of_revolution(SurfaceOfRevolution *surface, const SurfaceBounds *bounds) {
    const Axis1Placement *axis = surface->axis_position;
    // A missing axis placement or location puts the axis at the origin, and unit supplies z for a
    // missing direction.
    double from[3] = {coordinate(axis ? axis->location : nullptr, 0), coordinate(axis ? axis->location : nullptr, 1),
                      coordinate(axis ? axis->location : nullptr, 2)};
    double along[3];
    unit(axis ? axis->axis : nullptr, along);
    writer().depth++;
    stack_open_frame();
    // The axis must be pushed before the swept curve, the order in which end_revolution takes
    // them.
    write_line_along(&surface->header, from, along);
    if (surface->swept_curve) surface->swept_curve->header.view = surface->header.view;
    write_curve(surface->swept_curve, nullptr, nullptr);
    // Also lowers the depth raised above.
    end_revolution(&surface->header, bounds);
}

// Written as a line parallel to the axis, turned about the axis. Both lines are built here, the
// axis first as end_revolution expects.
void write_cylinder(CylindricalSurface *surface, const SurfaceBounds *bounds) {
    const Axis2Placement3d *p = surface->position;
    double from[3] = {coordinate(p ? p->location : nullptr, 0), coordinate(p ? p->location : nullptr, 1),
                      coordinate(p ? p->location : nullptr, 2)};
    double along[3], radial[3];
    unit(p ? p->axis : nullptr, along);
    if (p && p->ref_direction) {
        unit(p->ref_direction, radial);
    } else {
        // No reference direction: any direction across the axis.
        const double *a = along;
        // Picks x, or y when the axis is within about 26 degrees of x, so that the helper is never
        // parallel to the axis. For the axis (0, 0, 1) it is x; for (1, 0, 0) it is y.
        double t[3] = {std::fabs(a[0]) < 0.9 ? 1.0 : 0.0, std::fabs(a[0]) < 0.9 ? 0.0 : 1.0, 0.0};
        double d = t[0] * a[0] + t[1] * a[1] + t[2] * a[2];
        Direction r = {};
        // Removes the part along the axis. What is left is perpendicular to it and, thanks to the
        // choice above, far from zero length before unit scales it.
        for (int k = 0; k < 3; ++k) r.ratios[k] = t[k] - d * a[k];
        unit(&r, radial);
    }
    double start[3], length[3];
    for (int k = 0; k < 3; ++k) {
        // A radius of 5 about z through the origin, with radial (1, 0, 0), gives a line from (5,
        // 0, 0) to (5, 0, 50).
        start[k] = from[k] + surface->radius * radial[k];
        // The length is fixed and does not depend on the bounds, of which end_revolution uses the
        // u pair alone.
        length[k] = 50.0 * along[k];
    }
    writer().depth++;
    stack_open_frame();
    write_line_along(&surface->header, from, along);
    write_line_along(&surface->header, start, length);
    end_revolution(&surface->header, bounds);
}

void write_tabulated_cylinder(SurfaceOfLinearExtrusion *surface) {
    EntityRef *directrix = surface->swept_curve;
    writer().depth++;
    stack_open_frame();
    write_curve(directrix, nullptr, nullptr);
    CartesianPoint start = {};
    init_entity_header(&start.header);
    // The start point is needed for the end point below; it stays at the origin when there is no
    // curve to ask.
    if (directrix && directrix->member) curve_start_point(directrix, &start);
    const Direction *d = surface->extrusion_axis ? surface->extrusion_axis->orientation : nullptr;
    writer().type_counts[122]++;
    begin_entity_header(122, &surface->header);
    start_parameters();
    add_integer(stack_pop());
    // The record wants a point and not a direction: the end of the line that starts where the
    // curve starts. A start of (1, 2, 0) with ratios (0, 0, 1) gives (1, 2, 1).
    for (int k = 0; k < 3; ++k) add_real(start.coordinates[k] + (d ? d->ratios[k] : 0.0));
    end_entity();
    writer().depth--;
}

// The member must be a record of the type that k names, as it is cast without a test. Apart from
// the detours by settings, each case gathers its record into a Net for write_entity_128.
void write_bspline_surface(int k, void *member, const SurfaceBounds *bounds) {
    switch (k) {
        case kind::b_spline_surface: {
            BSplineSurfaceSelect *s = static_cast<BSplineSurfaceSelect *>(member);
            // The record may only wrap a more specific one. That one is written instead and takes
            // the wrapper's matrix, since its own header is the one the writer reads.
            if (s->subtype_kind >= kind::b_spline_surface_with_knots &&
                s->subtype_kind <= kind::rational_b_spline_surface_with_knots) {
                if (!s->member) {
                    stack_push(0);
                    return;
                }
                static_cast<ModelEntity *>(s->member)->header.transform = s->header.transform;
                write_bspline_surface(s->subtype_kind, s->member, bounds);
                return;
            }
            // Its own net carries no degree: it is written as the bilinear net through its points.
            Net n = {};
            n.kind = kind::b_spline_surface;
            n.header = &s->header;
            // Degree 1 makes the surface pass through its points. Three points in one direction
            // get the knots 0,0,1,2,2 from the default branch of add_knots.
            n.degree[0] = n.degree[1] = 1;
            n.count[0] = s->u_count;
            n.count[1] = s->v_count;
            n.points = s->control_points;
            n.surface_form = 10;
            write_entity_128(n, bounds);
            return;
        }
        case kind::b_spline_surface_with_knots: {
            BSplineSurfaceWithKnots *s = static_cast<BSplineSurfaceWithKnots *>(member);
            Net n = net_of(k, &s->header, s->common);
            // Knots and multiplicities are borrowed from the record. The weights stay null, which
            // suits a kind that rational rejects.
            n.knot_count[0] = s->u_knot_count;
            n.knot_count[1] = s->v_knot_count;
            n.multiplicities[0] = s->u_multiplicities;
            n.multiplicities[1] = s->v_multiplicities;
            n.knots[0] = s->u_knots;
            n.knots[1] = s->v_knots;
            write_entity_128(n, bounds);
            return;
        }
        case kind::rational_b_spline_surface_with_knots: {
            RationalBSplineSurfaceWithKnots *s = static_cast<RationalBSplineSurfaceWithKnots *>(member);
            Net n = net_of(k, &s->header, s->common);
            n.knot_count[0] = s->u_knot_count;
            n.knot_count[1] = s->v_knot_count;
            n.multiplicities[0] = s->u_multiplicities;
            n.multiplicities[1] = s->v_multiplicities;
            n.knots[0] = s->u_knots;
            n.knots[1] = s->v_knots;
            n.weights = s->weights;
            write_entity_128(n, bounds);
            return;
        }
        case kind::rational_b_spline_surface: {
            RationalBSplineSurface *s = static_cast<RationalBSplineSurface *>(member);
            Net n = net_of(k, &s->header, s->common);
            // Weights without explicit knots: add_knots makes the uniform sequence for this kind.
            n.weights = s->weights;
            write_entity_128(n, bounds);
            return;
        }
        case kind::quasi_uniform_surface:
        case kind::piecewise_bezier_surface:
        case kind::bezier_surface: {
            BSplineSurface *s = static_cast<BSplineSurface *>(member);
            // The boundary is tried before the patches, so SURF_TO_FIL wins when both settings are
            // on. Each attempt that returns false has pushed nothing, and the surface falls
            // through to the plain 128.
            if (current_settings().SURF_TO_FIL && written_as_boundary(k, s)) return;
            if (k == kind::piecewise_bezier_surface && current_settings().QUASIS_TO_BEZIER && written_as_patches(s)) return;
            write_entity_128(net_of(k, &s->header, s->common), bounds);
            return;
        }
        default:
            stack_push(0);
            return;
    }
}

void write_offset_surface(OffsetSurface *surface) {
    if (current_settings().OFFSET_TO_SURFACE) {
        EntityRef approximation = {};
        init_entity_header(&approximation.header);
        // Zero means success here, unlike the conversions that return nonzero when done. On
        // failure the function goes on and writes the 140 over the basis surface.
        if (offset_surface_with_irit(surface, &approximation) == 0 && approximation.member) {
            // The approximation takes the attributes of the offset surface, matrix included, and
            // write_surface then hands the matrix down to the member.
            copy_entity_header(&approximation.header, &surface->header);
            write_surface(&approximation, nullptr);
            // Taken after writing: the clamping may have replaced it.
            RationalBSplineSurfaceWithKnots *r = static_cast<RationalBSplineSurfaceWithKnots *>(approximation.member);
            r->header.use_count = 0;
            release_rational_b_spline_surface_with_knots(r);
            return;
        }
    }
    writer().depth++;
    stack_open_frame();
    write_surface(surface->basis_surface, nullptr);
    writer().type_counts[140]++;
    begin_entity_header(140, &surface->header);
    start_parameters();
    add_parameter("0");
    add_parameter("0");
    add_parameter("0");
    add_real(surface->distance);
    add_integer(stack_pop());
    end_entity();
    writer().depth--;
}

void write_spline_surface(ParametricSplineSurface *surface, const SurfaceBounds *bounds) {
    const int m = surface->row_count, n = surface->column_count;
    // All patches have to be present before the checks below and write_entity_114 read them. The
    // loops stop at the first hole.
    bool whole = m > 0 && n > 0 && surface->patches;
    for (int r = 0; whole && r < m; ++r) {
        if (!surface->patches[r]) whole = false;
        for (int c = 0; whole && c < n; ++c)
            if (!surface->patches[r][c]) whole = false;
    }
    if (!whole) {
        stack_push(0);  // a patch grid with holes has no breakpoints to write
        return;
    }
    // The 114 holds bicubic patches: a bigger block has no place in it.
    bool bicubic = true;
    // One oversized block is enough to rule out the 114 for the whole surface.
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < n; ++c)
            if (!patch_fits_114(surface->patches[r][c])) bicubic = false;
    if (current_settings().PARAMS_TO_BSPLINE || !bicubic) {
        BSplineSurface *bezier = new_b_spline_surface();
        // The bounds are of use only in this form. When the conversion fails, a bicubic surface
        // can still be written as a 114 below, while a bigger one has no form left and pushes 0.
        if (bezier && spline_surface_to_piecewise_bezier(surface, bezier)) {
            write_entity_128(net_of(kind::piecewise_bezier_surface, &bezier->header, bezier->common), bounds);
            bezier->header.use_count = 0;  // the spline's count came with its header
            release_b_spline_surface(bezier);
            return;
        }
        if (bezier) release_b_spline_surface(bezier);
    }
    if (!bicubic) {
        stack_push(0);
        return;
    }
    write_entity_114(surface);
}

void write_surface_replica(SurfaceReplica *replica, const SurfaceBounds *bounds) {
    EntityRef *parent = replica->parent_surface;
    // Without a transformation the parent is written as it stands; a missing parent pushes 0
    // inside write_surface.
    if (!parent || !replica->transformation) {
        write_surface(parent, bounds);
        return;
    }
    writer().depth++;
    // The frame exists to catch the pointer of the transformation, which is popped two lines below
    // and so does not reach the parent's values.
    stack_open_frame();
    write_transformation_3d(replica->transformation);
    // Stored on the reference, from where write_surface hands it down to the member. It has to be
    // set before that call.
    parent->header.transform = stack_pop();
    writer().depth--;
    // The depth is back at the caller's level, so the parent surface takes the place of the
    // replica, with no entity for the replica itself.
    write_surface(parent, bounds);
}

void write_curve_on_surface(EntityRef *curve) {
    if (!curve || !curve->member) {
        stack_push(0);
        return;
    }
    CurveSet set = {};
    set.single = curve;
    set.count = 1;
    // A single curve lends its own header to the 142, and its own view to the 3D curve.
    set.header = member_header(curve);
    write_on_surface(set);
}

void write_trimmed_surface(CurveBoundedSurface *surface) {
    const Settings &s = current_settings();
    // A missing array or a negative count is treated as no boundaries, so the loops below need no
    // further test.
    const int n = surface->boundaries && surface->boundary_count > 0 ? surface->boundary_count : 0;
    const bool restricted = n >= s.MAX_RESTRICTION;
    // Three outcomes: a 144 with its curves; with too many boundaries, the basis as an independent
    // surface and loose 3D curves; with SURF_TO_FIL, the boundary curves alone.
    bool entity = !restricted && !s.SURF_TO_FIL;
    if (entity) writer().depth++;
    EntityRef *basis = surface->basis_surface;
    const bool basis_written = !s.SURF_TO_FIL;
    // The number of values the frame will hold: one for the basis, if written, and one per
    // boundary, null ones included. The pops at the end rely on it.
    const int pushed = (basis_written ? 1 : 0) + (n > 0 ? n : 0);
    if (pushed > 0) stack_open_frame();
    int outer = -1;
    // The first boundary tagged as outer is taken; a later one with the same tag is written among
    // the inner ones.
    for (int i = 0; i < n && outer < 0; ++i)
        if (is_outer(surface->boundaries[i])) outer = i;
    if (basis_written) {
        // A plane bounded by curves becomes the bilinear patch over its boundaries' extent.
        if (basis && basis->kind == kind::plane && basis->member) plane_to_patch(surface);
        // Read again, because plane_to_patch may have replaced the basis.
        basis = surface->basis_surface;
        if (basis) basis->header.view = surface->header.view;
        if (basis && basis->kind == kind::cylindrical_surface && basis->member &&
            written_as_bounded_cylinder(basis, outer >= 0 ? surface->boundaries[outer] : nullptr)) {
            // written: the cylinder between the ends of its outer boundary
        } else if (restricted) {
            // Written as an independent surface, visible.
            const int depth = writer().depth;
            // The surface's writer raises the depth by one, so starting from 0 makes it an
            // independent entity. The old depth is put back for the boundaries.
            writer().depth = 0;
            if (basis) basis->header.blank_status = 0;
            // Set on the member as well, since write_surface copies the blank status for some
            // kinds only.
            if (basis && basis->member) member_header(basis)->blank_status = 0;
            write_surface(basis, nullptr);
            writer().depth = depth;
        } else {
            write_surface(basis, nullptr);
        }
    }
    // A 144 of no surface would be unreadable: its boundaries then stand alone.
    if (entity && basis_written && stack_top() == 0) {
        entity = false;
        writer().depth--;
    }
    const int previous = writer().surface_pointer;
    // write_on_surface reads this pointer for its 142; with 0 it writes the 3D curves alone. The
    // previous value is kept because a trimmed surface may be written inside another.
    writer().surface_pointer = entity ? stack_top() : 0;
    // Without an outer boundary the basis's own may be asked for.
    CompositeCurveList *natural = nullptr;
    if (outer < 0 && (s.AJOUT_FRONTIERE_NAT || s.SURF_TO_FIL)) natural = basis_natural_boundary(basis);
    int written = pushed;
    if (natural) {
        // With nothing counted beforehand no frame has been opened yet, so the natural boundary
        // needs its own.
        if (written == 0) stack_open_frame();
        write_boundary(natural, &surface->header);
        natural = release_composite_curve_list(natural);
        ++written;
    }
    // A natural boundary raises written above pushed and counts as the outer one.
    const bool has_outer = outer >= 0 || written > pushed;
    // Written ahead of the others whatever its place in the list, because the record wants the
    // outer curve right after the basis.
    if (outer >= 0) write_boundary(surface->boundaries[outer], &surface->header);
    for (int i = 0; i < n; ++i)
        if (i != outer) write_boundary(surface->boundaries[i], &surface->header);
    writer().surface_pointer = previous;
    // Everything written stays in the file, but its pointers are dropped and the parent gets a
    // single 0. With written at 0 no frame was opened and discard does nothing.
    if (!entity) {
        discard(written);
        stack_push(0);
        return;
    }
    writer().type_counts[144]++;
    begin_entity_header(144, &surface->header);
    start_parameters();
    add_integer(stack_pop());
    char text[48];
    // An outer boundary from the list is not an inner one; a natural one was never in the list.
    // Three boundaries with one outer give 1,2, and two boundaries plus a natural one also give
    // 1,2.
    const int inner = outer >= 0 ? n - 1 : n;
    st_sprintf(text, "%d,%d", has_outer ? 1 : 0, inner);
    add_parameter(text);
    // Without an outer boundary its pointer is still a field of the record and is written as 0.
    if (!has_outer) add_parameter("0");
    // The basis has been taken, so written - 1 curves remain, the outer one first. A basis with an
    // outer boundary and two holes has written = 4 and pops 3 here.
    for (int i = 0; i < written - 1; ++i) add_integer(stack_pop());
    end_entity();
    writer().depth--;
}
