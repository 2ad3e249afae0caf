// Annotations moved in place, as the views-suppressed mode moves a view's contents onto the
// sheet: points and placements are mapped, placement directions and hatch angles turned, and
// sizes (text boxes, arrowheads, hatch spacing) scaled. The writers divide sizes
// by the view scale (the text scale), so a text moved by a view's placement keeps the size
// the drawing gives it on the sheet.
#include <cmath>

#include "geometry/drawing.h"
#include "geometry/kinds.h"
#include "geometry/presentation.h"
#include "geometry/transform.h"

namespace {

// A scale within 1e-8 of zero counts as 1, so a scale of zero leaves sizes as they are instead of
// wiping them out. A negative scale passes through with its sign.
double scale_of(const CartesianTransformationOperator3d *t) {
    return std::fabs(t->scale) < 1e-8 ? 1.0 : t->scale;
}

// The turn of the placement's first axis in the plane.
double turn_of(const CartesianTransformationOperator3d *t) {
    // In radians over the full circle: an axis of (0, 1) gives a quarter turn, and a
    // transformation without axis1 gives no turn.
    return t->axis1 ? std::atan2(t->axis1->ratios[1], t->axis1->ratios[0]) : 0.0;
}

// Location and reference direction are the two fields moved, and the same two that the writers
// read back from a placement. Any other placement kind is left as it is.
void move_placement(const CartesianTransformationOperator3d *t, const MoveSettings &m, EntityRef *p) {
    if (!p || !p->member) return;
    if (p->kind == kind::axis2_placement_2d) {
        auto *a = static_cast<Axis2Placement2d *>(p->member);
        if (a->location) map_point(t, m, a->location);
        if (a->ref_direction) map_direction(t, a->ref_direction);
    } else if (p->kind == kind::axis2_placement_3d) {
        auto *a = static_cast<Axis2Placement3d *>(p->member);
        if (a->location) map_point(t, m, a->location);
        if (a->ref_direction) map_direction(t, a->ref_direction);
    }
}

// Declared ahead because move_styled and move_select call it while it calls back into the moves
// through the kind table. The depth passed round this loop is what ends it on a cyclic model.
void move_annotation_member(const CartesianTransformationOperator3d *t, const MoveSettings &m, int k, void *member, int depth);

// Texts go back through the annotation moves one level deeper. Every other item goes to
// transform_entity, which takes no depth.
void move_styled(const CartesianTransformationOperator3d *t, const MoveSettings &m, StyledItem *s, int depth) {
    if (!s || !s->item) return;
    if (s->item->kind == kind::composite_text || s->item->kind == kind::text_literal)
        move_annotation_member(t, m, s->item->kind, s->item->member, depth + 1);
    else
        transform_entity(t, m, s->item);
}

// Searches every style of every assignment, so the text style need not come first. The record
// found still belongs to the item; null means it has none.
TextStyle *style_of(StyledItem *s) {
    for (int i = 0; s && s->assignments && i < s->assignment_count; ++i) {
        PresentationStyleAssignment *a = s->assignments[i];
        for (int j = 0; a && a->styles && j < a->style_count; ++j)
            if (a->styles[j] && a->styles[j]->kind == kind::text_style && a->styles[j]->member)
                return static_cast<TextStyle *>(a->styles[j]->member);
    }
    return nullptr;
}

// A text's angle and direction are decoded in the sheet's frame already (the view's turn is
// added when it is read): only its place moves, and its box scales with the view.
void move_text(const CartesianTransformationOperator3d *t, const MoveSettings &m, StyledItem *s) {
    if (!s) return;
    const double k = scale_of(t);
    // The style record itself is changed: a box of 10 by 3 under a scale of 0.5 becomes 5 by 1.5,
    // and a writer dividing by a text scale of 0.5 gives 10 by 3 again. This happens even when the
    // item has no literal to place.
    if (TextStyle *style = style_of(s)) {
        style->box_width *= k;
        style->box_height *= k;
    }
    if (s->item && s->item->kind == kind::text_literal && s->item->member) {
        EntityRef *p = static_cast<TextLiteral *>(s->item->member)->placement;
        // Only the location is mapped here. move_placement would turn the reference direction as
        // well, and the view's turn would count twice.
        if (p && p->member && p->kind == kind::axis2_placement_2d) {
            if (CartesianPoint *l = static_cast<Axis2Placement2d *>(p->member)->location) map_point(t, m, l);
        } else if (p && p->member && p->kind == kind::axis2_placement_3d) {
            if (CartesianPoint *l = static_cast<Axis2Placement3d *>(p->member)->location) map_point(t, m, l);
        }
    }
}

void move_holder(const CartesianTransformationOperator3d *t, const MoveSettings &m, AnnotationHolder *h, int depth) {
    if (!h) return;
    // For these three kinds the member is read as a styled item and wins over the holder's own
    // item. With neither a usable member nor an item nothing moves.
    if (h->member && (h->kind == kind::annotation_curve_occurrence || h->kind == 811 || h->kind == 812))
        move_styled(t, m, static_cast<StyledItem *>(h->member), depth);
    else if (h->item)
        transform_entity(t, m, h->item);
}

// Each step through a selection adds one to the depth, so contents that lead back to themselves
// stop at the limit in move_annotation_member.
void move_select(const CartesianTransformationOperator3d *t, const MoveSettings &m, SelectEntity *s, int depth) {
    if (s && s->member) move_annotation_member(t, m, s->kind, s->member, depth + 1);
}

}  // namespace

void move_annotation_curve_occurrence(StyledItem *s, const CartesianTransformationOperator3d *t, const MoveSettings &m, int depth) {
    move_styled(t, m, s, depth);
}

void move_annotation_text_occurrence(StyledItem *s, const CartesianTransformationOperator3d *t, const MoveSettings &m, int depth) {
    // A composite text goes round through the kind table, which scales and places each of its
    // texts. A single text is moved directly.
    if (s->item && s->item->kind == kind::composite_text) move_styled(t, m, s, depth);
    else move_text(t, m, s);
}

// Entries that are not text occurrences are skipped. Each text goes straight to move_text, so the
// nesting ends here and the depth is not needed.
void move_composite_text(CompositeText *c, const CartesianTransformationOperator3d *t, const MoveSettings &m, int) {
    for (int i = 0; c->collected_text && i < c->count; ++i) {
        SelectEntity *s = c->collected_text[i];
        if (s && s->member && s->kind == kind::annotation_text_occurrence)
            move_text(t, m, static_cast<StyledItem *>(s->member));
    }
}

void move_terminator_symbol(TerminatorSymbol *leader, const CartesianTransformationOperator3d *t, const MoveSettings &m, int depth) {
    const double scale = scale_of(t);
    // The leader's line and its arrowhead are separate records: the holder moves the line, and the
    // symbol target below moves the head.
    move_holder(t, m, leader->annotated_curve, depth);
    if (leader->item && leader->item->kind == kind::defined_symbol && leader->item->member) {
        SymbolTarget *target = static_cast<DefinedSymbol *>(leader->item->member)->target;
        if (target) {
            // The placement holds the head's point, while x_scale and y_scale are the arrowhead's
            // width and height, which write_leader divides by the text scale.
            move_placement(t, m, target->placement);
            target->x_scale *= scale;
            target->y_scale *= scale;
        }
    }
}

void move_annotation_fill_area_occurrence(AnnotationFillAreaOccurrence *o, const CartesianTransformationOperator3d *t, const MoveSettings &m, int) {
    const double scale = scale_of(t);
    if (o->fill_style_target) map_point(t, m, o->fill_style_target);
    if (o->item && o->item->kind == kind::annotation_fill_area && o->item->member) {
        AnnotationFillArea *a = static_cast<AnnotationFillArea *>(o->item->member);
        // Boundaries are ordinary curves, so they take the general move. A null entry is passed on
        // as it is.
        for (int i = 0; a->boundaries && i < a->boundary_count; ++i) transform_entity(t, m, a->boundaries[i]);
    }
    for (int i = 0; o->assignments && i < o->assignment_count; ++i) {
        PresentationStyleAssignment *as = o->assignments[i];
        for (int j = 0; as && as->styles && j < as->style_count; ++j) {
            if (!as->styles[j] || as->styles[j]->kind != kind::fill_area_style || !as->styles[j]->member) continue;
            FillAreaStyle *style = static_cast<FillAreaStyle *>(as->styles[j]->member);
            for (int f = 0; style->fill_styles && f < style->fill_style_count; ++f) {
                SelectEntity *fs = style->fill_styles[f];
                // Only hatching styles hold points, a spacing and an angle to move; other fill
                // styles are passed over.
                if (!fs || fs->kind != kind::fill_area_style_hatching || !fs->member) continue;
                FillAreaStyleHatching *h = static_cast<FillAreaStyleHatching *>(fs->member);
                if (h->point_of_reference_hatch_line) map_point(t, m, h->point_of_reference_hatch_line);
                // Both fields may point to the same record, and mapping it twice would move it
                // twice: under a shift of 10 a point at 0 would land at 20.
                if (h->pattern_start && h->pattern_start != h->point_of_reference_hatch_line)
                    map_point(t, m, h->pattern_start);
                // The spacing is a length and not a position, so it is scaled without the origin:
                // 4 under a scale of 0.5 becomes 2.
                if (h->start_of_next_hatch_line && h->start_of_next_hatch_line->first)
                    h->start_of_next_hatch_line->first->magnitude *= scale;
                // The turn is added in radians and the sum is not brought back into one full
                // circle.
                h->hatch_line_angle += turn_of(t);
            }
        }
    }
}

void move_draughting_callout(DraughtingCallout *d, const CartesianTransformationOperator3d *t, const MoveSettings &m, int depth) {
    for (int i = 0; d->contents && i < d->contents_count; ++i) move_select(t, m, d->contents[i], depth);
    // The centre is a point of the callout itself, outside its contents. The diameter and radius
    // writers read it, so it has to follow the leaders.
    if (d->centre) map_point(t, m, d->centre);
}

void move_general_symbol(GeneralSymbol *g, const CartesianTransformationOperator3d *t, const MoveSettings &m, int depth) {
    // The note needs no test here because move_annotation_member returns on a null member. The
    // leaders go through the kind table, and the geometry takes the general move.
    move_annotation_member(t, m, kind::composite_text, g->note, depth + 1);
    for (int i = 0; g->leaders && i < g->leader_count; ++i) move_select(t, m, g->leaders[i], depth);
    for (int i = 0; g->geometry && i < g->geometry_count; ++i) transform_entity(t, m, g->geometry[i]);
}

namespace {

// A drawing replica keeps its own matrix and its member where it is, as do the kinds without
// an annotation move.
void move_annotation_member(const CartesianTransformationOperator3d *t, const MoveSettings &m, int k, void *member, int depth) {
    if (!member || depth > 64) return;  // nesting this deep is a damaged model
    if (MemberAnnotationMove move_kind = kind_annotation_move(k)) move_kind(member, t, m, depth);
}

}  // namespace

// Entry point for callers outside: nesting starts at 0, and without a transformation the record
// stays untouched.
void move_annotation(const CartesianTransformationOperator3d *t, const MoveSettings &m, int k, void *member) {
    if (t) move_annotation_member(t, m, k, member, 0);
}
