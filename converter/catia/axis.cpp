// Axis systems: the table of their names listed by _gim3asnum, and the axis index of the
// conversions that take one.
#include "catia/axis.h"

#include <cstring>

#include "catia/catia_access.h"
#include "catia/catia_model.h"
#include "catia/container.h"
#include "catia/element_types.h"
#include "catia/inventory.h"
#include "settings/settings.h"
#include "support/pool.h"

namespace {

// An entry holds at most AXIS_NAME characters and a terminator, 28 of its 32 bytes; the rest stays
// zero.
const int AXIS_ENTRY = 32;
const int AXIS_NAME = 27;

struct AxisTable {
    char (*names)[AXIS_ENTRY];
    int count;
};

AxisTable g_axes;

}  // namespace

void axis_release() {
    pool_free(g_axes.names);
    g_axes = AxisTable{};
}

// Drops the pointer without pool_free, so it suits only a block that no longer has to be freed;
// axis_release is the one that frees.
void axis_forget() { g_axes = AxisTable{}; }

int axis_count() { return g_axes.count; }

// Replaces the table that _gim3asnam and axis_index_for_run read, so their indexes refer to the
// latest call. A failed scan or read leaves it empty, with count 0.
void _gim3asnum(const char *file_name, unsigned *count, int model, int *err) {
    catia_check_pool();
    axis_release();
    if (count) *count = 0;
    int e = 0;
    Settings *temporary = nullptr;
    // The layer filter below reads the current settings, so defaults stand in when none are set
    // and are removed again before returning.
    if (!settings_current()) {
        temporary = settings_create();
        if (!temporary) {
            if (err) *err = -1;
            return;
        }
        settings_defaults(temporary);
        settings_set_current(temporary);
    }
    int n = scan_models(file_name);
    if (n < 0) {
        e = n;
    } else {
        int view_start;
        e = read_catia_model(model, &view_start);
    }
    if (!e) {
        // the axis systems the layer filter accepts, in walk order
        int capacity = 0, found, end = 0;
        CatiaWalk w;
        walk_of_type(&w, element_type::axis_system);
        while (walk_next(&w, &found, &end) == 0 && !end) ++capacity;
        // Capacity counts the axis systems before the layer filter, so it is an upper bound: with
        // five systems and two rejected, five entries are allocated and count ends at 3.
        g_axes.names = capacity ? static_cast<char (*)[AXIS_ENTRY]>(pool_alloc(AXIS_ENTRY * static_cast<std::size_t>(capacity))) : nullptr;
        walk_of_type(&w, element_type::axis_system);
        while (g_axes.names && g_axes.count < capacity && walk_next(&w, &found, &end) == 0 && !end) {
            const Settings *s = settings_current();
            int layer = 0;
            elem_layer(found, &layer);
            if (s && s->layer_filter_count > 0 && !layer_accepted(layer)) continue;
            char *name = g_axes.names[g_axes.count++];
            std::memset(name, 0, AXIS_ENTRY);
            char text[CATIA_ELEMENT_NAME + 1];
            int length = 0;
            elem_name(found, text, sizeof text, &length);
            if (length > AXIS_NAME) length = AXIS_NAME;
            std::memcpy(name, text, static_cast<std::size_t>(length));
            // converted with the terminator after it, so the last character is kept
            ebcdic_to_ascii(name, length + 1);
        }
    }
    // Detached before being freed, so the current settings never point to released memory.
    if (temporary) {
        settings_set_current(nullptr);
        settings_free(temporary);
    }
    if (count) *count = static_cast<unsigned>(g_axes.count);
    if (err) *err = e;
}

// The name buffer must hold AXIS_NAME + 1 = 28 bytes. A null index counts as -1 and is refused
// like any other outside the table, leaving an empty name.
void _gim3asnam(int *index, int, char *name, int *err) {
    if (name) name[0] = '\0';
    catia_check_pool();
    int i = index ? *index : -1;
    if (i < 0 || i >= g_axes.count) {
        if (err) *err = AXIS_INDEX_OUTSIDE;
        return;
    }
    if (name) std::memcpy(name, g_axes.names[i], AXIS_NAME + 1);
    if (err) *err = 0;
}

// The run is ended first because axis_release frees its own block, which must happen before the
// whole pool is released.
void _gim3asfre() {
    if (!catia_check_pool()) catia_end_run();
    pool_release_all();
}

void catia_end_run() {
    release_inventory();
    axis_release();
    catia_release();
}

// A negative index means no axis system and succeeds with -1. An entry named exactly "*AXS1" plus
// three blanks also becomes -1, while an index equal to the count is an error.
int axis_index_for_run(int index, int *normalised) {
    *normalised = -1;
    if (index < 0) return 0;
    if (index >= g_axes.count) return AXIS_INDEX_OUTSIDE;
    *normalised = std::strcmp(g_axes.names[index], "*AXS1   ") == 0 ? -1 : index;
    return 0;
}
