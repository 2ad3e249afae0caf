// The decoders of the texts of a drafting view: the text element (99), a composite text of one
// styled text per string, and the older annotation element (91), a linear dimension whose note
// holds the element's strings.
#include <cmath>

#include "catia/catia_access.h"
#include "catia/decode_elements.h"
#include "catia/translate.h"
#include "geometry/presentation.h"
#include "support/pool.h"

namespace {

const double HALF_PI = 1.570796326794895;
const double THREE_HALF_PI = 4.712388980384690;
const double ANGLE_TOLERANCE = 1e-8;
// Fonts of the two kinds of text.
const int TEXT_FONT = 41;
const int ANNOTATION_FONT = 1;
// The height of the box from which the anchor codes measure.
const double ANCHOR_HEIGHT = 10.0;
// Room for one string: a length byte allows 255 characters, plus the NUL.
const int STRING_ROOM = 256;
// Bytes a text's line, string and size records take at the least, per string.
const int TEXT_RECORD_BYTES = 8 + 2 + 24;

// Anchor code of a text: where the reference point lies on the text's box.
enum Anchor { ANCHOR_TOP_LEFT = 2, ANCHOR_CENTRE = 4, ANCHOR_TOP_CENTRE = 5 };

// The direction angle of (x, y): the arc tangent, or pi/2 (3 pi/2 when y is not positive)
// when x is zero.
double angle_of(double y, double x) {
    if (std::fabs(x) < ANGLE_TOLERANCE) return y >= ANGLE_TOLERANCE ? HALF_PI : THREE_HALF_PI;
    return std::atan2(y, x);
}

int bytes_left() { return cur_size() - cur_position(); }

// Reads a string of `length` characters under the cursor into room[STRING_ROOM], NUL-ended.
void read_string(char *room, int length) {
    for (int i = 0; i < length; ++i) room[i] = static_cast<char>(cur_byte());
    room[length] = '\0';
}

// One string of a text element with its line record and its size record.
struct TextString {
    int line;       // 1-based
    double offset;  // along the text direction
    int size;       // 1-based size record number
    int length;
    double pitch, width;  // of its size record
};

// What a text element's geometry data holds.
struct TextData {
    int count;
    double u1, u2, angle, box;
    int anchor;
    double spacing;
    TextString strings[255];
    char *chars;  // count x STRING_ROOM, string i at i x STRING_ROOM
};

// Reads a text element's geometry data under the cursor. The strings go into a pool block
// (text->chars) that the caller frees.
int read_text(TextData *t) {
    cur_skip_bytes(1);
    t->count = cur_byte();
    cur_skip_bytes(6);
    t->u1 = cur_real32();
    t->u2 = cur_real32();
    t->angle = cur_real32();
    t->box = cur_real32();
    t->anchor = cur_byte();
    cur_skip_bytes(3);
    t->spacing = cur_real32();
    cur_skip_int32(2);
    if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
    const int n = t->count;
    if (n == 0) return 0;
    if (n > bytes_left() / TEXT_RECORD_BYTES) return CATIA_GEOMETRY_SHORT;
    t->chars = pool_new_array<char>(static_cast<std::size_t>(n) * STRING_ROOM);
    if (!t->chars) return CATIA_BODY_MEMORY;
    for (int i = 0; i < n; ++i) {
        cur_skip_bytes(3);
        t->strings[i].line = cur_byte();
        t->strings[i].offset = cur_real32();
    }
    // The string records end on a multiple of 8 bytes from the first of them.
    const int first = cur_position();
    for (int i = 0; i < n; ++i) {
        t->strings[i].size = cur_byte();
        t->strings[i].length = cur_byte();
        read_string(t->chars + i * STRING_ROOM, t->strings[i].length);
    }
    const int used = cur_position() - first;
    cur_skip_bytes((8 - used % 8) % 8);
    double pitch[255], width[255];
    for (int i = 0; i < n; ++i) {
        cur_skip_bytes(8);
        cur_skip_int32(2);
        pitch[i] = cur_real32();
        width[i] = cur_real32();
    }
    if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
    for (int i = 0; i < n; ++i) {
        TextString &s = t->strings[i];
        // A string naming a size record the element does not have cannot be sized.
        if (s.size < 1 || s.size > n) return CATIA_BODY_BAD;
        s.pitch = pitch[s.size - 1];
        s.width = width[s.size - 1];
    }
    return 0;
}

// Moves the reference point from the anchor of the text's box (its top left corner, its
// centre or the middle of its top) to the lower left corner, where the text starts.
void apply_anchor(TextData *t) {
    const double c = std::cos(t->angle), s = std::sin(t->angle);
    double r = 0.0, b = 0.0;
    switch (t->anchor) {
    case ANCHOR_TOP_LEFT:
        t->u2 -= ANCHOR_HEIGHT * c;
        t->u1 += ANCHOR_HEIGHT * s;
        return;
    case ANCHOR_CENTRE:
        r = std::sqrt(t->box * t->box + ANCHOR_HEIGHT * ANCHOR_HEIGHT) / 2.0;
        b = t->angle + angle_of(ANCHOR_HEIGHT, t->box);
        break;
    case ANCHOR_TOP_CENTRE:
        r = std::sqrt(t->box * t->box / 4.0 + ANCHOR_HEIGHT * ANCHOR_HEIGHT);
        b = t->angle + angle_of(ANCHOR_HEIGHT, t->box / 2.0);
        break;
    default:
        return;
    }
    t->u2 -= r * std::sin(b);
    t->u1 -= r * std::cos(b);
}

// Gives `text` `count` slots, each filled by `build`(slot, i); 0, or the pool error (the
// slots built so far stay in the text for its release).
template <class Build>
int fill_texts(CompositeText *text, int count, Build build) {
    if (count == 0) return 0;
    text->collected_text = geometry_array<SelectEntity *>(count);
    if (!text->collected_text) return CATIA_BODY_MEMORY;
    text->count = count;
    for (int i = 0; i < count; ++i) {
        SelectEntity *slot = new_select_entity();
        if (!slot) return CATIA_BODY_MEMORY;
        if (!build(slot, i)) {
            release_plain(slot);  // still empty: no member to release
            return CATIA_BODY_MEMORY;
        }
        text->collected_text[i] = slot;
    }
    return 0;
}

// Where the flag byte of an older annotation lies, and the most (32-bit real, four bytes)
// pairs that may come before its strings.
const int ANNOTATION_FLAG_OFFSET = 4;
const int ANNOTATION_MAX_SKIPPED_PAIRS = 6;

// Reads the flag byte of an older annotation: a set flag means nothing is made of it.
int read_annotation_flag(int element, int *flag) {
    int err = open_geometry(element);
    if (err) return err;
    cur_skip_bytes(ANNOTATION_FLAG_OFFSET);
    *flag = cur_byte();
    int short_data = cur_overrun();
    close_geometry();
    return short_data ? CATIA_GEOMETRY_SHORT : 0;
}

// Reads the strings of an older annotation under the cursor into a pool block of
// count x STRING_ROOM characters (null when there is none), which the caller frees.
int read_annotation_strings(int *count, char **chars) {
    cur_skip_bytes(1);
    const int n = cur_byte();
    cur_skip_bytes(6);
    cur_skip_int32(4);
    cur_skip_words(1);
    cur_skip_int32(1);
    cur_skip_bytes(3);
    const int b = cur_byte();
    if (b < ANNOTATION_MAX_SKIPPED_PAIRS) cur_skip_int32(2 * (ANNOTATION_MAX_SKIPPED_PAIRS - b));
    cur_skip_int32(1);
    cur_skip_bytes(12);
    if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
    *count = n;
    if (n == 0) return 0;
    if (n > bytes_left()) return CATIA_GEOMETRY_SHORT;  // a length byte each at the least
    *chars = pool_new_array<char>(static_cast<std::size_t>(n) * STRING_ROOM);
    if (!*chars) return CATIA_BODY_MEMORY;
    for (int i = 0; i < n; ++i) read_string(*chars + i * STRING_ROOM, cur_byte());
    return cur_overrun() ? CATIA_GEOMETRY_SHORT : 0;
}

}  // namespace

int decode_text(int number, CompositeText *text, int flag) {
    int element = decoder_element(number, flag);
    fill_header(element, &text->header);
    if (!keep_blanked(text->header.blank_status)) return 1;
    int err = open_geometry(element);
    if (err) return err;
    TextData t = {};
    err = read_text(&t);
    close_geometry();
    if (!err) {
        apply_anchor(&t);
        const double c = std::cos(t.angle), s = std::sin(t.angle);
        const int colour = text->header.colour;
        err = fill_texts(text, t.count, [&](SelectEntity *slot, int i) {
            const TextString &str = t.strings[i];
            const double across = (str.line - 1) * (t.spacing + 3.0);
            const double x = t.u1 - c * str.offset - s * across;
            const double y = t.u2 - s * str.offset + c * across;
            const double box_width = str.pitch * (str.length - 1) + str.width;
            return build_styled_text(slot, t.chars + i * STRING_ROOM, box_width, str.pitch, TEXT_FONT, HALF_PI,
                                     t.angle, 0, 0, x, y, 0.0, colour);
        });
    }
    pool_free(t.chars);
    return err;
}

int decode_annotation(int number, DraughtingCallout *dimension, int flag) {
    int element = decoder_element(number, flag);
    int made_elsewhere = 0;
    if (int err = read_annotation_flag(element, &made_elsewhere)) return err;
    if (made_elsewhere) return 1;
    fill_header(element, &dimension->header);
    int err = open_geometry(element);
    if (err) return err;
    int count = 0;
    char *chars = nullptr;
    err = read_annotation_strings(&count, &chars);
    close_geometry();

    // The note: a text occurrence whose item is a composite text of the dimension's header.
    // The element holds nothing that would place leaders or witness lines: the note is the
    // only content.
    SelectEntity *note = nullptr;
    StyledItem *occurrence = nullptr;
    CompositeText *text = nullptr;
    if (!err) {
        dimension->contents = geometry_array<SelectEntity *>(1);
        note = dimension->contents ? new_select_entity() : nullptr;
        occurrence = note ? new_styled_item() : nullptr;
        if (occurrence) {
            note->kind = kind::annotation_text_occurrence;
            note->member = occurrence;
            dimension->contents[0] = note;
            dimension->contents_count = 1;
            occurrence->item = new_entity_ref();
            text = occurrence->item ? new_composite_text() : nullptr;
        } else {
            release_plain(note);
        }
        if (text) {
            occurrence->item->kind = kind::composite_text;
            occurrence->item->member = text;
            copy_entity_header(&text->header, &dimension->header);
        }
        err = text ? 0 : CATIA_BODY_MEMORY;
    }
    if (!err) {
        const int colour = dimension->header.colour;
        err = fill_texts(text, count, [&](SelectEntity *slot, int i) {
            return build_styled_text(slot, chars + i * STRING_ROOM, 1.0, 1.0, ANNOTATION_FONT, HALF_PI, 0.0, 0, 0,
                                     0.0, 0.0, 0.0, colour);
        });
    }
    pool_free(chars);
    return err;
}
