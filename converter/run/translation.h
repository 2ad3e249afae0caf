// The translation phase of a run.
#pragma once

// Every top-level inventory item; each drawing is decoded, written as IGES and released.
// Returns 0, 1 when the run was asked to stop (checked at every item and at every element
// decoded or written), or -1 when the pool ran out.
int translate_items();
