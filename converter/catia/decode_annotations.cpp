// The decoders of the new annotations and dimensions (type 98): notes (annotations of second
// value 1), linear dimensions (second value 2) and sets of ordinate dimensions placed as a
// whole (second value 3); the readers of the blocks they share (dimension header, value
// arrays, dimension line geometry, measured value, text strings and text layout) and the
// layout of a text block.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "catia/catia_access.h"
#include "catia/decode_elements.h"
#include "catia/decode_text_runs.h"
#include "catia/translate.h"
#include "geometry/angles.h"
#include "geometry/drawing.h"
#include "geometry/presentation.h"
#include "iges/iges_text_runs.h"
#include "settings/settings.h"
#include "support/element_report.h"
#include "support/files.h"
#include "support/format.h"
#include "support/pool.h"

namespace {

const double HALF_PI = 1.570796326794895;
const double THREE_HALF_PI = 4.712388980384690;
const double PI = 3.14159265358979;
const double TWO_PI = 6.28318530717958;
const double ANGLE_TOLERANCE = 1e-8;

// Blocks of an annotation or a dimension.
enum {
    BLOCK_HEADER = 160,
    BLOCK_VALUES = 161,
    BLOCK_LINE = 163,
    BLOCK_MEASURE = 164,
    BLOCK_STRINGS = 165,
    BLOCK_LAYOUT = 166
};

// Text graphism of a font code without an entry.
const double GRAPHISM_R1 = 3.5, GRAPHISM_R2 = 2.56667, GRAPHISM_R3 = 0.6999914;
const char SYMBOL_STRING[] = "@@@@";
const int SYMBOL_FONT = 1003;
const int VALUE_FONT = 1;
// Dimension texts: height factor, character spacing, arrows.
const double VALUE_HEIGHT = 3.5;
const double VALUE_SPACING = 0.6999875;
const double ARROW_X_SCALE = 1.55291;
const double ARROW_Y_SCALE = 2.89778;
const int ARROW_SYMBOL = 1;
const int WITNESS_FORM = 40;
// The type of the dimensions of an ordinate set.
const int ORDINATE_LIST_TYPE = 133;
// The diameter sign before a diameter's value.
const char DIAMETER_SIGN[] = "n";
// A diameter's arrows are scaled by block 161 when its byte array has this length.
const int DIAMETER_SCALED_BYTES = 39;
const int DIAMETER_SCALE_REAL = 13;
// A symbol dimension's note: value x angle and degree sign, the signs in their symbol fonts.
const char TIMES_SIGN[] = "x";
const char DEGREE_SIGN[] = "$";
const int TIMES_FONT = 1001;
const int DEGREE_FONT = 1002;
// Room for one text: 255 characters of a string, or a number written "%.14lg" with its signs.
const int TEXT_ROOM = 256;
// Layout records and run identifiers a block 166 may hold are bounded by its bytes: a
// layout record takes four bytes at the least, a run identifier two.
const int LAYOUT_RECORD_BYTES = 4;

int bytes_left() { return cur_size() - cur_position(); }

// The block `code` of the element under the cursor; the caller closes it.
int open_element_block(int element, int code) { return open_block(element, code); }

// ---- block 160: dimension header ----

struct DimensionHeader {
    int type, t1, t2, t9, e;
    int has_position;
    double angle, x, y;
};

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

// ---- block 161: value arrays ----

const int VALUE_REALS_KEPT = 16;
const int VALUE_BYTES_KEPT = 64;

struct ValueArrays {
    int real_count;
    float reals[VALUE_REALS_KEPT];  // the first of the 32-bit reals
    int byte_count;
    unsigned char bytes[VALUE_BYTES_KEPT];  // the last of the bytes, bytes[i] = byte k6 - 64 + i
};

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

// ---- block 163: dimension line geometry ----

const int EXTENSION_PIECES_MAX = 8;  // per end; more pieces are read and passed over

struct DimensionLine {
    int f[8];
    double x1, y1, x2, y2;
    int has_centre;                       // f2 = 2: the two further reals, an arc's centre
    double cx, cy;
    int extension_count[2];               // pieces of the first and second end
    float extension[2][EXTENSION_PIECES_MAX][4];  // x1, y1, x2, y2 of each piece
};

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

// Block 163 of a label: its leaders, each an end symbol number, a size and its points (the
// first where the arrow stands).
struct LabelLeader {
    int symbol;
    double size;
    int point_count;
    double *xs, *ys;  // pool arrays
};

struct LabelLeaders {
    int count;
    LabelLeader *leaders;
};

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

// ---- block 164: the measured value ----

const int VALUE_TEXTS_MAX = 16;

struct Measure {
    double value, step;
    double text_height;  // the character height and font of the value's text
    int font;
    int text_count;  // texts of the other value records
    char texts[VALUE_TEXTS_MAX][TEXT_ROOM];
    int tolerance_count;
    double tolerances[VALUE_TEXTS_MAX];
    int has_point;  // the first record of kind 6: its value and step
    double point_value, point_step;
};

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

// ---- block 165: text strings ----

// A run of a text block: its text, font and box, the character width and spacing its box
// width was made of, and where it starts in the block's frame.
struct Run {
    char text[TEXT_ROOM];
    int font;
    double width, height;
    double char_width, spacing;
    double x, y;
};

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

// ---- block 166: text layout ----

struct LayoutLine {
    int id;
    int first_run, run_count;   // into TextLayout::run_ids
    double own_x, own_y;        // the line's own offsets
    double start_x, start_y;    // its start offset (a position record of its identifier)
};

struct TextLayout {
    int line_count;
    LayoutLine *lines;      // display order
    int run_id_count;
    int *run_ids;           // line after line, in order along each line
    double *next_x, *next_y;  // per run: the offset to the next run of its line
    int *order;             // run indices by identifier (and by place among equal ones)
    int *rank;              // per run: its place in that order, the number of its string
};

void free_layout(TextLayout *l) {
    pool_free(l->lines);
    pool_free(l->run_ids);
    pool_free(l->next_x);
    pool_free(l->next_y);
    pool_free(l->order);
    pool_free(l->rank);
    *l = TextLayout{};
}

// Identifiers padded to a multiple of four bytes, counting the two bytes before them.
void skip_identifier_padding(int count) { cur_skip_bytes((4 - (2 + 2 * count) % 4) % 4); }

int read_layout_block(TextLayout *l, int note) {
    *l = TextLayout{};
    const double scale = decoding_context()->view_scale;
    const double divisor = std::fabs(scale) < ANGLE_TOLERANCE ? 1.0 : scale;
    cur_skip_bytes(2);
    const int records = cur_int16();
    cur_skip_bytes(7);
    const int code = cur_byte();
    cur_skip_bytes(1);
    const int n = cur_byte();
    if (cur_overrun()) return CATIA_GEOMETRY_SHORT;
    if (n > bytes_left() / 2 || records - 1 > bytes_left() / LAYOUT_RECORD_BYTES) return CATIA_GEOMETRY_SHORT;
    if (n > 0) {
        l->lines = pool_new_array<LayoutLine>(static_cast<std::size_t>(n));
        if (!l->lines) return CATIA_BODY_MEMORY;
        l->line_count = n;
        for (int i = 0; i < n; ++i) l->lines[i] = LayoutLine{cur_int16(), 0, 0, 0.0, 0.0, 0.0, 0.0};
        skip_identifier_padding(n);
    }
    if (!note && (code == 128 || code == 136)) cur_skip_bytes(4);
    // Run identifiers are bounded by the bytes of the block.
    const int room = bytes_left() / 2 + 1;
    l->run_ids = pool_new_array<int>(static_cast<std::size_t>(room));
    l->next_x = pool_new_array<double>(static_cast<std::size_t>(room));
    l->next_y = pool_new_array<double>(static_cast<std::size_t>(room));
    if (!l->run_ids || !l->next_x || !l->next_y) return CATIA_BODY_MEMORY;
    for (int i = 0; i < room; ++i) l->next_x[i] = l->next_y[i] = 0.0;

    // Position records may come before the line that holds their run: kept aside and
    // matched once every line is read.
    const int position_room = records > 1 ? records - 1 : 0;
    int *position_ids = position_room ? pool_new_array<int>(static_cast<std::size_t>(position_room)) : nullptr;
    double *position_xy = position_room ? pool_new_array<double>(2 * static_cast<std::size_t>(position_room)) : nullptr;
    if (position_room && (!position_ids || !position_xy)) {
        pool_free(position_ids);
        pool_free(position_xy);
        return CATIA_BODY_MEMORY;
    }
    int positions = 0;
    for (int r = 0; r < records - 1 && !cur_overrun();) {
        const int id = cur_int16();
        const int c0 = cur_byte();
        cur_skip_bytes(1);
        if (cur_overrun()) break;
        if (c0 == 18) {
            cur_skip_bytes(1);
            const int m = cur_byte();
            LayoutLine *line = nullptr;
            for (int i = 0; i < l->line_count && !line; ++i)
                if (l->lines[i].id == id) line = &l->lines[i];
            const int first = l->run_id_count;
            for (int j = 0; j < m; ++j) {
                const int run = cur_int16();
                if (line && l->run_id_count < room) l->run_ids[l->run_id_count++] = run;
            }
            skip_identifier_padding(m);
            const double x = cur_real32() / divisor, y = cur_real32() / divisor;
            if (line) {
                line->first_run = first;
                line->run_count = l->run_id_count - first;
                line->own_x = x;
                line->own_y = y;
            }
        } else if (c0 == 5 || c0 == 43) {
            cur_skip_bytes(1);
            const int b = cur_byte();
            cur_skip_bytes(2);
            const double x = cur_real32() / divisor, y = cur_real32() / divisor;
            if (b == 1 || b == 2) cur_skip_int32(1);
            if (b == 3) cur_skip_words(1);
            position_ids[positions] = id;
            position_xy[2 * positions] = x;
            position_xy[2 * positions + 1] = y;
            ++positions;
        } else if (note) {
            continue;  // not a record of the note's count
        }
        ++r;
    }
    int err = cur_overrun() ? CATIA_GEOMETRY_SHORT : 0;
    // The strings go to the runs by identifier: sorted once, and searched by the positions.
    const int runs = l->run_id_count;
    if (!err && runs > 0) {
        l->order = pool_new_array<int>(static_cast<std::size_t>(runs));
        l->rank = pool_new_array<int>(static_cast<std::size_t>(runs));
        if (!l->order || !l->rank) err = CATIA_BODY_MEMORY;
    }
    if (!err && runs > 0) {
        const int *ids = l->run_ids;
        for (int i = 0; i < runs; ++i) l->order[i] = i;
        std::sort(l->order, l->order + runs, [ids](int a, int b) { return ids[a] != ids[b] ? ids[a] < ids[b] : a < b; });
        for (int j = 0; j < runs; ++j) l->rank[l->order[j]] = j;
    }
    for (int p = 0; !err && p < positions; ++p) {
        const int id = position_ids[p];
        const int *ids = l->run_ids;
        const int *found = std::lower_bound(l->order, l->order + runs, id, [ids](int a, int v) { return ids[a] < v; });
        if (found != l->order + runs && ids[*found] == id) {
            l->next_x[*found] = position_xy[2 * p];
            l->next_y[*found] = position_xy[2 * p + 1];
            continue;
        }
        for (int i = 0; i < l->line_count; ++i)
            if (l->lines[i].id == id) {
                l->lines[i].start_x = position_xy[2 * p];
                l->lines[i].start_y = position_xy[2 * p + 1];
                break;
            }
    }
    pool_free(position_ids);
    pool_free(position_xy);
    return err;
}

// The string of a run: its rank among all run identifiers.
int string_of(const TextLayout &l, int index) { return l.rank[index]; }

// The width of one line: its start, its runs and the gaps between them.
double line_width(const TextLayout &l, const LayoutLine &line, const Run *strings, int string_count) {
    double w = line.start_x;
    for (int j = 0; j < line.run_count; ++j) {
        const int k = line.first_run + j;
        const int s = string_of(l, k);
        if (s < string_count) w += strings[s].width;
        if (j + 1 < line.run_count) w += l.next_x[k];
    }
    return w;
}

// Places the runs of the layout in the block's frame (into `placed`, one per run identifier
// with a string); returns the count placed and the block's width, height and highest top.
int lay_out(const TextLayout &l, const Run *strings, int string_count, int justification, Run *placed,
            double *width, double *height, double *top) {
    double widest = 0.0;
    for (int i = 0; i < l.line_count; ++i) {
        widest = std::max(widest, line_width(l, l.lines[i], strings, string_count));
    }
    int count = 0;
    double y_before = 0.0, highest = 0.0, lowest = 0.0;
    bool any = false;
    for (int i = 0; i < l.line_count; ++i) {
        const LayoutLine &line = l.lines[i];
        const double w = line_width(l, line, strings, string_count);
        double x = (i > 0 ? l.lines[i - 1].own_x : 0.0) + line.start_x;
        double y = y_before + line.start_y;
        if (justification == 2) x += (widest - w) / 2.0;
        if (justification == 3) x += widest - w;
        for (int j = 0; j < line.run_count; ++j) {
            const int k = line.first_run + j;
            const int s = string_of(l, k);
            if (s >= string_count) continue;
            Run &r = placed[count++];
            r = strings[s];
            r.x = x;
            r.y = y;
            if (!any || y + r.height > highest) highest = y + r.height;
            if (!any || y < lowest) lowest = y;
            any = true;
            x += r.width + l.next_x[k];
            y += l.next_y[k];
        }
        y_before += line.own_y;
    }
    *width = widest;
    *height = highest - lowest;
    *top = highest;
    return count;
}

// The offset of the anchor code from the block's reference point, before the turn.
void anchor_offset(int code, double w, double h, double *dx, double *dy) {
    *dx = 0.0;
    *dy = 0.0;
    if (code < 1 || code > 9) return;
    const int column = (code - 1) / 3, row = (code - 1) % 3;
    *dx = column * w / 2.0;
    *dy = -row * h / 2.0;
}

// An angle in [0, 2 pi), pi/2 and 3 pi/2 exact within the tolerance.
double text_angle(double a) {
    a = normalise_angle(a);
    if (std::fabs(a - HALF_PI) < ANGLE_TOLERANCE) return HALF_PI;
    if (std::fabs(a - THREE_HALF_PI) < ANGLE_TOLERANCE) return THREE_HALF_PI;
    return a;
}

// ---- building ----

// Gives `text` one text per run (after the split), built from the run turned by `angle`
// about (ox, oy). The runs' texts may be changed in place.
int fill_runs(CompositeText *text, Run *runs, int count, double angle, double ox, double oy,
              RunCharacters characters = SPLIT_RUNS) {
    if (count == 0) return 0;
    TextRun *in = pool_new_array<TextRun>(static_cast<std::size_t>(count));
    double *sizes = pool_new_array<double>(2 * static_cast<std::size_t>(count));
    int err = in && sizes ? 0 : CATIA_BODY_MEMORY;
    for (int i = 0; !err && i < count; ++i) {
        TextRun &t = *clear_text_run(&in[i]);
        const Run &r = runs[i];
        t.font = r.font;
        t.text = runs[i].text;  // the run's own room: not freed with the array
        t.box_width = static_cast<float>(r.width);
        t.box_height = static_cast<float>(r.height);
        t.char_width = static_cast<float>(r.char_width);
        t.spacing = static_cast<float>(r.spacing);
        t.x = r.x;
        t.y = r.y;
        sizes[i] = r.width;
        sizes[count + i] = r.height;
    }
    if (!err) err = texts_from_runs(text, in, count, sizes, sizes + count, angle, ox, oy, characters);
    pool_free(in);
    pool_free(sizes);
    return err;
}

// The blocks an annotation or a dimension reads, each present flag set when it was read.
struct Blocks {
    DimensionHeader header;
    ValueArrays values;
    DimensionLine line;
    Measure measure;
    Run *strings;
    int string_count;
    TextLayout layout;
    int symbol_line;  // block 163 in the symbol dimension's layout
    int label;        // block 163 holds a label's leaders
    LabelLeaders leaders;
};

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

// The runs of the text layout, placed and anchored in the block's frame; the caller frees
// *runs.
int layout_runs(const Blocks &b, Run **runs, int *count, double *width) {
    *runs = nullptr;
    *count = 0;
    *width = 0.0;
    if (b.layout.run_id_count == 0) return 0;
    *runs = pool_new_array<Run>(static_cast<std::size_t>(b.layout.run_id_count));
    if (!*runs) return CATIA_BODY_MEMORY;
    double h = 0.0, top = 0.0;
    *count = lay_out(b.layout, b.strings, b.string_count, justification_code(b.values), *runs, width, &h, &top);
    double dx = 0.0, dy = 0.0;
    anchor_offset(anchor_code(b.values), *width, h, &dx, &dy);
    for (int i = 0; i < *count; ++i) {
        (*runs)[i].x -= dx;
        (*runs)[i].y -= dy;
    }
    return 0;
}

// A note: the strings laid out by the layout, at the header's position, turned by its angle
// and the view's.
int build_note(CompositeText *text, const Blocks &b) {
    Run *runs = nullptr;
    int count = 0;
    double width = 0.0;
    int err = layout_runs(b, &runs, &count, &width);
    if (!err) {
        const double angle = text_angle((b.header.has_position ? b.header.angle : 0.0) + decoding_context()->view_angle);
        const double x = b.header.has_position ? b.header.x : 0.0, y = b.header.has_position ? b.header.y : 0.0;
        err = fill_runs(text, runs, count, angle, x, y);
    }
    pool_free(runs);
    return err;
}

// ---- linear dimensions ----

// The contents of a callout, added in order.
SelectEntity *add_content(DraughtingCallout *d, int kind_code, void *member) {
    SelectEntity *s = new_select_entity();
    if (!s) return nullptr;
    s->kind = kind_code;
    s->member = member;
    d->contents[d->contents_count++] = s;
    return s;
}

// The value text's size of the linear rules: the character height h of block 161 (1 when
// not positive or missing, a tenth when above 9); the box height 3.5 h and the character
// spacing, both divided by the view's scale so that texts of scaled views keep their shape.
void value_size(const Blocks &b, double *height, double *spacing) {
    double h = b.values.real_count > 6 ? b.values.reals[6] : 1.0;
    if (!(h > 0.0)) h = 1.0;
    if (h > 9.0) h *= 0.1;
    const double scale = decoding_context()->view_scale;
    const double divisor = std::fabs(scale) < ANGLE_TOLERANCE ? 1.0 : scale;
    *height = VALUE_HEIGHT * h / divisor;
    *spacing = VALUE_SPACING * h / divisor;
}

// The value text: v rounded to its step.
void value_text(char (&room)[TEXT_ROOM], double value, double step) {
    number_text(room, "%.14lg", round_to_step(value, step));
}

// A tolerance is finer than the value's step (0.05 on a value shown to 0.1): rounded to that
// step it would read 0.1, or 0, so it is written as it is.
void tolerance_text(char (&room)[TEXT_ROOM], double value) {
    number_text(room, value >= 0.0 ? "+%.14lg" : "%.14lg", value);
}

// The note of a linear dimension: the layout's runs, the value, the value-record texts and
// the tolerances, each an ordinary text set after the one before along the text.
int dimension_texts(CompositeText *text, const Blocks &b, double angle, double ox, double oy) {
    double box_height, spacing;
    value_size(b, &box_height, &spacing);
    const Settings *s = settings_current();
    const double ratio = s ? s->RAPPORT_HL_TEXT : 0.0;

    Run *laid = nullptr;
    int laid_count = 0;
    double width = 0.0;
    if (int err = layout_runs(b, &laid, &laid_count, &width)) return err;
    const Measure &m = b.measure;
    const int total = laid_count + 1 + m.text_count + m.tolerance_count;
    Run *runs = pool_new_array<Run>(static_cast<std::size_t>(total));
    if (!runs) {
        pool_free(laid);
        return CATIA_BODY_MEMORY;
    }
    int n = 0;
    for (int i = 0; i < laid_count; ++i) runs[n++] = laid[i];
    pool_free(laid);
    double x = laid_count ? width : 0.0;
    auto add = [&](const char *t) {
        Run &r = runs[n++];
        std::memset(&r, 0, sizeof r);
        int chars = 0;
        while (t[chars] && chars < TEXT_ROOM - 1) {
            r.text[chars] = t[chars];
            ++chars;
        }
        r.text[chars] = '\0';
        r.font = VALUE_FONT;
        r.height = box_height;
        r.char_width = ratio * box_height;
        r.spacing = spacing;
        r.width = chars * r.char_width + (chars - 1) * spacing;
        r.x = x;
        x += r.width + spacing;
    };
    char room[TEXT_ROOM];
    value_text(room, m.value, m.step);
    if (laid_count == 0) {
        add(room);
        for (int i = 0; i < m.tolerance_count; ++i) {
            tolerance_text(room, m.tolerances[i]);
            add(room);
        }
        for (int i = 0; i < m.text_count; ++i) add(m.texts[i]);
    } else {
        add(room);
        for (int i = 0; i < m.text_count; ++i) add(m.texts[i]);
        for (int i = 0; i < m.tolerance_count; ++i) {
            tolerance_text(room, m.tolerances[i]);
            add(room);
        }
    }
    const int err = fill_runs(text, runs, n, angle, ox, oy);
    pool_free(runs);
    return err;
}

// A witness line: the pieces of one end's extension line, then that end.
int witness_line(DraughtingCallout *d, const DimensionLine &l, int end, const EntityHeader *header) {
    const int pieces = l.extension_count[end];
    float xs[2 * EXTENSION_PIECES_MAX + 1], ys[2 * EXTENSION_PIECES_MAX + 1];
    int n = 0;
    for (int i = 0; i < pieces; ++i) {
        xs[n] = l.extension[end][i][0];
        ys[n++] = l.extension[end][i][1];
        xs[n] = l.extension[end][i][2];
        ys[n++] = l.extension[end][i][3];
    }
    xs[n] = static_cast<float>(end == 0 ? l.x1 : l.x2);
    ys[n++] = static_cast<float>(end == 0 ? l.y1 : l.y2);
    StyledItem *item = new_styled_item();
    if (!item) return CATIA_BODY_MEMORY;
    copy_entity_header(&item->header, header);
    item->header.form = WITNESS_FORM;
    if (!add_content(d, kind::annotation_curve_occurrence, item)) {
        release_styled_item(item);
        return CATIA_BODY_MEMORY;
    }
    return build_styled_polyline(item, 1, n, xs, ys, 0.0) ? 0 : CATIA_BODY_MEMORY;
}

int arrow(DraughtingCallout *d, double x, double y, const double *xs, const double *ys, const EntityHeader *header) {
    TerminatorSymbol *t = new_terminator_symbol();
    if (!t) return CATIA_BODY_MEMORY;
    copy_entity_header(&t->header, header);
    if (!add_content(d, kind::terminator_symbol, t)) {
        release_terminator_symbol(t);
        return CATIA_BODY_MEMORY;
    }
    return build_leader(t, ARROW_X_SCALE, ARROW_Y_SCALE, x, y, 0.0, 0.0, 3, ARROW_SYMBOL, xs, ys, 0.0)
               ? 0
               : CATIA_BODY_MEMORY;
}

int build_linear_dimension(DraughtingCallout *d, const Blocks &b) {
    DimensionLine l = b.line;
    if (l.f[1] != 1) {
        std::swap(l.x1, l.x2);
        std::swap(l.y1, l.y2);
        std::swap(l.extension_count[0], l.extension_count[1]);
        for (int i = 0; i < EXTENSION_PIECES_MAX; ++i)
            for (int j = 0; j < 4; ++j) std::swap(l.extension[0][i][j], l.extension[1][i][j]);
    }
    const int witnesses = (l.extension_count[0] > 0) + (l.extension_count[1] > 0);
    d->contents = geometry_array<SelectEntity *>(3 + witnesses);
    if (!d->contents) return CATIA_BODY_MEMORY;

    // The text reads along the dimension line, from left to right.
    const DecodingContext *c = decoding_context();
    double angle = direction_angle(l.x2 - l.x1, l.y2 - l.y1) + c->view_angle + c->ditto_angle;
    angle = text_angle(angle);
    if (std::fabs(angle - TWO_PI) < ANGLE_TOLERANCE) angle = 0.0;
    if (angle > HALF_PI && angle < THREE_HALF_PI) angle = text_angle(angle + PI);
    const double mx = (l.x1 + l.x2) / 2.0, my = (l.y1 + l.y2) / 2.0;
    const double tx = b.header.has_position ? b.header.x : mx, ty = b.header.has_position ? b.header.y : my;

    StyledItem *occurrence = new_styled_item();
    if (!occurrence) return CATIA_BODY_MEMORY;
    if (!add_content(d, kind::annotation_text_occurrence, occurrence)) {
        release_styled_item(occurrence);
        return CATIA_BODY_MEMORY;
    }
    occurrence->item = new_entity_ref();
    CompositeText *text = occurrence->item ? new_composite_text() : nullptr;
    if (!text) return CATIA_BODY_MEMORY;
    occurrence->item->kind = kind::composite_text;
    occurrence->item->member = text;
    copy_entity_header(&text->header, &d->header);
    if (int err = dimension_texts(text, b, angle, tx, ty)) return err;

    const double xs[3] = {mx, tx, mx}, ys[3] = {my, ty, my};
    if (int err = arrow(d, l.x1, l.y1, xs, ys, &d->header)) return err;
    if (int err = arrow(d, l.x2, l.y2, xs, ys, &d->header)) return err;
    for (int end = 0; end < 2; ++end)
        if (l.extension_count[end] > 0)
            if (int err = witness_line(d, l, end, &d->header)) return err;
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

// A linear dimension of either layout into `d`, whose header is filled.
int decode_linear(int element, DraughtingCallout *d, int first_layout) {
    static const int first[] = {BLOCK_HEADER, BLOCK_VALUES, BLOCK_LINE, BLOCK_MEASURE, BLOCK_STRINGS, BLOCK_LAYOUT};
    Blocks b = {};
    int err = read_blocks(element, first, first_layout ? 6 : 5, &b, 0);
    if (!err) err = build_linear_dimension(d, b);
    free_blocks(&b);
    return err;
}


// ---- angular, radius and diameter dimensions ----

// Texts of a dimension set one after another along the text, all of one size.
struct TextRow {
    Run *runs;
    int count, room;
    double height, spacing, ratio, x;
};

void add_text(TextRow *row, const char *t, int font) {
    if (row->count >= row->room) return;
    Run &r = row->runs[row->count++];
    std::memset(&r, 0, sizeof r);
    int chars = 0;
    while (t[chars] && chars < TEXT_ROOM - 1) {
        r.text[chars] = t[chars];
        ++chars;
    }
    r.text[chars] = '\0';
    r.font = font;
    r.height = row->height;
    r.char_width = row->ratio * row->height;
    r.spacing = row->spacing;
    r.width = chars > 0 ? chars * r.char_width + (chars - 1) * row->spacing : 0.0;
    r.x = row->x;
    row->x += r.width + row->spacing;
}

// Room for `count` texts of the given size.
int begin_row(TextRow *row, int count, double height, double spacing) {
    const Settings *s = settings_current();
    *row = TextRow{pool_new_array<Run>(static_cast<std::size_t>(count)), 0, count, height, spacing,
                   s ? s->RAPPORT_HL_TEXT : 0.0, 0.0};
    return row->runs ? 0 : CATIA_BODY_MEMORY;
}

// The tolerances and the value-record texts after the value.
void add_measure_texts(TextRow *row, const Measure &m) {
    char room[TEXT_ROOM];
    for (int i = 0; i < m.tolerance_count; ++i) {
        tolerance_text(room, m.tolerances[i]);
        add_text(row, room, VALUE_FONT);
    }
    for (int i = 0; i < m.text_count; ++i) add_text(row, m.texts[i], VALUE_FONT);
}

// The text occurrence of `d` (its next content) holding the row's texts, the row centred on
// (ox, oy) and turned by `angle`; frees the row.
int add_row_note(DraughtingCallout *d, TextRow *row, double angle, double ox, double oy,
                 RunCharacters characters = SPLIT_RUNS) {
    const double half = row->count > 0 ? (row->x - row->spacing) / 2.0 : 0.0;
    for (int i = 0; i < row->count; ++i) row->runs[i].x -= half;
    int err = CATIA_BODY_MEMORY;
    StyledItem *occurrence = new_styled_item();
    if (occurrence && !add_content(d, kind::annotation_text_occurrence, occurrence)) {
        release_styled_item(occurrence);
        occurrence = nullptr;
    }
    if (occurrence && (occurrence->item = new_entity_ref())) {
        CompositeText *text = new_composite_text();
        if (text) {
            occurrence->item->kind = kind::composite_text;
            occurrence->item->member = text;
            copy_entity_header(&text->header, &d->header);
            err = fill_runs(text, row->runs, row->count, angle, ox, oy, characters);
        }
    }
    pool_free(row->runs);
    row->runs = nullptr;
    return err;
}

// A text angle that reads from left to right.
double readable_angle(double angle) {
    angle = text_angle(angle);
    if (std::fabs(angle - TWO_PI) < ANGLE_TOLERANCE) angle = 0.0;
    if (angle > HALF_PI && angle < THREE_HALF_PI) angle = text_angle(angle + PI);
    return angle;
}

// An arrow at (x, y) whose leader runs through the `count` points; with a radius, an arc
// about (cx, cy) from (x, y) to the first point, the short way round.
int dimension_arrow(DraughtingCallout *d, double x_scale, double y_scale, double x, double y, int count,
                    const double *xs, const double *ys, double radius, double cx, double cy) {
    TerminatorSymbol *t = new_terminator_symbol();
    if (!t) return CATIA_BODY_MEMORY;
    copy_entity_header(&t->header, &d->header);
    if (!add_content(d, kind::terminator_symbol, t)) {
        release_terminator_symbol(t);
        return CATIA_BODY_MEMORY;
    }
    if (!build_leader(t, x_scale, y_scale, x, y, 0.0, radius, count, ARROW_SYMBOL, xs, ys, 0.0))
        return CATIA_BODY_MEMORY;
    if (radius != 0.0) {
        const auto *styled = static_cast<const StyledItem *>(t->annotated_curve->member);
        auto *arc = static_cast<TrimmedCurve *>(styled->item->member);
        const auto *circle = static_cast<const Circle *>(arc->basis_curve->member);
        auto *at = static_cast<Axis2Placement2d *>(circle->position->member);
        at->location->coordinates[0] = cx;
        at->location->coordinates[1] = cy;
        // The arc is drawn counterclockwise from its first trim: the other way round when
        // the short way from the arrow to the text is clockwise.
        const double sweep = normalise_angle(direction_angle(xs[0] - cx, ys[0] - cy) - direction_angle(x - cx, y - cy));
        if (sweep > PI) arc->sense_agreement = 0;
    }
    return 0;
}

int set_centre(DraughtingCallout *d, double x, double y) {
    d->centre = new_cartesian_point();
    if (!d->centre) return CATIA_BODY_MEMORY;
    d->centre->dimension = 2;
    d->centre->coordinates[0] = x;
    d->centre->coordinates[1] = y;
    return 0;
}

// Block 164's height and font of an angular dimension's text, fields that other writers may
// leave as filler: taken only when the height is a number in (0, 100] and the font a code in
// [0, 999]; otherwise the text takes the linear dimensions' size.
const double ANGULAR_HEIGHT_MAX = 100.0;
const int ANGULAR_FONT_MAX = 999;
bool angular_size_plausible(const Measure &m) {
    return std::isfinite(m.text_height) && m.text_height > 0.0 && m.text_height <= ANGULAR_HEIGHT_MAX && m.font >= 0 &&
           m.font <= ANGULAR_FONT_MAX;
}

int build_angular_dimension(DraughtingCallout *d, const Blocks &b) {
    const DimensionLine &l = b.line;
    if (!l.has_centre) return CATIA_BODY_BAD;  // no arc without its centre
    const double radius = std::max(std::hypot(l.x1 - l.cx, l.y1 - l.cy), std::hypot(l.x2 - l.cx, l.y2 - l.cy));
    if (!(radius > ANGLE_TOLERANCE)) return CATIA_BODY_BAD;
    const double a1 = normalise_angle(direction_angle(l.x1 - l.cx, l.y1 - l.cy));
    const double a2 = normalise_angle(direction_angle(l.x2 - l.cx, l.y2 - l.cy));
    double middle = (a1 + a2) / 2.0;
    if (a2 < a1) middle += PI;
    const double tx = l.cx + radius * std::cos(middle), ty = l.cy + radius * std::sin(middle);

    d->contents = geometry_array<SelectEntity *>(5);
    if (!d->contents) return CATIA_BODY_MEMORY;
    if (int err = set_centre(d, l.cx, l.cy)) return err;

    const Measure &m = b.measure;
    const DecodingContext *c = decoding_context();
    double height = 0.0, spacing = 0.0;
    if (angular_size_plausible(m)) {
        double r1, r2, r3;
        graphism_of(m.font, &r1, &r2, &r3);
        const double scale = c->view_scale * c->ditto_scale;
        const double divisor = std::fabs(scale) < ANGLE_TOLERANCE ? 1.0 : scale;
        height = r1 * m.text_height / divisor;
        spacing = VALUE_SPACING * m.text_height / divisor;
    } else {
        value_size(b, &height, &spacing);
        if (std::FILE *log = error_log())
            st_fprintf(log, "\n> entite #%d : hauteur %g et police %d du texte de cote angulaire hors limites, "
                            "taille des cotes lineaires prise",
                       d->header.entity_number, m.text_height, m.font);
    }
    TextRow row;
    if (int err = begin_row(&row, 1 + m.tolerance_count + m.text_count, height, spacing)) return err;
    char room[TEXT_ROOM];
    value_text(room, m.value * 180.0 / PI, m.step);
    add_text(&row, room, VALUE_FONT);
    add_measure_texts(&row, m);
    for (int i = 0; i < row.count; ++i) row.runs[i].font = remap_text_characters(row.runs[i].text, row.runs[i].font);
    // Along the arc's tangent at the text.
    const double angle = readable_angle(middle - HALF_PI + c->view_angle + c->ditto_angle);
    if (int err = add_row_note(d, &row, angle, tx, ty, RUNS_REMAPPED)) return err;

    // Extension lines: from the centre through each end out to the arc.
    const double ends[2][2] = {{l.x1, l.y1}, {l.x2, l.y2}};
    const double directions[2] = {a1, a2};
    for (int e = 0; e < 2; ++e) {
        const float xs[3] = {static_cast<float>(l.cx), static_cast<float>(ends[e][0]),
                             static_cast<float>(l.cx + radius * std::cos(directions[e]))};
        const float ys[3] = {static_cast<float>(l.cy), static_cast<float>(ends[e][1]),
                             static_cast<float>(l.cy + radius * std::sin(directions[e]))};
        StyledItem *item = new_styled_item();
        if (!item) return CATIA_BODY_MEMORY;
        copy_entity_header(&item->header, &d->header);
        item->header.form = WITNESS_FORM;
        if (!add_content(d, kind::annotation_curve_occurrence, item)) {
            release_styled_item(item);
            return CATIA_BODY_MEMORY;
        }
        if (!build_styled_polyline(item, 1, 3, xs, ys, 0.0)) return CATIA_BODY_MEMORY;
    }
    for (int e = 0; e < 2; ++e) {
        const double px = l.cx + radius * std::cos(directions[e]), py = l.cy + radius * std::sin(directions[e]);
        if (int err = dimension_arrow(d, ARROW_X_SCALE, ARROW_Y_SCALE, px, py, 1, &tx, &ty, radius, l.cx, l.cy))
            return err;
    }
    return 0;
}

// Radius and diameter dimensions: the dimension line runs from (x1, y1) to (x2, y2); the
// centre is block 163's when it gives one, else the first end for a radius and the middle
// for a diameter.
int build_radius_dimension(DraughtingCallout *d, const Blocks &b) {
    const DimensionLine &l = b.line;
    const double cx = l.has_centre ? l.cx : l.x1, cy = l.has_centre ? l.cy : l.y1;
    d->contents = geometry_array<SelectEntity *>(2);
    if (!d->contents) return CATIA_BODY_MEMORY;
    if (int err = set_centre(d, cx, cy)) return err;
    const Measure &m = b.measure;
    double height, spacing;
    value_size(b, &height, &spacing);
    TextRow row;
    if (int err = begin_row(&row, 1 + m.tolerance_count + m.text_count, height, spacing)) return err;
    // The prefix is the element's own text (its first string), "R" as a rule.
    char room[TEXT_ROOM];
    st_sprintf(room, "%s%.14lg", b.string_count > 0 ? b.strings[0].text : "", round_to_step(m.value, m.step));
    add_text(&row, room, VALUE_FONT);
    add_measure_texts(&row, m);
    const DecodingContext *c = decoding_context();
    const double angle = readable_angle(direction_angle(l.x2 - l.x1, l.y2 - l.y1) + c->view_angle + c->ditto_angle);
    const double tx = b.header.has_position ? b.header.x : (l.x1 + l.x2) / 2.0;
    const double ty = b.header.has_position ? b.header.y : (l.y1 + l.y2) / 2.0;
    if (int err = add_row_note(d, &row, angle, tx, ty)) return err;
    const double xs[1] = {tx}, ys[1] = {ty};
    return dimension_arrow(d, ARROW_X_SCALE, ARROW_Y_SCALE, l.x2, l.y2, 1, xs, ys, 0.0, 0.0, 0.0);
}

int build_diameter_dimension(DraughtingCallout *d, const Blocks &b) {
    const DimensionLine &l = b.line;
    const double mx = (l.x1 + l.x2) / 2.0, my = (l.y1 + l.y2) / 2.0;
    d->contents = geometry_array<SelectEntity *>(3);
    if (!d->contents) return CATIA_BODY_MEMORY;
    if (int err = set_centre(d, l.has_centre ? l.cx : mx, l.has_centre ? l.cy : my)) return err;
    const Measure &m = b.measure;
    double height, spacing;
    value_size(b, &height, &spacing);
    TextRow row;
    if (int err = begin_row(&row, 2 + m.tolerance_count + m.text_count, height, spacing)) return err;
    char room[TEXT_ROOM];
    add_text(&row, DIAMETER_SIGN, SYMBOL_FONT);
    value_text(room, m.value, m.step);
    add_text(&row, room, VALUE_FONT);
    add_measure_texts(&row, m);
    const DecodingContext *c = decoding_context();
    const double angle = readable_angle(direction_angle(l.x2 - l.x1, l.y2 - l.y1) + c->view_angle + c->ditto_angle);
    const double tx = b.header.has_position ? b.header.x : mx, ty = b.header.has_position ? b.header.y : my;
    if (int err = add_row_note(d, &row, angle, tx, ty)) return err;
    const double k = b.values.byte_count == DIAMETER_SCALED_BYTES && b.values.real_count > DIAMETER_SCALE_REAL
                         ? b.values.reals[DIAMETER_SCALE_REAL]
                         : 1.0;
    const double xs[1] = {tx}, ys[1] = {ty};
    if (int err = dimension_arrow(d, ARROW_X_SCALE * k, ARROW_Y_SCALE * k, l.x1, l.y1, 1, xs, ys, 0.0, 0.0, 0.0))
        return err;
    return dimension_arrow(d, ARROW_X_SCALE * k, ARROW_Y_SCALE * k, l.x2, l.y2, 1, xs, ys, 0.0, 0.0, 0.0);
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

// An angular, radius or diameter dimension of result kind `result` into `d`.
int decode_round_dimension(int element, DraughtingCallout *d, int result) {
    static const int angular[] = {BLOCK_HEADER, BLOCK_LINE, BLOCK_MEASURE, BLOCK_STRINGS};
    static const int all[] = {BLOCK_HEADER, BLOCK_VALUES, BLOCK_LINE, BLOCK_MEASURE, BLOCK_STRINGS, BLOCK_LAYOUT};
    Blocks b = {};
    const bool is_angular = result == kind::angular_dimension;
    int err = read_blocks(element, is_angular ? angular : all, is_angular ? 4 : 6, &b, 0);
    if (!err && is_angular) read_optional_values(element, &b);
    if (!err) {
        if (is_angular) err = build_angular_dimension(d, b);
        else if (result == kind::radius_dimension) err = build_radius_dimension(d, b);
        else err = build_diameter_dimension(d, b);
    }
    free_blocks(&b);
    return err;
}


// ---- symbol dimensions ----

// A symbol dimension: its note, value x angle and degree sign, at the header's position (the
// leader's last point without one), and one leader from the first end through the second to
// that point.
int build_symbol_dimension(GeneralSymbol *g, const Blocks &b) {
    const DimensionLine &l = b.line;
    const Measure &m = b.measure;
    double height, spacing;
    value_size(b, &height, &spacing);
    TextRow row;
    if (int err = begin_row(&row, 4, height, spacing)) return err;
    char room[TEXT_ROOM];
    value_text(room, m.value, m.step);
    add_text(&row, room, VALUE_FONT);
    add_text(&row, TIMES_SIGN, TIMES_FONT);
    value_text(room, m.has_point ? m.point_value * 180.0 / PI : 0.0, m.point_step);
    add_text(&row, room, VALUE_FONT);
    add_text(&row, DEGREE_SIGN, DEGREE_FONT);
    const DecodingContext *c = decoding_context();
    const double angle = readable_angle((b.header.has_position ? b.header.angle : 0.0) + c->view_angle + c->ditto_angle);
    const double tx = b.header.has_position ? b.header.x : l.cx, ty = b.header.has_position ? b.header.y : l.cy;
    int err = CATIA_BODY_MEMORY;
    if ((g->note = new_composite_text())) {
        copy_entity_header(&g->note->header, &g->header);
        err = fill_runs(g->note, row.runs, row.count, angle, tx, ty);
    }
    pool_free(row.runs);
    if (err) return err;

    g->leaders = geometry_array<SelectEntity *>(1);
    SelectEntity *slot = g->leaders ? new_select_entity() : nullptr;
    TerminatorSymbol *t = slot ? new_terminator_symbol() : nullptr;
    if (!t) {
        release_plain(slot);
        return CATIA_BODY_MEMORY;
    }
    slot->kind = kind::terminator_symbol;
    slot->member = t;
    g->leaders[0] = slot;
    g->leader_count = 1;
    copy_entity_header(&t->header, &g->header);
    const double xs[2] = {l.x2, l.cx}, ys[2] = {l.y2, l.cy};
    return build_leader(t, 1.0, 1.0, l.x1, l.y1, 0.0, 0.0, 2, ARROW_SYMBOL, xs, ys, 0.0) ? 0 : CATIA_BODY_MEMORY;
}

int decode_symbol_dimension(int element, GeneralSymbol *g) {
    static const int codes[] = {BLOCK_HEADER, BLOCK_VALUES, BLOCK_LINE, BLOCK_MEASURE, BLOCK_STRINGS};
    Blocks b = {};
    b.symbol_line = 1;
    int err = read_blocks(element, codes, 5, &b, 0);
    if (!err) err = build_symbol_dimension(g, b);
    free_blocks(&b);
    return err;
}


// ---- labels and symbols ----

// A label's note: the text block laid out and placed by its codes of block 161 (for a
// general symbol the anchor code is byte k6 - 6, the justification code the byte before it),
// at the header's position, turned by its angle and the view's.
int build_label_note(CompositeText *text, const Blocks &b) {
    const ValueArrays &v = b.values;
    const int anchor = value_byte(v, v.byte_count - 6);
    const int justification = value_byte(v, v.byte_count - 7);
    const int after = value_byte(v, v.byte_count - 5);
    if (b.layout.run_id_count == 0) return 0;
    Run *runs = pool_new_array<Run>(static_cast<std::size_t>(b.layout.run_id_count));
    if (!runs) return CATIA_BODY_MEMORY;
    double width = 0.0, height = 0.0, top = 0.0;
    const int count = lay_out(b.layout, b.strings, b.string_count, justification, runs, &width, &height, &top);
    double dx = 0.0, dy = 0.0;
    anchor_offset(anchor, width, height, &dx, &dy);
    for (int i = 0; i < count; ++i) {
        runs[i].x -= dx;
        runs[i].y -= dy;
    }
    double angle = text_angle((b.header.has_position ? b.header.angle : 0.0) + decoding_context()->view_angle);
    if ((after == 1 || after == 4) && angle > HALF_PI && angle <= THREE_HALF_PI) {
        // Turned by pi about the centre c of the block's box, so that it reads from left to
        // right and stays in the box the drawing shows: a run's box about p goes to its image
        // about 2c - p in the old frame, which is p - 2c in the turned one.
        const double cx = width / 2.0 - dx, cy = top - height / 2.0 - dy;
        for (int i = 0; i < count; ++i) {
            runs[i].x -= 2.0 * cx;
            runs[i].y -= 2.0 * cy;
        }
        angle = text_angle(angle + PI);
    }
    const double x = b.header.has_position ? b.header.x : 0.0, y = b.header.has_position ? b.header.y : 0.0;
    const int err = fill_runs(text, runs, count, angle, x, y);
    pool_free(runs);
    return err;
}

int build_label(GeneralSymbol *g, const Blocks &b) {
    if (!(g->note = new_composite_text())) return CATIA_BODY_MEMORY;
    copy_entity_header(&g->note->header, &g->header);
    if (int err = build_label_note(g->note, b)) return err;
    const LabelLeaders &l = b.leaders;
    if (l.count == 0) return 0;
    g->leaders = geometry_array<SelectEntity *>(l.count);
    if (!g->leaders) return CATIA_BODY_MEMORY;
    for (int i = 0; i < l.count; ++i) {
        const LabelLeader &r = l.leaders[i];
        SelectEntity *slot = new_select_entity();
        TerminatorSymbol *t = slot ? new_terminator_symbol() : nullptr;
        if (!t) {
            release_plain(slot);
            return CATIA_BODY_MEMORY;
        }
        slot->kind = kind::terminator_symbol;
        slot->member = t;
        g->leaders[i] = slot;
        g->leader_count = i + 1;
        copy_entity_header(&t->header, &g->header);
        if (!build_leader(t, ARROW_X_SCALE * r.size, ARROW_Y_SCALE * r.size, r.xs[0], r.ys[0], 0.0, 0.0,
                          r.point_count - 1, r.symbol, r.xs + 1, r.ys + 1, 0.0))
            return CATIA_BODY_MEMORY;
    }
    return 0;
}

int decode_label(int element, GeneralSymbol *g) {
    static const int codes[] = {BLOCK_HEADER, BLOCK_VALUES, BLOCK_LINE, BLOCK_STRINGS, BLOCK_LAYOUT};
    Blocks b = {};
    b.label = 1;
    int err = read_blocks(element, codes, 5, &b, 0);
    if (!err) err = build_label(g, b);
    free_blocks(&b);
    return err;
}

// An ordinate dimension whose values are not all numbers.
const int DIMENSION_NON_FINITE = 1;

// The reason recorded for a dimension of an ordinate set that is not translated.
int element_reason_of(int err) {
    switch (err) {
    case DIMENSION_NON_FINITE: return REASON_NON_FINITE;
    case CATIA_BODY_MEMORY: return REASON_NO_MEMORY;
    case CATIA_GEOMETRY_SHORT: case CATIA_BODY_NO_BLOCK: case -1: return REASON_DATA_SHORT;
    default: return REASON_BAD_DATA;
    }
}

}  // namespace

int decode_new_annotation(int number, EntityRef *carrier, int flag) {
    const int element = decoder_element(number, flag);
    int kind_byte = 0, unused = 0;
    if (int err = read_kinds(element, &kind_byte, &unused)) return err;
    if (kind_byte >= 11 && kind_byte <= 15) {  // labels and symbols
        GeneralSymbol *g = new_general_symbol();
        if (!g) return CATIA_BODY_MEMORY;
        carrier->kind = kind::general_symbol;
        carrier->member = g;
        fill_header(element, &g->header);
        if (!keep_blanked(g->header.blank_status)) return 1;
        return decode_label(element, g);
    }
    if (kind_byte != 9 && kind_byte != 16) return 1;
    CompositeText *text = new_composite_text();
    if (!text) return CATIA_BODY_MEMORY;
    carrier->kind = kind::composite_text;
    carrier->member = text;
    fill_header(element, &text->header);
    if (!keep_blanked(text->header.blank_status)) return 1;
    static const int codes[] = {BLOCK_HEADER, BLOCK_VALUES, BLOCK_STRINGS, BLOCK_LAYOUT};
    Blocks b = {};
    int err = read_blocks(element, codes, 4, &b, 1);
    if (!err) err = build_note(text, b);
    free_blocks(&b);
    return err;
}

int decode_dimension(int number, EntityRef *carrier, int flag) {
    const int element = decoder_element(number, flag);
    int a = 0, b = 0;
    if (int err = read_kinds(element, &a, &b)) return err;
    const bool first_layout = a == 1 || ((a == 4 || a == 5) && b == 4);
    int result = KIND_UNTRANSLATED;
    if (first_layout || a == 2) result = kind::linear_dimension;
    else if (a == 3) result = kind::angular_dimension;
    else if (a == 4 && b == 2) result = kind::radius_dimension;
    else if (a == 5 && b == 2) result = kind::diameter_dimension;
    if (a == 6) {
        GeneralSymbol *g = new_general_symbol();
        if (!g) return CATIA_BODY_MEMORY;
        carrier->kind = kind::general_symbol;
        carrier->member = g;
        fill_header(element, &g->header);
        if (!keep_blanked(g->header.blank_status)) return 1;
        return decode_symbol_dimension(element, g);
    }
    if (result == KIND_UNTRANSLATED) return 1;
    DraughtingCallout *d = new_draughting_callout();
    if (!d) return CATIA_BODY_MEMORY;
    carrier->kind = result;
    carrier->member = d;
    fill_header(element, &d->header);
    if (!keep_blanked(d->header.blank_status)) return 1;
    if (result != kind::linear_dimension) return decode_round_dimension(element, d, result);
    return decode_linear(element, d, first_layout);
}

int decode_ordinate_set(int number, GeometricSetReplica *replica, int flag) {
    const int element = decoder_element(number, flag);
    fill_header(element, &replica->header);
    if (!keep_blanked(replica->header.blank_status)) return 1;
    int err = open_geometry(element);
    if (err) return err;
    const double x = cur_real64(), y = cur_real64(), t = cur_real64(), k = cur_real64();
    const int short_data = cur_overrun();
    close_geometry();
    if (short_data) return CATIA_GEOMETRY_SHORT;
    // A placement that is not a number: the caller drops the whole set for it.
    if (cur_nonfinite_reals() != 0) return 0;
    int list = 0, last = 0;
    if ((err = elem_link_next(element, 0, &list, &last))) return err;

    replica->instance_flag = 1;
    Group *group = replica->parent = new_group();
    TransformationSelect *select = group ? new_transformation_select() : nullptr;
    replica->transformation = select;
    CartesianTransformationOperator2d *op = select ? new_transformation_2d() : nullptr;
    if (!op) return CATIA_BODY_MEMORY;
    group->kind = kind::group;
    group->definition_flag = 1;
    select->kind = kind::cartesian_transformation_operator_2d;
    select->member = op;
    const double angle = t + decoding_context()->view_angle;
    op->axis1 = new_direction();
    op->axis2 = new_direction();
    op->local_origin = new_cartesian_point();
    if (!op->axis1 || !op->axis2 || !op->local_origin) return CATIA_BODY_MEMORY;
    op->axis1->ratios[0] = std::cos(angle);
    op->axis1->ratios[1] = std::sin(angle);
    op->axis2->ratios[0] = -std::sin(angle);
    op->axis2->ratios[1] = std::cos(angle);
    op->local_origin->dimension = 2;
    op->local_origin->coordinates[0] = x;
    op->local_origin->coordinates[1] = y;
    op->scale = k;

    // The dimensions: the listed element and the elements it links, those of the ordinate
    // dimension type.
    const int n = elem_link_count(list);
    int *links = pool_new_array<int>(static_cast<std::size_t>(n) + 1);
    if (!links) return CATIA_BODY_MEMORY;
    links[0] = list;
    int count = 0;
    if (n > 0 && elem_links(list, links + 1, &count) != 0) count = 0;
    ++count;
    int dimensions = 0;
    for (int i = 0; i < count; ++i) {
        int type = 0, second = 0;
        elem_type(links[i], &type, &second);
        if (type == ORDINATE_LIST_TYPE) links[dimensions++] = links[i];
    }
    group->elements = geometry_array<EntityRef *>(dimensions);
    if (dimensions > 0 && !group->elements) {
        pool_free(links);
        return CATIA_BODY_MEMORY;
    }
    for (int i = 0; i < dimensions; ++i) {
        EntityRef *ref = new_entity_ref();
        DraughtingCallout *d = ref ? new_draughting_callout() : nullptr;
        int e = d ? 0 : CATIA_BODY_MEMORY;
        if (d) {
            ref->kind = kind::linear_dimension;
            ref->member = d;
            fill_header(links[i], &d->header);
            // Each dimension answers for its own values: a NaN in one drops that one only.
            cur_reset_nonfinite_reals();
            e = decode_linear(links[i], d, 1);
            if (!e && cur_nonfinite_reals() != 0) e = DIMENSION_NON_FINITE;
            cur_reset_nonfinite_reals();
        } else {
            pool_free(ref);
            ref = nullptr;
        }
        if (e) {
            release_geometric_set_select(ref);
            count_untranslated();
            element_error(links[i], ORDINATE_LIST_TYPE, element_reason_of(e));
            continue;
        }
        group->elements[group->element_count++] = ref;
    }
    pool_free(links);
    if (group->element_count == 0) {
        pool_free(group->elements);
        group->elements = nullptr;
    }
    return 0;
}
