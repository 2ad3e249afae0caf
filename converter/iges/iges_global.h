// The values of the IGES Global section taken from the model, and the model's colour table
// that the entity writers turn into colour attributes. The read driver fills both; the
// writer reads them; the run releases them at its end.
#pragma once

// Size of each short numeric or coded Global field (text and terminator). The dates the
// read driver may store ("YYMMDD.HHNNSS") need 14 bytes, the units name 15.
enum { IGES_GLOBAL_FIELD = 16 };

struct IgesGlobalParameters {
    // Start texts: the first one is the text of the Start record. Null/0 = none (a banner
    // is written instead).
    int start_text_count;
    char **start_texts;
    // Texts written as Hollerith strings; null or "" = the default ("Unknown").
    char *file_name;
    char *native_system;
    char *preprocessor_version;
    int author_count;
    char **authors;
    int organisation_count;
    char **organisations;
    // Short fields in Global order; "" = the default of the Global table.
    char integer_bits[IGES_GLOBAL_FIELD];
    char single_power[IGES_GLOBAL_FIELD];      // single precision maximum power of ten
    char single_digits[IGES_GLOBAL_FIELD];     // single precision significant digits
    char double_power[IGES_GLOBAL_FIELD];      // double precision maximum power of ten
    char double_digits[IGES_GLOBAL_FIELD];     // double precision significant digits
    char model_scale[IGES_GLOBAL_FIELD];
    char units_flag[IGES_GLOBAL_FIELD];        // "2" (MM) or "1" (INCH)
    char units_name[IGES_GLOBAL_FIELD];
    char weight_gradations[IGES_GLOBAL_FIELD]; // maximum number of line weight gradations
    char max_weight_width[IGES_GLOBAL_FIELD];  // width of maximum line weight
    char date_time[IGES_GLOBAL_FIELD];         // date and time of file generation
    char resolution[IGES_GLOBAL_FIELD];        // minimum user-intended resolution
    char max_coordinate[IGES_GLOBAL_FIELD];    // approximate maximum coordinate value
    char version_flag[IGES_GLOBAL_FIELD];
    char drafting_standard[IGES_GLOBAL_FIELD];
};

// The run's record (module-wide, zero-filled at load and after iges_release_global_parameters).
IgesGlobalParameters *iges_global_parameters();
// Stores a pool copy of `text` (null = "") in *slot, releasing the text it held. Returns 0,
// or -1 when the pool is exhausted (the slot then holds null).
int iges_set_text(char **slot, const char *text);
// A pool array of `count` null text slots (null for count <= 0).
char **iges_new_text_list(int count);
// Copies `text` into a short field, cut to fit.
void iges_set_field(char (&field)[IGES_GLOBAL_FIELD], const char *text);
// Frees every text and list of the record and zero-fills it.
void iges_release_global_parameters(IgesGlobalParameters *globals);

// One colour of the model: its key (the colour number that negative colour attributes
// name), the directory pointer written for it (0 until then; see begin_entity) and its red,
// green and blue levels in percent (0 to 100).
struct ColourEntry {
    int key;
    int pointer;
    double red, green, blue;
};

enum { COLOUR_TABLE_SIZE = 128 };

struct ColourTable {
    int count;  // used entries (at most COLOUR_TABLE_SIZE)
    ColourEntry entries[COLOUR_TABLE_SIZE];
};

// The model's colour table read by the writer; null when the model has none. The table
// belongs to whoever built it (a pool record); the run sets it back to null at its end.
ColourTable *iges_colour_table();
void iges_set_colour_table(ColourTable *table);
