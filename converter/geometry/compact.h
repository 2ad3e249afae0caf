// Compact forms of the view entities a drawing holds most of: lines, circles and ellipses.
//
// A drawing is decoded whole before it is written, so every entity's records stay in memory
// until the writer reaches it. A line is five records (the line, two points, a vector and its
// direction), a trimmed circle eleven; their headers alone outweigh their numbers. Once its
// element is decoded, such an entity is held as one block of its numbers and its header, and
// the writer gets the records back, the same field for field, just before it writes them.
//
// Only an entity of exactly the shape its decoder builds is made compact: every record
// present, none shared, each record's header the default one or the copy its decoder makes.
// Anything else stays as it is.
#pragma once
#include "geometry/records.h"

// Compact blocks hang on a reference with one of these kinds (see kinds.h).
struct CompactLine;
struct CompactConic;
CompactLine *release_compact_line(CompactLine *c);
CompactConic *release_compact_conic(CompactConic *c);

// Whether view entities are made compact: on, unless PLANEX_COMPACT_RECORDS=0 is in the
// environment when `compact_records_choose` is called (at the start of each run).
void compact_records_choose();

// Replaces the member of a view entity of kind line, or of kind curve holding a circle or an
// ellipse (whole or trimmed), by its compact block and releases the records; the block keeps
// `source_type`, the type of the element decoded. Returns 1 when it did; 0 when the entity
// is of another shape, compaction is off, or the pool refused the block (the entity is then
// left untouched).
int compact_view_entity(EntityRef *ref, int source_type);

// What expand_view_entity took from a compact entity: its kind and its block.
struct CompactBlock {
    int kind;
    void *block;
};

// Gives a compact view entity its records back, keeping its block in `saved`. Returns 1 when
// it did, 0 when the entity was not compact (nothing changes), -1 when the pool ran out
// (the entity stays compact).
int expand_view_entity(EntityRef *ref, CompactBlock *saved);

// After the writer: makes an expanded entity compact again with its block. Its records are
// kept for the next entity of the same shape when the writer left them as they were linked
// (every field is filled again then), and released otherwise, whatever the writer left in
// them; the compact blocks go back with the drawing, in the order they were made.
void recompact_view_entity(EntityRef *ref, const CompactBlock &saved);

// Gives back the records kept for the next expansion (see recompact_view_entity): at the
// end of each drawing's writing.
void compact_records_release_spares();

// The element type given to compact_view_entity (0 when the entity is not compact) and, in
// `element`, the element's number, so that an entity the writer cannot have back is named.
int compact_source(const EntityRef *ref, int *element);
