// Angular, radius and diameter dimensions: the value note, the centre and the arrows (on an
// arc about the centre for an angular dimension).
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

}  // namespace annotation_parts
