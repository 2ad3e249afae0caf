// The readers of the blocks an annotation or a dimension is made of: the dimension header
// (160), the value arrays (161), the dimension line geometry (163, also a symbol dimension's
// ends and a label's leaders), the measured value (164) and the text strings (165); and the
// reading of an element's blocks in the order its kind lays them out.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "catia/catia_access.h"
#include "catia/decode_annotation_parts.h"
#include "catia/decode_elements.h"
#include "catia/decode_text_runs.h"
#include "catia/translate.h"
#include "geometry/angles.h"
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "geometry/text_runs.h"
#include "settings/settings.h"
#include "support/element_report.h"
#include "support/files.h"
#include "support/format.h"
#include "support/pool.h"

namespace annotation_parts {

int bytes_left() { return cur_size() - cur_position(); }

// The block `code` of the element under the cursor; the caller closes it.
int open_element_block(int element, int code) { return open_block(element, code); }

int read_header_block(DimensionHeader *h) {
    cur_skip_bytes(4);
    h->type = cur_byte();
    h->t1 = cur_byte();
    h->t2 = cur_byte();
    h->t9 = cur_byte();
    cur_skip_words(1);
    h->e = cur_byte() - 2;
    cur_skip_bytes(7);
    h->has_position = h->type != 1 && h->type != 3 && h->type != 4;
    if (h->has_position) {
        h->angle = cur_real64();
        h->x = cur_real64();
        h->y = cur_real64();
    }
    return cur_overrun() ? CATIA_GEOMETRY_SHORT : 0;
}

int read_values_block(ValueArrays *v) {
    int k[6];
    for (int &n : k) n = cur_int16();
    cur_skip_int16(2);
    if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
    for (int n : k)
        if (n < 0) return CATIA_BODY_BAD;
    cur_skip_words(k[0]);
    cur_skip_words(k[1]);
    v->real_count = k[2];
    for (int i = 0; i < k[2]; ++i) {
        const double r = cur_real32();
        if (i < VALUE_REALS_KEPT) v->reals[i] = static_cast<float>(r);
    }
    cur_skip_int32(k[3]);
    cur_skip_int16(k[4]);
    v->byte_count = k[5];
    for (int i = 0; i < k[5]; ++i) {
        const int b = cur_byte();
        const int kept = i - (k[5] - VALUE_BYTES_KEPT);
        if (kept >= 0) v->bytes[kept] = static_cast<unsigned char>(b);
    }
    return cur_overrun() ? CATIA_GEOMETRY_SHORT : 0;
}

// Byte i of the byte array (counted from its start), 0 when there is no such byte.
int value_byte(const ValueArrays &v, int i) {
    if (i < 0 || i >= v.byte_count) return 0;
    const int kept = i - (v.byte_count - VALUE_BYTES_KEPT);
    return kept >= 0 ? v.bytes[kept] : 0;
}

// The anchor code and the justification code (the byte before it).
int anchor_code(const ValueArrays &v) { return value_byte(v, v.byte_count - 5); }
int justification_code(const ValueArrays &v) { return value_byte(v, v.byte_count - 6); }

int read_line_block(DimensionLine *d) {
    for (int &f : d->f) f = cur_byte();
    d->x1 = cur_real64();
    d->y1 = cur_real64();
    d->x2 = cur_real64();
    d->y2 = cur_real64();
    d->has_centre = d->f[2] == 2;
    d->cx = d->cy = 0.0;
    if (d->has_centre) {
        d->cx = cur_real64();
        d->cy = cur_real64();
    }
    cur_skip_words(1);
    const int n = cur_int16();
    const int m = cur_int16();
    cur_skip_bytes(4);
    if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
    if (n < 0 || m < 0) return CATIA_BODY_BAD;
    if (n > bytes_left() / 16 || m > bytes_left() / 4) return CATIA_GEOMETRY_SHORT;
    for (int i = 0; i < n && !cur_overrun(); ++i) {
        cur_skip_int32(2);
        const int c = cur_byte();
        cur_skip_bytes(7);
        for (int j = 0; j < c && !cur_overrun(); ++j) {
            const int kind = cur_byte();
            cur_skip_bytes(7);
            cur_skip_words(kind == 2 ? 4 : 2);
        }
    }
    d->extension_count[0] = d->extension_count[1] = 0;
    for (int i = 0; i < m && !cur_overrun(); ++i) {
        cur_skip_bytes(1);
        const int e = cur_byte();
        cur_skip_int16(1);
        if (e != 1 && e != 2) continue;
        float piece[4];
        for (float &r : piece) r = static_cast<float>(cur_real32());
        int &count = d->extension_count[e - 1];
        if (count < EXTENSION_PIECES_MAX) std::memcpy(d->extension[e - 1][count++], piece, sizeof piece);
    }
    cur_skip_int32(4);
    return cur_overrun() ? CATIA_GEOMETRY_SHORT : 0;
}

// Block 163 of a symbol dimension: its two ends (the second first when the flag is 1) and
// the point its leader ends at, kept as the line's centre.
int read_symbol_line_block(DimensionLine *d) {
    *d = DimensionLine{};
    cur_skip_bytes(1);
    const int flag = cur_byte();
    cur_skip_bytes(6);
    double ends[4];
    for (double &r : ends) r = cur_real64();
    cur_skip_words(5);
    d->cx = cur_real64();
    d->cy = cur_real64();
    d->has_centre = 1;
    const int first = flag == 1 ? 2 : 0, second = flag == 1 ? 0 : 2;
    d->x1 = ends[first];
    d->y1 = ends[first + 1];
    d->x2 = ends[second];
    d->y2 = ends[second + 1];
    return cur_overrun() ? CATIA_GEOMETRY_SHORT : 0;
}

void free_label_leaders(LabelLeaders *l) {
    for (int i = 0; l->leaders && i < l->count; ++i) {
        pool_free(l->leaders[i].xs);
        pool_free(l->leaders[i].ys);
    }
    pool_free(l->leaders);
    *l = LabelLeaders{};
}

// A leader record: a byte, the end symbol number; a byte c, its point count; two bytes not
// used; a 32-bit real, its size; c points of two 64-bit reals.
const int LABEL_LEADER_BYTES = 8;
const int LABEL_POINT_BYTES = 16;

int read_label_leaders_block(LabelLeaders *l) {
    *l = LabelLeaders{};
    const int n = cur_int16();
    if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
    if (n < 0) return CATIA_BODY_BAD;
    if (n > bytes_left() / LABEL_LEADER_BYTES) return CATIA_GEOMETRY_SHORT;
    if (n == 0) return 0;
    l->leaders = pool_new_array<LabelLeader>(static_cast<std::size_t>(n));
    if (!l->leaders) return CATIA_BODY_MEMORY;
    for (int i = 0; i < n; ++i) l->leaders[i] = LabelLeader{0, 0.0, 0, nullptr, nullptr};
    l->count = n;
    for (int i = 0; i < n; ++i) {
        LabelLeader &r = l->leaders[i];
        r.symbol = cur_byte();
        const int c = cur_byte();
        cur_skip_bytes(2);
        r.size = cur_real32();
        if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
        if (c < 1) return CATIA_BODY_BAD;  // a leader has its arrow point at the least
        if (c > bytes_left() / LABEL_POINT_BYTES) return CATIA_GEOMETRY_SHORT;
        r.xs = pool_new_array<double>(static_cast<std::size_t>(c));
        r.ys = pool_new_array<double>(static_cast<std::size_t>(c));
        if (!r.xs || !r.ys) return CATIA_BODY_MEMORY;
        r.point_count = c;
        for (int j = 0; j < c; ++j) {
            r.xs[j] = cur_real64();
            r.ys[j] = cur_real64();
        }
    }
    return cur_overrun() ? CATIA_GEOMETRY_SHORT : 0;
}

// A 32-bit real of a field that other writers may leave as filler (the angular text's
// height): a NaN or an infinity there reads as 0 and is not held against the element, whose
// non-finite count stays as it was when nothing before it was counted.
double filler_real32() {
    const int before = cur_nonfinite_reals();
    const double v = cur_real32();
    if (before == 0 && cur_nonfinite_reals() != 0) cur_reset_nonfinite_reals();
    return v;
}

// A number into a text; a negative zero is written as the zero it is, never "-0".
void number_text(char (&room)[TEXT_ROOM], const char *format, double value) {
    if (value == 0.0) value = 0.0;
    st_sprintf(room, format, value);
}

int read_measure_block(Measure *m) {
    cur_skip_bytes(2);
    const int k = cur_int16();
    const int t = cur_int16();
    cur_skip_bytes(2);
    m->value = cur_real64();
    m->step = cur_real64();
    m->text_height = filler_real32();
    cur_skip_int16(1);
    m->font = cur_int16();
    if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
    if (k < 1 || t < 0) return CATIA_BODY_BAD;
    if (k - 1 > bytes_left() / 32 || t > bytes_left() / 16) return CATIA_GEOMETRY_SHORT;
    m->text_count = 0;
    m->has_point = 0;
    m->point_value = m->point_step = 0.0;
    for (int i = 0; i < k - 1; ++i) {
        cur_skip_words(1);
        const double value = cur_real64();
        const double step = cur_real64();
        cur_skip_int32(1);
        cur_skip_bytes(1);
        const int kind = cur_byte();
        cur_skip_int16(1);
        if (kind == 6 && !m->has_point) {
            m->has_point = 1;
            m->point_value = value;
            m->point_step = step;
        }
        if (kind == 6 || m->text_count >= VALUE_TEXTS_MAX) continue;  // a point, no text
        number_text(m->texts[m->text_count++], "*%.14lg*", round_to_step(value, step));
    }
    cur_skip_words(1);
    m->tolerance_count = 0;
    for (int i = 0; i < t; ++i) {
        cur_skip_words(1);
        const double v = cur_real64();
        if (m->tolerance_count < VALUE_TEXTS_MAX) m->tolerances[m->tolerance_count++] = v;
    }
    return cur_overrun() ? CATIA_GEOMETRY_SHORT : 0;
}

// The symbol character of a font code, 0 when it has none.
int symbol_character(int font) {
    static const int table[][2] = {{1, 100}, {2, 107}, {3, 99},   {4, 117},  {5, 103},  {6, 101},  {10, 97},
                                   {11, 102}, {12, 98}, {13, 106}, {14, 114}, {15, 105}, {20, 116}, {21, 104}};
    for (const auto &row : table)
        if (row[0] == font) return row[1];
    return 0;
}

void graphism_of(int font, double *r1, double *r2, double *r3) {
    *r1 = GRAPHISM_R1;
    *r2 = GRAPHISM_R2;
    *r3 = GRAPHISM_R3;
    const Settings *s = settings_current();
    for (int i = 0; s && i < SETTINGS_GRAPHISM_ENTRIES; ++i)
        if (s->graphism_table[i].code == font) {
            *r1 = s->graphism_table[i].r1;
            *r2 = s->graphism_table[i].r2;
            *r3 = s->graphism_table[i].r3;
            return;
        }
}

// The strings of block 165 as runs (into a pool array the caller frees), sized by the text
// graphism of their font; a "@@@@" string stands for the symbol character of its font.
int read_strings_block(Run **runs, int *count) {
    *runs = nullptr;
    *count = 0;
    cur_skip_bytes(2);
    const int n = cur_int16();
    cur_skip_bytes(4);
    cur_skip_int32(2);
    if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
    if (n < 0) return CATIA_BODY_BAD;
    if (n == 0) return 0;
    if (n > bytes_left() / 28) return CATIA_GEOMETRY_SHORT;
    *runs = pool_new_array<Run>(static_cast<std::size_t>(n));
    if (!*runs) return CATIA_BODY_MEMORY;
    const DecodingContext *c = decoding_context();
    const double scale = c->view_scale * c->ditto_scale;
    const double divisor = std::fabs(scale) < ANGLE_TOLERANCE ? 1.0 : scale;
    for (int i = 0; i < n; ++i) {
        Run &r = (*runs)[i];
        std::memset(&r, 0, sizeof r);
        const double h = cur_real32() / divisor;
        const double w = cur_real32() / divisor;
        cur_skip_bytes(2);
        const int font = cur_int16();
        cur_skip_bytes(3);
        const int v = cur_byte();
        cur_skip_bytes(10);
        const int m = cur_int16();
        if (m < 0 || m > bytes_left()) return CATIA_GEOMETRY_SHORT;
        char text[TEXT_ROOM];
        int kept = 0;
        for (int j = 0; j < m; ++j) {
            const int ch = cur_byte();
            if (kept < TEXT_ROOM - 1) text[kept++] = static_cast<char>(ch);
        }
        text[kept] = '\0';
        cur_skip_bytes((4 - m % 4) % 4);
        if (v > 1) cur_skip_words(1);
        if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
        const int symbol = std::strcmp(text, SYMBOL_STRING) == 0 ? symbol_character(font) : 0;
        if (symbol) {
            const char *format = n == 1 ? "%c" : (i == 0 || i == n - 1) ? "%c " : "%c| ";
            st_sprintf(r.text, format, static_cast<char>(symbol));
            r.font = SYMBOL_FONT;
            r.height = h;
            r.char_width = h - w;
            r.width = static_cast<double>(std::strlen(r.text)) * r.char_width;
        } else {
            std::memcpy(r.text, text, static_cast<std::size_t>(kept) + 1);
            r.font = font;
            double r1, r2, r3;
            graphism_of(font, &r1, &r2, &r3);
            r.height = r1 * h;
            r.char_width = r2 * h;
            r.spacing = r3 * h;
            r.width = (kept - 1) * r.spacing + kept * r.char_width;
        }
        *count = i + 1;
    }
    return 0;
}

void free_blocks(Blocks *b) {
    pool_free(b->strings);
    b->strings = nullptr;
    free_layout(&b->layout);
    free_label_leaders(&b->leaders);
}

// Reads the blocks named in `codes` in order; the first that cannot be opened or read ends
// the reading with its error.
int read_blocks(int element, const int *codes, int count, Blocks *b, int note) {
    for (int i = 0; i < count; ++i) {
        int err = open_element_block(element, codes[i]);
        if (err) return err;
        switch (codes[i]) {
        case BLOCK_HEADER: err = read_header_block(&b->header); break;
        case BLOCK_VALUES: err = read_values_block(&b->values); break;
        case BLOCK_LINE:
            if (b->label) err = read_label_leaders_block(&b->leaders);
            else err = b->symbol_line ? read_symbol_line_block(&b->line) : read_line_block(&b->line);
            break;
        case BLOCK_MEASURE: err = read_measure_block(&b->measure); break;
        case BLOCK_STRINGS: err = read_strings_block(&b->strings, &b->string_count); break;
        default: err = read_layout_block(&b->layout, note); break;
        }
        close_geometry();
        if (err) return err;
    }
    return 0;
}

// The annotation kind or the dimension kind and variant at the start of the geometry data.
int read_kinds(int element, int *a, int *b) {
    int err = open_geometry(element);
    if (err) return err;
    cur_skip_int32(1);
    *a = cur_byte();
    *b = cur_byte();
    const int short_data = cur_overrun();
    close_geometry();
    return short_data ? CATIA_GEOMETRY_SHORT : 0;
}

// Block 161 when the element has it, for a size to fall back on; without it (or when it is
// damaged) the value arrays stay empty and the size rules take their defaults. A block read
// only for that is no reason to drop the element: its reals that are not numbers read as 0
// and are not counted against it.
void read_optional_values(int element, Blocks *b) {
    if (open_element_block(element, BLOCK_VALUES) != 0) return;
    const int before = cur_nonfinite_reals();
    if (read_values_block(&b->values) != 0) b->values = ValueArrays{};
    if (before == 0 && cur_nonfinite_reals() != 0) cur_reset_nonfinite_reals();
    close_geometry();
}

}  // namespace annotation_parts
