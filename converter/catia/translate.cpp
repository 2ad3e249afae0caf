// The decoding of a drawing and of its views into the geometry model, and the state the
// decoders share (the decoding context and the count of untranslated elements).
#include "catia/translate.h"

#include <cmath>
#include <cstdio>

#include "catia/catia_access.h"
#include "catia/element_types.h"
#include "catia/inventory.h"
#include "geometry/angles.h"
#include "geometry/compact.h"
#include "geometry/drawing.h"
#include "geometry/records.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/element_report.h"
#include "support/format.h"
#include "support/progress_hook.h"

namespace {

DecodingContext context = {0.0, 1.0, 0.0, 1.0};
int untranslated = 0;

// The view data's reals that are used: indices 0 to 13 (a fifteenth, when the data holds
// one, is never read).
const int VIEW_REALS = 14;
// Below this a view scale cannot divide sheet coordinates.
const double SCALE_EPSILON = 1e-8;

// ---- the inventory, as the translation reads it ----

const InventoryItem *item_at(int j) {
    const Inventory *inv = inventory();
    if (!inv || j < 0 || j >= inv->count) return nullptr;
    return &inv->items[j];
}

// The fifteen reals of a view element (or of the drawing element).
struct ViewData {
    double axis1[2];
    double axis2[2];
    double origin[2];
    double scale;
    double x1, x2, y1, y2;
};

// Reads the view data; a view whose data cannot be read keeps the identity placement, so that
// its entities are still placed on the sheet, and the error log says so.
void read_view_data(int element, ViewData *v) {
    *v = ViewData{{1.0, 0.0}, {0.0, 1.0}, {0.0, 0.0}, 1.0, 0.0, 0.0, 0.0, 0.0};
    int short_data = 1;
    double r[VIEW_REALS] = {};
    if (open_geometry(element) == 0) {
        for (double &x : r) x = cur_real32();
        short_data = cur_overrun();
        close_geometry();
    }
    if (short_data) {
        st_fprintf(error_log(), "\n> entite #%d : vue sans ses %d reels, placee sans transformation", element,
                   VIEW_REALS);
        // The view and its entities are translated, only misplaced: a warning, not a record of
        // an element lost.
        char text[120];
        std::snprintf(text, sizeof text, "view #%d placed without its transformation (its data holds fewer than %d reals)",
                      element, VIEW_REALS);
        run_warning(WARNING_OTHER, text);
        return;
    }
    *v = ViewData{{r[2], r[3]}, {r[4], r[5]}, {r[6], r[7]}, r[8], r[10], r[11], r[12], r[13]};
}

// A clipping plane through (x, y, 0) with its normal and reference direction.
Plane *clipping_plane(double x, double y, int normal_is_x) {
    Plane *plane = new_plane();
    Axis2Placement3d *position = new_axis2_placement_3d();
    if (!plane || !position) {
        release_plane(plane);
        release_axis2_placement_3d(position);
        return nullptr;
    }
    plane->clipping = -3;
    plane->position = position;
    position->location = new_point_xyz(x, y, 0.0);
    position->axis = normal_is_x ? new_direction_xyz(1, 0, 0) : new_direction_xyz(0, 1, 0);
    position->ref_direction = normal_is_x ? new_direction_xyz(0, 1, 0) : new_direction_xyz(1, 0, 0);
    if (!position->location || !position->axis || !position->ref_direction) return release_plane(plane);
    return plane;
}

// The view's transformation and its four clipping planes from its data. Returns 0, or -1 when
// the pool is exhausted (what was made stays in the view for its release).
int place_view(View *view, const ViewData &d) {
    CartesianTransformationOperator3d *t = new_transformation_3d();
    if (!t) return -1;
    view->transformation = t;
    t->axis1 = new_direction_xyz(d.axis1[0], d.axis1[1], 0);
    t->axis2 = new_direction_xyz(d.axis2[0], d.axis2[1], 0);
    t->local_origin = new_point_xyz(0, 0, 0);
    t->axis3 = new_direction_xyz(0, 0, 1);
    t->scale = 1.0;
    if (!t->axis1 || !t->axis2 || !t->local_origin || !t->axis3) return -1;

    // Frame corners in view coordinates; a null scale would put infinities into the file.
    const double s = std::fabs(d.scale) < SCALE_EPSILON ? 1.0 : d.scale;
    const double x1 = (d.x1 - d.origin[0]) / s, x2 = (d.x2 - d.origin[0]) / s;
    const double y1 = (d.y1 - d.origin[1]) / s, y2 = (d.y2 - d.origin[1]) / s;
    view->clipping_planes[CLIP_LEFT] = clipping_plane(x1, y1, 1);
    view->clipping_planes[CLIP_TOP] = clipping_plane(x1, y2, 0);
    view->clipping_planes[CLIP_RIGHT] = clipping_plane(x2, y2, 1);
    view->clipping_planes[CLIP_BOTTOM] = clipping_plane(x2, y1, 0);
    for (int i = CLIP_LEFT; i <= CLIP_BOTTOM; ++i)
        if (!view->clipping_planes[i]) return -1;
    return 0;
}

// The entities of a view: children first to last of `item`, from child `first` on, each that
// passes the filter decoded into a new reference. Returns 0, or -1 when the pool is exhausted.
int decode_entities(const InventoryItem *item, int first, View *view) {
    const int n = item->child_count - first;
    view->entity_count = 0;
    if (n <= 0) return 0;
    view->entities = geometry_array<EntityRef *>(n);
    if (!view->entities) return -1;
    for (int k = first; k < item->child_count; ++k) {
        // A run asked to stop decodes nothing more; the drawing is not written.
        if (progress_hook_step()) return 0;
        const InventoryItem *child = item_at(item->children[k]);
        // element_filter records each element it refuses.
        if (!child || !element_filter(child->element)) continue;
        EntityRef *ref = new_entity_ref();
        if (!ref) return -1;
        decode_element(child->element, ref);
        // Held compactly until the writer reaches it: a drawing is decoded whole first.
        compact_view_entity(ref, child->type);
        view->entities[view->entity_count++] = ref;
    }
    return 0;
}

// The number of views of the drawing, its own included: the views that next_view walks, of
// which the drawing item must list as many view items first.
int count_views(const InventoryItem *drawing) {
    int j = 0, from = 0, found = 0, end = 0;
    const int bound = catia_entry_count();
    while (j <= bound && next_view(from, &found, &end) == 0 && !end && found) {
        ++j;
        from = found;
    }
    if (j < 1) j = 1;
    // Only the leading view items are views: a view item the layer filter left out must not
    // make a drafting element be decoded as a view.
    int views = 0;
    while (views < j - 1 && views < drawing->child_count) {
        const InventoryItem *child = item_at(drawing->children[views]);
        if (!child || child->type != element_type::view) break;
        ++views;
    }
    return views + 1;
}

}  // namespace

DecodingContext *decoding_context() { return &context; }

int translation_untranslated() { return untranslated; }
void count_untranslated() { ++untranslated; }
void reset_translation() {
    untranslated = 0;
    compact_records_choose();
    begin_ditto_budget();
    context = DecodingContext{0.0, 1.0, 0.0, 1.0};
}

int decoder_element(int number, int flag) {
    if (flag != 0) return number;
    const InventoryItem *item = item_at(number);
    return item ? item->element : 0;
}

int decode_view(int j, View *view, CartesianPoint *origin) {
    const InventoryItem *item = item_at(j);
    if (!item) return 0;
    fill_header(item->element, &view->header);
    ViewData d;
    read_view_data(item->element, &d);
    context.view_angle = direction_angle(d.axis1[0], d.axis1[1]);
    context.view_scale = d.scale;

    origin->dimension = 3;
    origin->coordinates[0] = d.origin[0];
    origin->coordinates[1] = d.origin[1];
    origin->coordinates[2] = 0.0;
    view->scale = d.scale;
    view->view_number = item->view;
    view->rotation = context.view_angle;
    if (place_view(view, d) != 0) return -1;
    return decode_entities(item, 0, view);
}

int decode_drawing(int j, Drawing *drawing) {
    const InventoryItem *item = item_at(j);
    if (!item) return 0;
    begin_ditto_budget();
    const int views = count_views(item);
    drawing->views = geometry_array<View *>(views);
    drawing->view_origins = geometry_array<CartesianPoint *>(views);
    drawing->loose_count = 0;
    drawing->loose_entities = nullptr;
    if (!drawing->views || !drawing->view_origins) return -1;
    drawing->view_count = views;

    for (int k = 0; k < views - 1; ++k) {
        drawing->views[k] = new_view();
        drawing->view_origins[k] = new_cartesian_point();
        if (!drawing->views[k] || !drawing->view_origins[k]) return -1;
        if (decode_view(item->children[k], drawing->views[k], drawing->view_origins[k]) != 0) return -1;
    }

    context.view_angle = 0.0;
    context.view_scale = 1.0;
    fill_header(item->element, &drawing->header);
    ViewData d;
    read_view_data(item->element, &d);

    const int last = views - 1;
    View *own = new_view();
    drawing->views[last] = own;
    drawing->view_origins[last] = new_point_xyz(d.origin[0], d.origin[1], 0.0);
    if (!own || !drawing->view_origins[last]) return -1;
    own->view_number = item->view;
    own->scale = d.scale;
    own->rotation = 0.0;
    if (place_view(own, d) != 0) return -1;
    context.view_angle = 0.0;
    context.view_scale = d.scale;
    return decode_entities(item, last, own);
}
