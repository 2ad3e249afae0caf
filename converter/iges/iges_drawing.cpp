// Writing a drawing: the Drawing entity (404) in its three modes (one entity, two halves
// over two output parts, one part per view), the View entities (410) with their planes,
// matrices and rotation property (406), and the views-suppressed mode that maps the view
// contents onto the sheet and writes them without drawing or view entities.
#include <cmath>
#include <cstring>

#include "geometry/compact.h"
#include "geometry/transform.h"
#include "iges/iges_drawing.h"
#include "iges/iges_params.h"
#include "iges/iges_writer.h"
#include "settings/settings.h"
#include "support/element_report.h"
#include "support/format.h"
#include "support/index_stack.h"

namespace {
// Never reset while the module is loaded: view numbers keep counting across drawings and
// runs, and only the first drawing of the module's life is written with views suppressed.
int view_number = 0;

IgesWriter &writer() { return *iges_writer(); }
// The scale texts and leaders of a view are divided by: as for the view's own frame, a
// scale below 1e-8 (or none at all) counts as 1, so no size becomes infinite.
double text_scale_of(const View *view) {
    const double scale = view->scale;
    return std::isfinite(scale) && std::fabs(scale) >= 1e-8 ? scale : 1.0;
}

// A view entity held compactly gets its records back just before it is written: 1 when it
// did, 0 when it was not compact. When the pool cannot give them, the element is named and
// nothing is written for it (-1).
int expand_for_writing(EntityRef *ref, CompactBlock *saved) {
    int expanded = expand_view_entity(ref, saved);
    if (expanded < 0) {
        int element = -1;
        int type = compact_source(ref, &element);
        element_error(element, type, REASON_NO_MEMORY);
        stack_push(0);
    }
    return expanded;
}

void view_origin(const Drawing *d, int i, double &x, double &y) {
    const CartesianPoint *p = d->view_origins ? d->view_origins[i] : nullptr;
    x = p ? p->coordinates[0] : 0.0;
    y = p ? p->coordinates[1] : 0.0;
}

// A Drawing entity listing views first..last - 1 (their pointers on the stack, in order)
// and, when `loose` is set, the drawing's loose entities; end_entity is left to the caller.
void begin_drawing_entity(Drawing *d, int first, int last, bool loose) {
    writer().type_counts[404]++;
    begin_entity_header(404, &d->header);
    start_parameters();
    add_integer(last - first);
    for (int i = first; i < last; ++i) {
        double x, y;
        view_origin(d, i, x, y);
        add_integer(stack_pop());
        add_real(x);
        add_real(y);
    }
    // Loose entities that wrote nothing take no place in the list.
    add_pointer_list(loose ? d->loose_count : 0);
}

// Each one a step of the writing's progress, where a stop request is seen, as in a view.
void write_loose_entities(Drawing *d) {
    for (int i = 0; i < d->loose_count; ++i) {
        if (iges_writing_step()) stack_push(0);
        else write_entity(d->loose_entities[i], nullptr);
    }
}

void write_views(Drawing *d, int first, int last) {
    for (int i = first; i < last; ++i) write_view(d->views[i], 0.0, 0.0);
}

// A transformation record on the stack: unit axes, an origin, a scale.
struct Placement3d {
    Direction axes[3];
    CartesianPoint origin;
    CartesianTransformationOperator3d op;
    void set(double ox, double oy, double scale) {
        *this = Placement3d{};
        for (int k = 0; k < 3; ++k) axes[k].ratios[k] = 1.0;
        origin.dimension = 3;
        origin.coordinates[0] = ox;
        origin.coordinates[1] = oy;
        op.axis1 = &axes[0];
        op.axis2 = &axes[1];
        op.axis3 = &axes[2];
        op.local_origin = &origin;
        op.scale = scale;
    }
};

void write_suppressed_view(View *view, double ox, double oy) {
    const Settings &s = current_settings();
    const MoveSettings moves = move_settings(s);
    // Q places the view on the sheet; R turns it about its origin.
    Placement3d q, r;
    q.set(ox, oy, view->scale);
    bool rotated = view->rotation != 0.0;
    if (rotated) {
        double c = std::cos(view->rotation), n = std::sin(view->rotation);
        r.set(0.0, 0.0, 1.0);
        r.axes[0].ratios[0] = c, r.axes[0].ratios[1] = n;
        r.axes[1].ratios[0] = -n, r.axes[1].ratios[1] = c;
        r.origin.coordinates[0] = ox - (c * ox - n * oy);
        r.origin.coordinates[1] = oy - (n * ox + c * oy);
    }
    writer().current_transform = 0;
    writer().text_scale = text_scale_of(view);
    stack_open_frame();
    // The pointers stay in a frame nobody takes them from: the stack is reset before
    // every drawing.
    for (int i = 0; i < view->entity_count; ++i) {
        EntityRef *ref = view->entities[i];
        if (!ref || iges_writing_step()) {
            stack_push(0);
            continue;
        }
        CompactBlock saved;
        if (expand_for_writing(ref, &saved) < 0) continue;
        if (s.VUE == 2 && view->transformation) transform_entity_basic(view->transformation, moves, ref);
        transform_entity(&q.op, moves, ref);
        if (rotated) transform_entity(&r.op, moves, ref);
        if (ref->header.transform < 0) ref->header.transform = 0;
        ref->header.subordinate = 0;
        ref->header.view = 0;
        write_entity(ref, view->transformation);
        recompact_view_entity(ref, saved);
    }
    writer().text_scale = 1.0;
}
}  // namespace

int iges_view_number() { return view_number; }
void iges_reset_drawing_state() {
    view_number = 0;
    if (IgesWriter *w = iges_writer()) w->views_suppressed = 0;
}

void write_property(const PropertyRecord *property) {
    writer().depth++;
    writer().type_counts[406]++;
    begin_entity_header(406, &property->header);
    start_parameters();
    // Pieces of at most 50 characters cut at commas, so the text reads back unchanged; a
    // piece without a comma in reach runs to the next comma rather than cutting a value.
    const char *text = property->text ? property->text : "";
    char piece[256];
    while (std::strlen(text) > 50) {
        const char *cut = nullptr;
        for (const char *c = text; c <= text + 50 && *c; ++c)
            if (*c == ',') cut = c;
        if (!cut) cut = std::strchr(text + 50, ',');
        if (!cut) break;
        std::size_t n = static_cast<std::size_t>(cut - text);
        if (n >= sizeof piece) break;
        std::memcpy(piece, text, n);
        piece[n] = '\0';
        add_parameter(piece);
        text = cut + 1;
    }
    add_parameter(text);
    end_entity();
    writer().depth--;
}

void write_view(View *view, double origin_x, double origin_y) {
    if (!view) {
        stack_push(0);
        return;
    }
    const Settings &s = current_settings();
    if (s.VUE != 0) {
        write_suppressed_view(view, origin_x, origin_y);
        return;
    }
    IgesWriter &w = writer();
    view_number++;
    w.depth++;
    stack_open_frame();
    // The view has no second transformation in this model: only its own one is written.
    if (view->transformation) write_transformation_3d(view->transformation);
    for (Plane *plane : view->clipping_planes)
        if (plane) write_plane(plane);
    bool rotated = view->rotation != 0.0;
    if (rotated) {
        char text[1024];  // any angle read from the model
        st_sprintf(text, "1,%lf", view->rotation * 1000000.0);
        PropertyRecord property = {};
        init_entity_header(&property.header);
        property.header.form = 6004;
        property.text = text;
        write_property(&property);
    }
    w.type_counts[410]++;
    begin_entity_header(410, &view->header);
    if (view->transformation) w.current.transform = stack_pop();
    start_parameters();
    if (s.PAR_410 == 1) view_number = 1;
    add_integer(view_number);
    add_real(view->scale);
    for (Plane *plane : view->clipping_planes) {
        int pointer = plane ? stack_pop() : 0;
        add_integer(s.CLIPPING == 0 ? 0 : pointer);
    }
    if (rotated) {
        // One property pointer group holding the rotation: no associativity (0), and the
        // property in both property slots' places the format keeps.
        int property = stack_pop();
        char group[64];
        st_sprintf(group, "1,0,2,%d,%d", property, property);
        add_parameter(group);
    }
    w.current_view = end_entity();
    w.depth--;

    // The view's entities are written at top level, in the view.
    int depth = w.depth;
    w.depth = 0;
    w.text_scale = s.TEXT_SCALE ? text_scale_of(view) : 1.0;
    if (view->entity_count > 0) {
        stack_open_frame();
        for (int i = 0; i < view->entity_count; ++i) {
            EntityRef *ref = view->entities[i];
            if (!ref || iges_writing_step()) {
                stack_push(0);
                continue;
            }
            CompactBlock saved;
            if (expand_for_writing(ref, &saved) < 0) continue;
            ref->header.subordinate = 2;
            ref->header.view = w.current_view;
            write_entity(ref, nullptr);
            recompact_view_entity(ref, saved);
        }
        for (int i = 0; i < view->entity_count; ++i) stack_pop();
    }
    w.text_scale = 1.0;
    w.depth = depth;
}

void write_drawing(Drawing *d) {
    IgesWriter *w = iges_writer();
    if (!w || !d || w->failed) return;
    const Settings &s = current_settings();
    if (s.VUE != 0) {
        // One drawing per run: the latch is the writer's, so a host that keeps the module
        // loaded between runs gets its drawing in every run.
        if (w->views_suppressed) return;
        w->views_suppressed = 1;
        for (int i = 0; i < d->view_count; ++i) {
            double x, y;
            view_origin(d, i, x, y);
            write_view(d->views[i], x, y);
        }
        write_loose_entities(d);
        return;
    }
    if (s.PAR_410 && !s.DIV_2D) {
        if (d->view_count <= 0) return;
        w->depth++;
        stack_open_frame();
        for (int i = 0; i < d->view_count; ++i) {
            write_view(d->views[i], 0.0, 0.0);
            begin_drawing_entity(d, i, i + 1, false);
            end_entity();
            if (i + 1 < d->view_count && next_output_part(1) != 0) break;
        }
        w->depth--;
        return;
    }
    w->depth++;
    stack_open_frame();
    if (s.DIV_2D) {
        int half = d->view_count / 2;
        write_views(d, 0, half);
        write_loose_entities(d);
        begin_drawing_entity(d, 0, half, true);
        end_entity();
        if (next_output_part(1) != 0) {
            w->depth--;
            return;
        }
        write_views(d, half, d->view_count);
        write_loose_entities(d);
        begin_drawing_entity(d, half, d->view_count, true);
    } else {
        write_views(d, 0, d->view_count);
        write_loose_entities(d);
        d->header.subordinate = 0;
        begin_drawing_entity(d, 0, d->view_count, true);
    }
    end_entity();
    w->depth--;
}
