// The text layout of an annotation or a dimension: block 166 (lines and the runs along them),
// the runs placed, anchored and turned into composite texts, and the rows of value texts the
// dimensions set one after another.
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

// Gives `text` one text per run (after the split), built from the run turned by `angle`
// about (ox, oy). The runs' texts may be changed in place.
int fill_runs(CompositeText *text, Run *runs, int count, double angle, double ox, double oy,
              RunCharacters characters) {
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

// The contents of a callout, added in order.
SelectEntity *add_content(DraughtingCallout *d, int kind_code, void *member) {
    SelectEntity *s = new_select_entity();
    if (!s) return nullptr;
    s->kind = kind_code;
    s->member = member;
    d->contents[d->contents_count++] = s;
    return s;
}

// The value text's size of linear dimensions: the character height h of block 161 (1 when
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
                 RunCharacters characters) {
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

}  // namespace annotation_parts
