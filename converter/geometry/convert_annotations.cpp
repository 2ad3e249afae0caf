// Dimensions as labels and general symbols, hatch lines as sectioned areas: the records that
// the annotation writers write in place of the source when the settings ask for it.
#include "geometry/convert_annotations.h"

#include "geometry/records_family.h"
#include "geometry/vector.h"
#include "settings/settings.h"
#include "support/pool.h"

namespace {

// Where the translation puts the parts of a linear dimension.
enum LinearContent : int { LINEAR_LEADER_1 = 1, LINEAR_LEADER_2 = 2, LINEAR_WITNESS_1 = 3, LINEAR_WITNESS_2 = 4 };
enum RadiusContent : int { RADIUS_LEADER = 1 };

// Form of an annotation curve that is written as a witness line of a symbol or a group.
const int WITNESS_FORM = 11;

int setting_coul_txt_cot() {
    const Settings *s = settings_current();
    return s ? s->COUL_TXT_COT : 0;
}

// The polyline a leader is drawn along: the item of its annotated curve (the styled item of a
// holder that names one, else the holder's own item), when that item is a polyline.
Polyline *leader_polyline(const TerminatorSymbol *leader) {
    const AnnotationHolder *holder = leader->annotated_curve;
    if (!holder) return nullptr;
    const EntityRef *item = holder->item;
    if (holder->kind == kind::annotation_occurrence || holder->kind == kind::annotation_symbol_occurrence ||
        holder->kind == kind::annotation_curve_occurrence)
        item = holder->member ? static_cast<const StyledItem *>(holder->member)->item : nullptr;
    if (!item || item->kind != kind::polyline) return nullptr;
    return static_cast<Polyline *>(item->member);
}

// Where a leader's arrow stands: the location of its defined symbol's target placement.
CartesianPoint *leader_arrow_location(const TerminatorSymbol *leader) {
    const EntityRef *item = leader->item;
    if (!item || item->kind != kind::defined_symbol || !item->member) return nullptr;
    const SymbolTarget *target = static_cast<const DefinedSymbol *>(item->member)->target;
    if (!target || !target->placement || !target->placement->member) return nullptr;
    const EntityRef *placement = target->placement;
    if (placement->kind == kind::axis2_placement_2d)
        return static_cast<Axis2Placement2d *>(placement->member)->location;
    if (placement->kind == kind::axis2_placement_3d)
        return static_cast<Axis2Placement3d *>(placement->member)->location;
    return nullptr;
}

void copy_coordinates(CartesianPoint *target, const CartesianPoint *source) {
    target->dimension = source->dimension;
    for (int k = 0; k < 3; ++k) target->coordinates[k] = source->coordinates[k];
}

// The two arrows of a linear dimension on one point with a bare second leader line: the
// second leader says nothing the first does not, so only the first is kept (returns true).
// When the first leader also comes back through that point, it is redrawn from its former
// point 1 so that its arrow does not sit on the shared point.
bool merge_linear_leaders(TerminatorSymbol *first, const TerminatorSymbol *second) {
    const Polyline *second_line = leader_polyline(second);
    if (!second_line || second_line->point_count != 2) return false;
    if (!setting_coul_txt_cot()) return false;
    CartesianPoint *arrow = leader_arrow_location(first);
    const CartesianPoint *second_arrow = leader_arrow_location(second);
    if (!arrow || !second_arrow || !same_point(arrow, second_arrow)) return false;

    Polyline *line = leader_polyline(first);
    int n = line && line->points ? line->point_count : 0;
    if (n >= 3 && line->points[0] && line->points[1] && line->points[2] && line->points[n - 1] &&
        same_point(line->points[2], arrow)) {
        CartesianPoint *former_1 = line->points[1];
        line->points[1] = line->points[n - 1];
        line->points[n - 1] = former_1;
        copy_coordinates(line->points[0], former_1);
        copy_coordinates(arrow, former_1);
    }
    return true;
}

// A new general symbol with the dimension's header and text, room for `leaders` leaders and
// `geometry` geometry references (counts 0 until filled).
GeneralSymbol *new_symbol_for(const DraughtingCallout *dimension, int leaders, int geometry) {
    GeneralSymbol *symbol = new_general_symbol();
    if (!symbol) return nullptr;
    copy_entity_header(&symbol->header, &dimension->header);
    symbol->note = dimension_text(dimension);
    if (leaders > 0 && !(symbol->leaders = geometry_array<SelectEntity *>(leaders))) {
        free_converted_symbol(symbol);
        return nullptr;
    }
    if (geometry > 0 && !(symbol->geometry = geometry_array<EntityRef *>(geometry))) {
        free_converted_symbol(symbol);
        return nullptr;
    }
    return symbol;
}

CartesianPoint *copy_of_point(const CartesianPoint *source) {
    CartesianPoint *p = new_cartesian_point();
    if (p) {
        copy_entity_header(&p->header, &source->header);
        copy_coordinates(p, source);
    }
    return p;
}

// The hatching style of a sectioned area: a fill area style (832) holding one hatching (835).
// Every record is linked as soon as it exists, so that one release of the assignment takes
// back what was built.
PresentationStyleAssignment *new_hatch_style(int pattern, double spacing, const CartesianPoint *start) {
    PresentationStyleAssignment *assignment = new_style_assignment();
    if (!assignment) return nullptr;
    bool ok = (assignment->styles = geometry_array<SelectEntity *>(1)) != nullptr;
    if (ok) {
        assignment->style_count = 1;
        ok = (assignment->styles[0] = new_select_entity()) != nullptr;
    }
    FillAreaStyle *style = ok ? new_fill_area_style() : nullptr;
    if (style) {
        assignment->styles[0]->kind = kind::fill_area_style;
        assignment->styles[0]->member = style;
        ok = (style->fill_styles = geometry_array<SelectEntity *>(1)) != nullptr;
    } else {
        ok = false;
    }
    if (ok) {
        style->fill_style_count = 1;
        ok = (style->fill_styles[0] = new_select_entity()) != nullptr;
    }
    FillAreaStyleHatching *hatching = ok ? new_hatching() : nullptr;
    if (hatching) {
        style->fill_styles[0]->kind = kind::fill_area_style_hatching;
        style->fill_styles[0]->member = hatching;
        ok = (hatching->hatch_line_appearance = new_curve_style()) != nullptr &&
             (hatching->hatch_line_appearance->name = new_decimal_name(pattern)) != nullptr &&
             (hatching->start_of_next_hatch_line = new_repeat_factor()) != nullptr &&
             (hatching->start_of_next_hatch_line->first = new_vector()) != nullptr &&
             (hatching->pattern_start = copy_of_point(start)) != nullptr;
        if (ok) hatching->start_of_next_hatch_line->first->magnitude = spacing;
    } else {
        ok = false;
    }
    if (!ok) return release_style_assignment(assignment);
    return assignment;
}

// The closed outline of k hatch lines: their starts in order, their ends backwards, and the
// first start again, each a new point.
Polyline *new_hatch_outline(CartesianPoint *const *ends, int k) {
    Polyline *outline = new_polyline();
    if (!outline) return nullptr;
    const int count = 2 * k + 1;
    if (!(outline->points = geometry_array<CartesianPoint *>(count))) return release_polyline(outline);
    outline->point_count = count;
    for (int i = 0; i < count; ++i) {
        int source = i < k ? 2 * i : i < 2 * k ? 2 * (2 * k - i) - 1 : 0;
        if (!(outline->points[i] = copy_of_point(ends[source]))) return release_polyline(outline);
    }
    return outline;
}

}  // namespace

SelectEntity *callout_content_select(const DraughtingCallout *callout, int index, int expected_kind) {
    if (!callout || !callout->contents || index < 0 || index >= callout->contents_count) return nullptr;
    SelectEntity *content = callout->contents[index];
    if (!content || content->kind != expected_kind || !content->member) return nullptr;
    return content;
}

void *callout_content(const DraughtingCallout *callout, int index, int expected_kind) {
    SelectEntity *content = callout_content_select(callout, index, expected_kind);
    return content ? content->member : nullptr;
}

CompositeText *dimension_text(const DraughtingCallout *dimension) {
    const StyledItem *occurrence =
        static_cast<const StyledItem *>(callout_content(dimension, 0, kind::annotation_text_occurrence));
    if (!occurrence || !occurrence->item || occurrence->item->kind != kind::composite_text) return nullptr;
    return static_cast<CompositeText *>(occurrence->item->member);
}

DraughtingCallout *dimension_to_label(const DraughtingCallout *diameter) {
    if (!diameter) return nullptr;
    DraughtingCallout *label = new_draughting_callout();
    if (!label) return nullptr;
    copy_entity_header(&label->header, &diameter->header);
    label->contents_count = diameter->contents_count;
    label->contents = diameter->contents;
    return label;
}

GeneralSymbol *radius_to_symbol(const DraughtingCallout *radius) {
    if (!radius) return nullptr;
    SelectEntity *leader = callout_content_select(radius, RADIUS_LEADER, kind::terminator_symbol);
    GeneralSymbol *symbol = new_symbol_for(radius, leader ? 1 : 0, 0);
    if (symbol && leader) {
        symbol->leaders[0] = leader;
        symbol->leader_count = 1;
    }
    return symbol;
}

GeneralSymbol *linear_dimension_to_symbol(DraughtingCallout *linear) {
    if (!linear) return nullptr;
    SelectEntity *leaders[2] = {callout_content_select(linear, LINEAR_LEADER_1, kind::terminator_symbol),
                                callout_content_select(linear, LINEAR_LEADER_2, kind::terminator_symbol)};
    StyledItem *witnesses[2] = {
        static_cast<StyledItem *>(callout_content(linear, LINEAR_WITNESS_1, kind::annotation_curve_occurrence)),
        static_cast<StyledItem *>(callout_content(linear, LINEAR_WITNESS_2, kind::annotation_curve_occurrence))};
    int witness_count = (witnesses[0] ? 1 : 0) + (witnesses[1] ? 1 : 0);

    GeneralSymbol *symbol = new_symbol_for(linear, 2, witness_count);
    if (!symbol) return nullptr;
    for (StyledItem *witness : witnesses) {
        if (!witness) continue;
        EntityRef *ref = new_entity_ref();
        if (!ref) {
            free_converted_symbol(symbol);
            return nullptr;
        }
        ref->kind = kind::annotation_curve_occurrence;
        ref->member = witness;
        symbol->geometry[symbol->geometry_count++] = ref;
    }
    for (StyledItem *witness : witnesses)
        if (witness) witness->header.form = WITNESS_FORM;

    bool merged = leaders[0] && leaders[1] &&
                  merge_linear_leaders(static_cast<TerminatorSymbol *>(leaders[0]->member),
                                       static_cast<const TerminatorSymbol *>(leaders[1]->member));
    for (int i = 0; i < (merged ? 1 : 2); ++i)
        if (leaders[i]) symbol->leaders[symbol->leader_count++] = leaders[i];
    return symbol;
}

AnnotationFillAreaOccurrence *hatch_lines_to_fill_area(const StyledItem *hatch_lines) {
    if (!hatch_lines || !hatch_lines->item || hatch_lines->item->kind != kind::polyline) return nullptr;
    const Polyline *lines = static_cast<const Polyline *>(hatch_lines->item->member);
    if (!lines || !lines->points) return nullptr;
    const int k = lines->point_count / 2;
    if (k < 1) return nullptr;
    for (int i = 0; i < 2 * k; ++i)
        if (!lines->points[i]) return nullptr;  // a line without its ends cannot bound an area

    // A single line has no neighbour to measure the spacing against.
    double spacing = k > 1 ? point_distance(lines->points[0], lines->points[2]) : 0.0;

    AnnotationFillAreaOccurrence *area = new_annotation_fill_area_occurrence();
    if (!area) return nullptr;
    copy_entity_header(&area->header, &hatch_lines->header);
    area->header.form = 0;
    bool ok = (area->assignments = geometry_array<PresentationStyleAssignment *>(1)) != nullptr;
    if (ok) {
        area->assignment_count = 1;
        ok = (area->assignments[0] = new_hatch_style(hatch_lines->header.form - 30, spacing, lines->points[0])) !=
             nullptr;
    }
    AnnotationFillArea *fill = nullptr;
    if (ok && (area->item = new_entity_ref()) != nullptr && (fill = new_annotation_fill_area()) != nullptr) {
        area->item->kind = kind::annotation_fill_area;
        area->item->member = fill;
        ok = (fill->boundaries = geometry_array<EntityRef *>(1)) != nullptr;
    } else {
        ok = false;
    }
    if (ok) {
        fill->boundary_count = 1;
        ok = (fill->boundaries[0] = new_entity_ref()) != nullptr;
    }
    if (ok) {
        Polyline *outline = new_hatch_outline(lines->points, k);
        fill->boundaries[0]->kind = kind::polyline;
        fill->boundaries[0]->member = outline;
        ok = outline != nullptr;
    }
    if (!ok) return release_annotation_fill_area_occurrence(area);
    return area;
}

void free_converted_label(DraughtingCallout *label) { pool_free(label); }

void free_converted_symbol(GeneralSymbol *symbol) {
    if (!symbol) return;
    if (symbol->geometry)
        for (int i = 0; i < symbol->geometry_count; ++i) pool_free(symbol->geometry[i]);
    pool_free(symbol->geometry);
    pool_free(symbol->leaders);
    pool_free(symbol);
}
