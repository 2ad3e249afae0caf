/*
 * planex.h - the C interface of the planex converter module, for its hosts.
 *
 * A host loads planex.so by file name (dlopen), resolves these names (dlsym) and calls
 * them. Texts are zero-terminated 8-bit strings; window handles are the opaque integers
 * of the platform's dialog toolkit. One conversion at a time per loaded module.
 */
#ifndef PLANEX_H
#define PLANEX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An opaque window handle; 0 is "no window". */
typedef intptr_t planex_window;

/* Results of the conversion entry points. */
enum planex_run_result {
    PLANEX_CONVERTED = 0,          /* the output file is complete */
    PLANEX_CANCELLED = 1,          /* the user or the host stopped the run */
    PLANEX_INIT_FAILED = -1,       /* the run's records could not be allocated */
    PLANEX_OPEN_FAILED = -2,       /* a file of the run could not be opened, or a name is too long */
    PLANEX_BAD_AXIS = -3,          /* the axis index lies outside the model's axis-system table */
    PLANEX_READ_FAILED = -5,       /* the model could not be read */
    PLANEX_TRANSLATE_FAILED = -6,  /* the translation loop failed */
    PLANEX_NO_SETTINGS = -13       /* the settings file could not be opened */
};

/* The conversion report. Every run that got past its initialisation writes, as its last step
 * and beside its other run files (current directory), the text file named below: one record
 * a line, fields separated by one tab, the first field naming the record. Text fields have
 * their tabs and line ends turned into blanks. Records, in this order:
 *
 *   planex-conversion-report <TAB> 1          format and its version (always first)
 *   version <TAB> V                           the module's version
 *   input <TAB> NAME                          the input file as the host named it
 *   model <TAB> N <TAB> NAME                  the model number and its name ("" if not read)
 *   result <TAB> R                            the run's result (enum planex_run_result)
 *   read <TAB> T <TAB> COUNT                  elements read, per CATIA type T (0..1003;
 *                                             1002 is a drawing)
 *   written <TAB> T <TAB> COUNT <TAB> NAME    entities written, per IGES type T, with the
 *                                             type's name ("" when it has none)
 *   part <TAB> FILE                           every output part the run completed, in
 *                                             order (a split run has several; one that
 *                                             wrote nothing may name a file it removed)
 *   element <TAB> NUMBER <TAB> T <TAB> CODE <TAB> KEY <TAB> TEXT
 *                                             one element that was not translated or was
 *                                             dropped: its element number, CATIA type, the
 *                                             reason's code, stable key and English text
 *   warning <TAB> CODE <TAB> KEY <TAB> TEXT   one warning of the run
 *   end                                       the report is complete (always last)
 *
 * Reason codes: 1 filtered (a setting filters the element out), 2 blanked, 3 unsupported
 * (no decoder or writer), 4 data_short, 5 non_finite, 6 ring_broken, 7 ditto_budget,
 * 8 bad_data, 9 no_memory, 10 not_written, 11 self_ditto, 12 not_drafting (an element
 * outside every drawing: 3D geometry, axis systems). Warning codes: 1 ring_broken,
 * 2 split_parts, 3 empty_output (nothing to translate: the run leaves no output and
 * returns 0), 4 ditto_budget, 5 dropped, 6 other. New codes and record names may be added;
 * readers skip what they do not know. A host that does not read the file loses nothing. */
#define PLANEX_CONVERSION_REPORT "conversion.rap"

/* Converts model number `model` (1-based) of `input` into the IGES file `output`, under the
 * settings file `settings`. Shows its own progress window owned by `window`. */
typedef int (*planex_execute_fn)(const char *input, const char *output, const char *settings,
                                 planex_window window, int model);
/* As execute, with an index into the model's axis-system table (negative: none). */
typedef int (*planex_execute_repere_fn)(const char *input, const char *output, const char *settings,
                                        planex_window window, int model, int axis);
/* As execute_repere; progress goes to three host text controls as percentages, and the run
 * stops when *cancel holds 1 (cancel must stay readable for the whole run). */
typedef int (*planex_execute2_fn)(const char *input, const char *output, const char *settings,
                                  planex_window window, int model, int axis,
                                  planex_window control0, planex_window control1,
                                  planex_window control2, int *cancel);
/* As execute2, with five host text controls (one per progress stage 0..4). */
typedef int (*planex_execute3_fn)(const char *input, const char *output, const char *settings,
                                  planex_window window, int model, int axis,
                                  const planex_window *controls, int *cancel);

int execute(const char *input, const char *output, const char *settings,
            planex_window window, int model);
int execute_repere(const char *input, const char *output, const char *settings,
                   planex_window window, int model, int axis);
int execute2(const char *input, const char *output, const char *settings,
             planex_window window, int model, int axis,
             planex_window control0, planex_window control1, planex_window control2,
             int *cancel);
int execute3(const char *input, const char *output, const char *settings,
             planex_window window, int model, int axis,
             const planex_window *controls, int *cancel);

/* ---- model access (for hosts listing models before a conversion) ---- */

/* Scans a CATIA file: *count models; *err 0, -1 (cannot open) or -2 (no model). */
void _gimnum(const char *file_name, int *count, int *err);
/* The name of model *number of the file scanned last, into name (at least 80 bytes);
 * *err 0, -1 (no scan done) or -2 (no model of that number); name empty on error. */
void _gimnam(int *number, int ignored, char *name, int *err);
/* Reads model *number; returns the view-ring start or -1; *err 0 or a read error. */
int _gimrea(int *number, const char *file_name, void *ignored1, void *ignored2, void *ignored3, int *err);
/* A layer-filter element: flags[256] from its mask, its name (at least 81 bytes), its length. */
void _girfil(void *ignored, int *element, int *flags, int *name_length, char *name, int *err);
/* The next layer-filter element after *from (0: after the root): *found, or *found 0 and
 * *end 1 at the end; *err -2001 on a broken ring. */
void _gisfil(void *ignored, int *from, int *found, int *end, int *err);
/* Closes the file, forgets the model and releases the module's memory. */
void _free_catia_model(void);

/* ---- axis systems ---- */

/* Lists the axis systems of model `model` of `file_name`: *count entries; *err 0, -1 when
 * no settings record can be made, or the scan or read error. */
void _gim3asnum(const char *file_name, unsigned *count, int model, int *err);
/* The name of entry *index (0-based) into name (at least 28 bytes); *err 0, or -3 when
 * *index is not inside the table (name then empty). */
void _gim3asnam(int *index, int ignored, char *name, int *err);
/* Closes the file, releases the model, the name table and the module's memory. */
void _gim3asfre(void);

typedef void (*planex_gimnum_fn)(const char *, int *, int *);
typedef void (*planex_gimnam_fn)(int *, int, char *, int *);
typedef void (*planex_free_catia_model_fn)(void);
typedef void (*planex_gim3asnum_fn)(const char *, unsigned *, int, int *);
typedef void (*planex_gim3asnam_fn)(int *, int, char *, int *);
typedef void (*planex_gim3asfre_fn)(void);

/* ---- the module's dialogs ---- */

/* Edits the settings file named in `settings` (a buffer of at least 255 bytes) through the
 * module's settings dialog, owned by `owner`. Returns 1 when the settings were saved; the
 * buffer then holds the name they were saved under (the user may have chosen a new file).
 * Returns 0 otherwise, the buffer unchanged. */
int Configuration_32(char *settings, planex_window owner);
/* The models of `input` to convert, under the settings file `settings` (CHOIX_MODEL 1 lets the
 * user choose among several models): their numbers go into *list, memory of the module that
 * stays valid while it is loaded and that the host does not release. Returns their count, or
 * -1 when `input` is not a readable CATIA file. */
int modeles_a_traiter(const char *input, const char *settings, int **list);

typedef int (*planex_configuration_fn)(char *settings, planex_window owner);
typedef int (*planex_modeles_a_traiter_fn)(const char *input, const char *settings, int **list);

#ifdef __cplusplus
}
#endif

#endif
