// Labels (new annotations of kinds 11 to 15) and symbol dimensions: general symbols made of
// a note and leaders.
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

}  // namespace annotation_parts
