// The CATIA model held in memory (one per loaded module): the model list of the file
// scanned last, the open file, and the directory of the model read last. Internal to the
// CATIA access code; the rest of the converter goes through catia_access.h.
#pragma once
#include <cstdio>

// Longest model name kept (card 0 converted gives at most 79 characters).
constexpr int CATIA_MODEL_NAME = 80;

struct CatiaModelInfo {
    char name[CATIA_MODEL_NAME];
    int number;  // 1-based, file order
    int kind;    // CatiaKind
    long section_offset[3];
    long section_length[3];
};

struct DirectoryEntry {
    int number;
    int next;
    int prev;
    short type;
    short subtype;
    int body_words;
    int body_address;  // 1-based word address in section 2; 0 when there is no body
    unsigned char view;
    unsigned char layer;
    unsigned char show;
    unsigned char colour;
    unsigned char pen;
    unsigned char font;
    unsigned char ring_reported;  // 1 once a break of the ring that starts here was logged
    int link_bytes;
    const unsigned char *links;  // into the model's link store
};

// A ring as the walks see it: the entries met following next numbers from its start, in
// order, until the start comes back (closed), or a number names no element or an element
// met before (broken: the ring ends after `last`, whose next is `to`). Each element is met
// once, so no walk lists an element twice, and a walk costs the ring's length whatever the
// damage. Computed on first use and kept in a few slots for the walks that follow.
struct RingPath {
    int start;      // element number; 0: the slot is free
    int *sequence;  // entry indices, sequence[0] the start's
    int length;
    int capacity;
    int closed;
    int last;       // element number before the break (0 when the start itself is missing)
    int to;         // the number its next link names
    int *mark;      // per entry index: `stamp` when the entry is on this path
    int *position;  // per entry index: its position, valid where mark == stamp
    int stamp;
    unsigned used;  // for reusing the slot used least recently
};
constexpr int CATIA_RING_SLOTS = 4;

// Number -> index lookup for sparse numbering, sorted by number.
struct NumberSlot {
    int number;
    int index;
};

struct CatiaModel {
    // file scanned last
    std::FILE *file;
    long file_size;
    CatiaModelInfo *models;
    int model_count;
    int model_capacity;

    // model read last
    int read;  // 1 once a model has been read
    int model_number;  // requested by the run (setter), 1-based
    int kind;
    long body_base;
    long body_length;
    long header_offset;
    long header_length;
    long directory_offset;
    long directory_length;

    DirectoryEntry *entries;
    int entry_count;
    unsigned char *link_store;
    // Dense map (number -> index, -1 absent) when the numbers are not too sparse for the
    // directory's size; otherwise the sorted slots. map_size is largest number + 1.
    int *map;
    NumberSlot *sorted;
    int map_size;

    int root;
    int marker_start;
    int walk_start;
    int view_start;

    RingPath rings[CATIA_RING_SLOTS];
    unsigned ring_clock;
    int missing_start_reported;  // 1 + the ring start naming no element that was logged
    int read_number;  // number of the model read (for messages)

    double pens[6];
    int pens_valid;   // 1: read; 0: not yet looked up; <0: the lookup's error, remembered
    int arrow_sizes_missing_reported;  // 1 once the run was told the model has no arrow sizes
    // Settings element of each settings block looked up (0: not yet; <0: the lookup's error).
    int settings_element[3];
    int link_cursor;
    int body_reads;  // bodies read from the file since the last scan (for tests, benches)
};

// The module's one CATIA model.
CatiaModel *catia_model();
// Forgets the model read last (its directory and links go back to the pool).
void catia_release_directory();
// Reads the current model's body section whole, once, so that no body costs a read or an
// allocation of its own; without memory for it bodies are read one by one (elements.cpp).
void catia_load_bodies();
// Forgets the body section read for the current model (elements.cpp).
void catia_release_bodies();
// Forgets everything held in the pool and closes the file; the pool itself is untouched.
void catia_forget();
// Reads n bytes at a file offset; 1 when all were read.
int catia_read_at(long offset, void *buffer, long n);
// The entry of an element number: 0 with *entry set, -1001 beyond the map, -1002 absent.
int find_entry(int number, DirectoryEntry **entry);
// Hands a pool buffer to the data cursor, which releases it with the element.
void cur_adopt(unsigned char *buffer, int size);
// Empties the data cursor when it reads bytes in [from, from + bytes) that it does not own,
// before those bytes go.
void cur_forget_view(const unsigned char *from, long bytes);
// Forgets pointers into a pool that is no longer there (without freeing them) and closes
// the file.
void catia_drop();
// Forgets the cursor's data without freeing it (the pool is gone).
void cur_drop();
// 1 (after forgetting every pointer into it) when the pool holds no block, else 0.
int catia_check_pool();
// Forget the axis table / the inventory without freeing (the pool is gone).
void axis_forget();
void inventory_forget();
