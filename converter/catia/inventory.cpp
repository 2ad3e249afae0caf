// The read driver and the inventory: global parameters and colour table from the model,
// the items filtered by layer with their links, the listing and the dependency report.
#include "catia/inventory.h"
#include "catia/inventory_state.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "catia/catia_access.h"
#include "catia/catia_exports.h"
#include "catia/catia_model.h"
#include "catia/element_types.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/format.h"
#include "support/pool.h"
#include "support/progress_hook.h"

namespace {

InventoryState &g = inventory_state();

InventoryItem *item(int i) { return &g.inventory->items[i]; }

// Returns the element's slot in g.item_of_entry, or -1. The bound on g.entries keeps callers
// inside that table, and index is read only after elem_index has succeeded.
int entry_index(int element) {
    int index;
    return elem_index(element, &index) == 0 && index < g.entries ? index : -1;
}

// Type names of the listing; types 9 to 101 without a name are listed by their number.
const char *type_name(int type, char (&buffer)[16]) {
    // Names found here are static strings, but a number is written into the caller's buffer, so
    // the result must not outlive that buffer.
    static const struct { int type; const char *name; } names[] = {
        {0, "UNKNOWN"}, {1, "POINT"}, {2, "LINE"}, {3, "CURVE"}, {4, "PLANE"}, {5, "SURFACE"}, {6, "FACE"},
        {7, "VOLUME"}, {8, "3-AXIS System"}, {12, "EDGE"}, {13, "SKIN"}, {14, "MONOPARAMETRIC CONSTRAINT"},
        {15, "BI-PARAMETRIC CONSTRAINT"}, {16, "POLYHEDRAL SURFACE"}, {17, "SOLID"}, {20, "CIRCLE"},
        {21, "ELLIPSE_VANT"}, {22, "PARABOLA"}, {23, "HYPERBOLA"}, {24, "COMPOSITE CURVE"}, {25, "NET"},
        {28, "SPACE DITTO"}, {30, "DRAW VIEW"}, {80, "DRAW POINT"}, {81, "DRAW LINE"}, {82, "DRAW CIRCLE"},
        {83, "DRAW AXIS SYSTEM"}, {84, "DRAW TRANSFORMATION"}, {86, "DRAW ELLIPSE"}, {87, "DRAW PARABOLA"},
        {88, "DRAW HYPERBOLA"}, {89, "DRAW CURVE"}, {98, "NEW ANNOTATIONS AND DIMENSIONS"}, {102, "DRAW SHAPE"},
    };
    for (const auto &n : names)
        if (n.type == type) return n.name;
    if (type >= 9 && type <= 101) {
        st_sprintf(buffer, "%d", type);
        return buffer;
    }
    return "";
}

// Count of an item under its listing type.
int counted_type(int type, int element) {
    if (type == element_type::edge) return element_type::composite_curve;
    if (type == element_type::curve_3d) {
        int t, named;
        elem_type(element, &t, &named);
        return named == 247 ? 3 : named == 248 ? 20 : 0;
    }
    return type;
}

bool is_view_item(const InventoryItem *it) { return it->type == INVENTORY_DRAWING || it->type == element_type::view; }

// Updates both ends of the link together: the parent's list and the child's parent_count. Item
// indices are expected, not element numbers.
void add_child(int parent, int child) {
    InventoryItem *p = item(parent);
    if (p->child_count >= g.child_room[parent]) {
        // room was counted from the walk; never write past it
        int room = std::max(8, 2 * g.child_room[parent]);
        int *grown = p->children ? static_cast<int *>(st_realloc(p->children, sizeof(int) * room))
                                 : static_cast<int *>(st_malloc(sizeof(int) * room));
        // Without memory the link is dropped whole: the list, its count and the child's
        // parent_count stay as they were.
        if (!grown) return;
        p->children = grown;
        g.child_room[parent] = room;
    }
    p->children[p->child_count++] = child;
    ++item(child)->parent_count;
}


}  // namespace


int add_item(int type, int element) {
    Inventory *inv = g.inventory;
    if (!inv || inv->count >= inv->capacity) return -1;
    const Settings *s = settings_current();
    int layer = 0;
    elem_layer(element, &layer);
    // An empty filter list accepts every layer. A rejected element leaves here, before it takes an
    // index or is counted.
    if (s && s->layer_filter_count > 0 && !layer_accepted(layer)) return -1;
    int visible, colour, weight, line;
    elem_attributes(element, &visible, &colour, &weight, &line);
    int index = inv->count++;
    InventoryItem *it = item(index);
    // Zeroing gives the null children pointer and zero counts that add_child starts from.
    std::memset(it, 0, sizeof *it);
    it->type = type;
    it->element = element;
    it->blanked = 1 - visible;
    int counted = counted_type(type, element);
    if (counted >= 0 && counted < 1003) ++inv->type_count[counted];
    int e = entry_index(element);
    // Lets later steps go from an element number to its item. Elements that were filtered out keep
    // the -1 set by build_inventory.
    if (e >= 0 && g.item_of_entry) g.item_of_entry[e] = index;
    return index;
}

// Needs inventory_create first and must precede link_children. It counts, allocates, then adds
// views, surfaces and the other elements in that order, so a face finds the item of its supporting
// surface already there.
int build_inventory() {
    Inventory *inv = g.inventory;
    Settings *s = settings_current();
    if (!inv) return -1;

    // The model's own layer filter, when asked for, replaces the settings' list.
    int current, active;
    if (model_layers(&current, &active) == 0 && s && s->LAYER_COURANT == 1 && active) {
        int *list = static_cast<int *>(st_malloc(sizeof(int)));
        // The old list is freed only once the new one exists, so a failed allocation keeps the
        // settings' filter. The replacement is made in the settings themselves and stays there
        // after this call.
        if (list) {
            list[0] = current;
            pool_free(s->layer_filter);
            s->layer_filter = list;
            s->layer_filter_count = 1;
        }
    }

    // Capacity: every active element and every view.
    int capacity = 0, found, end = 0;
    CatiaWalk w;
    // The layer filter is not applied while counting, so this is an upper bound: 100 elements and
    // 4 views give room for 104 items, even if fewer are accepted.
    walk_active(&w, 0);
    while (walk_next(&w, &found, &end) == 0 && !end) ++capacity;
    walk_views(&w);
    while (walk_next(&w, &found, &end) == 0 && !end) ++capacity;
    g.entries = catia_entry_count();
    inv->items = capacity ? static_cast<InventoryItem *>(st_malloc(sizeof(InventoryItem) * capacity)) : nullptr;
    g.child_room = capacity ? static_cast<int *>(st_malloc(sizeof(int) * capacity)) : nullptr;
    g.item_of_entry = g.entries ? static_cast<int *>(st_malloc(sizeof(int) * g.entries)) : nullptr;
    // A null table is an error only when its size is not zero; an empty model passes with no
    // items.
    if ((capacity && (!inv->items || !g.child_room)) || (g.entries && !g.item_of_entry)) return -1;
    // -1 means "no item"; 0 would not do, as it is a valid item index.
    std::fill(g.item_of_entry, g.item_of_entry + g.entries, -1);
    std::fill(g.child_room, g.child_room + capacity, 0);
    inv->capacity = capacity;
    inv->count = 0;

    progress_hook_begin_stage();

    // Views: the first is the drawing.
    int view_items = 0;
    walk_views(&w);
    // `first` is cleared even when add_item rejects the view, so a filtered first view does not
    // make the second one the drawing.
    for (bool first = true; walk_next(&w, &found, &end) == 0 && !end; first = false) {
        int i = add_item(first ? INVENTORY_DRAWING : element_type::view, found);
        if (i < 0) continue;
        elem_view(found, &item(i)->view);
        ++view_items;
    }
    // elements per view number, for the room of the child lists
    int per_view[256] = {};

    // Surfaces.
    walk_of_type(&w, element_type::surface);
    while (walk_next(&w, &found, &end) == 0 && !end) add_item(element_type::surface, found);

    // Everything else.
    int *volumes = capacity ? static_cast<int *>(st_malloc(sizeof(int) * capacity)) : nullptr;
    int volume_count = 0, seen = 0;
    walk_active(&w, 0);
    while (walk_next(&w, &found, &end) == 0 && !end) {
        ++seen;
        int type, second;
        elem_type(found, &type, &second);
        // Surfaces already have their items from the pass above; adding them here would list them
        // twice. They still count in `seen` for the progress.
        if (type == element_type::surface) continue;
        int view;
        elem_view(found, &view);
        // Counted before the filter, so the rooms derived from it may be larger than needed. The
        // mask keeps the index within the 256 counters.
        ++per_view[view & 0xFF];
        int i = add_item(type, found);
        if (i >= 0 && type == element_type::face) {
            int support;
            if (face_support(found, &support) == 0 && support) {
                int e = entry_index(support);
                int j = e >= 0 ? g.item_of_entry[e] : -1;
                // Set, not incremented: a surface supporting five faces still has a count of 1.
                if (j >= 0) item(j)->parent_count = 1;
            }
        }
        // Blanked volumes are left out here and so get no face children.
        if (i >= 0 && type == element_type::volume && !item(i)->blanked && volumes) volumes[volume_count++] = i;
        // A non-zero answer cancels the phase. Only the temporary list is freed; the items added
        // so far remain in the inventory.
        if (progress_hook_report(capacity, seen)) {
            pool_free(volumes);
            return 1;
        }
    }

    // Room of the child lists.
    for (int i = 0; i < inv->count; ++i) {
        InventoryItem *it = item(i);
        if (!is_view_item(it)) continue;
        // A drawing also lists the other views: with 40 elements in its own view and 3 view items
        // in all, its room is 40 + 2 = 42.
        int room = per_view[it->view & 0xFF] + (it->type == INVENTORY_DRAWING ? view_items - 1 : 0);
        g.child_room[i] = room;
        it->children = room > 0 ? static_cast<int *>(st_malloc(sizeof(int) * room)) : nullptr;
        // Room 0 with a null list makes add_child allocate at the first child instead of writing
        // through the null pointer.
        if (room > 0 && !it->children) g.child_room[i] = 0;
    }

    // The faces of the volumes, in item order.
    if (!s || s->CATIA_VOLUME != 1) {
        for (int v = 0; v < volume_count; ++v) {
            int i = volumes[v];
            int n = elem_link_count(item(i)->element);
            int *links = n ? static_cast<int *>(st_malloc(sizeof(int) * n)) : nullptr;
            int count = 0;
            if (links) elem_links(item(i)->element, links, &count);
            int faces = 0;
            for (int k = 0; k < count; ++k) {
                int e = entry_index(links[k]);
                int j = e >= 0 ? g.item_of_entry[e] : -1;
                // The array is reused in place: element numbers are replaced by item indices.
                // `faces` never exceeds k, so no link is overwritten before it is read.
                if (j >= 0 && item(j)->type == element_type::face) links[faces++] = j;
            }
            // Sorting gives item order and brings duplicates together for unique: 9, 4, 9 becomes
            // 4, 9. A repeated link would otherwise raise the face's parent_count twice.
            std::sort(links, links + faces);
            faces = static_cast<int>(std::unique(links, links + faces) - links);
            for (int k = 0; k < faces; ++k) add_child(i, links[k]);
            pool_free(links);
        }
    }
    pool_free(volumes);
    if (progress_hook_report(capacity, capacity)) return 1;
    return 0;
}

// Groups the items by view number with a counting sort, so that each view copies one range of
// `order` instead of scanning all items. Run it once after build_inventory, as a second call would
// append the same children again.
void link_children() {
    Inventory *inv = g.inventory;
    if (!inv) return;
    // Items by the view number of their element, in item order.
    int start[257] = {};
    int *view_of = inv->count ? static_cast<int *>(st_malloc(sizeof(int) * inv->count)) : nullptr;
    int *order = inv->count ? static_cast<int *>(st_malloc(sizeof(int) * inv->count)) : nullptr;
    if (inv->count && (!view_of || !order)) {
        pool_free(view_of);
        pool_free(order);
        return;
    }
    for (int i = 0; i < inv->count; ++i) {
        int v = 0;
        elem_view(item(i)->element, &v);
        view_of[i] = v & 0xFF;
        // Counting one slot higher makes start[v] the beginning of view v after the summing below.
        // Views are left out, so they do not become children of a view through their number.
        if (!is_view_item(item(i))) ++start[view_of[i] + 1];
    }
    // With two items in view 0 and three in view 1, the sums are 0, 2, 5: view 1 owns order[2] to
    // order[4].
    for (int v = 0; v < 256; ++v) start[v + 1] += start[v];
    int fill[256];
    // `fill` advances as items are placed, while `start` must keep the range limits for the
    // linking loop.
    std::copy(start, start + 256, fill);
    for (int i = 0; i < inv->count; ++i)
        if (!is_view_item(item(i))) order[fill[view_of[i]]++] = i;

    for (int d = 0; d < inv->count; ++d) {
        if (!is_view_item(item(d))) continue;
        // The drawing takes the other views first, then the elements of its own view like any view
        // item.
        if (item(d)->type == INVENTORY_DRAWING)
            for (int i = 0; i < inv->count; ++i)
                if (item(i)->type == element_type::view) add_child(d, i);
        int v = item(d)->view & 0xFF;
        for (int k = start[v]; k < start[v + 1]; ++k) add_child(d, order[k]);
    }
    pool_free(view_of);
    pool_free(order);
}

void list_inventory() {
    Inventory *inv = g.inventory;
    std::FILE *report = reading_report();
    if (!inv || !report) return;
    st_fprintf(report, "\nLIST OF ENTITIES IN CATIA FILE Version %s\n", "2.6");
    for (int t = 0; t < INVENTORY_TYPES; ++t) {
        // Types without items are not listed.
        if (!inv->type_count[t]) continue;
        char buffer[16];
        st_fprintf(report, " %5d entitie(s) %30s ( Type CATIA = %2d ) \n", inv->type_count[t], type_name(t, buffer), t);
    }
    std::fflush(report);
}

namespace {
// An integer right-aligned in `width` columns (more when it needs them), as "%<width>d".
char *put_right(char *at, int value, int width) {
    char digits[16];
    const char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const int n = static_cast<int>(end - digits);
    for (int i = n; i < width; ++i) *at++ = ' ';
    std::memcpy(at, digits, static_cast<std::size_t>(n));
    return at + n;
}
}  // namespace

void write_dependencies() {
    Inventory *inv = g.inventory;
    std::FILE *f = st_fopen("dependance.rap", "w");
    if (!f) return;
    // Written even without an inventory, in which case the report holds only this heading.
    st_fprintf(f, "\nINDEX  TYPE  NB_P  NB_F  PERES\t\tFILS");
    // One line an element: written in large pieces, as there may be hundreds of thousands.
    char piece[64 * 1024];
    // An upper bound for one line: a newline, three integers of at most 11 characters and three
    // gaps of two spaces make 1 + 33 + 6 = 40. It must grow if a column is added.
    const std::size_t LINE_MOST = 48;
    std::size_t used = 0;
    for (int i = 0; inv && i < inv->count; ++i) {
        // Flushes before the line is built, because put_right does not check the end of the
        // buffer.
        if (used + LINE_MOST > sizeof piece) {
            std::fwrite(piece, 1, used, f);
            used = 0;
        }
        char *at = piece + used;
        *at++ = '\n';
        at = put_right(at, item(i)->element, 5);
        *at++ = ' ', *at++ = ' ';
        at = put_right(at, item(i)->type, 4);
        *at++ = ' ', *at++ = ' ';
        at = put_right(at, item(i)->parent_count, 4);
        *at++ = ' ', *at++ = ' ';
        used = static_cast<std::size_t>(at - piece);
    }
    // Writes the last, partly filled piece, which the loop leaves behind.
    if (used) std::fwrite(piece, 1, used, f);
    std::fclose(f);
}
