// Shared machinery of the release routines: the select families, the kind table dispatch and
// the small helpers every release uses. Internal to the geometry model.
#pragma once
#include "geometry/records.h"
#include "support/pool.h"

// The select families; a kind row lists the families whose release accepts it.
enum Family : unsigned {
    FAMILY_POINT = 1u << 0,
    FAMILY_AXIS2_PLACEMENT = 1u << 1,
    FAMILY_PLACEMENT = 1u << 2,
    FAMILY_PCURVE_OR_SURFACE = 1u << 3,
    FAMILY_CURVE = 1u << 4,
    FAMILY_SURFACE = 1u << 5,
    FAMILY_BOUNDED_SURFACE = 1u << 6,
    FAMILY_GEOMETRIC_SET = 1u << 7,
    FAMILY_REPRESENTATION_ITEM = 1u << 8,
    FAMILY_SWEEP_SURFACE = 1u << 9,
    FAMILY_EDGE = 1u << 10,
    FAMILY_LOOP = 1u << 11,
    FAMILY_FACE = 1u << 12,
    FAMILY_PRESENTATION_STYLE = 1u << 13,
    FAMILY_CURVE_STYLE_FONT = 1u << 14,
    FAMILY_SYMBOL_STYLE = 1u << 15,
    FAMILY_CHARACTER_STYLE = 1u << 16,
    FAMILY_FILL_STYLE = 1u << 17,
    FAMILY_DEFINED_SYMBOL = 1u << 18,
    FAMILY_CALLOUT_ELEMENT = 1u << 19,
    FAMILY_TEXT_OR_CHARACTER = 1u << 20,
    FAMILY_DRAWING_REPLICA = 1u << 21,
    FAMILY_TRANSFORMATION = 1u << 22,  // no message: other kinds are read from the select itself
    FAMILY_SOLID = 1u << 23,           // no message
    FAMILY_HOLDER_TAG = 1u << 24,      // tags of NamedHolder that name a member
    FAMILY_SUBTYPE_CURVE = 1u << 25,   // members of b_spline_curve (127)
    FAMILY_SUBTYPE_SURFACE = 1u << 26, // members of b_spline_surface (230)
    FAMILY_SUBTYPE_SURFACE_CURVE = 1u << 27,  // members of surface_curve (190)
    FAMILY_TERMINATOR = 1u << 28,      // members of the terminator holder (818)
    FAMILY_CURVE_HOLDER = 1u << 29,    // members of the annotation curve holder
    FAMILY_SYMBOL_HOLDER = 1u << 30,   // members of the annotation symbol holder (849)
};

// For a kind the family accepts: releases *member by its kind and stores the result back,
// returns 1. For one of the family's empty kinds: returns 0. For any other kind: writes the
// family's message (if it has one) to the error log, leaves *member alone, returns 0.
int release_family_member(unsigned family, int kind, void **member);

// A header-first select of `family`: the carrier's use count, its member by kind, the carrier.
SelectEntity *release_select_of_family(SelectEntity *s, unsigned family);

struct NamedHolder;
// The release of a NamedHolder (font records, colour members, holders, tiles).
NamedHolder *release_holder_record(NamedHolder *h);

// True (and the count lowered) when another owner still holds the record.
template <class T>
inline bool still_owned(T *record) {
    if (record->header.use_count != 0) {
        --record->header.use_count;
        return true;
    }
    return false;
}

// Releases `count` elements of `array` with `release`, then frees the array; the slot is
// nulled.
template <class T>
inline void release_array(T **&array, int count, T *(*release)(T *)) {
    if (!array) return;
    for (int i = 0; i < count; ++i) array[i] = release(array[i]);
    pool_free(array);
    array = nullptr;
}

// Frees a pool string or array held in `slot` and nulls it.
template <class T>
inline void free_block(T *&slot) {
    pool_free(slot);
    slot = nullptr;
}

// Releases a net of `rows` rows of `columns` elements, row by row, then the row array.
template <class T>
inline void release_net(T ***&net, int rows, int columns, T *(*release)(T *)) {
    if (!net) return;
    for (int i = 0; i < rows; ++i) release_array(net[i], columns, release);
    pool_free(net);
    net = nullptr;
}

// Frees a net of reals row by row.
inline void free_real_net(double **&net, int rows) {
    if (!net) return;
    for (int i = 0; i < rows; ++i) pool_free(net[i]);
    pool_free(net);
    net = nullptr;
}
