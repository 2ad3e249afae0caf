// The decoders of the elements that place a group of drafting elements again: the ditto (90),
// which places the elements of a detail's set, and the symbol (95), which places the
// sub-records of a symbol definition. Both become a replica of a group under a 2D
// transformation; the ditto's angle and scale are the decoding context's while its contents
// are decoded.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "catia/catia_access.h"
#include "catia/catia_model.h"
#include "catia/decode_elements.h"
#include "catia/decode_placement.h"
#include "catia/decode_text_runs.h"
#include "catia/element_types.h"
#include "catia/translate.h"
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "geometry/text_runs.h"
#include "settings/settings.h"
#include "support/element_report.h"
#include "support/files.h"
#include "support/format.h"
#include "support/pool.h"

namespace {

const double HALF_PI = 1.570796326794895;
const double THREE_HALF_PI = 4.712388980384690;
const double ANGLE_TOLERANCE = 1e-8;
const int SET_MARKER_SUBTYPE = 128;
// Dittos inside dittos are decoded to this depth; a ditto whose detail is already being
// decoded would never end, and one nested deeper is taken for such a loop.
const int DITTO_DEPTH_MAX = 16;
// The block of a symbol definition, and its sub-records' header (length, type, second value,
// four bytes not used).
const int SYMBOL_BLOCK = 49;
const int SUBRECORD_HEADER_BYTES = 8;
// Symbol texts.
const int SYMBOL_TEXT_FONT = 41;
const double SYMBOL_TEXT_SPACING = 0.2727221;
const int STRING_ROOM = 256;
const int STRING_MAX = 255;

// Nested dittos decode their whole detail again at each placement, so a few kilobytes can
// ask for millions of elements. One drawing's ditto contents are bounded by the model: the
// elements met by the walks over the details' sets, all dittos of the drawing together, may
// not exceed DITTO_BUDGET_FLOOR + DITTO_BUDGET_PER_ELEMENT x the directory's entries. A ditto
// whose set no longer fits is dropped, and so is every ditto after it in the drawing.
const long DITTO_BUDGET_FLOOR = 16384;
const long DITTO_BUDGET_PER_ELEMENT = 16;

struct DittoBudget {
    long used;
    int warned;  // the drawing's warning was given
};
DittoBudget budget = {0, 0};
// What accepted_contents gives for a set that no longer fits.
const int BUDGET_SPENT = 1;

long budget_limit() { return DITTO_BUDGET_FLOOR + DITTO_BUDGET_PER_ELEMENT * catia_entry_count(); }

// A ditto dropped for the budget: its line in the error log, and the drawing's warning once.
int refuse_for_budget(int element) {
    element_error(element, element_type::ditto, REASON_DITTO_BUDGET);
    if (!budget.warned) {
        budget.warned = 1;
        char text[200];
        st_sprintf(text, "nested dittos reached the drawing's budget of %ld elements at ditto #%d; later ditto contents are dropped",
                   budget_limit(), element);
        run_warning(WARNING_DITTO_BUDGET, text);
    }
    return CATIA_BODY_BAD;
}

// The set markers of the dittos being decoded, outermost first.
int ditto_markers[DITTO_DEPTH_MAX];
int ditto_depth = 0;

int bytes_left() { return cur_size() - cur_position(); }

double angle_of(double y, double x) {
    if (std::fabs(x) < ANGLE_TOLERANCE) return y >= ANGLE_TOLERANCE ? HALF_PI : THREE_HALF_PI;
    return std::atan2(y, x);
}

// ---- ditto ----

// The set that holds a ditto's detail: the detail element D is named by the ditto's link
// word 0; the first element after D on its ring must have geometry; the first of D's links
// that is a set marker is the set.
int find_detail_set(int element, int *marker) {
    int detail = 0, last = 0;
    if (int err = elem_link_next(element, 0, &detail, &last)) return err;
    DirectoryEntry *d = nullptr;
    if (int err = find_entry(detail, &d)) return err;

    // Stepping from D passes over the auxiliary elements; the walk is bounded by the
    // directory, and a ring back at D holds no first element.
    const int bound = catia_entry_count();
    int cur = d->next, steps = 0;
    DirectoryEntry *e = nullptr;
    for (;;) {
        if (++steps > bound || cur == detail) return CATIA_BROKEN_RING;
        if (find_entry(cur, &e) != 0) return CATIA_BROKEN_RING;
        if (e->type <= 110) break;
        cur = e->next;
    }
    // The first element's geometry is not read: any size will do.

    const int n = elem_link_count(detail);
    if (n <= 0) return CATIA_NO_SET_MARKER;
    int *links = pool_new_array<int>(static_cast<std::size_t>(n));
    if (!links) return CATIA_BODY_MEMORY;
    int count = 0;
    int err = elem_links(detail, links, &count);
    *marker = 0;
    for (int i = 0; !err && i < count && !*marker; ++i) {
        DirectoryEntry *m = nullptr;
        if (find_entry(links[i], &m) == 0 && m->type == 0 && m->subtype == SET_MARKER_SUBTYPE) *marker = links[i];
    }
    pool_free(links);
    if (err) return err;
    return *marker ? 0 : CATIA_NO_SET_MARKER;
}

// The elements of the set that the element filter accepts, in ring order, into a pool array
// (null when there is none) that the caller frees. A set ring that breaks keeps the elements
// before the break (the walk has said where it broke). The elements the walk meets are
// charged to the drawing's budget; BUDGET_SPENT when they do not fit.
int accepted_contents(int marker, int **numbers, int *count) {
    *numbers = nullptr;
    *count = 0;
    CatiaWalk w;
    int found = 0, end = 0, total = 0;
    walk_active(&w, marker);
    for (;;) {
        int err = walk_next(&w, &found, &end);
        if (err == CATIA_BROKEN_RING) break;
        if (err) return err;
        if (end) break;
        ++total;
    }
    if (total == 0) return 0;
    // the budget is charged before anything is decoded
    if (budget.used + total > budget_limit()) {
        budget.used = budget_limit();
        return BUDGET_SPENT;
    }
    budget.used += total;
    *numbers = pool_new_array<int>(static_cast<std::size_t>(total));
    if (!*numbers) return CATIA_BODY_MEMORY;
    walk_active(&w, marker);
    for (int i = 0; i < total; ++i) {
        if (walk_next(&w, &found, &end) || end) break;
        if (element_filter(found)) (*numbers)[(*count)++] = found;
    }
    return 0;
}

bool detail_in_progress(int marker) {
    for (int i = 0; i < ditto_depth; ++i)
        if (ditto_markers[i] == marker) return true;
    return false;
}

// Decodes each element into the next slot of the group; an element left untranslated is
// counted as such and its slot taken by the next.
void decode_contents(Group *group, const int *numbers, int count) {
    int filled = 0;
    for (int i = 0; i < count; ++i) {
        EntityRef *ref = new_entity_ref();
        if (!ref) break;
        decode_element(numbers[i], ref);
        if (ref->kind == KIND_UNTRANSLATED) {
            release_geometric_set_select(ref);
            count_untranslated();
            continue;
        }
        group->elements[filled++] = ref;
    }
    group->element_count = filled;
}

// ---- symbol ----

// A sub-record of a symbol definition.
struct SubRecord {
    int type, second;
    const unsigned char *data;
    int size;
};

// The next sub-record at *offset of the definition block; 0 at the end, or at a record
// that claims no length or more bytes than the block has left.
int next_subrecord(const unsigned char *block, int size, int *offset, SubRecord *r) {
    const int at = *offset;
    if (at + SUBRECORD_HEADER_BYTES > size) return 0;
    const int words = (block[at] << 8) | block[at + 1];
    if (words < 1 || words > (size - at) / 8) return 0;
    r->type = block[at + 2];
    r->second = block[at + 3];
    r->data = block + at + SUBRECORD_HEADER_BYTES;
    r->size = (words - 1) * 8;
    *offset = at + words * 8;
    return 1;
}

// The element types a symbol definition's sub-record may be, and whether it is translated:
// lines, circles, curves and texts are; the other drafting types are known and left out; any
// other type is named in the writing report.
struct SubRecordType {
    int type;
    bool translated;
};
const SubRecordType SUBRECORD_TYPES[] = {
    {element_type::draw_point, false}, {element_type::draw_line, true},    {element_type::draw_circle, true},
    {element_type::draw_ellipse, false}, {element_type::draw_curve, true}, {element_type::ditto, false},
    {element_type::annotation, true},  {element_type::text, true},         {element_type::terminator, false},
    {element_type::shape, false},
};

const SubRecordType *subrecord_type(int type) {
    for (const SubRecordType &row : SUBRECORD_TYPES)
        if (row.type == type) return &row;
    return nullptr;
}

bool subrecord_translated(const SubRecord &r) {
    const SubRecordType *row = subrecord_type(r.type);
    return row && row->translated;
}

// 1 when the sub-record is translated; an unknown type is named in the writing report.
int subrecord_supported(const SubRecord &r) {
    if (!subrecord_type(r.type))
        if (std::FILE *report = writing_report()) st_fprintf(report, "%d %d\n", r.type, r.second);
    return subrecord_translated(r) ? 1 : 0;
}

// A symbol text under the cursor: one styled text per string, anchored as its code says.
int decode_symbol_text(CompositeText *text) {
    cur_skip_bytes(1);
    const int n = cur_byte();
    cur_skip_bytes(6);
    const double u1 = cur_real32(), u2 = cur_real32(), a = cur_real32(), w0 = cur_real32();
    const int anchor = cur_byte();
    cur_skip_bytes(3);
    cur_skip_int32(5);
    double l = 0.0;
    if (n != 1) {
        cur_skip_bytes(4);
        l = cur_real32();
    }
    if (n > 2) cur_skip_words(n - 2);
    if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
    if (n == 0) return 0;
    if (n > bytes_left() / 2) return CATIA_GEOMETRY_SHORT;  // two bytes a string at the least
    char *chars = pool_new_array<char>(static_cast<std::size_t>(n) * STRING_ROOM);
    if (!chars) return CATIA_BODY_MEMORY;
    const int first = cur_position();
    int last_length = 0;
    for (int i = 0; i < n; ++i) {
        cur_skip_bytes(1);
        const int m = cur_byte();
        char *room = chars + i * STRING_ROOM;
        for (int c = 0; c < m && c < STRING_MAX; ++c) room[c] = static_cast<char>(cur_byte());
        room[m] = '\0';
        last_length = m;
    }
    const int used = cur_position() - first;
    cur_skip_bytes((8 - used % 8) % 8);
    cur_skip_bytes(16);
    const double h = cur_real32();
    cur_skip_bytes(4);
    if (cur_overrun()) {
        pool_free(chars);
        return CATIA_GEOMETRY_SHORT;
    }

    const Settings *s = settings_current();
    const double ratio = s ? s->RAPPORT_HL_TEXT : 0.0;
    const double r = a + decoding_context()->view_angle;
    // Characters h x ratio wide, spaced by SYMBOL_TEXT_SPACING of that width.
    const double w = (h * ratio) * SYMBOL_TEXT_SPACING * (last_length - 1) + h * ratio * last_length;
    double x = u1, y = u2, q = 0.0, b = 0.0;
    switch (anchor) {
    case 2:
        x = u1 + h * std::sin(r);
        y = u2 - h * std::cos(r);
        break;
    case 4:
        q = std::sqrt(h * h + w * w) / 2.0;
        b = r + angle_of(h, w);
        x = u1 - q * std::cos(b);
        y = u2 - q * std::sin(b);
        break;
    case 5:
        q = std::sqrt(h * h + w * w / 4.0);
        b = r + angle_of(h, w / 2.0);
        x = u1 - q * std::cos(b);
        y = u2 - q * std::sin(b);
        break;
    default:
        break;
    }

    // Several strings: the first keeps the box up to l, each further one starts l on along
    // the text and is l wide. The strings are runs of the text, their symbol characters split
    // out or replaced as for every text block.
    TextRun *runs = pool_new_array<TextRun>(static_cast<std::size_t>(n));
    double *widths = pool_new_array<double>(static_cast<std::size_t>(n));
    int err = runs && widths ? 0 : CATIA_BODY_MEMORY;
    for (int i = 0; !err && i < n; ++i) {
        TextRun &t = *clear_text_run(&runs[i]);
        widths[i] = n == 1 ? w0 : i == 0 ? w0 + l : -l;
        t.font = SYMBOL_TEXT_FONT;
        t.text = chars + i * STRING_ROOM;
        t.box_width = static_cast<float>(widths[i]);
        t.box_height = static_cast<float>(h);
        t.char_width = static_cast<float>(h * ratio);
        t.spacing = static_cast<float>(h * ratio * SYMBOL_TEXT_SPACING);
        t.x = -l * i;
    }
    if (!err) err = texts_from_runs(text, runs, n, widths, nullptr, r, x, y, SPLIT_RUNS);
    pool_free(runs);
    pool_free(widths);
    pool_free(chars);
    return err;
}

// One sub-record into a new reference carrying the replica's header; null when it is not
// made (its data is bad, the settings leave it out, or the pool is exhausted).
EntityRef *decode_subrecord(const SubRecord &r, const EntityHeader *header) {
    const Settings *s = settings_current();
    if (!s || s->DRAW != 0) return nullptr;
    if ((r.type == element_type::annotation || r.type == element_type::text) && s->ANNOTATION != 0) return nullptr;
    EntityRef *ref = new_entity_ref();
    if (!ref) return nullptr;
    copy_entity_header(&ref->header, header);
    cur_set(r.data, r.size);
    cur_reset_nonfinite_reals();
    int err = CATIA_BODY_BAD;
    switch (r.type) {
    case element_type::draw_line:
        if (Line *line = new_line()) {
            ref->kind = kind::line;
            ref->member = line;
            copy_entity_header(&line->header, header);
            err = decode_line_data(line);
        }
        break;
    case element_type::draw_circle:
        if (EntityRef *curve = new_entity_ref()) {
            ref->kind = kind::curve;
            ref->member = curve;
            copy_entity_header(&curve->header, header);
            err = decode_circle_data(curve);
        }
        break;
    case element_type::draw_curve:
        if (BSplineCurve *curve = new_b_spline_curve()) {
            ref->kind = kind::piecewise_bezier_curve;
            ref->member = curve;
            copy_entity_header(&curve->header, header);
            err = decode_curve_data(curve, 1);
        }
        break;
    case element_type::annotation:
    case element_type::text:
        // The notes of a definition (98 of second value 1) are laid out as annotations are;
        // that layout is not decoded here, so such a note is left out.
        if (r.type == element_type::annotation && r.second == 1) break;
        if (CompositeText *text = new_composite_text()) {
            ref->kind = kind::composite_text;
            ref->member = text;
            copy_entity_header(&text->header, header);
            err = decode_symbol_text(text);
        }
        break;
    default:
        break;
    }
    if (!err && cur_nonfinite_reals() != 0) err = CATIA_BODY_BAD;
    cur_set(nullptr, 0);
    if (err) {
        if (ref->kind == kind::KIND_NONE) ref->kind = KIND_UNTRANSLATED;
        release_geometric_set_select(ref);
        return nullptr;
    }
    return ref;
}

// A copy of the definition's block 49, which the caller frees; null when it is missing.
unsigned char *definition_block(int definition, int *size) {
    *size = 0;
    if (open_block(definition, SYMBOL_BLOCK) != 0) return nullptr;
    const int n = cur_size();
    unsigned char *copy = n > 0 ? pool_new_array<unsigned char>(static_cast<std::size_t>(n)) : nullptr;
    for (int i = 0; copy && i < n; ++i) copy[i] = static_cast<unsigned char>(cur_byte());
    close_geometry();
    if (copy) *size = n;
    return copy;
}

}  // namespace

void begin_ditto_budget() { budget = DittoBudget{0, 0}; }

long ditto_budget_left() { return budget_limit() - budget.used; }

int decode_ditto(int number, GeometricSetReplica *replica, int flag) {
    const int element = decoder_element(number, flag);
    fill_header(element, &replica->header);
    if (!keep_blanked(replica->header.blank_status)) return 1;
    PlacementData p = {};
    if (int err = read_placement(element, &p)) return err;
    int marker = 0;
    if (int err = find_detail_set(element, &marker)) return err;
    if (ditto_depth >= DITTO_DEPTH_MAX || detail_in_progress(marker)) {
        element_error(element, element_type::ditto, REASON_SELF_DITTO);
        return CATIA_BODY_BAD;
    }
    if (int err = build_replica(replica, p)) return err;
    // The placement was read: what the contents read is their own decoders' to judge.
    if (cur_nonfinite_reals() != 0) return CATIA_BODY_BAD;

    if (budget.used >= budget_limit()) return refuse_for_budget(element);
    int *numbers = nullptr, count = 0;
    if (int err = accepted_contents(marker, &numbers, &count)) {
        pool_free(numbers);
        return err == BUDGET_SPENT ? refuse_for_budget(element) : err;
    }
    Group *group = replica->parent;
    if (count > 0 && !(group->elements = geometry_array<EntityRef *>(count))) {
        pool_free(numbers);
        return CATIA_BODY_MEMORY;
    }

    DecodingContext *context = decoding_context();
    const double outer_angle = context->ditto_angle, outer_scale = context->ditto_scale;
    context->ditto_angle = p.t;
    context->ditto_scale = p.k;
    ditto_markers[ditto_depth++] = marker;
    decode_contents(group, numbers, count);
    --ditto_depth;
    // A ditto inside another gives the context back to the outer one.
    context->ditto_angle = ditto_depth > 0 ? outer_angle : 0.0;
    context->ditto_scale = ditto_depth > 0 ? outer_scale : 1.0;
    cur_reset_nonfinite_reals();
    pool_free(numbers);

    if (group->element_count == 0) {
        pool_free(group->elements);
        group->elements = nullptr;
        st_fprintf(error_log(), "\n Probleme de DITTO vide sur l'entite %d\n", element);
        element_dropped(element, element_type::ditto, REASON_BAD_DATA);
        return -2;
    }
    return 0;
}

int decode_symbol(int number, GeometricSetReplica *replica, int flag) {
    const int element = decoder_element(number, flag);
    fill_header(element, &replica->header);
    if (!keep_blanked(replica->header.blank_status)) return 1;
    PlacementData p = {};
    if (int err = read_placement(element, &p)) return err;
    int definition = 0, last = 0;
    if (int err = elem_link_next(element, 0, &definition, &last)) return err;
    if (int err = build_replica(replica, p)) return err;
    if (cur_nonfinite_reals() != 0) return CATIA_BODY_BAD;

    int size = 0;
    unsigned char *block = definition_block(definition, &size);
    if (!block) return 1;
    int supported = 0, offset = 0;
    SubRecord r = {};
    while (next_subrecord(block, size, &offset, &r)) supported += subrecord_supported(r);
    Group *group = replica->parent;
    if (supported == 0) {
        group->kind = KIND_UNTRANSLATED;
        pool_free(block);
        return 1;
    }
    group->elements = geometry_array<EntityRef *>(supported);
    if (!group->elements) {
        pool_free(block);
        return CATIA_BODY_MEMORY;
    }
    group->element_count = supported;

    int filled = 0;
    offset = 0;
    while (filled < supported && next_subrecord(block, size, &offset, &r)) {
        if (!subrecord_translated(r)) continue;
        EntityRef *ref = decode_subrecord(r, &replica->header);
        if (!ref) {
            count_untranslated();
            continue;
        }
        group->elements[filled++] = ref;
    }
    pool_free(block);
    cur_reset_nonfinite_reals();
    if (filled != supported) {
        if (std::FILE *report = reading_report())
            st_fprintf(report, "Erreur lors du traitement d un draw_symbol (jadp=%d)", definition);
        // The symbol stays with what could be read; what it lost is said in the run's warnings.
        char text[120];
        std::snprintf(text, sizeof text, "symbol #%d: %d of its %d parts not translated (their data is not valid)",
                      element, supported - filled, supported);
        run_warning(WARNING_DROPPED, text);
        group->element_count = filled;
    }
    return 0;
}
