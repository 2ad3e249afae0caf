// The inventory's module state, apart from the inventory building so that the model
// access and the axis systems can reach it without the read driver's dependencies.
#pragma once
#include "catia/inventory.h"

struct InventoryState {
    Inventory *inventory;
    int *child_room;     // per item: room of its child list
    int *item_of_entry;  // per directory entry: its item, or -1
    int entries;         // size of item_of_entry
};

InventoryState &inventory_state();
