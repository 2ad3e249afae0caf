// The one global state of a conversion run.
#pragma once
#include <cstdio>

#include "planex.h"

struct Settings;
struct IgesWriter;

const int RUN_NAME_SIZE = 256;       // names: 255 characters and the terminator
const int RUN_HOST_NAME_LIMIT = 254;  // longest name a host may hand in
const int RUN_PROGRESS_CONTROLS = 5;

struct RunState {
    char input_name[RUN_NAME_SIZE];
    char output_name[RUN_NAME_SIZE];
    char settings_name[RUN_NAME_SIZE];
    char reading_report_name[RUN_NAME_SIZE];
    char writing_report_name[RUN_NAME_SIZE];

    planex_window host_window;

    std::FILE *input;
    std::FILE *output;
    std::FILE *reading_report;
    std::FILE *writing_report;
    bool error_log_open;
    bool temporaries_created;  // "fdir"/"fpar" made by this run: deleted at its end

    int cancel;  // 0 or 1; set by the progress window's Abort button

    int progress_mode;  // 1: the module's own window; 0: host text controls
    planex_window progress_controls[RUN_PROGRESS_CONTROLS];
    int *host_cancel;
    int progress_stage;  // -1 before the first stage of a run
    planex_window progress_window;
    int last_percent;

    int axis_index;

    Settings *settings;
    IgesWriter *writer;  // holds the temporary files "fdir" and "fpar"
};

RunState &run_state();

// The phase labels handed to the trace hook.
void trace_phase(const char *label);
