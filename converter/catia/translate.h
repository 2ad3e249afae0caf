// The translation of a read CATIA model into the geometry model, one drawing at a time: the
// decoding of a drawing and its views, the element filter and the dispatch of each element to
// the decoder of its type, the common header filled from an element's attributes, the
// geometry reading shared by the decoders, and the decoding context (current view and ditto
// angle and scale) that the decoders read.
#pragma once

struct Drawing;
struct View;
struct CartesianPoint;
struct EntityRef;
struct EntityHeader;

// ---- the count of untranslated elements ----

// Items and elements that were not translated since the last reset (the run summary takes
// the inventory count minus this).
int translation_untranslated();
// One more untranslated element (groups raise it for members left at kind -1).
void count_untranslated();
// Back to 0: the run does it before the translation phase.
void reset_translation();

// ---- drawings and views ----

// Fills `drawing` (a new, empty record) from the drawing item: its views with their origins,
// the drawing's own view last, and the entities of every view. Returns 0, or -1 when the pool
// is exhausted (what was built stays in the drawing for its release).
int decode_drawing(int item, Drawing *drawing);
// Fills `view` and its origin point from a view item, and decodes its entities.
int decode_view(int item, View *view, CartesianPoint *origin);

// ---- elements ----

// 1 when the element is to be translated (by its type, second value and the settings).
int element_filter(int number);
// Decodes the element into `ref`; leaves ref->kind -1 (and no member) when nothing was made.
void decode_element(int number, EntityRef *ref);
// The header of a record from the element's layer, attributes and name.
void fill_header(int number, EntityHeader *header);
// 0 when an element of this blank status is to be dropped (blanked and VISIBILITY -1).
int keep_blanked(int blank_status);
// The element number a decoder works on: `number` itself when flag is not 0, else the element
// of inventory item `number` (0 when there is no such item).
int decoder_element(int number, int flag);

// ---- geometry data under the data cursor ----

// Puts the element's geometry data under the data cursor. Returns 0, the read's error, or -1
// for an element without geometry data.
int open_geometry(int number);
// The same for the element's block of `code`.
int open_block(int number, int code);
// Releases the data under the cursor.
void close_geometry();

// ---- the decoding context ----

// Read by every decoder: the view being decoded, and the ditto whose contents are being
// decoded (angle 0 and scale 1 outside a ditto).
struct DecodingContext {
    double view_angle;
    double view_scale;
    double ditto_angle;
    double ditto_scale;
};
DecodingContext *decoding_context();

// ---- the dittos' budget ----

// A new drawing: its dittos' contents may again meet as many elements as the model allows
// (a fixed floor plus a multiple of the directory's entries).
void begin_ditto_budget();
// What is left of it (the elements the dittos' set walks may still meet).
long ditto_budget_left();
