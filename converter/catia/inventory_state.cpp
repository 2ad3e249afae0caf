// The inventory record of the run: creation, release and the layer filter.
#include "catia/inventory_state.h"

#include <cstring>

#include "catia/catia_model.h"
#include "settings/settings.h"
#include "support/pool.h"

namespace {
InventoryState g;
}  // namespace

InventoryState &inventory_state() { return g; }

Inventory *inventory() { return g.inventory; }

void inventory_forget() { g = InventoryState{}; }

int inventory_create() {
    // An earlier run's inventory went with its pool: forget it, never free it.
    g = InventoryState{};
    g.inventory = static_cast<Inventory *>(st_malloc(sizeof(Inventory)));
    if (!g.inventory) return -1;
    std::memset(g.inventory, 0, sizeof(Inventory));
    return 0;
}

void release_inventory() {
    if (g.inventory) {
        for (int i = 0; i < g.inventory->count; ++i) pool_free(g.inventory->items[i].children);
        pool_free(g.inventory->items);
        pool_free(g.inventory);
    }
    pool_free(g.child_room);
    pool_free(g.item_of_entry);
    g = InventoryState{};
}

int layer_accepted(int layer) {
    const Settings *s = settings_current();
    if (!s || s->layer_filter_count <= 0 || !s->layer_filter) return 1;
    bool all_negative = true;
    for (int i = 0; i < s->layer_filter_count; ++i) {
        int entry = s->layer_filter[i];
        if (entry == layer) return 1;
        if (entry == -layer) return 0;
        if (entry >= 0) all_negative = false;
    }
    return all_negative ? 1 : 0;
}
