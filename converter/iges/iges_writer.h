// The IGES writing context of a run and the protocol through which every entity reaches
// the file: the Start and Global sections, one entity's directory entry and parameter
// records, the Terminate record, the joining of the two temporary section files into an
// output file, output parts and the output inventory.
#pragma once
#include <cstddef>
#include <cstdio>

#include "iges/iges_global.h"
#include "iges/iges_sections.h"
#include "support/section_file.h"

enum {
    IGES_TYPE_COUNT = 423,  // per-type counters, indexed by IGES entity type 0 to 422
    IGES_LABEL_SIZE = 9,    // entity label: 8 characters and the terminator
    IGES_NAME_SIZE = 256,   // output file name buffer (as the run's names)
    IGES_WRITE_FAILED = -7, // IgesWriter::failed after a failed write (PLANEX_WRITE_FAILED)
};

// The attributes of the entity being written, set by begin_entity and written by
// write_directory_entry.
struct IgesEntityAttributes {
    int type;
    int structure;
    int view;
    int transform;
    int label_display;
    int form;
    int line_font;
    int colour;
    int level;
    int line_weight;
    int blank_status;
    int subordinate;
    int entity_use;
    int hierarchy;
    char label[IGES_LABEL_SIZE];
    int subscript;
};

struct DirectoryStore;

struct IgesWriter {
    int entity_count;        // entities written into the current output part
    std::FILE *fdir;         // "fdir": Start, Global and Directory Entry records
    std::FILE *fpar;         // "fpar": Parameter Data and Terminate records
    // Where fdir and fpar are held when the run made them as section files (memory first);
    // null when they are plain files.
    SectionFile *dir_section;
    SectionFile *par_section;
    // The part's Directory Entry records held as numbers (see iges_directory.h), made with
    // the first entity when dir_section may hold a large part; refused: not to be tried again.
    DirectoryStore *dir_store;
    bool dir_store_refused;
    IgesEntityAttributes current;
    int depth;               // nesting depth of the writers; 1 = a top-level entity
    int type_counts[IGES_TYPE_COUNT];
    int orientation;         // 1, or another value while a reversed curve is written
    double text_scale;       // 1.0, or the view scale while a view's entities are written
    int part;                // output part counter, 1 for the first file
    int current_transform;   // matrix pointer for entities whose own transform is negative
    int current_view;        // pointer of the last view entity written
    // The output file and its name, owned by the run: next_output_part replaces the file
    // in *output and the name in output_name when it starts a new part.
    std::FILE **output;
    char *output_name;
    std::size_t output_name_size;
    // -2 once a new output part could not be opened, IGES_WRITE_FAILED once a write, flush
    // or close of a part's files failed: the run stops writing.
    int failed;
    // Set while the geometry profile writes its copies of annotations: they are flagged as
    // annotation whatever their type.
    int annotation_copy;
    // The section counters and the record line being packed.
    IgesSections sections;
    // The writers' depths and latches: how deep curves and surfaces nest, the surface whose
    // curves are being written (0: none), whether an angular dimension's group is being
    // written under DIM_TO_GSET and RUDAX, whether the parameters are a Null entity's (and
    // dropped), and whether the views-suppressed drawing was written (one per run).
    int curve_nesting;
    int surface_nesting;
    int surface_pointer;
    int in_angular_group;
    int null_entity;
    int views_suppressed;
    // The run's hooks (see iges_set_hooks); null for a writer made outside a run.
    int (*step_hook)();
    void (*part_hook)(const char *name);
    // The stroke font the profile could not read was said in the error log (once a run).
    int stroke_font_said;
};

// ---- the context ----
// A pool record set by iges_writer_reset; it becomes the current writer. Null when the pool
// is exhausted.
IgesWriter *iges_writer_create();
// Every field zero but orientation 1, text scale 1.0, part 1 and the section counters 1: the
// writer's state at the start of a run.
void iges_writer_reset(IgesWriter *writer);
// Forgets the current writer (files are the run's to close) and frees the record.
void iges_writer_release(IgesWriter *writer);
// The current writer (null outside a run).
IgesWriter *iges_writer();
// Gives the writer the run's output file slot and name buffer (see IgesWriter::output).
void iges_set_output(std::FILE **output, char *name, std::size_t name_size);

// ---- file layout ----
// Phase "7> INIT_ECRITURE": a units flag "1" becomes "2" with "MM" when INCH_TO_MM is 1,
// then iges_start_output.
void iges_init_writing(IgesGlobalParameters *globals);
// Writes the Start record and the Global section of a new output file into "fdir".
void iges_start_output(const IgesGlobalParameters *globals);
// Appends one Global parameter: kind 0 formatted value, 1 Hollerith string, 2 last value.
void add_global_parameter(const char *text, int kind);
// Writes the Terminate record into "fpar" and sets the section counters back to 1.
void write_terminate();
// Copies "fdir" then "fpar" (open for reading) into the output file.
void join_sections(std::FILE *output, std::FILE *fdir, std::FILE *fpar);
// Finishes the current output part (Terminate record, sections joined into the output
// file); with flag 1 begins the next part under the next name. Returns 0, -2 when a file
// of the new part cannot be opened, or IGES_WRITE_FAILED when a write failed (the writer
// then stops writing: failed holds the result).
int next_output_part(int start_new_part);
// Before a drawing: begins the next output part when the two temporary files together
// hold more than TAILLE_MAX bytes (buffered records included). Returns next_output_part's
// result, or 0 when no part was begun.
int iges_split_when_too_large();
// "INVENTAIRE DE SORTIE": the per-type counts, to the writing report.
void write_output_inventory();
// The name printed for an IGES type in the output inventory ("" when it has none).
const char *iges_type_name(int type);

// ---- hooks the run installs ----
// The step hook is called for every entity of a view before it is written; when it returns
// non-zero the run is stopping and the view's remaining entities are left out. The part hook
// is called with the name of every output part once its sections are joined into it. Both
// are the current writer's: nothing is set without one.
void iges_set_hooks(int (*step)(), void (*part_written)(const char *name));
// 1 when the entities still to be written are to be left out (the step hook said stop).
int iges_writing_step();

// ---- one entity ----
// Sets the current entity attributes from a record's header values and the settings:
// colour definitions written on first use, view, subordinate switch, weight, label and the
// site options (RUDAX, MOLDEN2).
void begin_entity(int type, int transform, int view, int form, int line_font, int colour, int level,
                  int line_weight, int blank_status, int subordinate, int entity_use, int hierarchy,
                  const char *name, long identifier);
// Empties the parameter line, remembers the entity's first parameter record and adds the
// entity type as the first parameter.
void start_parameters();
// Appends one formatted parameter (its "," is added here).
void add_parameter(const char *text);
// The same, of a text whose length is known.
void add_parameter_text(const char *text, int length);
// The same, of a number's text: digits, sign, point (no Hollerith string), its value
// checked for being finite by the caller.
void add_number_text(const char *text, int length);
// Pads the parameter line to 64 columns and writes it as one Parameter record.
void flush_parameter_line();
// Ends the parameter data, writes the directory entry, pushes its pointer on the index
// stack and returns it.
int end_entity();
// The entity use flag of an entity of this type and form: 1 annotation, 2 definition, else 0.
int iges_entity_use(int type, int form);
// The two Directory Entry records of the current entity; returns its pointer.
int write_directory_entry();
// The digit a Directory Entry record shows for a status value: its first decimal digit, the
// sign dropped.
char status_digit(int value);
// The two Directory Entry records of an entity with these attributes, whose first record is
// numbered `pointer`, as 80 characters each and a terminator.
void format_directory_entry(const IgesEntityAttributes &e, int pointer, int first_parameter, int line_count,
                            char (&first)[IGES_RECORD + 1], char (&second)[IGES_RECORD + 1]);
// "%dH%s" of `text` into `destination` (cut to `size`, terminated).
void hollerith(char *destination, std::size_t size, const char *text);
template <std::size_t N>
inline void hollerith(char (&destination)[N], const char *text) { hollerith(destination, N, text); }

// The IGES colour number of a colour entry (each level of 10 percent or more counts as on).
int standard_colour(const ColourEntry *entry);
// Writes a Colour Definition entity (314) for the entry; pushes and returns its pointer.
int write_colour_definition(const ColourEntry *entry);

// ---- inspection, for tests ----
// Next sequence numbers of the Start, Global, Directory and Parameter sections.
struct IgesSectionCounters {
    int start, global, directory, parameter;
};
IgesSectionCounters iges_section_counters();
