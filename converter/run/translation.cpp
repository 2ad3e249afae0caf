// The translation phase: the loop over the inventory's top-level items; each drawing is
// decoded into the geometry model, written as IGES and released.
#include "run/translation.h"

#include <cstdio>

#include "catia/element_types.h"
#include "catia/inventory.h"
#include "catia/translate.h"
#include "geometry/compact.h"
#include "geometry/drawing.h"
#include "iges/iges_drawing.h"
#include "iges/iges_writer.h"
#include "run/progress.h"
#include "settings/settings.h"
#include "support/element_report.h"
#include "support/files.h"
#include "support/format.h"
#include "support/index_stack.h"
#include "support/pool.h"

namespace {

const InventoryItem *item_at(int j) {
    const Inventory *inv = inventory();
    if (!inv || j < 0 || j >= inv->count) return nullptr;
    return &inv->items[j];
}

// The elements of a drawing item and of its leading view items: the steps of its progress.
int drawing_elements(const InventoryItem *drawing) {
    long long n = drawing->child_count;
    for (int k = 0; k < drawing->child_count; ++k) {
        const InventoryItem *child = item_at(drawing->children[k]);
        if (!child || child->type != element_type::view) break;
        n += child->child_count;
    }
    return n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n);
}

// The entities a drawing's views hand to the writer: the steps of its writing progress.
int drawing_entities(const Drawing *d) {
    long long n = d->loose_count;
    for (int i = 0; i < d->view_count; ++i)
        if (d->views && d->views[i]) n += d->views[i]->entity_count;
    return n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n);
}

// The last drawing written. Its records go back just before the next drawing is decoded,
// or with the whole pool at the end of the run: a model's last drawing (often its only
// one) is then not walked record by record only to be given back before the pool is.
Drawing *held_drawing = nullptr;
unsigned long held_generation = 0;

void release_held_drawing() {
    if (held_drawing && held_generation == pool_generation()) release_drawing(held_drawing);
    held_drawing = nullptr;
}

// One drawing item: decoded, written and released. Returns 0, or -1 when the pool ran out.
int translate_drawing(int j) {
    release_held_drawing();
    Drawing *drawing = new_drawing();
    if (!drawing) return -1;
    // Records made and given back entity after entity reuse the same few blocks.
    pool_quick_lists(1);
    begin_progress_stage();
    // Decoding moves the bar from 4 to 50 % element by element, writing from 50 to 95 %.
    progress_span(4, 50, drawing_elements(item_at(j)));
    int err = decode_drawing(j, drawing);
    if (err == 0 && !progress_stop_requested()) {
        progress_span(50, 95, drawing_entities(drawing));
        // Each drawing's pointers start on an empty stack.
        stack_reset();
        write_drawing(drawing);
    }
    compact_records_release_spares();
    pool_quick_lists(0);
    report_progress(100, 95);
    held_drawing = drawing;
    held_generation = pool_generation();
    if (progress_stop_requested()) return 1;
    report_progress(100, 100);
    return err;
}

}  // namespace

int translate_items() {
    const Inventory *inv = inventory();
    const Settings *s = settings_current();
    if (!inv || !s) return 0;
    for (int j = 0; j < inv->count; ++j) {
        if (progress_check()) return 1;
        const InventoryItem *item = &inv->items[j];
        if (item->parent_count != 0) continue;
        if (item->blanked && s->VISIBILITY == -1) {
            element_dropped(item->element, item->type, REASON_BLANKED);
            continue;
        }
        // A part that cannot be begun ends the translation: nothing more could be written.
        if (iges_split_when_too_large() != 0) return -2;
        if (item->type != INVENTORY_DRAWING) {
            if (std::FILE *report = reading_report())
                st_fprintf(report, "\ntraitement data : entite %d de type %d non traitee", j, item->type);
            char line[48];
            st_sprintf(line, "Entity type %d  not process ", item->type);
            progress_list_line(line);
            count_untranslated();
            element_dropped(item->element, item->type, REASON_NOT_DRAFTING);
            continue;
        }
        if (s->DRAW != 0) {
            element_dropped(item->element, item->type, REASON_FILTERED);
            continue;
        }
        int err = translate_drawing(j);
        if (err != 0) return err;
    }
    return 0;
}
