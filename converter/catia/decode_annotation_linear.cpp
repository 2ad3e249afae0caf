// Linear dimensions (of either block layout) and the sets of ordinate dimensions placed as a
// whole: the value note, the arrows and the witness lines.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "catia/catia_access.h"
#include "catia/decode_annotation_parts.h"
#include "catia/decode_elements.h"
#include "catia/decode_placement.h"
#include "catia/decode_text_runs.h"
#include "catia/element_types.h"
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


// The note of a linear dimension: the layout's runs, the value, the value-record texts and
// the tolerances, each an ordinary text set after the one before along the text.
int dimension_texts(CompositeText *text, const Blocks &b, double angle, double ox, double oy) {
    double box_height, spacing;
    value_size(b, &box_height, &spacing);
    const Settings *s = settings_current();
    // Character width per unit of height. Without settings it is 0, so a text's width then comes
    // from its spacing alone.
    const double ratio = s ? s->RAPPORT_HL_TEXT : 0.0;

    Run *laid = nullptr;
    int laid_count = 0;
    double width = 0.0;
    if (int err = layout_runs(b, &laid, &laid_count, &width)) return err;
    const Measure &m = b.measure;
    // One slot for each laid-out run, one for the value and one for each further text. The lambda
    // below writes without a bounds check, so each new call to it needs its slot counted here.
    const int total = laid_count + 1 + m.text_count + m.tolerance_count;
    Run *runs = pool_new_array<Run>(static_cast<std::size_t>(total));
    if (!runs) {
        pool_free(laid);
        return CATIA_BODY_MEMORY;
    }
    int n = 0;
    for (int i = 0; i < laid_count; ++i) runs[n++] = laid[i];
    pool_free(laid);
    // The value starts where the laid-out runs end, or at the origin when there are none.
    double x = laid_count ? width : 0.0;
    // Appends one text at x and moves x past it. The text is copied, so the callers can reuse one
    // buffer; whatever exceeds 255 characters is cut off.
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
        // There is one gap fewer than characters: 4 characters of width 2 with spacing 0.5 give
        // 9.5, and x then moves on by 10. An empty text gets a width of minus one spacing, which
        // leaves x where it was.
        r.width = chars * r.char_width + (chars - 1) * spacing;
        r.x = x;
        x += r.width + spacing;
    };
    char room[TEXT_ROOM];
    value_text(room, m.value, m.step);
    // The order depends on the layout: without laid-out runs the tolerances directly follow the
    // value, and with them the value-record texts come first.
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
    // The run texts may be changed in place here, which is harmless because the array is this
    // function's own copy and is freed next.
    const int err = fill_runs(text, runs, n, angle, ox, oy);
    pool_free(runs);
    return err;
}

// A witness line: the pieces of one end's extension line, then that end.
int witness_line(DraughtingCallout *d, const DimensionLine &l, int end, const EntityHeader *header) {
    const int pieces = l.extension_count[end];
    // Two points per piece plus the dimension line's end: 8 pieces make 17 points. The piece count
    // must not exceed EXTENSION_PIECES_MAX.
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
    // Until this succeeds the item has no owner and must be released here. Afterwards it hangs on
    // the callout, so a failure while building the polyline must not release it.
    if (!add_content(d, kind::annotation_curve_occurrence, item)) {
        release_styled_item(item);
        return CATIA_BODY_MEMORY;
    }
    return build_styled_polyline(item, 1, n, xs, ys, 0.0) ? 0 : CATIA_BODY_MEMORY;
}

// Adds one arrow standing at (x, y), with a leader through the three points in xs and ys. As with
// a witness line, the symbol is released here only if the callout did not take it.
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
    // A copy, because the ends may be swapped while the blocks stay const.
    DimensionLine l = b.line;
    // Unless this flag is 1 the two ends change places, and their extension pieces must go with
    // them so that each witness line still finishes at its own end.
    if (l.f[1] != 1) {
        std::swap(l.x1, l.x2);
        std::swap(l.y1, l.y2);
        std::swap(l.extension_count[0], l.extension_count[1]);
        // All slots are swapped, not just the used ones, because the two ends may have different
        // counts, such as 1 and 3.
        for (int i = 0; i < EXTENSION_PIECES_MAX; ++i)
            for (int j = 0; j < 4; ++j) std::swap(l.extension[0][i][j], l.extension[1][i][j]);
    }
    const int witnesses = (l.extension_count[0] > 0) + (l.extension_count[1] > 0);
    // Room for the text, two arrows and the witness lines. The count uses the same test as the
    // loop at the end, so the additions fit exactly.
    d->contents = geometry_array<SelectEntity *>(3 + witnesses);
    if (!d->contents) return CATIA_BODY_MEMORY;

    // The text reads along the dimension line, from left to right.
    const DecodingContext *c = decoding_context();
    double angle = direction_angle(l.x2 - l.x1, l.y2 - l.y1) + c->view_angle + c->ditto_angle;
    angle = text_angle(angle);
    if (std::fabs(angle - TWO_PI) < ANGLE_TOLERANCE) angle = 0.0;
    // Text that would read upside down is turned by half a turn: 3.0 becomes about 6.14. The
    // bounds are strict, so vertical text stays as it is; text_angle has already made
    // near-vertical angles exact, so rounding cannot flip them.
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
    // The text is attached before it is filled, so the callout already holds it if dimension_texts
    // fails.
    occurrence->item->kind = kind::composite_text;
    occurrence->item->member = text;
    copy_entity_header(&text->header, &d->header);
    if (int err = dimension_texts(text, b, angle, tx, ty)) return err;

    // From the middle of the line out to the text and back. For ends (0, 0) and (10, 0) with the
    // text at (5, 3) the points are (5, 0), (5, 3), (5, 0); without a header position all three
    // coincide.
    const double xs[3] = {mx, tx, mx}, ys[3] = {my, ty, my};
    if (int err = arrow(d, l.x1, l.y1, xs, ys, &d->header)) return err;
    if (int err = arrow(d, l.x2, l.y2, xs, ys, &d->header)) return err;
    for (int end = 0; end < 2; ++end)
        if (l.extension_count[end] > 0)
            if (int err = witness_line(d, l, end, &d->header)) return err;
    return 0;
}

// A linear dimension of either layout into `d`, whose header is filled.
int decode_linear(int element, DraughtingCallout *d, int first_layout) {
    // The layout block must stay last: the second layout reads just the first five codes and so
    // leaves it out.
    static const int first[] = {BLOCK_HEADER, BLOCK_VALUES, BLOCK_LINE, BLOCK_MEASURE, BLOCK_STRINGS, BLOCK_LAYOUT};
    // Zeroed first, because free_blocks below also runs when reading stopped partway.
    Blocks b = {};
    int err = read_blocks(element, first, first_layout ? 6 : 5, &b, 0);
    if (!err) err = build_linear_dimension(d, b);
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

}  // namespace annotation_parts

using namespace annotation_parts;

int decode_ordinate_set(int number, GeometricSetReplica *replica, int flag) {
    const int element = decoder_element(number, flag);
    fill_header(element, &replica->header);
    // A return of 1 means the set was left out because of its blank status, before any placement
    // was read.
    if (!keep_blanked(replica->header.blank_status)) return 1;
    PlacementData p = {};
    int err = read_placement(element, &p);
    if (err) return err;
    // A placement that is not a number: the caller drops the whole set for it.
    if (cur_nonfinite_reals() != 0) return 0;
    int list = 0, last = 0;
    if ((err = elem_link_next(element, 0, &list, &last))) return err;
    // The set is placed in the view's axes.
    p.t += decoding_context()->view_angle;
    if ((err = build_replica(replica, p))) return err;
    Group *group = replica->parent;

    // The dimensions: the listed element and the elements it links, those of the ordinate
    // dimension type.
    const int n = elem_link_count(list);
    // One slot more than the links, for the listed element itself.
    int *links = pool_new_array<int>(static_cast<std::size_t>(n) + 1);
    if (!links) return CATIA_BODY_MEMORY;
    links[0] = list;
    int count = 0;
    // If the links cannot be read, the listed element is still tried on its own.
    if (n > 0 && elem_links(list, links + 1, &count) != 0) count = 0;
    ++count;
    int dimensions = 0;
    for (int i = 0; i < count; ++i) {
        int type = 0, second = 0;
        elem_type(links[i], &type, &second);
        // Filters in place. The write index never passes the read index, so no unread link is
        // overwritten.
        if (type == element_type::ordinate_dimension) links[dimensions++] = links[i];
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
            // A reading or building error takes precedence over non-finite values as the recorded
            // reason.
            if (!e && cur_nonfinite_reals() != 0) e = DIMENSION_NON_FINITE;
            // Cleared again so that a bad number in this dimension is not counted against the set
            // as a whole.
            cur_reset_nonfinite_reals();
        } else {
            pool_free(ref);
            ref = nullptr;
        }
        // A failed dimension is released, counted and reported, then the loop goes on; it does not
        // change the function's result.
        if (e) {
            release_geometric_set_select(ref);
            count_untranslated();
            element_error(links[i], element_type::ordinate_dimension, element_reason_of(e));
            continue;
        }
        // Failed dimensions leave no holes: the count rises just for those kept, so it can end
        // below the array's size.
        group->elements[group->element_count++] = ref;
    }
    pool_free(links);
    // With no dimension kept, the group holds a null pointer instead of an array without entries,
    // and the set still returns 0.
    if (group->element_count == 0) {
        pool_free(group->elements);
        group->elements = nullptr;
    }
    return 0;
}
