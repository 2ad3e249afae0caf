// The building routines with which the translation assembles a styled text, a leader with
// its end symbol and a styled polyline, and the decimal name strings of colours and fonts.
//
// Each routine links every record into its parent as soon as it exists, so that on pool
// exhaustion one release of the top record takes back everything built so far.
#include "geometry/presentation.h"

#include "geometry/records_family.h"

#include "support/format.h"
#include "support/pool.h"

// Returns a pool string owned by the caller, or null on exhaustion. A minus sign takes one of the
// kept characters, so -12345 becomes "-123", and 12345 and 12346 both become "1234".
char *new_decimal_name(int number) {
    char digits[16];
    // A 32-bit int needs at most twelve bytes here: sign, ten digits and terminator. The cut to
    // name size happens in the copy below.
    st_sprintf(digits, "%d", number);
    char *name = static_cast<char *>(geometry_alloc(DECIMAL_NAME_SIZE));
    if (!name) return nullptr;
    // A number of five characters or more keeps its first four.
    int i = 0;
    // Stopping one short of the size leaves room for the terminator written after the loop.
    for (; i < DECIMAL_NAME_SIZE - 1 && digits[i]; ++i) name[i] = digits[i];
    name[i] = '\0';
    return name;
}

namespace {

// An axis2 placement ref of kind 12 at `location` with the given ref direction.
EntityRef *new_placement_2d_ref(CartesianPoint *location, double rx, double ry) {
    // Takes ownership of `location` from the call on, whatever the outcome. Callers can therefore
    // pass a freshly built point without testing it.
    EntityRef *ref = new_entity_ref();
    if (!ref) {
        release_cartesian_point(location);
        return nullptr;
    }
    ref->kind = kind::axis2_placement_2d;
    Axis2Placement2d *p = new_axis2_placement_2d();
    ref->member = p;
    if (!p) {
        // The point hangs under no record yet, so releasing `ref` alone would not reach it.
        release_cartesian_point(location);
        return release_axis2_placement(ref);
    }
    p->location = location;
    p->ref_direction = new_direction_xyz(rx, ry, 0.0);
    // A null `location` is detected here, after linking, and turns into a null result like the
    // other failures.
    if (!location || !p->ref_direction) return release_axis2_placement(ref);
    return ref;
}

// A select of `kind_code` whose member is `member` (already built, or null on exhaustion).
template <class T>
SelectEntity *new_select_of(int kind_code, T *member, T *(*release_member)(T *)) {
    // Letting null through allows a constructor call to be nested as the argument. It also means
    // that a non-null result proves the member is non-null, which the builders below rely on
    // before they fill the member in.
    if (!member) return nullptr;
    SelectEntity *s = new_select_entity();
    if (!s) {
        // No select holds the member yet, so it goes back through the release routine for its own
        // type, which is why the caller passes one in.
        release_member(member);
        return nullptr;
    }
    s->kind = kind_code;
    s->member = member;
    return s;
}

// A colour of kind 809 whose member holds `number` in decimal.
Colour *new_numbered_pre_defined_colour(int number) {
    Colour *c = new_colour();
    if (!c) return nullptr;
    c->kind = kind::draughting_pre_defined_colour;
    NamedHolder *m = new_colour_member();
    c->member = m;
    // The member is linked before it is tested, so releasing the colour covers a failure of the
    // member as well as of its name.
    if (!m || !(m->name = new_decimal_name(number))) return release_colour(c);
    return c;
}

// One style assignment holding `count` empty style slots.
PresentationStyleAssignment *new_assignment_with(int count) {
    PresentationStyleAssignment *a = new_style_assignment();
    if (!a) return nullptr;
    a->styles = geometry_array<SelectEntity *>(count);
    if (!a->styles) return release_style_assignment(a);
    // The count is set once the array exists, so the record never claims slots that it does not
    // have.
    a->style_count = count;
    return a;
}

// A styled item's assignment array of one entry.
bool give_one_assignment(PresentationStyleAssignment **&assignments, int &count,
                         PresentationStyleAssignment *assignment) {
    // Takes over `assignment` in both outcomes: on success the array holds it, on failure it has
    // been released. The array and count are references, so the caller's own fields or locals are
    // written directly.
    if (!assignment) return false;
    assignments = geometry_array<PresentationStyleAssignment *>(1);
    if (!assignments) {
        release_style_assignment(assignment);
        return false;
    }
    assignments[0] = assignment;
    count = 1;
    return true;
}

// One assignment of one curve style (834) taken from `header`.
PresentationStyleAssignment *new_curve_style_assignment(const EntityHeader *header) {
    PresentationStyleAssignment *a = new_assignment_with(1);
    if (!a) return nullptr;
    // A failed curve style arrives as null and comes back from new_select_of as null, so one test
    // covers both the style and its select.
    a->styles[0] = new_select_of(kind::curve_style, curve_style_from_header(header), release_curve_style);
    if (!a->styles[0]) return release_style_assignment(a);
    return a;
}

}  // namespace

// Carries over the header's line weight as a width and its font and colour numbers as decimal
// names. The caller owns the result; the header is only read.
CurveStyle *curve_style_from_header(const EntityHeader *header) {
    CurveStyle *s = new_curve_style();
    if (!s) return nullptr;
    s->curve_width = static_cast<double>(header->line_weight);
    s->curve_font = new_font_record();
    if (!s->curve_font || !(s->curve_font->name = new_decimal_name(header->line_font)))
        return release_curve_style(s);
    s->curve_colour = new_colour();  // kind 0: the number is the name
    if (!s->curve_colour || !(s->curve_colour->name = new_decimal_name(header->colour)))
        return release_curve_style(s);
    return s;
}

// Builds the whole item before touching `slot`, so a return of 0 leaves the slot as it was and 1
// hands it the finished item. A `mirror` of 1 or 2 adds a second style; other values count as not
// mirrored.
int build_styled_text(SelectEntity *slot, const char *text, double box_width, double box_height,
                      int font_number, double slant_angle, double rotation_angle, int mirror,
                      int vertical, double x, double y, double z, int colour_number) {
    StyledItem *item = new_styled_item();
    if (!item) return 0;
    bool mirrored = mirror == 1 || mirror == 2;
    // The slot count must agree with the code below, which fills styles[1] just when `mirrored` is
    // true.
    bool ok = give_one_assignment(item->assignments, item->assignment_count, new_assignment_with(mirrored ? 2 : 1));
    if (ok) {
        PresentationStyleAssignment *a = item->assignments[0];
        // The text style: box and angles, coloured through a style for a defined font.
        TextStyle *style = new_text_style();
        // The style is linked while still blank. Its fields are set after the test, because
        // `style` itself may be null until then.
        a->styles[0] = new_select_of(kind::text_style, style, release_text_style);
        ok = a->styles[0] != nullptr;
        if (ok) {
            style->box_height = box_height;
            style->box_width = box_width;
            style->box_slant_angle = slant_angle;
            style->box_rotation_angle = rotation_angle;
            TextStyleForDefinedFont *font = new_text_style_for_defined_font();
            style->character_appearance =
                new_select_of(kind::text_style_for_defined_font, font, release_text_style_for_defined_font);
            // A non-null character_appearance proves that `font` is non-null, so the order of the
            // two operands matters.
            ok = style->character_appearance && (font->text_colour = new_numbered_pre_defined_colour(colour_number));
        }
        if (ok && mirrored) {
            TextStyleWithMirror *m = new_text_style_with_mirror();
            a->styles[1] = new_select_of(kind::text_style_with_mirror, m, release_text_style_with_mirror);
            // The mirror placement gets a point of its own at the text position, not the
            // literal's, since each placement owns its location. Mirror 1 gives the direction (1,
            // 0) and mirror 2 gives (0, 1).
            ok = a->styles[1] && (m->mirror_placement = new_placement_2d_ref(new_point_xyz(x, y, z), mirror == 1 ? 1.0 : 0.0,
                                                                               mirror == 1 ? 0.0 : 1.0));
        }
    }
    if (ok) {
        // The item: the literal, placed and in its font.
        item->item = new_entity_ref();
        TextLiteral *literal = item->item ? new_text_literal() : nullptr;
        ok = literal != nullptr;
        if (ok) {
            item->item->kind = kind::text_literal;
            item->item->member = literal;
            // Null text becomes an empty string, because geometry_strdup returns null for null and
            // the test below would take that for exhaustion.
            literal->literal = geometry_strdup(text ? text : "");
            literal->placement = new_placement_2d_ref(new_point_xyz(x, y, z), vertical ? 0.0 : 1.0, vertical ? 1.0 : 0.0);
            NamedHolder *font = new_font_record();
            literal->font = new_select_of(kind::text_font, font, release_holder_record);
            // The parts above are attempted without stopping at the first failure; each is linked
            // into the literal or null, so this one test decides for all of them. `font` is read
            // after literal->font has proved it non-null.
            ok = literal->literal && literal->placement && literal->font && (font->name = new_decimal_name(font_number));
        }
    }
    if (!ok) {
        release_styled_item(item);
        return 0;
    }
    slot->kind = kind::annotation_text_occurrence;
    slot->member = item;
    return 1;
}

// Fills the caller's terminator with its symbol and its line, returning 1, or clears both links
// and returns 0. The terminator should arrive with neither link in use, since they are overwritten
// here. Its header must be filled in beforehand, because the line style is read from it.
int build_leader(TerminatorSymbol *terminator, double x_scale, double y_scale, double x, double y,
                 double z, double arc_radius, int point_count, int symbol_number, const double *xs,
                 const double *ys, double further_z) {
    if (point_count < 0) point_count = 0;
    bool ok = true;

    // The end symbol: a defined symbol placed at the first point.
    EntityRef *item = new_entity_ref();
    DefinedSymbol *symbol = item ? new_defined_symbol() : nullptr;
    if (item) {
        item->kind = kind::defined_symbol;
        item->member = symbol;
    }
    // Linked even when the symbol failed, so that the common cleanup at the end finds the
    // reference.
    terminator->item = item;
    ok = symbol != nullptr;
    if (ok) {
        PreDefinedItem *definition = new_pre_defined_item();
        symbol->definition = new_select_of(kind::pre_defined_symbol, definition, release_pre_defined_item);
        ok = symbol->definition && (definition->name = new_decimal_name(symbol_number));
    }
    if (ok) {
        symbol->target = new_symbol_target();
        ok = symbol->target && (symbol->target->placement = new_placement_2d_ref(new_point_xyz(x, y, z), 1.0, 0.0));
        if (ok) {
            symbol->target->x_scale = x_scale;
            symbol->target->y_scale = y_scale;
        }
    }

    // The leader line: a styled item styled from the terminator's header.
    StyledItem *styled = nullptr;
    if (ok) {
        terminator->annotated_curve = new_curve_holder();
        styled = terminator->annotated_curve ? new_styled_item() : nullptr;
        ok = styled != nullptr;
        if (ok) {
            terminator->annotated_curve->kind = kind::annotation_occurrence;
            terminator->annotated_curve->member = styled;
            ok = give_one_assignment(styled->assignments, styled->assignment_count,
                                     new_curve_style_assignment(&terminator->header));
        }
    }
    if (ok) {
        styled->item = new_entity_ref();
        ok = styled->item != nullptr;
    }
    // A non-zero radius selects the arc, which uses just the first of the further points; zero
    // selects the polyline through all of them.
    if (ok && arc_radius != 0.0) {
        // An arc of the given radius from the first point to the next; its centre is left at
        // the origin for the caller.
        TrimmedCurve *arc = new_trimmed_curve();
        styled->item->kind = kind::trimmed_curve;
        styled->item->member = arc;
        ok = arc && (arc->basis_curve = new_entity_ref());
        Circle *circle = ok ? new_circle() : nullptr;
        if (ok) {
            arc->basis_curve->kind = kind::circle;
            arc->basis_curve->member = circle;
            ok = circle != nullptr;
        }
        if (ok) {
            circle->radius = arc_radius;
            CartesianPoint *centre = new_cartesian_point();
            // A null centre is passed on, and new_placement_2d_ref reports it as a failure.
            if (centre) centre->dimension = 2;
            ok = (circle->position = new_placement_2d_ref(centre, 1.0, 0.0)) != nullptr;
        }
        if (ok) {
            arc->trim_1[0].kind = kind::cartesian_point;
            ok = (arc->trim_1[0].point = new_point_xyz(x, y, z)) != nullptr;
        }
        // With no further point the arc keeps the second trim as the constructor left it, and xs
        // and ys are not read.
        if (ok && point_count > 0) {
            arc->trim_2[0].kind = kind::cartesian_point;
            ok = (arc->trim_2[0].point = new_point_xyz(xs[0], ys[0], z)) != nullptr;
        }
    } else if (ok) {
        Polyline *line = new_polyline();
        styled->item->kind = kind::polyline;
        styled->item->member = line;
        // One slot more than `point_count`, for the start point: two further points give three in
        // the line.
        ok = line && (line->points = geometry_array<CartesianPoint *>(point_count + 1));
        if (ok) {
            line->point_count = point_count + 1;
            ok = (line->points[0] = new_point_xyz(x, y, z)) != nullptr;
            // The start point keeps `z`, while the points after it take `further_z`.
            for (int i = 0; ok && i < point_count; ++i)
                ok = (line->points[i + 1] = new_point_xyz(xs[i], ys[i], further_z)) != nullptr;
        }
    }
    if (!ok) {
        terminator->item = release_representation_item(terminator->item);
        // After an early failure no curve has been built, so this releases whatever link the
        // terminator came with.
        terminator->annotated_curve = release_curve_holder(terminator->annotated_curve);
        return 0;
    }
    return 1;
}

// Collects the results in locals and stores them in the caller's item at the end, so a failure
// leaves the item unchanged. The item's header must already hold its weight, font and colour.
int build_styled_polyline(StyledItem *item, int with_points, int point_count, const float *xs,
                          const float *ys, double z) {
    if (point_count < 0) point_count = 0;
    PresentationStyleAssignment **assignments = nullptr;
    int assignment_count = 0;
    // Nothing needs undoing here, since give_one_assignment has already released the assignment if
    // it failed.
    if (!give_one_assignment(assignments, assignment_count, new_curve_style_assignment(&item->header))) return 0;

    EntityRef *ref = new_entity_ref();
    Polyline *line = ref ? new_polyline() : nullptr;
    bool ok = line != nullptr;
    if (ref) {
        ref->kind = kind::polyline;
        ref->member = line;
    }
    if (ok && point_count > 0) {
        ok = (line->points = geometry_array<CartesianPoint *>(point_count)) != nullptr;
        if (ok) line->point_count = point_count;
        // A `with_points` other than 1 still gives the line its array and count but creates no
        // points and does not read xs or ys.
        for (int i = 0; ok && with_points == 1 && i < point_count; ++i) {
            CartesianPoint *p = new_point_xyz(xs[i], ys[i], z);
            line->points[i] = p;
            ok = p != nullptr;
            // The point is marked two-dimensional, though its third coordinate still holds `z`.
            if (ok) p->dimension = 2;
        }
    }
    if (!ok) {
        release_curve_entity(ref);
        // The assignments are still held by the locals alone, so they and then their array are
        // released by hand.
        for (int i = 0; i < assignment_count; ++i) release_style_assignment(assignments[i]);
        pool_free(assignments);
        return 0;
    }
    item->assignment_count = assignment_count;
    item->assignments = assignments;
    item->item = ref;
    return 1;
}
