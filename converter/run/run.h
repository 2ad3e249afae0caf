// The conversion run behind the four entry points.
#pragma once
#include "planex.h"
#include "run/run_state.h"

struct RunRequest {
    const char *input;
    const char *output;
    const char *settings;
    planex_window host_window;
    int model;
    int axis_index;
    int progress_mode;  // 1: own window; 0: host controls
    planex_window progress_controls[RUN_PROGRESS_CONTROLS];
    int *host_cancel;
};

// Runs every phase in order; returns the run's result.
int run_conversion(const RunRequest &request);
// The end-of-run release: progress window, files, records, the pool.
void end_run();
