// The inventory of the model read: the items (drawing, views, elements) filtered by
// layer with their parent and child links, the listing by CATIA type in the reading report
// and the dependency report.
#pragma once

// Item type of the drawing (the first view of the drafting ring).
constexpr int INVENTORY_DRAWING = 1002;
// Counters per CATIA type: types 0 to 1003.
constexpr int INVENTORY_TYPES = 1004;

struct InventoryItem {
    int type;          // CATIA element type, or INVENTORY_DRAWING
    int element;       // element number
    int parent_count;  // items listing this one as a child (a face's support also counts 1)
    int child_count;
    int view;          // view number (drawing and view items)
    int blanked;       // 1 when the element is not visible
    int *children;     // item indices, child_count of them (pool)
};

struct Inventory {
    int count;
    int capacity;
    InventoryItem *items;
    int type_count[INVENTORY_TYPES];
};

// The run's inventory (null until inventory_create).
Inventory *inventory();
// Creates the run's empty inventory from the pool; 0, or -1 when the pool is exhausted.
int inventory_create();
// Frees the items, their child lists and the inventory.
void release_inventory();

// 1 when the [FILTRAGE LAYER] list of the current settings accepts the layer.
int layer_accepted(int layer);
// Appends an item for the element unless the layer filter rejects it; returns the item's
// index, or -1 when nothing was added (rejected, or the inventory is full).
int add_item(int type, int element);
// The inventory phase: 1 when cancelled through the progress, -1 when the items cannot be
// allocated, else 0.
int build_inventory();
// The post-read step, in this order.
void link_children();
void list_inventory();
void write_dependencies();
