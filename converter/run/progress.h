// The progress protocol: stages (0 the inventory, then one per drawing) and percentages,
// shown in the module's progress window (mode 1) or in host text controls (mode 0).
#pragma once
#include "support/progress_hook.h"

// Advances the progress stage; in mode 1 the first stage of a run opens the progress window.
void begin_progress_stage();
// Reports `done` of `total`; done = -1 only resets the last percentage. Returns 1 when the
// run is to stop.
int report_progress(int total, int done);
// Closes the progress window and sets the stage back to -1.
void end_progress();
// The protocol as the code below the run reaches it (support/progress_hook.h): stages,
// reports and the steps of a stage's loop.
ProgressHook run_progress_hook();
// Adds a line to the progress window's list box (mode 1); hosts' controls have none.
void progress_list_line(const char *text);

// ---- progress and stopping inside a stage ----
// The loops of a stage (the elements of a drawing decoded, its entities written) advance the
// stage's percentage from `from` to `to` over `total` steps, and check at every step whether
// the run is to stop, so that a large drawing neither freezes the bar nor delays a cancel.
void progress_span(int from, int to, int total);
// One step of the span. Returns 1 when the run is to stop (the cancel flag, the host cancel
// word); once it returned 1 it keeps returning 1 until the next run.
int progress_step();
// The same check without a step: 1 when the run is to stop.
int progress_check();
// 1 when a step or a progress report has seen a request to stop during this run.
int progress_stop_requested();
// Forgets the span and the stop request: the run calls it when it begins.
void progress_reset_steps();
