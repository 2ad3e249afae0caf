// View entities of the shapes the decoders of lines, circles and ellipses build, and a deep
// comparison of two such entities, field by field.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "geometry/kinds.h"
#include "geometry/records.h"

namespace compact_fixture {

// Builds view entities by hand with fixed numbers, so that two calls with the same arguments give
// two separate but equal entities, one to keep as a reference and one to work on. The comparisons
// walk two entities side by side and join the texts of the differences, so an empty string means
// that none was found. The scribblers follow the same links and overwrite fields in place without
// replacing a record. The kind decides how a member is cast, so both comparison and scribbling
// need the entity in its expanded form.
inline void label(EntityHeader *h, const char *name, int colour, int number) {
    // strncpy also fills the rest of the name with zeros up to the byte before the last. Headers
    // are compared byte by byte, so leftovers behind a shorter name would count as a difference.
    std::strncpy(h->name, name, ENTITY_NAME_SIZE - 1);
    h->colour = colour;
    h->level = 7;
    h->line_weight = 350;
    h->line_font = 2;
    h->entity_number = number;
}

// A line from (x0, y0) to (x1, y1), its direction (b, -a), as the line decoder makes it.
inline EntityRef *line_entity(double x0, double y0, double x1, double y1, double a, double b) {
    EntityRef *ref = new_entity_ref();
    Line *l = new_line();
    label(&l->header, "LINE", 3, 41);
    l->start_point = new_point_xy(x0, y0);
    l->end_point = new_point_xy(x1, y1);
    l->direction = new_vector();
    // Taken from a and b alone and not from the points: a = 0.8 and b = -0.6 give (-0.6, -0.8, 0).
    l->direction->orientation = new_direction_xyz(b, -a, 0.0);
    l->direction->magnitude = 1.25;
    ref->kind = kind::line;
    ref->member = l;
    return ref;
}

// The placement hangs on a reference of its own, with the z axis as its normal. The ref direction
// is stored as passed and not brought to length 1, so callers pass unit directions such as (0.6,
// 0.8).
inline EntityRef *conic_position(double x, double y, double rx, double ry) {
    EntityRef *p = new_entity_ref();
    p->kind = kind::axis2_placement_3d;
    auto *a = new_axis2_placement_3d();
    p->member = a;
    a->location = new_point_xyz(x, y, 0.0);
    a->ref_direction = new_direction_xyz(rx, ry, 0.0);
    a->axis = new_direction_xyz(0.0, 0.0, 1.0);
    return p;
}

// A circle (conic_kind 111) or an ellipse (112) on a curve reference, whole or trimmed
// between two points at the angles a1 and a2, as the conic decoders hang it.
inline EntityRef *conic_entity(int conic_kind, bool trimmed, double a1 = 0.5, double a2 = 2.0) {
    EntityRef *curve = new_entity_ref();
    label(&curve->header, "ARC", 5, 42);
    void *conic;
    if (conic_kind == kind::circle) {
        Circle *c = new_circle();
        // Copied so that conic and curve carry one and the same header. The same is done for trim
        // and basis below; OnlyTheDecodersShapesAreMadeCompact expects a trim with another level
        // to be refused.
        copy_entity_header(&c->header, &curve->header);
        c->position = conic_position(1.5, -2.0, 1.0, 0.0);
        c->radius = 3.25;
        conic = c;
    } else {
        Ellipse *e = new_ellipse();
        copy_entity_header(&e->header, &curve->header);
        e->position = conic_position(-1.0, 4.0, 0.6, 0.8);
        e->semi_axis_1 = 5.0;
        e->semi_axis_2 = 2.5;
        conic = e;
    }
    curve->kind = conic_kind;
    curve->member = conic;
    if (trimmed) {
        TrimmedCurve *t = new_trimmed_curve();
        // The basis takes over the conic, and the curve then points at the trim, so the conic
        // hangs from one place only and is released once.
        EntityRef *basis = new_entity_ref();
        copy_entity_header(&t->header, &curve->header);
        copy_entity_header(&basis->header, &curve->header);
        basis->kind = conic_kind;
        basis->member = conic;
        t->basis_curve = basis;
        t->master_representation = 0;
        t->trim_1[0].kind = kind::cartesian_point;
        // Each end is given twice, in slot 0 as a point and in slot 1 as a parameter. The points
        // are the same for whatever angles are passed; only the parameters follow a1 and a2.
        t->trim_1[0].point = new_point_xyz(0.25, 0.5, 0.0);
        t->trim_1[1].kind = kind::TRIM_PARAMETER;
        t->trim_1[1].parameter = a1;
        t->trim_2[0].kind = kind::cartesian_point;
        t->trim_2[0].point = new_point_xyz(-0.75, 1.5, 0.0);
        t->trim_2[1].kind = kind::TRIM_PARAMETER;
        t->trim_2[1].parameter = a2;
        curve->kind = kind::trimmed_curve;
        curve->member = t;
    }
    EntityRef *ref = new_entity_ref();
    ref->kind = kind::curve;
    ref->member = curve;
    return ref;
}

// ---- deep comparison: every field; pointers only as present or absent ----

inline std::string same_bytes(const void *a, const void *b, std::size_t n, const char *what) {
    // Stricter than == for numbers: 0.0 and -0.0 have different bytes and count as a difference.
    return std::memcmp(a, b, n) == 0 ? "" : std::string(what) + " differs; ";
}

inline std::string compare_header(const EntityHeader &a, const EntityHeader &b, const char *what) {
    return same_bytes(&a, &b, sizeof a, what);
}

inline std::string compare_point(const CartesianPoint *a, const CartesianPoint *b, const char *what) {
    // As at least one of them is null here, a == b holds only when both are: two absent points
    // agree, one absent point is a difference.
    if (!a || !b) return a == b ? "" : std::string(what) + " present in one only; ";
    return compare_header(a->header, b->header, what) + (a->dimension == b->dimension ? "" : "dimension; ") +
           same_bytes(a->coordinates, b->coordinates, sizeof a->coordinates, what);
}

inline std::string compare_direction(const Direction *a, const Direction *b, const char *what) {
    if (!a || !b) return a == b ? "" : std::string(what) + " present in one only; ";
    return compare_header(a->header, b->header, what) + same_bytes(a->ratios, b->ratios, sizeof a->ratios, what);
}

inline std::string compare_line(const Line *a, const Line *b) {
    std::string d = compare_header(a->header, b->header, "line header") +
                    compare_point(a->start_point, b->start_point, "start") + compare_point(a->end_point, b->end_point, "end");
    if (!a->direction || !b->direction) return d + (a->direction == b->direction ? "" : "vector; ");
    d += compare_header(a->direction->header, b->direction->header, "vector header");
    d += a->direction->magnitude == b->direction->magnitude ? "" : "magnitude; ";
    return d + compare_direction(a->direction->orientation, b->direction->orientation, "orientation");
}

inline std::string compare_position(const EntityRef *a, const EntityRef *b) {
    if (!a || !b) return a == b ? "" : "position present in one only; ";
    std::string d = compare_header(a->header, b->header, "position header") + (a->kind == b->kind ? "" : "position kind; ");
    // Precondition: both positions hold an Axis2Placement3d. The kind is compared but does not
    // choose the cast.
    const auto *pa = static_cast<const Axis2Placement3d *>(a->member);
    const auto *pb = static_cast<const Axis2Placement3d *>(b->member);
    if (!pa || !pb) return d + (pa == pb ? "" : "placement; ");
    return d + compare_header(pa->header, pb->header, "placement header") +
           compare_point(pa->location, pb->location, "location") +
           compare_direction(pa->ref_direction, pb->ref_direction, "ref direction") +
           compare_direction(pa->axis, pb->axis, "axis");
}

inline std::string compare_conic(int kind_code, const void *a, const void *b) {
    if (kind_code == kind::hyperbola) {
        const auto *x = static_cast<const Hyperbola *>(a), *y = static_cast<const Hyperbola *>(b);
        return compare_header(x->header, y->header, "hyperbola header") + compare_position(x->position, y->position) +
               (x->semi_axis == y->semi_axis && x->semi_imag_axis == y->semi_imag_axis ? "" : "semi-axes; ");
    }
    if (kind_code == kind::circle) {
        const auto *x = static_cast<const Circle *>(a), *y = static_cast<const Circle *>(b);
        return compare_header(x->header, y->header, "circle header") + compare_position(x->position, y->position) +
               (x->radius == y->radius ? "" : "radius; ");
    }
    // Every kind that is neither hyperbola nor circle is read as an ellipse, so the caller must
    // pass a conic kind and two members of that kind.
    const auto *x = static_cast<const Ellipse *>(a), *y = static_cast<const Ellipse *>(b);
    return compare_header(x->header, y->header, "ellipse header") + compare_position(x->position, y->position) +
           (x->semi_axis_1 == y->semi_axis_1 && x->semi_axis_2 == y->semi_axis_2 ? "" : "semi-axes; ");
}

inline std::string compare_curve(const EntityRef *a, const EntityRef *b) {
    std::string d = compare_header(a->header, b->header, "curve header");
    // The kind tells what the member is, so with two different kinds the members cannot be
    // compared and the walk ends here.
    if (a->kind != b->kind) return d + "curve kind; ";
    if (a->kind != kind::trimmed_curve) return d + compare_conic(a->kind, a->member, b->member);
    const auto *x = static_cast<const TrimmedCurve *>(a->member), *y = static_cast<const TrimmedCurve *>(b->member);
    d += compare_header(x->header, y->header, "trim header");
    d += x->sense_agreement == y->sense_agreement && x->master_representation == y->master_representation ? "" : "sense; ";
    const TrimmingValue *vx[4] = {&x->trim_1[0], &x->trim_1[1], &x->trim_2[0], &x->trim_2[1]};
    const TrimmingValue *vy[4] = {&y->trim_1[0], &y->trim_1[1], &y->trim_2[0], &y->trim_2[1]};
    for (int i = 0; i < 4; ++i) {
        d += vx[i]->kind == vy[i]->kind && vx[i]->parameter == vy[i]->parameter ? "" : "trimming value; ";
        // Points are compared in the parameter slots as well, so a point that strays into slot 1
        // of a trim is reported when the other entity has none.
        d += compare_point(vx[i]->point, vy[i]->point, "trim point");
    }
    const EntityRef *bx = x->basis_curve, *by = y->basis_curve;
    d += compare_header(bx->header, by->header, "basis header") + (bx->kind == by->kind ? "" : "basis kind; ");
    return d + compare_conic(bx->kind, bx->member, by->member);
}

// What a writer may do to the records it is handed: header fields and numbers changed (the
// links are left alone). The view entity's own header is the drawing's and stays as the
// writer leaves it.
inline void scribble_header(EntityHeader *h) {
    h->view = 9;
    h->subordinate = 2;
    h->transform = 4;
    h->form = 1;
    h->colour = -3;
}

inline void scribble_point(CartesianPoint *p) {
    scribble_header(&p->header);
    // The line's ends are made by new_point_xy, so an expansion that takes up this record again
    // must set the dimension back as well as the coordinate.
    p->dimension = 3;
    p->coordinates[2] = 77.0;
}

inline void scribble_position(EntityRef *position) {
    scribble_header(&position->header);
    auto *a = static_cast<Axis2Placement3d *>(position->member);
    scribble_header(&a->header);
    scribble_point(a->location);
    a->axis->ratios[2] = -1.0;
    scribble_header(&a->ref_direction->header);
}

inline void scribble(EntityRef *ref) {
    if (ref->kind == kind::line) {
        Line *l = static_cast<Line *>(ref->member);
        scribble_header(&l->header);
        scribble_point(l->start_point);
        scribble_point(l->end_point);
        l->direction->magnitude = -5.0;
        l->direction->orientation->ratios[0] = 0.125;
        scribble_header(&l->direction->orientation->header);
        return;
    }
    EntityRef *curve = static_cast<EntityRef *>(ref->member);
    scribble_header(&curve->header);
    void *conic = curve->member;
    // Right for a whole conic. For a trimmed one the curve's member is the trim, and the conic
    // with its kind is found on the basis.
    int conic_kind = curve->kind;
    if (curve->kind == kind::trimmed_curve) {
        TrimmedCurve *t = static_cast<TrimmedCurve *>(curve->member);
        scribble_header(&t->header);
        t->sense_agreement = 0;
        t->trim_1[1].parameter = 99.0;
        scribble_point(t->trim_2[0].point);
        scribble_header(&t->basis_curve->header);
        conic = t->basis_curve->member;
        conic_kind = t->basis_curve->kind;
    }
    if (conic_kind == kind::circle) {
        Circle *c = static_cast<Circle *>(conic);
        scribble_header(&c->header);
        c->radius = 0.5;
        scribble_position(c->position);
    } else {
        Ellipse *e = static_cast<Ellipse *>(conic);
        scribble_header(&e->header);
        e->semi_axis_2 = 0.5;
        scribble_position(e->position);
    }
}

// "" when the two view entities hold the same records.
inline std::string compare_entities(const EntityRef *a, const EntityRef *b) {
    // Kinds are compared first because they decide how the members are cast. Anything but a line
    // is taken to hold a curve reference, so a polyline entity must not be passed in.
    if (a->kind != b->kind) return "kind " + std::to_string(a->kind) + " against " + std::to_string(b->kind);
    std::string d = compare_header(a->header, b->header, "reference header");
    if (a->kind == kind::line) return d + compare_line(static_cast<Line *>(a->member), static_cast<Line *>(b->member));
    return d + compare_curve(static_cast<EntityRef *>(a->member), static_cast<EntityRef *>(b->member));
}

}  // namespace compact_fixture
