// Access to the CATIA model read last: element lookup, element walks, attributes, names,
// links, bodies, blocks and geometry data, the settings element and the model-wide values.
// Every operation returns 0 or an error number; its results go through its pointers and
// are zero or empty on error. The model itself is never changed by an operation.
#pragma once

// Error numbers of the model access.
enum CatiaError {
    CATIA_OK = 0,
    CATIA_NO_SECTION2 = 8001,     // body section empty; header section empty or too short
    CATIA_NO_SECTION3 = 8002,     // directory section empty; block 117 missing
    CATIA_NO_MARKERS = 8003,      // marker ring start or set marker missing; type 2/3 without links
    CATIA_BAD_KIND = 8004,        // model of unrecognised kind
    CATIA_NO_SUCH_MODEL = 8005,   // model number not in the model list
    CATIA_INFO_UNREADABLE = 8008,
    CATIA_INFO_SHORT = 8009,
    CATIA_NO_DRAFTING = 5053,
    CATIA_BAD_PEN = 453,
    CATIA_SETTINGS_RING = -466,
    CATIA_BEYOND_MAP = -1001,
    CATIA_NO_ELEMENT = -1002,
    CATIA_LINK_BAD_ELEMENT = -1101,
    CATIA_LINK_NONE = -1105,
    CATIA_BROKEN_RING = -2001,
    CATIA_NO_BLOCK_ELEMENT = -2002,
    CATIA_NAME_BAD = -3001,
    CATIA_ATTR_BAD = -5001,
    CATIA_ATTR_NO_LINKS = -5003,
    CATIA_GEOMETRY_SHORT = -5009,
    CATIA_NO_SET_MARKER = -5010,
    CATIA_BODY_BAD = -6001,
    CATIA_BODY_NO_BLOCK = -6002,
    CATIA_BODY_MEMORY = -6003,
    CATIA_BODY_SIZE = -6004,
    CATIA_NO_BUFFER = -9001
};

// Longest element name returned by elem_name (longer names are cut).
constexpr int CATIA_ELEMENT_NAME = 80;

// ---- the model ----

// Reads model `model_number` of the file scanned last into the CATIA model. *view_start is
// the start of the drafting ring, or -1 when the model has none. Returns 0 or an error.
int read_catia_model(int model_number, int *view_start);
// The model number a run converts (1-based); kept here for the reading routines.
void catia_set_model_number(int number);
int catia_model_number();
// Closes the file and forgets the model list and directory (the pool is left alone): the
// run calls it in its end-of-run release before the pool goes.
void catia_release();
// The element numbers fixed by the read: root, walk start, view-ring start (-1: none).
int catia_root();
int catia_walk_start();
int catia_view_start();
// Number of directory entries (the bound of every walk).
int catia_entry_count();
// Element number of entry `index` (0-based, directory order); 0 when out of range.
int catia_entry_number(int index);
// Bodies read from the file since the last scan (inspection for tests and benches).
int catia_body_reads();

// ---- elements ----

int elem_index(int number, int *index);
// type; second = for type 3 the type named by link word 1, for 98 and 102 the subtype, else 0
int elem_type(int number, int *type, int *second);
int elem_attributes(int number, int *visible, int *colour, int *pen_weight, int *line_type);
int elem_layer(int number, int *layer);
int elem_view(int number, int *view);
// The name (first block when its code is 1) into name[capacity], cut to fit; *length is
// the length kept.
int elem_name(int number, char *name, int capacity, int *length);
int elem_geometry_size(int number, int *words);
// The first `words` words of the geometry data into buffer (words x 8 bytes).
int elem_geometry(int number, int words, unsigned char *buffer);
int elem_block_size(int number, int code, int *words);
int elem_block(int number, int code, int words, unsigned char *buffer);
int elem_last_block(int number, int *last);
// Number of 4-byte link words of the record (0 when it has none).
int elem_link_count(int number);
// The link words up to the first 0 into buffer (room for elem_link_count words) and count.
int elem_links(int number, int *buffer, int *count);
// continue_flag 0: the first link word; else the one after the last returned. *last is 1
// when the word returned is the last of the list.
int elem_link_next(int number, int continue_flag, int *word, int *last);

// ---- walks (each element of a ring at most once; -2001 where a ring breaks) ----

// Next element of `type` with a non-zero show byte after `from` (0: the walk start);
// *found = 0 and *end = 1 when the walk is back at the walk start. `from` must be on the
// ring (else -2001).
int next_of_type(int type, int from, int *found, int *end);
// Next element of any type but 0 and 36 after `from`, ending at ring_start (0: the walk
// start; from 0: start at ring_start).
int next_active(int ring_start, int from, int *found, int *end);
// from 0: the view-ring start; else the next view (type 30); *end when back at the start,
// whatever the start's type.
int next_view(int from, int *found, int *end);
// For a face (type 6): the first element of type 4 or 5 among the links of the element
// named by its link word 0; 0 when there is none.
int face_support(int number, int *support);
// A walk over several calls: each element of the ring comes once, in ring order; a ring
// that meets an element again or names a missing one ends the walk there with -2001 (said
// once in the error log), and every later call gives the same end. The caller owns the
// record, so walks may nest.
enum { CATIA_WALK_TYPE, CATIA_WALK_ACTIVE, CATIA_WALK_VIEWS };
struct CatiaWalk {
    int what;
    int type;
    int ring_start;
    int position;  // on the ring (-1 before the start for the views)
    int done;      // 1 at the end, an error after a break, else 0
};
void walk_of_type(CatiaWalk *walk, int type);         // next_of_type from the walk start
void walk_active(CatiaWalk *walk, int ring_start);    // next_active (ring_start 0: walk start)
void walk_views(CatiaWalk *walk);                     // next_view from 0
int walk_next(CatiaWalk *walk, int *found, int *end);

// Next layer-filter element (type 251) after `from` (0: after the root).
int next_layer_filter(int from, int *found, int *end);

// ---- model-wide values ----

struct ModelInformation {
    char first[11];
    char date[12];
    char time[9];
    char second[25];
    char third[25];
};
int model_information(ModelInformation *info);
int model_unit(double *millimetres);
int model_layers(int *current_layer, int *filter_active);
int colour_table_present(int *present);
// Levels in percent of a colour index (an index above 132 is first reduced by 133).
int colour_entry(int index, int *red, int *green, int *blue);
int pen_thickness(int weight, double *thickness);
int settings_block2_values(double *first, double *second);

// ---- the data cursor: one element's geometry data (or one block) at a time ----

// Loads the element's geometry data / its block of `code` under the cursor; *words is its
// size. The previous data is released.
int cur_load_geometry(int number, int *words);
int cur_load_block(int number, int code, int *words);
// Releases the data under the cursor.
void cur_release();
// Sets the cursor on an external buffer of `size` bytes.
void cur_set(const unsigned char *buffer, int size);
// Readers in sequence; a read past the end gives 0, leaves the cursor at the end and
// raises the overrun flag.
int cur_byte();
int cur_int16();
int cur_word24();
double cur_real32();
double cur_real64();
void cur_skip_bytes(int n);
void cur_skip_int16(int n);
void cur_skip_int32(int n);
void cur_skip_words(int n);
// After `read` bytes of a field of `words` words: skips the rest and returns 0, or returns
// 1 (cursor unmoved) when more was read than the field holds.
int cur_close_field(int read, int words);
int cur_position();
int cur_size();
// 1 once a reader has run past the end since the last cur_set.
int cur_overrun();
// Reals read as 0 because they were NaN or infinite, since the last reset.
int cur_nonfinite_reals();
void cur_reset_nonfinite_reals();
