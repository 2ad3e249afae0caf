// Constructors and releases of the presentation and annotation records, and the family
// releases of the style, callout, text and drawing replica selects.
#include "geometry/presentation.h"

#include "geometry/records_family.h"

// ---- constructors ----

PresentationStyleAssignment *new_style_assignment() { return new_record<PresentationStyleAssignment>(); }
StyledItem *new_styled_item() { return new_record<StyledItem>(); }
NamedHolder *new_named_holder() { return new_record<NamedHolder>(); }
// The same record as new_named_holder makes, as is that of new_colour_member, so
// release_named_holder serves all three.
NamedHolder *new_font_record() { return new_record<NamedHolder>(); }
NamedHolder *new_colour_member() { return new_record<NamedHolder>(); }
PreDefinedItem *new_pre_defined_item() { return new_record<PreDefinedItem>(); }
ColourRgb *new_colour_rgb() { return new_record<ColourRgb>(); }
Colour *new_colour() { return new_record<Colour>(); }

CurveStyle *new_curve_style() {
    CurveStyle *s = new_record<CurveStyle>();
    // A failed allocation is passed on as null, so the default is set only on a record that
    // exists.
    if (s) s->curve_width = 1.0;
    return s;
}

CurveFontPattern *new_curve_font_pattern() { return new_record<CurveFontPattern>(); }
CurveStyleFont *new_curve_style_font() { return new_record<CurveStyleFont>(); }
SymbolStyle *new_symbol_style() { return new_record<SymbolStyle>(); }
SymbolColour *new_symbol_colour() { return new_record<SymbolColour>(); }
TextStyle *new_text_style() { return new_record<TextStyle>(); }
TextStyleWithMirror *new_text_style_with_mirror() { return new_record<TextStyleWithMirror>(); }
TextStyleChoice *new_text_style_choice() { return new_record<TextStyleChoice>(); }
TextStyleForDefinedFont *new_text_style_for_defined_font() { return new_record<TextStyleForDefinedFont>(); }
FillAreaStyle *new_fill_area_style() { return new_record<FillAreaStyle>(); }
RepeatFactor *new_repeat_factor() { return new_record<RepeatFactor>(); }

FillAreaStyleHatching *new_hatching() {
    FillAreaStyleHatching *h = new_record<FillAreaStyleHatching>();
    // The angle is in radians, so an untouched hatching runs at 45 degrees.
    if (h) h->hatch_line_angle = 0.78539816339744830962;  // pi/4
    return h;
}

FillAreaStyleTiles *new_fill_area_style_tiles() { return new_record<FillAreaStyleTiles>(); }
FillAreaStyleColour *new_fill_area_style_colour() { return new_record<FillAreaStyleColour>(); }
TextLiteral *new_text_literal() { return new_record<TextLiteral>(); }
CompositeText *new_composite_text() { return new_record<CompositeText>(); }
AnnotationHolder *new_curve_holder() { return new_record<AnnotationHolder>(); }
TerminatorSymbol *new_terminator_symbol() { return new_record<TerminatorSymbol>(); }
DimensionCurveTerminator *new_dimension_curve_terminator() { return new_record<DimensionCurveTerminator>(); }
TerminatorHolder *new_terminator_holder() { return new_record<TerminatorHolder>(); }

// Sets both scales to 1 so that a target whose caller gives only a placement leaves the symbol's
// size unchanged.
SymbolTarget *new_symbol_target() {
    SymbolTarget *t = new_record<SymbolTarget>();
    if (t) {
        t->x_scale = 1.0;
        t->y_scale = 1.0;
    }
    return t;
}

DefinedSymbol *new_defined_symbol() { return new_record<DefinedSymbol>(); }
DraughtingCallout *new_draughting_callout() { return new_record<DraughtingCallout>(); }
CalloutReference *new_callout_reference() { return new_record<CalloutReference>(); }
ElementReference *new_element_reference() { return new_record<ElementReference>(); }
AnnotationFillArea *new_annotation_fill_area() { return new_record<AnnotationFillArea>(); }
AnnotationFillAreaOccurrence *new_annotation_fill_area_occurrence() { return new_record<AnnotationFillAreaOccurrence>(); }
GeneralSymbol *new_general_symbol() { return new_record<GeneralSymbol>(); }
DrawingReplica *new_drawing_replica() { return new_record<DrawingReplica>(); }
StringPair *new_string_pair() { return new_record<StringPair>(); }

// ---- record releases ----

PresentationStyleAssignment *release_style_assignment(PresentationStyleAssignment *a) {
    if (!a) return nullptr;
    // The pattern of the releases here: a record with another owner is left whole and its pointer
    // returned; otherwise its parts go first, then the record, and the result is null. Callers
    // store the result back in their field, so the field never keeps a pointer to a freed record.
    if (still_owned(a)) return a;
    release_array(a->styles, a->style_count, release_presentation_style_select);
    pool_free(a);
    return nullptr;
}

namespace {
// Shared by the records that carry their own style assignments: styled items, annotation holders,
// terminators and fill area occurrences. The count comes by value, so the owner's count is not
// changed here.
void release_assignments(PresentationStyleAssignment **&assignments, int count) {
    release_array(assignments, count, release_style_assignment);
}

// A NamedHolder: the member its tag names, then its own name.
NamedHolder *release_named_holder(NamedHolder *h) {
    if (!h) return nullptr;
    if (still_owned(h)) return h;
    // The tag is what gives the untyped member its type, so it must still match the member when
    // the holder is released. This runs before pool_free because both fields lie in the record.
    release_family_member(FAMILY_HOLDER_TAG, h->tag, &h->member);
    free_block(h->name);
    pool_free(h);
    return nullptr;
}

// For a record whose name is the only thing it owns. T needs a name field and must be a type that
// still_owned accepts; a record with further owned pointers needs a release of its own.
template <class T>
T *release_named_only(T *r) {
    if (!r) return nullptr;
    if (still_owned(r)) return r;
    free_block(r->name);
    pool_free(r);
    return nullptr;
}
}  // namespace

// Exposed to the kind table.
NamedHolder *release_holder_record(NamedHolder *h) { return release_named_holder(h); }

StyledItem *release_styled_item(StyledItem *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    // The assignments are released through the array and count in the record, and the item through
    // its reference, so both steps have to come before the record is freed.
    release_assignments(s->assignments, s->assignment_count);
    s->item = release_representation_item(s->item);
    pool_free(s);
    return nullptr;
}

PreDefinedItem *release_pre_defined_item(PreDefinedItem *p) { return release_named_only(p); }
// The three components are doubles held in the record itself, so there are no parts to release
// before it.
ColourRgb *release_colour_rgb(ColourRgb *c) { return static_cast<ColourRgb *>(release_plain(c)); }

Colour *release_colour(Colour *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    // The member is an untyped pointer and the kind alone tells its type. Code that changes the
    // kind of a colour has to change the member with it, or the cast here reads the wrong record.
    switch (c->kind) {
    case kind::pre_defined_colour:
        c->member = release_pre_defined_item(static_cast<PreDefinedItem *>(c->member));
        break;
    // Both kinds hold a NamedHolder, whose own tag then picks the next release. A colour of kind
    // 823 with holder tag 822 thus goes down two levels, to the holder and then to its colour_rgb.
    case kind::draughting_pre_defined_colour:
    case kind::colour_specification:
        c->member = release_named_holder(static_cast<NamedHolder *>(c->member));
        break;
    case kind::colour_rgb:
        c->member = release_colour_rgb(static_cast<ColourRgb *>(c->member));
        break;
    default:  // kind 0: the number is the name; a colour record has no family message
        break;
    }
    // Runs for each kind, not just for kind 0, where the name is the colour number.
    free_block(c->name);
    pool_free(c);
    return nullptr;
}

CurveStyle *release_curve_style(CurveStyle *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    free_block(s->name);
    // Goes through the holder because a font may be more than its number: with tag 830 the holder
    // also has a curve style font select as its member, which is released with it.
    s->curve_font = release_named_holder(s->curve_font);
    s->curve_colour = release_colour(s->curve_colour);
    pool_free(s);
    return nullptr;
}

CurveStyleFont *release_curve_style_font(CurveStyleFont *f) {
    if (!f) return nullptr;
    if (still_owned(f)) return f;
    free_block(f->name);
    // The patterns hold only two lengths, so release_plain is enough. The lambda casts its result
    // back to the pattern type, and the unary plus turns the lambda into a plain function pointer,
    // like the named releases passed elsewhere.
    release_array(f->patterns, f->pattern_count,
                  +[](CurveFontPattern *p) { return static_cast<CurveFontPattern *>(release_plain(p)); });
    pool_free(f);
    return nullptr;
}

SymbolStyle *release_symbol_style(SymbolStyle *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    free_block(s->name);
    // The symbol style is reached through a select, so the select's kind decides which record is
    // released behind it.
    s->style_of_symbol = release_symbol_style_select(s->style_of_symbol);
    pool_free(s);
    return nullptr;
}

SymbolColour *release_symbol_colour(SymbolColour *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    // The colour may have other owners; release_colour then leaves it whole and only this record
    // goes.
    s->colour_of_symbol = release_colour(s->colour_of_symbol);
    pool_free(s);
    return nullptr;
}

TextStyle *release_text_style(TextStyle *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    free_block(s->name);
    // The only owned part besides the name; the box sizes and angles are plain numbers.
    s->character_appearance = release_character_style_select(s->character_appearance);
    pool_free(s);
    return nullptr;
}

// Repeats the steps of release_text_style and adds the placement. The two cannot share a body by
// casting, since the fields after character_appearance differ.
TextStyleWithMirror *release_text_style_with_mirror(TextStyleWithMirror *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    free_block(s->name);
    s->character_appearance = release_character_style_select(s->character_appearance);
    s->mirror_placement = release_axis2_placement(s->mirror_placement);
    pool_free(s);
    return nullptr;
}

TextStyleChoice *release_text_style_choice(TextStyleChoice *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    // The tag decides where the style lies. With 867 or 868 it is a separate record behind the
    // style pointer, released by its own type; with another tag, such as 0, this record's own name
    // and character appearance are the style and the pointer is not read.
    if (s->tag == kind::text_style_with_mirror) {
        s->style = release_text_style_with_mirror(static_cast<TextStyleWithMirror *>(s->style));
    } else if (s->tag == kind::text_style) {
        s->style = release_text_style(static_cast<TextStyle *>(s->style));
    } else {
        free_block(s->name);
        s->character_appearance = release_character_style_select(s->character_appearance);
    }
    pool_free(s);
    return nullptr;
}

TextStyleForDefinedFont *release_text_style_for_defined_font(TextStyleForDefinedFont *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    s->text_colour = release_colour(s->text_colour);
    pool_free(s);
    return nullptr;
}

FillAreaStyle *release_fill_area_style(FillAreaStyle *s) {
    if (!s) return nullptr;
    if (still_owned(s)) return s;
    free_block(s->name);
    // Each fill style is a select of its own kind, so hatchings, tiles and colours can stand side
    // by side in one array.
    release_array(s->fill_styles, s->fill_style_count, release_fill_style_select);
    pool_free(s);
    return nullptr;
}

// Used for hatchings and tiles alike. The second vector serves tiles only, but both fields are
// handed to release_vector without a test of which use this is.
RepeatFactor *release_repeat_factor(RepeatFactor *r) {
    if (!r) return nullptr;
    if (still_owned(r)) return r;
    r->first = release_vector(r->first);
    r->second = release_vector(r->second);
    pool_free(r);
    return nullptr;
}

// Releases the curve style, the repeat factor and the two points, each through its own ownership
// test, so a point or style with another owner outlives the hatching. The angle needs no step.
FillAreaStyleHatching *release_hatching(FillAreaStyleHatching *h) {
    if (!h) return nullptr;
    if (still_owned(h)) return h;
    h->hatch_line_appearance = release_curve_style(h->hatch_line_appearance);
    h->start_of_next_hatch_line = release_repeat_factor(h->start_of_next_hatch_line);
    h->point_of_reference_hatch_line = release_cartesian_point(h->point_of_reference_hatch_line);
    h->pattern_start = release_cartesian_point(h->pattern_start);
    pool_free(h);
    return nullptr;
}

FillAreaStyleTiles *release_fill_area_style_tiles(FillAreaStyleTiles *t) {
    if (!t) return nullptr;
    if (still_owned(t)) return t;
    t->tiling_pattern = release_repeat_factor(t->tiling_pattern);
    // A tile is a NamedHolder with tag 836, so its annotation symbol holder is released through
    // the holder's tag.
    release_array(t->tiles, t->tile_count, release_named_holder);
    pool_free(t);
    return nullptr;
}

FillAreaStyleColour *release_fill_area_style_colour(FillAreaStyleColour *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    free_block(c->name);
    c->fill_colour = release_colour(c->fill_colour);
    pool_free(c);
    return nullptr;
}

TextLiteral *release_text_literal(TextLiteral *t) {
    if (!t) return nullptr;
    if (still_owned(t)) return t;
    free_block(t->literal);
    t->placement = release_axis2_placement(t->placement);
    free_block(t->alignment);
    // The font select (862) holds a NamedHolder; it is no family of its own.
    if (t->font) {
        // The ownership test is written out here because no family release covers this select. It
        // must come before the font's member is touched, or another owner would be left with a
        // select whose member is gone.
        if (still_owned(t->font)) {
            t->font = nullptr;  // another owner keeps it
        } else {
            // The cast holds only for kind 862, so the kind is checked before the member is taken
            // as a NamedHolder.
            if (t->font->kind == kind::text_font)
                t->font->member = release_named_holder(static_cast<NamedHolder *>(t->font->member));
            // Freed after its member, whose pointer lies in the select.
            pool_free(t->font);
            t->font = nullptr;
        }
    }
    pool_free(t);
    return nullptr;
}

CompositeText *release_composite_text(CompositeText *t) {
    if (!t) return nullptr;
    if (still_owned(t)) return t;
    release_array(t->collected_text, t->count, release_text_or_character);
    pool_free(t);
    return nullptr;
}

namespace {
// The common body of the curve and symbol holders, which share one layout and differ only in the
// family that their kind is looked up in. A holder has either a member or its own assignments and
// item; the steps for both run without asking which form it is.
AnnotationHolder *release_annotation_holder(AnnotationHolder *h, unsigned member_family) {
    if (!h) return nullptr;
    if (still_owned(h)) return h;
    release_family_member(member_family, h->kind, &h->member);
    release_assignments(h->assignments, h->assignment_count);
    h->item = release_representation_item(h->item);
    pool_free(h);
    return nullptr;
}
}  // namespace

// Also releases the annotated curve of the three terminator records.
AnnotationHolder *release_curve_holder(AnnotationHolder *h) {
    return release_annotation_holder(h, FAMILY_CURVE_HOLDER);
}

// A symbol holder must come here and not to release_curve_holder: its kinds, such as 816 or 845,
// belong to the symbol family.
AnnotationHolder *release_symbol_holder(AnnotationHolder *h) {
    return release_annotation_holder(h, FAMILY_SYMBOL_HOLDER);
}

TerminatorSymbol *release_terminator_symbol(TerminatorSymbol *t) {
    if (!t) return nullptr;
    if (still_owned(t)) return t;
    // The annotated curve is a whole holder with its own assignments and item, separate from those
    // of the terminator released next.
    t->annotated_curve = release_curve_holder(t->annotated_curve);
    release_assignments(t->assignments, t->assignment_count);
    t->item = release_representation_item(t->item);
    pool_free(t);
    return nullptr;
}

// The same steps as for a terminator symbol, kept apart because the role field comes before the
// pointers here and the two layouts do not match.
DimensionCurveTerminator *release_dimension_curve_terminator(DimensionCurveTerminator *t) {
    if (!t) return nullptr;
    if (still_owned(t)) return t;
    t->annotated_curve = release_curve_holder(t->annotated_curve);
    release_assignments(t->assignments, t->assignment_count);
    t->item = release_representation_item(t->item);
    pool_free(t);
    return nullptr;
}

TerminatorHolder *release_terminator_holder(TerminatorHolder *t) {
    if (!t) return nullptr;
    if (still_owned(t)) return t;
    // With kind 816 or 817 the terminator is the member; otherwise the fields below describe it.
    // Both parts are worked through in either case, and an unset annotated curve passes straight
    // through release_curve_holder as null.
    release_family_member(FAMILY_TERMINATOR, t->kind, &t->member);
    t->annotated_curve = release_curve_holder(t->annotated_curve);
    release_assignments(t->assignments, t->assignment_count);
    t->item = release_representation_item(t->item);
    pool_free(t);
    return nullptr;
}

SymbolTarget *release_symbol_target(SymbolTarget *t) {
    if (!t) return nullptr;
    if (still_owned(t)) return t;
    t->placement = release_axis2_placement(t->placement);
    pool_free(t);
    return nullptr;
}

DefinedSymbol *release_defined_symbol(DefinedSymbol *d) {
    if (!d) return nullptr;
    if (still_owned(d)) return d;
    d->definition = release_defined_symbol_select(d->definition);
    // Takes the symbol's placement with it, as the target owns that reference.
    d->target = release_symbol_target(d->target);
    pool_free(d);
    return nullptr;
}

DraughtingCallout *release_draughting_callout(DraughtingCallout *c) {
    if (!c) return nullptr;
    if (still_owned(c)) return c;
    release_array(c->contents, c->contents_count, release_draughting_callout_element);
    // One release serves callouts 852 to 857, so the centre is handled here without a look at the
    // kind, though only the diameter and radius dimensions carry one.
    c->centre = release_cartesian_point(c->centre);
    pool_free(c);
    return nullptr;
}

CalloutReference *release_callout_reference(CalloutReference *r) {
    if (!r) return nullptr;
    if (still_owned(r)) return r;
    // Releasing a reference frees the callout and its contents only when nothing else owns the
    // callout; otherwise just the reference goes.
    r->callout = release_draughting_callout(r->callout);
    pool_free(r);
    return nullptr;
}

ElementReference *release_element_reference(ElementReference *r) {
    if (!r) return nullptr;
    if (still_owned(r)) return r;
    // An element reference points to its element as a general symbol does to its geometry, so both
    // use the same select release.
    r->element = release_geometric_set_select(r->element);
    pool_free(r);
    return nullptr;
}

AnnotationFillArea *release_annotation_fill_area(AnnotationFillArea *a) {
    if (!a) return nullptr;
    if (still_owned(a)) return a;
    // The boundaries are curve entity references, and each one is released by the kind of curve it
    // holds.
    release_array(a->boundaries, a->boundary_count, release_curve_entity);
    pool_free(a);
    return nullptr;
}

AnnotationFillAreaOccurrence *release_annotation_fill_area_occurrence(AnnotationFillAreaOccurrence *o) {
    if (!o) return nullptr;
    if (still_owned(o)) return o;
    // Only this point sets the record apart from a styled item; the assignments and item follow in
    // the same way.
    o->fill_style_target = release_cartesian_point(o->fill_style_target);
    release_assignments(o->assignments, o->assignment_count);
    o->item = release_representation_item(o->item);
    pool_free(o);
    return nullptr;
}

GeneralSymbol *release_general_symbol(GeneralSymbol *g) {
    if (!g) return nullptr;
    if (still_owned(g)) return g;
    g->note = release_composite_text(g->note);
    release_array(g->geometry, g->geometry_count, release_geometric_set_select);
    // release_array is given a release of one argument, while release_select_of_family also needs
    // the family, so the lambda supplies it. Leaders are therefore released as terminators,
    // whichever terminator kind each select holds.
    release_array(g->leaders, g->leader_count,
                  +[](SelectEntity *s) { return release_select_of_family(s, FAMILY_TERMINATOR); });
    pool_free(g);
    return nullptr;
}

StringPair *release_string_pair(StringPair *p) {
    if (!p) return nullptr;
    if (still_owned(p)) return p;
    // The pair owns both strings, so a caller must not keep either pointer after the release.
    free_block(p->first);
    free_block(p->second);
    pool_free(p);
    return nullptr;
}

// ---- family releases ----

SelectEntity *release_presentation_style_select(SelectEntity *s) {
    // This wrapper and those below fix the family and leave one argument, the form in which
    // release_array takes a release. The family limits which kinds a select may hold, so a select
    // has to go to the wrapper that matches the field it came from.
    return release_select_of_family(s, FAMILY_PRESENTATION_STYLE);
}
SelectEntity *release_curve_style_font_select(SelectEntity *s) {
    return release_select_of_family(s, FAMILY_CURVE_STYLE_FONT);
}
SelectEntity *release_symbol_style_select(SelectEntity *s) {
    return release_select_of_family(s, FAMILY_SYMBOL_STYLE);
}
// Serves the plain text style, the one with mirror, and the choice record when that is itself the
// style.
SelectEntity *release_character_style_select(SelectEntity *s) {
    return release_select_of_family(s, FAMILY_CHARACTER_STYLE);
}
SelectEntity *release_fill_style_select(SelectEntity *s) { return release_select_of_family(s, FAMILY_FILL_STYLE); }
SelectEntity *release_defined_symbol_select(SelectEntity *s) {
    return release_select_of_family(s, FAMILY_DEFINED_SYMBOL);
}
SelectEntity *release_draughting_callout_element(SelectEntity *s) {
    return release_select_of_family(s, FAMILY_CALLOUT_ELEMENT);
}
SelectEntity *release_text_or_character(SelectEntity *s) {
    return release_select_of_family(s, FAMILY_TEXT_OR_CHARACTER);
}

DrawingReplica *release_drawing_replica(DrawingReplica *r) {
    if (!r) return nullptr;
    if (still_owned(r)) return r;
    r->transformation = release_transformation_3d(r->transformation);
    // The kind gives the member its type and is read from the replica, so this must precede
    // pool_free. The member may be a whole callout, text or symbol, which then releases its own
    // parts in turn.
    release_family_member(FAMILY_DRAWING_REPLICA, r->kind, &r->member);
    pool_free(r);
    return nullptr;
}
