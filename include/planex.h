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

#ifdef __cplusplus
}
#endif

#endif
