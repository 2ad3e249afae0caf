// The element side of the translation: which elements are translated, the dispatch of an
// element to the decoder of its type (one table row per type), the common header every decoder
// fills first, and the geometry data put under the data cursor.
#include <cstring>

#include "catia/catia_access.h"
#include "catia/decode_elements.h"
#include "catia/element_types.h"
#include "catia/translate.h"
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "geometry/records.h"
#include "settings/settings.h"
#include "support/element_report.h"
#include "support/files.h"
#include "support/format.h"
#include "support/pool.h"

namespace {

// Bounds of the header values taken from the model.
const int HEADER_NAME_LENGTH = 8;
static_assert(HEADER_NAME_LENGTH < ENTITY_NAME_SIZE, "a source name is held whole with its terminator");
const double THICKNESS_MAX = 100.0;

// ---- the dispatch table ----

// Makes the member record of a row; null when the pool is exhausted.
typedef void *(*MemberCreate)();
// Decodes element `number` into the member; 0, 1 when dropped, or an error.
typedef int (*MemberDecode)(int number, void *member, int flag);
// Frees a member that was discarded.
typedef void *(*MemberRelease)(void *member);
// Whether the row applies under the current settings (null: always).
typedef int (*RowCondition)(const Settings *s);
// Whether the settings let the row's elements through the element filter (null: always).
typedef int (*RowFilter)(const Settings *s);

const int ANY_SECOND = -1;

struct DecoderRow {
    int type;
    int second;  // ANY_SECOND or the second value of elem_type
    int kind;    // the reference's kind when the decoder succeeds
    RowFilter filter;  // the settings key that drops these elements at every level
    RowCondition when;
    MemberCreate create;
    MemberDecode decode;
    MemberRelease release;
};

void *create_point() { return new_cartesian_point(); }
int decode_point_member(int number, void *m, int flag) { return decode_point(number, static_cast<CartesianPoint *>(m), flag); }
void *release_point_member(void *m) { return release_cartesian_point(static_cast<CartesianPoint *>(m)); }

void *create_line() { return new_line(); }
int decode_line_member(int number, void *m, int flag) { return decode_line(number, static_cast<Line *>(m), flag); }
void *release_line_member(void *m) { return release_line(static_cast<Line *>(m)); }

// The curves of types 82 and 86 hang on a curve reference of their own (kind 120).
void *create_curve_ref() { return new_entity_ref(); }
void *release_curve_ref_member(void *m) { return release_curve_entity(static_cast<EntityRef *>(m)); }
int decode_circle_member(int number, void *m, int flag) { return decode_circle(number, static_cast<EntityRef *>(m), flag); }
int decode_ellipse_member(int number, void *m, int flag) { return decode_ellipse(number, static_cast<EntityRef *>(m), flag); }

void *create_bezier() { return new_b_spline_curve(); }
int decode_curve_member(int number, void *m, int flag) { return decode_curve(number, static_cast<BSplineCurve *>(m), flag); }
void *release_bezier_member(void *m) { return release_b_spline_curve(static_cast<BSplineCurve *>(m)); }

void *create_composite_text() { return new_composite_text(); }
int decode_text_member(int number, void *m, int flag) { return decode_text(number, static_cast<CompositeText *>(m), flag); }
void *release_composite_text_member(void *m) { return release_composite_text(static_cast<CompositeText *>(m)); }

void *create_dimension() { return new_draughting_callout(); }
int decode_annotation_member(int number, void *m, int flag) {
    return decode_annotation(number, static_cast<DraughtingCallout *>(m), flag);
}
void *release_dimension_member(void *m) { return release_draughting_callout(static_cast<DraughtingCallout *>(m)); }

void *create_terminator() { return new_terminator_symbol(); }
int decode_leader_member(int number, void *m, int flag) { return decode_leader(number, static_cast<TerminatorSymbol *>(m), flag); }
void *release_terminator_member(void *m) { return release_terminator_symbol(static_cast<TerminatorSymbol *>(m)); }

void *create_group() { return new_group(); }
void *release_group_member(void *m) { return release_group(static_cast<Group *>(m)); }
int decode_shape_group_member(int number, void *m, int flag) { return decode_shape_group(number, static_cast<Group *>(m), flag); }
int decode_hatched_area_member(int number, void *m, int flag) { return decode_hatched_area(number, static_cast<Group *>(m), flag); }

void *create_polyline() { return new_polyline(); }
int decode_shape_polyline_member(int number, void *m, int flag) { return decode_shape_polyline(number, static_cast<Polyline *>(m), flag); }
void *release_polyline_member(void *m) { return release_polyline(static_cast<Polyline *>(m)); }

void *create_replica() { return new_geometric_set_replica(); }
int decode_ditto_member(int number, void *m, int flag) { return decode_ditto(number, static_cast<GeometricSetReplica *>(m), flag); }
int decode_symbol_member(int number, void *m, int flag) { return decode_symbol(number, static_cast<GeometricSetReplica *>(m), flag); }
void *release_replica_member(void *m) { return release_geometric_set_replica(static_cast<GeometricSetReplica *>(m)); }

// Rows of kind KIND_UNTRANSLATED whose decoder is set make a carrier reference whose kind and
// member the decoder chooses.
void *create_carrier() { return new_entity_ref(); }
void *release_carrier_member(void *m) { return release_geometric_set_select(static_cast<EntityRef *>(m)); }
int decode_new_annotation_member(int number, void *m, int flag) { return decode_new_annotation(number, static_cast<EntityRef *>(m), flag); }
int decode_dimension_member(int number, void *m, int flag) { return decode_dimension(number, static_cast<EntityRef *>(m), flag); }
int decode_ordinate_set_member(int number, void *m, int flag) { return decode_ordinate_set(number, static_cast<GeometricSetReplica *>(m), flag); }

// Each settings key drops what its comment in the settings file says it drops. A symbol is
// decoded as a ditto only while SYMBOL is 0, whatever calls its decoder.
int symbols_kept(const Settings *s) { return s->SYMBOL == 0; }
int old_2d_kept(const Settings *s) { return s->OLDENTITY2D == 0; }
int annotations_kept(const Settings *s) { return s->ANNOTATION == 0; }
int dimensions_kept(const Settings *s) { return s->COTATION == 0; }
int ordinates_kept(const Settings *s) { return s->ORDINATE == 0; }

// One row per element type (and second value) that is translated: its filter, its decoder
// and the record it makes. An element of a type with no row, or of a second value its type
// has no row for, is dropped as not supported.
using namespace element_type;
const DecoderRow decoder_rows[] = {
    {draw_point, ANY_SECOND, kind::cartesian_point, nullptr, nullptr, create_point, decode_point_member, release_point_member},
    {draw_line, ANY_SECOND, kind::line, nullptr, nullptr, create_line, decode_line_member, release_line_member},
    {draw_circle, ANY_SECOND, kind::curve, nullptr, nullptr, create_curve_ref, decode_circle_member, release_curve_ref_member},
    {draw_ellipse, ANY_SECOND, kind::curve, nullptr, nullptr, create_curve_ref, decode_ellipse_member, release_curve_ref_member},
    {draw_curve, ANY_SECOND, kind::piecewise_bezier_curve, nullptr, nullptr, create_bezier, decode_curve_member, release_bezier_member},
    {ditto, ANY_SECOND, kind::geometric_set_replica, nullptr, nullptr, create_replica, decode_ditto_member, release_replica_member},
    {old_annotation, ANY_SECOND, kind::linear_dimension, old_2d_kept, nullptr, create_dimension, decode_annotation_member, release_dimension_member},
    {symbol, ANY_SECOND, kind::geometric_set_replica, symbols_kept, symbols_kept, create_replica, decode_symbol_member, release_replica_member},
    {annotation, 1, KIND_UNTRANSLATED, annotations_kept, nullptr, create_carrier, decode_new_annotation_member, release_carrier_member},
    {annotation, 2, KIND_UNTRANSLATED, dimensions_kept, nullptr, create_carrier, decode_dimension_member, release_carrier_member},
    {annotation, 3, kind::geometric_set_replica, ordinates_kept, nullptr, create_replica, decode_ordinate_set_member, release_replica_member},
    {text, ANY_SECOND, kind::composite_text, old_2d_kept, nullptr, create_composite_text, decode_text_member, release_composite_text_member},
    {terminator, ANY_SECOND, kind::terminator_symbol, nullptr, nullptr, create_terminator, decode_leader_member, release_terminator_member},
    {shape, 0, kind::group, nullptr, nullptr, create_group, decode_shape_group_member, release_group_member},  // contours
    {shape, 1, kind::polyline, nullptr, nullptr, create_polyline, decode_shape_polyline_member, release_polyline_member},
    {shape, 2, kind::group, nullptr, nullptr, create_group, decode_shape_group_member, release_group_member},
    {shape, 3, kind::group, nullptr, nullptr, create_group, decode_hatched_area_member, release_group_member},  // hatched area
};

const DecoderRow *find_row(int type, int second) {
    for (const DecoderRow &row : decoder_rows)
        if (row.type == type && (row.second == ANY_SECOND || row.second == second)) return &row;
    return nullptr;
}

bool type_has_rows(int type) {
    for (const DecoderRow &row : decoder_rows)
        if (row.type == type) return true;
    return false;
}

// ---- the header ----

int line_font_of(int line_type) {
    static const int fonts[] = {0, 1, 2, 5, 4, 3};  // by CATIA line type 1 to 5
    return line_type >= 1 && line_type <= 5 ? fonts[line_type] : 0;
}

// The label: the first characters of the name up to its first NUL, at most eight, without
// trailing blanks.
void copy_label(char *label, std::size_t size, const char *name) {
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(HEADER_NAME_LENGTH) && n + 1 < size && name[n] != '\0') {
        label[n] = name[n];
        ++n;
    }
    while (n > 0 && label[n - 1] == ' ') --n;
    label[n] = '\0';
}

// Whether element `number` got a record from index `first` on (its decoder said why).
bool recorded_since(int first, int number) {
    for (int i = first; i < element_record_count(); ++i)
        if (element_record_at(i)->number == number) return true;
    return false;
}

// The reason of a decoder's refusal, by its result: 1 is a drop (blanked under VISIBILITY
// -1, or a variant that is not translated), the errors of the model access say what was
// wrong with the data.
void report_refusal(int number, int type, int err) {
    if (err == 1) {
        int visible = 1, colour, weight, line;
        elem_attributes(number, &visible, &colour, &weight, &line);
        if (!keep_blanked(visible ? 0 : 1)) element_dropped(number, type, REASON_BLANKED);
        else element_error(number, type, REASON_UNSUPPORTED);
        return;
    }
    switch (err) {
    case CATIA_GEOMETRY_SHORT: element_error(number, type, REASON_DATA_SHORT); break;
    case CATIA_BODY_MEMORY: element_error(number, type, REASON_NO_MEMORY); break;
    case CATIA_BROKEN_RING: element_error(number, type, REASON_RING_BROKEN); break;
    default: element_error(number, type, REASON_BAD_DATA); break;
    }
}

}  // namespace

int keep_blanked(int blank_status) {
    const Settings *s = settings_current();
    return blank_status == 1 && s && s->VISIBILITY == -1 ? 0 : 1;
}

void fill_header(int number, EntityHeader *h) {
    int layer = 0, visible = 0, colour = 0, pen_weight = 0, line_type = 0, length = 0;
    elem_layer(number, &layer);
    elem_attributes(number, &visible, &colour, &pen_weight, &line_type);
    char name[CATIA_ELEMENT_NAME];
    if (elem_name(number, name, sizeof name, &length) != 0) name[0] = '\0';
    copy_label(h->name, sizeof h->name, name);

    const Settings *s = settings_current();
    if (s && colour >= 0 && colour < SETTINGS_COLOUR_ENTRIES) colour = s->colour_map[colour];

    double thickness = 0.0;
    // Written so that a thickness that is not a number (the file's bytes) counts as none too.
    if (pen_thickness(pen_weight, &thickness) != 0 || !(thickness >= 0.0 && thickness <= THICKNESS_MAX))
        thickness = 0.0;

    h->line_font = line_font_of(line_type);
    h->colour = colour;
    h->level = layer;
    h->line_weight = static_cast<int>(thickness * 1000.0);
    h->blank_status = visible ? 0 : 1;
    h->view = 0;
    h->form = 0;
    h->subordinate = 0;
    h->entity_use = 0;
    h->hierarchy = 0;
    h->entity_number = number;
}

int element_filter(int number) {
    int t = 0, u = 0;
    elem_type(number, &t, &u);
    const Settings *s = settings_current();
    if (!s) return 0;
    const DecoderRow *row = find_row(t, u);
    if (!row) {
        // A type the translation does not know at all is named in the writing report too.
        if (!type_has_rows(t))
            if (std::FILE *report = writing_report()) st_fprintf(report, "#%d %d %d\n", number, t, u);
        element_dropped(number, t, REASON_UNSUPPORTED);
        return 0;
    }
    if (row->filter && !row->filter(s)) {
        element_dropped(number, t, REASON_FILTERED);
        return 0;
    }
    return 1;
}

void decode_element(int number, EntityRef *ref) {
    ref->kind = KIND_UNTRANSLATED;
    ref->member = nullptr;
    const Settings *s = settings_current();
    if (!s || s->DRAW != 0) return;
    int t = 0, u = 0;
    elem_type(number, &t, &u);
    const DecoderRow *row = find_row(t, u);
    if (!row || !row->decode) {
        element_error(number, t, REASON_UNSUPPORTED);
        return;
    }
    if (row->when && !row->when(s)) {
        element_dropped(number, t, REASON_FILTERED);
        return;
    }
    void *member = row->create();
    if (!member) {
        element_error(number, t, REASON_NO_MEMORY);
        return;
    }
    cur_reset_nonfinite_reals();
    const int records = element_record_count();
    if (int err = row->decode(number, member, 1)) {
        // A decoder that said nothing of its refusal is said here: no element is lost in
        // silence, and none is said twice.
        if (!recorded_since(records, number)) report_refusal(number, t, err);
        row->release(member);
        return;
    }
    if (cur_nonfinite_reals() != 0) {
        // A NaN or infinite coordinate has no place in the drawing.
        element_error(number, t, REASON_NON_FINITE);
        row->release(member);
        return;
    }
    if (row->kind == KIND_UNTRANSLATED) {
        EntityRef *carrier = static_cast<EntityRef *>(member);
        ref->kind = carrier->kind;
        ref->member = carrier->member;
        pool_free(carrier);
        return;
    }
    ref->kind = row->kind;
    ref->member = member;
}

int open_geometry(int number) {
    int words = 0;
    int err = cur_load_geometry(number, &words);
    if (err) return err;
    if (words == 0) {
        cur_release();
        return -1;
    }
    return 0;
}

int open_block(int number, int code) {
    int words = 0;
    int err = cur_load_block(number, code, &words);
    if (err) return err;
    if (words == 0) {
        cur_release();
        return -1;
    }
    return 0;
}

void close_geometry() { cur_release(); }
