// Compact view entities: the shape tests, the blocks and the records given back.
#include "geometry/compact.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "geometry/kinds.h"
#include "geometry/records_family.h"
#include "support/element_report.h"
#include "support/pool.h"

// The records below are held field by field: a record that gains a field must be held with it.
static_assert(sizeof(CartesianPoint) == sizeof(EntityHeader) + 32, "a point: dimension and three coordinates");
static_assert(sizeof(Direction) == sizeof(EntityHeader) + 24, "a direction: three ratios");
static_assert(sizeof(Vector) == sizeof(EntityHeader) + 16, "a vector: orientation and magnitude");
static_assert(sizeof(Line) == sizeof(EntityHeader) + 24, "a line: two points and a vector");
static_assert(sizeof(Axis2Placement3d) == sizeof(EntityHeader) + 24, "a placement: location and two directions");
static_assert(sizeof(EntityRef) == sizeof(EntityHeader) + 16, "a reference: kind, header and member");
static_assert(sizeof(Circle) == sizeof(EntityHeader) + 16, "a circle: position and radius");
static_assert(sizeof(Ellipse) == sizeof(EntityHeader) + 24, "an ellipse: position and two semi-axes");
static_assert(sizeof(TrimmingValue) == 24, "a trimming value: kind, point and parameter");
static_assert(sizeof(TrimmedCurve) == sizeof(EntityHeader) + 8 + 4 * sizeof(TrimmingValue) + 8,
              "a trimmed curve: basis, four trimming values, sense and master representation");

struct HeldPoint {
    double coordinates[3];
    int dimension;
};

struct CompactLine {
    EntityHeader header;  // the line's
    int source_type;
    HeldPoint start, end;
    double ratios[3];  // the direction vector's orientation
    double magnitude;
};

// One end of a trimmed curve as its decoder makes it: a point (trim_x[0], parameter 0) and a
// parameter (trim_x[1], no point).
struct HeldTrim {
    HeldPoint point;
    double parameter;
};

struct CompactConic {
    EntityHeader header;  // the curve reference's; the conic's and the trim's are copies of it
    int source_type;
    int conic_kind;  // kind::circle or kind::ellipse
    int trimmed;     // 1: a trimmed curve on the conic, else the conic alone
    double axes[2];  // the radius, or the two semi-axes
    HeldPoint location;
    double ref_direction[3];
    double axis[3];
    // Held only when trimmed: a whole conic's block ends here.
    int sense_agreement;
    int master_representation;
    HeldTrim trims[2];  // trim_1, trim_2
};

namespace {

bool enabled = true;

// The header every constructor starts a record with.
const EntityHeader &default_header() {
    static const EntityHeader h = [] {
        EntityHeader x;
        init_entity_header(&x);
        return x;
    }();
    return h;
}

bool same_header(const EntityHeader &a, const EntityHeader &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The header a decoder's copy of `source` has: every field, the use count left at 0.
EntityHeader copied_header(const EntityHeader &source) {
    EntityHeader h = source;
    h.use_count = 0;
    return h;
}

bool plain_point(const CartesianPoint *p) { return p && same_header(p->header, default_header()); }
bool plain_direction(const Direction *d) { return d && same_header(d->header, default_header()); }

void hold_point(HeldPoint *held, const CartesianPoint *p) {
    std::memcpy(held->coordinates, p->coordinates, sizeof held->coordinates);
    held->dimension = p->dimension;
}

CartesianPoint *point_of(const HeldPoint &held) {
    CartesianPoint *p = new_cartesian_point();
    if (p) {
        std::memcpy(p->coordinates, held.coordinates, sizeof p->coordinates);
        p->dimension = held.dimension;
    }
    return p;
}

Direction *direction_of(const double ratios[3]) { return new_direction_xyz(ratios[0], ratios[1], ratios[2]); }

// ---- lines ----

bool compactable_line(const Line *l) {
    if (!l || l->header.use_count != 0) return false;
    const Vector *v = l->direction;
    return plain_point(l->start_point) && plain_point(l->end_point) && v && same_header(v->header, default_header()) &&
           plain_direction(v->orientation);
}

void hold_line(CompactLine *c, const Line *l, int source_type) {
    std::memset(c, 0, sizeof *c);
    c->header = l->header;
    c->source_type = source_type;
    hold_point(&c->start, l->start_point);
    hold_point(&c->end, l->end_point);
    std::memcpy(c->ratios, l->direction->orientation->ratios, sizeof c->ratios);
    c->magnitude = l->direction->magnitude;
}

Line *line_of(const CompactLine *c) {
    Line *l = new_line();
    if (!l) return nullptr;
    l->header = c->header;
    l->start_point = point_of(c->start);
    l->end_point = point_of(c->end);
    l->direction = new_vector();
    if (!l->start_point || !l->end_point || !l->direction) return release_line(l);
    l->direction->orientation = direction_of(c->ratios);
    l->direction->magnitude = c->magnitude;
    if (!l->direction->orientation) return release_line(l);
    return l;
}

// ---- conics ----

bool plain_position(const EntityRef *p) {
    if (!p || p->kind != kind::axis2_placement_3d || !same_header(p->header, default_header())) return false;
    const auto *a = static_cast<const Axis2Placement3d *>(p->member);
    return a && same_header(a->header, default_header()) && plain_point(a->location) &&
           plain_direction(a->ref_direction) && plain_direction(a->axis);
}

// The conic under `curve` (kind circle or ellipse) when its shape can be held; else null.
const ModelEntity *compactable_conic(int conic_kind, const void *member, const EntityHeader &expected) {
    if (!member) return nullptr;
    const EntityRef *position;
    if (conic_kind == kind::circle) position = static_cast<const Circle *>(member)->position;
    else if (conic_kind == kind::ellipse) position = static_cast<const Ellipse *>(member)->position;
    else return nullptr;
    const auto *conic = static_cast<const ModelEntity *>(member);
    if (!same_header(conic->header, expected) || !plain_position(position)) return nullptr;
    return conic;
}

// A trim of the usual pair: the point, its parameter slot untouched, then the parameter.
bool compactable_trim(const TrimmingValue pair[2]) {
    return pair[0].kind == kind::cartesian_point && plain_point(pair[0].point) && pair[0].parameter == 0.0 &&
           !std::signbit(pair[0].parameter) && pair[1].kind == kind::TRIM_PARAMETER && pair[1].point == nullptr;
}

void hold_trim(HeldTrim *held, const TrimmingValue pair[2]) {
    hold_point(&held->point, pair[0].point);
    held->parameter = pair[1].parameter;
}

// The usual pair from its held numbers; the point given (a new one, or one filled again).
void set_trim(TrimmingValue pair[2], const HeldTrim &held, CartesianPoint *point) {
    pair[0].kind = kind::cartesian_point;
    pair[0].point = point;
    pair[0].parameter = 0.0;
    pair[1].kind = kind::TRIM_PARAMETER;
    pair[1].point = nullptr;
    pair[1].parameter = held.parameter;
}

void hold_conic(CompactConic *c, int conic_kind, const void *member) {
    const EntityRef *position;
    c->conic_kind = conic_kind;
    if (conic_kind == kind::circle) {
        const auto *circle = static_cast<const Circle *>(member);
        position = circle->position;
        c->axes[0] = circle->radius;
    } else {
        const auto *ellipse = static_cast<const Ellipse *>(member);
        position = ellipse->position;
        c->axes[0] = ellipse->semi_axis_1;
        c->axes[1] = ellipse->semi_axis_2;
    }
    const auto *a = static_cast<const Axis2Placement3d *>(position->member);
    hold_point(&c->location, a->location);
    std::memcpy(c->ref_direction, a->ref_direction->ratios, sizeof c->ref_direction);
    std::memcpy(c->axis, a->axis->ratios, sizeof c->axis);
}

const std::size_t WHOLE_CONIC_BYTES = offsetof(CompactConic, sense_agreement);

// Fills `c` from the curve reference when its shape can be held: returns the bytes of the
// block (a whole conic's ends before the trims), 0 when it cannot be held.
std::size_t hold_curve(CompactConic *c, const EntityRef *curve, int source_type) {
    const EntityHeader expected = copied_header(curve->header);
    if (curve->header.use_count != 0 || !curve->member) return 0;
    const TrimmedCurve *t = nullptr;
    int conic_kind = curve->kind;
    const void *member = curve->member;
    if (curve->kind == kind::trimmed_curve) {
        t = static_cast<const TrimmedCurve *>(curve->member);
        const EntityRef *basis = t->basis_curve;
        if (!same_header(t->header, expected) || !basis || !same_header(basis->header, expected)) return 0;
        if (!compactable_trim(t->trim_1) || !compactable_trim(t->trim_2)) return 0;
        conic_kind = basis->kind;
        member = basis->member;
    }
    if (!compactable_conic(conic_kind, member, expected)) return 0;

    std::memset(c, 0, sizeof *c);
    c->header = curve->header;
    c->source_type = source_type;
    hold_conic(c, conic_kind, member);
    if (!t) return WHOLE_CONIC_BYTES;
    c->trimmed = 1;
    c->sense_agreement = t->sense_agreement;
    c->master_representation = t->master_representation;
    hold_trim(&c->trims[0], t->trim_1);
    hold_trim(&c->trims[1], t->trim_2);
    return sizeof(CompactConic);
}

EntityRef *position_of(const CompactConic *c) {
    EntityRef *ref = new_placement_3d_ref(c->location.coordinates, c->ref_direction, c->axis);
    if (ref) static_cast<Axis2Placement3d *>(ref->member)->location->dimension = c->location.dimension;
    return ref;
}

// The conic record with its position; null when the pool ran out.
void *conic_of(const CompactConic *c, const EntityHeader &header) {
    EntityRef *position = position_of(c);
    if (!position) return nullptr;
    if (c->conic_kind == kind::circle) {
        Circle *circle = new_circle();
        if (!circle) return release_axis2_placement(position), nullptr;
        circle->header = header;
        circle->position = position;
        circle->radius = c->axes[0];
        return circle;
    }
    Ellipse *ellipse = new_ellipse();
    if (!ellipse) return release_axis2_placement(position), nullptr;
    ellipse->header = header;
    ellipse->position = position;
    ellipse->semi_axis_1 = c->axes[0];
    ellipse->semi_axis_2 = c->axes[1];
    return ellipse;
}

// The curve reference the decoder built; null when the pool ran out.
EntityRef *curve_of(const CompactConic *c) {
    EntityRef *curve = new_entity_ref();
    if (!curve) return nullptr;
    curve->header = c->header;
    const EntityHeader copy = copied_header(c->header);
    void *conic = conic_of(c, copy);
    if (!conic) return release_curve_entity(curve);
    curve->kind = c->conic_kind;
    curve->member = conic;
    if (!c->trimmed) return curve;

    TrimmedCurve *t = new_trimmed_curve();
    EntityRef *basis = t ? new_entity_ref() : nullptr;
    if (!basis) {
        release_trimmed_curve(t);
        return release_curve_entity(curve);
    }
    t->header = copy;
    basis->header = copy;
    basis->kind = c->conic_kind;
    basis->member = conic;
    t->basis_curve = basis;
    t->sense_agreement = c->sense_agreement;
    t->master_representation = c->master_representation;
    curve->kind = kind::trimmed_curve;
    curve->member = t;
    TrimmingValue *pairs[2] = {t->trim_1, t->trim_2};
    for (int i = 0; i < 2; ++i) {
        // The kinds first, so that a release after a refusal finds the points it must free.
        set_trim(pairs[i], c->trims[i], point_of(c->trims[i].point));
        if (!pairs[i][0].point) return release_curve_entity(curve);
    }
    return curve;
}

// ---- spare records ----
//
// The records an entity was written from are kept, when the writer left them as they were
// linked, and filled again for the next entity of the same shape: every field is written
// anew, so the writer gets what a fresh expansion would give, without the blocks being
// taken and given back entity after entity. One tree is kept per shape; they go back with
// compact_records_release_spares at the end of the drawing.

struct Spares {
    Line *line;
    EntityRef *curves[2][2];  // [ellipse][trimmed]
    unsigned long generation;  // the pool's when they were kept
};
Spares spares = {nullptr, {{nullptr, nullptr}, {nullptr, nullptr}}, 0};

// The spares, forgotten (not released) when the pool they came from was released whole.
Spares &live_spares() {
    if (spares.generation != pool_generation()) spares = Spares{nullptr, {{nullptr, nullptr}, {nullptr, nullptr}}, pool_generation()};
    return spares;
}

template <class T>
bool sole(const T *record) {
    return record && record->header.use_count == 0;
}

bool intact_point(const CartesianPoint *p) { return sole(p); }
bool intact_direction(const Direction *d) { return sole(d); }

// A line whose records are all there and held by nobody else.
bool intact_line(const Line *l) {
    return sole(l) && intact_point(l->start_point) && intact_point(l->end_point) && sole(l->direction) &&
           intact_direction(l->direction->orientation);
}

void fill_point(CartesianPoint *p, const HeldPoint &held) {
    p->header = default_header();
    p->dimension = held.dimension;
    std::memcpy(p->coordinates, held.coordinates, sizeof p->coordinates);
}

void fill_direction(Direction *d, const double ratios[3]) {
    d->header = default_header();
    std::memcpy(d->ratios, ratios, sizeof d->ratios);
}

void fill_line(Line *l, const CompactLine *c) {
    l->header = c->header;
    fill_point(l->start_point, c->start);
    fill_point(l->end_point, c->end);
    Vector *v = l->direction;
    v->header = default_header();
    v->magnitude = c->magnitude;
    fill_direction(v->orientation, c->ratios);
}

// The shape of a conic tree whose records are all there and held by nobody else: {ellipse,
// trimmed} as indices, with the trimming values a point and a parameter each; false for any
// other tree.
bool intact_curve(const EntityRef *curve, int shape[2]) {
    if (!sole(curve) || !curve->member) return false;
    int conic_kind = curve->kind;
    const void *conic = curve->member;
    shape[1] = curve->kind == kind::trimmed_curve;
    if (shape[1]) {
        const auto *t = static_cast<const TrimmedCurve *>(curve->member);
        if (!sole(t) || !sole(t->basis_curve)) return false;
        for (const TrimmingValue *at : {&t->trim_1[0], &t->trim_2[0]})
            if (at->kind != kind::cartesian_point || !intact_point(at->point)) return false;
        for (const TrimmingValue *by : {&t->trim_1[1], &t->trim_2[1]})
            if (by->kind != kind::TRIM_PARAMETER || by->point) return false;
        conic_kind = t->basis_curve->kind;
        conic = t->basis_curve->member;
    }
    const EntityRef *position;
    if (conic_kind == kind::circle) position = sole(static_cast<const Circle *>(conic)) ? static_cast<const Circle *>(conic)->position : nullptr;
    else if (conic_kind == kind::ellipse) position = sole(static_cast<const Ellipse *>(conic)) ? static_cast<const Ellipse *>(conic)->position : nullptr;
    else return false;
    shape[0] = conic_kind == kind::ellipse;
    if (!sole(position) || position->kind != kind::axis2_placement_3d) return false;
    const auto *a = static_cast<const Axis2Placement3d *>(position->member);
    return sole(a) && intact_point(a->location) && intact_direction(a->ref_direction) && intact_direction(a->axis);
}

void fill_curve(EntityRef *curve, const CompactConic *c) {
    const EntityHeader copy = copied_header(c->header);
    curve->header = c->header;
    void *conic = curve->member;
    if (c->trimmed) {
        auto *t = static_cast<TrimmedCurve *>(curve->member);
        curve->kind = kind::trimmed_curve;
        t->header = copy;
        t->sense_agreement = c->sense_agreement;
        t->master_representation = c->master_representation;
        TrimmingValue *pairs[2] = {t->trim_1, t->trim_2};
        for (int i = 0; i < 2; ++i) {
            fill_point(pairs[i][0].point, c->trims[i].point);
            set_trim(pairs[i], c->trims[i], pairs[i][0].point);
        }
        EntityRef *basis = t->basis_curve;
        basis->header = copy;
        basis->kind = c->conic_kind;
        conic = basis->member;
    } else {
        curve->kind = c->conic_kind;
    }
    EntityRef *position;
    if (c->conic_kind == kind::circle) {
        auto *circle = static_cast<Circle *>(conic);
        circle->header = copy;
        circle->radius = c->axes[0];
        position = circle->position;
    } else {
        auto *ellipse = static_cast<Ellipse *>(conic);
        ellipse->header = copy;
        ellipse->semi_axis_1 = c->axes[0];
        ellipse->semi_axis_2 = c->axes[1];
        position = ellipse->position;
    }
    position->header = default_header();
    position->kind = kind::axis2_placement_3d;
    auto *a = static_cast<Axis2Placement3d *>(position->member);
    a->header = default_header();
    fill_point(a->location, c->location);
    fill_direction(a->ref_direction, c->ref_direction);
    fill_direction(a->axis, c->axis);
}

// Keeps the written records for the next entity of their shape; false when they cannot be
// kept (the caller releases them).
bool keep_spare(EntityRef *ref) {
    Spares &s = live_spares();
    if (ref->kind == kind::line) {
        auto *line = static_cast<Line *>(ref->member);
        if (s.line || !intact_line(line)) return false;
        s.line = line;
        return true;
    }
    if (ref->kind != kind::curve) return false;
    auto *curve = static_cast<EntityRef *>(ref->member);
    int shape[2];
    if (!intact_curve(curve, shape) || s.curves[shape[0]][shape[1]]) return false;
    s.curves[shape[0]][shape[1]] = curve;
    return true;
}

// An entity whose records could be had neither way: nothing is written for it, and it is named.
void lost(EntityRef *ref, const EntityHeader *header, int source_type) {
    ref->kind = KIND_UNTRANSLATED;
    element_error(header->entity_number, source_type, REASON_NO_MEMORY);
}

}  // namespace

void compact_records_release_spares() {
    Spares &s = live_spares();
    s.line = release_line(s.line);
    for (auto &row : s.curves)
        for (EntityRef *&curve : row) curve = release_curve_entity(curve);
}

CompactLine *release_compact_line(CompactLine *c) {
    pool_free(c);
    return nullptr;
}

CompactConic *release_compact_conic(CompactConic *c) {
    pool_free(c);
    return nullptr;
}

void compact_records_choose() {
    const char *env = std::getenv("PLANEX_COMPACT_RECORDS");
    enabled = !(env && env[0] == '0');
}

// Puts the held numbers in a pool block of `bytes`. The records were released first, so
// that the block takes the place they held and the next element's records follow it: the
// drawing's blocks stay packed behind the pool's top, with no hole left per element.
void *block_of(const void *held, std::size_t bytes) {
    void *block = pool_alloc(bytes);
    if (block) std::memcpy(block, held, bytes);
    return block;
}

// Hangs the held numbers on `ref` as a block of `bytes` of kind `compact_kind`; the records
// are already released. Returns 1. The pool cannot refuse the room it was just given, unless
// it is broken: the records are then made again from the numbers (0), or the element named.
template <class Held, class Remake>
int hang_held(EntityRef *ref, const Held &held, std::size_t bytes, int compact_kind, int source_type, Remake remake) {
    ref->member = block_of(&held, bytes);
    if (ref->member) {
        ref->kind = compact_kind;
        return 1;
    }
    ref->member = remake(&held);
    if (!ref->member) lost(ref, &held.header, source_type);
    return 0;
}

int compact_view_entity(EntityRef *ref, int source_type) {
    if (!enabled || !ref || !ref->member) return 0;
    if (ref->kind == kind::line) {
        auto *line = static_cast<Line *>(ref->member);
        if (!compactable_line(line)) return 0;
        CompactLine held;
        hold_line(&held, line, source_type);
        release_line(line);
        return hang_held(ref, held, sizeof held, kind::compact_line, source_type, line_of);
    }
    if (ref->kind == kind::curve) {
        auto *curve = static_cast<EntityRef *>(ref->member);
        if (curve->kind != kind::circle && curve->kind != kind::ellipse && curve->kind != kind::trimmed_curve) return 0;
        CompactConic held;
        const std::size_t bytes = hold_curve(&held, curve, source_type);
        if (!bytes) return 0;
        release_curve_entity(curve);
        return hang_held(ref, held, bytes, kind::compact_conic, source_type, curve_of);
    }
    return 0;
}

// The records of a compact block, from the spare kept in `spare` (filled again) or made
// afresh; hung on `ref` with `full_kind`, the block kept in `saved`. 1, or -1 when the pool
// ran out.
template <class T, class Held>
int give_back(EntityRef *ref, CompactBlock *saved, T *&spare, const Held *c, int full_kind, void (*fill)(T *, const Held *),
              T *(*remake)(const Held *)) {
    T *records = spare;
    if (records) {
        spare = nullptr;
        fill(records, c);
    } else if (!(records = remake(c))) {
        return -1;
    }
    *saved = CompactBlock{ref->kind, ref->member};
    ref->kind = full_kind;
    ref->member = records;
    return 1;
}

int expand_view_entity(EntityRef *ref, CompactBlock *saved) {
    *saved = CompactBlock{0, nullptr};
    if (!ref || !ref->member) return 0;
    Spares &s = live_spares();
    if (ref->kind == kind::compact_line)
        return give_back(ref, saved, s.line, static_cast<const CompactLine *>(ref->member), kind::line, fill_line, line_of);
    if (ref->kind == kind::compact_conic) {
        const auto *c = static_cast<const CompactConic *>(ref->member);
        EntityRef *&spare = s.curves[c->conic_kind == kind::ellipse][c->trimmed];
        return give_back(ref, saved, spare, c, kind::curve, fill_curve, curve_of);
    }
    return 0;
}

void recompact_view_entity(EntityRef *ref, const CompactBlock &saved) {
    if (!ref || !saved.block) return;
    if (ref->member && !keep_spare(ref)) release_family_member(FAMILY_GEOMETRIC_SET, ref->kind, &ref->member);
    else ref->member = nullptr;
    // A member the family does not know stays where it is: the writer never leaves one.
    if (ref->member) return;
    ref->kind = saved.kind;
    ref->member = saved.block;
}

int compact_source(const EntityRef *ref, int *element) {
    *element = -1;
    if (!ref || !ref->member) return 0;
    if (ref->kind == kind::compact_line) {
        const auto *c = static_cast<const CompactLine *>(ref->member);
        *element = c->header.entity_number;
        return c->source_type;
    }
    if (ref->kind == kind::compact_conic) {
        const auto *c = static_cast<const CompactConic *>(ref->member);
        *element = c->header.entity_number;
        return c->source_type;
    }
    return 0;
}
