// Writers of the drafting annotations: notes, leaders, annotation curves, dimensions, labels,
// general symbols, sectioned areas and drawing replicas. A writer writes the parts it refers
// to first, collects their pointers in a frame of the index stack, then its own entity.
#include "iges/iges_annotations.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "geometry/convert_annotations.h"
#include "geometry/convert_groups.h"
#include "geometry/drawing.h"
#include "geometry/transform.h"
#include "iges/iges_curves.h"
#include "iges/iges_drawing.h"
#include "iges/iges_params.h"
#include "iges/iges_profile.h"
#include "iges/iges_writer.h"
#include "settings/settings.h"
#include "support/element_report.h"
#include "support/format.h"
#include "support/index_stack.h"
#include "support/pool.h"

namespace {

// The gap, in drawing units, still accepted between the end of one text and the start of the next
// when merge_note_texts joins them.
const double MERGE_TOLERANCE = 1e-8;

// Holds only while iges_writer() returns a writer: the pointer is dereferenced without a test.
IgesWriter &writer() { return *iges_writer(); }

// The depth tells parts that they are written inside another annotation: write_note and
// write_sectioned_area treat depth 0 as standing alone. Each call needs a matching leave() on
// every way out.
void enter(int type) {
    writer().depth++;
    writer().type_counts[type]++;
}
// Gives back the depth only; the entity stays counted.
void leave() { writer().depth--; }

// ---- reading the presentation records ----

CartesianPoint *placement_location(const EntityRef *p) {
    // Null stands for no placement, an unexpected kind or a missing location alike. Callers pass
    // the result to coordinate(), which turns it into zeros.
    if (!p || !p->member) return nullptr;
    if (p->kind == kind::axis2_placement_2d) return static_cast<Axis2Placement2d *>(p->member)->location;
    if (p->kind == kind::axis2_placement_3d) return static_cast<Axis2Placement3d *>(p->member)->location;
    return nullptr;
}
Direction *placement_reference(const EntityRef *p) {
    if (!p || !p->member) return nullptr;
    if (p->kind == kind::axis2_placement_2d) return static_cast<Axis2Placement2d *>(p->member)->ref_direction;
    if (p->kind == kind::axis2_placement_3d) return static_cast<Axis2Placement3d *>(p->member)->ref_direction;
    return nullptr;
}
// A missing point yields 0.0, so a writer still adds the same number of parameters and those that
// follow keep their position.
double coordinate(const CartesianPoint *p, int i) { return p ? p->coordinates[i] : 0.0; }

// Colours are carried as numbers spelled in names, and the kind decides which record holds the
// name. A colour without a usable name comes out as 0.
int colour_number(const Colour *c) {
    if (!c) return 0;
    switch (c->kind) {
        case 0:
            return decimal_value(c->name);
        case kind::pre_defined_colour:
            return c->member ? decimal_value(static_cast<PreDefinedItem *>(c->member)->name) : 0;
        case kind::draughting_pre_defined_colour:
        case kind::colour_specification: {
            // Both kinds keep a holder as member. The holder either wraps a predefined colour,
            // whose name then counts, or carries the name itself; without a holder the colour's
            // own name is used.
            const NamedHolder *h = static_cast<const NamedHolder *>(c->member);
            if (!h) return decimal_value(c->name);
            if (h->tag == kind::pre_defined_colour && h->member)
                return decimal_value(static_cast<PreDefinedItem *>(h->member)->name);
            return decimal_value(h->name);
        }
        default:
            return decimal_value(c->name);
    }
}

// The first style of the first assignment, when it is of `expected` kind.
void *first_style(PresentationStyleAssignment **assignments, int count, int expected) {
    // Looks at one place only, so a style of the expected kind further along is not found. The
    // caller must cast the result to the type that belongs to the kind it asked for.
    if (!assignments || count < 1 || !assignments[0]) return nullptr;
    const PresentationStyleAssignment *a = assignments[0];
    if (a->style_count < 1 || !a->styles || !a->styles[0] || a->styles[0]->kind != expected) return nullptr;
    return a->styles[0]->member;
}

// One text of a composite text: its styled item, style and literal.
struct NoteText {
    StyledItem *item;
    TextStyle *style;
    TextLiteral *literal;
};

// Fills in what it finds and leaves the rest null, so callers test style and literal separately.
// The index is not checked against the count.
NoteText note_text(const CompositeText *note, int i) {
    NoteText t = {};
    SelectEntity *s = note->collected_text ? note->collected_text[i] : nullptr;
    if (!s || s->kind != kind::annotation_text_occurrence || !s->member) return t;
    t.item = static_cast<StyledItem *>(s->member);
    t.style = static_cast<TextStyle *>(first_style(t.item->assignments, t.item->assignment_count, kind::text_style));
    // The style may be given directly or wrapped in a choice record; the wrapped one is tried only
    // when the direct one is absent.
    if (!t.style) {
        TextStyleChoice *choice = static_cast<TextStyleChoice *>(
            first_style(t.item->assignments, t.item->assignment_count, kind::text_style_choice));
        if (choice && choice->tag == kind::text_style) t.style = static_cast<TextStyle *>(choice->style);
    }
    if (t.item->item && t.item->item->kind == kind::text_literal)
        t.literal = static_cast<TextLiteral *>(t.item->item->member);
    return t;
}

// The number is spelled in the font's name, and 0 stands for a text without a font.
int font_number(const TextLiteral *l) {
    if (!l || !l->font || !l->font->member) return 0;
    return decimal_value(static_cast<NamedHolder *>(l->font->member)->name);
}
// Fonts numbered from 100 up count as symbols; the symbol size settings apply to these texts
// alone.
bool symbol_font(const NoteText &t) { return font_number(t.literal) >= 100; }

int text_colour(const NoteText &t) {
    if (!t.style || !t.style->character_appearance || !t.style->character_appearance->member) return 0;
    // The colour is read only from this kind of appearance record; any other gives 0.
    if (t.style->character_appearance->kind != kind::text_style_for_defined_font) return 0;
    return colour_number(static_cast<TextStyleForDefinedFont *>(t.style->character_appearance->member)->text_colour);
}

// ---- curves of leaders and witness lines ----

struct StyledCurve {
    CurveStyle *style;
    EntityRef *item;
};

StyledCurve styled_curve(const AnnotationHolder *h) {
    StyledCurve c = {};
    if (!h) return c;
    // The holder comes in two shapes. With one of these kinds and a member, the styled item behind
    // it supplies style and curve; otherwise the holder's own assignments and item do.
    if ((h->kind == kind::annotation_occurrence || h->kind == kind::annotation_symbol_occurrence ||
         h->kind == kind::annotation_curve_occurrence || h->kind == kind::styled_item) &&
        h->member) {
        const StyledItem *s = static_cast<const StyledItem *>(h->member);
        c.style = static_cast<CurveStyle *>(first_style(s->assignments, s->assignment_count, kind::curve_style));
        c.item = s->item;
    } else {
        c.style = static_cast<CurveStyle *>(first_style(h->assignments, h->assignment_count, kind::curve_style));
        c.item = h->item;
    }
    return c;
}

// Colour, line font and weight of the current entity from a curve style.
void apply_curve_style(const CurveStyle *style) {
    // Without a style the current entity keeps the colour, font and weight it already has.
    if (!style) return;
    const Settings &s = current_settings();
    // Under RUDAX or MOLDEN2 the colour already on the entity wins over the style's, while font
    // and weight are still taken from the style.
    if (!s.RUDAX && !s.MOLDEN2) writer().current.colour = colour_number(style->curve_colour);
    writer().current.line_font = style->curve_font ? decimal_value(style->curve_font->name) : 0;
    writer().current.line_weight = static_cast<int>(style->curve_width);
}

Polyline *polyline_of(const EntityRef *item) {
    return item && item->kind == kind::polyline ? static_cast<Polyline *>(item->member) : nullptr;
}
// Gives null past the end, so loops may ask for points the line lacks. The index must not be
// negative.
CartesianPoint *point_at(const Polyline *p, int i) { return p && p->points && i < p->point_count ? p->points[i] : nullptr; }

// One end of a trimmed curve may be given by two values, and the first that is a point is taken.
// An end given by parameters alone yields null.
CartesianPoint *trim_point(const TrimmingValue trim[2]) {
    for (int i = 0; i < 2; ++i)
        if (trim[i].kind == kind::cartesian_point && trim[i].point) return trim[i].point;
    return nullptr;
}

// The circle of a leader's arc, or null.
const Circle *leader_arc(const TerminatorSymbol *leader) {
    // Only a trimmed curve over a circle qualifies; a straight leader gives null, for which
    // angular_body writes zeros.
    if (!leader) return nullptr;
    StyledCurve c = styled_curve(leader->annotated_curve);
    if (!c.item || c.item->kind != kind::trimmed_curve || !c.item->member) return nullptr;
    const EntityRef *basis = static_cast<TrimmedCurve *>(c.item->member)->basis_curve;
    return basis && basis->kind == kind::circle ? static_cast<const Circle *>(basis->member) : nullptr;
}

// The target is cleared first, so callers may read it whatever is returned. It can be set while
// the number is 0, when the symbol has a placement but no numbered definition.
int defined_symbol_number(const EntityRef *item, SymbolTarget **target) {
    *target = nullptr;
    if (!item || item->kind != kind::defined_symbol || !item->member) return 0;
    const DefinedSymbol *d = static_cast<const DefinedSymbol *>(item->member);
    *target = d->target;
    const SelectEntity *def = d->definition;
    if (!def || !def->member) return 0;
    // The range test relies on the numeric order of the kind constants: each kind between these
    // two is read as a PreDefinedItem.
    if (def->kind >= kind::pre_defined_symbol && def->kind <= kind::pre_defined_item)
        return decimal_value(static_cast<PreDefinedItem *>(def->member)->name);
    if (def->kind == kind::defined_symbol_holder) return decimal_value(static_cast<NamedHolder *>(def->member)->name);
    return 0;
}

// A parameter that is a Hollerith string of any length.
void add_hollerith(const char *text) {
    if (!text) text = "";
    // The extra 16 bytes hold the length, the H and the terminator in front of and after the text:
    // "abc" is written as 3Habc.
    std::size_t size = std::strlen(text) + 16;
    char *h = static_cast<char *>(st_malloc(size));
    if (!h) {
        // Without memory an empty string still takes the parameter's place, so the ones after it
        // do not shift.
        add_parameter("0H");
        return;
    }
    hollerith(h, size, text);
    add_parameter(h);
    pool_free(h);
}

// ---- parts of dimensions ----

bool matrice_passes(bool label) {
    // Labels hand their transform down for any non-zero MATRICE, other dimensions only for 1. With
    // 2 the parts of a label get it and those of a linear dimension do not.
    int m = current_settings().MATRICE;
    return label ? m != 0 : m == 1;
}

// What a dimension hands down to a part's header.
enum Handing { HAND_ALL, HAND_VIEW_TRANSFORM };

// Must run before the part is written, since it changes the part's header. The view is handed down
// in every case, colour and level only under RUDAX with HAND_ALL.
void hand_down(const DraughtingCallout *d, EntityHeader *part, Handing how, bool label) {
    part->view = d->header.view;
    if (how == HAND_ALL && current_settings().RUDAX) copy_colour_level(part, &d->header);
    // begin_dimension clears the dimension's own transform under the same test. The two must
    // agree, or the matrix would be applied twice or not at all.
    if (matrice_passes(label)) part->transform = d->header.transform;
}

// Writes the note of content 0 (0 pushed without one). Linear and radius dimensions hand
// colour and level to their note through its first text's header only.
void put_note(DraughtingCallout *d, Handing how, bool first_text_only, bool label) {
    CompositeText *note = dimension_text(d);
    if (!note) {
        stack_push(0);
        return;
    }
    hand_down(d, &note->header, first_text_only ? HAND_VIEW_TRANSFORM : how, label);
    // The note's own header was given view and transform only, so colour and level go to the first
    // text's header here.
    if (first_text_only && how == HAND_ALL && current_settings().RUDAX && note->count > 0 && note->collected_text &&
        note->collected_text[0])
        copy_colour_level(&note->collected_text[0]->header, &d->header);
    write_note(note);
}

// Leaves exactly one value on the stack, 0 when the slot holds no leader, so the bodies can pop a
// fixed number of values.
void put_leader(DraughtingCallout *d, int slot, Handing how, bool label) {
    TerminatorSymbol *t = static_cast<TerminatorSymbol *>(callout_content(d, slot, kind::terminator_symbol));
    if (!t) {
        stack_push(0);
        return;
    }
    hand_down(d, &t->header, how, label);
    write_leader(t);
}

void put_witness(DraughtingCallout *d, int slot, Handing how) {
    StyledItem *w = static_cast<StyledItem *>(callout_content(d, slot, kind::annotation_curve_occurrence));
    if (!w) {
        stack_push(0);
        return;
    }
    // Witness lines belong to dimensions and not to labels, hence the stricter MATRICE rule.
    hand_down(d, &w->header, how, false);
    write_annotation_curve(w);
}

// A group written through the dispatcher (which knows the group writers), then freed.
void put_group(Group *group) {
    // Takes over the group, which must not be used after the call. A conversion that gave nothing
    // is written as a null pointer.
    if (!group) {
        stack_push(0);
        return;
    }
    // write_entity wants a reference, so one is made on the spot with the group's header copied
    // into it. It lives only for this call.
    EntityRef ref = {};
    ref.kind = kind::group;
    init_entity_header(&ref.header);
    copy_entity_header(&ref.header, &group->header);
    ref.member = group;
    write_entity(&ref, nullptr);
    free_converted_group(group);
}

// DIM_TO_GSET: the group, then the note on its own with the dimension's view, its pointer
// dropped so that the dimension still leaves one value.
void put_group_and_note(DraughtingCallout *d, Group *group) {
    CompositeText *note = dimension_text(d);
    if (!note) {
        put_group(group);
        return;
    }
    // The frame keeps the two pointers apart from those an enclosing entity has already collected.
    stack_open_frame();
    put_group(group);
    note->header.view = d->header.view;
    write_note(note);
    // Values come back in the order they were pushed: the first is the group's and is kept, the
    // second is the note's and is dropped.
    int group_pointer = stack_pop();
    stack_pop();
    stack_push(group_pointer);
}

void rudax_dimension(DraughtingCallout *d) {
    if (!current_settings().RUDAX) return;
    d->header.level = 4;
    d->header.colour = 7;
}

// Opens the dimension's frame and counts it.
void open_dimension(int type) {
    // The frame has to be open before the first part is written, so that the body's pops reach
    // only this dimension's parts.
    stack_open_frame();
    enter(type);
}

// Ends a dimension: its transform dropped when the parts took it, then the entity.
void begin_dimension(DraughtingCallout *d, int type, bool label) {
    // Comes after the parts are written, because hand_down reads the transform from this header,
    // and before the header is written, so that the dimension does not repeat it.
    if (matrice_passes(label)) d->header.transform = 0;
    begin_entity_header(type, &d->header);
    start_parameters();
}
void end_dimension() {
    end_entity();
    leave();
}

// Pointers are plain integer parameters, with 0 as the null pointer.
void add_pointer(int p) { add_integer(p); }

// ---- the rows of the annotation writers ----

void w_note(void *m) { write_note(static_cast<CompositeText *>(m)); }
void w_leader(void *m) { write_leader(static_cast<TerminatorSymbol *>(m)); }
void w_curve(void *m) { write_annotation_curve(static_cast<StyledItem *>(m)); }
void w_area(void *m) { write_sectioned_area(static_cast<AnnotationFillAreaOccurrence *>(m)); }
void w_angular(void *m) { write_angular_dimension(static_cast<DraughtingCallout *>(m)); }
void w_label(void *m) { write_label(static_cast<DraughtingCallout *>(m)); }
void w_diameter(void *m) { write_diameter_dimension(static_cast<DraughtingCallout *>(m)); }
void w_linear(void *m) { write_linear_dimension(static_cast<DraughtingCallout *>(m)); }
void w_radius(void *m) { write_radius_dimension(static_cast<DraughtingCallout *>(m)); }
void w_ordinate(void *m) { write_ordinate_dimension(static_cast<DraughtingCallout *>(m)); }
void w_replica(void *m) { write_drawing_replica(static_cast<DrawingReplica *>(m)); }
void w_symbol(void *m) { write_general_symbol(static_cast<GeneralSymbol *>(m)); }

// Ties a record kind to its writer. The option names an integer setting through a pointer to
// member; null means that a replica of this kind is placed by a matrix in every case.
struct AnnotationRow {
    int kind;
    void (*writer)(void *member);
    int Settings::*replica_option;  // moves the member in place instead of a matrix (869)
};

const AnnotationRow ANNOTATION_ROWS[] = {
    {kind::annotation_curve_occurrence, w_curve, nullptr},   // 106, 230 or nothing
    {kind::terminator_symbol, w_leader, nullptr},            // 214
    {kind::annotation_fill_area_occurrence, w_area, nullptr},  // 230
    {kind::angular_dimension, w_angular, &Settings::MAT_ANG},  // 202
    {kind::leader_directed_callout, w_label, nullptr},       // 210
    {kind::diameter_dimension, w_diameter, &Settings::MAT_DIAM},  // 206
    {kind::linear_dimension, w_linear, &Settings::MAT_LIN},  // 216
    {kind::radius_dimension, w_radius, &Settings::MAT_RAD},  // 222
    {kind::ordinate_dimension, w_ordinate, nullptr},         // 218
    {kind::composite_text, w_note, nullptr},                 // 212
    {kind::drawing_replica, w_replica, nullptr},             // the replicated annotation
    {kind::general_symbol, w_symbol, nullptr},               // 228
};

// Null tells callers that the kind has no writer here; they then push a 0 in its place.
const AnnotationRow *annotation_row(int k) {
    for (const AnnotationRow &r : ANNOTATION_ROWS)
        if (r.kind == k) return &r;
    return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Reads leading spaces, one sign and the digits up to the first other character: " 12.5" gives 12,
// "-3" gives -3, and text without digits gives 0.
int decimal_value(const char *text) {
    if (!text) return 0;
    const char *c = text;
    while (*c == ' ') ++c;
    bool negative = *c == '-';
    if (*c == '-' || *c == '+') ++c;
    long value = 0;
    for (; is_digit(*c); ++c) {
        value = value * 10 + (*c - '0');
        if (value > 1000000000L) break;  // names hold a few digits; a longer one is cut
    }
    return static_cast<int>(negative ? -value : value);
}

// ---- text preparation ----

void merge_note_texts(CompositeText *note) {
    if (!note || !note->collected_text) return;
    bool merged = false;
    // Going backwards lets a run collapse into its first text: of A, B and C, C joins B, then the
    // longer B joins A. Each text absorbed keeps its place as a null entry until the loop ends.
    for (int i = note->count - 1; i >= 1; --i) {
        NoteText t = note_text(note, i), prev = note_text(note, i - 1);
        if (!t.style || !t.literal || !prev.style || !prev.literal) continue;
        if (font_number(t.literal) != font_number(prev.literal)) continue;
        // Height and angles are compared exactly, since the joined text can carry only one set of
        // them.
        if (t.style->box_height != prev.style->box_height || t.style->box_slant_angle != prev.style->box_slant_angle ||
            t.style->box_rotation_angle != prev.style->box_rotation_angle)
            continue;
        const CartesianPoint *at = placement_location(t.literal->placement);
        const CartesianPoint *prev_at = placement_location(prev.literal->placement);
        // Both texts must lie at exactly the same y, because the test below measures the gap along
        // x only.
        if (!at || !prev_at || at->coordinates[1] != prev_at->coordinates[1]) continue;
        double x = at->coordinates[0], px = prev_at->coordinates[0];
        // The text must start to the right of the previous one and no farther than its end. After
        // a text at 10 with width 5, one at 15 or 14 is joined and one at 15.1 is not.
        if (!(x > px && x - (px + prev.style->box_width) < MERGE_TOLERANCE)) continue;
        const char *a = prev.literal->literal ? prev.literal->literal : "";
        const char *b = t.literal->literal ? t.literal->literal : "";
        std::size_t la = std::strlen(a), lb = std::strlen(b);
        char *joined = static_cast<char *>(st_malloc(la + lb + 1));
        if (!joined) return;  // logged; the texts stay as they are
        std::memcpy(joined, a, la);
        // The extra byte copies the terminator along with the second text.
        std::memcpy(joined + la, b, lb + 1);
        // The old string is freed only now because it was a source of the copy above.
        pool_free(prev.literal->literal);
        prev.literal->literal = joined;
        // The joined text keeps the first one's position and covers both boxes: widths 5 and 3
        // give 8.
        prev.style->box_width += t.style->box_width;
        // Released now, the gap closed once at the end: a long note stays linear.
        release_text_or_character(note->collected_text[i]);  // a second owner keeps a shared one
        note->collected_text[i] = nullptr;
        merged = true;
    }
    if (merged) {
        int kept = 0;
        // Closes the gaps in place and keeps the order; the write index cannot overtake the read
        // index.
        for (int i = 0; i < note->count; ++i)
            if (note->collected_text[i]) note->collected_text[kept++] = note->collected_text[i];
        // Clears the slots behind the last kept text, so no text is left listed twice.
        for (int i = kept; i < note->count; ++i) note->collected_text[i] = nullptr;
        note->count = kept;
    }
    // Runs after the merge, so a number split over two texts, such as "12." and "5", is seen
    // whole.
    if (!current_settings().DECI_KELPO) return;
    for (int i = 0; i < note->count; ++i) {
        NoteText t = note_text(note, i);
        char *s = t.literal ? t.literal->literal : nullptr;
        if (!s) continue;
        std::size_t n = std::strlen(s);
        // Only a point between two digits becomes a comma: "12.5" turns into "12,5", while "5."
        // and ".5" stay. Writing the bound as k + 1 < n keeps an empty string out of the loop
        // without an unsigned subtraction.
        for (std::size_t k = 1; k + 1 < n; ++k)
            if (s[k] == '.' && is_digit(s[k - 1]) && is_digit(s[k + 1])) s[k] = ',';
    }
}

void scale_symbol_texts(CompositeText *note, double factor) {
    if (!note || !note->collected_text) return;
    for (int i = 0; i < note->count; ++i) {
        NoteText t = note_text(note, i);
        // Ordinary texts keep their size; the factor is meant for the symbol fonts alone.
        if (!t.style || !symbol_font(t)) continue;
        t.style->box_height *= factor;
        t.style->box_width *= factor;
    }
}

void shrink_note_texts(CompositeText *note) {
    if (!note || !note->collected_text) return;
    for (int i = 0; i < note->count; ++i) {
        NoteText t = note_text(note, i);
        if (!t.style) continue;
        // Height and width shrink together, so the proportions of the box stay: 4 by 8 becomes 3
        // by 6.
        t.style->box_height *= 0.75;
        t.style->box_width *= 0.75;
    }
}

// ---- General Note (212) ----

void write_note(CompositeText *note) {
    if (!note) {
        stack_push(0);
        return;
    }
    const Settings &s = current_settings();
    // Merging goes first because it compares box widths with positions; a width already scaled
    // would open or close gaps that the drawing does not have.
    if (s.TEXT_CONCAT) merge_note_texts(note);
    if (s.TAILLE_SYMBOL != 1.0) scale_symbol_texts(note, s.TAILLE_SYMBOL);
    if (s.TEXT_TELL) shrink_note_texts(note);
    // Kept so that the reduction applies to this note only; the last line of the function puts it
    // back. With TEXT_REDUCTION at 0.5, a scale of 1 becomes 2 and a height of 3 is written as
    // 1.5.
    double saved_scale = writer().text_scale;
    // A reduction of zero would make every size infinite: it is taken as none.
    if (s.TEXT_REDUCTION != 1.0 && std::fabs(s.TEXT_REDUCTION) > 1e-8) writer().text_scale /= s.TEXT_REDUCTION;
    int count = note->collected_text ? note->count : 0;
    if (count < 0) count = 0;

    EntityHeader &h = note->header;
    // Read before enter() raises it, so 0 still means a note that is not part of another
    // annotation.
    int depth = writer().depth;
    if (s.RUDAX && depth == 0) h.level = 6;
    // The first text's colour stands for the whole note. The colour settings below come later and
    // so override it.
    if (!s.RUDAX && count > 0) h.colour = text_colour(note_text(note, 0));
    // Notes inside another annotation take COUL_TXT_COT. All others, and inner notes too when that
    // setting is 0, take COUL_TXT_IND, which COUL_TXT_PTC replaces for notes of line weight 50.
    if (depth != 0 && s.COUL_TXT_COT != 0) {
        h.colour = s.COUL_TXT_COT;
    } else {
        if (s.COUL_TXT_IND != 0) h.colour = s.COUL_TXT_IND;
        if (s.COUL_TXT_PTC != 0 && h.line_weight == 50) h.colour = s.COUL_TXT_PTC;
    }

    enter(212);
    begin_entity_header(212, &h);
    start_parameters();
    // The count announces how many groups follow. Each text adds twelve parameters in a fixed
    // order, with zeros or an empty string for what it lacks.
    add_integer(count);
    double scale = writer().text_scale;
    // The geometry profile draws the texts as strokes once the note is written.
    ProfileText *strokes = profile_geometry() && count > 0
                               ? static_cast<ProfileText *>(std::calloc(static_cast<size_t>(count), sizeof(ProfileText)))
                               : nullptr;
    for (int i = 0; i < count; ++i) {
        NoteText t = note_text(note, i);
        const char *text = t.literal && t.literal->literal ? t.literal->literal : "";
        double width = t.style ? t.style->box_width : 0.0;
        // The height of a text holding one blank is derived from its width: a width of 8 gives 6.
        // It is stored in the style, so the lines below use it too.
        if (t.style && std::strcmp(text, " ") == 0) t.style->box_height = width * 0.75;
        double height = t.style ? t.style->box_height : 0.0;
        // Must be the length of the very string written at the end of this group, so both come
        // from the same variable.
        add_integer(static_cast<long>(std::strlen(text)));
        add_real(width / scale);
        add_real(height / scale);
        add_integer(font_number(t.literal));
        add_real(t.style ? t.style->box_slant_angle : 0.0);
        add_real(t.style ? t.style->box_rotation_angle : 0.0);
        int mirror = 0;
        const PresentationStyleAssignment *a =
            t.item && t.item->assignment_count > 0 && t.item->assignments ? t.item->assignments[0] : nullptr;
        if (a && a->style_count > 1 && a->styles) {
            // More than one style marks a mirrored text. The flag is 2 unless the second style's
            // placement has a reference direction with a first ratio of at least 1, which makes it
            // 1; a text with a single style keeps 0.
            mirror = 2;
            const SelectEntity *second = a->styles[1];
            if (second && second->kind == kind::text_style_with_mirror && second->member) {
                const Direction *d =
                    placement_reference(static_cast<TextStyleWithMirror *>(second->member)->mirror_placement);
                if (d && d->ratios[0] >= 1.0) mirror = 1;
            }
        }
        add_integer(mirror);
        const Direction *along = t.literal ? placement_reference(t.literal->placement) : nullptr;
        // The flag is 0 only when the reference direction's first ratio reaches 1. A slanted
        // direction or a missing placement gives 1.
        add_integer(along && along->ratios[0] >= 1.0 ? 0 : 1);
        const CartesianPoint *at = t.literal ? placement_location(t.literal->placement) : nullptr;
        add_real(coordinate(at, 0));
        add_real(coordinate(at, 1));
        add_real(coordinate(at, 2));
        add_hollerith(text);
        if (strokes)
            strokes[i] = ProfileText{text, coordinate(at, 0), coordinate(at, 1), coordinate(at, 2), width / scale,
                                     height / scale, t.style ? t.style->box_slant_angle : M_PI / 2,
                                     t.style ? t.style->box_rotation_angle : 0.0};
    }
    end_entity();
    // The strokes only borrow the texts' strings, so they are used while the note is unchanged.
    // When their array could not be allocated, the note is written without them.
    if (strokes) profile_note(writer().current, strokes, count);
    std::free(strokes);
    leave();
    writer().text_scale = saved_scale;
}

// ---- Leader (214) ----

// The leader as the geometry profile draws it: its line or arc and its arrowhead.
void profile_leader_copy(IgesEntityAttributes drafted, const SymbolTarget *target, const CartesianPoint *head,
                         const TrimmedCurve *trimmed, const Polyline *line, int n) {
    const double scale = writer().text_scale;
    // Divided by the text scale as in write_leader, so the drawn arrowhead has the size of the
    // written one.
    const double height = target ? target->y_scale / scale : 0.0, width = target ? target->x_scale / scale : 0.0;
    const double at[2] = {coordinate(head, 0), coordinate(head, 1)};
    if (trimmed) {
        // An arc has a single tail point, the end given by its second trim. A missing centre is
        // passed as null and not as zeros, so it cannot be taken for one at the origin.
        const CartesianPoint *end = trim_point(trimmed->trim_2);
        const double tail[2] = {coordinate(end, 0), coordinate(end, 1)};
        const EntityRef *basis = trimmed->basis_curve;
        const Circle *circle = basis && basis->kind == kind::circle ? static_cast<Circle *>(basis->member) : nullptr;
        const CartesianPoint *centre = circle ? placement_location(circle->position) : nullptr;
        const double c[2] = {coordinate(centre, 0), coordinate(centre, 1)};
        profile_leader(drafted, drafted.form, height, width, coordinate(head, 2), at, tail, 1, centre ? c : nullptr,
                       circle ? circle->radius : 0.0);
        return;
    }
    if (n < 1) return;
    double *tail = static_cast<double *>(std::malloc(sizeof(double) * 2 * static_cast<size_t>(n)));
    if (!tail) return;
    // Starts at 1 because the head comes from the arrowhead's placement and replaces point 0.
    // Point 1 goes to the first pair of the array, point 2 to the second.
    for (int i = 1; i <= n; ++i) {
        const CartesianPoint *p = point_at(line, i);
        tail[2 * (i - 1)] = coordinate(p, 0);
        tail[2 * (i - 1) + 1] = coordinate(p, 1);
    }
    profile_leader(drafted, drafted.form, height, width, coordinate(head, 2), at, tail, n, nullptr, 0.0);
    std::free(tail);
}

// The points of a polyline as x, y, z triples (null when there is no room).
double *polyline_xyz(const Polyline *line, int n) {
    // Room for at least one point is requested, so null means a failed allocation and not an empty
    // line. The caller frees the array with std::free.
    double *xyz = static_cast<double *>(std::malloc(sizeof(double) * 3 * static_cast<size_t>(n > 0 ? n : 1)));
    if (!xyz) return nullptr;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) xyz[3 * i + k] = coordinate(line->points[i], k);
    return xyz;
}

void write_leader(TerminatorSymbol *leader) {
    if (!leader) {
        stack_push(0);
        return;
    }
    StyledCurve c = styled_curve(leader->annotated_curve);
    {
        // A leader needs its head and one more point: readers refuse one of no segment.
        const bool trimmed_item = c.item && c.item->kind == kind::trimmed_curve;
        const Polyline *points = polyline_of(c.item);
        // Tested before enter() and before the header begins, so a refused leader leaves neither a
        // depth nor a half-written entity behind, just the null pointer its parent expects.
        if (!trimmed_item && !(points && points->points && points->point_count > 1)) {
            element_error(leader->header.entity_number, 0, REASON_BAD_DATA);
            stack_push(0);
            return;
        }
    }
    SymbolTarget *target = nullptr;
    // The symbol's number becomes the form of the entity, which tells the kind of arrowhead; 0 is
    // left when the symbol has no number.
    int arrow = defined_symbol_number(leader->item, &target);
    enter(214);
    begin_entity_header(214, &leader->header);
    apply_curve_style(c.style);
    writer().current.form = arrow;
    start_parameters();
    const TrimmedCurve *trimmed =
        c.item && c.item->kind == kind::trimmed_curve ? static_cast<TrimmedCurve *>(c.item->member) : nullptr;
    const Polyline *line = polyline_of(c.item);
    // Counts segments and not points: an arc is one, and a polyline of four points gives three
    // because its first point is the head.
    int n = trimmed ? 1 : (line && line->point_count > 1 ? line->point_count - 1 : 0);
    add_integer(n);
    double scale = writer().text_scale;
    // Height comes before width, and in the target these are y_scale and then x_scale.
    add_real(target ? target->y_scale / scale : 0.0);
    add_real(target ? target->x_scale / scale : 0.0);
    const CartesianPoint *head = target ? placement_location(target->placement) : nullptr;
    // The depth is written once, ahead of the head's x and y; the points after it carry x and y
    // only.
    add_real(coordinate(head, 2));
    add_real(coordinate(head, 0));
    add_real(coordinate(head, 1));
    if (trimmed) {
        // For an arc only the far end is written. Its centre and radius reach the file through the
        // angular dimension, which reads them with leader_arc.
        const CartesianPoint *p = trim_point(trimmed->trim_2);
        add_real(coordinate(p, 0));
        add_real(coordinate(p, 1));
    } else {
        for (int i = 1; i <= n; ++i) {
            const CartesianPoint *p = point_at(line, i);
            add_real(coordinate(p, 0));
            add_real(coordinate(p, 1));
        }
    }
    end_entity();
    if (profile_geometry()) profile_leader_copy(writer().current, target, head, trimmed, line, n);
    leave();
}

// ---- annotation curves: Copious Data (106), or hatch lines ----

void write_annotation_curve(StyledItem *curve) {
    if (!curve) {
        stack_push(0);
        return;
    }
    const Settings &s = current_settings();
    int form = curve->header.form;
    // Forms 31 to 38 are hatch lines: dropped under HACHURES, turned into a sectioned area under
    // LINE_TO_HATCH, and otherwise written as an ordinary curve below.
    if (form >= 31 && form <= 38) {
        if (s.HACHURES) {
            // Suppressed: nothing to point at (a list parent leaves the 0 out).
            element_error(curve->header.entity_number, 0, REASON_FILTERED);
            stack_push(0);
            return;
        }
        if (s.LINE_TO_HATCH) {
            AnnotationFillAreaOccurrence *area = hatch_lines_to_fill_area(curve);
            if (!area) {
                stack_push(0);
                return;
            }
            write_sectioned_area(area);
            // The area was made for this call only. It is released after its writer has run, and
            // the entity written stands in place of the curve.
            release_annotation_fill_area_occurrence(area);
            return;
        }
    }
    const Polyline *line = polyline_of(curve->item);
    int n = line && line->points ? line->point_count : 0;
    if (n <= 0) {
        // An item that is not a polyline, or one without points, cannot be written here. It is
        // reported, and the 0 keeps the parent's count of values right.
        element_error(curve->header.entity_number, 0, REASON_NOT_WRITTEN);
        stack_push(0);
        return;
    }
    if (n == 1) {
        // A copious data of one point is refused by readers: it is the point.
        write_point_of(&curve->header, line->points[0]);
        return;
    }
    enter(106);
    begin_entity_header(106, &curve->header);
    apply_curve_style(static_cast<CurveStyle *>(first_style(curve->assignments, curve->assignment_count, kind::curve_style)));
    start_parameters();
    char count[32];
    // The leading 1 announces x, y pairs with one common depth, which is why z is written a single
    // time below, taken from the first point written.
    st_sprintf(count, "1,%d", n);
    add_parameter(count);
    // CATIA order: the points reversed, the new second point on the new first (the record
    // itself is left as it is: it may be written again).
    bool reversed = s.CATIA != 0;
    auto point = [&](int i) { return line->points[reversed ? n - 1 - i : i]; };
    add_real(coordinate(point(0), 2));
    for (int i = 0; i < n; ++i) {
        // Under CATIA the points A, B, C, D are written as D, D, B, A: the order is turned round
        // and the second place repeats the first.
        const CartesianPoint *p = reversed && i == 1 ? point(0) : point(i);
        add_real(coordinate(p, 0));
        add_real(coordinate(p, 1));
    }
    end_entity();
    if (profile_geometry()) {
        IgesEntityAttributes drafted = writer().current;
        // The profile copy takes the points in the record's own order, whatever the CATIA setting
        // did to the entity.
        if (double *xyz = polyline_xyz(line, n)) {
            profile_path(drafted, xyz, n);
            std::free(xyz);
        }
    }
    leave();
}

// ---- dimensions ----
//
// Every dimension is written the same way: nothing but a null pointer for a missing record;
// RUDAX's level and colour; a conversion key may write something else in its place (a note, a
// general symbol or a group); otherwise its frame is opened, its parts written, and the
// entity's parameters point to them. The rows below say what differs per kind.

namespace {

// RUDAX: dimensions on level 4 in colour 7; an angular dimension of more than 89 degrees in
// colour 4.
void rudax_angular(DraughtingCallout *d) {
    if (!current_settings().RUDAX) return;
    d->header.level = 4;
    if (CompositeText *note = dimension_text(d)) {
        NoteText t = note_text(note, 0);
        // Only the leading whole number of the first text counts: "90" gives colour 4 and "45.5"
        // gives 45 and colour 7. A text without digits counts as 0; without a note the colour
        // stays as it was.
        int value = note->count > 0 && t.literal ? decimal_value(t.literal->literal) : 0;
        d->header.colour = value > 89 ? 4 : 7;
    }
}

// DIM_TO_GSET: an angular dimension becomes a group, except inside the group that stands for
// one under RUDAX, where it is written as a dimension.
bool angular_as_group(DraughtingCallout *d, const Settings &s) {
    // While a group that stands for an angular dimension is written under RUDAX, the
    // dimension it holds is written as a dimension.
    IgesWriter *w = iges_writer();
    if (!s.DIM_TO_GSET || !w || w->in_angular_group) return false;
    Group *group = angular_dimension_to_group(d);
    // The flag is saved and put back, so the angular dimensions after this group are converted
    // again.
    const int inside = w->in_angular_group;
    // Set only after the group is built and only under RUDAX. Without it, an angular dimension
    // inside the group would be turned into a group in its turn, and so on without end.
    w->in_angular_group = s.RUDAX != 0;
    put_group(group);
    w->in_angular_group = inside;
    return true;
}

// A dimension written as a label (210) or a general symbol (228) by its conversion.
bool write_as_label(DraughtingCallout *label) {
    // True even when the conversion gave nothing: the 0 pushed stands for the dimension, which
    // must not be written in its own form as well.
    if (!label) {
        stack_push(0);
        return true;
    }
    write_label(label);
    // The label was built for this call and is freed here once it is written.
    free_converted_label(label);
    return true;
}
bool write_as_symbol(GeneralSymbol *symbol) {
    if (!symbol) {
        stack_push(0);
        return true;
    }
    write_general_symbol(symbol);
    free_converted_symbol(symbol);
    return true;
}

// DIAM_TO_NOTE or DIM_TO_NOTE: a label; DIM_TO_GSET: a group of its leaders and the note.
bool diameter_instead(DraughtingCallout *d, const Settings &s) {
    // The note settings are tested first, so they win when DIM_TO_GSET is set too.
    if (s.DIAM_TO_NOTE || s.DIM_TO_NOTE) return write_as_label(dimension_to_label(d));
    if (!s.DIM_TO_GSET) return false;
    put_group_and_note(d, diameter_leaders_to_group(d));
    return true;
}

// DIM_TO_NOTE: a general symbol; DIM_TO_GSET: a group and the note.
bool linear_instead(DraughtingCallout *d, const Settings &s) {
    // write_general_symbol tests DIM_TO_NOTE again, so the symbol made here reaches the file as a
    // group.
    if (s.DIM_TO_NOTE) return write_as_symbol(linear_dimension_to_symbol(d));
    if (!s.DIM_TO_GSET) return false;
    put_group_and_note(d, linear_dimension_to_group(d));
    return true;
}

// RAD_TO_NOTE or DIM_TO_NOTE: a general symbol; DIM_TO_GSET: a group of its leader and the note.
bool radius_instead(DraughtingCallout *d, const Settings &s) {
    // With RAD_TO_NOTE alone the symbol is written as a general symbol; with DIM_TO_NOTE its
    // writer goes on to turn it into a group.
    if (s.RAD_TO_NOTE || s.DIM_TO_NOTE) return write_as_symbol(radius_to_symbol(d));
    if (!s.DIM_TO_GSET) return false;
    put_group_and_note(d, radius_leaders_to_group(d));
    return true;
}

// The parts and parameters of each kind. The parts push their pointers in order, and are
// taken back in that order before the entity begins.

// Angular Dimension (202): note, two witness lines, the arc's centre and radius, two leaders.
void angular_body(DraughtingCallout *d) {
    put_note(d, HAND_ALL, false, false);
    put_witness(d, 1, HAND_ALL);
    put_witness(d, 2, HAND_ALL);
    put_leader(d, 3, HAND_ALL, false);
    put_leader(d, 4, HAND_ALL, false);
    // The initialisers of one declaration run from left to right, so each name receives the
    // pointer pushed at its place. All five are taken before the entity begins, and none stays
    // behind in the frame.
    int note_p = stack_pop(), w1 = stack_pop(), w2 = stack_pop(), l1 = stack_pop(), l2 = stack_pop();
    begin_dimension(d, 202, false);
    add_pointer(note_p);
    add_pointer(w1);
    add_pointer(w2);
    // The arc is read from the first leader only; when that one is straight or missing, the centre
    // and radius below are zeros even if the second has an arc.
    const Circle *arc = leader_arc(static_cast<TerminatorSymbol *>(callout_content(d, 3, kind::terminator_symbol)));
    if (arc) {
        const CartesianPoint *centre = placement_location(arc->position);
        add_real(coordinate(centre, 0));
        add_real(coordinate(centre, 1));
        add_real(arc->radius);
    } else {
        // Three zeros keep the leaders' pointers at their fixed positions.
        for (int i = 0; i < 3; ++i) add_parameter("0.0");
    }
    // A missing leader is the null pointer.
    add_pointer(l1);
    add_pointer(l2);
}

// Diameter Dimension (206): note, two leaders, the centre.
void diameter_body(DraughtingCallout *d) {
    put_note(d, HAND_ALL, false, false);
    put_leader(d, 1, HAND_ALL, false);
    put_leader(d, 2, HAND_ALL, false);
    int note_p = stack_pop(), l1 = stack_pop(), l2 = stack_pop();
    begin_dimension(d, 206, false);
    add_pointer(note_p);
    add_pointer(l1);
    add_pointer(l2);
    // A dimension without a centre gets zeros here, and the parameter count stays the same.
    add_real(coordinate(d->centre, 0));
    add_real(coordinate(d->centre, 1));
}

// Linear Dimension (216): note (colour and level through its first text), two leaders, the
// witness lines it has (null pointers for the others).
void linear_body(DraughtingCallout *d) {
    put_note(d, HAND_ALL, true, false);
    put_leader(d, 1, HAND_ALL, false);
    put_leader(d, 2, HAND_ALL, false);
    // Contents 3 and 4 are optional. A 0 is pushed for each that is absent, so that five pops
    // always match five pushes.
    if (d->contents_count > 3) put_witness(d, 3, HAND_ALL);
    else stack_push(0);
    if (d->contents_count > 4) put_witness(d, 4, HAND_ALL);
    else stack_push(0);
    int note_p = stack_pop(), l1 = stack_pop(), l2 = stack_pop(), w1 = stack_pop(), w2 = stack_pop();
    begin_dimension(d, 216, false);
    add_pointer(note_p);
    add_pointer(l1);
    add_pointer(l2);
    add_pointer(w1);
    add_pointer(w2);
}

// Ordinate Dimension (218): note and its leader or witness line, given view and transform only.
void ordinate_body(DraughtingCallout *d) {
    put_note(d, HAND_VIEW_TRANSFORM, false, false);
    // Content 1 may be a leader or a witness line. The leader is tried first, and put_witness
    // pushes a 0 when it is neither.
    if (callout_content(d, 1, kind::terminator_symbol)) put_leader(d, 1, HAND_VIEW_TRANSFORM, false);
    else put_witness(d, 1, HAND_VIEW_TRANSFORM);
    int note_p = stack_pop(), w = stack_pop();
    begin_dimension(d, 218, false);
    add_pointer(note_p);
    add_pointer(w);
}

// Radius Dimension (222): note (colour and level through its first text), leader, centre.
void radius_body(DraughtingCallout *d) {
    put_note(d, HAND_ALL, true, false);
    put_leader(d, 1, HAND_ALL, false);
    int note_p = stack_pop(), l = stack_pop();
    begin_dimension(d, 222, false);
    add_pointer(note_p);
    add_pointer(l);
    add_real(coordinate(d->centre, 0));
    add_real(coordinate(d->centre, 1));
}

// Flag Note or label (210): note and every leader among the contents, under the labels'
// MATRICE rule.
void label_body(DraughtingCallout *d) {
    put_note(d, HAND_ALL, false, true);
    int leaders = 0;
    // Starts at 1 because content 0 is the note. Contents that are not leaders push nothing, so
    // the count has to follow what was really pushed.
    for (int i = 1; i < d->contents_count; ++i)
        if (callout_content(d, i, kind::terminator_symbol)) {
            put_leader(d, i, HAND_ALL, true);
            ++leaders;
        }
    // Only the note is popped by hand; the leaders' pointers stay in the frame for
    // add_pointer_list, which is told how many there are.
    int note_p = stack_pop();
    begin_dimension(d, 210, true);
    add_pointer(note_p);
    add_pointer_list(leaders);
}

// What write_dimension needs for one kind. The type is used for counting, while the body passes
// its own number to begin_dimension, so the two must be kept equal.
struct DimensionRow {
    int type;                                              // the IGES entity type
    void (*prepare)(DraughtingCallout *d);                 // RUDAX's level and colour
    bool (*instead)(DraughtingCallout *d, const Settings &s);  // another entity in its place; null: none
    void (*body)(DraughtingCallout *d);                    // parts, then the entity's parameters
};

const DimensionRow ANGULAR_ROW = {202, rudax_angular, angular_as_group, angular_body};
const DimensionRow DIAMETER_ROW = {206, rudax_dimension, diameter_instead, diameter_body};
const DimensionRow LABEL_ROW = {210, rudax_dimension, nullptr, label_body};
const DimensionRow LINEAR_ROW = {216, rudax_dimension, linear_instead, linear_body};
const DimensionRow ORDINATE_ROW = {218, rudax_dimension, nullptr, ordinate_body};
const DimensionRow RADIUS_ROW = {222, rudax_dimension, radius_instead, radius_body};

void write_dimension(const DimensionRow &row, DraughtingCallout *d) {
    if (!d) {
        stack_push(0);
        return;
    }
    // Level and colour are set first, so that a conversion, and the parts written by the body,
    // start from them.
    row.prepare(d);
    // True means the replacement has already left its one value. It is asked before the frame is
    // opened, so there is nothing to close.
    if (row.instead && row.instead(d, current_settings())) return;
    open_dimension(row.type);
    row.body(d);
    end_dimension();
}

}  // namespace

void write_angular_dimension(DraughtingCallout *d) { write_dimension(ANGULAR_ROW, d); }
void write_diameter_dimension(DraughtingCallout *d) { write_dimension(DIAMETER_ROW, d); }
void write_linear_dimension(DraughtingCallout *d) { write_dimension(LINEAR_ROW, d); }
void write_ordinate_dimension(DraughtingCallout *d) { write_dimension(ORDINATE_ROW, d); }
void write_radius_dimension(DraughtingCallout *d) { write_dimension(RADIUS_ROW, d); }
void write_label(DraughtingCallout *d) { write_dimension(LABEL_ROW, d); }

// ---- General Symbol (228) ----

void write_general_symbol(GeneralSymbol *g) {
    if (!g) {
        stack_push(0);
        return;
    }
    const Settings &s = current_settings();
    if (s.RUDAX) {
        g->header.level = 4;
        g->header.colour = 7;
    }
    if (s.DIM_TO_NOTE) {
        if (s.RUDAX && g->note)
            for (int i = 0; i < g->note->count; ++i) {
                NoteText t = note_text(g->note, i);
                if (!t.style || !symbol_font(t)) continue;
                // Done before the conversion, so the group is built from the enlarged symbols:
                // width doubled and height raised by half.
                t.style->box_width *= 2.0;
                t.style->box_height *= 1.5;
            }
        put_group(symbol_to_group(g));
        return;
    }
    // Only the depth is raised, not a count: whether this becomes a 228, a 210 or just its note is
    // known after the geometry has been written.
    writer().depth++;
    stack_open_frame();
    if (g->note) {
        g->note->header.view = g->header.view;
        if (s.RUDAX)
            for (int i = 0; i < g->note->count; ++i) {
                NoteText t = note_text(g->note, i);
                // Here only the width grows, by half; the branch for DIM_TO_NOTE above uses other
                // factors.
                if (t.style && symbol_font(t)) t.style->box_width *= 1.5;
            }
        write_note(g->note);
    } else {
        stack_push(0);
    }
    int geometry = g->geometry ? g->geometry_count : 0;
    for (int i = 0; i < geometry; ++i) {
        EntityRef *e = g->geometry[i];
        if (e) {
            e->header.view = g->header.view;
            if (s.RUDAX) copy_colour_level(&e->header, &g->header);
        }
        // Called for a null entry too: the take below expects one value for each entry of the
        // geometry.
        write_entity(e, nullptr);
    }
    int leaders = g->leaders ? g->leader_count : 0;
    for (int i = 0; i < leaders; ++i) {
        SelectEntity *l = g->leaders[i];
        TerminatorSymbol *t =
            l && l->kind == kind::terminator_symbol ? static_cast<TerminatorSymbol *>(l->member) : nullptr;
        if (t) {
            t->header.view = g->header.view;
            if (s.RUDAX) copy_colour_level(&t->header, &g->header);
        }
        // A leader entry of another kind becomes null, for which write_leader pushes 0, so the
        // list below still finds as many values as there are entries.
        write_leader(t);
    }
    // The note was pushed first and comes back first. The geometry's values follow, and those of
    // the leaders stay in the frame for add_pointer_list.
    int note_p = stack_pop();
    // What the geometry wrote decides the entity: a geometry that wrote nothing counts as none.
    int *drawn = nullptr;
    const int drawn_count = take_written_pointers(geometry, &drawn);
    if (drawn_count == 0) {
        pool_free(drawn);
        // A General Symbol must hold geometry, and receivers refuse one without: a label
        // with leaders is a General Label, one without is its note alone.
        leave();
        // The note's pointer is passed up as the result of the symbol. An error is reported only
        // when the note wrote nothing either and the symbol has an entity number.
        if (leaders == 0) {
            if (note_p == 0 && g->header.entity_number > 0)
                element_error(g->header.entity_number, 0, REASON_NOT_WRITTEN);
            stack_push(note_p);
            return;
        }
        enter(210);
        // The form is reset on a copy, so the symbol's own header keeps its form.
        EntityHeader label = g->header;
        label.form = 0;
        begin_entity_header(210, &label);
        start_parameters();
        add_pointer(note_p);
        add_pointer_list(leaders);
        end_entity();
        leave();
        return;
    }
    // Counted directly because the depth was raised at the start; enter() would raise it a second
    // time for the single leave() below.
    writer().type_counts[228]++;
    begin_entity_header(228, &g->header);
    start_parameters();
    add_pointer(note_p);
    add_integer(drawn_count);
    // Only geometry that was really written is listed, so the number above is the count of these
    // pointers and not of the symbol's entries.
    for (int i = 0; i < drawn_count; ++i) add_integer(drawn[i]);
    pool_free(drawn);
    add_pointer_list(leaders);
    end_entity();
    leave();
}

// ---- Sectioned Area (230) ----

// The area as the geometry profile draws it: its polyline boundaries and its hatch lines.
void profile_area_copy(IgesEntityAttributes drafted, const AnnotationFillArea *fill, int boundaries,
                       const CartesianPoint *reference, double spacing, double angle) {
    // A first pass adds up the points, so that all the boundaries fit into one array.
    int total = 0;
    for (int i = 0; i < boundaries; ++i) {
        const EntityRef *b = fill->boundaries[i];
        const Polyline *line = b && b->kind == kind::polyline ? static_cast<Polyline *>(b->member) : nullptr;
        if (line && line->points && line->point_count > 0) total += line->point_count;
    }
    double *points = static_cast<double *>(std::malloc(sizeof(double) * 3 * static_cast<size_t>(total > 0 ? total : 1)));
    // Zeroed, so a boundary that is not a polyline keeps a count of 0 and its place in the list.
    int *counts = static_cast<int *>(std::calloc(static_cast<size_t>(boundaries > 0 ? boundaries : 1), sizeof(int)));
    if (points && counts) {
        int at = 0;
        for (int i = 0; i < boundaries; ++i) {
            const EntityRef *b = fill->boundaries[i];
            const Polyline *line = b && b->kind == kind::polyline ? static_cast<Polyline *>(b->member) : nullptr;
            if (!line || !line->points || line->point_count <= 0) continue;
            for (int j = 0; j < line->point_count; ++j)
                for (int k = 0; k < 3; ++k) points[3 * (at + j) + k] = coordinate(line->points[j], k);
            counts[i] = line->point_count;
            // Marks where the next boundary starts: after one of 4 points, the next begins at
            // point 4, which is element 12 of the array.
            at += line->point_count;
        }
        const double ref[3] = {coordinate(reference, 0), coordinate(reference, 1), coordinate(reference, 2)};
        profile_area(drafted, points, counts, boundaries, ref, spacing, angle);
    }
    std::free(points);
    std::free(counts);
}

void write_sectioned_area(AnnotationFillAreaOccurrence *area) {
    if (!area) {
        stack_push(0);
        return;
    }
    const Settings &s = current_settings();
    // Level and colour are forced only on an area that stands by itself; one inside another
    // annotation keeps its own.
    if (writer().depth == 0 && s.RUDAX) {
        area->header.level = 5;
        area->header.colour = 7;
    }
    if (s.HACHURES) {
        // A suppressed area is reported as filtered and leaves a null pointer, before the depth or
        // a frame is touched.
        element_error(area->header.entity_number, 0, REASON_FILTERED);
        stack_push(0);
        return;
    }
    const AnnotationFillArea *fill = area->item && area->item->kind == kind::annotation_fill_area
                                         ? static_cast<AnnotationFillArea *>(area->item->member)
                                         : nullptr;
    int boundaries = fill && fill->boundaries ? fill->boundary_count : 0;
    if (boundaries < 0) boundaries = 0;
    writer().depth++;
    // No frame is opened without boundaries; the pop of the exterior below depends on the same
    // test.
    if (boundaries > 0) stack_open_frame();
    for (int i = 0; i < boundaries; ++i) {
        EntityRef *b = fill->boundaries[i];
        if (!b) {
            // A missing boundary still takes its place, so the number of values equals the number
            // of boundaries.
            stack_push(0);
            continue;
        }
        b->header.view = area->header.view;
        // Under RUDAX a polyline boundary is made visible through its own header. In the other
        // cases the reference is marked blanked, so the outline only bounds the hatching.
        if (s.RUDAX && b->kind == kind::polyline && b->member)
            static_cast<Polyline *>(b->member)->header.blank_status = 0;
        else
            b->header.blank_status = 1;
        write_curve(b, nullptr, nullptr);
    }
    const FillAreaStyleHatching *hatching = nullptr;
    if (const FillAreaStyle *style = static_cast<FillAreaStyle *>(
            first_style(area->assignments, area->assignment_count, kind::fill_area_style)))
        if (style->fill_style_count > 0 && style->fill_styles && style->fill_styles[0] &&
            style->fill_styles[0]->kind == kind::fill_area_style_hatching)
            hatching = static_cast<FillAreaStyleHatching *>(style->fill_styles[0]->member);
    writer().type_counts[230]++;
    // The first boundary is the outer one and has its own parameter; the others are left in the
    // frame for the list at the end.
    int exterior = boundaries > 0 ? stack_pop() : 0;
    begin_entity_header(230, &area->header);
    start_parameters();
    add_pointer(exterior);
    add_integer(hatching && hatching->hatch_line_appearance ? decimal_value(hatching->hatch_line_appearance->name) : 0);
    const CartesianPoint *reference = nullptr;
    // The hatch needs one point to pass through: the reference point if there is one, else the
    // pattern's start, else zeros through coordinate().
    if (hatching) reference = hatching->point_of_reference_hatch_line ? hatching->point_of_reference_hatch_line
                                                                      : hatching->pattern_start;
    add_real(coordinate(reference, 0));
    add_real(coordinate(reference, 1));
    add_real(coordinate(reference, 2));
    const RepeatFactor *next = hatching ? hatching->start_of_next_hatch_line : nullptr;
    add_real(next && next->first ? next->first->magnitude : 0.0);
    add_real(hatching ? hatching->hatch_line_angle : 0.0);
    // One less than the boundaries, since the exterior is already taken: three boundaries leave
    // two in the list.
    add_pointer_list(boundaries > 0 ? boundaries - 1 : 0);
    end_entity();
    if (profile_geometry()) profile_area_copy(writer().current, fill, boundaries, reference, next && next->first ? next->first->magnitude : 0.0,
                                              hatching ? hatching->hatch_line_angle : 0.0);
    leave();
}

// ---- drawing replicas ----

void write_drawing_replica(DrawingReplica *r) {
    if (!r) {
        stack_push(0);
        return;
    }
    const AnnotationRow *row = annotation_row(r->kind);
    if (!row || !r->member || r->kind == kind::drawing_replica) {
        stack_push(0);  // a replica of a replica is not something a drawing holds
        return;
    }
    // The header is reached by reading the member as a ModelEntity, so each kind in the rows must
    // be a record that can be read that way.
    EntityHeader *member = &static_cast<ModelEntity *>(r->member)->header;
    // The setting is looked up through the row's pointer to member; for rows without one the
    // matrix is used.
    bool in_place = row->replica_option && current_settings().*(row->replica_option);
    if (in_place) {
        member->view = r->header.view;
        // The placement goes into the coordinates below, so the member must not point to a matrix
        // as well.
        member->transform = 0;
        EntityRef ref = {};
        ref.kind = r->kind;
        ref.member = r->member;
        // The member's own record is moved, not a copy, so it keeps the moved coordinates after it
        // has been written.
        transform_entity(r->transformation, move_settings(current_settings()), &ref);
    } else {
        writer().depth++;
        stack_open_frame();
        if (r->transformation) write_transformation_3d(r->transformation);
        else stack_push(0);
        // The matrix goes first into a frame of its own, and its pointer is taken off again so
        // that only the member's value is left for the caller. Without a transformation it is 0.
        int matrix = stack_pop();
        leave();
        member->view = r->header.view;
        member->transform = matrix;
    }
    // The member's writer leaves the value that stands for the replica; no entity is written for
    // the replica itself.
    row->writer(r->member);
}

void write_annotation_member(int k, void *member) {
    // A kind without a row and a null member both end as a null pointer, so the caller finds one
    // value in either case.
    const AnnotationRow *row = annotation_row(k);
    if (!row || !member) {
        stack_push(0);
        return;
    }
    row->writer(member);
}

void write_annotation_entity(EntityRef *ref, const CartesianTransformationOperator3d *) {
    if (!ref) {
        stack_push(0);
        return;
    }
    // Only the kind and the member are passed on: the writers read the member's header, and
    // neither the reference's header nor the transformation is used.
    write_annotation_member(ref->kind, ref->member);
}
